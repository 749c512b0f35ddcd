/*
 * Reads and writes a tag-based settings file. The file is an optional banner line, then a Manager
 * tag, then Section tags holding Header and Key tags, with each scalar value on the line after its
 * tag. Load keeps the body as one text, or as decoded lines for a line-ciphered file, and
 * parseLines builds sections from it. GetBody writes the sections back into one text, which Save
 * or Backup then writes. FSection, FSecIndex and FKey hold the section and key last selected, and
 * the read and write methods change them.
 */
#include "uManager.h"

#include "Clock.h"
#include "Identity.h"
#include "LocaleText.h"
#include "LogFile.h"
#include "TextFile.h"
#include "uMyEncrypt.h"

#include <QDir>

namespace {
const QString kUnit = QStringLiteral("uManager");
const QLatin1StringView kMarker("Tervia");

// The value of attribute aWanted in a tag line, or "None". Attribute names are the runs
// of characters before each "=" back to the nearest blank; the value starts after the
// opening quote and runs to the next quote or the end of the line.
QString attribute(QStringView aLine, QLatin1StringView aWanted) {
    const QStringView t = quillo::TrimBlanks(aLine);
    const QChar* d = t.constData();
    const qsizetype n = t.size();
    for (qsizetype eq = 0; eq < n; ++eq) {
        if (d[eq] != u'=') continue;
        qsizetype start = eq;
        while (start > 0 && d[start - 1] != u' ') --start;
        // The run must have the wanted length and match it letter by letter with a-z folded to
        // upper case, so "nome" finds Nome.
        if (eq - start != aWanted.size()) continue;
        bool same = true;
        for (qsizetype k = 0; k < aWanted.size() && same; ++k) {
            char16_t a = d[start + k].unicode();
            char16_t b = char16_t(aWanted[k].unicode());
            if (a >= u'a' && a <= u'z') a -= 32;
            if (b >= u'a' && b <= u'z') b -= 32;
            same = a == b;
        }
        if (!same) continue;
        // The value is taken to start two characters after the '=', past the opening quote: for
        // Nome="abc" it runs from a to the closing quote, giving abc.
        const qsizetype from = eq + 2;
        if (from >= n) return QString();
        qsizetype to = t.indexOf(u'"', from);
        if (to < 0) to = n;
        return t.sliced(from, to - from).toString();
    }
    return NoHeader;
}

QString joinFolder(const QString& aFolder, const QString& aName) {
    // Adds exactly one separator: "data" and "x.ini" give "data/x.ini", and "data/" gives the
    // same.
    if (aFolder.endsWith(u'/')) return aFolder + aName;
    return aFolder + u'/' + aName;
}
}  // namespace

const QString& TIniManager::DefaultBanner() {
    // Built once, on first call, and shared by every manager until a file's own banner line
    // replaces FBanner.
    static const QString banner = QStringLiteral("[Tervia System BR - Documento Quillo Algo]");
    return banner;
}

TIniManager::TIniManager(const QString& aPath, const QString& aFileName, const QString& aExt)
    : FPath(aPath), FFileName(aFileName), FFileExt(aExt), FBanner(DefaultBanner()) {
    // Loads FileName() and parses it; when the file cannot be read or is empty, nothing is parsed
    // and the manager starts with no sections.
    SetLogContext(kUnit, QStringLiteral("CreateII"));
    BuildStructure(false);
}

TIniManager::TIniManager(const QString& aPath, const QStringList& aStrings, const QString& aFileName,
                         const QString& aExt)
    : FPath(aPath), FFileName(aFileName), FFileExt(aExt), FBanner(DefaultBanner()) {
    SetLogContext(kUnit, QStringLiteral("CreateI"));
    // The given lines become the body without touching the disk, though FPath, aFileName and aExt
    // still decide where Save writes.
    setBodyLines(aStrings);
    BuildStructure(true);
}

TIniManager::~TIniManager() { SetLogContext(kUnit, QStringLiteral("Destroy IniManager")); }

QString TIniManager::FileName() const { return joinFolder(FPath, FFileName + FFileExt); }

QString TIniManager::BackupFileName() const { return joinFolder(FPath, FFileName + QStringLiteral(".iniBKP")); }

void TIniManager::BuildStructure(bool aNoLoad) {
    SetLogContext(kUnit, QStringLiteral("BuildStructure"));
    if (!aNoLoad && !Load()) return;
    parse();
}

const QStringList& TIniManager::p_Body() const {
    // Text stored by setBodyText is split into lines only when lines are first asked for, and the
    // split result is kept until the next setter call.
    if (FBodyIsText) {
        FBody = quillo::BodyLines(FBodyText);
        FBodyIsText = false;
    }
    return FBody;
}

void TIniManager::setBodyText(QString aText) {
    FBodyText = std::move(aText);
    FBody.clear();
    // Exactly one of FBodyText and FBody is current, and FBodyIsText says which; parse and p_Body
    // read that flag.
    FBodyIsText = true;
}

void TIniManager::setBodyLines(QStringList aLines) {
    FBody = std::move(aLines);
    FBodyText.clear();
    FBodyIsText = false;
}

void TIniManager::parse() {
    if (FBodyIsText) {
        // The views point into FBodyText or into FBody's strings, so the body must not change
        // while parseLines runs.
        parseLines(quillo::SplitLineViews(FBodyText));
    } else {
        std::vector<QStringView> views;
        views.reserve(size_t(FBody.size()));
        for (const QString& line : FBody) views.emplace_back(line);
        parseLines(views);
    }
}

void TIniManager::parseLines(const std::vector<QStringView>& lines) {
    const size_t n = lines.size();
    if (n == 0) return;
    // The last line, normally "</Manager>", is only reached as a value line.
    const size_t examined = n == 1 ? 1 : n - 1;

    // A first line becomes the banner only when it carries the marker and no tag; otherwise
    // FBanner keeps its earlier value.
    if (lines[0].contains(kMarker) && !lines[0].contains(u'<')) FBanner = lines[0].toString();

    TIniSection* section = nullptr;
    // NoHeader means keys go straight into the section; a Header tag replaces it until the
    // matching closing tag.
    QString header = NoHeader;
    for (size_t i = 0; i < examined; ++i) {
        const QStringView line = lines[i];
        if (!line.contains(u'<')) continue;  // value text: every tag holds '<'
        if (line.contains(u"</Section")) continue;
        if (line.contains(u"</Header")) {
            header = NoHeader;
            continue;
        }
        if (line.contains(u"</Key")) continue;

        if (line.contains(u"<Key")) {
            // Keys before the first Section tag, and keys of an unknown type, are skipped.
            if (!section) continue;
            const TKeyType type = KeyTypeFromWord(attribute(line, QLatin1StringView("Tipo")));
            if (type == ktUnknow) continue;
            const QString name = attribute(line, QLatin1StringView("Nome"));
            if (type == ktMult) {
                QStringList values;
                // Values are the lines after the tag up to the first one holding "</key", compared
                // case-sensitively, or to the last line; the outer loop still visits those lines,
                // passing over any without '<'.
                for (size_t j = i + 1; j < n && !lines[j].contains(u"</key"); ++j) values.append(lines[j].toString());
                section->WriteMult(name, values, ktMult, header);
                continue;
            }
            // A scalar value is the trimmed next line, or empty when the tag is the last line.
            const QStringView text = i + 1 < n ? quillo::TrimBlanks(lines[i + 1]) : QStringView();
            QVariant value;
            switch (type) {
                case ktInt:
                    if (auto v = quillo::TextToInt(text)) value = *v;
                    break;
                case ktBool:
                    // Bool takes True or False in any case, or else a number where nonzero means
                    // true: "0" gives false and "2.5" gives true.
                    if (text.compare(u"True", Qt::CaseInsensitive) == 0) value = true;
                    else if (text.compare(u"False", Qt::CaseInsensitive) == 0) value = false;
                    else if (auto f = quillo::TextToFloat(text)) value = *f != 0.0;
                    break;
                case ktFloat:
                    if (auto v = quillo::TextToFloat(text)) value = *v;
                    break;
                default: value = text.toString(); break;
            }
            if (value.isValid()) {
                section->WriteKey(name, value, type, header);
                continue;
            }
            // A value that does not convert (a float written under another locale, a
            // damaged number) must not cost the rest of the document, nor be dropped by
            // the next save: it is logged and kept exactly as read.
            const QString raw = text.toString();
            SetLogContext(kUnit, QStringLiteral("BuildStructure"), QStringLiteral("Conversão de valor"));
            LogFailure(QStringLiteral("Erro de Conversão de tipos: %1, linha %2, chave \"%3\" (%4): valor \"%5\" "
                                      "mantido como lido")
                           .arg(FileName())
                           .arg(i + 2)
                           .arg(name, KeyTypeWord(type), raw));
            section->WriteKey(name, raw, type, header);
            // The key just written is fetched back as the current key of the open header, or else
            // of the section, and is marked to keep its raw text.
            TIniKey* written = header != NoHeader ? section->p_Header()->p_Key() : section->p_Key();
            if (written) written->keepUnconverted(raw);
            continue;
        }
        if (line.contains(u"<Header")) {
            if (!section) continue;
            header = attribute(line, QLatin1StringView("Nome"));
            section->InsertHeader(header);
            continue;
        }
        if (line.contains(u"<Section")) {
            // CreateSection reuses a section of the same name, so repeated Section tags add to one
            // section.
            CreateSection(attribute(line, QLatin1StringView("Nome")));
            section = FSection;
            continue;
        }
        // Only a Manager tag sets FDesc, which GetBody then prefers over the description passed to
        // Save.
        if (line.contains(u"<Manager")) FDesc = attribute(line, QLatin1StringView("Desc"));
    }
}

bool TIniManager::Load() {
    SetLogContext(kUnit, QStringLiteral("Load"), QStringLiteral("Load do Manager"));
    QString error;
    QString text;
    // On a read failure or an empty file, the body is emptied and false is returned; a message is
    // logged only when ReadText reports one.
    if (!quillo::ReadText(FileName(), text, &error)) {
        if (!error.isEmpty()) LogFailure(FileName() + QStringLiteral(": ") + error);
        setBodyLines({});
        return false;
    }
    const std::vector<QStringView> lines = quillo::SplitLineViews(text);
    if (lines.empty()) {
        setBodyLines({});
        return false;
    }
    // A first line without the marker that IsCipherLine accepts means every line is decoded with
    // the line key and kept as lines; any other file is kept as one text and split when parsed.
    if (!lines.front().contains(kMarker) && IsCipherLine(lines.front().toString())) {
        const quint16 key = quillo::Ciphers().lineKey;
        QStringList plain;
        plain.reserve(qsizetype(lines.size()));
        for (QStringView line : lines) plain.append(DecodeLine(line.toString(), key));
        setBodyLines(std::move(plain));
    } else {
        setBodyText(std::move(text));
    }
    return true;
}

bool TIniManager::Save(const QString& aDesc, TTagOrd aSecOrd, TTagOrd aHeadOrd) {
    SetLogContext(kUnit, QStringLiteral("Save"), QStringLiteral("Manager save"));
    // GetBody rebuilds FBodyText and sets its own log context, so the context is set again
    // afterwards.
    GetBody(aDesc, aSecOrd, aHeadOrd);
    SetLogContext(kUnit, QStringLiteral("Save"), QStringLiteral("Manager save"));
    QString error;
    bool written;
    if (FSaeveEncrypted) {
        // p_Body splits the new text into lines, each line is encoded, and the encoded lines
        // become the body that is written.
        QStringList lines = p_Body();
        const quint16 key = quillo::Ciphers().lineKey;
        for (QString& line : lines) line = EncodeLine(line, key);
        setBodyLines(std::move(lines));
        written = quillo::WriteTextLines(FileName(), FBody, &error);
    } else {
        written = quillo::WriteText(FileName(), FBodyText, &error);
    }
    if (!written) {
        LogFailure(FileName() + QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

bool TIniManager::Backup(const QString& aDesc) {
    SetLogContext(kUnit, QStringLiteral("Backup"), QStringLiteral("Manager backup"));
    GetBody(aDesc, toNone, toNone);
    SetLogContext(kUnit, QStringLiteral("Backup"), QStringLiteral("Manager backup"));
    // The backup is written unordered and never encoded, with a line holding today's short date
    // ahead of the banner; FBodyText keeps that line afterwards.
    FBodyText.prepend(quillo::ShortDateText(quillo::Today()) + QStringLiteral("\r\n"));
    QString error;
    if (!quillo::WriteText(BackupFileName(), FBodyText, &error)) {
        LogFailure(BackupFileName() + QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

bool TIniManager::GetSection(const QString& aName) {
    SetLogContext(kUnit, QStringLiteral("GetSection"));
    if (FSections.empty()) return false;
    // The first index registered under the name is used; a miss leaves FSection and FSecIndex
    // unchanged.
    const int i = FSectionNames.first(aName);
    if (i < 0) return false;
    FSecIndex = i;
    FSection = FSections[size_t(i)].get();
    return true;
}

void TIniManager::CreateSection(const QString& aName) {
    SetLogContext(kUnit, QStringLiteral("CreateSection"));
    if (GetSection(aName)) return;
    FSecIndex = int(FSections.size());
    FSectionNames.add(aName, FSecIndex);
    FSections.push_back(std::make_unique<TIniSection>(aName));
    FSection = FSections.back().get();
}

void TIniManager::GetSectionList() {
    SetLogContext(kUnit, QStringLiteral("GetSectionList"));
    for (const auto& s : FSections) FSectionList.append(s->p_Nome());
    if (!FSections.empty()) {
        FSecIndex = int(FSections.size()) - 1;
        FSection = FSections.back().get();
    }
}

void TIniManager::WriteKey(const QString& aSection, const QString& aKey, const QVariant& aValue, TKeyType aTipo,
                           const QString& aHeader) {
    SetLogContext(kUnit, QStringLiteral("WriteKey"), QStringLiteral("Manager key write"));
    // The section is created when missing and becomes current, and FKey follows the section's
    // current key after the write.
    CreateSection(aSection);
    FSection->WriteKey(aKey, aValue, aTipo, aHeader);
    FKey = FSection->p_Key();
}

void TIniManager::WriteMult(const QString& aSection, const QString& aKey, const QStringList& aValue,
                            const QString& aHeader) {
    SetLogContext(kUnit, QStringLiteral("WriteMult"), QStringLiteral("Manager mult write"));
    CreateSection(aSection);
    FSection->WriteMult(aKey, aValue, ktMult, aHeader);
    FKey = FSection->p_Key();
}

TIniKeyRef TIniManager::ReadKey(const QString& aSection, const QString& aKey, const QString& aHeader,
                                const QString& aDefault, TKeyType aDefType) {
    SetLogContext(kUnit, QStringLiteral("ReadKey"), QStringLiteral("Manager key read"));
    if (GetSection(aSection)) {
        // A found key is returned as a reference to the key the section owns. Otherwise a new key
        // holding aDefault as aDefType is returned, tied to no section, so writing to it changes
        // nothing in the document.
        FKey = FSection->ReadKey(aKey, aHeader);
        if (FKey) return TIniKeyRef(FKey);
    }
    auto detached = std::make_shared<TIniKey>(aDefType);
    detached->set_p_Value(aDefault);
    return TIniKeyRef(std::move(detached));
}

QStringList& TIniManager::ReadMult(const QString& aSection, const QString& aKey, const QString& aHeader) {
    SetLogContext(kUnit, QStringLiteral("ReadMult"), QStringLiteral("Manager mult read"));
    if (GetSection(aSection)) {
        // The list returned is the section's own, so a caller's edits reach the document; a miss
        // returns FEmptyMult, which is emptied on each miss and shared by all misses.
        if (QStringList* lines = FSection->ReadMult(aKey, aHeader)) return *lines;
    }
    FEmptyMult.clear();
    return FEmptyMult;
}

void TIniManager::DelSection(const QString& aName) {
    SetLogContext(kUnit, QStringLiteral("DelSection"));
    // Only marks the section: it stays in FSections and in the name table, so GetSection still
    // finds it, while GetBody leaves it out.
    if (GetSection(aName)) FSection->set_p_Deleted(true);
}

void TIniManager::Clear() {
    SetLogContext(kUnit, QStringLiteral("Clear"));
    // Drops every section and the body, but leaves FDesc, FBanner and FSectionList as they are.
    FSection = nullptr;
    FKey = nullptr;
    FSections.clear();
    FSectionNames.clear();
    FSecIndex = 0;
    setBodyLines({});
}

void TIniManager::GetBody(const QString& aDesc, TTagOrd aSecOrd, TTagOrd aHeadOrd) {
    SetLogContext(kUnit, QStringLiteral("GetBody"));
    FTagOrd = aSecOrd;
    QString text;
    // The last text is a good guess of the size of the next one.
    text.reserve(std::max<qsizetype>(FBodyText.size() + FBodyText.size() / 8, 4096));
    text += FBanner;
    text += u"\r\n<Manager ";
    text += AppTitle;
    text += u" Desc=\"";
    text += FDesc.isEmpty() ? aDesc : FDesc;
    text += u"\">\r\n";
    // Sections come out in the order aSecOrd gives, with headers ordered by aHeadOrd; deleted
    // sections are skipped and every line ends with CRLF.
    for (const TIniSection* s : OrderedElements(FSections, aSecOrd)) {
        if (!s->p_Deleted()) s->AppendBody(text, aHeadOrd);
    }
    text += u"</Manager>\r\n";
    setBodyText(std::move(text));
}
