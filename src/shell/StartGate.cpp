/*
 * Decides at each start whether the user store already knows this program. A known program unlocks
 * the window at once. An unknown one stays locked while a WizardFlow runs, wired through hooks
 * back into the window. Pass then asks for the stored program password unless it is empty or
 * "None". An unknown program has no password to ask for, so Pass lets it through. When the wizard
 * ends, the window either unlocks and comes forward or, after a cancel, is allowed to close.
 * OpenFeedback reuses one suggestions window placed over the wizard's window.
 */
#include "StartGate.h"

#include "Alert.h"
#include "Globals.h"
#include "Identity.h"
#include "LendingMainWindow.h"
#include "ProfileStore.h"
#include "SignInHub.h"
#include "SuggestionsScreen.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

bool StartGate::Pass() {
    TUserInfo* store = FWindow.userInfo();
    // A program is known only when the store file exists and the store lists this program's title
    // (a non-negative result).
    const bool known =
        QFile::exists(quillo::Folders().UserStoreFolder + QStringLiteral("/UserInfo.iniEx")) &&
        store->GetUsersAppsA(quillo::AppTitle) >= 0;
    if (known) {
        FWindow.LockApp(false);
    } else {
        FWindow.LockApp(true);
        StartFirstRunWizard();
    }
    // The program password stored by the wizard is asked for at every start.
    FUserPass = known ? FWindow.signIn()->users().currentApp.FAppPass : QString();
    // An unknown program always passes here because FUserPass is empty. A known one passes without
    // a dialog when its password is empty or "None".
    return FUserPass.isEmpty() || FUserPass == QLatin1String("None") || AskStartPassword();
}

void StartGate::StartFirstRunWizard() {
    WizardFlow::Hooks hooks;
    // A name chosen in the wizard goes into the alerts window's settings; without an alerts window
    // the name is not kept.
    hooks.nameTaken = [this](const QString& aNome) {
        TfrmAlert* alerts = FWindow.alerts();
        if (!alerts) return;
        alerts->setNome(aNome);
        alerts->writeIni();
    };
    hooks.ended = [this](bool aCancelled) { WizardEnded(aCancelled); };
    hooks.ending = FEnding;
    hooks.feedback = [this](const QString& aText) { OpenFeedback(aText); };
    // The flow works on the window's user context and mail sender. Assigning FWizardFlow destroys
    // any flow started before.
    FWizardFlow =
        std::make_unique<WizardFlow>(FWindow.signIn()->users(), *FWindow.smtp(), std::move(hooks));
    FWizardFlow->Start();
}

void StartGate::WizardEnded(bool aCancelled) {
    // A cancelled wizard marks the window as closable and starts its closing.
    if (aCancelled) {
        FWindow.set_p_CanClose(QStringLiteral("Can"));
        FWindow.PrepareClose(QStringLiteral("Can"));
        return;
    }
    FWindow.LockApp(false);
    FWindow.show();
    FWindow.raise();
    FWindow.activateWindow();
}

// The suggestions window over the wizard, with the feedback as a criticism to send.
void StartGate::OpenFeedback(const QString& aText) {
    QWidget* wizard = FWizardFlow ? FWizardFlow->window() : nullptr;
    // Built once. The QPointer clears when the wizard's window deletes its child, and a later call
    // then builds a new one.
    if (!FFeedback) {
        FFeedback = new TfrmSugestoes(FWindow.smtp(), wizard);
        FFeedback->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
        FFeedback->setWindowModality(Qt::WindowModal);
        FFeedback->inicializar(quillo::Folders().AppFolder);
        if (wizard) FFeedback->resize(wizard->size());
    }
    FFeedback->Escrever(QStringLiteral("Crítica"), aText);
    FFeedback->show();
    FFeedback->raise();
    FFeedback->activateWindow();
}

bool StartGate::AskStartPassword() {
    // When set, the test hook answers in place of the dialog.
    if (FAskStartPassword) return FAskStartPassword(FUserPass);
    TfrmStartPassword dialog(FUserPass);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    dialog.exec();
    return dialog.granted();
}
