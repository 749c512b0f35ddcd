/*
 * Declares TfrmLogin, the sign-in panel, which works against a TUserContext and counts its sign-in
 * tries, read back through p_Tentativas; LoginOK and Logar are virtual, so a derived panel can
 * replace them.
 */
#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
struct TUserContext;

// The sign-in panel of the left bar ("Login").
class TfrmLogin : public QWidget {
    Q_OBJECT
public:
    explicit TfrmLogin(TUserContext& aContext, QWidget* aParent = nullptr);

    virtual bool LoginOK(const QString& aLogin);
    void ReloadLogins();
    virtual void Logar();
    int p_Tentativas() const { return FCountTentativas; }

    QListWidget *cxLstBoxListaUltimosUsrs, *cxLstBoxListaUsuario;
    QLineEdit *edtLoginName, *edtLoginEmpresa, *edtLoginEMail, *edtLoginSenha;
    QPushButton* btnLogar;
    QPushButton *lblEsqueciSenha, *lblNaoRegistrado, *lblEditarPerfil;
    QCheckBox* chkErrar3;

private:
    void choose(int aRow);

    // Held by reference, so the context must outlive the panel.
    TUserContext& FContext;
    int FCountTentativas = 0;
    bool FUsrExist = false;
    QStringList FHeaders;
};

using TfrmLoginA = TfrmLogin;
