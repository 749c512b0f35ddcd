// The script of an indexed document: what Save writes, and reading it back. Reading goes on
// past anything damaged (unclosed elements, unknown lines, a mult without its end, a value
// that does not convert); each problem is logged with its line.
#include "IndexedManager.h"

#include "LocaleText.h"
#include "LogFile.h"

#include <vector>

using namespace quillo::inx;
using quillo::LogFailure;
using quillo::SetLogContext;

namespace {

constexpr char16_t kUnit[] = u"UMyIniExInx";
// A badly damaged file is not worth a log line per line.
constexpr int kMaxLoggedProblems = 20;

// This is the section the notice block declares, and Script looks it up to decide whether the
// block is needed.
const QString kAdvertise = QStringLiteral("Tervia.Advertise");

// The block is built once on first use. It is in the ordinary tag format, so it reads back as a
// normal section holding one mult.
const QStringList& NoticeBlock() {
    static const QStringList lines = {
        QStringLiteral("<Section=Tervia.Advertise>"),
        QStringLiteral("<Mult=PT-BR>"),
        QStringLiteral("   Não edite este arquivo diretamente, salvo se você seguir o padrão de"),
        QStringLiteral("armazenamento. Entenda, este arquivo armazena informações sobre objetos."),
        QStringLiteral("   É um script criado pela Tervia para utilização interna."),
        QStringLiteral(
            "   A edição direta neste documento é de inteira responsabilidade do usuário."),
        QStringLiteral(
            "   Não nos responsabilizamos por perda de informação decorrente desta ação."),
        QStringLiteral("."),
        QStringLiteral("."),
        QStringLiteral("Obrigado!"),
        QStringLiteral("</Mult>"),
        QStringLiteral("</Section>")};
    return lines;
}

enum class Kind { Point, HeaderPoint, KeyPoint, Key, Comment, Mult, Header, Section, Plain };

// The first of the tag words a line contains, in this order.
Kind Classify(const QString& aLine) {
    // The order matters when a line holds more than one tag word: the three point forms are tested
    // before the element tags.
    static const std::pair<QLatin1StringView, Kind> words[] = {
        {QLatin1StringView("<Point"), Kind::Point},
        {QLatin1StringView("<--H "), Kind::HeaderPoint},
        {QLatin1StringView("<--K "), Kind::KeyPoint},
        {QLatin1StringView("<Key"), Kind::Key},
        {QLatin1StringView("<Comment"), Kind::Comment},
        {QLatin1StringView("<Mult"), Kind::Mult},
        {QLatin1StringView("<Header"), Kind::Header},
        {QLatin1StringView("<Section"), Kind::Section}};
    // A line without '<' can hold no tag word.
    if (!aLine.contains(u'<')) return Kind::Plain;
    for (const auto& [word, kind] : words)
        if (aLine.contains(word)) return kind;
    return Kind::Plain;
}

// The ID of a tag line: everything after the first "=", without the closing ">". (The whole
// rest, so that a name holding "=" comes back whole.)
QString TagID(const QString& aLine) {
    // The line is split at the first '=', e.g. "<Key=a=b>" gives "a=b". A line without '=' gives
    // an empty ID.
    const qsizetype eq = aLine.indexOf(u'=');
    if (eq < 0) return QString();
    QString id = aLine.mid(eq + 1);
    // Only one trailing '>' is removed.
    if (id.endsWith(u'>')) id.chop(1);
    return id;
}

// A key's value line: a type letter, "|" and the value. A tag line that follows a key
// instead means its value is missing.
bool IsValueLine(const QString& aLine) {
    // For example, "S|abc" is a value line, while "<Key=a|b>" is not, because a '<' comes before
    // its bar.
    const qsizetype bar = aLine.indexOf(u'|');
    return bar >= 0 && !QStringView(aLine).left(bar).contains(u'<');
}

// These are the lines where the content of a mult with no end must stop: any tag word, or a
// section or header end.
bool IsStructureLine(const QString& aLine) {
    return Classify(aLine) != Kind::Plain || aLine.contains(QLatin1StringView("</Section")) ||
           aLine.contains(QLatin1StringView("</Header"));
}

void AppendCommon(QStringList& out, const TCommon& aCommon) {
    // Each element is written as its opening tag line, its content and its closing tag line, with
    // the comment first, then the keys, then the mults.
    if (const TMultIndex* comment = aCommon.p_Comment()) {
        const QStringList tag = comment->p_Tag();
        out << tag.first() << comment->p_Content() << tag.last();
    }
    for (const auto& key : aCommon.p_Keys()) {
        const QStringList tag = key->p_Tag();
        out << tag.first() << key->ValueLine() << tag.last();
    }
    for (const auto& mult : aCommon.p_Mults()) {
        const QStringList tag = mult->p_Tag();
        out << tag.first() << mult->p_Content() << tag.last();
    }
}

}  // namespace

QStringList TManager::Script() const {
    QStringList out;
    const TSectionIndex* advertise = FMySections->FindSection(kAdvertise);
    // After a save and reload the block has been parsed into the kAdvertise section, which the
    // loop writes like any other. So the block is added only while that section is missing or
    // removed.
    if (!advertise || advertise->IsRemoved()) out << NoticeBlock();
    const auto& sections = FMySections->p_Sections();
    for (size_t i = 0; i < sections.size(); ++i) {
        const TSectionIndex& s = *sections[i];
        if (s.IsRemoved()) continue;
        // Removed sections still count as steps, so the reported steps may skip numbers.
        progress(int(i), int(sections.size()), QStringLiteral("Seção --> ") + s.p_ID());
        out << s.p_Tag().first();
        AppendCommon(out, s.p_Common());
        // A removed header is dropped together with all its content.
        for (const auto& h : s.p_Headers()) {
            if (h->IsRemoved()) continue;
            out << h->p_Tag().first();
            AppendCommon(out, h->p_Common());
            out << h->p_Tag().last();
        }
        out << s.p_Tag().last();
    }
    out << kBanner;
    return out;
}

// Holds the state of one pass over the script: the current section and header, whether the section
// is still open, the lines where each began (for messages), and the problem count.
struct TManager::Parse {
    TManager& doc;
    const QStringList& lines;
    TSectionIndex* section = nullptr;
    bool sectionOpen = false;
    qsizetype sectionLine = 0;
    THeaderIndex* header = nullptr;
    qsizetype headerLine = 0;
    int problems = 0;
    // A mult with no end stops before this line, and it is never reported as unknown.
    qsizetype banner = -1;  // the last line that is not blank: the banner, not looked at

    void problem(qsizetype aLine, const QString& aText) {
        ++problems;
        // Every problem is counted, but only the first kMaxLoggedProblems are logged, with 1-based
        // line numbers. parseScript reports the rest as one count.
        if (problems > kMaxLoggedProblems) return;
        SetLogContext(kUnit, u"Load", u"Leitura do script");
        LogFailure(QStringLiteral("%1, linha %2: %3").arg(doc.FFileName).arg(aLine + 1).arg(aText));
    }
    void closeHeader(qsizetype aLine) {
        // This runs wherever a header ends without its tag: a new header, a section tag or end, or
        // the end of the script. A header closed by "</Header" is reset without a problem.
        if (header)
            problem(aLine, QStringLiteral("o cabeçalho \"%1\" da linha %2 não foi fechado")
                               .arg(header->p_ID())
                               .arg(headerLine + 1));
        header = nullptr;
    }
    // The section an element goes into: the open one, or the last one when the element
    // comes after its end; none before the first section.
    bool placed(qsizetype aLine, const QString& aWhat) {
        // Elements before the first section are dropped.
        if (!section) {
            problem(aLine, aWhat + QStringLiteral(" fora de uma seção foi ignorado"));
            return false;
        }
        if (!sectionOpen) {
            problem(aLine, aWhat + QStringLiteral(" depois do fim da seção \"%1\" fica nela")
                                       .arg(section->p_ID()));
            // Reopening means only the first late element is logged, e.g. three keys after
            // "</Section>" give one problem.
            sectionOpen = true;
        }
        return true;
    }
    // Elements go into the open header when there is one, else into the section itself.
    TCommon& common() { return header ? header->p_Common() : section->p_Common(); }

    void key(qsizetype& i) {
        const QString id = TagID(lines[i]);
        const qsizetype valueAt = i + 1;
        // Without a value line only the tag is skipped, and the next line is classified afresh.
        if (valueAt >= lines.size() || !IsValueLine(lines[valueAt])) {
            problem(i, QStringLiteral("a chave \"%1\" não tem valor e foi ignorada").arg(id));
            ++i;
            return;
        }
        const QString& line = lines[valueAt];
        // The cursor moves past the value and an optional "</Key" line before placement, so a key
        // that is dropped still uses up its lines.
        i = valueAt + 1;
        if (i < lines.size() && lines[i].contains(QLatin1StringView("</Key"))) ++i;
        if (!placed(valueAt - 1, QStringLiteral("a chave \"%1\"").arg(id))) return;

        const qsizetype bar = line.indexOf(u'|');
        // The letter is upper-cased, so "s|x" reads as a string. A line starting with '|' has an
        // empty letter and stays kNone.
        const QString letter = line.left(bar).toUpper();
        const QStringView text = QStringView(line).mid(bar + 1);
        // An unknown letter, or a value that fails to convert, leaves kNone, e.g. "B|2" or
        // "I|abc".
        TKeyType type = kNone;
        QVariant value;
        if (letter == QLatin1StringView("S")) {
            type = kStr;
            value = text.toString();
        } else if (letter == QLatin1StringView("B")) {
            if (text == u"1" || text == u"0") {
                type = kBool;
                value = text == u"1";
            }
        } else if (letter == QLatin1StringView("I")) {
            if (auto v = quillo::TextToInt(text)) {
                type = kInt;
                value = *v;
            }
        } else if (letter == QLatin1StringView("R")) {
            if (auto v = quillo::TextToFloat(text)) {
                type = kReal;
                value = *v;
            }
        }
        TCommon& c = common();
        // Keys read into a section are placed with ipBegin, and keys read into a header with
        // ipEnd.
        TKeyIndex* k = c.IncKey(id, type, value, c.KeyPosition(header ? ipEnd : ipBegin));
        if (type == kNone) {
            // Kept as read and written back unchanged; reads see "None".
            k->SetUnconverted(line);
            problem(valueAt, QStringLiteral("o valor \"%1\" da chave \"%2\" não converte; "
                                            "fica como está")
                                 .arg(line, id));
        }
    }

    void mult(qsizetype& i, bool aComment, const std::vector<qsizetype>& aNextEnd) {
        const QString id = TagID(lines[i]);
        const QString what = aComment ? QStringLiteral("o comentário \"%1\"").arg(id)
                                      : QStringLiteral("o mult \"%1\"").arg(id);
        const qsizetype start = i;
        qsizetype end = aNextEnd[size_t(i) + 1];  // the first end after the opening line
        qsizetype next;
        if (end >= 0) {
            next = end + 1;
        } else {
            // No end anywhere after it: the content stops before the next element's line.
            end = i + 1;
            while (end < lines.size() && !IsStructureLine(lines[end]) && end != banner) ++end;
            next = end;
            problem(i, what + QStringLiteral(" não tem fim; termina na linha %1").arg(end));
        }
        const QStringList content = lines.mid(start + 1, end - start - 1);
        i = next;
        // The content lines are used up even when the element is dropped.
        if (!placed(start, what)) return;
        TCommon& c = common();
        if (aComment) {
            // Only the first comment of an element is kept, and later ones are logged and ignored.
            if (c.p_Comment())
                problem(start,
                        what + QStringLiteral(" foi ignorado: o elemento já tem comentário"));
            else
                c.SetComment(id, content);
            return;
        }
        c.IncMult(id, content, header ? header->p_EndPoint()->Position() : section->MultPosition());
    }
};

// Two passes from the end come first: one finds the banner and one fills the end tables. The main
// loop then classifies each line and hands it to Parse, which moves i itself for keys and mults.
void TManager::parseScript() {
    Parse p{*this, FScript};
    const qsizetype n = FScript.size();
    // Blank trailing lines are skipped, so the banner is the last line with text.
    for (qsizetype i = n - 1; i >= 0; --i)
        if (!FScript[i].trimmed().isEmpty()) {
            p.banner = i;
            break;
        }
    // Where the next mult and comment end, for every line, found in one pass from the end.
    std::vector<qsizetype> multEnd(size_t(n) + 1, -1), commentEnd(size_t(n) + 1, -1);
    for (qsizetype i = n - 1; i >= 0; --i) {
        multEnd[size_t(i)] =
            FScript[i].contains(QLatin1StringView("</Mult")) ? i : multEnd[size_t(i) + 1];
        commentEnd[size_t(i)] =
            FScript[i].contains(QLatin1StringView("</Comment")) ? i : commentEnd[size_t(i) + 1];
    }
    qsizetype i = 0;
    while (i < n) {
        if (FOnProgress) progress(int(i), int(n), QStringLiteral("-> %1").arg(i));
        const QString& line = FScript[i];
        switch (Classify(line)) {
            case Kind::Point:
            case Kind::HeaderPoint:
            case Kind::KeyPoint:
                // The point tag and the line after it are skipped without being read.
                i += 2;
                break;
            case Kind::Key:
                p.key(i);
                break;
            case Kind::Comment:
                p.mult(i, true, commentEnd);
                break;
            case Kind::Mult:
                p.mult(i, false, multEnd);
                break;
            case Kind::Header: {
                const QString id = TagID(line);
                // A header outside any section is dropped, but i still moves past it.
                if (p.placed(i, QStringLiteral("o cabeçalho \"%1\"").arg(id))) {
                    p.closeHeader(i);
                    // A new header closes the previous one, so headers do not nest, and each new
                    // header goes at the end of its section.
                    p.header = p.section->IncHeader(id, p.section->HeaderPosition(ipEnd));
                    p.headerLine = i;
                }
                ++i;
                break;
            }
            case Kind::Section:
                p.closeHeader(i);
                // A new section while one is still open is logged, but it begins anyway and the
                // open one ends here.
                if (p.sectionOpen)
                    p.problem(i, QStringLiteral("a seção \"%1\" da linha %2 não foi fechada")
                                     .arg(p.section->p_ID())
                                     .arg(p.sectionLine + 1));
                p.section = FMySections->IncSection(TagID(line));
                p.sectionOpen = true;
                p.sectionLine = i;
                ++i;
                break;
            case Kind::Plain:
                if (line.contains(QLatin1StringView("</Section"))) {
                    p.closeHeader(i);
                    // Progress is reported with fixed text only when an open section closes.
                    if (p.sectionOpen) progress(int(i), int(n), QStringLiteral("Wait, Please!"));
                    p.sectionOpen = false;
                } else if (line.contains(QLatin1StringView("</Header"))) {
                    p.header = nullptr;
                } else if (i != p.banner && !line.trimmed().isEmpty() &&
                           !line.contains(QLatin1StringView("</Key")) &&
                           !line.contains(QLatin1StringView("</Mult")) &&
                           !line.contains(QLatin1StringView("</Comment"))) {
                    // The end tags of keys, mults and comments are passed over silently here,
                    // since keys and mults normally use them up themselves.
                    p.problem(i, QStringLiteral("linha desconhecida ignorada: \"%1\"").arg(line));
                }
                ++i;
                break;
        }
    }
    // Passing n makes the message name line n+1, one past the last line.
    p.closeHeader(n);
    if (p.sectionOpen)
        p.problem(n - 1, QStringLiteral("a seção \"%1\" da linha %2 não foi fechada")
                             .arg(p.section->p_ID())
                             .arg(p.sectionLine + 1));
    // For example, 25 problems log 20 lines and then one line saying 5 more.
    if (p.problems > kMaxLoggedProblems) {
        SetLogContext(kUnit, u"Load", u"Leitura do script");
        LogFailure(QStringLiteral("%1: mais %2 problemas não registrados")
                       .arg(FFileName)
                       .arg(p.problems - kMaxLoggedProblems));
    }
}
