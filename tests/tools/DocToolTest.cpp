// quillo-doc, run as the real program the way scripts run it.
#include "Ciphers.h"
#include "LoanExtras.h"
#include "Loans.h"
#include "People.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "Things.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using quillo::EncodeLine;

using quillo::test::ReadBytes;
using quillo::test::WriteBytes;

namespace {

// Standard output is kept as raw bytes so that tests can compare it byte for byte with a file;
// standard error is decoded as UTF-8.
struct ToolRun {
    int code = -1;
    QByteArray out;
    QString err;
};

class DocTool : public ::testing::Test {
  protected:
    // Runs the tool with a HOME of its own and a pt_BR UTF-8 locale and waits up to 30 seconds; a
    // run that does not finish fails the test, but whatever it wrote is still returned.
    ToolRun run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());  // no settings of the developer's own
        env.insert("LC_ALL", "pt_BR.UTF-8");
        env.insert("LANG", "pt_BR.UTF-8");
        p.setProcessEnvironment(env);
        p.start(QUILLO_DOC_BIN, args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return {p.exitCode(), p.readAllStandardOutput(),
                QString::fromUtf8(p.readAllStandardError())};
    }
    QString path(const QString& name) { return dir.filePath(name); }

    QTemporaryDir home;
    QTemporaryDir dir;
    // The fixture is read from the test data folder for each test and serves as the expected
    // render.
    const QByteArray fixture = ReadBytes(QUILLO_TEST_DATA "/store/windows-coisas.coisa");
};

}  // namespace

TEST_F(DocTool, RenderWritesWhatSaveWouldWrite) {
    WriteBytes(path("Coisas.coisa"), fixture);
    ToolRun r = run({"render", path("Coisas.coisa")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, fixture);

    // The same document enciphered renders to the same plain bytes.
    QByteArray enciphered;
    // Each decoded line is enciphered with the line key and ended in CR LF, so the tool has to
    // undo the cipher before rendering.
    for (const QString& line : quillo::DecodeTextLines(fixture))
        enciphered += EncodeLine(line, quillo::Ciphers().lineKey).toLatin1() + "\r\n";
    WriteBytes(path("Cifrado.coisa"), enciphered);
    ToolRun fromCipher = run({"render", path("Cifrado.coisa")});
    EXPECT_EQ(fromCipher.code, 0);
    EXPECT_EQ(fromCipher.out, fixture);

    // A document without a description of its own takes DESC.
    WriteBytes(path("Sem.iniEx"), "<Section Nome=\"S\">\r\n</Section>\r\n</Manager>\r\n");
    // Nova, given after the path, is the description that ends up in the manager line.
    ToolRun d = run({"render", path("Sem.iniEx"), "Nova"});
    EXPECT_TRUE(d.out.contains("<Manager Quillo Algo Desc=\"Nova\">\r\n"));
}

TEST_F(DocTool, GetPrintsTheValueOrExitsOne) {
    WriteBytes(path("Coisas.coisa"), fixture);
    const struct {
        QStringList args;
        int code;
        QByteArray out;
    } cases[] = {
        {{"Livros", "Coleção Machado", "Tipo"}, 0, "Livros\n"},
        {{"livros", "coleção machado", "VALOR"}, 0, "12,5\n"},
        {{"Livros", "None", "Próximo"}, 0, "7\n"},
        {{"Ferramentas", "Furadeira €", "Observação"}, 0, "Não emprestar à vizinha\n"},
        // A key of several lines prints its lines, the empty one too.
        {{"Livros", "Coleção Machado", "Partes"}, 0, "Capa dura\n\nSobrecapa – rasgada\n"},
        {{"Livros", "None", "Tipo"}, 1, ""},
        {{"Livros", "Outro", "Tipo"}, 1, ""},
        {{"Nada", "None", "Tipo"}, 1, ""},
    };
    for (const auto& c : cases) {
        ToolRun r = run(QStringList{"get", path("Coisas.coisa")} + c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join('|').toStdString();
        EXPECT_EQ(r.out, c.out) << c.args.join('|').toStdString();
    }
}

TEST_F(DocTool, SetWritesThroughTheStoreAndCreatesTheFile) {
    const QString file = path("Novo.iniEx");
    // Each set is a separate run on the same file: the first creates the file and the later ones
    // add keys to it.
    EXPECT_EQ(run({"set", file, "Geral", "None", "Versao", "Integer", "3"}).code, 0);
    EXPECT_EQ(run({"set", file, "Geral", "Pessoa 1", "Nome", "String", "Zé Ninguém"}).code, 0);
    EXPECT_EQ(run({"set", file, "Geral", "Pessoa 1", "Ativo", "Boolean", "true"}).code, 0);
    // Float values take the pt_BR comma.
    EXPECT_EQ(run({"set", file, "Geral", "Pessoa 1", "Saldo", "Float", "-10,25"}).code, 0);
    EXPECT_EQ(run({"get", file, "Geral", "Pessoa 1", "Nome"}).out,
              QString("Zé Ninguém\n").toUtf8());
    EXPECT_EQ(run({"get", file, "Geral", "Pessoa 1", "Saldo"}).out, "-10,25\n");
    // Booleans print as True.
    EXPECT_EQ(run({"get", file, "Geral", "Pessoa 1", "Ativo"}).out, "True\n");
    const QByteArray bytes = ReadBytes(file);
    // A new file's manager line takes the file name without its extension as the description.
    EXPECT_TRUE(bytes.contains("<Manager Quillo Algo Desc=\"Novo\">\r\n"));
    EXPECT_TRUE(bytes.contains("      Z\xE9 Ningu\xE9m\r\n"));  // Windows-1252 on disk

    // Refusals leave the file as it was.
    const struct {
        QStringList args;
        const char* why;
    } refused[] = {
        {{"Geral", "None", "Versao", "Integer", "três"}, "Valor inválido"},
        {{"Geral", "None", "Versao", "Float", "1.5"}, "Valor inválido"},
        {{"Geral", "None", "Versao", "Data", "x"}, "Tipo inválido"},
        {{"Geral", "None", "Versao", "String", "x"},
         "não converte para o tipo da chave existente (Integer)"},
    };
    for (const auto& c : refused) {
        ToolRun r = run(QStringList{"set", file} + c.args);
        EXPECT_EQ(r.code, 2) << c.why;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.why))) << r.err.toStdString();
    }
    // None of the refusals changed the file.
    EXPECT_EQ(ReadBytes(file), bytes);
    // A folder that does not exist makes set exit 2.
    EXPECT_EQ(run({"set", path("no/such/dir/x.iniEx"), "S", "None", "k", "Integer", "1"}).code, 2);
}

TEST_F(DocTool, TreeListsTheDocument) {
    WriteBytes(path("Coisas.coisa"), fixture);
    // In each section, keys outside headers come before the headers, types are given in
    // parentheses, and each level indents two more spaces.
    ToolRun r = run({"tree", path("Coisas.coisa")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(QString::fromUtf8(r.out), QString::fromUtf8("Documento \"Coisas\"\n"
                                                          "  Seção \"Livros\"\n"
                                                          "    Chave \"Próximo\" (Integer)\n"
                                                          "    Cabeçalho \"Coleção Machado\"\n"
                                                          "      Chave \"Tipo\" (String)\n"
                                                          "      Chave \"Valor\" (Float)\n"
                                                          "      Chave \"Emprestado\" (Boolean)\n"
                                                          "      Chave \"Partes\" (Mult)\n"
                                                          "  Seção \"Ferramentas\"\n"
                                                          "    Cabeçalho \"Furadeira €\"\n"
                                                          "      Chave \"Observação\" (String)\n"));
}

TEST_F(DocTool, Ciphers) {
    // The suffix continues the key, so it tells only past the key's first 16 characters.
    ToolRun c = run({"crypt", "C", "minha senha bem comprida", "joao"});
    ASSERT_EQ(c.code, 0);
    // 24 plain characters give 2 + 2 * 24 = 50 hex digits.
    const QString hex = QString::fromLatin1(c.out).trimmed();
    EXPECT_EQ(hex.size(), 2 + 2 * 24);
    EXPECT_EQ(run({"crypt", "D", hex, "joao"}).out, "minha senha bem comprida\n");
    // Decrypting with another suffix must not give the plain text back.
    EXPECT_NE(run({"crypt", "D", hex, "maria"}).out, "minha senha bem comprida\n");
    // XY is not hex, so decryption exits 2.
    ToolRun bad = run({"crypt", "D", "XY"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains("Texto cifrado inválido"));

    ToolRun enc = run({"line-encode", "<Section Nome=\"Ação\">"});
    ASSERT_EQ(enc.code, 0);
    EXPECT_EQ(run({"line-decode", QString::fromLatin1(enc.out).trimmed()}).out,
              QString("<Section Nome=\"Ação\">\n").toUtf8());
    EXPECT_EQ(run({"line-decode", "nothex"}).code, 2);
}

TEST_F(DocTool, UsageAndFileErrors) {
    // No arguments, an unknown command, get without enough arguments, and a crypt mode other than
    // C or D all exit 2 with the usage text.
    const QStringList cases[] = {{}, {"frobnicate"}, {"get", "x"}, {"crypt", "Z", "abc"}};
    for (const QStringList& args : cases) {
        ToolRun r = run(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("uso: quillo-doc")) << r.err.toStdString();
    }
    ToolRun missing = run({"tree", path("nada.coisa")});
    EXPECT_EQ(missing.code, 2);
    // A missing file gives exactly this one line.
    EXPECT_EQ(missing.err.trimmed(), "Arquivo não encontrado: " + path("nada.coisa"));
    // A link that loops is a file error, not a missing file.
    ASSERT_TRUE(QFile::link(path("b.coisa"), path("a.coisa")));
    ASSERT_TRUE(QFile::link(path("a.coisa"), path("b.coisa")));
    ToolRun loop = run({"render", path("a.coisa")});
    EXPECT_EQ(loop.code, 2);
    // The message starts with the path and a colon, and is not the missing-file text.
    EXPECT_TRUE(loop.err.startsWith(path("a.coisa") + ": ")) << loop.err.toStdString();
    EXPECT_FALSE(loop.err.contains("não encontrado")) << loop.err.toStdString();
    // A register of 2 GB (sparse: no disk is used) is refused before it is read.
    {
        QFile big(path("Grande.coisa"));
        // 2048 * 1024 * 1024 bytes is 2048 MB, above the 256 MB limit the message names together
        // with Registros.ini.
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(qint64(2048) * 1024 * 1024));
    }
    ToolRun huge = run({"render", path("Grande.coisa")});
    EXPECT_EQ(huge.code, 2);
    EXPECT_TRUE(huge.err.contains("tem 2048 MB, acima do limite de 256 MB"))
        << huge.err.toStdString();
    EXPECT_TRUE(huge.err.contains("Registros.ini")) << huge.err.toStdString();
}

TEST_F(DocTool, ExportWritesCsvThroughTheRegisters) {
    const QString data = dir.path();
    {
        // The registers are written into the data folder with the program's own managers and
        // released before the tool runs.
        TCoisaManager coisas(data);
        coisas.coisaIns("Martelo, grande", "Ferramenta");
        coisas.p_coisaAtu()->p_Itens() << "cabo"
                                       << "cabeça \"nova\"";
        coisas.p_coisaAtu()->set_p_Emprestado(true);
        ASSERT_TRUE(coisas.save());
        TPessFile pessoas(data, "Pessoas");
        pessoas.pessInsert("Ana Souza", "ana");
        pessoas.p_Pessoa()->set_p_Email("ana@mail.com");
        pessoas.p_Pessoa()->EnderInsert("Casa");
        pessoas.p_Pessoa()->p_EnderAtu()->set_p_Rua("Paulista");
        pessoas.p_Pessoa()->p_EnderAtu()->set_p_CEP("01310100");
        pessoas.p_Pessoa()->ContatoInsert("Celular");
        pessoas.p_Pessoa()->p_ContatoAtu()->set_p_ID("5555");
        ASSERT_TRUE(pessoas.save());
        TEmprestimoManager loans("Emprestimos", data);
        loans.EmprestimoIns();
        TEmprestimo& e = *loans.p_EmprestimoAtu();
        e.set_p_Eu("jo\tJo");
        e.set_p_Quem("ana\tAna Souza");
        e.set_p_OQ("Ferramenta\tMartelo, grande");
        e.set_p_DataCad("07/03/2015");
        e.set_p_HoraCad("09:05:03");
        e.set_p_CobraQuando("Dias");
        e.p_DatasCobranca() << "10/03/2015"
                            << "13/03/2015";
        ASSERT_TRUE(loans.save());
    }
    ToolRun things = run({"export", "things", data});
    ASSERT_EQ(things.code, 0) << things.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(things.out),
              QString::fromUtf8(
                  "tipo,identificacao,emprestado,video,partes,estado,fotos\r\n"
                  "Ferramenta,\"Martelo, grande\",True,,\"cabo\ncabeça \"\"nova\"\"\",,\r\n"));
    ToolRun people = run({"export", "people", data});
    EXPECT_EQ(QString::fromUtf8(people.out),
              QString::fromUtf8(
                  "nome,apelido,nascimento,sexo,categoria,email,enderecos,contatos\r\n"
                  "Ana Souza,ana,,,,ana@mail.com,\"Casa: Paulista, 01310100\",Celular: 5555\r\n"));
    ToolRun loans = run({"export", "loans", data});
    ASSERT_EQ(loans.code, 0);
    const QStringList rows = QString::fromUtf8(loans.out).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith("ID,EU,PQuem,ParaDe,OQ,DataCad"));
    // The ID joins the first tab field of Eu and of Quem, both fields of OQ, then the date as 2015
    // 3 7 and the time as 9 5 3, with no zero padding; the EU column keeps the tab.
    EXPECT_TRUE(rows[1].startsWith("\"jo_ana_Ferramenta_Martelo, grande_201537_953\",jo\tJo,"));
    // The charge dates are joined with semicolons.
    EXPECT_TRUE(rows[1].contains(",10/03/2015;13/03/2015,"));

    ToolRun history = run({"export", "history", data});
    // No loan has been closed yet, so the history register does not exist and the export exits 1.
    EXPECT_EQ(history.code, 1);
    EXPECT_TRUE(history.err.contains("Registro não encontrado"));
    // An unknown kind and a data folder that does not exist both exit 2.
    EXPECT_EQ(run({"export", "coisas", data}).code, 2);
    EXPECT_EQ(run({"export", "things", data + "/nada"}).code, 2);
}

// What the user noted when the thing came back is part of the history they export.
TEST_F(DocTool, TheHistoryExportCarriesTheReturnWithItsNotePhotosAndPromise) {
    const QString data = dir.path();
    {
        TEmprestimoManager loans("Emprestimos", data);
        loans.EmprestimoIns();
        TEmprestimo& e = *loans.p_EmprestimoAtu();
        e.set_p_Eu("jo\tJo");
        e.set_p_Quem("ana\tAna Souza");
        e.set_p_OQ("Livro\tIracema");
        e.set_p_DataCad("07/03/2015");
        e.set_p_HoraCad("09:05:03");
        e.set_p_CobraQuando("Dias");
        quillo::PromiseReturn(e, QDate(2015, 3, 20), QDate(2015, 3, 10), nullptr);
        quillo::RecordReturn(e, QDateTime(QDate(2015, 3, 21), QTime(18, 30, 0)),
                             {"capa dobrada", "faltou o marcador"}, {"/fotos/iracema.jpg"});
        ASSERT_TRUE(loans.save());
        // DarBaixa runs on the loan's ID after the save; the history export then finds the loan
        // with its return data.
        ASSERT_TRUE(loans.DarBaixa(e.p_ID()));
    }
    ToolRun history = run({"export", "history", data});
    ASSERT_EQ(history.code, 0) << history.err.toStdString();
    const QStringList rows = QString::fromUtf8(history.out).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2);
    // Later columns (reminder options) may follow; the return's columns keep their order.
    EXPECT_TRUE(rows[0].contains(",DevolvidoEm,EstadoDevolucao,FotosDevolucao,Notas,PrometeuEm"))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith("jo_ana_Livro_Iracema_201537_953,"));
    EXPECT_TRUE(
        rows[1].contains(",21/03/2015 18:30:00,\"capa dobrada\nfaltou o marcador\","
                         "/fotos/iracema.jpg,,20/03/2015"))
        << rows[1].toStdString();
}

// Output that cannot be written (a full disk) is a failure with one line, not a silent success.
TEST_F(DocTool, AnOutputThatCannotBeWrittenIsAnError) {
    WriteBytes(path("Coisas.coisa"), fixture);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("LC_ALL", "pt_BR.UTF-8");
    env.insert("LANG", "pt_BR.UTF-8");
    p.setProcessEnvironment(env);
    // Every write to /dev/full fails for lack of space, so rendering to it must exit 2.
    p.setStandardOutputFile("/dev/full");
    p.start(QUILLO_DOC_BIN, {"render", path("Coisas.coisa")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 2);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(err.startsWith("quillo-doc: não foi possível escrever a saída"))
        << err.toStdString();
    // The failure is reported in exactly one line.
    EXPECT_EQ(err.count('\n'), 1);
}

TEST_F(DocTool, ExportFailsOnARegisterItCannotRead) {
    const QString data = dir.path();
    const QString file = path("Coisas.coisa");
    ASSERT_EQ(mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(data).mkdir("pasta"));
    // Each way the register is there but holds nothing that can be read. /proc/self/mem is
    // a regular file whose read fails even for root.
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a folder", [&] { ASSERT_TRUE(QDir(data).mkdir("Coisas.coisa")); }},
        {"a FIFO", [&] { ASSERT_TRUE(QFile::link(path("fifo"), file)); }},
        {"an endless device", [&] { ASSERT_TRUE(QFile::link("/dev/zero", file)); }},
        {"a file whose read fails", [&] { ASSERT_TRUE(QFile::link("/proc/self/mem", file)); }},
        {"a folder behind a link", [&] { ASSERT_TRUE(QFile::link(path("pasta"), file)); }},
    };
    for (const auto& c : cases) {
        // Each case starts with neither a file nor a folder at the register's name.
        QFile::remove(file);
        QDir(data).rmdir("Coisas.coisa");
        c.make();
        QElapsedTimer timer;
        timer.start();
        ToolRun r = run({"export", "things", data});
        EXPECT_EQ(r.code, 2) << c.what;
        EXPECT_TRUE(r.out.isEmpty()) << c.what << ": " << r.out.left(200).toStdString();
        EXPECT_TRUE(r.err.contains("Não foi possível ler: " + file))
            << c.what << ": " << r.err.toStdString();
        // The run must end within 20 seconds, so /dev/zero cannot have been read to its end.
        EXPECT_LT(timer.elapsed(), 20000) << c.what;
        // The other commands refuse it too.
        EXPECT_EQ(run({"tree", file}).code, 2) << c.what;
        EXPECT_EQ(run({"set", file, "S", "None", "k", "Integer", "1"}).code, 2) << c.what;
    }

    // A file without read permission (root reads it anyway, so only as another user).
    QFile::remove(file);
    WriteBytes(file, fixture);
    if (geteuid() != 0) {
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::WriteOwner));
        ToolRun r = run({"export", "things", data});
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(run({"render", file}).code, 2);
        // Nothing is written over what could not be read.
        EXPECT_EQ(run({"set", file, "S", "None", "k", "Integer", "1"}).code, 2);
        // Read permission is given back so that the bytes can be compared.
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        EXPECT_EQ(ReadBytes(file), fixture);
    }
    // A register that does not exist yet is not a file error (first start).
    QFile::remove(file);
    // With no register at all, export exits 1 and not 2.
    EXPECT_EQ(run({"export", "things", data}).code, 1);
}

namespace {
// The events of an iCalendar file as a real parser (python3-icalendar) reads them: one line
// per event, "UID|DTSTART|SUMMARY|DESCRIPTION", in file order.
QStringList ParsedEvents(const QByteArray& aCalendar) {
    // The calendar is piped to python3-icalendar; line breaks inside a description come out as /
    // so that each event stays on one line.
    QProcess p;
    p.start("/usr/bin/python3", {"-c", R"(
import sys, icalendar
cal = icalendar.Calendar.from_ical(sys.stdin.buffer.read())
for e in cal.walk("VEVENT"):
    d = e.decoded("DTSTART")
    print("|".join([str(e["UID"]), d.strftime("%d/%m/%Y"), str(e["SUMMARY"]),
                    str(e["DESCRIPTION"]).replace("\n", "/")]))
)"});
    p.write(aCalendar);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}
}  // namespace

// The calendar export: each open loan with a due date is an event a real iCalendar parser
// reads, with a UID that stays the same when the loan changes, so that importing it again
// updates the event instead of adding another.
TEST_F(DocTool, IcalExportGivesEachOpenLoanWithADueDateAStableEvent) {
    const QString data = dir.path();
    auto addLoan = [](TEmprestimoManager& aLoans, const QString& aParaDe, const QString& aWho,
                      const QString& aWhat, const QString& aKind, const QString& aDue) {
        aLoans.EmprestimoIns();
        TEmprestimo& e = *aLoans.p_EmprestimoAtu();
        e.set_p_Eu("jo\tJo");
        e.set_p_ParaDe(aParaDe);
        e.set_p_Quem(aWho);
        e.set_p_OQ(aWhat);
        e.set_p_DataCad("07/03/2026");
        e.set_p_HoraCad("09:05:03");
        e.set_p_CobraQuando(aKind);
        e.set_p_DataAtrazo(aDue);
    };
    {
        TEmprestimoManager loans("Emprestimos", data);
        addLoan(loans, "Para", "ana\tAna Souza", "Livro\tIracema; 2ª ed., capa dura",
                "Data de vencimento", "20/12/2026");
        addLoan(loans, "De", "bia\tBeatriz Conceição de Albuquerque e Vasconcellos",
                "Ferramenta\tFuradeira de impacto com maleta, brocas e carregador", "Dias",
                "05/01/2027");
        // Indeterminado with the due date None gives no event.
        addLoan(loans, "Para", "caio\tCaio", "Jogo\tXadrez", "Indeterminado", "None");
        ASSERT_TRUE(loans.save());
    }
    ToolRun first = run({"export", "ical", data});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    for (const QByteArray& l : first.out.split('\n')) {
        // Splitting on LF leaves each line's CR in place, so every nonempty line must end in CR.
        EXPECT_LE(l.size(), 76) << l.toStdString();  // 75 octets and the CR
        if (!l.isEmpty()) {
            EXPECT_TRUE(l.endsWith('\r')) << l.toStdString();
        }
    }
    const QStringList events = ParsedEvents(first.out);
    // Only two of the three loans have a due date, so there are two events.
    ASSERT_EQ(events.size(), 2) << events.join("\n").toStdString();
    // A loan marked Para gives a Devolução de … por summary, and a loan marked De gives Devolver …
    // a.
    EXPECT_TRUE(events[0].endsWith(
        "|20/12/2026|Devolução de Livro Iracema; 2ª ed., capa dura por Ana Souza"
        "|Emprestado: você emprestou Livro Iracema; 2ª ed., capa dura a Ana Souza./"
        "Empréstimo jo_ana_Livro_Iracema; 2ª ed., capa dura_202637_953"))
        << events[0].toStdString();
    EXPECT_TRUE(events[1].contains(
        "|05/01/2027|Devolver Ferramenta Furadeira de impacto com maleta, brocas e carregador a "
        "Beatriz Conceição de Albuquerque e Vasconcellos|Tomado: você pegou"))
        << events[1].toStdString();

    // The first loan gets a new due date and the second comes back: the export keeps the
    // first one's UID with the new date and leaves the returned one out.
    {
        TEmprestimoManager loans("Emprestimos", data);
        // initialize loads the saved loans, which are expected in the order they were added.
        loans.initialize();
        ASSERT_EQ(loans.p_Emprestimos().size(), 3u);
        loans.p_Emprestimos()[0]->set_p_DataAtrazo("22/12/2026");
        const QString back = loans.p_Emprestimos()[1]->p_ID();
        ASSERT_TRUE(loans.save());
        ASSERT_TRUE(loans.DarBaixa(back));
    }
    const QStringList again = ParsedEvents(run({"export", "ical", data}).out);
    ASSERT_EQ(again.size(), 1) << again.join("\n").toStdString();
    // The UID, the first field, is unchanged, and the date, the second field, is the new one.
    EXPECT_EQ(again[0].section('|', 0, 0), events[0].section('|', 0, 0));
    EXPECT_EQ(again[0].section('|', 1, 1), "22/12/2026");
}
