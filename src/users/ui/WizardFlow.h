// The first-run wizard's sequence: which page each button leads to, and the profile it saves.
#pragma once

#include "Wizard.h"
#include "WizardPages.h"

#include <QObject>
#include <QPointer>

#include <functional>

class TSMTPConfig;
struct TUserContext;

class WizardFlow : public QObject {
    Q_OBJECT
  public:
    // What the flow asks of the program around it.
    struct Hooks {
        // The name typed on the user page, taken at "Avançar".
        std::function<void(const QString& aNome)> nameTaken;
        // The wizard ended: cancelled (the program ends) or finished (the program opens).
        std::function<void(bool aCancelled)> ended;
        // True while the program is ending anyway: the close box then closes unasked.
        std::function<bool()> ending;
        // "Enviar" of "Que pena!": the text of the feedback box, to be sent as criticism.
        std::function<void(const QString& aText)> feedback;
    };

    WizardFlow(TUserContext& aUsers, TSMTPConfig& aSmtp, Hooks aHooks, QObject* aParent = nullptr);
    ~WizardFlow() override;

    // Builds the wizard window and its pages, shows "Welcome" and the window.
    void Start();
    void Next();
    void Back();
    void Cancel();
    void Finish();
    // The close box: asks whether to quit, since the locked program is of no use without the
    // wizard. True when the wizard may go.
    bool Close();
    // Hides the window and lets it go once the handler that may be running has returned.
    void Discard();

    bool p_Cancelar() const { return FCancelar; }
    TfrmWizard* window() const { return FWizard; }
    TfrmTermsPage* termsPage() const { return FTerms; }
    TfrmUserPage* userPage() const { return FUserPage; }
    TfrmPassPage* passPage() const { return FPassPage; }
    TfrmFinalPage* finalPage() const { return FFinalPage; }

  private:
    // "Avançar" on the terms page only once they are accepted or refused.
    void UpdateNext();
    void ShowFinal(unsigned aNivel, bool aThanks);
    void SaveUser();
    void StoreProgramPassword(const QString& aPassword);

    TUserContext& FUsers;
    TSMTPConfig& FSmtp;
    Hooks FHooks;
    bool FCancelar = false;
    bool FUserAccepted = false;  // the user page passed its checks
    // The program password accepted on the password page (kept until the end).
    QString FAppPass;
    QPointer<TfrmWizard> FWizard;
    QPointer<TfrmWelcomePage> FWelcome;
    QPointer<TfrmTermsPage> FTerms;
    QPointer<TfrmUserPage> FUserPage;
    QPointer<TfrmPassPage> FPassPage;
    QPointer<TfrmFinalPage> FFinalPage;
};
