// The two ciphers of stored data and their keys: the line cipher that hides whole documents, and
// the field cipher for single values such as passwords.
#pragma once

#include <QString>

namespace quillo {

// The keys of the two ciphers are settings, not built into the code. The defaults are the
// values the stored files of earlier versions were written with; a "Cifras.ini" in the
// settings folder may replace them (section [Cifras]).
struct CipherSettings {
    QString fieldKey = QStringLiteral("KqTz83RmWpLx52Vn");
    quint16 lineKey = 47931;
    quint16 lineMultiplier = 52845;
    quint16 lineAddend = 22719;
    QString profileSuffix = QStringLiteral("UsuarioPerfil7");  // user profile passwords and answers
    QString photoSuffix = QStringLiteral("FotoPess9");         // file names of people's photos
};

CipherSettings& Ciphers();

// Reads the [Cifras] section of an INI file over the current settings. A missing file
// changes nothing and is not an error. Values that are unusable (a key with characters
// beyond code 255, a number outside 0..65535) are refused with a message and leave the
// setting as it was.
bool LoadCipherSettings(const QString& iniPath, QString* error = nullptr);

// Line cipher of whole documents: a line's UTF-8 bytes run through a 16-bit autokey
// stream and come out as upper-case hexadecimal, two digits a byte.
QString EncodeLine(const QString& aLine, quint16 aKey);
QString DecodeLine(const QString& aHex, quint16 aKey);
// A non-empty, even run of hexadecimal digits and nothing else.
bool IsCipherLine(const QString& aLine);

// Field cipher for single stored values. Mode "C" enciphers (a random first byte, so the
// same text enciphers differently every time), "D" deciphers; any other mode or an empty
// text gives an empty text. Deciphering text that is not hexadecimal, or of fewer than
// three characters, throws EConvertError.
QString CryptText(const QString& aMode, const QString& aText, const QString& aKeySuffix);

}  // namespace quillo
