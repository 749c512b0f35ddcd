// The gate of every start: a program the user store does not know yet runs the first-run wizard
// with the window locked; a known one asks for the program password the wizard stored.
#pragma once

#include "WizardFlow.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class TfrmPrincipalA;
class TfrmSugestoes;

class StartGate {
  public:
    // aEnding says the program is ending anyway (the wizard's close box then asks nothing).
    StartGate(TfrmPrincipalA& aWindow, std::function<bool()> aEnding)
        : FWindow(aWindow), FEnding(std::move(aEnding)) {}

    // Locks an unknown program and starts the wizard, or asks a known one's password; false
    // when the password was refused.
    bool Pass();
    void StartFirstRunWizard();
    bool AskStartPassword();
    // Tests answer the start password instead of the dialog.
    void set_p_StartPasswordAsker(std::function<bool(const QString&)> a) {
        FAskStartPassword = std::move(a);
    }
    // "Enviar" of the wizard's "Que pena!": the suggestions window with the feedback as a
    // criticism.
    void OpenFeedback(const QString& aText);
    // The wizard's flow, once started.
    WizardFlow* flow() const { return FWizardFlow.get(); }
    void release() { FWizardFlow.reset(); }

  private:
    void WizardEnded(bool aCancelled);

    TfrmPrincipalA& FWindow;
    std::function<bool()> FEnding;
    std::unique_ptr<WizardFlow> FWizardFlow;
    QPointer<TfrmSugestoes> FFeedback;  // a child of the wizard's window
    QString FUserPass;
    std::function<bool(const QString&)> FAskStartPassword;
};
