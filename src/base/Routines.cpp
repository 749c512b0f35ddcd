/*
 * Text and file helpers. The field helpers split delimited text and return "None" for a missing
 * field. SafeFileName turns any text into a file name using percent escapes and, for long texts, a
 * hash mark; AdoptEarlierSafeName renames files saved under the earlier scheme that left "%"
 * unescaped. Other helpers look up Brazilian states and skin names, resolve IPv4 addresses, parse
 * "name (ip)" texts, format times, and read a version tag that the linked programs carry.
 * SafeFileName and textOfSafeName must stay inverse to each other, since AdoptEarlierSafeName
 * relies on that to tell whose file an earlier name is.
 */
#include "Routines.h"

#include "Identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>

#include <utility>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace quillo {

namespace {
// Result shared by the field and lookup helpers when the wanted field or key is absent or empty,
// so callers compare with it rather than with an empty string.
const QString kNone = QStringLiteral("None");
}

int CountFields(const QString& aText, QChar aSep) {
    // Empty text has no fields; otherwise the count is one more than the separators, so "a;;b" has
    // 3 and ";" has 2.
    if (aText.isEmpty()) return 0;
    return int(aText.count(aSep)) + 1;
}

QString GetField(const QString& aText, int aN, QChar aSep) {
    if (aN < 1) return kNone;
    // Text without a separator is one field: field 1 is the text itself and any other is "None".
    if (!aText.contains(aSep)) return aN == 1 ? aText : kNone;
    const QStringList fields = aText.split(aSep);
    if (fields.size() < aN) return kNone;
    const QString& field = fields[aN - 1];
    if (aN == fields.size()) return field;  // the last field, even when empty
    // A middle field that is empty reads as "None", so "a;;c" field 2 gives "None" while "a;b;"
    // field 3 gives "".
    return field.isEmpty() ? kNone : field;
}

QString GetFieldTrimmed(const QString& aText, int aN, QChar aSep) {
    // The trailing separator is stripped first, so "a; b ;" field 2 gives "b" rather than a
    // trailing empty field.
    return GetField(FixTrailingChar(aText, aSep, false), aN, aSep).trimmed();
}

QString LastField(const QString& aText, QChar aSep) {
    const QString t = FixTrailingChar(aText, aSep, false);
    // "a;b;" becomes "a;b" and gives "b"; empty text counts 0 fields and so gives "None" through
    // the aN < 1 test.
    return GetField(t, CountFields(t, aSep), aSep);
}

QString FixTrailingChar(const QString& aText, QChar aChar, bool aEnsure) {
    if (aText.isEmpty()) return aText;
    // With aEnsure set, one aChar is appended when missing; otherwise one trailing aChar is
    // removed. Empty text is returned unchanged either way.
    if (aEnsure) return aText.endsWith(aChar) ? aText : aText + aChar;
    return aText.endsWith(aChar) ? aText.chopped(1) : aText;
}

QString RemoveChar(const QString& aText, QChar aChar) {
    QString out = aText;
    out.remove(aChar);
    return out;
}

QString ZeroPrefix(const QString& aText, int aN) {
    // Prepends aN zeros rather than padding to a width, so ("7", 2) gives "007"; a negative count
    // adds none.
    return QString(qMax(0, aN), u'0') + aText;
}

QString FirstWord(const QString& aText) {
    const qsizetype space = aText.indexOf(u' ');
    // The result keeps the first space, so "Ana Lima" gives "Ana "; text without a space comes
    // back whole.
    return space < 0 ? aText : aText.left(space + 1);
}

bool IsEmailValid(const QString& aText) {
    const qsizetype at = aText.indexOf(u'@');
    if (at < 0) return false;
    const QString local = aText.left(at);
    const QString domain = aText.mid(at + 1);
    // The part after "@" must have at least 5 characters; a second "@" lands in the domain and
    // then fails the character check.
    if (local.isEmpty() || domain.size() < 5) return false;
    const qsizetype dot = domain.indexOf(u'.');
    // 1-based position of the first dot at most length - 2
    if (dot < 0 || dot + 1 > domain.size() - 2) return false;
    auto allowed = [](const QString& part) {
        for (QChar c : part) {
            const char16_t u = c.unicode();
            const bool ok = u == u'-' || u == u'.' || u == u'_' || (u >= u'0' && u <= u'9') ||
                            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
            if (!ok) return false;
        }
        return true;
    };
    return allowed(local) && allowed(domain);
}

QString NewGuidText() {
    // Gives the 38-character braced form in upper case.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

bool ForceFolders(const QString& aPath, QChar aSep) {
    // Paths are rebuilt with "/" from the root down, skipping empty parts, so "/a//b" creates /a
    // then /a/b.
    if (!aPath.startsWith(aSep)) return false;  // only absolute paths
    const QStringList parts = aPath.split(aSep, Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += u'/' + part;
        const QFileInfo info(current);
        if (info.isDir()) continue;
        // A file standing where a folder is needed, or a failed mkdir, stops the walk with false;
        // folders already made stay.
        if (info.exists() || !QDir().mkdir(current)) return false;
    }
    return true;
}

bool IsImageFile(const QString& aFileName) {
    static const QStringList kinds = {".jpg",  ".png", ".gif", ".bmp", ".pcx",
                                      ".jpeg", ".wmf", ".ico", ".tif"};
    const qsizetype dot = aFileName.lastIndexOf(u'.');
    if (dot < 0) return false;
    // The extension after the last dot is compared in lower case, so "x.JPG" counts. "x.tiff" does
    // not, and neither does "dir.png/file".
    return kinds.contains(aFileName.mid(dot).toLower());
}

namespace {
// The name of a text for the file system; earlier versions left "%" as it was, which
// made "a/b" and "a%2Fb" name the same file.
QString safeName(const QString& aText, bool aEscapePercent) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    QString out;
    out.reserve(aText.size());
    for (QChar c : aText) {
        const char16_t u = c.unicode();
        // A leading dot would hide the file, or make "." and ".." name folders.
        if (u == u'/' || u == u'\\' || u < 0x20 || u == 0x7F || (u == u'.' && out.isEmpty()) ||
            (u == u'%' && aEscapePercent)) {
            out += u'%';
            out += QChar(kHex[(u >> 4) & 0xF]);
            out += QChar(kHex[u & 0xF]);
        } else {
            out += c;
        }
    }
    // The UTF-8 size of the character at i, and how many code units it takes.
    const QChar* d = out.constData();
    const qsizetype n = out.size();
    // Returns the code units and UTF-8 bytes of the character at i. An unpaired surrogate counts
    // as one unit of 3 bytes.
    auto unitAt = [&](qsizetype i) -> std::pair<qsizetype, qsizetype> {
        const char16_t u = d[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(d[i + 1].unicode()))
            return {2, 4};
        return {1, u < 0x80 ? 1 : u < 0x800 ? 2 : 3};
    };
    // Leave room for an extension within the usual 255-byte limit of a name.
    constexpr qsizetype kMaxBytes = 200;
    qsizetype total = 0;
    // The sum stops growing once it passes the limit, so the scan need not run over a long text.
    for (qsizetype i = 0; i < n && total <= kMaxBytes;) {
        const auto [units, size] = unitAt(i);
        total += size;
        i += units;
    }
    if (total <= kMaxBytes) return out;
    // The hash runs over the unescaped text, so two long texts that share their first bytes still
    // get different marks.
    size_t h = 1469598103934665603ull;
    for (QChar c : aText) {
        h ^= c.unicode();
        h *= 1099511628211ull;
    }
    // The longest start of the name, in whole characters, that fits before the mark.
    qsizetype cut = 0, bytes = 0;
    while (cut < n) {
        const auto [units, size] = unitAt(cut);
        // The mark is "~" plus 16 hex digits, 17 characters of one byte each. The kept start is
        // therefore at most 183 bytes and the whole name at most 200.
        if (bytes + size > kMaxBytes - 17) break;
        bytes += size;
        cut += units;
    }
    // A high surrogate left as the last kept unit would split a character, so it is dropped.
    if (cut > 0 && QChar::isHighSurrogate(d[cut - 1].unicode())) --cut;
    return out.left(cut) + u'~' +
           QStringLiteral("%1").arg(quint64(h), 16, 16, QChar(u'0')).toUpper();
}

// The text a name without a hash mark stands for; a null text when the name is not one
// that SafeFileName gives.
QString textOfSafeName(const QString& aName) {
    QString text;
    text.reserve(aName.size());
    for (qsizetype i = 0; i < aName.size(); ++i) {
        if (aName[i] != u'%') {
            text += aName[i];
            continue;
        }
        bool ok = false;
        // An escape needs two hex digits after the "%"; a short or non-hex escape makes the name
        // undecodable.
        const uint code = i + 2 < aName.size() ? aName.mid(i + 1, 2).toUInt(&ok, 16) : 0;
        if (!ok) return QString();
        text += QChar(char16_t(code));
        i += 2;
    }
    // The round trip rejects names SafeFileName would not produce, such as "%41" for "A" or a name
    // with a raw "/".
    return SafeFileName(text) == aName ? text : QString();
}
}  // namespace

QString SafeFileName(const QString& aText) {
    return safeName(aText, true);
}

QString AdoptEarlierSafeName(const QString& aFolder, const QString& aText, const QString& aExt,
                             QString* aRenamedFrom) {
    // Cleared first, so it is empty on every path where no rename happens.
    if (aRenamedFrom) aRenamedFrom->clear();
    const QString now = SafeFileName(aText);
    const QString earlier = safeName(aText, false);
    // When the text has no "%", both schemes give the same name and there is nothing to adopt.
    if (earlier == now) return now;
    const QDir folder(aFolder);
    // A file under the present name wins, and when no file has the earlier name there is nothing
    // to move.
    if (QFileInfo::exists(folder.filePath(now + aExt)) ||
        !QFileInfo::exists(folder.filePath(earlier + aExt)))
        return now;
    // The earlier name may be the present name of another text, whose file it then is.
    const QString other = textOfSafeName(earlier);
    if (!other.isNull() && other != aText) return now;
    if (!QFile::rename(folder.filePath(earlier + aExt), folder.filePath(now + aExt)))
        return earlier;
    if (aRenamedFrom) *aRenamedFrom = folder.filePath(earlier + aExt);
    return now;
}

QString EnvValue(const QString& aName) {
    // The name is converted with the local 8-bit encoding before the lookup; a missing variable
    // gives an empty string.
    return qEnvironmentVariable(aName.toLocal8Bit().constData());
}

bool SearchPathHas(const QString& aFolder) {
    const QStringList entries = qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    for (const QString& e : entries) {
        // Entries must match whole, case aside, so "/usr/bin/" does not match "/usr/bin".
        if (e.compare(aFolder, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

bool AddToSearchPath(const QString&, const QString&) {
    return true;
}

QStringList copyFilesTo(const QString& aSource, const QString& aTarget, const QString& aMask,
                        const std::function<void(const QString&)>& aProgress) {
    auto say = [&](const QString& line) {
        if (aProgress) aProgress(line);
    };
    say(QStringLiteral("Operação copyFilesTo ") + aMask);
    say(QStringLiteral("De: ") + aSource + QStringLiteral(" Para: ") + aTarget);
    const QString source = FixTrailingChar(aSource, u'/', true);
    const QString target = FixTrailingChar(aTarget, u'/', true);
    QStringList results;
    const QStringList files =
        QDir(aSource).entryList({aMask}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : files) {
        const QString from = source + name, to = target + name;
        say(from + QStringLiteral("->") + to);
        // An existing target is never overwritten and is reported as a copy error.
        const bool copied = !QFile::exists(to) && QFile::copy(from, to);
        const QString result =
            copied ? from
                   : QStringLiteral("Erro ao copiar ") + from + QStringLiteral(" para ") + to;
        // One result per file, in listing order: the source path on success, or an error line
        // naming both paths.
        results << result;
        say(result);
    }
    return results;
}

namespace {
struct StateRow {
    const char* code;
    const char* name;
};
// Two-letter codes with their names in UTF-8; StateCodes keeps this order.
constexpr StateRow kStates[] = {
    {"AC", "Acre"},
    {"AL", "Alagoas"},
    {"AM", "Amazonas"},
    {"AP", "Amapá"},
    {"BA", "Bahia"},
    {"CE", "Ceará"},
    {"DF", "Distrito Federal"},
    {"ES", "Espírito Santo"},
    {"GO", "Goiás"},
    {"MA", "Maranhão"},
    {"MG", "Minas Gerais"},
    {"MS", "Mato Grosso do Sul"},
    {"MT", "Mato Grosso"},
    {"PA", "Pará"},
    {"PB", "Paraíba"},
    {"PE", "Pernambuco"},
    {"PI", "Piauí"},
    {"PR", "Paraná"},
    {"RJ", "Rio de Janeiro"},
    {"RN", "Rio Grande do Norte"},
    {"RO", "Ronônia"},
    {"RR", "Roraima"},
    {"RS", "Rio Grande do Sul"},
    {"SC", "Santa Catarina"},
    {"SE", "Sergipe"},
    {"SP", "São Paulo"},
    {"TO", "Tocantins"},
};
}  // namespace

void StateName(const QString& aCode, QString& aName) {
    // The code is matched in upper case, so "sp" finds São Paulo; an unknown code leaves aName
    // untouched.
    const QString code = aCode.toUpper();
    for (const StateRow& row : kStates) {
        if (code == QLatin1StringView(row.code)) {
            aName = QString::fromUtf8(row.name);
            return;
        }
    }
}

const QStringList& StateCodes() {
    // Built once, on first use.
    static const QStringList codes = [] {
        QStringList c;
        for (const StateRow& row : kStates) c << QString::fromLatin1(row.code);
        return c;
    }();
    return codes;
}

QString SkinNameOf(int aIndex) {
    static const char* const kSkins[] = {"Black",
                                         "Blue",
                                         "Blueprint",
                                         "Caramel",
                                         "Coffee",
                                         "DarkSide",
                                         "Darkroom",
                                         "DevExpressStyle",
                                         "DevExpressDarkStyle",
                                         "Foggy",
                                         "GlassOceans",
                                         "HighContrast",
                                         "iMaginary",
                                         "Lilian",
                                         "LiquidSky",
                                         "LondonLiquidSky",
                                         "McSkin",
                                         "MoneyTwins",
                                         "Office2007Black",
                                         "Office2007Blue",
                                         "Office2007Green",
                                         "Office2007Pink",
                                         "Office2007Silver",
                                         "Office2010Black",
                                         "Office2010Blue",
                                         "Office2010Silver",
                                         "Pumpkin",
                                         "Seven",
                                         "SevenClassic",
                                         "Sharp",
                                         "Silver",
                                         "SharpPlus",
                                         "Springtime",
                                         "Stardust",
                                         "Summer2008",
                                         "VS2010",
                                         "TheAsphaltWorld",
                                         "Whiteprint",
                                         "Valentine",
                                         "Xmas2008Blue"};
    if (aIndex >= 0 && aIndex < int(std::size(kSkins))) return QString::fromLatin1(kSkins[aIndex]);
    // An index outside the list falls back to the global SkinName, or to "LiquidSky" when that is
    // empty.
    return SkinName.isEmpty() ? QStringLiteral("LiquidSky") : SkinName;
}

QString HostToIP(const QString& aHost) {
    addrinfo hints{};
    // Only IPv4 is asked for; of several addresses, the first returned is used.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A lookup failure gives an empty string, with nothing to free.
    if (getaddrinfo(aHost.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
        return QString();
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(found);
    return ok ? QString::fromLatin1(text) : QString();
}

QString IPInParens(const QString& aText) {
    const qsizetype open = aText.indexOf(u'(');
    if (open < 0) return QStringLiteral("No IP");
    const qsizetype close = aText.indexOf(u')');
    if (close < open) return QString();  // no ")" after the "("
    return aText.mid(open + 1, close - open - 1);
}

QString NameBeforeParens(const QString& aText) {
    const qsizetype open = aText.indexOf(u'(');
    return open < 0 ? kNone : aText.left(open).trimmed();
}

QString NameBeforeParensCut(const QString& aText) {
    const qsizetype open = aText.indexOf(u'(');
    // The character just before "(" is dropped as well, so "srv (x)" gives "srv"; a "(" at
    // position 0 gives "".
    return open < 0 ? kNone : aText.left(qMax<qsizetype>(0, open - 1));
}

QString SecondsToText(qint64 aSeconds) {
    // 3725 seconds gives 1 hour, 2 minutes and 5 seconds, shown as "01:02:05".
    const qint64 hours = aSeconds / 3600, minutes = (aSeconds % 3600) / 60, seconds = aSeconds % 60;
    // Hours below 10 get a leading zero; larger counts use the locale's number format, which may
    // add group separators.
    const QString h = hours < 10 ? QStringLiteral("0%1").arg(hours) : QLocale().toString(hours);
    return h + QStringLiteral(":%1:%2")
                   .arg(minutes, 2, 10, QChar(u'0'))
                   .arg(seconds, 2, 10, QChar(u'0'));
}

qint64 TimeOfDaySeconds(bool aMilliseconds, const QTime& aTime) {
    const qint64 s = qint64(aTime.hour()) * 3600 + aTime.minute() * 60 + aTime.second();
    // Milliseconds within the second are ignored, so 01:02:03.500 gives 3723 or 3723000.
    return aMilliseconds ? s * 1000 : s;
}

namespace {
// Every program linked with these routines carries this text, the way a version resource
// travels inside a Windows program file.
[[gnu::used]] constexpr char kVersionTag[] = "QuilloVersionInfo:FileVersion=" QUILLO_VERSION ";";
constexpr QByteArrayView kVersionTagStart("QuilloVersionInfo:FileVersion=");

// The file version carried by a program file; empty when it has none.
QString fileVersionIn(const QString& aFileName) {
    const QFileInfo fileInfo(aFileName);
    if (!fileInfo.isFile()) return QString();
    QFile f(aFileName);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    const qint64 size = f.size();
    // The whole file is mapped; an empty file or a failed mapping gives no version.
    const uchar* mapped = size > 0 ? f.map(0, size) : nullptr;
    if (!mapped) return QString();
    const QByteArrayView bytes(reinterpret_cast<const char*>(mapped), size);
    QString version;
    // Each occurrence of the start text is tried in turn until one is followed by a ';' within 32
    // bytes.
    for (qsizetype at = bytes.indexOf(kVersionTagStart); at >= 0;
         at = bytes.indexOf(kVersionTagStart, at + 1)) {
        const qsizetype from = at + kVersionTagStart.size();
        const qsizetype end = bytes.indexOf(';', from);
        // The search text itself sits in the file too, ended by a NUL instead.
        if (end > from && end - from <= 32 && !bytes.sliced(from, end - from).contains('\0')) {
            version = QString::fromLatin1(bytes.sliced(from, end - from));
            break;
        }
    }
    f.unmap(const_cast<uchar*>(mapped));
    return version;
}
}  // namespace

TVersionInfo ReadVersionInfo(const QString& aFileName) {
    TVersionInfo info;
    const QString base = QFileInfo(aFileName).fileName();
    const QStringList ours = {QStringLiteral("QuilloPRJ"), QStringLiteral("Reelbox"),
                              QStringLiteral("quillo-doc")};
    // Only the listed program names are searched, so any other file reports the version as not
    // found.
    const QString version = ours.contains(base) ? fileVersionIn(aFileName) : QString();
    if (version.isEmpty()) {
        info.names[0] = QStringLiteral("Versão não encontrada");
        return info;
    }
    info.names[0] = QStringLiteral("Informações sobre o arquivo");
    // These fill slots 1 to 11 in this order; a key with an empty value leaves its slot empty, so
    // VersionValue returns "None" for it.
    const std::pair<const char*, QString> keys[] = {
        {"CompanyName", CompanyCaption},
        {"FileDescription", base == QLatin1StringView("Reelbox")
                                ? QStringLiteral("Basic player")
                                : QStringLiteral("Gerenciador de empréstimos")},
        {"FileVersion", version},
        {"InternalName", base},
        {"LegalCopyright", CompanyCaption},
        {"LegalTradeMarks", QString()},
        {"OriginalFileName", base},
        {"ProductName", AppTitle},
        {"ProductVersion", version},
        {"Coments", QString()},
    };
    int i = 1;
    for (const auto& [key, value] : keys) {
        if (!value.isEmpty()) {
            info.names[size_t(i)] = QLatin1StringView(key) + QStringLiteral(" = ");
            info.values[size_t(i)] = value;
        }
        ++i;
    }
    return info;
}

QString VersionValue(const QString& aKey, const TVersionInfo& aInfo) {
    const QString wanted = aKey + QStringLiteral(" = ");
    for (size_t i = 0; i < aInfo.names.size(); ++i) {
        // Keys match case-insensitively against the stored "Key = " labels; an empty slot never
        // matches.
        if (!aInfo.names[i].isEmpty() && aInfo.names[i].compare(wanted, Qt::CaseInsensitive) == 0)
            return aInfo.values[i];
    }
    return kNone;
}

}  // namespace quillo
