/*
 * Loads, parses, renders and saves one TIniManager document. Load reads the file within the
 * register size limit, then either deciphers every line (when the first line is a cipher line) or
 * keeps the raw bytes. parse feeds lines to parseLines, which builds sections, headers and keys
 * through a ParseState that carries the open section and header from slice to slice; large plain
 * files reach it through parseBytes. The body is held in one of four forms and split into lines
 * only when p_Body asks. GetBody, Save and Backup render the section tree back to text, and Save
 * may pass the writing to the background writer.
 */
#include "Document.h"

#include "BackgroundWriter.h"
#include "Ciphers.h"
#include "Clock.h"
#include "Identity.h"
#include "LocaleText.h"
#include "LogFile.h"
#include "RegisterLimits.h"
#include "TextFile.h"

#include <QFileInfo>

using quillo::AppTitle;
using quillo::DecodeLine;
using quillo::EncodeLine;
using quillo::IsCipherLine;
using quillo::IsNoHeader;
using quillo::KeyTypeFromWord;
using quillo::KeyTypeWord;
using quillo::LogFailure;
using quillo::NoHeader;
using quillo::OrderedElements;
using quillo::SetLogContext;

namespace {
// Unit name passed to every SetLogContext call in this file.
constexpr char16_t kUnit[] = u"uManager";
const QLatin1StringView kMarker("Tervia");
// Process-wide slice size for parseBytes, 1 MiB (1048576 bytes) by default; SetReadSliceBytes
// changes it for every later load.
qsizetype gReadSlice = 1 << 20;

// The value of attribute aWanted in a tag line, as a view into it; a null view when the
// attribute is missing (read as "None"). Attribute names are the runs of characters before
// each "=" back to the nearest blank; the value starts after the opening quote and runs to
// the next quote or the end of the line.
QStringView attributeView(QStringView aLine, QStringView aWanted) {
    // Example: for `<Key Nome="a" Tipo="Int">` and aWanted "Nome", the blank before Nome sets
    // start, the "=" closes the name "Nome", from skips the "=" and the quote, and the view runs
    // up to the next quote, giving "a".
    const QStringView t = quillo::TrimBlanks(aLine);
    const QChar* d = t.constData();
    const qsizetype n = t.size();
    qsizetype start = 0;  // the name before the next "=" starts after the last blank
    for (qsizetype eq = 0; eq < n; ++eq) {
        if (d[eq] == u' ') {
            start = eq + 1;
            continue;
        }
        if (d[eq] != u'=') continue;
        // Names are compared through quillo::SameName, not with ==; a non-matching name moves the
        // scan on to the next "=".
        if (!quillo::SameName(t.sliced(start, eq - start), aWanted)) continue;
        const qsizetype from = eq + 2;
        // An "=" that is the last or second-to-last character gives an empty, non-null view, which
        // is different from a missing attribute.
        if (from >= n) return QStringView(u"");
        qsizetype to = t.indexOf(u'"', from);
        if (to < 0) to = n;
        return t.sliced(from, to - from);
    }
    return QStringView();
}

QString attribute(QStringView aLine, QStringView aWanted) {
    const QStringView v = attributeView(aLine, aWanted);
    // A missing attribute becomes NoHeader, the same value that parseLines and warnUnclosedHeader
    // test for "no header".
    return v.isNull() ? NoHeader : v.toString();
}

// The tags a line holds, tested as substrings anywhere in it.
enum Tag : unsigned {
    kSectionEnd = 1,
    kHeaderEnd = 2,
    kKeyEndUpper = 4,
    kKeyStart = 8,
    kHeaderStart = 16,
    kSectionStart = 32,
    kManagerStart = 64
};

// Each '<' records at most one tag, chosen by the order of the else-if chain, so "</Section" is
// tested before "<Section". A line with several tags sets several bits. Matching is
// case-sensitive, so a line holding only the lower-case "</key" has no tag and is skipped as value
// text.
unsigned tagsOf(QStringView line) {
    unsigned tags = 0;
    const QChar* d = line.data();
    const qsizetype n = line.size();
    auto at = [&](qsizetype i, QStringView word) {
        if (n - i < word.size()) return false;
        for (qsizetype k = 1; k < word.size(); ++k) {  // word[0] is the '<' already seen
            if (d[i + k] != word[k]) return false;
        }
        return true;
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i] != u'<') continue;
        if (at(i, u"</Section"))
            tags |= kSectionEnd;
        else if (at(i, u"</Header"))
            tags |= kHeaderEnd;
        else if (at(i, u"</Key"))
            tags |= kKeyEndUpper;
        else if (at(i, u"<Key"))
            tags |= kKeyStart;
        else if (at(i, u"<Header"))
            tags |= kHeaderStart;
        else if (at(i, u"<Section"))
            tags |= kSectionStart;
        else if (at(i, u"<Manager"))
            tags |= kManagerStart;
    }
    return tags;
}

// The first line of a file's text: only it decides between the plain and the enciphered
// form, so only it is decoded here.
QString firstLineOf(const QByteArray& aBytes) {
    // The text is decoded 4096 bytes at a time and scanning resumes where the last piece ended. A
    // file with no CR or LF is therefore decoded whole and returned as one line.
    quillo::TextDecoder decoder(aBytes);
    QString head;
    for (qsizetype pos = decoder.bomLength(); pos < aBytes.size(); pos += 4096) {
        qsizetype i = head.size();
        decoder.appendTo(head, QByteArrayView(aBytes).sliced(
                                   pos, std::min<qsizetype>(4096, aBytes.size() - pos)));
        for (; i < head.size(); ++i) {
            if (head[i] == u'\r' || head[i] == u'\n') return head.left(i);
        }
    }
    return head;
}

// The watches of the load failures on this thread, innermost first.
thread_local TIniManager::LoadFailureWatch* gLoadWatch = nullptr;

// Whether a value converts to a type; texts and line lists always do.
bool convertsTo(const QVariant& aValue, TKeyType aType) {
    // Types other than these three (text, line lists, unknown) always count as convertible, so
    // ReadKey never swaps their stored value for the default.
    switch (aType) {
        case ktInt:
            return quillo::VariantToInt(aValue).has_value();
        case ktFloat:
            return quillo::VariantToFloat(aValue).has_value();
        case ktBool:
            return quillo::VariantToBool(aValue).has_value();
        default:
            return true;
    }
}

QString joinFolder(const QString& aFolder, const QString& aName) {
    // Example: "data" and "x.ini" give "data/x.ini", and "data/" gives the same result; an empty
    // folder gives "/x.ini".
    if (aFolder.endsWith(u'/')) return aFolder + aName;
    return aFolder + u'/' + aName;
}
}  // namespace

// Watches form a per-thread stack. A new watch hides the outer one, and Load reports failures only
// to the innermost watch.
TIniManager::LoadFailureWatch::LoadFailureWatch() : FOuter(gLoadWatch) {
    gLoadWatch = this;
}

TIniManager::LoadFailureWatch::~LoadFailureWatch() {
    // Restores the outer watch, so watches must end in the reverse order they began, as scoped
    // objects do.
    gLoadWatch = FOuter;
}

void TIniManager::SetReadSliceBytes(qsizetype aBytes) {
    // Clamped to at least one byte so that parseBytes always moves forward.
    gReadSlice = std::max<qsizetype>(1, aBytes);
}

const QString& TIniManager::DefaultBanner() {
    static const QString banner = QStringLiteral("[Tervia System BR - Documento Quillo Algo]");
    return banner;
}

TIniManager::TIniManager(const QString& aPath, const QString& aFileName, const QString& aExt)
    : FPath(aPath), FFileName(aFileName), FFileExt(aExt), FBanner(DefaultBanner()) {
    // Loads the file if there is one, then parses it; see BuildStructure.
    SetLogContext(kUnit, u"CreateII");
    BuildStructure(false);
}

TIniManager::TIniManager(const QString& aPath, const QStringList& aStrings,
                         const QString& aFileName, const QString& aExt)
    : FPath(aPath), FFileName(aFileName), FFileExt(aExt), FBanner(DefaultBanner()) {
    SetLogContext(kUnit, u"CreateI");
    // The given lines become the body and are parsed directly, without reading the file.
    setBodyLines(aStrings);
    BuildStructure(true);
}

TIniManager::~TIniManager() {
    SetLogContext(kUnit, u"Destroy IniManager");
}

QString TIniManager::FileName() const {
    return joinFolder(FPath, FFileName + FFileExt);
}

QString TIniManager::BackupFileName() const {
    return joinFolder(FPath, FFileName + QStringLiteral(".iniBKP"));
}

void TIniManager::BuildStructure(bool aNoLoad) {
    SetLogContext(kUnit, u"BuildStructure");
    // Load returns false for a missing, unreadable or empty file; parse is then skipped and the
    // document has no sections.
    if (!aNoLoad && !Load()) return;
    parse();
}

const QStringList& TIniManager::p_Body() const {
    switch (FBodyForm) {
        case BodyForm::Lines:
            break;
        case BodyForm::Text:
            // p_Body is const, but it converts the mutable body to lines once and remembers that
            // form, so later calls return the same list without work. The raw bytes are dropped
            // after decoding.
            FBody = quillo::BodyLines(FBodyText);
            break;
        case BodyForm::FileBytes:
            FBody = quillo::DecodeTextLines(FBodyBytes);
            FBodyBytes.clear();
            break;
        case BodyForm::Parts:
            FBody = quillo::BodyLines(FBodyParts.join(QString()));
            break;
    }
    FBodyForm = BodyForm::Lines;
    return FBody;
}

void TIniManager::setBodyText(QString aText) {
    FBodyText = std::move(aText);
    FBodyBytes.clear();
    FBodyParts.clear();
    FBody.clear();
    FBodyForm = BodyForm::Text;
}

void TIniManager::setBodyLines(QStringList aLines) {
    FBody = std::move(aLines);
    FBodyText.clear();
    FBodyBytes.clear();
    FBodyParts.clear();
    FBodyForm = BodyForm::Lines;
}

void TIniManager::parse() {
    // Parts are joined into one text first, because the switch below reads only text, bytes or
    // lines.
    if (FBodyForm == BodyForm::Parts) setBodyText(FBodyParts.join(QString()));
    ParseState state;
    switch (FBodyForm) {
        case BodyForm::FileBytes:
            parseBytes(FBodyBytes);
            return;
        case BodyForm::Text: {
            const std::vector<QStringView> lines = quillo::SplitLineViews(FBodyText);
            // Every line except the last is examined; the last is reached only as a look-ahead
            // value line. A one-line text has its single line examined.
            parseLines(lines, lines.size() == 1 ? 1 : lines.size() - 1, 0, state);
            return;
        }
        default: {
            const QStringList& body = p_Body();
            std::vector<QStringView> lines;
            lines.reserve(size_t(body.size()));
            for (const QString& line : body) lines.emplace_back(line);
            parseLines(lines, lines.size() == 1 ? 1 : lines.size() - 1, 0, state);
            return;
        }
    }
}

// Reads a large file a slice at a time, so that its text never sits in memory whole. A
// slice is parsed up to its last key end ("</key"): every look-ahead the parser makes from
// a key line (its value line, or a multi-line value up to the next key end) then stays
// inside the slice, and what follows is carried into the next one.
void TIniManager::parseBytes(const QByteArray& aBytes) {
    quillo::TextDecoder decoder(aBytes);
    ParseState state;
    QString carry;
    std::vector<QStringView> lines;
    qsizetype lineBase = 0;
    qsizetype pos = decoder.bomLength();
    bool decodeReported = false;
    qsizetype uncheckedFrom = -1;  // where decoded text not yet looked at for errors starts
    while (true) {
        const qsizetype end = decoder.pieceEnd(aBytes, pos, gReadSlice);
        // Set only when it is unset, so text decoded during a CR-continue round is still checked
        // in the next round. It is reset to -1 once the check has run.
        if (uncheckedFrom < 0) uncheckedFrom = carry.size();
        decoder.appendTo(carry, QByteArrayView(aBytes).sliced(pos, end - pos));
        pos = end;
        // A run of CRs at the end may be ended by an LF still to come.
        if (pos < aBytes.size() && !carry.isEmpty() && carry.back() == u'\r') continue;
        quillo::SplitLineViews(carry, lines);
        if (!decodeReported && decoder.hasError()) {
            decodeReported = true;
            reportUndecodable(carry, uncheckedFrom, lines, lineBase);
        }
        uncheckedFrom = -1;
        if (pos >= aBytes.size()) {
            // At the end of the file the same rule as in parse applies, counted over the whole
            // file: only a file of exactly one line has its last line examined.
            const size_t total = size_t(lineBase) + lines.size();
            const size_t examined =
                total == 1 ? lines.size() : (lines.empty() ? 0 : lines.size() - 1);
            parseLines(lines, examined, lineBase, state);
            return;
        }
        // The slice's last line may be cut short, so a slice never ends there.
        size_t cut = lines.size();
        // The search starts at the second-to-last line and goes back; fewer than two lines means
        // there is no cut. Example: for lines [A, B, "</key>", C], k first tests index 2, so cut
        // becomes 2, three lines are parsed and C starts the next carry.
        for (size_t k = lines.size() < 2 ? 0 : lines.size() - 1; k-- > 0;) {
            // A line that holds both "<Key" and "</key" is a whole key on one line and is not a
            // boundary.
            if (lines[k].contains(u"</key") && !lines[k].contains(u"<Key")) {
                cut = k;
                break;
            }
        }
        // With no key end in the slice, the next slice is appended to the same carry, so a slice
        // can grow beyond gReadSlice.
        if (cut == lines.size()) continue;
        parseLines(lines, cut + 1, lineBase, state);
        lineBase += qsizetype(cut) + 1;
        // Drops the parsed text from the carry. lineBase has already moved past it, so line
        // numbers in later messages stay counted from the start of the file.
        carry.remove(0, lines[cut + 1].data() - carry.constData());
    }
}

// Bytes without a character in the file's encoding are read as U+FFFD, and a save writes
// that character back: said once per document, with the first line that has one.
void TIniManager::reportUndecodable(const QString& aText, qsizetype aFrom,
                                    const std::vector<QStringView>& aLines,
                                    qsizetype aLineBase) const {
    // When no U+FFFD is found in the new text, the place where the check began is reported
    // instead.
    qsizetype at = aText.indexOf(QChar::ReplacementCharacter, aFrom);
    if (at < 0) at = aFrom;
    const QChar* base = aText.constData();
    // upper_bound counts the lines that start at or before the offset, which gives the 1-based
    // number of the line holding it. Example: lines starting at 0, 10 and 20 with the offset at 15
    // give line lineBase + 2.
    const auto after = std::upper_bound(
        aLines.begin(), aLines.end(), at,
        [base](qsizetype offset, QStringView line) { return offset < line.data() - base; });
    const qsizetype line = aLineBase + std::max<qsizetype>(1, after - aLines.begin());
    SetLogContext(kUnit, u"Load", u"Load do Manager");
    LogFailure(QStringLiteral("%1, linha %2: bytes que não formam texto na codificação do arquivo "
                              "foram lidos como \"\uFFFD\"")
                   .arg(FileName())
                   .arg(line));
}

void TIniManager::warnUnclosedHeader(ParseState& aState, qsizetype aLine) const {
    // The warning is given once per open header; opening a new header resets headerWarned.
    if (IsNoHeader(aState.header) || aState.headerWarned) return;
    aState.headerWarned = true;
    SetLogContext(kUnit, u"BuildStructure", u"Cabeçalho sem fim");
    LogFailure(QStringLiteral("%1, linha %2: o cabeçalho \"%3\" aberto na linha %4 não foi fechado "
                              "(falta \"</Header>\"); as chaves seguintes, também de outras "
                              "seções, ficam nele")
                   .arg(FileName())
                   .arg(aLine)
                   .arg(aState.header)
                   .arg(aState.headerLine));
}

QString TIniManager::ParseState::keyName(QStringView name) {
    auto it = keyNames.find(name);
    // The lookup by QStringView finds a stored copy without building a QString, because the hash
    // and equality types are transparent. A new name is copied once and shared after that.
    if (it == keyNames.end()) it = keyNames.insert(name.toString()).first;
    return *it;
}

// Examines lines[0, examined); later lines are only looked ahead at, as values.
void TIniManager::parseLines(const std::vector<QStringView>& lines, size_t examined,
                             qsizetype firstLine, ParseState& state) {
    const size_t n = lines.size();
    if (n == 0) return;
    examined = std::min(examined, n);
    // Only the first line of the document is a banner candidate: it must contain kMarker and no
    // tag. It is kept so that a save writes it back.
    if (firstLine == 0 && lines[0].contains(kMarker) && !lines[0].contains(u'<'))
        FBanner = lines[0].toString();

    for (size_t i = 0; i < examined; ++i) {
        const QStringView line = lines[i];
        const unsigned tags = tagsOf(line);
        if (tags == 0) continue;  // value text
        const qsizetype lineNumber = firstLine + qsizetype(i) + 1;
        // The if chain fixes the precedence among tags on the same line: an end tag wins over any
        // start tag.
        if (tags & kSectionEnd) {
            warnUnclosedHeader(state, lineNumber);
            continue;
        }
        if (tags & kHeaderEnd) {
            // Closing a header puts later keys back on the section itself.
            state.header = NoHeader;
            continue;
        }
        if (tags & kKeyEndUpper) continue;

        if (tags & kKeyStart) {
            TIniSection* section = state.section;
            // Key lines outside any section, and keys whose Tipo is missing or not recognised, are
            // skipped without a message.
            if (!section) continue;
            const QStringView typeWord = attributeView(line, u"Tipo");
            const TKeyType type = typeWord.isNull() ? ktUnknow : KeyTypeFromWord(typeWord);
            if (type == ktUnknow) continue;
            const QStringView nameView = attributeView(line, u"Nome");
            const QString name = nameView.isNull() ? NoHeader : state.keyName(nameView);
            if (type == ktMult) {
                QStringList values;
                // The value lines of a multi-line key run up to the next "</key" or the end of the
                // lines given; in a slice, parseBytes keeps that end inside the slice.
                for (size_t j = i + 1; j < n && !lines[j].contains(u"</key"); ++j)
                    values.append(lines[j].toString());
                section->WriteMult(name, values, ktMult, state.header);
                continue;
            }
            // A scalar value is always the next line, trimmed, even if that line holds a tag; a
            // key on the last line gets an empty value.
            const QStringView text = i + 1 < n ? quillo::TrimBlanks(lines[i + 1]) : QStringView();
            QVariant value;
            switch (type) {
                case ktInt:
                    if (auto v = quillo::TextToInt(text)) value = *v;
                    break;
                case ktBool:
                    if (text.compare(u"True", Qt::CaseInsensitive) == 0)
                        value = true;
                    else if (text.compare(u"False", Qt::CaseInsensitive) == 0)
                        value = false;
                    else if (auto f = quillo::TextToFloat(text))
                        value = *f != 0.0;
                    break;
                case ktFloat:
                    if (auto v = quillo::TextToFloat(text)) value = *v;
                    break;
                default:
                    value = text.toString();
                    break;
            }
            if (value.isValid()) {
                section->WriteKey(name, value, type, state.header);
                continue;
            }
            // A value that does not convert (a float written under another locale, a
            // damaged number) must not cost the rest of the document, nor be dropped by
            // the next save: it is logged and kept exactly as read.
            const QString raw = text.toString();
            SetLogContext(kUnit, u"BuildStructure", u"Conversão de valor");
            LogFailure(
                QStringLiteral(
                    "Erro de Conversão de tipos: %1, linha %2, chave \"%3\" (%4): valor \"%5\" "
                    "mantido como lido")
                    .arg(FileName())
                    .arg(firstLine + qsizetype(i) + 2)
                    .arg(name, KeyTypeWord(type), raw));
            section->WriteKey(name, raw, type, state.header);
            TIniKey* written =
                !IsNoHeader(state.header) ? section->p_Header()->p_Key() : section->p_Key();
            if (written) written->keepUnconverted(raw);
            continue;
        }
        if (tags & kHeaderStart) {
            // A header needs a section, and a header without a Nome attribute takes NoHeader.
            if (!state.section) continue;
            state.header = attribute(line, u"Nome");
            state.headerLine = lineNumber;
            state.headerWarned = false;
            state.section->InsertHeader(state.header);
            continue;
        }
        if (tags & kSectionStart) {
            // The open header is not closed by a new section, so later keys, even in other
            // sections, still go under it. Because CreateSection reuses a section of the same
            // name, a repeated section tag adds to the earlier section.
            warnUnclosedHeader(state, lineNumber);
            CreateSection(attribute(line, u"Nome"));
            state.section = FSection;
            continue;
        }
        if (tags & kManagerStart) FDesc = attribute(line, u"Desc");
    }
}

bool TIniManager::Load() {
    SetLogContext(kUnit, u"Load", u"Load do Manager");
    QString error;
    QByteArray bytes;
    const qint64 limit = quillo::RegisterSizeLimit();
    // A failure with an empty error (a missing file) leaves the document empty without logging it.
    // A failure with an error is logged, handed to the innermost watch and marks the document
    // unreadable.
    if (!quillo::ReadFileBytes(FileName(), bytes, &error, limit)) {
        if (!error.isEmpty()) {
            QString failure = FileName() + QStringLiteral(": ") + error;
            // When the file is larger than the limit, the message also names the limit setting.
            if (QFileInfo(FileName()).size() > limit)
                failure += QStringLiteral(" (o limite está em %1)").arg(quillo::RegisterLimitKey());
            LogFailure(failure);
            if (gLoadWatch) gLoadWatch->FFailures.append(failure);
        }
        FUnreadable = !error.isEmpty();
        setBodyLines({});
        return false;
    }
    FUnreadable = false;
    // The file is empty or holds only a byte-order mark.
    if (bytes.size() == quillo::TextDecoder(bytes).bomLength()) {  // no line at all
        setBodyLines({});
        return false;
    }
    const QString firstLine = firstLineOf(bytes);
    // Only the first line decides the form. A ciphered document is deciphered whole into memory,
    // while a plain one keeps its raw bytes and is parsed later, slice by slice.
    if (!firstLine.contains(kMarker) && IsCipherLine(firstLine)) {
        const quint16 key = quillo::Ciphers().lineKey;
        QStringList plain;
        for (const QString& line : quillo::DecodeTextLines(bytes))
            plain.append(DecodeLine(line, key));
        setBodyLines(std::move(plain));
    } else {
        FBody.clear();
        FBodyText.clear();
        FBodyParts.clear();
        FBodyBytes = std::move(bytes);
        FBodyForm = BodyForm::FileBytes;
    }
    return true;
}

void TIniManager::render(quillo::TextSink& aSink, const QString& aDesc, TTagOrd aSecOrd,
                         TTagOrd aHeadOrd) const {
    QString& out = aSink.buffer();
    out += headText(aDesc);
    // Deleted sections remain in the tree and are only left out of the output.
    for (const TIniSection* s : OrderedElements(FSections, aSecOrd)) {
        if (!s->p_Deleted()) s->AppendBody(aSink, aHeadOrd, FKeepRendered);
    }
    out += u"</Manager>\r\n";
}

QString TIniManager::headText(const QString& aDesc) const {
    QString head = FBanner;
    head += u"\r\n<Manager ";
    head += AppTitle;
    head += u" Desc=\"";
    // A description read from the file wins over the one the caller passes in.
    head += FDesc.isEmpty() ? aDesc : FDesc;
    head += u"\">\r\n";
    return head;
}

QStringList TIniManager::keptParts(const QString& aDesc, TTagOrd aSecOrd, TTagOrd aHeadOrd) const {
    QStringList parts{headText(aDesc)};
    parts.reserve(qsizetype(FSections.size()) + 2);
    for (const TIniSection* s : OrderedElements(FSections, aSecOrd)) {
        if (!s->p_Deleted()) parts << s->KeptText(aHeadOrd);
    }
    parts << QStringLiteral("</Manager>\r\n");
    return parts;
}

bool TIniManager::Save(const QString& aDesc, TTagOrd aSecOrd, TTagOrd aHeadOrd) {
    SetLogContext(kUnit, u"Save", u"Manager save");
    // An unreadable file is never overwritten by the empty document that stands in for it.
    if (FUnreadable) {
        LogFailure(FileName() +
                   QStringLiteral(": não foi lido ao abrir; não será substituído até ser lido"));
        return false;
    }
    QString error;
    bool written;
    if (FSaeveEncrypted) {
        // GetBody renders into FBodyText, and p_Body splits that text into lines, which are then
        // ciphered one by one. After this, p_Body returns the ciphered lines.
        GetBody(aDesc, aSecOrd, aHeadOrd);
        // The calls above set their own log context, so it is set again here and after the other
        // rendering calls below.
        SetLogContext(kUnit, u"Save", u"Manager save");
        QStringList lines = p_Body();
        const quint16 key = quillo::Ciphers().lineKey;
        for (QString& line : lines) line = EncodeLine(line, key);
        setBodyLines(std::move(lines));
        written = quillo::WriteTextLines(FileName(), FBody, &error);
    } else {
        // The body keeps the bytes written, in their compact file form: it is the text on
        // disk even when the tree changes afterwards.
        FTagOrd = aSecOrd;
        QByteArray bytes;
        const auto produce = [&](quillo::TextSink& sink) {
            render(sink, aDesc, aSecOrd, aHeadOrd);
        };
        if (FWriteInBackground && FKeepRendered) {
            // The window renders only the sections that changed; joining the kept texts and
            // encoding them is left to the writer, which works on shared copies.
            QStringList parts = keptParts(aDesc, aSecOrd, aHeadOrd);
            // The lambda holds its own copy of parts, so the writer thread does not depend on this
            // object staying alive.
            quillo::WriteInBackground(FileName(), [parts] {
                return quillo::RenderTextStream([&parts](quillo::TextSink& aSink) {
                    for (const QString& part : parts) {
                        aSink.buffer() += part;
                        aSink.flushIfLarge();
                    }
                });
            });
            FBody.clear();
            FBodyText.clear();
            FBodyBytes.clear();
            FBodyParts = std::move(parts);
            FBodyForm = BodyForm::Parts;
            SetLogContext(kUnit, u"Save", u"Manager save");
            // The return is true before the file is written; this path never sets written and
            // never reaches the failure log below.
            return true;
        }
        if (FWriteInBackground) {
            bytes = quillo::RenderTextStream(produce);
            quillo::WriteInBackground(FileName(), bytes);
            written = true;
        } else {
            // bytes receives the text that was written, which becomes the body on success.
            written = quillo::WriteTextStream(FileName(), produce, &error, &bytes);
        }
        SetLogContext(kUnit, u"Save", u"Manager save");
        if (written) {
            FBody.clear();
            FBodyText.clear();
            FBodyParts.clear();
            FBodyBytes = std::move(bytes);
            FBodyForm = BodyForm::FileBytes;
        }
    }
    if (!written) {
        LogFailure(FileName() + QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

bool TIniManager::Backup(const QString& aDesc) {
    SetLogContext(kUnit, u"Backup", u"Manager backup");
    GetBody(aDesc, toNone, toNone);
    SetLogContext(kUnit, u"Backup", u"Manager backup");
    // The backup's first line is today's short date. The date also stays at the top of the body
    // text until the next render or load.
    FBodyText.prepend(quillo::ShortDateText(quillo::Today()) + QStringLiteral("\r\n"));
    QString error;
    if (!quillo::WriteText(BackupFileName(), FBodyText, &error)) {
        LogFailure(BackupFileName() + QStringLiteral(": ") + error);
        return false;
    }
    return true;
}

bool TIniManager::GetSection(const QString& aName) {
    SetLogContext(kUnit, u"GetSection");
    if (FSections.empty()) return false;
    // Sections are unique by name, so a current section of that name is the first match.
    if (FSection && quillo::SameName(FSection->p_Nome(), aName)) return true;
    const int i = FSectionNames.first(aName);
    // Sections are looked up by name in FSectionNames; a name that is not there leaves the current
    // section and FSecIndex unchanged.
    if (i < 0) return false;
    FSecIndex = i;
    FSection = FSections[size_t(i)].get();
    return true;
}

void TIniManager::CreateSection(const QString& aName) {
    SetLogContext(kUnit, u"CreateSection");
    if (GetSection(aName)) return;
    // The new section's index is its position in FSections, and that index is stored under its
    // name before the section is appended.
    FSecIndex = int(FSections.size());
    FSectionNames.add(aName, FSecIndex);
    FSections.push_back(std::make_unique<TIniSection>(aName));
    FSection = FSections.back().get();
}

void TIniManager::GetSectionList() {
    SetLogContext(kUnit, u"GetSectionList");
    // Names are appended to FSectionList and the list is never cleared first; the last section
    // becomes the current one.
    for (const auto& s : FSections) FSectionList.append(s->p_Nome());
    if (!FSections.empty()) {
        FSecIndex = int(FSections.size()) - 1;
        FSection = FSections.back().get();
    }
}

void TIniManager::WriteKey(const QString& aSection, const QString& aKey, const QVariant& aValue,
                           TKeyType aTipo, const QString& aHeader) {
    SetLogContext(kUnit, u"WriteKey", u"Manager key write");
    // The section is created if it is missing, and the written key becomes FKey.
    CreateSection(aSection);
    FSection->WriteKey(aKey, aValue, aTipo, aHeader);
    FKey = FSection->p_Key();
}

void TIniManager::WriteMult(const QString& aSection, const QString& aKey, const QStringList& aValue,
                            const QString& aHeader) {
    SetLogContext(kUnit, u"WriteMult", u"Manager mult write");
    CreateSection(aSection);
    FSection->WriteMult(aKey, aValue, ktMult, aHeader);
    FKey = FSection->p_Key();
}

TIniKeyRef TIniManager::ReadKey(const QString& aSection, const QString& aKey,
                                const QString& aHeader, const QString& aDefault,
                                TKeyType aDefType) {
    SetLogContext(kUnit, u"ReadKey", u"Manager key read");
    auto makeDefault = [&] {
        auto detached = std::make_shared<TIniKey>(aDefType);
        detached->set_p_Value(aDefault);
        return detached;
    };
    if (GetSection(aSection)) {
        FKey = FSection->ReadKey(aKey, aHeader);
        if (FKey && FKey->p_KeepsUnconverted() && !convertsTo(FKey->p_Value(), aDefType)) {
            // A value that did not convert when read (a damaged or overflowing number)
            // stays in the document as it was, but its reader gets the default.
            LogFailure(
                QStringLiteral("Erro de Conversão de tipos: %1, seção \"%2\": o valor \"%3\" "
                               "da chave \"%4\" não é %5; usado o padrão \"%6\"")
                    .arg(FileName(), aSection, FKey->p_Value().toString(), aKey,
                         KeyTypeWord(aDefType), aDefault));
            // The result holds the default but keeps a pointer to the stored key, so usesDefault
            // is true while isDetached is false.
            return TIniKeyRef(makeDefault(), FKey);
        }
        if (FKey) return TIniKeyRef(FKey);
    }
    return TIniKeyRef(makeDefault());
}

QStringList& TIniManager::ReadMult(const QString& aSection, const QString& aKey,
                                   const QString& aHeader) {
    SetLogContext(kUnit, u"ReadMult", u"Manager mult read");
    if (GetSection(aSection)) {
        if (QStringList* lines = FSection->ReadMult(aKey, aHeader)) return *lines;
    }
    // Callers get a modifiable reference, so the shared empty list is cleared on every miss.
    FEmptyMult.clear();
    return FEmptyMult;
}

void TIniManager::DelSection(const QString& aName) {
    SetLogContext(kUnit, u"DelSection");
    // The section is only marked as deleted; it keeps its place and its name index until Clear.
    if (GetSection(aName)) FSection->set_p_Deleted(true);
}

void TIniManager::Clear() {
    SetLogContext(kUnit, u"Clear");
    FSection = nullptr;
    FKey = nullptr;
    FSections.clear();
    FSectionNames.clear();
    FSecIndex = 0;
    // FDesc, FBanner and FSectionList are kept, so a later save reuses the description and banner
    // that were read.
    setBodyLines({});
}

void TIniManager::GetBody(const QString& aDesc, TTagOrd aSecOrd, TTagOrd aHeadOrd) {
    SetLogContext(kUnit, u"GetBody");
    // The section order used is recorded as p_SectionOrd.
    FTagOrd = aSecOrd;
    quillo::TextSink sink;
    render(sink, aDesc, aSecOrd, aHeadOrd);
    setBodyText(std::move(sink.buffer()));
}
