// The wizard's user page against a real SMTP server, and its password page.
#include "MailServers.h"
#include "MailSettings.h"
#include "Questions.h"
#include "SmtpSettings.h"
#include "TestSupport.h"
#include "WizardPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using quillo::InternetReachable;
using quillo::Mail;
using quillo::WizardPassword;

namespace {
class UserPage : public ::testing::Test {
  protected:
    // The settings are copied before anything changes them, so TearDown can put back exactly what
    // the test found.
    void SetUp() override {
        saved = Mail();
        // Adds the local test server's certificate as an extra CA file on the shared mail settings
        // the page reads.
        Mail().extraCaFile = TestSmtpServer::certificate();
        // In headless mode, Questions records the texts it would show instead of opening dialogs,
        // and takes its answers from setNextAnswer; tests compare the recorded texts, so earlier
        // ones are cleared first.
        Questions::setHeadless(true);
        Questions::clearShownTexts();
        // ApplyToSmtp later writes SMTPConfig.ini into this temporary folder, and the tests read
        // it back from there.
        smtp.Inicializar(dir.path());
    }
    // Restores the global mail settings by assignment, so no test leaks its changes into the next.
    void TearDown() override { Mail() = saved; }
    void identity(TfrmUserPage& page) {
        page.edtNome->setText("Ana Souza");
        page.edtEmpresa->setText("CASA");
        page.edtEmail->setText("ana@teste.local");
        page.EmailLeft();
    }
    MailSettings saved;
    // Keeps the internet marked reachable for the fixture's lifetime; a test may still set
    // InternetReachable directly.
    quillo::ScopedInternetReachable reachable{true};
    QTemporaryDir dir;
    TSMTPConfig smtp;
};
}  // namespace

// Preset 3 fills GMail's host, port 465 and its conditions note, and preset 1 gives port 26 with
// no note. An incomplete test is refused with a message naming the missing fields. A complete one
// delivers exactly one message to the local server, then ApplyToSmtp stores it.
TEST_F(UserPage, PresetsFillTheServerAndAPassingTestKeepsIt) {
    TestSmtpServer server("plain");
    ASSERT_TRUE(server.ok());
    TfrmUserPage page(smtp);
    identity(page);
    EXPECT_EQ(page.edtUserName->text(), "ana");
    EXPECT_TRUE(page.loginTyped());

    page.ChoosePreset(3);
    EXPECT_EQ(page.edtHost->text(), Mail().gmailHost);
    EXPECT_EQ(page.edtPorta->text(), "465");
    EXPECT_FALSE(page.lnkNota->isHidden());
    EXPECT_EQ(page.lnkNota->text(), "Condições GMail");
    EXPECT_TRUE(page.chkPersonalizado->isChecked());

    page.ChoosePreset(1);
    EXPECT_EQ(page.edtPorta->text(), "26");
    EXPECT_TRUE(page.lnkNota->isHidden());
    page.edtHost->setText("127.0.0.1");
    // Leaving the host field after typing a server marks the account as personalised.
    page.HostLeft();
    EXPECT_TRUE(page.chkPersonalizado->isChecked());
    // Incomplete: the test does not run.
    EXPECT_FALSE(page.TestarSMTP());
    // It names what is missing.
    EXPECT_EQ(Questions::shownTexts(),
              QStringList{"Informações incompletas... Preencha: SMTPUserName, Senha"});
    // The test server chooses its own port, so the page is pointed at whatever it reports.
    page.edtPorta->setText(QString::number(server.port()));
    page.edtSMTPUserName->setText(TestSmtpServer::user());
    page.edtSenha->setText(TestSmtpServer::password());
    // The maker's site is out of reach: the local server is tried all the same.
    InternetReachable = false;
    // The spy is created before TestarSMTP because the result arrives later through smtpTested,
    // not as the return value.
    QSignalSpy tested(&page, &TfrmUserPage::smtpTested);
    // True here means only that the test was started; the button stays disabled while it runs.
    EXPECT_TRUE(page.TestarSMTP());
    EXPECT_FALSE(page.btnTestar->isEnabled());  // the page waits, responsive
    // Runs the event loop for up to 20 seconds while waiting for the signal.
    ASSERT_TRUE(tested.wait(20000));
    // The first argument of the first emission carries pass or fail.
    EXPECT_TRUE(tested.first().first().toBool());
    EXPECT_TRUE(page.testPassed());
    EXPECT_EQ(page.lblTeste->text(), "Mensagem enviada para: ana@teste.local");
    EXPECT_EQ(server.count(), 1);
    InternetReachable = true;
    page.ApplyToSmtp();
    QSettings ini(dir.filePath("SMTPConfig.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("SMTP/Host").toString(), "127.0.0.1");
    EXPECT_EQ(ini.value("Geral/email").toString(), "ana@teste.local");
}

// A server typed by the user over the relay, over no choice or over a service's host is the
// user's own account: stored and shown as "Personalizado", with the security the service or
// the port implies, and no password where the server asks none.
TEST_F(UserPage, AnAccountTypedByTheUserIsStoredAsACustomOne) {
    // storedType is the expected Geral/SMTPType. A null security means only type and host are
    // checked.
    const struct {
        const char* what;
        int preset;
        const char* server;
        bool noPassword;
        int storedType;
        const char* security;  // as stored
    } cases[] = {
        {"no service chosen, a server without login", 5, "plain", true, 6, "Nenhuma"},
        {"typed over the maker's relay", 0, "plain", false, 6, "Nenhuma"},
        {"typed over GMail's host", 3, "smtps", false, 6, "TLS"},
        {"Pop with its server", 1, "plain", false, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, config and server, so no case reads an ini written by
        // another.
        QTemporaryDir folder;
        TSMTPConfig config;
        config.Inicializar(folder.path());
        TestSmtpServer server(c.server);
        ASSERT_TRUE(server.ok());
        TfrmUserPage page(config);
        identity(page);
        // Sets the combo and also calls ChoosePreset, rather than relying on the index change
        // alone.
        page.cbbPreset->setCurrentIndex(c.preset);
        page.ChoosePreset(c.preset);
        page.edtHost->setText("127.0.0.1");
        page.HostLeft();
        page.edtPorta->setText(QString::number(server.port()));
        page.chkSemSenha->setChecked(c.noPassword);
        // When "no password" is checked, the password field must be disabled.
        EXPECT_FALSE(page.edtSenha->isEnabled() && c.noPassword);
        if (!c.noPassword) {
            page.edtSMTPUserName->setText(TestSmtpServer::user());
            page.edtSenha->setText(TestSmtpServer::password());
        }
        QSignalSpy tested(&page, &TfrmUserPage::smtpTested);
        ASSERT_TRUE(page.TestarSMTP());
        ASSERT_TRUE(tested.wait(20000));
        EXPECT_TRUE(tested.first().first().toBool()) << page.lblTeste->text().toStdString();
        page.ApplyToSmtp();
        QSettings ini(folder.filePath("SMTPConfig.ini"), QSettings::IniFormat);
        EXPECT_EQ(ini.value("Geral/SMTPType").toInt(), c.storedType);
        EXPECT_EQ(ini.value("SMTP/Host").toString(), "127.0.0.1");
        // The Pop case stores its preset's type, 1, so the custom-account checks do not apply to
        // it.
        if (c.security) {
            EXPECT_EQ(ini.value("SMTP/Seguranca").toString(), c.security);
            EXPECT_EQ(ini.value("SMTP/SemSenha").toBool(), c.noPassword);
            EXPECT_EQ(config.p_SMTPType(), "Personalizado");
            EXPECT_EQ(config.senderAddress(), "ana@teste.local");
        }
    }
}

TEST_F(UserPage, AFailedTestOffersTheMakersRelay) {
    // Runs once declining and once accepting the relay offered after a failure.
    for (bool takeRelay : {false, true}) {
        TfrmUserPage page(smtp);
        identity(page);
        page.ChoosePreset(1);
        page.edtHost->setText("127.0.0.1");
        page.HostLeft();
        // With nothing listening on port 9, the connection is refused and the label reports error
        // 7.
        page.edtPorta->setText("9");  // nothing listens
        page.edtSMTPUserName->setText("x");
        page.edtSenha->setText("y");
        Questions::clearShownTexts();
        Questions::setNextAnswer(takeRelay);
        QSignalSpy tested(&page, &TfrmUserPage::smtpTested);
        EXPECT_TRUE(page.TestarSMTP());
        ASSERT_TRUE(tested.wait(20000));
        // The emitted result follows the answer: taking the relay counts as a pass.
        EXPECT_EQ(tested.first().first().toBool(), takeRelay);
        EXPECT_EQ(Questions::shownTexts(),
                  QStringList{"O teste falhou... retornar configurações padrão???"});
        EXPECT_TRUE(page.lblTeste->text().startsWith(
            QString::fromUtf8("O teste falhou: Conexão recusada (7)")))
            << page.lblTeste->text().toStdString();
        EXPECT_FALSE(page.chkPersonalizado->isChecked());
        EXPECT_EQ(page.testPassed(), takeRelay);
        // Accepting empties the host and leaves the config at type index 0 with port 26.
        if (takeRelay) {
            EXPECT_TRUE(page.edtHost->text().isEmpty());
            EXPECT_EQ(smtp.fields().SMTPTypeIndex, 0);
            EXPECT_EQ(smtp.fields().Porta, "26");
        }
    }
}

namespace {
// Stands in for the desktop: records the local files the page asks it to open.
class OpenedFiles : public QObject {
    Q_OBJECT
  public:
    // Registers this object as the handler for file URLs, so local pages the app opens reach
    // open(). The destructor unregisters it, so no later code calls a destroyed object.
    OpenedFiles() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler("file"); }
    QStringList names;
  public Q_SLOTS:
    // Keeps only the file name, so the expectation does not depend on where the help pages are
    // installed.
    void open(const QUrl& aUrl) { names << QFileInfo(aUrl.toLocalFile()).fileName(); }
};
}  // namespace

TEST_F(UserPage, EachServicesConditionsNoteOpensItsOwnHelpPage) {
    TfrmUserPage page(smtp);
    OpenedFiles opened;
    for (int preset : {3, 4}) {  // GMail, Yahoo
        page.ChoosePreset(preset);
        page.lnkNota->click();
    }
    // One entry per click, in order: each service opens its own page.
    EXPECT_EQ(opened.names, (QStringList{"condicoesGMail.html", "condicoesYahoo.html"}));
}

// The match mark and the shared WizardPassword are set only while the password and its
// confirmation are equal; any later change to the password clears WizardPassword.
TEST(PassPage, TheMarkAndTheSharedPasswordFollowTheConfirmation) {
    quillo::ScopedWizardPassword keep;
    TfrmPassPage page;
    // The page is shown because isVisible stays false for widgets on a window that was never
    // shown.
    page.show();
    page.edtSenha->setText("abc");
    page.edtConfirmacao->setText("ab");
    EXPECT_FALSE(page.lblMatch->isVisible());
    EXPECT_TRUE(WizardPassword.isEmpty());
    page.edtConfirmacao->setText("abc");
    EXPECT_TRUE(page.lblMatch->isVisible());
    EXPECT_EQ(WizardPassword, "abc");
    // Editing the password after a match breaks it, so the shared value is emptied.
    page.edtSenha->setText("abcd");
    EXPECT_TRUE(WizardPassword.isEmpty());
}

#include "WizardPagesTest.moc"
