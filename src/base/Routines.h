// Stateless routines shared by the registers and the screens: text fields, safe file names,
// folders, state names, host addresses, time texts and version information.
#pragma once

#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <functional>

namespace quillo {

// None of them logs: misses come back as "None" texts, -1, false or an unchanged argument.

// Text fields. A single separator character is compared exactly.
int CountFields(const QString& aText, QChar aSep);
// Field n (from 1); "None" when there is no such field, or when a field that is not the
// last one is empty.
QString GetField(const QString& aText, int aN, QChar aSep);
QString GetFieldTrimmed(const QString& aText, int aN, QChar aSep);
QString LastField(const QString& aText, QChar aSep);
QString FixTrailingChar(const QString& aText, QChar aChar, bool aEnsure);
QString RemoveChar(const QString& aText, QChar aChar);
QString ZeroPrefix(const QString& aText, int aN);
QString FirstWord(const QString& aText);
bool IsEmailValid(const QString& aText);
QString NewGuidText();

// Paths and files.
// Creates every missing folder of an absolute path, one level at a time; false at the
// first level that cannot be created.
bool ForceFolders(const QString& aPath, QChar aSep = u'/');
bool IsImageFile(const QString& aFileName);
// A file name for a text that users write (a loan identifier, a title): path separators,
// control characters, "%" and a leading dot become "%" and two hexadecimal digits, and
// a name too long for the file system is cut and marked with a hash of the whole text.
// Plain texts keep their name, the same text always gives the same name, and two texts
// never share one (unless cut to the same hash).
QString SafeFileName(const QString& aText);
// Earlier versions left "%" unescaped. When only the file named that earlier way exists in
// aFolder (name + aExt), it is renamed to the present name, unless the earlier name is
// the present name of another text. Returns the name to use; aRenamedFrom gets the old
// path when a file was renamed.
QString AdoptEarlierSafeName(const QString& aFolder, const QString& aText, const QString& aExt,
                             QString* aRenamedFrom = nullptr);
QString EnvValue(const QString& aName);
// Whether the folder is one of the entries of the process search path (PATH).
bool SearchPathHas(const QString& aFolder);
// There is no machine-wide search path to extend on this platform: succeeds without
// writing anything.
bool AddToSearchPath(const QString& aValueName, const QString& aFolder);

// Copies every file of aSource matching aMask into aTarget, never overwriting. Returns per
// file the source's full name, or "Erro ao copiar <source> para <target>". Progress lines
// (the ones the progress window shows) go to aProgress when given.
QStringList copyFilesTo(const QString& aSource, const QString& aTarget, const QString& aMask,
                        const std::function<void(const QString&)>& aProgress = {});

// Tables.
// Sets aName to the full name of the state whose code is aCode (any letter case); a code
// not in the table leaves aName as it was.
void StateName(const QString& aCode, QString& aName);
const QStringList& StateCodes();
QString SkinNameOf(int aIndex);

// Network.
// The first IPv4 address of the host in dotted form; empty when it cannot be resolved.
QString HostToIP(const QString& aHost);
QString IPInParens(const QString& aText);
QString NameBeforeParens(const QString& aText);
QString NameBeforeParensCut(const QString& aText);

// Time texts.
QString SecondsToText(qint64 aSeconds);
qint64 TimeOfDaySeconds(bool aMilliseconds, const QTime& aTime);

}  // namespace quillo

// The program's version record: 20 names and 20 values. Entry 0 is the summary
// ("Informações sobre o arquivo" or "Versão não encontrada"); entries 1 to 10 hold the
// version keys that were found, as "key = " and value.
struct TVersionInfo {
    std::array<QString, 20> names;
    std::array<QString, 20> values;
};

namespace quillo {

// The version information of one of this build's programs (QuilloPRJ, Reelbox,
// quillo-doc): such a file carries its version in a tagged text built into it. A missing
// file, another program, or a file without the tag has none.
TVersionInfo ReadVersionInfo(const QString& aFileName);
QString VersionValue(const QString& aKey, const TVersionInfo& aInfo);

}  // namespace quillo
