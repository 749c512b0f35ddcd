// The suggestions window with real widgets offscreen, mailing through the real SMTP server.
#include "Document.h"
#include "MailServers.h"
#include "MailSettings.h"
#include "Questions.h"
#include "SmtpSettings.h"
#include "SuggestionsScreen.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using quillo::Mail;

namespace {

// SetUp saves the global mail settings and TearDown restores them, because the tests write into
// Mail(); each test gets a fresh temporary folder, which serves as the SMTP settings' program
// folder and as the place where the window keeps its .Mess files and its list of titles.
class Suggestions : public ::testing::Test {
  protected:
    void SetUp() override {
        FSaved = Mail();
        Mail().suggestionsAddress = QStringLiteral("sugestoes@teste.local");
        Mail().extraCaFile = TestSmtpServer::certificate();
        // In headless mode, dialog texts are recorded instead of shown; the record is cleared here
        // so each test sees only its own texts.
        Questions::setHeadless(true);
        Questions::clearShownTexts();
        FSmtp.setProgramFolder(FDir.path());
        // This identity supplies the user field, the envelope sender and the copy address checked
        // by the sending tests.
        FSmtp.fields().Nome = QStringLiteral("Ana Souza");
        FSmtp.fields().EMail = QStringLiteral("ana@teste.local");
        FSmtp.fields().CC = QStringLiteral("copia@teste.local");
    }
    void TearDown() override {
        Questions::setHeadless(false);
        Mail() = FSaved;
    }
    // The account of the test server, or of a port where nothing answers.
    void useServer(int aPort) {
        FSmtp.selectPreset(3);  // implicit TLS with AUTH
        FSmtp.fields().Host = QStringLiteral("127.0.0.1");
        FSmtp.fields().Porta = QString::number(aPort);
        FSmtp.fields().Username = TestSmtpServer::user();
        FSmtp.fields().Senha = TestSmtpServer::password();
        // ApplySettings must succeed; an ASSERT inside a void helper returns only from the helper,
        // but the test is still marked as failed.
        ASSERT_TRUE(FSmtp.ApplySettings());
    }
    // Each call creates a new window over the same FSmtp and folder, so a second window reads back
    // what the first one stored.
    std::unique_ptr<TfrmSugestoes> open() {
        auto w = std::make_unique<TfrmSugestoes>(&FSmtp);
        w->inicializar(FDir.path());
        return w;
    }
    static void add(TfrmSugestoes& w, const QString& aTitle, const QString& aKind,
                    const QString& aText) {
        // A title is typed only while the field is editable; after the first addition it locks, so
        // later additions go into the same message.
        if (!w.edtTituloMensagem->isReadOnly()) w.edtTituloMensagem->setText(aTitle);
        w.cbbTipo->setCurrentText(aKind);
        w.mmoTexto->setPlainText(aText);
        w.btnAdicionar->click();
    }
    static bool waitSent(TfrmSugestoes& w) {
        // Sending runs on a worker thread, so this spins the event loop until sending ends, with a
        // limit of 20 s; it returns true on failure as well as on success.
        return QTest::qWaitFor([&] { return !w.sending(); }, 20000);
    }
    QStringList mult(const QString& aTitle, const QString& aKey, const QString& aHeader) const {
        // Opens the stored document named after the title, with the .Mess extension, and reads the
        // lines of one multi-line key under the section Mensagem.
        TIniManager doc(FDir.path(), aTitle, QStringLiteral(".Mess"));
        return doc.ReadMult(QStringLiteral("Mensagem"), aKey, aHeader);
    }

    MailSettings FSaved;
    QTemporaryDir FDir;
    TSMTPConfig FSmtp;
};

TEST_F(Suggestions, AdditionsOfOneKindMakeOneBlockAndSupportSitsWithTheSuggestions) {
    auto w = open();
    EXPECT_EQ(w->cbbTipo->currentText(), "Pergunta");
    EXPECT_EQ(w->edtUsuario->text(), "Ana Souza");
    add(*w, QStringLiteral("Dúvidas"), QStringLiteral("Pergunta"), QStringLiteral("Como?"));
    add(*w, QString(), QStringLiteral("Pergunta"), QStringLiteral("Onde?\nQuando?"));
    add(*w, QString(), QStringLiteral("Sugestão"), QStringLiteral("Cores"));
    add(*w, QString(), QStringLiteral("Suporte"), QStringLiteral("Não abre"));
    add(*w, QString(), QStringLiteral("Crítica"), QStringLiteral("Lento"));
    EXPECT_EQ(mult("Dúvidas", "Pergunta", "Perguntas"),
              (QStringList{"Pergunta:", "Como?", "Pergunta:", "Onde?", "Quando?"}));
    EXPECT_EQ(mult("Dúvidas", "Sugestão", "Sugestões"), (QStringList{"Sugestão:", "Cores"}));
    // Suporte entries are kept under the same header as Sugestão entries.
    EXPECT_EQ(mult("Dúvidas", "Suporte", "Sugestões"), (QStringList{"Suporte:", "Não abre"}));
    // For this kind, the key and the line prefix are written without the accent, while the header
    // keeps it.
    EXPECT_EQ(mult("Dúvidas", "Critica", "Críticas"), (QStringList{"Critica:", "Lento"}));
    TIniManager doc(FDir.path(), QStringLiteral("Dúvidas"), QStringLiteral(".Mess"));
    EXPECT_EQ(doc.p_Desc(), "Dúvidas");
    // The default value None is returned when the key is missing, so a match with the name proves
    // it was written.
    EXPECT_EQ(doc.ReadKey("Mensagem", "Usuário", "None", "", ktString)->AsString(), "Ana Souza");
    EXPECT_EQ(doc.ReadKey("Mensagem", "App", "None", "", ktString)->AsString(), "Quillo Algo");
    // The body view shows the document between <pre> lines, and the text is cleared.
    const QStringList body = w->mmoCorpo->toPlainText().split(u'\n');
    EXPECT_EQ(body.first(), "<pre>");
    EXPECT_EQ(body.last(), "</pre>");
    EXPECT_TRUE(body.contains("Não abre"));
    EXPECT_TRUE(w->mmoTexto->toPlainText().isEmpty());
    EXPECT_TRUE(w->btnEnviar->isEnabled());
    EXPECT_EQ(w->lblStatus->text(), "Adicionado");
    // The title field locks after the first addition, and the record title shows the same title.
    EXPECT_TRUE(w->edtTituloMensagem->isReadOnly());
    EXPECT_EQ(w->edtTituloRegistro->text(), "Dúvidas");
}

TEST_F(Suggestions, ATitleWithBlanksIsListedAndStoredWithoutThem) {
    auto w = open();
    add(*w, QStringLiteral("  Ideia nova  "), QStringLiteral("Sugestão"), QStringLiteral("x"));
    EXPECT_EQ(w->sentTitles(), QStringList{"Ideia nova"});
    EXPECT_EQ(w->lstHistorico->item(0)->text(), "Ideia nova");
    // The file name uses the trimmed title, and a newly opened window reads the same list back
    // from the folder.
    EXPECT_TRUE(QFile::exists(FDir.filePath("Ideia nova.Mess")));
    EXPECT_EQ(open()->sentTitles(), QStringList{"Ideia nova"});
}

TEST_F(Suggestions, TitlesNamedLikePathsKeepTheirFilesInsideTheFolder) {
    auto w = open();
    for (const QString& title : {QStringLiteral("../../x"), QStringLiteral("a/b")}) {
        add(*w, title, QStringLiteral("Sugestão"), QStringLiteral("texto"));
        // Unlocking the title by hand starts a new message for the next title.
        w->edtTituloMensagem->setReadOnly(false);  // another message
    }
    EXPECT_EQ(w->sentTitles(), (QStringList{"../../x", "a/b"}));
    QStringList files;
    QDirIterator it(FDir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(FDir.path()).relativeFilePath(it.next());
    EXPECT_EQ(files.size(), 3) << files.join(' ').toStdString();  // two messages and the list
    // Every relative path has no separator, so no file escaped the folder or landed in a
    // subfolder.
    for (const QString& f : files) EXPECT_FALSE(f.contains(u'/')) << f.toStdString();
    // The history opens each under its title again.
    w->lstHistorico->setCurrentRow(0);
    EXPECT_TRUE(w->historyText().contains("texto"));
}

TEST_F(Suggestions, TheHistoryShowsEveryLineOfTheMessageWithEachBlockFoldable) {
    auto w = open();
    add(*w, QStringLiteral("Ideia"), QStringLiteral("Sugestão"), QStringLiteral("texto"));
    w->lstHistorico->setCurrentRow(0);
    const QStringList lines = w->historyText().split(u'\n');
    QStringList shown;
    // The iterator walks depth-first in display order, so it yields the document's lines in order
    // when each line appears exactly once.
    for (QTreeWidgetItemIterator it(w->treHistorico); *it; ++it) shown << (*it)->text(0);
    EXPECT_EQ(shown, lines);  // every line once, in order
    const auto sections = w->treHistorico->findItems(QStringLiteral("<Section"),
                                                     Qt::MatchContains | Qt::MatchRecursive);
    ASSERT_EQ(sections.size(), 1);
    QTreeWidgetItem* section = sections.first();
    EXPECT_TRUE(section->isExpanded());
    EXPECT_EQ(section->child(section->childCount() - 1)->text(0).trimmed(), "</Section>");
    // The text sits inside its key, which sits inside the section: folding either hides it.
    const auto values =
        w->treHistorico->findItems(QStringLiteral("texto"), Qt::MatchContains | Qt::MatchRecursive);
    ASSERT_EQ(values.size(), 1);
    QTreeWidgetItem* key = values.first()->parent();
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->text(0).trimmed().startsWith("<Key")) << key->text(0).toStdString();
    QTreeWidgetItem* up = key;
    while (up && up != section) up = up->parent();
    EXPECT_EQ(up, section);
}

TEST_F(Suggestions, AnUnconfiguredIdentityRefusesAndKeepsTheMessageOpen) {
    // Using the contact address as the sender email counts as unconfigured, so the send is refused
    // before any connection is made and no server is needed.
    FSmtp.fields().EMail = Mail().contactAddress;
    auto w = open();
    add(*w, QStringLiteral("Oi"), QStringLiteral("Pergunta"), QStringLiteral("Tudo bem?"));
    w->btnEnviar->click();
    EXPECT_EQ(Questions::shownTexts(),
              QStringList{"Por favor! Configure o feedback na página SMTPConfig. Mensagem não "
                          "enviada."});
    EXPECT_FALSE(w->sending());
    // After the refusal the message is kept: the title stays locked, the file stays in place, and
    // Send stays enabled for another try.
    EXPECT_TRUE(w->edtTituloMensagem->isReadOnly());
    EXPECT_FALSE(w->messageFileName().isEmpty());
    EXPECT_TRUE(w->btnEnviar->isEnabled());
}

TEST_F(Suggestions, SendingMailsTheMessageToTheSuggestionsAddressAndTheHistoryResendsIt) {
    // The extraCaFile set in SetUp lets the TLS connection trust this server's certificate.
    TestSmtpServer server(QStringLiteral("smtps"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    useServer(server.port());
    auto w = open();
    add(*w, QStringLiteral("Relatório"), QStringLiteral("Reclamação"), QStringLiteral("Demora"));
    w->btnEnviar->click();
    EXPECT_TRUE(w->sending());  // on the worker: the window goes on
    ASSERT_TRUE(waitSent(*w));
    EXPECT_EQ(Questions::shownTexts(), QStringList{"Email enviado"});
    ASSERT_EQ(server.count(), 1);
    const QJsonObject mail = server.parsed(0);
    EXPECT_TRUE(mail["subject"].toString().contains("Relatório"));
    const QString body = mail["body"].toString();
    EXPECT_TRUE(body.contains("<pre>") && body.contains("Reclamação:") && body.contains("Demora"))
        << body.toStdString();
    // The first envelope entry is the sender, and the suggestions address and the CC address both
    // appear among the recipients.
    EXPECT_EQ(server.envelope(0).value(0), "ana@teste.local");
    EXPECT_TRUE(server.envelope(0).contains("sugestoes@teste.local"));
    EXPECT_TRUE(server.envelope(0).contains("copia@teste.local"));
    // The form is free for the next message.
    EXPECT_FALSE(w->edtTituloMensagem->isReadOnly());
    EXPECT_TRUE(w->edtTituloMensagem->text().isEmpty());
    EXPECT_TRUE(w->edtTituloRegistro->text().isEmpty());
    EXPECT_FALSE(w->btnEnviar->isEnabled());
    EXPECT_TRUE(w->messageFileName().isEmpty());

    // Without a message opened in the history, nothing is resent.
    w->actReenviar->trigger();
    EXPECT_FALSE(w->sending());
    w->lstHistorico->setCurrentRow(0);
    EXPECT_TRUE(w->historyText().contains("Demora"));
    w->actReenviar->trigger();
    ASSERT_TRUE(waitSent(*w));
    ASSERT_EQ(server.count(), 2);
    EXPECT_TRUE(server.parsed(1)["subject"].toString().contains("Relatório"));
    EXPECT_TRUE(server.parsed(1)["body"].toString().contains("Demora"));
    EXPECT_TRUE(server.envelope(1).contains("sugestoes@teste.local"));

    // "Excluir selecionado" takes the file and the title away.
    w->actExcluir->trigger();
    EXPECT_TRUE(w->sentTitles().isEmpty());
    EXPECT_FALSE(QFile::exists(FDir.filePath("Relatório.Mess")));
}

TEST_F(Suggestions, SendingOfflineShowsTheErrorAndKeepsTheTitlesLocked) {
    // Listening and then closing at once yields a local port where a connection is refused
    // quickly.
    QTcpServer closed;  // a port of our own where no SMTP server answers
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int port = closed.serverPort();
    closed.close();
    useServer(port);
    auto w = open();
    add(*w, QStringLiteral("Sem rede"), QStringLiteral("Pergunta"), QStringLiteral("?"));
    w->btnEnviar->click();
    ASSERT_TRUE(waitSent(*w));
    EXPECT_EQ(Questions::shownTexts(), QStringList{"Erro ao enviar email."});
    // After a failed send the form stays as it was, so the same message can be sent again.
    EXPECT_TRUE(w->edtTituloMensagem->isReadOnly());
    EXPECT_TRUE(w->edtTituloRegistro->isReadOnly());
    EXPECT_EQ(w->edtTituloMensagem->text(), "Sem rede");
    EXPECT_TRUE(w->btnEnviar->isEnabled());
    EXPECT_FALSE(w->messageFileName().isEmpty());
}

TEST_F(Suggestions, EscreverStartsATextOfTheGivenKind) {
    auto w = open();
    // The window is switched to another tab first, to show that Escrever brings it back to the
    // first tab.
    w->pgcSugestoes->setCurrentIndex(2);
    w->Escrever(QStringLiteral("Crítica"), QStringLiteral("Não gostei"));
    EXPECT_EQ(w->cbbTipo->currentText(), "Crítica");
    EXPECT_EQ(w->mmoTexto->toPlainText(), "Não gostei");
    EXPECT_EQ(w->pgcSugestoes->currentIndex(), 0);
}

}  // namespace
