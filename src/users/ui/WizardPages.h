// The pages of the first-run wizard (welcome, terms, the user's data and mail account, the program
// password, the end) and the dialog that asks for that password at start.
#pragma once

#include <QDialog>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class TSMTPConfig;

namespace quillo {

// The password typed on the wizard's password page while both entries match; empty otherwise.
extern QString WizardPassword;

// Keeps the wizard's password and puts it back when the scope ends (tests).
class ScopedWizardPassword {
  public:
    ScopedWizardPassword() : FPrevious(WizardPassword) {}
    ~ScopedWizardPassword() { WizardPassword = FPrevious; }
    ScopedWizardPassword(const ScopedWizardPassword&) = delete;
    ScopedWizardPassword& operator=(const ScopedWizardPassword&) = delete;

  private:
    QString FPrevious;
};

}  // namespace quillo

class TfrmWelcomePage : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmWelcomePage(QWidget* aParent = nullptr);
};

class TfrmTermsPage : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmTermsPage(QWidget* aParent = nullptr);
    // "Aceito" is ticked.
    bool termsAccepted() const;
    // One of "Aceito" and "Não aceito" is ticked: the user has answered.
    bool termsAnswered() const;
    QCheckBox* chkAceito;
    // A refusal is a choice of its own, so that "Avançar" never refuses for a user who only
    // pressed it twice.
    QCheckBox* chkNaoAceito;

  Q_SIGNALS:
    void termsChanged(bool aAccepted);
};

// The user's data and the mail account that sends the program's messages.
class TfrmUserPage : public QWidget {
    Q_OBJECT
  public:
    TfrmUserPage(TSMTPConfig& aSmtp, QWidget* aParent = nullptr);

    void ChoosePreset(int aIndex);
    void HostLeft();
    void EmailLeft();
    // "Testar SMTP": starts the test sending and returns at once; false when the data is
    // incomplete and nothing was started. smtpTested follows with whether the test passed
    // (or the relay was taken instead); lblTeste says what happened.
    bool TestarSMTP();
    // The SMTP settings take the page's identity, and its server when "Personalizado".
    void ApplyToSmtp();
    bool loginTyped() const { return FLoginTyped; }
    QString nome() const;
    QString email() const;
    QString empresa() const;
    QString login() const;
    // "Proteger este app com senha" is ticked.
    bool protectWithPassword() const;
    bool testPassed() const { return FTestPassed; }

    QLineEdit *edtNome, *edtEmail, *edtEmpresa, *edtUserName;
    QComboBox* cbbPreset;
    QLineEdit *edtHost, *edtSMTPUserName, *edtPorta, *edtSenha;
    QCheckBox* chkPersonalizado;
    QCheckBox* chkSemSenha;  // "O servidor não pede senha"
    QPushButton *lnkNota, *btnTestar;
    QCheckBox* chkProteger;
    QLabel* lblTeste;

  Q_SIGNALS:
    void smtpTested(bool aPassed);

  protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

  private:
    void testDone(bool aOk);
    // A server the user typed (over the relay, over no choice, or over a service's own
    // host) makes the account the user's own ("Personalizado").
    bool isCustomAccount() const;
    // The names of the fields "Testar SMTP" needs and finds empty.
    QStringList missingFields() const;

    TSMTPConfig& FSmtp;
    bool FLoginTyped = false;
    bool FTestPassed = true;
    bool FTesting = false;
};

class TfrmPassPage : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmPassPage(QWidget* aParent = nullptr);
    // Both entries hold the same password, not an empty one.
    bool passwordsMatch() const;
    QString password() const;
    QLineEdit *edtSenha, *edtConfirmacao;
    QLabel* lblMatch;
    void Compare();
};

class TfrmFinalPage : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmFinalPage(QWidget* aParent = nullptr);
    // "Obrigado!" or "Que pena!"
    void ShowSheet(const QString& aSheet);
    QString sheet() const;
    QStackedWidget* pgcFinal;
    QPlainTextEdit* mmoRetorno;
    QPushButton* btnEnviar;
};

// "Este app usa senha para acesso": four tries at the program password.
class TfrmStartPassword : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmStartPassword(const QString& aStored, QWidget* aParent = nullptr);
    void Entrar();
    bool granted() const { return FGranted; }
    int tries() const { return FTries; }
    QLineEdit* edtSenha;
    QLabel* lblTentativas;
    QPushButton* btnEntrar;

  private:
    QString FStored;
    int FTries = 0;
    bool FGranted = false;
};
