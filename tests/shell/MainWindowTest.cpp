// The main window: start-up on a clean machine, geometry, control panel, tray and shutdown.
#include "AppSettingsScreen.h"
#include "DashboardScreen.h"
#include "Document.h"
#include "Globals.h"
#include "Identity.h"
#include "LendingMainWindow.h"
#include "LocalEndpoint.h"
#include "MailQuotaCalendar.h"
#include "MailSettings.h"
#include "MessagesScreen.h"
#include "NotesScreen.h"
#include "ProfileStore.h"
#include "Questions.h"
#include "Registers.h"
#include "RegistrationPanel.h"
#include "Secrets.h"
#include "ShellMachine.h"
#include "SignInHub.h"
#include "SignInPanel.h"
#include "SignInState.h"
#include "SmtpSettings.h"
#include "SuggestionsScreen.h"
#include "TestSupport.h"
#include "TrayIcon.h"
#include "WindowSessions.h"
#include "WizardPages.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using quillo::AppID;
using quillo::CrashReportShown;
using quillo::Mail;
using quillo::SignedIn;
using quillo::SignedInLogin;
using quillo::UserFolder;

namespace {
// Returns nullptr only when FindSessionByName gives a negative index; otherwise it returns
// whatever p_Session() holds after the lookup, so this helper relies on the lookup leaving the
// found session current.
TWinSession* Session(TfrmPrincipal& w, const QString& aName) {
    return w.sessionManager()->FindSessionByName(aName) >= 0 ? w.sessionManager()->p_Session()
                                                             : nullptr;
}
}  // namespace

namespace {
// The program started on a clean machine, its wizard up.
struct FirstStart {
    // Each test built on this fixture therefore begins just after FormCreate on an empty Machine.
    // As the tests below show, the wizard is then up, the window is locked and the crash flag is
    // raised.
    FirstStart() { w.FormCreate(); }
    // Reads Crash.ini from disk on every call, so it sees the flag as last written. A missing key
    // reads as 0.
    int crashed() const {
        return QSettings(m.app("Crash.ini"), QSettings::IniFormat).value("Crash/Crashed").toInt();
    }
    // Declared before w on purpose: members are built in declaration order, so m.options() is
    // ready when w is constructed, and w is destroyed before m.
    Machine m;
    TfrmPrincipalA w{m.options()};
};
}  // namespace

// One FormCreate on an empty Machine must lay out the whole folder tree, mark the first run and
// raise the crash flag before anything else runs.
TEST(MainWindow, FirstStartCreatesTheFoldersAndRaisesTheCrashFlag) {
    FirstStart s;
    const QString docs = s.m.dir.filePath("docs");
    // Three roots are covered: the per-user documents tree under "docs", the shared "pub" tree and
    // the "common" locales folder. The streamed path names the folder that is missing when a check
    // fails.
    for (const QString& folder :
         {docs + "/Tervia/Apps/Quillo Algo", docs + "/Tervia/Quillo Algo",
          docs + "/Tervia/Quillo Algo/Mess", docs + "/Tervia/Quillo Algo/Email",
          docs + "/Tervia/Quillo Algo/FControle", docs + "/Tervia/Quillo Algo/Fotos",
          docs + "/Tervia/Data Manager/cep", s.m.dir.filePath("pub/Tervia"),
          s.m.dir.filePath("pub/Tervia/Data Manager/cep"),
          s.m.dir.filePath("common/Tervia/locales")})
        EXPECT_TRUE(QDir(folder).exists()) << folder.toStdString();
    QSettings crash(s.m.app("Crash.ini"), QSettings::IniFormat);
    EXPECT_EQ(crash.value("Crash/First").toInt(), 1);
    // Crashed stays 1 for as long as the program runs. Only an orderly exit sets it back to 0, as
    // the Fechar e Sair test shows, so a 1 found at start-up means the last run did not end
    // properly.
    EXPECT_EQ(crash.value("Crash/Crashed").toInt(), 1);
    // The flag is raised on this very start, so no crash report may appear for it.
    EXPECT_FALSE(CrashReportShown);
    EXPECT_EQ(s.w.windowTitle(), "Tervia System BR - Quillo Algo");
    // The postal-code seed came from beside the program.
    EXPECT_TRUE(QFile::exists(s.m.dir.filePath("pub/Tervia/Data Manager/cep/ac.cep")));
    // Every test that keeps the window ends it through this call. A plain close would only hide
    // it, as the close-box test shows.
    s.w.PrepareClose("Can");
}

TEST(MainWindow, FirstStartLocksTheWindowUntilTheWizardIsFinished) {
    FirstStart s;
    // No user store yet: locked, with the wizard up.
    EXPECT_TRUE(s.w.p_Locked());
    // ASSERT rather than EXPECT: without a wizard the rest of the test has nothing to check.
    ASSERT_NE(s.w.wizardWindow(), nullptr);
    EXPECT_FALSE(s.w.centralWidget()->isEnabled());
    // Calling WizardFinish directly skips the wizard pages. Tests that only need an unlocked
    // window use it for that reason.
    s.w.WizardFinish();
    EXPECT_FALSE(s.w.p_Locked());
    EXPECT_TRUE(s.w.centralWidget()->isEnabled());
    s.w.PrepareClose("Can");
}

TEST(MainWindow, ComeceAquiPutsAwayAndBringsBackTheStartPanelAlsoForAScreenReader) {
    // A screen reader toggles the check box of the menu bar through its accessible action,
    // which never clicks it; the panel follows that as it follows a click.
    FirstStart s;
    s.w.WizardFinish();
    // Shown so that the toolbar button and the dock exist as on screen. The isHidden checks then
    // reflect the toggles, not a window that was never shown.
    s.w.show();
    // The toolbar builds a button for the action. qobject_cast yields null if that widget is not a
    // QToolButton, and the ASSERT below stops the test in that case.
    auto* button =
        qobject_cast<QToolButton*>(s.w.DockPanelMenu->widgetForAction(s.w.actComeceAqui));
    ASSERT_NE(button, nullptr);
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(reader->actionInterface(), nullptr);
    // The toggle action must be offered; otherwise doAction below would do nothing and the checks
    // after it would fail for the wrong reason.
    ASSERT_TRUE(reader->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::toggleAction()));
    EXPECT_FALSE(s.w.DockPanelUtils->isHidden());
    reader->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(s.w.DockPanelUtils->isHidden());
    EXPECT_FALSE(s.w.actComeceAqui->isChecked());
    reader->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(s.w.DockPanelUtils->isHidden());
    EXPECT_TRUE(s.w.actComeceAqui->isChecked());
    button->click();  // the mouse, as before
    EXPECT_TRUE(s.w.DockPanelUtils->isHidden());
    EXPECT_FALSE(button->isChecked());
    button->click();
    EXPECT_FALSE(s.w.DockPanelUtils->isHidden());
    // Closing the dock itself, not using the menu, must also untick the box, so all three ways of
    // hiding the panel keep the box and the panel in step.
    s.w.DockPanelUtils->close();  // its own close box unticks the box
    EXPECT_FALSE(button->isChecked());
    s.w.PrepareClose("Can");
}

TEST(MainWindow, TheSessionPrincipalStartsWithTheDashboardThatCannotClose) {
    FirstStart s;
    TWinSession* principal = Session(s.w, "Principal");
    ASSERT_NE(principal, nullptr);
    // Compared with 1u because the container's size is unsigned. Exactly one button means the
    // dashboard is the only screen opened at start-up.
    ASSERT_EQ(principal->buttons().size(), 1u);
    EXPECT_EQ(principal->buttons()[0]->p_Name(), "Apresentação");
    // iCanClose false keeps the dashboard from being closed, so the Principal session never ends
    // up empty.
    EXPECT_FALSE(principal->buttons()[0]->iCanClose());
    s.w.PrepareClose("Can");
}

TEST(MainWindow, TheControlPanelOpenedTwiceHasOneSessionWithOneButtonPerScreen) {
    FirstStart s;
    s.w.WizardFinish();
    // Called twice on purpose: the second call must reuse the existing session, not add a second
    // one or duplicate its buttons.
    s.w.dockControlPanel();
    s.w.dockControlPanel();
    TWinSession* panel = Session(s.w, "Painel de Controle");
    ASSERT_NE(panel, nullptr);
    QStringList captions;
    for (const auto& b : panel->buttons()) captions << b->p_Name();
    // The list is compared as a whole, so the order of the buttons counts as well as their
    // captions.
    EXPECT_EQ(captions, (QStringList{"Alertas", "Conexão", "SMTP Config", "Sobre", "Anotações",
                                     "Sugestões", "App config"}));
    // Two sessions: Principal and the control panel. A duplicate from the second call would make
    // this 3.
    EXPECT_EQ(s.w.sessionManager()->sessions().size(), 2u);
    s.w.PrepareClose("Can");
}

TEST(MainWindow, TheControlPanelsAnotacoesAndSugestoesAreTheRealWindows) {
    FirstStart s;
    s.w.WizardFinish();
    s.w.dockControlPanel();
    TWinSession* panel = Session(s.w, "Painel de Controle");
    ASSERT_NE(panel, nullptr);
    TfrmNotes* notes = nullptr;
    for (const auto& b : panel->buttons())
        if (b->p_Name() == "Anotações") notes = qobject_cast<TfrmNotes*>(b->iForm());
    ASSERT_NE(notes, nullptr);
    TfrmSugestoes* sugestoes = nullptr;
    for (const auto& b : panel->buttons())
        if (b->p_Name() == "Sugestões") sugestoes = qobject_cast<TfrmSugestoes*>(b->iForm());
    ASSERT_NE(sugestoes, nullptr);
    EXPECT_TRUE(sugestoes->initiated());
    EXPECT_TRUE(notes->initiated());
    // The notes screen must be set up with the program's data folder and project name, not left
    // with defaults.
    EXPECT_EQ(notes->p_Path(), quillo::Folders().DataFolder);
    EXPECT_EQ(notes->p_Project(), "Quillo Algo");
    s.w.PrepareClose("Can");
}

TEST(MainWindow, TheDashboardsBonusOpensTheMessagesScreenInPrincipalOnce) {
    FirstStart s;
    s.w.WizardFinish();
    ASSERT_NE(s.w.dashboard(), nullptr);
    // The shown-texts record is cleared first, so the check below sees only messages raised by the
    // two clicks.
    Questions::clearShownTexts();
    s.w.dashboard()->btnBonus->click();
    // A second click must bring back the open screen, not open another one; the loop below counts
    // the buttons named Bonus to prove it.
    s.w.dashboard()->btnBonus->click();
    EXPECT_TRUE(Questions::shownTexts().isEmpty())
        << Questions::shownTexts().join('|').toStdString();
    TWinSession* principal = Session(s.w, "Principal");
    ASSERT_NE(principal, nullptr);
    int bonus = 0;
    for (const auto& b : principal->buttons()) {
        if (b->p_Name() != "Bonus") continue;
        ++bonus;
        EXPECT_NE(qobject_cast<TfrmBonus*>(b->iForm()), nullptr);
        // The screen must not only exist but be visible after the clicks.
        EXPECT_TRUE(b->iForm()->isVisible());
        EXPECT_EQ(b->iButton()->toolTip(), "Bonus Controle de ligações");
    }
    EXPECT_EQ(bonus, 1);
    s.w.PrepareClose("Can");
}

TEST(MainWindow, TheCloseBoxHidesTheWindowAndTheProgramGoesOn) {
    FirstStart s;
    s.w.WizardFinish();
    s.w.show();
    // The close box only hides the window: the close is refused ("No"), the window is not marked
    // closed and the crash flag stays raised because the program is still running.
    s.w.close();
    EXPECT_EQ(s.w.p_CanClose(), "No");
    EXPECT_FALSE(s.w.p_Closed());
    EXPECT_EQ(s.crashed(), 1);
    s.w.PrepareClose("Can");
}

TEST(MainWindow, FecharESairEndsInOrderAndLowersTheCrashFlag) {
    Machine m;
    {
        TfrmPrincipalA w(m.options());
        w.FormCreate();
        w.WizardFinish();
        w.dockControlPanel();
        w.show();
        // The tray's Fechar e Sair works like the window's own action. The log lines show the
        // shutdown begins with "Finalizando.." and ends with the bonus screen, with the app config
        // screen closed along the way.
        w.tray()->actTrayFecharSair->trigger();
        EXPECT_TRUE(w.p_Closed());
        EXPECT_EQ(w.closeLines().first(), "Finalizando..");
        EXPECT_EQ(w.closeLines().last(), "Fechou frmBonus");
        EXPECT_TRUE(w.closeLines().contains("Fechou AppConfig"));
    }
    // After an orderly exit the flag is back to 0, so the next start does not treat this run as a
    // crash.
    EXPECT_EQ(QSettings(m.app("Crash.ini"), QSettings::IniFormat).value("Crash/Crashed").toInt(),
              0);
    // These three files are written at exit. The stored window place checked in the tests below
    // lives in AppPrinc.iniEx.
    EXPECT_TRUE(QFile::exists(m.app("AppPrinc.iniEx")));
    EXPECT_TRUE(QFile::exists(m.app("QuilloApp.iniEx")));
    EXPECT_TRUE(QFile::exists(m.app("BasicConfig.ini")));
}

namespace {
// Writes the four keys as integers under the "Principal" section, as a previous run would have
// left them. The ASSERT in this void helper returns only from the helper; the calling test still
// continues.
void StorePlace(const Machine& m, int aWidth, int aHeight, int aTop, int aLeft) {
    TIniManager princ(m.app(), "AppPrinc", ".iniEx");
    for (auto [key, value] :
         {std::pair{"Width", aWidth}, {"Height", aHeight}, {"Top", aTop}, {"Left", aLeft}})
        princ.WriteKey("Principal", key, value, ktInt, "None");
    ASSERT_TRUE(princ.Save("Form principal INI"));
}
// Reads the key back as a string with "0" as the default, so a missing key compares as "0" and not
// as empty.
QString StoredKey(const Machine& m, const char* aKey) {
    TIniManager stored(m.app(), "AppPrinc", ".iniEx");
    return stored.ReadKey("Principal", aKey, "None", "0", ktString)->p_Value().toString();
}
}  // namespace

TEST(MainWindow, AStoredPlaceIsRaisedToTheMinimumsAndTheLastPlaceIsStoredAtExit) {
    Machine m;
    // Worked case: 800x600 lies below the minimums and is raised to 950x729. Top -20 would put the
    // window partly off the top edge and becomes 0, while Left 30 is kept, giving QRect(30, 0,
    // 950, 729).
    StorePlace(m, 800, 600, -20, 30);
    {
        TfrmPrincipalA w(m.options());
        w.FormCreate();
        w.WizardFinish();
        EXPECT_EQ(w.size(), QSize(950, 729));
        EXPECT_EQ(w.rememberedGeometry(), QRect(30, 0, 950, 729));
        // The size at exit is what gets stored: Width becomes 1000. Top stays at the corrected 0,
        // not the -20 that was stored before.
        w.resize(1000, 760);
        w.actFecharSair->trigger();
    }
    EXPECT_EQ(StoredKey(m, "Width"), "1000");
    EXPECT_EQ(StoredKey(m, "Top"), "0");
}

TEST(MainWindow, AMaximisedSessionKeepsTheStoredPlace) {
    Machine m;
    // A place that already meets the minimums, so any change to Width would come only from the
    // maximised state.
    StorePlace(m, 1000, 760, 0, 30);
    {
        TfrmPrincipalA w(m.options());
        w.FormCreate();
        w.WizardFinish();
        w.showMaximized();
        // Waits briefly so the maximised state is applied before p_Maximized is read.
        QTest::qWait(50);
        EXPECT_TRUE(w.p_Maximized());
        w.actFecharSair->trigger();
    }
    // Exiting while maximised keeps the stored width of 1000 instead of saving the maximised size.
    EXPECT_EQ(StoredKey(m, "Width"), "1000");
}

TEST(MainWindow, HiddenSessionsMenuIsOfferedOnlyWhileASessionIsHidden) {
    Machine m;
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    w.WizardFinish();
    w.dockControlPanel();
    // With no hidden session the hidden-sessions button is off; the open-windows button is on
    // because sessions exist.
    EXPECT_FALSE(w.btnSessoesEscondidas->isEnabled());
    EXPECT_TRUE(w.btnJanelasAbertas->isEnabled());

    int panel = -1;
    for (int i = 0; i < w.SessionBar->count(); ++i)
        if (w.SessionBar->tabText(i) == "Painel de Controle") panel = i;
    ASSERT_GE(panel, 0);
    // Emitting tabCloseRequested stands in for the tab's close box. It hides the session, which is
    // what enables the button.
    Q_EMIT w.SessionBar->tabCloseRequested(panel);
    EXPECT_TRUE(w.btnSessoesEscondidas->isEnabled());

    QList<QAction*> shown;
    // Only visible actions count: the menu may also hold actions for sessions that are not hidden,
    // and those are kept invisible.
    for (QAction* a : w.popupHidenSessions->actions())
        if (a->isVisible()) shown << a;
    ASSERT_EQ(shown.size(), 1);
    // Triggering the single entry brings the session back, so no session is hidden and the button
    // goes off again.
    shown.first()->trigger();
    EXPECT_FALSE(w.btnSessoesEscondidas->isEnabled());
    w.PrepareClose("Can");
}

TEST(MainWindow, MailLimitsFollowTheSmtpPreset) {
    struct Case {
        int preset, perHour, perDay;
    };
    // Preset to limits, per hour and per day: 0 gives 1 and 6, 3 gives 500 and 12000, and 5 gives
    // 0 and 0.
    for (const Case& c : {Case{0, 1, 6}, Case{3, 500, 12000}, Case{5, 0, 0}}) {
        // A fresh Machine for each case, so one case's settings cannot reach the next.
        Machine m;
        // The temporary QSettings writes the value to disk when it is destroyed at the end of this
        // statement, before the window reads the file.
        QSettings(m.app("SMTPConfig.ini"), QSettings::IniFormat)
            .setValue("Geral/SMTPType", c.preset);
        TfrmPrincipalA w(m.options());
        w.FormCreate();
        EXPECT_EQ(w.appConfig()->maxMailHora(), c.perHour) << c.preset;
        EXPECT_EQ(w.appConfig()->maxMailDia(), c.perDay) << c.preset;
        // The calendar of the registers must get the same limits as the app config, so both places
        // enforce the same quota.
        EXPECT_EQ(w.registers()->calendar().p_MaxEmailHora(), c.perHour);
        EXPECT_EQ(w.registers()->calendar().p_MaxEmailDia(), c.perDay);
        w.PrepareClose("Can");
    }
}

TEST(MainWindow, PostalCodesAreSeededOnlyWhenMissing) {
    Machine m;
    const QString cep = m.dir.filePath("pub/Tervia/Data Manager/cep");
    QDir().mkpath(cep);
    // A postal-code file that already exists with other content must not be overwritten.
    quillo::test::WriteBytes(cep + "/ac.cep", "meu");
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    EXPECT_EQ(quillo::test::ReadBytes(cep + "/ac.cep"), "meu");
    // Exactly one file: the existing one, with no other seed files added beside it, so the seed is
    // skipped as a whole and not merged file by file.
    EXPECT_EQ(QDir(cep).entryList(QDir::Files).size(), 1);
    w.PrepareClose("Can");
}

TEST(MainWindowDeathTest, AnOperatingSystemErrorEndsTheProgramWithCodeZero) {
    // The threadsafe style runs the death test by starting the test binary again instead of
    // forking a process that already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Machine m;
    TfrmPrincipalA w(m.options());
    // This text must end the process with code 0. The empty pattern accepts any output on stderr.
    EXPECT_EXIT(w.OnException("Erro do Sistem Operacional: código 5"), testing::ExitedWithCode(0),
                "");
    // Any other text neither shows the message nor ends or closes anything.
    Questions::clearShownTexts();
    w.OnException("Outra exceção qualquer");
    EXPECT_TRUE(Questions::shownTexts().isEmpty())
        << Questions::shownTexts().join('|').toStdString();
    EXPECT_FALSE(w.p_Closed());
    EXPECT_FALSE(w.p_ShutDown());
}

namespace {
// From the welcome page, past the accepted terms, to the user page.
void ToUserPage(TfrmPrincipalA& w) {
    // Assumes the wizard is on the welcome page. The terms are ticked between the two clicks
    // because Avançar stays off on the terms page until it gets an answer.
    TfrmWizard& wizard = *w.wizardWindow();
    wizard.btnAvancar->click();
    w.wizardFlow()->termsPage()->chkAceito->setChecked(true);
    wizard.btnAvancar->click();
}

// The company field always gets the same value. EmailLeft stands for leaving the e-mail field, the
// step that fills in the user name (see the check on edtUserName further down).
void FillUser(TfrmUserPage& aPage, const QString& aNome, const QString& aEmail) {
    aPage.edtNome->setText(aNome);
    aPage.edtEmpresa->setText("CASA");
    aPage.edtEmail->setText(aEmail);
    aPage.EmailLeft();
}

// Checks all four wizard buttons at once, so every page state is checked fully and not one button
// at a time.
void Visible(TfrmWizard& w, bool aCancel, bool aBack, bool aNext, bool aFinish) {
    EXPECT_EQ(w.btnCancelar->isVisible(), aCancel);
    EXPECT_EQ(w.btnRetroceder->isVisible(), aBack);
    EXPECT_EQ(w.btnAvancar->isVisible(), aNext);
    EXPECT_EQ(w.btnFinaizar->isVisible(), aFinish);
}
}  // namespace

TEST(FirstRunWizard, CancellingOnTheWelcomeOrTheTermsPageEndsTheProgram) {
    for (bool onTerms : {false, true}) {
        Machine m;
        TfrmPrincipalA w(m.options());
        w.FormCreate();
        ASSERT_NE(w.wizardWindow(), nullptr);
        // A QPointer, so the test can see the wizard being deleted without holding a dangling
        // pointer.
        QPointer<TfrmWizard> wizard = w.wizardWindow();
        EXPECT_EQ(wizard->lblInfo->text(), "Bem vindo à Tervia System BR");
        Visible(*wizard, true, false, true, false);
        if (onTerms) {
            wizard->btnAvancar->click();
            EXPECT_EQ(wizard->lblInfo->text(), "Política de privacidade");
            Visible(*wizard, true, true, true, false);
        }
        wizard->btnCancelar->click();
        EXPECT_TRUE(w.p_Closed());
        EXPECT_TRUE(w.p_ShutDown());
        EXPECT_TRUE(w.p_Cancelar());
        // The wizard was pressed in its own handler: it goes when that handler is over.
        ASSERT_FALSE(wizard.isNull());
        EXPECT_FALSE(wizard->isVisible());
        // Runs the pending deferred deletes, which is where a deleteLater requested during the
        // click takes effect.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(wizard.isNull());
        // Cancelling here is an orderly end, so the crash flag is lowered as it is by Fechar e
        // Sair.
        EXPECT_EQ(
            QSettings(m.app("Crash.ini"), QSettings::IniFormat).value("Crash/Crashed").toInt(), 0);
    }
}

TEST(FirstRunWizard, TheTermsPageGoesOnOnlyOnceAccepted) {
    Machine m;
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    TfrmWizard& wizard = *w.wizardWindow();
    wizard.show();
    // Pressed twice in a row from the welcome page: the second press finds "Avançar" off.
    wizard.btnAvancar->click();
    wizard.btnAvancar->click();
    // "Info" is the terms page: the first click moved there, and the second found Avançar already
    // off and did nothing.
    EXPECT_EQ(wizard.iPaginas().p_Alias(), "Info");
    EXPECT_FALSE(wizard.btnAvancar->isEnabled());
    EXPECT_FALSE(w.p_Cancelar());
    w.wizardFlow()->termsPage()->chkAceito->setChecked(true);
    EXPECT_TRUE(wizard.btnAvancar->isEnabled());
    w.wizardFlow()->termsPage()->chkAceito->setChecked(false);
    EXPECT_FALSE(wizard.btnAvancar->isEnabled());
    // A refusal is an answer too, and the two answers exclude each other.
    w.wizardFlow()->termsPage()->chkNaoAceito->setChecked(true);
    EXPECT_TRUE(wizard.btnAvancar->isEnabled());
    // Ticking Aceito clears Não aceito, so the page never holds both answers at once.
    w.wizardFlow()->termsPage()->chkAceito->setChecked(true);
    EXPECT_FALSE(w.wizardFlow()->termsPage()->chkNaoAceito->isChecked());
    w.wizardFlow()->termsPage()->chkAceito->setChecked(false);
    // Back on the welcome page "Avançar" works again; accepted, the terms lead to the user page.
    wizard.btnRetroceder->click();
    EXPECT_EQ(wizard.iPaginas().p_Alias(), "Welcome");
    EXPECT_TRUE(wizard.btnAvancar->isEnabled());
    wizard.btnAvancar->click();
    w.wizardFlow()->termsPage()->chkAceito->setChecked(true);
    wizard.btnAvancar->click();
    EXPECT_EQ(wizard.iPaginas().p_Alias(), "userInfo");
    EXPECT_TRUE(wizard.btnAvancar->isEnabled());
    EXPECT_FALSE(w.p_Closed());
    w.PrepareClose("Can");
}

TEST(FirstRunWizard, AnAbandonedWizardComesBackAtTheNextStart) {
    Machine m;
    {
        TfrmPrincipalA w(m.options());
        w.FormCreate();
        TfrmWizard& wizard = *w.wizardWindow();
        ToUserPage(w);
        // The user page refuses to go on while empty; the later test shows that it also says so in
        // a message.
        wizard.btnAvancar->click();  // nothing filled in: the page stays
        EXPECT_EQ(wizard.iPaginas().p_Alias(), "userInfo");
        // Back to the terms page, where Cancelar is visible again.
        wizard.btnRetroceder->click();
        ASSERT_TRUE(wizard.btnCancelar->isVisible());
        wizard.btnCancelar->click();
        ASSERT_TRUE(w.p_ShutDown());
    }
    // Filled in, then abandoned all the same.
    {
        TfrmPrincipalA w(m.options());
        w.FormCreate();
        // Each start must still show the wizard. The streamed text is printed only on failure and
        // names the fault: the earlier abandoned run was counted as a finished first run.
        ASSERT_NE(w.wizardWindow(), nullptr) << "the first run counted as done";
        TfrmWizard& wizard = *w.wizardWindow();
        ToUserPage(w);
        FillUser(*w.wizardFlow()->userPage(), "Jo", "jo@teste.local");
        wizard.btnAvancar->click();
        // Filled in, the data leads to the final page. Two Back clicks return to the terms page so
        // that it can be cancelled there.
        ASSERT_EQ(wizard.iPaginas().p_Alias(), "Final");
        wizard.btnRetroceder->click();
        wizard.btnRetroceder->click();
        wizard.btnCancelar->click();
        ASSERT_TRUE(w.p_ShutDown());
    }
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    EXPECT_NE(w.wizardWindow(), nullptr) << "the first run counted as done";
    // Still locked, because no run has finished the wizard.
    EXPECT_TRUE(w.p_Locked());
    w.PrepareClose("Can");
}

TEST(FirstRunWizard, ItsCloseBoxAsksWhetherToQuit) {
    Machine m;
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    w.show();
    TfrmWizard& wizard = *w.wizardWindow();
    wizard.show();
    Questions::clearShownTexts();
    // false stands for "stay" in the quit question raised by the close box.
    Questions::setNextAnswer(false);
    wizard.close();
    ASSERT_EQ(Questions::shownTexts().size(), 1);
    EXPECT_TRUE(Questions::shownTexts()[0].contains("Deseja sair do programa?"));
    // Staying: the wizard stays up, so the locked window is never left alone.
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_FALSE(w.p_Closed());
    Questions::setNextAnswer(true);
    wizard.close();
    // Answered yes, the close box shuts the program down and lowers the crash flag, like Cancelar.
    EXPECT_TRUE(w.p_ShutDown());
    EXPECT_EQ(QSettings(m.app("Crash.ini"), QSettings::IniFormat).value("Crash/Crashed").toInt(),
              0);
}

TEST(FirstRunWizard, QuePenasEnviarOpensTheSuggestionsWithTheFeedbackAsACriticism) {
    FirstStart s;
    TfrmWizard& wizard = *s.w.wizardWindow();
    wizard.btnAvancar->click();
    // Refusing the terms leads to the final page in its "Que pena!" form, which asks for feedback.
    s.w.wizardFlow()->termsPage()->chkNaoAceito->setChecked(true);
    wizard.btnAvancar->click();
    TfrmFinalPage& page = *s.w.wizardFlow()->finalPage();
    ASSERT_EQ(page.sheet(), "Que pena!");
    page.mmoRetorno->appendPlainText("Não preciso");
    page.btnEnviar->click();
    // The suggestions form is looked up as a child of the wizard but is its own top-level window,
    // as the next check demands.
    TfrmSugestoes* feedback = wizard.findChild<TfrmSugestoes*>();
    ASSERT_NE(feedback, nullptr);
    EXPECT_TRUE(feedback->isWindow());
    EXPECT_TRUE(feedback->isVisible());
    EXPECT_TRUE(feedback->initiated());
    // The feedback arrives filed as a criticism, with the typed text copied in and addressed to
    // the suggestions mailbox.
    EXPECT_EQ(feedback->cbbTipo->currentText(), "Crítica");
    EXPECT_EQ(feedback->mmoTexto->toPlainText(), page.mmoRetorno->toPlainText());
    EXPECT_EQ(feedback->p_To(), Mail().suggestionsAddress);
    // A second press brings the same window back.
    page.btnEnviar->click();
    // Still one child after the second press, which proves the existing form was reused.
    EXPECT_EQ(wizard.findChildren<TfrmSugestoes*>().size(), 1);
    s.w.PrepareClose("Can");
}

TEST(FirstRunWizard, AProtectedProgramAsksForItsPasswordAtTheNextStart) {
    Machine m;
    {
        TfrmPrincipalA w(m.options());
        w.FormCreate();
        TfrmWizard& wizard = *w.wizardWindow();
        ToUserPage(w);
        EXPECT_EQ(wizard.lblInfo->text(), "Captando informações");
        // Incomplete data: the page stays.
        Questions::clearShownTexts();
        wizard.btnAvancar->click();
        // Exactly one message, with this text; the page stays on userInfo.
        EXPECT_EQ(Questions::shownTexts(),
                  QStringList{"Por favor! Preencha corretamente para prosseguir. Obrigado"});
        EXPECT_EQ(wizard.iPaginas().p_Alias(), "userInfo");

        TfrmUserPage& page = *w.wizardFlow()->userPage();
        FillUser(page, "Ana Souza", "ana@teste.local");
        // FillUser's EmailLeft step has filled in the user name, and the password is later stored
        // for that login.
        EXPECT_EQ(page.edtUserName->text(), "ana");
        page.chkProteger->setChecked(true);
        wizard.btnAvancar->click();
        EXPECT_EQ(wizard.iPaginas().p_Alias(), "userPass");
        // Nivel counts the pages: the password page is the third, so the final page becomes the
        // fourth. Without protection the final page is the third (see the next test).
        EXPECT_EQ(wizard.iPaginas().p_Nivel(), 3u);
        w.wizardFlow()->passPage()->edtSenha->setText("chave do app");
        w.wizardFlow()->passPage()->edtConfirmacao->setText("chave do app");
        // lblMatch shows once the two password fields hold the same text.
        EXPECT_TRUE(w.wizardFlow()->passPage()->lblMatch->isVisible());
        wizard.btnAvancar->click();
        EXPECT_EQ(wizard.iPaginas().p_Alias(), "Final");
        EXPECT_EQ(wizard.iPaginas().p_Nivel(), 4u);
        EXPECT_EQ(w.wizardFlow()->finalPage()->sheet(), "Obrigado!");
        // On the final page only Back and Finish are visible; Cancelar goes away once the data is
        // complete.
        Visible(wizard, false, true, false, true);
        wizard.btnFinaizar->click();
        EXPECT_FALSE(w.p_Locked());
        EXPECT_FALSE(w.p_Closed());
        w.actFecharSair->trigger();
    }
    const QString store = m.dir.filePath("pub/Tervia/Data Manager");
    {
        TUserInfo info(store);
        ASSERT_GE(info.GetUsersApps("ana", "Quillo Algo"), 0);
        // SecretMatches checks the typed password against the stored value. The test never
        // compares that stored value with the plain text.
        EXPECT_TRUE(quillo::SecretMatches(info.UsersAppAtu()->FAppPass, "chave do app"));
        EXPECT_EQ(info.UsersAppAtu()->FUserEmail, "ana@teste.local");
    }
    // Next start: no wizard; the password is asked; refused, the program ends.
    for (bool right : {false, true}) {
        TfrmPrincipalA w(m.options());
        int asked = 0;
        // The asker is given the stored value and returns whether the program may go on. It is
        // counted so the test can prove the password is asked exactly once per start.
        w.set_p_StartPasswordAsker([&](const QString& aStored) {
            ++asked;
            return right && quillo::SecretMatches(aStored, "chave do app");
        });
        w.FormCreate();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(w.wizardWindow(), nullptr);
        // A refused password closes the window during FormCreate, so only the accepted run needs
        // Fechar e Sair.
        EXPECT_EQ(w.p_Closed(), !right);
        if (right) w.actFecharSair->trigger();
    }
}

TEST(FirstRunWizard, AnUnprotectedProgramStartsWithoutAsking) {
    Machine m;
    {
        TfrmPrincipalA w(m.options());
        w.FormCreate();
        TfrmWizard& wizard = *w.wizardWindow();
        ToUserPage(w);
        FillUser(*w.wizardFlow()->userPage(), "Jo", "jo@teste.local");
        wizard.btnAvancar->click();
        EXPECT_EQ(wizard.iPaginas().p_Nivel(), 3u);
        EXPECT_EQ(wizard.iPaginas().p_Alias(), "Final");
        wizard.btnFinaizar->click();
        w.actFecharSair->trigger();
    }
    TfrmPrincipalA w(m.options());
    int asked = 0;
    // The comma operator counts the call and returns false, so any call to the asker would both
    // show up in the count and refuse the start.
    w.set_p_StartPasswordAsker([&](const QString&) { return ++asked, false; });
    w.FormCreate();
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(w.p_Locked());
    // The sign-in panel lists nobody yet: the wizard's profile is not a registered user.
    w.actFecharSair->trigger();
}

TEST(MainWindowUsers, StoredUsersOfOtherProgramsAreLinkedAndListedAndMessagesReloadTheList) {
    Machine m;
    const QString storeFolder = m.dir.filePath("pub/Tervia/Data Manager");
    QDir().mkpath(storeFolder);
    {
        TUserInfo other(storeFolder);
        // App 7 stands for another program, distinct from AppID. The user rui is linked to that
        // program only.
        other.AppAdd(7);
        other.findAppByID(7);
        other.MyAppAtu()->FAppTitle = "Outro Programa";
        other.UserRegAdd("rui");
        other.UserAtu()->FUserPass = "senha-rui";
        other.UserAppAdd(7, other.UserAtu()->FID, regInscrito);
        ASSERT_TRUE(other.save());
    }
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    auto* login = qobject_cast<TfrmLogin*>(w.leftBar()->DockedForm("Login"));
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->cxLstBoxListaUsuario->count(), 1);
    // Entries read "login - state", so rui appears although he was registered for the other
    // program.
    EXPECT_EQ(login->cxLstBoxListaUsuario->item(0)->text(), "rui - Desligado");

    // Another program registered a user and saved the store: its "reload" message makes
    // this program read the file again.
    {
        TUserInfo other(storeFolder);
        other.UserRegAdd("eva");
        other.UserAppAdd(AppID, other.UserAtu()->FID, regNone);
        ASSERT_TRUE(other.save());
    }
    TInterApp reload;
    reload.AppID = AppID;
    // User 99 is not the one signed in here, which is why the reply below is a refusal.
    reload.UserID = 99;
    reload.Action = TInterApp::ReloadLogins;
    reload.Sender = "Outro Programa";
    // The endpoint listens under the sender's name so the reply has somewhere to arrive. The spy
    // records every message it receives.
    LocalEndpoint other("Outro Programa");
    ASSERT_TRUE(other.listen());
    QSignalSpy replies(&other, &LocalEndpoint::received);
    ASSERT_TRUE(LocalEndpoint::send("Quillo Algo", reload.encode()));
    // qWaitFor runs the event loop for up to 3000 ms until the list shows the second user, eva.
    ASSERT_TRUE(QTest::qWaitFor([&] { return login->cxLstBoxListaUsuario->count() == 2; }, 3000));
    // Another user than ours: the sender is told no (the answer may have come already).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !replies.isEmpty(); }, 3000));
    // The first argument of the first received signal is the encoded reply. decode yields no value
    // for a block it cannot read, and the ASSERT below stops the test then.
    const auto answer = TInterApp::decode(replies.at(0).at(0).toByteArray());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->Resposta, quint32(TInterApp::No));
    EXPECT_EQ(answer->Action, quint32(TInterApp::Refused));

    // A "no" answer is ignored whatever it asks; a damaged block is logged and dropped.
    quillo::test::LogCapture log;
    TInterApp ignored = reload;
    ignored.Resposta = TInterApp::No;
    // zeca is added only in memory. If the "no" message caused a reload, the list would change; it
    // stays at 2.
    w.signIn()->users().store->UserRegAdd("zeca");
    w.signIn()->users().store->UserAppAdd(AppID, w.signIn()->users().store->UserAtu()->FID,
                                          regNone);
    w.signIn()->Receive(ignored.encode());
    EXPECT_EQ(login->cxLstBoxListaUsuario->count(), 2);
    w.signIn()->Receive(QByteArray("lixo"));
    EXPECT_EQ(log.count("Mensagem entre programas inválida descartada"), 1);

    // A save of this program now keeps the user the other program registered.
    w.signIn()->users().store->save();
    TUserInfo onDisk(storeFolder);
    EXPECT_GE(onDisk.GetUserIDByLogin("eva"), 0);
    EXPECT_GE(onDisk.GetUserIDByLogin("rui"), 0);
    w.PrepareClose("Can");
}

TEST(MainWindowUsers, SignInFollowsTheUserChosenInTheListAndMessagesAboutNobodyPressNothing) {
    Machine m;
    const QString storeFolder = m.dir.filePath("pub/Tervia/Data Manager");
    QDir().mkpath(storeFolder);
    {
        TUserInfo store(storeFolder);
        store.RegisterProgram();
        for (const char* login : {"jo", "ana"}) {
            store.UserRegAdd(login);
            store.UserAtu()->FUserPass = QString("senha-") + login;
            store.UserAtu()->FUserEmail = QString(login) + "@teste.local";
            store.UserAtu()->FPergunta = tpFilme;
            store.UserAppAdd(AppID, store.UserAtu()->FID, regInscrito);
        }
        // A profile for jo in this program means no wizard at start-up, as the next ASSERT checks.
        store.UsersAppsAdd("jo", "Quillo Algo");
        store.GetUsersApps("jo", "Quillo Algo");
        store.UsersAppAtu()->FAppID = AppID;
        ASSERT_TRUE(store.save());
    }
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    ASSERT_EQ(w.wizardWindow(), nullptr);
    auto* login = qobject_cast<TfrmLogin*>(w.leftBar()->DockedForm("Login"));
    ASSERT_NE(login, nullptr);
    // Selects the row whose text begins with the login followed by " - ", so "jo" never matches a
    // longer login that merely starts with "jo".
    const auto pick = [&](const QString& aUser) {
        for (int i = 0; i < login->cxLstBoxListaUsuario->count(); ++i)
            if (login->cxLstBoxListaUsuario->item(i)->text().startsWith(aUser + " - "))
                login->cxLstBoxListaUsuario->setCurrentRow(i);
    };
    // Nobody is signed in: a "yes, sign in" about user 0 presses nothing.
    TInterApp nobody;
    nobody.AppID = AppID;
    nobody.UserID = 0;
    nobody.Resposta = TInterApp::Yes;
    nobody.Action = TInterApp::SignIn;
    nobody.Sender = "Outro Programa";
    // The try counter stays put: a sign-in message for user 0 while nobody is signed in must not
    // press the sign-in button.
    const int tries = login->p_Tentativas();
    w.signIn()->Receive(nobody.encode());
    EXPECT_EQ(login->p_Tentativas(), tries);
    EXPECT_EQ(login->btnLogar->text(), "Logar");

    // Three wrong passwords open the recovery screen for that user; then another user's.
    for (const QString& user : {QString("jo"), QString("ana")}) {
        pick(user);
        // Three wrong passwords for the selected user open the recovery screen, with that user's
        // login in its e-mail field.
        for (int i = 0; i < 3; ++i) {
            login->edtLoginSenha->setText("errada");
            login->btnLogar->click();
        }
        auto* recovery = qobject_cast<TfrmRSenha*>(w.leftBar()->DockedForm("Recuperação de senha"));
        ASSERT_NE(recovery, nullptr);
        EXPECT_EQ(recovery->cxtxtdtEmail->text(), user);
    }
    EXPECT_FALSE(SignedIn);

    // A login typed over the chosen entry is the one that signs in: jo, with ana's password,
    // is refused; ana's login typed over jo's entry signs ana in.
    pick("ana");
    login->edtLoginName->setText("jo");
    login->edtLoginSenha->setText("senha-ana");
    login->btnLogar->click();
    EXPECT_FALSE(SignedIn);
    EXPECT_EQ(login->lblResultado->text(), "Senha incorreta");
    pick("jo");
    login->edtLoginName->setText("ana");
    login->edtLoginSenha->setText("senha-ana");
    login->btnLogar->click();
    ASSERT_TRUE(SignedIn);
    EXPECT_EQ(SignedInLogin, "ana");
    // Signing in also moves the user folder to the one ending in the login.
    EXPECT_TRUE(UserFolder.endsWith("/ana")) << UserFolder.toStdString();
    EXPECT_EQ(login->edtLoginName->text(), "ana");
    w.PrepareClose("Can");
}

TEST(MainWindow, RestoringAfterAMinimiseResumesTheConnectivityChecks) {
    Machine m;
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    w.WizardFinish();
    w.show();
    // The connectivity checks run only while the window is shown normally.
    ASSERT_TRUE(w.connectivity()->p_CanThread());
    w.showMinimized();
    // Minimising stops them, and showNormal must start them again.
    EXPECT_FALSE(w.connectivity()->p_CanThread());
    w.showNormal();
    EXPECT_TRUE(w.connectivity()->p_CanThread());
    w.PrepareClose("Can");
}

TEST(MainWindow, AMailboxThatCannotListenIsLogged) {
    Machine m;
    // Another endpoint already listens under the program's name, so the program's own mailbox
    // cannot listen. FormCreate must log that and go on, not stop.
    LocalEndpoint taken("Quillo Algo");
    ASSERT_TRUE(taken.listen());
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    EXPECT_TRUE(quillo::test::ReadBytes(m.app("Log.log"))
                    .contains("Caixa de mensagens entre programas indispon"));
    w.PrepareClose("Can");
}
