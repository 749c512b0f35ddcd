/*
 * Runs the quillo-doc commands. RunDocTool picks a handler by the first argument, and each handler
 * checks its own argument count. The handlers return a DocToolResult holding the exit code, the
 * bytes for standard output and one error line, and never print themselves. Commands that read a
 * document first check that the path is a readable regular file, then open it through
 * openDocument; any load failure collected there is reported as a file error. set takes the data
 * folder's write lock before reading, and it saves only after the written key proves it can be
 * serialized. Arguments after "inx" go to RunInxTool.
 */
#include "DocTool.h"

#include "SharedFolder.h"

#include "Ciphers.h"
#include "Clock.h"
#include "Document.h"
#include "Exceptions.h"
#include "InxTool.h"
#include "LoanCalendar.h"
#include "LoanExtras.h"
#include "Loans.h"
#include "LocaleText.h"
#include "People.h"
#include "TextFile.h"
#include "Things.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

using quillo::CryptText;
using quillo::DecodeLine;
using quillo::EncodeLine;
using quillo::Exception;
using quillo::IsCipherLine;
using quillo::KeyTypeFromWord;
using quillo::KeyTypeWord;

namespace {

constexpr int kDone = 0;
constexpr int kNotFound = 1;
constexpr int kUsage = 2;

const char* const kUsageText =
    "uso: quillo-doc render ARQUIVO [DESC]\n"
    "     quillo-doc get ARQUIVO SEÇÃO CABEÇALHO CHAVE\n"
    "     quillo-doc set ARQUIVO SEÇÃO CABEÇALHO CHAVE TIPO VALOR\n"
    "     quillo-doc tree ARQUIVO\n"
    "     quillo-doc crypt C|D TEXTO [SUFIXO]\n"
    "     quillo-doc line-encode TEXTO\n"
    "     quillo-doc line-decode HEX\n"
    "     quillo-doc export things|people|loans|history PASTA_DE_DADOS\n"
    "     quillo-doc export ical PASTA_DE_DADOS\n"
    "     quillo-doc inx tree|render ARQUIVO.inx\n"
    "     quillo-doc inx get ARQUIVO.inx SEÇÃO CABEÇALHO CHAVE\n"
    "CABEÇALHO \"None\" indica uma chave da própria seção; TIPO: Integer, String, Boolean ou "
    "Float.";

// Failures carry no standard output; the message goes to err.
DocToolResult fail(int code, const QString& message) {
    return {code, {}, message};
}
// An optional reason goes on its own line before the usage text, and the exit code is always 2.
DocToolResult usage(const QString& why = {}) {
    return fail(kUsage, (why.isEmpty() ? QString() : why + u'\n') + QString::fromUtf8(kUsageText));
}

// Splits the path into the folder, base name and extension that TIniManager takes.
// "/d/Coisas.coisa" gives "/d", "Coisas", ".coisa"; "/d/a.b.ini" gives base "a.b" and ".ini";
// "/d/README" gives base "README" and an empty extension. The document is returned even when
// loading failed, so callers must test *failure.
std::unique_ptr<TIniManager> openDocument(const QString& path, QString* failure = nullptr) {
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString ext = suffix.isEmpty() ? QString() : u'.' + suffix;
    const QString base = suffix.isEmpty() ? info.fileName() : info.completeBaseName();
    // The watch has to exist before the manager is built, because loading happens in the
    // constructor.
    TIniManager::LoadFailureWatch watch;
    auto doc = std::make_unique<TIniManager>(info.absolutePath(), base, ext);
    if (failure) *failure = watch.failures().join(u'\n');
    return doc;
}

// A document that exists but could not be read is a file error, never an empty document.
DocToolResult readFailure(const QString& failure) {
    return fail(kUsage, QStringLiteral("Não foi possível ler: %1").arg(failure));
}

// On success this returns a default result whose err is empty, which is what callers test.
DocToolResult requireReadable(const QString& path) {
    // A link that loops or leads nowhere, a FIFO or a device: a file error with its cause.
    if (const QString problem = quillo::NotARegularFile(path); !problem.isEmpty())
        return fail(kUsage, problem);
    const QFileInfo info(path);
    // A missing document is exit code 2; code 1 is kept for a section or key that is not there.
    if (!info.exists()) return fail(kUsage, QStringLiteral("Arquivo não encontrado: %1").arg(path));
    if (!info.isFile() || !info.isReadable())
        return fail(kUsage, QStringLiteral("Não foi possível ler o arquivo: %1").arg(path));
    return {};
}

DocToolResult render(const QStringList& a) {
    // DESC is optional; without it the document's own description is used.
    if (a.size() < 2 || a.size() > 3) return usage();
    if (auto r = requireReadable(a[1]); !r.err.isEmpty()) return r;
    QString failure;
    auto doc = openDocument(a[1], &failure);
    if (!failure.isEmpty()) return readFailure(failure);
    const QString desc = a.size() == 3 ? a[2] : doc->p_Desc();
    doc->GetBody(desc, toNone, toNone);
    return {kDone, quillo::EncodeTextLines(doc->p_Body()), {}};
}

DocToolResult get(const QStringList& a) {
    if (a.size() != 5) return usage();
    if (auto r = requireReadable(a[1]); !r.err.isEmpty()) return r;
    QString failure;
    auto doc = openDocument(a[1], &failure);
    if (!failure.isEmpty()) return readFailure(failure);
    // An absent section, and below an absent key, give exit code 1 with no message.
    if (!doc->GetSection(a[2])) return {kNotFound, {}, {}};
    // ReadKey takes the key before the header, the reverse of the command line, where CABEÇALHO
    // comes before CHAVE.
    TIniKey* key = doc->p_Section()->ReadKey(a[4], a[3]);
    if (!key) return {kNotFound, {}, {}};
    // A key of several lines prints its lines, one per line, not their count.
    if (key->p_Type() == ktMult) {
        QByteArray out;
        for (const QString& line : key->p_ValueMult()) out += line.toUtf8() + '\n';
        return {kDone, out, {}};
    }
    return {kDone, (key->AsString() + u'\n').toUtf8(), {}};
}

DocToolResult set(const QStringList& a) {
    if (a.size() != 7) return usage();
    const QString& path = a[1];
    const QString typeWord = a[5];
    const QString& text = a[6];
    // Any type other than the four handled below, including ktMult, ends in the usage error.
    const TKeyType type = KeyTypeFromWord(typeWord);
    QVariant value;
    switch (type) {
        case ktInt:
            // Text that does not convert leaves value invalid, and the check below catches it.
            if (auto v = quillo::TextToInt(text)) value = *v;
            break;
        case ktFloat:
            if (auto v = quillo::TextToFloat(text)) value = *v;
            break;
        case ktBool:
            // Only True or False in any case, or 1 or 0, are accepted; "yes" leaves the value
            // invalid.
            if (text.compare(QLatin1StringView("True"), Qt::CaseInsensitive) == 0 ||
                text == QLatin1StringView("1"))
                value = true;
            else if (text.compare(QLatin1StringView("False"), Qt::CaseInsensitive) == 0 ||
                     text == QLatin1StringView("0"))
                value = false;
            break;
        case ktString:
            value = text;
            break;
        default:
            return usage(QStringLiteral("Tipo inválido: %1").arg(typeWord));
    }
    if (!value.isValid())
        return fail(
            kUsage,
            QStringLiteral("Valor inválido para o tipo %1: %2").arg(KeyTypeWord(type), text));

    const QFileInfo info(path);
    // A path that does not exist yet passes this check; only its folder has to exist.
    if (info.exists() && !info.isFile())
        return fail(kUsage, QStringLiteral("Não é um arquivo: %1").arg(path));
    if (!info.absoluteDir().exists())
        return fail(kUsage, QStringLiteral("Pasta não encontrada: %1").arg(info.absolutePath()));
    // Read, changed and replaced under the data folder's lock: a register saved by another
    // program meanwhile is either read here whole or merges this change at its own save.
    const quillo::TFolderWriteLock lock(info.absolutePath());
    // The error names the lock file, so the user can see which file is holding the folder.
    if (!lock.locked())
        return fail(kUsage, QStringLiteral("Outro programa não largou a pasta (%1)")
                                .arg(quillo::TFolderWriteLock::FileNameOf(info.absolutePath())));
    QString failure;
    auto doc = openDocument(path, &failure);
    // Saving over a file that could not be read would lose what it holds.
    if (!failure.isEmpty()) return readFailure(failure);
    // WriteKey takes section, key, value, type, header.
    doc->WriteKey(a[2], a[4], value, type, a[3]);

    // A key of the section keeps the type it had; refuse a value that would then be left
    // out of the file instead of silently losing the key.
    TIniSection* section = doc->p_Section();
    // The key is read back by the same name and header, so the test below checks the key as it is
    // now stored.
    TIniKey* written = section->ReadKey(a[4], a[3]);
    // probe only collects the test serialization and is thrown away; it is never saved.
    QString probe;
    if (!written || !written->AppendBody(probe))
        return fail(kUsage, QStringLiteral(
                                "O valor \"%1\" não converte para o tipo da chave existente (%2)")
                                .arg(text, written ? KeyTypeWord(written->p_Type()) : typeWord));

    // The document is saved under its own description, or under its file name when it has none.
    const QString desc = doc->p_Desc().isEmpty() ? doc->p_FileName() : doc->p_Desc();
    if (!doc->Save(desc, toNone, toNone))
        return fail(kUsage, QStringLiteral("Não foi possível gravar o arquivo: %1").arg(path));
    // A successful set gives exit code 0 and no output.
    return {};
}

QString typeTag(const TIniKey& key) {
    return KeyTypeWord(key.p_Type());
}

DocToolResult tree(const QStringList& a) {
    if (a.size() != 2) return usage();
    if (auto r = requireReadable(a[1]); !r.err.isEmpty()) return r;
    QString failure;
    auto doc = openDocument(a[1], &failure);
    if (!failure.isEmpty()) return readFailure(failure);
    QString out;
    // Writes one line per key. A key "Cor" at indent 4 gives four spaces, then Chave "Cor"
    // followed by its type word in parentheses, and a marker when the value was kept unconverted.
    auto keyLine = [&](const TIniKey& key, int indent) {
        out += QString(indent, u' ') +
               QStringLiteral("Chave \"%1\" (%2)").arg(key.p_Nome(), typeTag(key));
        if (key.p_KeepsUnconverted()) out += QStringLiteral(" [valor não convertido]");
        out += u'\n';
    };
    out += QStringLiteral("Documento \"%1\"\n").arg(doc->p_Desc());
    // Each section lists its own keys at indent 4 before its headers; a header's keys follow it at
    // indent 6.
    for (const auto& section : doc->p_Sections()) {
        out += QStringLiteral("  Seção \"%1\"\n").arg(section->p_Nome());
        for (const auto& key : section->keys()) keyLine(*key, 4);
        for (const auto& header : section->headers()) {
            out += QStringLiteral("    Cabeçalho \"%1\"\n").arg(header->p_Nome());
            for (const auto& key : header->keys()) keyLine(*key, 6);
        }
    }
    return {kDone, out.toUtf8(), {}};
}

DocToolResult crypt(const QStringList& a) {
    if (a.size() < 3 || a.size() > 4) return usage();
    const QString mode = a[1];
    // Mode C or D is accepted in any case; the optional fourth argument is passed to CryptText as
    // the suffix.
    if (mode.compare(QLatin1StringView("C"), Qt::CaseInsensitive) != 0 &&
        mode.compare(QLatin1StringView("D"), Qt::CaseInsensitive) != 0)
        return usage(QStringLiteral("Modo inválido: %1").arg(mode));
    try {
        const QString r = CryptText(mode, a[2], a.size() == 4 ? a[3] : QString());
        return {kDone, (r + u'\n').toUtf8(), {}};
    } catch (const Exception& e) {
        return fail(kUsage, QStringLiteral("Texto cifrado inválido: %1").arg(e.message()));
    }
}

DocToolResult lineEncode(const QStringList& a) {
    if (a.size() != 2) return usage();
    // Uses the lineKey of the loaded cipher settings, so its output depends on Cifras.ini.
    return {kDone, (EncodeLine(a[1], quillo::Ciphers().lineKey) + u'\n').toUtf8(), {}};
}

DocToolResult lineDecode(const QStringList& a) {
    if (a.size() != 2) return usage();
    // For input of odd length the last character is dropped before the hex check, so "abc" is
    // checked as "ab". Empty input skips the check. DecodeLine always gets the full, unchopped
    // argument.
    if (!a[1].isEmpty() && !IsCipherLine(a[1].size() % 2 ? a[1].chopped(1) : a[1]))
        return fail(kUsage, QStringLiteral("Texto hexadecimal inválido: %1").arg(a[1]));
    return {kDone, (DecodeLine(a[1], quillo::Ciphers().lineKey) + u'\n').toUtf8(), {}};
}

// RFC 4180: fields with a comma, quote, line break or outer blank are quoted, quotes
// doubled; records end with CR LF.
QString csvField(const QString& v) {
    // Quoting examples: a,b becomes "a,b"; say "hi" becomes "say ""hi"""; " x" is quoted for its
    // leading blank; an empty field stays unquoted.
    const bool quote = v.contains(u',') || v.contains(u'"') || v.contains(u'\n') ||
                       v.contains(u'\r') ||
                       (!v.isEmpty() && (v.front().isSpace() || v.back().isSpace()));
    if (!quote) return v;
    QString q = v;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

void csvRow(QString& out, const QStringList& fields) {
    QStringList quoted;
    for (const QString& f : fields) quoted << csvField(f);
    // Line breaks inside a field stay bare \n inside its quotes; only the record separator is CR
    // LF.
    out += quoted.join(u',') + QStringLiteral("\r\n");
}

// Booleans are written as True and False, the same words the set command accepts.
QString yes(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}
// A list becomes one field with one line per item, which csvField then quotes.
QString lines(const QStringList& l) {
    return l.join(u'\n');
}

// Maps the register kind to its file in the data folder. ical yields an iCalendar of the loans;
// every other kind yields CSV with a header row.
DocToolResult exportRegister(const QStringList& a) {
    if (a.size() != 3) return usage();
    const QString kind = a[1];
    const QString folder = a[2];
    // A folder that is missing or not a directory is exit code 2, while a missing register file
    // below is exit code 1.
    if (!QFileInfo(folder).isDir())
        return fail(kUsage, QStringLiteral("Pasta não encontrada: %1").arg(folder));
    // loans and ical read the same file; history reads the closed loans' file.
    const QHash<QString, QString> files = {{"things", "Coisas.coisa"},
                                           {"people", "Pessoas.pess"},
                                           {"loans", "Emprestimos.empst"},
                                           {"ical", "Emprestimos.empst"},
                                           {"history", "EmprestimosHist.empst"}};
    if (!files.contains(kind)) return usage(QStringLiteral("Registro desconhecido: %1").arg(kind));
    const QString file = QDir(folder).filePath(files.value(kind));
    if (!QFileInfo::exists(file))
        return fail(kNotFound, QStringLiteral("Registro não encontrado: %1").arg(file));

    // Registers open their documents themselves: what they could not read is collected.
    TIniManager::LoadFailureWatch watch;
    QString out;
    if (kind == QLatin1StringView("ical")) {
        // The open loans with a due date, for the user's calendar (iCalendar, not CSV).
        TEmprestimoManager reg(QFileInfo(file).completeBaseName(), folder);
        reg.set_p_LogLoading(TLogLoading::Lazy);
        reg.initialize();
        // Any failure collected while loading stops the export before a partial calendar is
        // produced.
        if (!watch.failures().isEmpty()) return readFailure(watch.failures().join(u'\n'));
        return {kDone, quillo::LoansCalendar(reg.p_Emprestimos(), quillo::Now()), {}};
    }
    if (kind == QLatin1StringView("things")) {
        csvRow(out, {"tipo", "identificacao", "emprestado", "video", "partes", "estado", "fotos"});
        TCoisaManager reg(folder);
        for (const auto& c : reg.p_coisas())
            csvRow(out, {c->p_Tipo(), c->p_ID(), yes(c->p_Emprestado()), c->p_Video(),
                         lines(c->p_Itens()), lines(c->p_Estado()), lines(c->p_Fotos())});
    } else if (kind == QLatin1StringView("people")) {
        csvRow(out, {"nome", "apelido", "nascimento", "sexo", "categoria", "email", "enderecos",
                     "contatos"});
        TPessFile reg(folder, QStringLiteral("Pessoas"));
        for (const auto& p : reg.pessoas()) {
            QStringList enders, contatos;
            for (const auto& e : p->enders()) {
                // Type and street are joined and then trimmed, so an empty type leaves no leading
                // blank. Empty parts are dropped: type "Rua", street "X", number "10" and the rest
                // empty give "Rua X, 10", which is then prefixed with p_EnderDe and ": ".
                QStringList parts{(e->p_Tipo() + u' ' + e->p_Rua()).trimmed(),
                                  e->p_Num(),
                                  e->p_Bairro(),
                                  e->p_Cidade(),
                                  e->p_FUF(),
                                  e->p_CEP()};
                parts.removeAll(QString());
                enders << e->p_EnderDe() + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
            }
            for (const auto& c : p->contatos())
                contatos << c->p_Tipo() + QStringLiteral(": ") + c->p_ID();
            csvRow(out, {p->p_Nome(), p->p_Apelido(), p->p_DataNasc(), p->p_Sexo(), p->p_Cat(),
                         p->p_Email(), lines(enders), lines(contatos)});
        }
    } else {
        // Loans and history share 25 fixed columns followed by one column per LoanExtraKeys name.
        // Each row appends its extras in the same order, so the values line up under their
        // headers.
        csvRow(out,
               QStringList{
                   "ID",        "EU",         "PQuem",        "ParaDe",          "OQ",
                   "DataCad",   "HoraCad",    "MyMail",       "CobraQuando",     "CobraQuandoTempo",
                   "HoraEnvio", "DataAtrazo", "Devolvido",    "CobraAuto",       "CobraEmail",
                   "CobraTel",  "Atrazado",   "CobraECVezes", "CobraECInterval", "EmailText",
                   "Emails",    "Fones",      "DatasCobra",   "Estado",          "Itens"} +
                   quillo::LoanExtraKeys());
        TEmprestimoManager reg(QFileInfo(file).completeBaseName(), folder);
        reg.set_p_LogLoading(TLogLoading::Lazy);  // the export has no column from the logs
        reg.initialize();
        for (const auto& e : reg.p_Emprestimos()) {
            // Our own keys follow the classic ones: the return, its note and photos, the
            // notes and the promise.
            QStringList extras;
            // Each extra key becomes one field, with a multi-line value joined by line breaks.
            for (const QString& key : quillo::LoanExtraKeys()) extras << lines(e->p_Extra(key));
            csvRow(out, QStringList{e->p_ID(),
                                    e->p_Eu(),
                                    e->p_Quem(),
                                    e->p_ParaDe(),
                                    e->p_OQ(),
                                    e->p_DataCad(),
                                    e->p_HoraCad(),
                                    e->p_MyMail(),
                                    e->p_CobraQuando(),
                                    e->p_CobraQuandoTempo(),
                                    e->p_CobraHoraEnvio(),
                                    e->p_DataAtrazo(),
                                    yes(e->p_Devolvido()),
                                    yes(e->p_CobraAuto()),
                                    yes(e->p_CobraEmail()),
                                    yes(e->p_CobraTel()),
                                    yes(e->p_AtrazadoFlag()),
                                    QString::number(e->p_CobraECVezes()),
                                    QString::number(e->p_CobraECInterval()),
                                    lines(e->p_CobraEmailText()),
                                    lines(e->p_Emails()),
                                    lines(e->p_fones()),
                                    e->p_DatasCobranca().join(u';'),
                                    lines(e->p_Estado()),
                                    lines(e->p_Items())} +
                            extras);
        }
    }
    // Failures are checked only after the CSV is built; if any were collected, the whole output is
    // dropped.
    if (!watch.failures().isEmpty()) return readFailure(watch.failures().join(u'\n'));
    return {kDone, out.toUtf8(), {}};
}

}  // namespace

// Returns the same text that usage errors print, without the trailing newline.
QString DocUsageText() {
    return QString::fromUtf8(kUsageText);
}

DocToolResult RunDocTool(const QStringList& args) {
    // No arguments at all is a usage error with exit code 2.
    if (args.isEmpty()) return usage();
    const QString& command = args.first();
    // Help is the one usage text that goes to standard output, with exit code 0.
    if (command == QLatin1StringView("--help") || command == QLatin1StringView("-h"))
        return {kDone, QByteArray(kUsageText) + '\n', {}};
    if (command == QLatin1StringView("render")) return render(args);
    if (command == QLatin1StringView("get")) return get(args);
    if (command == QLatin1StringView("set")) return set(args);
    if (command == QLatin1StringView("tree")) return tree(args);
    if (command == QLatin1StringView("crypt")) return crypt(args);
    if (command == QLatin1StringView("line-encode")) return lineEncode(args);
    if (command == QLatin1StringView("line-decode")) return lineDecode(args);
    if (command == QLatin1StringView("export")) return exportRegister(args);
    if (command == QLatin1StringView("inx")) {
        // RunInxTool gets the arguments after "inx"; when it returns nothing, the plain usage text
        // is shown.
        if (auto r = RunInxTool(args.mid(1))) return *r;
        return usage();
    }
    return usage(QStringLiteral("Comando desconhecido: %1").arg(command));
}
