// TfrmLogin, the sign-in panel of the left bar ("Login"), where a user of the shared user store is
// picked and signs in with a password.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
struct TUserContext;

class TfrmLogin : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmLogin(TUserContext& aContext, QWidget* aParent = nullptr);

    virtual bool LoginOK(const QString& aLogin);
    // Reads the user store's file again and lists its users.
    void ReloadLogins();
    // Lists the users of the store as they are in memory (right after this program saved).
    void FillLogins();
    virtual void Logar();
    int p_Tentativas() const { return FCountTentativas; }

    QListWidget *cxLstBoxListaUltimosUsrs, *cxLstBoxListaUsuario;
    QLineEdit *edtLoginName, *edtLoginEmpresa, *edtLoginEMail, *edtLoginSenha;
    QPushButton* btnLogar;
    QPushButton *lblEsqueciSenha, *lblNaoRegistrado, *lblEditarPerfil;
    QCheckBox* chkErrar3;
    // What the last sign-in came to: a wrong password, or who is signed in.
    QLabel* lblResultado;

  private:
    void choose(int aRow);
    // The list's row of the user with this login (letter case aside); -1 when none.
    int rowOfLogin(const QString& aLogin) const;

    TUserContext& FContext;
    int FCountTentativas = 0;
    bool FUsrExist = false;
    QStringList FHeaders;
};

using TfrmLoginA = TfrmLogin;
