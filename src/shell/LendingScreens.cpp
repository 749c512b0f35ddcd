/*
 * Opens the lending screens for the main window on demand. Each screen is created and docked in
 * the work area on its first opening, reused after that, and gets a button in the "Principal"
 * session. The things, people and loans screens refuse to open without a signed-in user; the Bonus
 * screen does not check. The loans screen is wired to the dashboard (activity log, overdue timer,
 * overdue-service signals) and to the people and things screens. It opens those to register a
 * record and comes back when the record is done. Open turns the dashboard's button names into
 * these calls, and first waits for loans that are still being read in the background.
 */
#include "LendingScreens.h"

#include "Clock.h"
#include "DashboardScreen.h"
#include "DockArea.h"
#include "Globals.h"
#include "HelpPages.h"
#include "Identity.h"
#include "LendingMainWindow.h"
#include "Loans.h"
#include "LoansScreen.h"
#include "LocaleText.h"
#include "MessagesScreen.h"
#include "OverdueService.h"
#include "PeopleScreen.h"
#include "Questions.h"
#include "Registers.h"
#include "SignInHub.h"
#include "SignInState.h"
#include "ThingsScreen.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

using quillo::AppTitle;
using quillo::DockInto;
using quillo::Folders;
using quillo::SignedIn;
using quillo::SignedInEmail;
using quillo::SignedInLogin;

namespace {
// Must match the session name the main window creates.
const QString kPrincipalSession = QStringLiteral("Principal");
}  // namespace

// The lending screens work on the signed-in user's records: without one, say where to sign in.
bool LendingScreens::RequireSignIn(const QString& aPurpose) {
    if (SignedIn) return true;
    // Returns true at once when someone is signed in. Otherwise it asks the question, docks the
    // "Login" panel whatever the answer, opens the sign-in help only on "yes", and returns false.
    const bool help = Questions::AskYesNo(
        &FWindow, AppTitle,
        QStringLiteral("Entre com o seu usuário no painel \"Login\", à esquerda, para ") +
            aPurpose + QStringLiteral(".\n\nAbrir a ajuda sobre como entrar?"));
    if (auto& dock = FWindow.signIn()->users().dock) dock(QStringLiteral("Login"), QString());
    if (help) quillo::OpenHelp(&FWindow, quillo::SignInHelpPage());
    return false;
}

void LendingScreens::ShowInPrincipal(QWidget* aScreen, const QString& aCaption,
                                     const QString& aHint) {
    FWindow.WindowOpenedMessage(99);
    aScreen->show();
    // The button is neither closable nor minimized. Showing a screen that is already open adds its
    // button again through the session manager.
    FWindow.AddSessionButton(kPrincipalSession, aCaption, aHint, aScreen,
                             FWindow.popupOpenedWindows, false, false);
    aScreen->raise();
}

void LendingScreens::OpenPessoas() {
    if (!RequireSignIn(QStringLiteral("registrar e procurar as pessoas"))) return;
    if (!FPessoasScreen) {
        // The context is built from the shared registers, which exist from start-up on.
        TPeopleScreenContext ctx = TPeopleScreenContext::of(*FWindow.registers());
        // Name and email come from the store entry of the signed-in login. An entry with an empty
        // email falls back to SignedInEmail, and a login missing from the store gives an empty
        // name.
        ctx.signedIn = [this] {
            const TRegUser* u = FWindow.signIn()->users().userByLogin(SignedInLogin);
            return TSignedInPerson{SignedInLogin, u ? u->FUserName : QString(),
                                   u && !u->FUserEmail.isEmpty() ? u->FUserEmail : SignedInEmail};
        };
        ctx.backToLoans = [this] { OpenEmprestimos(); };
        FPessoasScreen = new TfrmPessoas(std::move(ctx), FWindow.DockPanelWorks);
        DockInto(FPessoasScreen.data(), FWindow.DockPanelWorks);
    }
    ShowInPrincipal(FPessoasScreen.data(), QStringLiteral("Pessoas"),
                    QStringLiteral("Controle de pessoas"));
}

void LendingScreens::OpenEmprestimos() {
    if (!RequireSignIn(QStringLiteral("registrar e acompanhar empréstimos"))) return;
    // The QPointer is null until the first opening and again after the screen is deleted, so a
    // deleted screen is built anew here.
    if (!FEmprestimosScreen) {
        Registers& r = *FWindow.registers();
        FEmprestimosScreen =
            new TfrmEmprestimos(r.emprestimos(), r.coisas(), r.pessoas(), r.calendar(),
                                FWindow.smtp(), FWindow.DockPanelWorks);
        DockInto(FEmprestimosScreen.data(), FWindow.DockPanelWorks);
        // The people screen opened from here registers a person and comes back.
        FEmprestimosScreen->hooks().openPeople = [this] {
            OpenPessoas();
            if (!FPessoasScreen) return;
            FPessoasScreen->set_p_VoltarParaEmprestimo(true);
            FPessoasScreen->ShowCadastro();
        };
        if (TfrmApresentaA* dashboard = FWindow.dashboard()) {
            auto& lh = FEmprestimosScreen->hooks();
            lh.activity = [dashboard](const QString& aLine) {
                dashboard->mmoAtividade->appendPlainText(aLine);
            };
            lh.threadTimeAdd = [dashboard](const QString& aTime) {
                try {
                    dashboard->ThreadTimeAdd(aTime);
                } catch (const std::exception&) {
                    // a loan without a valid send time has nothing to schedule
                }
            };
            lh.startOverduePass = [dashboard] { dashboard->RunOverduePass(); };
            lh.openHistory = [dashboard] { dashboard->OpenHistory(); };
            lh.openTimeline = [dashboard](const QString& aID) { dashboard->OpenTimeline(aID); };
            // Holds the registers by reference. They live until the end of the shutdown.
            lh.personRecord = [&r](const QString& aAlias) {
                return quillo::PersonRecordOf(r.loanFacts(quillo::Today(), aAlias, true), aAlias);
            };
            lh.overdueTimer = [dashboard](bool aOn) {
                if (aOn)
                    dashboard->tmrAtrazados.start();
                else
                    dashboard->tmrAtrazados.stop();
            };
            lh.summaryClear = [dashboard] {
                // FillSummary is deferred to the event loop rather than run inside the loans
                // screen's call.
                QTimer::singleShot(0, dashboard, &TfrmApresentaA::FillSummary);
            };
            // What the overdue passes find to collect joins the screen's "Cobranças".
            TfrmEmprestimos* screen = FEmprestimosScreen.data();
            // The loans screen is the connection's context, so the connection goes away when that
            // screen is destroyed.
            QObject::connect(&dashboard->service(), &TOverdueService::overdueSeen, screen,
                             [screen](const QString& aID) { screen->CobrancaVista(aID, true); });
            QObject::connect(&dashboard->service(), &TOverdueService::openEndedSeen, screen,
                             [screen](const QString& aID) { screen->CobrancaVista(aID, false); });
        }
        // The things screen opened from here registers a thing and comes back.
        FEmprestimosScreen->hooks().openThings = [this] {
            OpenCoisas();
            if (!FCoisasScreen) return;
            FCoisasScreen->set_p_VoltarParaEmprestimo(
                true, [this](const QString& aTipo, const QString& aID) {
                    OpenEmprestimos();
                    if (FEmprestimosScreen) FEmprestimosScreen->ThingRegistered(aTipo, aID);
                });
            FCoisasScreen->ShowCadastro();
        };
        // The passes before this screen existed found these due today.
        for (const auto& e : r.emprestimos().p_Emprestimos())
            if (!e->p_Deleted() && e->p_CobraQuando() != TEmprestimo::Indeterminado() &&
                e->Atrazado())
                FEmprestimosScreen->CobrancaVista(e->p_ID(), true);
    } else {
        // Another user may have signed in, and the other screens may have changed the lists.
        FEmprestimosScreen->FormShow();
    }
    ShowInPrincipal(FEmprestimosScreen.data(), QStringLiteral("Emprestimos"),
                    QStringLiteral("Controle de empréstimos"));
}

// Names other than "Coisas", "Pessoas" and "Bonus" open the loans screen. For example, "Cobranças"
// opens it on the collections page, and "Emprestimos" opens on that page only when a loan is
// overdue.
void LendingScreens::Open(const QString& aName) {
    // Every lending screen reads the loans: while a long history is still being read at start,
    // the screen waits for it under a busy pointer.
    if (Registers* r = FWindow.registers(); r && !r->loansRead()) {
        // The busy pointer is set only for this wait and restored right after the loans are read.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        r->emprestimos();
        QApplication::restoreOverrideCursor();
    }
    if (aName == QLatin1String("Coisas")) {
        OpenCoisas();
    } else if (aName == QLatin1String("Pessoas")) {
        OpenPessoas();
    } else if (aName == QLatin1String("Bonus")) {
        OpenBonus();
    } else {
        OpenEmprestimos();
        // With a loan to collect today the screen opens on its collections.
        if (FEmprestimosScreen &&
            (aName == QStringLiteral("Cobranças") || FEmprestimosScreen->p_TemATRAZADO()))
            FEmprestimosScreen->ShowPage(QStringLiteral("Cobranças"));
    }
}

void LendingScreens::OpenCoisas() {
    if (!RequireSignIn(QStringLiteral("registrar e procurar suas coisas"))) return;
    if (!FCoisasScreen) {
        FCoisasScreen = new TfrmCoisas(*FWindow.registers(), FWindow.DockPanelWorks);
        DockInto(FCoisasScreen.data(), FWindow.DockPanelWorks);
    }
    ShowInPrincipal(FCoisasScreen.data(), QStringLiteral("Coisas"),
                    QStringLiteral("Controle de coisas"));
}

// The Bonus screen has no sign-in check, unlike the other three.
void LendingScreens::OpenBonus() {
    if (!FBonusScreen) {
        Registers& r = *FWindow.registers();
        FBonusScreen =
            new TfrmBonus(r.recados(), r.pessoas(), r.calendar(), FWindow.smtp(),
                          Folders().AppFolder, Folders().DataFolder, FWindow.DockPanelWorks);
        DockInto(FBonusScreen.data(), FWindow.DockPanelWorks);
        // Its mail lines join the loans' activity (the loans screen's, else the dashboard's).
        FBonusScreen->set_activity([this](const QString& aText) {
            if (FEmprestimosScreen) {
                FEmprestimosScreen->LogActivity(aText);
                return;
            }
            // The clock is read once so the date and the time in the prefix belong to the same
            // moment.
            const QDateTime now = quillo::Now();
            if (TfrmApresentaA* dashboard = FWindow.dashboard())
                dashboard->mmoAtividade->appendPlainText(
                    quillo::ShortDateText(now.date()) + QStringLiteral(" - ") +
                    quillo::LongTimeText(now.time()) + QStringLiteral(": ") + aText);
        });
    } else {
        // The other screens may have registered people since.
        FBonusScreen->FillPessoas();
    }
    ShowInPrincipal(FBonusScreen.data(), QStringLiteral("Bonus"),
                    QStringLiteral("Bonus Controle de ligações"));
}
