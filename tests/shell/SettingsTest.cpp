// The basic settings, the application settings, the splash and the about screen.
#include "AboutScreen.h"
#include "AppSettingsScreen.h"
#include "BasicSettingsScreen.h"
#include "CameraCapture.h"
#include "Ciphers.h"
#include "Clock.h"
#include "Document.h"
#include "FakeNetwork.h"
#include "FedFrameSource.h"
#include "Globals.h"
#include "IdleTime.h"
#include "MailServers.h"
#include "NetworkTree.h"
#include "Questions.h"
#include "ReminderSettings.h"
#include "ServerChooser.h"
#include "SmbProvider.h"
#include "Splash.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "UpdateCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using quillo::CryptText;
using quillo::Folders;
using quillo::SetUpFolders;

namespace {
// Gives each test fresh document, public and common roots under one temporary folder. Headless
// questions keep dialogs from blocking, and the cleared texts leave only this test's messages.
// Members are destroyed in reverse order, so folders outlives dir.
struct Roots {
    quillo::ScopedFolders folders;
    QTemporaryDir dir;
    QString docs() const { return dir.filePath("docs"); }
    Roots() {
        SetUpFolders(docs(), dir.filePath("pub"), dir.filePath("common"));
        Questions::setHeadless(true);
        Questions::clearShownTexts();
    }
    // Plain concatenation names a file inside AppFolder only when AppFolder already ends with a
    // separator.
    QString settings(const QString& aFile) const { return Folders().AppFolder + aFile; }
};
}  // namespace

TEST(BasicConfig, FirstRunSetsTheFoldersAndShowsTheDefaults) {
    Roots r;
    {
        TfrmBasicConfigA screen;
        QTest::mouseClick(screen.cxTextEdSenha, Qt::LeftButton);  // its passwords are read there
        // Both folders derive from the docs root, e.g. docs "/t/docs" gives "/t/docs/Tervia/Data
        // Manager" and "/t/docs/Tervia/Quillo Algo".
        EXPECT_EQ(Folders().DataManagerFolder, r.docs() + "/Tervia/Data Manager");
        EXPECT_TRUE(QDir(r.docs() + "/Tervia/Data Manager/cep").exists());
        EXPECT_EQ(Folders().DataFolder, r.docs() + "/Tervia/Quillo Algo");
        EXPECT_TRUE(QDir(Folders().FotosFolder).exists());
        EXPECT_EQ(screen.edtIP->text(), "localhost");
        EXPECT_EQ(screen.cxTextEdPorta->text(), "3050");
        EXPECT_EQ(screen.cxTextEdUserName->text(), "SYSDBA");
        EXPECT_EQ(screen.cxTextEdSenha->text(), "Tb4sLm9qe");  // no stored password
        EXPECT_EQ(screen.cxTextEdSenha->echoMode(), QLineEdit::Password);
        EXPECT_EQ(screen.edtSqlDialect->text(), "3");
        EXPECT_TRUE(screen.rbBasico->isChecked());
        // The checked "Básico" option and ssBasic agree; the same choice is stored as SSenha 0
        // further down.
        EXPECT_EQ(screen.iSSenha(), ssBasic);

        // "Aceitar" with the folder unchanged: files written, no restart message.
        screen.cxTextEdSenha->setText("nova senha");
        // The folder was not changed, so accepting only writes bdParam.ini and BasicConfig.ini and
        // shows no message, unlike the new-folder test below.
        screen.Aceitar();
        EXPECT_TRUE(Questions::shownTexts().isEmpty());
        QStringList params;
        // The file holds seven lines in a fixed order: database, user, password, protocol, port,
        // server and driver.
        ASSERT_TRUE(quillo::ReadTextLines(r.settings("bdParam.ini"), params));
        ASSERT_EQ(params.size(), 7);
        // Database points at DataManagerFolder with a trailing slash, not at DataFolder.
        EXPECT_EQ(params[0], "Database=" + r.docs() + "/Tervia/Data Manager/");
        EXPECT_EQ(params[1], "User_Name=SYSDBA");
        // The password is not written in the clear.
        EXPECT_FALSE(params[2].contains("nova senha"));
        // mid(9) drops the nine characters before the value, and CryptText in mode "D" gives back
        // the typed text.
        EXPECT_EQ(CryptText("D", params[2].mid(9), ""), "nova senha");
        EXPECT_EQ(params.mid(3),
                  (QStringList{"Protocol=Local", "Port=3050", "Server=localhost", "DriverID=FB"}));
    }
    // This is read after the block has closed the screen, so it sees what the screen left on disk.
    QSettings ini(r.settings("BasicConfig.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("BasicConfig/SSenha").toInt(), 0);
    EXPECT_NE(ini.value("BasicConfig/Senha").toString(), "nova senha");
    EXPECT_EQ(ini.value("BasicConfig/DocPath").toString(), r.docs() + "/Tervia/Quillo Algo");
    // A second screen, after the same click, shows the stored password decrypted again.
    TfrmBasicConfig again;
    QTest::mouseClick(again.cxTextEdSenha, Qt::LeftButton);
    EXPECT_EQ(again.cxTextEdSenha->text(), "nova senha");
}

TEST(BasicConfig, AvancadoIsOfferedOnlyWhenSomethingAnswersIt) {
    Roots r;
    TfrmBasicConfigA screen;
    screen.show();
    // isVisible only means something once the screen is shown, which is why show() comes first.
    EXPECT_FALSE(screen.btnAvancado->isVisible());
    int pressed = 0;
    screen.set_iAvancado([&pressed] { ++pressed; });
    // Setting the handler is what makes the button appear; the click then calls it exactly once.
    EXPECT_TRUE(screen.btnAvancado->isVisible());
    screen.btnAvancado->click();
    EXPECT_EQ(pressed, 1);
}

namespace {
// Clicks "IP do Servidor" and, once the chooser shows with its list in, does aChoose in it
// before it closes.
void ChooseServer(TfrmBasicConfig& aScreen, const std::function<void(TfrmMyIPs&)>& aChoose) {
    // lnkIP->click() does not return until the chooser closes, as done being true afterwards
    // shows. The 20 ms poll therefore fires inside that click's own event loop.
    QTimer poll;
    // done keeps aChoose to a single run even if the timer fires again before the window has
    // closed.
    bool done = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TfrmMyIPs* chooser = aScreen.chooser();
        // busy() stays true while the list is being filled, so the choice waits for a complete
        // list.
        if (done || !chooser || !chooser->isVisible() || chooser->busy()) return;
        done = true;
        aChoose(*chooser);
        // A failed expectation inside must not leave the test waiting on the open window.
        if (chooser->isVisible()) chooser->close();
    });
    poll.start(20);
    aScreen.lnkIP->click();
    EXPECT_TRUE(done);
}

// Waits at most 3000 times 10 ms (about 30 s) while processing events. It returns false on timeout
// so the caller's ASSERT fails instead of hanging.
bool WaitIdle(const TfrmMyIPs& aChooser) {
    for (int i = 0; i < 3000 && aChooser.busy(); ++i) QTest::qWait(10);
    return !aChooser.busy();
}
}  // namespace

TEST(BasicConfig, IpDoServidorTakesTheComputerChosenWithOkAndNothingOnCancel) {
    Roots r;
    TfrmBasicConfigA screen;
    screen.set_iNetSource(net_test::SourceOf(net_test::TwoComputers()), "GRUPO");
    screen.show();
    ASSERT_EQ(screen.edtIP->text(), "localhost");
    // A value different from the default shows that Cancel keeps whatever was typed.
    screen.edtIP->setText("10.0.0.9");

    // "Cancelar" leaves the field as it was, whatever was chosen.
    ChooseServer(screen, [](TfrmMyIPs& c) {
        c.chklstIPs->item(0)->setCheckState(Qt::Checked);
        c.btnCancelar->click();
    });
    EXPECT_EQ(screen.edtIP->text(), "10.0.0.9");
    // "OK" takes the computer's address; the chooser is the same at the next opening.
    TfrmMyIPs* first = screen.chooser();
    ChooseServer(screen, [](TfrmMyIPs& c) {
        // Item 0, checked in the cancelled opening, is still selected, because the same chooser
        // object is reused (checked below).
        EXPECT_EQ(c.p_IP(), "127.0.0.1");  // the choice stayed
        c.btnOK->click();
    });
    EXPECT_EQ(screen.edtIP->text(), "127.0.0.1");
    EXPECT_EQ(screen.chooser(), first);
    // A computer that does not resolve gives an empty choice: "localhost".
    ChooseServer(screen, [](TfrmMyIPs& c) {
        c.chklstIPs->item(1)->setCheckState(Qt::Checked);
        c.btnOK->click();
    });
    EXPECT_EQ(screen.edtIP->text(), "localhost");
}

// The test's own smbd: its shares show in the tree, and the server chosen there fills the field.
TEST(BasicConfig, IpDoServidorShowsARealServersSharesAndTakesItsAddress) {
    TestSmbServer server;
    // Without a running test server the rest cannot proceed; the server's own error text is
    // reported.
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    Roots r;
    quillo::TSmbOptions options;
    // The provider is pointed at the test server's port and at the loopback address only.
    options.port = server.port();
    options.servers = {"127.0.0.1"};
    // The workgroup is taken from the provider itself, so the screen searches the same group the
    // server answers for.
    const QString workgroup = quillo::TSmbProvider(options).workgroup();
    TfrmBasicConfigA screen;
    screen.set_iNetSource(
        [options] {
            // Each call builds a new provider set holding one SMB provider with the copied
            // options.
            auto network = std::make_unique<quillo::TNetProviders>();
            network->add(std::make_unique<quillo::TSmbProvider>(options));
            return network;
        },
        workgroup);
    screen.show();
    QStringList listed, shares;
    ChooseServer(screen, [&](TfrmMyIPs& c) {
        for (int i = 0; i < c.chklstIPs->count(); ++i) listed << c.chklstIPs->item(i)->text();
        // Switching to the tree view starts a fill during which the chooser is busy, hence the
        // wait.
        c.rbArvore->click();
        ASSERT_TRUE(WaitIdle(c));
        QTreeWidget& tree = *c.tree()->FTreeIP;
        // Inside this lambda, the name server hides the outer TestSmbServer.
        const auto server =
            tree.findItems("127.0.0.1 (127.0.0.1)", Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(server.size(), 1);
        for (int i = 0; i < server[0]->childCount(); ++i) shares << server[0]->child(i)->text(0);
        tree.scrollToItem(server[0]);
        // The item is scrolled into view first, so that its visual rectangle lies inside the
        // viewport and the click selects it.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                          tree.visualItemRect(server[0]).center());
        c.btnOK->click();
    });
    EXPECT_EQ(listed, QStringList{"127.0.0.1 (127.0.0.1)"});
    // Sorted so the comparison does not depend on the order in which the shares arrive.
    shares.sort();
    // Each share is shown as its UNC path, two spaces, then its comment in parentheses.
    EXPECT_EQ(shares, QStringList({"\\\\127.0.0.1\\Documentos  (Arquivos do escritorio)",
                                   "\\\\127.0.0.1\\Fotos  (Fotos da familia)"}));
    EXPECT_EQ(screen.edtIP->text(), "127.0.0.1");
}

TEST(BasicConfig, ANewDocumentFolderTakesTheFilesAlongAndAsksForARestart) {
    Roots r;
    TfrmBasicConfig screen;
    const QString old = Folders().DataFolder;
    // One file at the top, one in Fotos and one in cep check that subfolders move with their
    // relative paths.
    quillo::test::WriteBytes(old + "/Pessoas.pess", "p");
    QDir().mkpath(old + "/Fotos");
    quillo::test::WriteBytes(old + "/Fotos/a.jpg", "j");
    QDir().mkpath(old + "/cep");
    quillo::test::WriteBytes(old + "/cep/ac.cep", "c");
    QTemporaryDir chosen;
    // The chooser takes this path instead of opening a dialog.
    Questions::setNextFileName(chosen.path());
    screen.lnkPasta->click();
    const QString target = chosen.path() + "/Tervia/Data Manager";
    // After the move, DataFolder ends in "/Tervia/Data Manager" under the chosen path, not in
    // "Quillo Algo" as on a first run.
    EXPECT_EQ(Folders().DataFolder, target);
    EXPECT_EQ(quillo::test::ReadBytes(target + "/Pessoas.pess"), "p");
    EXPECT_EQ(quillo::test::ReadBytes(target + "/Fotos/a.jpg"), "j");
    EXPECT_EQ(quillo::test::ReadBytes(target + "/cep/ac.cep"), "c");
    // The folder changed, so accepting now shows exactly the restart message.
    screen.Aceitar();
    EXPECT_EQ(Questions::shownTexts(),
              QStringList{"É necessário reiniciar a aplicação para as alterações terem efeito."});
    // A cancelled chooser changes nothing.
    screen.lnkPasta->click();
    // The second click gets no path, and DataFolder stays at the target.
    EXPECT_EQ(Folders().DataFolder, target);
}

TEST(AppConfig, DefaultsStoredValuesAndMissingKeys) {
    QTemporaryDir dir;
    // The list order sets the indexes: "Câmera A" is 0 and "Câmera B" is 1.
    const auto cameras = [] { return QStringList{"Câmera A", "Câmera B"}; };
    {
        TfrmAppConfig screen(cameras);
        screen.inicializar(dir.path());  // no document: the screen's defaults
        EXPECT_EQ(screen.descanso(), "Nenhum");
        EXPECT_EQ(screen.tempoParaAtivacao(), QTime(0, 15));
        EXPECT_EQ(screen.maxMailHora(), 1);
        EXPECT_EQ(screen.maxMailDia(), 6);
        EXPECT_FALSE(screen.chkAtivo->isChecked());
        EXPECT_EQ(screen.trkTransparencia->value(), 125);
        // Row 1 of the rest-screen list is "Matrix", as read back below.
        screen.lstDescanso->setCurrentRow(1);
        screen.tmeAtivacao->setTime(QTime(0, 2, 30));
        screen.lstCameras->setCurrentRow(1);
        screen.chkAtivo->setChecked(true);
        screen.trkTransparencia->setValue(200);
        // 500 per hour and 12000 per day are read back by the next screen.
        screen.setMailLimits(500, 12000);
        // p_MatrixAtivo follows the "Ativo" box checked above.
        EXPECT_TRUE(screen.p_MatrixAtivo());
        EXPECT_EQ(screen.cameraIndex(), 1);
    }  // destroying the screen writes the document
    {
        // A new screen over the same folder reads what the destroyed one wrote.
        TfrmAppConfig screen(cameras);
        screen.inicializar(dir.path());
        EXPECT_EQ(screen.descanso(), "Matrix");
        EXPECT_EQ(screen.tempoParaAtivacao(), QTime(0, 2, 30));
        EXPECT_EQ(screen.cameraIndex(), 1);
        EXPECT_TRUE(screen.p_MatrixAtivo());
        EXPECT_EQ(screen.trkTransparencia->value(), 200);
        EXPECT_EQ(screen.maxMailHora(), 500);
        EXPECT_EQ(screen.maxMailDia(), 12000);
    }
    // A document with sections but without these keys, and a rest screen not in the list.
    TIniManager doc(dir.path(), "QuilloApp", ".iniEx");
    // Only one key is left, a rest-screen name that is not in the list.
    doc.Clear();
    doc.WriteKey("Descanso", "Descanco", "Protetor antigo", ktString, "None");
    ASSERT_TRUE(doc.Save("App Config"));
    TfrmAppConfig screen(cameras);
    screen.inicializar(dir.path());
    // An unknown name yields "" rather than the default "Nenhum". Without its key the box comes up
    // checked, unlike the no-document case above, and the mail limits fall back to 1 and 6.
    EXPECT_EQ(screen.descanso(), "");
    EXPECT_TRUE(screen.chkAtivo->isChecked());
    EXPECT_EQ(screen.cameraIndex(), 0);  // the first device
    EXPECT_EQ(screen.maxMailHora(), 1);
    EXPECT_EQ(screen.maxMailDia(), 6);
}

TEST(AppConfig, TheCameraIsTheSameOneForTheSettingsAndTheCaptureWindow) {
    QTemporaryDir dir;
    const QStringList names{"Câmera A", "Câmera B"};
    {
        TfrmAppConfig screen([&] { return names; });
        screen.inicializar(dir.path());
        screen.lstCameras->setCurrentRow(1);
        // The raw pointer is kept before ownership moves into the capture window, to read what was
        // started.
        auto fed = std::make_unique<TFedFrameSource>(names);
        TFedFrameSource* source = fed.get();
        TfrmCamCap capture(nullptr, std::move(fed));
        // The capture window opens on the row the settings chose, and Ligar starts that device.
        EXPECT_EQ(capture.lstCameras->currentRow(), 1);
        capture.Ligar();
        EXPECT_EQ(source->started, QList<int>{1});
        // Chosen in the capture window, it is the settings' camera too, and is stored.
        capture.lstCameras->setCurrentRow(0);
        EXPECT_EQ(screen.lstCameras->currentRow(), 0);
        EXPECT_EQ(screen.cameraIndex(), 0);
    }
    TIniManager doc(dir.path(), "QuilloApp", ".iniEx");
    // The choice is stored by device name, not by index.
    EXPECT_EQ(doc.ReadKey("Descanso", "Atual", "CamCap", "", ktString)->p_Value().toString(),
              "Câmera A");
}

TEST(AppConfig, TheRestPageShowsTheIdleTimeAndHandsOverItsSettings) {
    // The scoped clock makes idle time come from now, which the test advances by hand.
    QDateTime now(QDate(2026, 12, 17), QTime(1, 0));
    quillo::ScopedClock clock([&] { return now; });
    quillo::StartIdleWatch();  // offscreen: the program's own input
    TfrmAppConfig screen({});
    screen.pgcMain->setCurrentIndex(1);
    screen.show();
    // The key press counts as input, so idle time starts at the current now.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(&screen, &key);
    // 75 seconds later the label should read 00:01:15 (hh:mm:ss); it is given up to 3 s to
    // refresh.
    now = now.addSecs(75);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.lblOcioso->text() == "00:01:15"; }, 3000))
        << screen.lblOcioso->text().toStdString();

    screen.lstDescanso->setCurrentRow(1);
    screen.chkAtivo->setChecked(true);
    screen.tmeAtivacao->setTime(QTime(0, 1, 0));
    screen.tmeLimpeza->setTime(QTime(0, 0, 30));
    screen.tmeMensagem->setTime(QTime(0, 1, 0));
    screen.trkTransparencia->setValue(180);
    const TRestSettings rest = screen.restSettings();
    EXPECT_EQ(rest.Descanso, "Matrix");
    EXPECT_TRUE(rest.Ativo);
    // The 0:01:00 activation time gives 60 seconds.
    EXPECT_EQ(rest.ActivationSeconds(), 60);
    EXPECT_EQ(rest.TempoParaLimpesa, QTime(0, 0, 30));
    EXPECT_EQ(rest.TempoParaMensagem, QTime(0, 1, 0));
    EXPECT_EQ(rest.TransparenciaJanela, 180);
}

TEST(AppConfig, ReminderSettingsHoldAtOnceAndAreSavedForTheSendingWithTheProgramClosed) {
    QTemporaryDir dir;
    // The global Reminders() starts this test from default settings.
    quillo::ScopedReminderSettings restore(quillo::TReminderSettings{});
    TfrmAppConfig screen([] { return QStringList(); });
    screen.inicializar(dir.path());
    EXPECT_EQ(screen.cbbLembrarAntes->currentIndex(), 0);
    EXPECT_TRUE(screen.chkResumo->isChecked());
    EXPECT_TRUE(screen.chkNaoEnviar->isChecked());
    // Quiet hours default from 22:00 to 08:00, spanning midnight.
    EXPECT_EQ(screen.tmeNaoEnviarDe->time(), QTime(22, 0));
    EXPECT_EQ(screen.tmeNaoEnviarAte->time(), QTime(8, 0));
    int changes = 0;
    QObject::connect(&screen, &TfrmAppConfig::reminderSettingsChanged, [&] { ++changes; });
    screen.cbbLembrarAntes->setCurrentIndex(1);
    screen.chkResumo->setChecked(false);
    screen.tmeNaoEnviarDe->setTime(QTime(21, 0));
    // Each of the three edits emits the change signal exactly once.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(quillo::Reminders().courtesyDays, 1);
    EXPECT_FALSE(quillo::Reminders().digest);
    EXPECT_EQ(quillo::Reminders().quiet.from, QTime(21, 0));
    // Already in the document, as another program reads it.
    quillo::Reminders() = quillo::TReminderSettings{};
    quillo::LoadReminderSettings(dir.path());
    EXPECT_EQ(quillo::Reminders().courtesyDays, 1);
    EXPECT_FALSE(quillo::Reminders().digest);
    EXPECT_TRUE(quillo::Reminders().quiet.on);
    EXPECT_EQ(quillo::Reminders().quiet.from, QTime(21, 0));
}

// "Enviar lembretes mesmo com o programa fechado": the timer of quillo-remind goes into the
// user's systemd folder and is enabled, or goes away; without systemd the box stays off.
TEST(AppConfig, TheReminderSettingInstallsTheTimerOrSaysWhyNot) {
    QTemporaryDir dir;
    TfrmAppConfig screen([] { return QStringList(); });
    TReminderTimer::Options& o = screen.reminderTimerOptions();
    o.unitFolder = dir.filePath("systemd/user");
    o.program = QCoreApplication::applicationFilePath();  // a program that is there
    // false lets the fake answer as a working user systemd; true further down makes it report
    // none.
    o.systemctl = quillo::test::FakeSystemctl(dir.path(), false);
    screen.inicializar(dir.path());
    EXPECT_FALSE(screen.chkLembretesFechado->isChecked());

    // Checking the box writes the timer unit and enables it at once through systemctl.
    screen.chkLembretesFechado->click();
    EXPECT_TRUE(screen.chkLembretesFechado->isChecked());
    EXPECT_TRUE(QFile::exists(o.unitFolder + "/quillo-remind.timer"));
    EXPECT_TRUE(quillo::test::FakeSystemctlCalls(dir.path())
                    .contains("--user enable --now quillo-remind.timer"));
    EXPECT_TRUE(screen.lblLembretes->text().contains("a cada 15 minutos"));
    {
        // A new screen with the same options finds the timer installed and starts checked.
        TfrmAppConfig again([] { return QStringList(); });
        again.reminderTimerOptions() = o;
        again.inicializar(dir.path());
        EXPECT_TRUE(again.chkLembretesFechado->isChecked());
    }
    // Unchecking removes the timer unit.
    screen.chkLembretesFechado->click();
    EXPECT_FALSE(screen.chkLembretesFechado->isChecked());
    EXPECT_FALSE(QFile::exists(o.unitFolder + "/quillo-remind.timer"));

    QTemporaryDir none;
    o.systemctl = quillo::test::FakeSystemctl(none.path(), true);
    // With no user systemd the click leaves the box unchecked, writes no service unit and explains
    // why in the label.
    screen.chkLembretesFechado->click();
    EXPECT_FALSE(screen.chkLembretesFechado->isChecked());
    EXPECT_FALSE(QFile::exists(o.unitFolder + "/quillo-remind.service"));
    EXPECT_TRUE(screen.lblLembretes->text().contains("Sem systemd do usuário"))
        << screen.lblLembretes->text().toStdString();
}

TEST(About, TheProjectNameRunsInFromTheRightAndRestsWhole) {
    TfrmSobreA about;
    about.show();
    // Setting the name starts it at a positive indent, which then shrinks.
    about.set_p_Project("Quillo Algo");
    EXPECT_GT(about.lblProject->indent(), 0);
    // Every step shows the whole name, only further right; it comes to rest at the left.
    int last = about.lblProject->indent();
    // Each poll checks the full text and a non-increasing indent, and stops when the indent
    // reaches 0, within 5 s.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            EXPECT_EQ(about.lblProject->text(), "Quillo Algo");
            EXPECT_LE(about.lblProject->indent(), last);
            last = about.lblProject->indent();
            return last == 0;
        },
        5000));
}

namespace {
// Stands in for the desktop: records the pages it is asked to open.
class DownloadPages : public QObject {
    Q_OBJECT
  public:
    // Registered for https, so opening a page calls open() instead of a browser. The destructor
    // unregisters it so later code is unaffected.
    DownloadPages() { QDesktopServices::setUrlHandler("https", this, "open"); }
    ~DownloadPages() override { QDesktopServices::unsetUrlHandler("https"); }
    QStringList urls;
  public Q_SLOTS:
    // The slot's name must match the "open" given to setUrlHandler.
    void open(const QUrl& aUrl) { urls << aUrl.toString(); }
};
}  // namespace

TEST(About, UpdateShowsTheVersionTheServerOffersAndOpensItsDownloadPage) {
    // Headless for this test only; it is switched back off at the end.
    Questions::setHeadless(true);
    TestFtpServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    QTemporaryDir app;
    TfrmSobreA about;
    about.set_p_UpdateFolder(app.path());
    EXPECT_TRUE(about.btnAtualizar->isVisibleTo(&about));
    about.btnAtualizar->click();  // no server set: nothing is asked
    EXPECT_TRUE(about.lblAtualizacao->text().contains(QString::fromUtf8("não configurado")));

    quillo::TUpdateSettings s;
    s.servidor = QStringLiteral("127.0.0.1:%1").arg(server.port());
    s.usuario = TestFtpServer::user();
    s.senha = TestFtpServer::password();
    s.paginaDownload = QStringLiteral("https://www.exemplo.com.br/baixar");
    // Written after the first click, so only the later clicks read the server settings.
    ASSERT_TRUE(quillo::WriteUpdateSettings(app.filePath("ApresentaA.ini"), s));
    // Two rounds: "99.1" with CRLF, which should count as newer, then the program's own version,
    // which means up to date.
    for (const QByteArray& version : {QByteArray("99.1\r\n"), quillo::FileVersionText().toUtf8()}) {
        QFile f(server.folder() + "/version.upd");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(version);
        f.close();
        // A new recorder each round, so urls holds only that round's pages.
        DownloadPages pages;
        about.btnAtualizar->click();
        // The button is disabled while checking and re-enabled when done, which ends the wait (up
        // to 15 s).
        ASSERT_TRUE(QTest::qWaitFor([&] { return about.btnAtualizar->isEnabled(); }, 15000));
        if (version.startsWith("99.1")) {
            EXPECT_EQ(about.lblAtualizacao->text(), "Versão disponível para UPDATE: 99.1");
            EXPECT_EQ(pages.urls, QStringList{"https://www.exemplo.com.br/baixar"});
        } else {
            EXPECT_EQ(about.lblAtualizacao->text(), QString::fromUtf8("Você está atualizado."));
            EXPECT_TRUE(pages.urls.isEmpty());
        }
    }
    Questions::setHeadless(false);
}

TEST(Splash, ProgressAndPlayButtons) {
    TformSplash splash;
    splash.show();
    splash.ShowButtons(true);
    // After 70 and then 150 the bar reads 70, so the second increment is not added.
    splash.IncProgress(70);
    splash.IncProgress(150);
    EXPECT_EQ(splash.SplashProgress->value(), 70);
    splash.btnStop->click();
    // Stop sets the state to btcStoped and the status text to "Parado.".
    EXPECT_EQ(splash.p_PlayStatus(), btcStoped);
    EXPECT_EQ(splash.SplashPlayStatus->text(), "Parado.");
    splash.btnPausePlay->click();  // after "Stop" nothing happens
    EXPECT_EQ(splash.p_PlayStatus(), btcStoped);
    // Each new line goes on top: the newest comes first.
    splash.AddInfo("primeira");
    splash.AddInfo("segunda");
    EXPECT_EQ(splash.SplashMemo->toPlainText(), "segunda\nprimeira");
}

#include "SettingsTest.moc"
