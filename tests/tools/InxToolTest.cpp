// quillo-doc inx, run as the real program on documents that the indexed store wrote.
#include "IndexedManager.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillo::inx;
using quillo::test::ReadBytes;
using quillo::test::WriteBytes;

namespace {

// Result of one run: out stays raw bytes so it can be compared exactly with a file's contents,
// while err is decoded from UTF-8 for the substring checks.
struct ToolRun {
    int code = -1;
    QByteArray out;
    QString err;
};

class InxTool : public ::testing::Test {
  protected:
    // Each test starts from the same Logins.inx in a fresh temporary folder: a comment and two
    // section-level entries, then keys under the headers "ana" and "bia". The last argument of
    // each of those writes names the header, as the tree test's expected output shows.
    void SetUp() override {
        TManager doc(path());
        doc.WriteComment({"Usuários locais"}, "Nota", "Logins");
        doc.WriteStr("Logins", "Versão", "2");
        doc.WriteMult({"a", "b"}, "Lista", "Logins");
        doc.WriteStr("Logins", "Email", "ana@exemplo.com.br", ipEnd, "ana");
        doc.WriteInt("Logins", "Tentativas", 3, ipEnd, "ana");
        doc.WriteReal("Logins", "Cota", 1.5, ipEnd, "ana");
        doc.WriteStr("Logins", "Email", "bia@exemplo.com.br", ipEnd, "bia");
    }
    // Runs the real binary as `inx <args>` with HOME moved to a temporary folder and the locale
    // forced to pt_BR, so messages come out in Portuguese and reals print with a decimal comma
    // (1.5 becomes "1,5" in the get test). A run over 30 s is marked as a failure, but its result
    // is still returned.
    ToolRun run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("LC_ALL", "pt_BR.UTF-8");
        env.insert("LANG", "pt_BR.UTF-8");
        p.setProcessEnvironment(env);
        p.start(QUILLO_DOC_BIN, QStringList{"inx"} + args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return {p.exitCode(), p.readAllStandardOutput(),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // With no argument this is the document SetUp writes; other names give paths in the same
    // folder that may not exist.
    QString path(const QString& name = "Logins.inx") const { return dir.filePath(name); }

    QTemporaryDir home;
    QTemporaryDir dir;
};

}  // namespace

// The tree indents two spaces per level, lists elements in the order SetUp wrote them and gives
// each key's type; the first section listed is not one SetUp writes.
TEST_F(InxTool, TreeShowsEverySectionHeaderAndElement) {
    const ToolRun r = run({"tree", path()});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("Documento indexado \"Logins.inx\"\n"
                                                       "  Seção \"Tervia.Advertise\"\n"
                                                       "    Mult \"PT-BR\" (8 linhas)\n"
                                                       "  Seção \"Logins\"\n"
                                                       "    Comentário \"Nota\" (1 linha)\n"
                                                       "    Chave \"Versão\" (kStr)\n"
                                                       "    Mult \"Lista\" (2 linhas)\n"
                                                       "    Cabeçalho \"ana\"\n"
                                                       "      Chave \"Email\" (kStr)\n"
                                                       "      Chave \"Tentativas\" (kInt)\n"
                                                       "      Chave \"Cota\" (kReal)\n"
                                                       "    Cabeçalho \"bia\"\n"
                                                       "      Chave \"Email\" (kStr)\n"));
}

// Section, header and key match without regard to case, and "None" as the header reaches keys
// written directly in the section; a missing key, header or section gives exit code 1 with nothing
// on stdout.
TEST_F(InxTool, GetPrintsTheValueOrExitsOneAndNeverChangesTheFile) {
    const QByteArray before = ReadBytes(path());
    const struct {
        QStringList args;
        int code;
        const char* out;
    } cases[] = {
        {{"Logins", "ana", "Email"}, 0, "ana@exemplo.com.br\n"},
        {{"LOGINS", "BIA", "email"}, 0, "bia@exemplo.com.br\n"},
        {{"Logins", "ana", "Cota"}, 0, "1,5\n"},
        {{"Logins", "None", "Versão"}, 0, "2\n"},
        {{"Logins", "ana", "Nada"}, 1, ""},
        {{"Logins", "caio", "Email"}, 1, ""},
        {{"Outra", "None", "Email"}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun r = run(QStringList{"get", path()} + c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, QByteArray(c.out));
    }
    // After all seven runs, the file's bytes must equal those read before them.
    EXPECT_EQ(ReadBytes(path()), before);
}

// Render must reproduce the saved file byte for byte.
TEST_F(InxTool, RenderWritesWhatSaveWrote) {
    const ToolRun r = run({"render", path()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, ReadBytes(path()));
}

// Exit code 2 covers three cases, each with its own message: no such file, a path that is a
// folder, and a get without its section, header and key.
TEST_F(InxTool, MissingUnreadableAndDamagedFiles) {
    const ToolRun missing = run({"tree", path("Nada.inx")});
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(missing.err.contains("Arquivo não encontrado")) << missing.err.toStdString();
    ASSERT_TRUE(QDir(dir.path()).mkdir("Pasta.inx"));
    const ToolRun folder = run({"render", path("Pasta.inx")});
    EXPECT_EQ(folder.code, 2);
    EXPECT_TRUE(folder.err.contains("Não foi possível ler")) << folder.err.toStdString();
    const ToolRun usage = run({"get", path()});
    EXPECT_EQ(usage.code, 2);
    EXPECT_TRUE(usage.err.contains("quillo-doc inx get")) << usage.err.toStdString();

    // A damaged file is read as far as it goes; what was wrong goes to standard error.
    WriteBytes(path("D.inx"), "<Section=A>\r\n<Mult=M>\r\num\r\n<Key=k>\r\nS|v\r\n");
    // The unterminated mult does not hide the key after it: k is still found in section A with no
    // header, and the exit code stays 0.
    const ToolRun damaged = run({"get", path("D.inx"), "A", "None", "k"});
    EXPECT_EQ(damaged.code, 0);
    EXPECT_EQ(damaged.out, "v\n");
    EXPECT_TRUE(damaged.err.contains("o mult \"M\" não tem fim")) << damaged.err.toStdString();
}
