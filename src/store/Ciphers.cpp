/*
 * Holds the process-wide cipher settings, loads them from the Cifras group of an INI file, and
 * applies text transforms built on them. EncodeLine and DecodeLine turn a line's UTF-8 bytes into
 * hex and back, using a 16-bit running state advanced by the settings' multiplier and addend.
 * CryptText enciphers or deciphers a field against fieldKey plus a suffix, chaining each output
 * value into the next. Each transform reads Ciphers() when it is called, so settings loaded later
 * change the results that follow.
 */
#include "Ciphers.h"

#include "Exceptions.h"
#include "TextFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSettings>

namespace quillo {

// A function-local static, created on first use and shared by every caller.
CipherSettings& Ciphers() {
    static CipherSettings settings;
    return settings;
}

bool LoadCipherSettings(const QString& iniPath, QString* error) {
    if (const QString problem = NotARegularFile(iniPath); !problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    // A missing file is no error and leaves the current settings as they are.
    if (!QFile::exists(iniPath)) return true;
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Cifras"));
    // Starts from the current settings, so any key absent from the file keeps its value.
    CipherSettings next = Ciphers();
    QStringList problems;

    auto readKeyText = [&](const char* name, QString& target) {
        if (!ini.contains(QLatin1StringView(name))) return;
        const QString v = ini.value(QLatin1StringView(name)).toString();
        for (QChar c : v) {
            // A value holding a character above 255 is rejected whole and the target is left
            // untouched.
            if (c.unicode() > 255) {
                problems << QStringLiteral("%1: caracteres acima do código 255")
                                .arg(QLatin1StringView(name));
                return;
            }
        }
        target = v;
    };
    auto readNumber = [&](const char* name, quint16& target) {
        if (!ini.contains(QLatin1StringView(name))) return;
        bool ok = false;
        const uint v = ini.value(QLatin1StringView(name)).toString().toUInt(&ok);
        // Text that is not an unsigned number, or is above 65535, keeps the previous value.
        if (!ok || v > 65535) {
            problems << QStringLiteral("%1: número fora de 0 a 65535").arg(QLatin1StringView(name));
            return;
        }
        target = quint16(v);
    };
    readKeyText("ChaveCampo", next.fieldKey);
    // An empty or absent field key brings back the previous one and is reported.
    if (next.fieldKey.isEmpty()) {
        problems << QStringLiteral("ChaveCampo: vazia");
        next.fieldKey = Ciphers().fieldKey;
    }
    readNumber("ChaveLinha", next.lineKey);
    readNumber("Multiplicador", next.lineMultiplier);
    readNumber("Soma", next.lineAddend);
    readKeyText("SufixoPerfil", next.profileSuffix);
    readKeyText("SufixoFoto", next.photoSuffix);
    // Valid values are applied even when other keys had problems and false is returned.
    Ciphers() = next;
    if (!problems.isEmpty()) {
        if (error) *error = iniPath + QStringLiteral(": ") + problems.join(QStringLiteral("; "));
        return false;
    }
    return true;
}

using quillo::Ciphers;
using quillo::CipherSettings;

namespace {
int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}
constexpr char kHex[] = "0123456789ABCDEF";

void appendHexByte(QString& out, unsigned v) {
    out.append(QLatin1Char(kHex[(v >> 4) & 0xF]));
    out.append(QLatin1Char(kHex[v & 0xF]));
}

// The state moves with each cipher byte: ((s + c) * multiplier + addend) mod 65536.
quint16 nextState(quint16 s, unsigned c) {
    const CipherSettings& k = Ciphers();
    return quint16(((unsigned(s) + c) * k.lineMultiplier + k.lineAddend) & 0xFFFF);
}
}  // namespace

QString EncodeLine(const QString& aLine, quint16 aKey) {
    const QByteArray bytes = aLine.toUtf8();
    QString out;
    out.reserve(bytes.size() * 2);
    quint16 s = aKey;
    for (char ch : bytes) {
        // Each UTF-8 byte is XORed with the state's high byte, and the resulting cipher byte both
        // feeds the state and is written as two hex digits.
        const unsigned c = (unsigned(quint8(ch)) ^ (s >> 8)) & 0xFF;
        s = nextState(s, c);
        appendHexByte(out, c);
    }
    return out;
}

QString DecodeLine(const QString& aHex, quint16 aKey) {
    const qsizetype pairs = aHex.size() / 2;  // an odd last character is ignored
    QByteArray bytes;
    bytes.reserve(pairs);
    quint16 s = aKey;
    for (qsizetype i = 0; i < pairs; ++i) {
        const int hi = hexValue(aHex[2 * i].unicode());
        const int lo = hexValue(aHex[2 * i + 1].unicode());
        // Any non-hex character makes the whole line decode to an empty string.
        if (hi < 0 || lo < 0) return QString();
        const unsigned c = unsigned(hi * 16 + lo);
        bytes.append(char((c ^ (s >> 8)) & 0xFF));
        // The state advances with the cipher byte, just as in EncodeLine, so both sides step
        // through the same states.
        s = nextState(s, c);
    }
    return QString::fromUtf8(bytes);
}

bool IsCipherLine(const QString& aLine) {
    // Only a nonempty, even-length, all-hex line passes: "0A1f" does, "ABC" does not.
    if (aLine.isEmpty() || aLine.size() % 2 != 0) return false;
    for (QChar c : aLine) {
        if (hexValue(c.unicode()) < 0) return false;
    }
    return true;
}

QString CryptText(const QString& aMode, const QString& aText, const QString& aKeySuffix) {
    if (aText.isEmpty()) return QString();
    const QString key = Ciphers().fieldKey + aKeySuffix;
    const qsizetype keyLength = key.size();
    qsizetype i = 0;
    auto nextKeyCode = [&]() -> unsigned {
        // Cycles through the key one character at a time, starting from the first; with a key of
        // length 3 the positions run 1, 2, 3, 1, 2 and so on.
        i = (i >= keyLength) ? 1 : i + 1;
        return key[i - 1].unicode();
    };

    if (aMode.compare(QLatin1StringView("C"), Qt::CaseInsensitive) == 0) {
        // A random first byte starts the chain, so the same text enciphers differently on each
        // call.
        const unsigned r = QRandomGenerator::global()->bounded(256u);
        QString out;
        out.reserve(2 + 2 * aText.size());
        appendHexByte(out, r);
        unsigned prev = r;
        for (QChar ch : aText) {
            // Each value depends on the previous output and the next key character, so changing
            // one character changes the values after it.
            const unsigned e = ((prev + ch.unicode()) % 255) ^ nextKeyCode();
            appendHexByte(out, e);
            prev = e;
        }
        return out;
    }
    if (aMode.compare(QLatin1StringView("D"), Qt::CaseInsensitive) == 0) {
        auto pairValue = [&](qsizetype at) -> unsigned {
            // Reads up to two hex characters at at; a single trailing character is read alone, and
            // none left throws.
            const qsizetype len = std::min<qsizetype>(2, aText.size() - at);
            if (len <= 0)
                throw EConvertError(QStringLiteral("'' não é um valor hexadecimal válido"));
            unsigned v = 0;
            for (qsizetype k = at; k < at + len; ++k) {
                const int h = hexValue(aText[k].unicode());
                if (h < 0)
                    throw EConvertError(QStringLiteral("'%1' não é um valor hexadecimal válido")
                                            .arg(aText.mid(at, len)));
                v = v * 16 + unsigned(h);
            }
            return v;
        };
        unsigned prev = pairValue(0);
        QString out;
        qsizetype at = 2;
        do {
            const unsigned c = pairValue(at);
            const unsigned d = c ^ nextKeyCode();
            // Undoes (prev + code) % 255 by subtracting and wrapping: prev 10 and d 5 give 5 - 10
            // + 255 = 250, and prev equal to d gives 255.
            const int code = prev < d ? int(d) - int(prev) : int(d) - int(prev) + 255;
            out.append(QChar(char16_t(code)));
            prev = c;
            at += 2;
        } while (at < aText.size() - 1);
        return out;
    }
    // Any mode other than C or D gives an empty string.
    return QString();
}

}  // namespace quillo
