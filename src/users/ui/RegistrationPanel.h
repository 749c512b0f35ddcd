// TfrmRegLogin and TfrmRSenha, the left-bar panels where a user registers, edits the profile, or
// recovers a forgotten password through the security question.
#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TfrmLogin;
struct TUserContext;

namespace quillo {
// The list of the five security questions, one checked at a time.
QListWidget* NewQuestionList(QWidget* aParent);
int CheckedQuestion(const QListWidget* aList);
void CheckQuestion(QListWidget* aList, int aRow);
}  // namespace quillo

// Registration of a new user, and editing of the signed-in user's profile.
class TfrmRegLogin : public QWidget {
    Q_OBJECT
  public:
    TfrmRegLogin(TUserContext& aContext, TfrmLogin* aLogin, QWidget* aParent = nullptr);

    void Inicializa(const QString& aTipo);
    void Clear();
    void InsLog(const QString& aLog);
    virtual void Registrar();
    const QString& iTipo() const { return FTipo; }
    void set_iTipo(const QString& a) { Inicializa(a); }
    bool p_ContinueOk() const { return FContinueOK; }
    bool editUnlocked() const { return FHabedit; }
    // The password field lost focus: in "Editar", the old password unlocks the form.
    void CheckOldPassword();

    QLineEdit *cxTextEditNomeCompleto, *cxtxtdtNome, *edtEmpresa, *edtEMail, *edtSenha,
        *edtRepitaSenha, *edtResposta;
    QListWidget* lstPergunta;
    QPushButton *btnRegistrar, *lnkPorque;
    QPlainTextEdit* mmoResultados;

  protected:
    void showEvent(QShowEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

  private:
    void RegistrarA();

    TUserContext& FContext;
    TfrmLogin* FLogin;
    QString FTipo;
    bool FHabedit = false;
    bool FContinueOK = false;
    // What the checks passed on (the "selected user" being registered).
    QString FNome, FLoginText, FEmpresa, FEmail, FSenha, FResposta;
    int FPergunta = 0;
};

using TfrmRegLoginA = TfrmRegLogin;

// Password recovery through the security question.
class TfrmRSenha : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmRSenha(TUserContext& aContext, QWidget* aParent = nullptr);
    virtual void Recuperar();
    void InsLog(const QString& aLog);
    // Takes the user selected last in the sign-in list (the one who failed to sign in).
    void FollowSelectedUser();

    QLineEdit *cxtxtdtEmail, *edtResposta, *edtSenha;
    QListWidget* lstPergunta;
    QPushButton *chkMostrar, *btnRecuperar;
    QPlainTextEdit* mmoResultados;

  protected:
    void showEvent(QShowEvent* aEvent) override;

  private:
    TUserContext& FContext;
    qint32 FUserID = 0;
};

using TfrmRSenhaA = TfrmRSenha;
