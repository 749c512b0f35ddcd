/*
 * Runs the read-only "quillo-doc inx" commands on an indexed document. RunInxTool picks tree, get
 * or render by name, and each handler returns nothing when its argument count is wrong, so the
 * caller prints the usage. open returns either a loaded TManager that will not save when it is
 * freed, or fills a failure result with exit code 2. tree walks sections and headers and prints
 * each one's comment, keys and mults through appendCommon.
 */
#include "InxTool.h"

#include "IndexedManager.h"
#include "TextFile.h"

#include <QFileInfo>

#include <memory>

using namespace quillo::inx;

namespace {

constexpr int kDone = 0;
constexpr int kNotFound = 1;  // the key is not there
constexpr int kUsage = 2;

// Opens the document for reading only: nothing is created and nothing is written back.
std::unique_ptr<TManager> open(const QString& path, DocToolResult& failure) {
    const QFileInfo info(path);
    // Existence is checked before the manager is built, so a missing path is reported and not
    // created.
    if (!info.exists()) {
        failure = DocToolResult{kUsage, {}, QStringLiteral("Arquivo não encontrado: %1").arg(path)};
        return nullptr;
    }
    auto doc = std::make_unique<TManager>(path, false);
    doc->set_iSaveOnFree(false);
    // A path that is not a regular file and a document that fails to load give the same read
    // error.
    if (!info.isFile() || !doc->Load(QStringLiteral("Self"))) {
        failure = DocToolResult{
            kUsage, {}, QStringLiteral("Não foi possível ler o arquivo: %1").arg(path)};
        return nullptr;
    }
    return doc;
}

// Gives "1 linha" for exactly one line and otherwise "N linhas", so 0 gives "0 linhas" and 3 gives
// "3 linhas".
QString lineCount(const TMultIndex& m) {
    return m.p_Content().size() == 1 ? QStringLiteral("1 linha")
                                     : QStringLiteral("%1 linhas").arg(m.p_Content().size());
}

// Prints in a fixed order at one indent: the comment, then the keys, then the mults.
void appendCommon(QString& out, const TCommon& c, int indent) {
    const QString pad(indent, u' ');
    if (const TMultIndex* comment = c.p_Comment())
        out +=
            pad +
            QStringLiteral("Comentário \"%1\" (%2)\n").arg(comment->p_Mult(), lineCount(*comment));
    for (const auto& key : c.p_Keys()) {
        out += pad +
               QStringLiteral("Chave \"%1\" (%2)").arg(key->p_Key(), KeyTypeName(key->p_KeyType()));
        // An unconverted key shows its raw value line, so the text that failed to convert is
        // visible.
        if (key->IsUnconverted())
            out += QStringLiteral(" [valor não convertido: \"%1\"]").arg(key->ValueLine());
        out += u'\n';
    }
    for (const auto& mult : c.p_Mults())
        out += pad + QStringLiteral("Mult \"%1\" (%2)\n").arg(mult->p_Mult(), lineCount(*mult));
}

std::optional<DocToolResult> tree(const QStringList& a) {
    if (a.size() != 2) return std::nullopt;
    DocToolResult failure;
    auto doc = open(a[1], failure);
    if (!doc) return failure;
    QString out = QStringLiteral("Documento indexado \"%1\"\n").arg(QFileInfo(a[1]).fileName());
    for (const auto& s : doc->MySections()->p_Sections()) {
        out += QStringLiteral("  Seção \"%1\"\n").arg(s->p_ID());
        appendCommon(out, s->p_Common(), 4);
        for (const auto& h : s->p_Headers()) {
            out += QStringLiteral("    Cabeçalho \"%1\"\n").arg(h->p_ID());
            appendCommon(out, h->p_Common(), 6);
        }
    }
    return DocToolResult{kDone, out.toUtf8(), {}};
}

std::optional<DocToolResult> get(const QStringList& a) {
    if (a.size() != 5) return std::nullopt;
    DocToolResult failure;
    auto doc = open(a[1], failure);
    if (!doc) return failure;
    // FindKey takes section, header and key in the same order as the command line.
    const TKeyIndex* key = doc->FindKey(a[2], a[3], a[4]);
    // An absent key gives exit code 1 with no message.
    if (!key) return DocToolResult{kNotFound, {}, {}};
    return DocToolResult{kDone, (key->ValueAsText() + u'\n').toUtf8(), {}};
}

std::optional<DocToolResult> render(const QStringList& a) {
    if (a.size() != 2) return std::nullopt;
    DocToolResult failure;
    auto doc = open(a[1], failure);
    if (!doc) return failure;
    return DocToolResult{kDone, quillo::EncodeTextLines(doc->Script()), {}};
}

}  // namespace

std::optional<DocToolResult> RunInxTool(const QStringList& args) {
    if (args.isEmpty()) return std::nullopt;
    const QString& command = args.first();
    if (command == QLatin1StringView("tree")) return tree(args);
    if (command == QLatin1StringView("get")) return get(args);
    if (command == QLatin1StringView("render")) return render(args);
    return std::nullopt;
}
