/*
 * Moves the first-run wizard through its levels: 0 Welcome, 1 the terms (Info), 2 the user page
 * or, when the terms are refused, the final page, 3 the password page or the final page, 4 the
 * final page after a password. Start builds the window and pages and routes the four buttons and
 * the close box to Next, Back, Cancel, Finish and Close, so Start must run before the others can
 * act. Next checks each page's input on leaving it and gathers FUserAccepted, FAppPass and
 * FCancelar. Finish reads those to decide whether the profile is saved and what the ended hook
 * reports.
 */
#include "WizardFlow.h"

#include "Clock.h"
#include "Identity.h"
#include "MailSettings.h"
#include "ProfileStore.h"
#include "Questions.h"
#include "SignInContext.h"
#include "Wizard.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>

using quillo::AppID;
using quillo::AppTitle;
using quillo::Mail;

WizardFlow::WizardFlow(TUserContext& aUsers, TSMTPConfig& aSmtp, Hooks aHooks, QObject* aParent)
    : QObject(aParent), FUsers(aUsers), FSmtp(aSmtp), FHooks(std::move(aHooks)) {}

// After Discard's deleteLater has run the QPointer is null and nothing is deleted here; the pages
// are the wizard's children and go with it.
WizardFlow::~WizardFlow() {
    delete FWizard.data();
}

void WizardFlow::Start() {
    auto* wizard = new TfrmWizardA(Mail().makerWeb);
    wizard->setWindowFlag(Qt::WindowStaysOnTopHint);
    wizard->setWindowTitle(QStringLiteral("Bem vindo à Tervia System BR"));
    FWizard = wizard;
    FWelcome = new TfrmWelcomePage;
    FTerms = new TfrmTermsPage;
    FUserPage = new TfrmUserPage(FSmtp);
    FPassPage = new TfrmPassPage;
    FFinalPage = new TfrmFinalPage;
    // The pages live as long as the wizard, whichever sheet holds them.
    for (QWidget* page :
         std::initializer_list<QWidget*>{FWelcome, FTerms, FUserPage, FPassPage, FFinalPage}) {
        page->setParent(wizard);
        page->hide();  // until its sheet is shown
    }
    // Welcome offers only Avançar and Cancelar. The callbacks below are set before the window is
    // shown, so no click reaches the wizard without them.
    wizard->iMostrar(0, QStringLiteral("Welcome"), {prInicial, prCancelable}, FWelcome, aAvancar,
                     QStringLiteral("Bem vindo à Tervia System BR"));
    wizard->set_iAvancar([this] { Next(); });
    wizard->set_iVoltar([this] { Back(); });
    wizard->set_iCancelar([this] { Cancel(); });
    wizard->set_iFinalizar([this] { Finish(); });
    wizard->set_iFechar([this] { return Close(); });
    // Ticking either terms box re-checks whether Avançar may be pressed on the Info page.
    connect(FTerms, &TfrmTermsPage::termsChanged, this, &WizardFlow::UpdateNext);
    connect(FFinalPage->btnEnviar, &QPushButton::clicked, this, [this] {
        if (FHooks.feedback) FHooks.feedback(FFinalPage->mmoRetorno->toPlainText());
    });
    if (QScreen* screen = QGuiApplication::primaryScreen())
        wizard->move(screen->availableGeometry().center() - wizard->rect().center());
    wizard->show();
    wizard->raise();
    wizard->activateWindow();
}

// Avançar is gated only on Info, where it stays disabled until one of the two boxes is ticked; on
// every other page it is enabled. Ticking "Não aceito" enables it too, and Next then leads to "Que
// pena!".
void WizardFlow::UpdateNext() {
    if (!FWizard) return;
    const bool terms = FWizard->iPaginas().p_Alias() == QLatin1String("Info");
    FWizard->btnAvancar->setEnabled(!terms || FTerms->termsAnswered());
}

bool WizardFlow::Close() {
    // When the program is ending anyway the window may close unasked; otherwise "no" keeps the
    // wizard open, and "yes" cancels it, so the ended hook reports a cancellation before the
    // window hides.
    if (FHooks.ending && FHooks.ending()) return true;
    if (!Questions::AskYesNo(
            FWizard, FWizard->windowTitle(),
            QStringLiteral(
                "A configuração inicial não foi concluída e o programa não pode ser usado "
                "sem ela.\nDeseja sair do programa?")))
        return false;
    Cancel();
    return true;
}

void WizardFlow::ShowFinal(unsigned aNivel, bool aThanks) {
    // FCancelar makes Finalizar on "Que pena!" end as a cancellation and on "Obrigado!" as a
    // finish. The level is the caller's, one above the page just left, so Voltar returns there:
    // refused terms give level 2, and going back shows Info again.
    FCancelar = !aThanks;
    FFinalPage->ShowSheet(aThanks ? QStringLiteral("Obrigado!") : QStringLiteral("Que pena!"));
    FWizard->iMostrar(aNivel, QStringLiteral("Final"), {prRetornable, prFinal}, FFinalPage,
                      aAvancar,
                      aThanks ? QStringLiteral("Obrigado! Enjoy!")
                              : QStringLiteral("Lamentamos sua desistência"));
}

void WizardFlow::Next() {
    if (!FWizard) return;
    // A press that reaches a page leaves the page's own rules in force.
    const auto updated = qScopeGuard([this] { UpdateNext(); });
    TfrmWizard& w = *FWizard;
    // A disabled Avançar (terms unanswered) ignores Enter as well; the guard above still runs
    // UpdateNext on this return.
    if (!w.btnAvancar->isEnabled()) return;
    // The current level picks the step; the page shown is whatever Add and Mostrar left current.
    switch (w.iPaginas().p_Nivel()) {
        case 0:
            w.iMostrar(1, QStringLiteral("Info"), {prRetornable, prMeio, prCancelable}, FTerms,
                       aAvancar, QStringLiteral("Política de privacidade"));
            break;
        case 1:
            if (FTerms->termsAccepted()) {
                // Clears a cancellation left by an earlier visit to "Que pena!" when the user went
                // back and accepted.
                FCancelar = false;
                w.iMostrar(2, QStringLiteral("userInfo"), {prRetornable, prMeio}, FUserPage,
                           aAvancar, QStringLiteral("Captando informações"));
            } else {
                ShowFinal(2, false);
            }
            break;
        case 2: {
            if (FHooks.nameTaken) FHooks.nameTaken(FUserPage->nome());
            FUserPage->ApplyToSmtp();
            // The typed data reaches currentApp even when the page is refused below.
            FUsers.currentApp.FUserName = FUserPage->nome();
            FUsers.currentApp.FUserEmail = FUserPage->email();
            FUsers.currentApp.FUserEmpresa = FUserPage->empresa();
            FUsers.currentApp.FUserLogin = FUserPage->login();
            // The profile, which marks the first run as done, is written only when the wizard
            // is finished: one abandoned halfway comes back at the next start.
            FUserAccepted =
                FUserPage->loginTyped() && !FUserPage->login().isEmpty() && FUserPage->testPassed();
            // Acceptance needs a login typed or taken from the email, not empty, and a passed SMTP
            // test; a page whose test never ran stays put with the message below.
            if (!FUserAccepted)
                Questions::Inform(
                    &w, w.windowTitle(),
                    QStringLiteral("Por favor! Preencha corretamente para prosseguir. Obrigado"));
            else if (FUserPage->protectWithPassword())
                w.iMostrar(3, QStringLiteral("userPass"), {prRetornable, prMeio}, FPassPage,
                           aAvancar, QStringLiteral("Senha do aplicativo"));
            else
                ShowFinal(3, true);
            break;
        }
        case 3:
            // Level 3 holds either userPass or Final (no password); only userPass moves on. A
            // mismatch keeps the page and leaves FAppPass unchanged.
            if (w.iPaginas().GetAliasNivel(3) == QLatin1String("userPass")) {
                // The program password is taken when its page is accepted, and only a confirmed
                // one.
                if (!FPassPage->passwordsMatch()) {
                    Questions::Inform(&w, w.windowTitle(),
                                      QStringLiteral("A senha e a confirmação não conferem."));
                    break;
                }
                FAppPass = FPassPage->password();
                ShowFinal(4, true);
            }
            break;
        default:
            break;
    }
}

void WizardFlow::Back() {
    if (!FWizard) return;
    const auto updated = qScopeGuard([this] { UpdateNext(); });
    const unsigned level = FWizard->iPaginas().p_Nivel();
    // Level 0 has nowhere to go; above it the in-use page one level down is shown, e.g. from
    // userPass (3) back to userInfo (2).
    if (level >= 1 && level <= 7) FWizard->iMostrarNivel(level - 1);
}

void WizardFlow::SaveUser() {
    TUserInfo& store = *FUsers.store;
    const QString login = FUserPage->login();
    // A profile already stored for this login and program is left untouched; Finish then sets a
    // new password through StoreProgramPassword.
    if (store.GetUsersApps(login, AppTitle) >= 0) return;
    store.UsersAppsAdd(login, AppTitle);
    // Looked up again after adding, before UsersAppAtu is read.
    store.GetUsersApps(login, AppTitle);
    TRegUserapp* p = store.UsersAppAtu();
    p->FAppID = AppID;
    p->FAppTitle = AppTitle;
    p->FUserEmpresa = FUserPage->empresa();
    p->FUserName = FUserPage->nome();
    p->FUserEmail = FUserPage->email();
    p->FUserLogin = login;
    if (FUserPage->protectWithPassword())
        p->FAppPass = FAppPass.isEmpty() ? QStringLiteral("None") : FAppPass;
    p->FUserPass = QStringLiteral("None");
    p->FChangeDate = quillo::Now();
    store.UsersAppsUPD();
    store.save();
    // currentApp becomes a copy of the saved record, with its ID and change date.
    FUsers.currentApp = *p;
}

void WizardFlow::StoreProgramPassword(const QString& aPassword) {
    TUserInfo& store = *FUsers.store;
    // Nothing happens when currentApp's login has no stored profile.
    if (store.GetUsersApps(FUsers.currentApp.FUserLogin, AppTitle) < 0) return;
    store.UsersAppAtu()->FAppPass = aPassword;
    store.UsersAppsUPD();
    store.save();
    FUsers.currentApp = *store.UsersAppAtu();
}

void WizardFlow::Finish() {
    // A cancellation only hides the window and reports it: nothing is saved and the window is not
    // deleted here.
    if (FCancelar) {
        if (FWizard) FWizard->hide();
        if (FHooks.ended) FHooks.ended(true);
        return;
    }
    if (FUserAccepted) {
        // A profile that existed for this login keeps its data but takes the new password.
        const bool existed = FUsers.store->GetUsersApps(FUserPage->login(), AppTitle) >= 0;
        SaveUser();
        // Example: login "ana" already stored and password "x" taken: SaveUser returns at once,
        // and the stored program password becomes "x".
        if (existed && !FAppPass.isEmpty()) StoreProgramPassword(FAppPass);
    }
    if (FHooks.ended) FHooks.ended(false);
    Discard();
}

void WizardFlow::Cancel() {
    // Finish reads the flag, so setting it first sends Cancel down the cancellation path.
    FCancelar = true;
    Finish();
}

void WizardFlow::Discard() {
    // Called from the wizard's own buttons: it goes once that handler has returned.
    if (!FWizard) return;
    // Once it is deleted FWizard reads null, so later Next, Back and UpdateNext calls return at
    // once.
    FWizard->hide();
    FWizard->deleteLater();
}
