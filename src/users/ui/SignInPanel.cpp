/*
 * Builds the sign-in panel: a list of the users linked to this program, a logon form, and links to
 * the registration, recovery and profile-edit screens. FillLogins lists the store's users and
 * choose copies a picked user into the form. Logar checks the password through LoginOK, then
 * publishes the signed-in user into the SignInState globals and the main window's callbacks. While
 * someone is signed in the "Logar" button reads "Sair", and that text decides whether a click
 * signs in or out. Failed attempts are counted so that a third wrong password can open the
 * recovery screen.
 */
#include "SignInPanel.h"

#include "Globals.h"
#include "Identity.h"
#include "Routines.h"
#include "Secrets.h"
#include "SignInContext.h"
#include "SignInState.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using quillo::AppID;
using quillo::AppTitle;
using quillo::FixTrailingChar;
using quillo::Folders;
using quillo::ForceFolders;
using quillo::RegTypeText;
using quillo::SafeFileName;
using quillo::SignedIn;
using quillo::SignedInEmail;
using quillo::SignedInLogin;
using quillo::UserFolder;

namespace {
// A flat button with a hand cursor, given the same "link" object name that RegistrationPanel gives
// its flat button.
QPushButton* Link(const QString& aText, QWidget* aParent) {
    auto* b = new QPushButton(aText, aParent);
    b->setFlat(true);
    b->setObjectName(QStringLiteral("link"));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
}  // namespace

// Builds the panel, wires its links to docked screens and lists the users; the panel starts with
// nobody signed in.
TfrmLogin::TfrmLogin(TUserContext& aContext, QWidget* aParent)
    : QWidget(aParent), FContext(aContext) {
    setObjectName(QStringLiteral("frmLogin"));
    auto* column = new QVBoxLayout(this);
    auto* users = new QGroupBox(QStringLiteral(" Usuários "), this);
    auto* usersLayout = new QVBoxLayout(users);
    cxLstBoxListaUltimosUsrs = new QListWidget(users);
    cxLstBoxListaUltimosUsrs->setMaximumHeight(0);  // kept empty
    cxLstBoxListaUltimosUsrs->setAccessibleName(QStringLiteral("Últimos usuários"));
    cxLstBoxListaUsuario = new QListWidget(users);
    cxLstBoxListaUsuario->setAccessibleName(QStringLiteral("Usuários"));
    usersLayout->addWidget(cxLstBoxListaUltimosUsrs);
    usersLayout->addWidget(cxLstBoxListaUsuario);
    column->addWidget(users, 1);

    auto* logon = new QGroupBox(QStringLiteral(" Logon "), this);
    auto* form = new QFormLayout(logon);
    edtLoginName = new QLineEdit(logon);
    edtLoginEmpresa = new QLineEdit(logon);
    edtLoginEMail = new QLineEdit(logon);
    edtLoginSenha = new QLineEdit(logon);
    edtLoginSenha->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Nome de login *"), edtLoginName);
    form->addRow(QStringLiteral("Empresa"), edtLoginEmpresa);
    form->addRow(QStringLiteral("e-Mail"), edtLoginEMail);
    form->addRow(QStringLiteral("Senha *"), edtLoginSenha);
    btnLogar = new QPushButton(QStringLiteral("Logar"), logon);
    form->addRow(btnLogar);
    lblResultado = new QLabel(logon);
    lblResultado->setObjectName(QStringLiteral("lblResultado"));
    lblResultado->setWordWrap(true);
    form->addRow(lblResultado);
    lblEsqueciSenha = Link(QStringLiteral("Esqueci a senha"), logon);
    lblEsqueciSenha->setEnabled(false);
    lblNaoRegistrado = Link(QStringLiteral("Não sou registrado"), logon);
    lblEditarPerfil = Link(QStringLiteral("Editar meu perfil"), logon);
    lblEditarPerfil->setEnabled(false);
    chkErrar3 = new QCheckBox(QStringLiteral("Errar 3x recuperar a senha"), logon);
    chkErrar3->setChecked(true);
    for (QWidget* w :
         {static_cast<QWidget*>(lblEsqueciSenha), static_cast<QWidget*>(lblNaoRegistrado),
          static_cast<QWidget*>(lblEditarPerfil), static_cast<QWidget*>(chkErrar3)})
        form->addRow(w);
    column->addWidget(logon);

    connect(btnLogar, &QPushButton::clicked, this, &TfrmLogin::Logar);
    // Enter in the password field clicks Logar, and Enter in the login field moves focus to the
    // password.
    connect(edtLoginSenha, &QLineEdit::returnPressed, btnLogar, &QPushButton::click);
    connect(edtLoginName, &QLineEdit::returnPressed, edtLoginSenha,
            qOverload<>(&QWidget::setFocus));
    // Picking a row fills the form; a double-click rereads the store file and relists the users.
    connect(cxLstBoxListaUsuario, &QListWidget::currentRowChanged, this, &TfrmLogin::choose);
    connect(cxLstBoxListaUsuario, &QListWidget::itemDoubleClicked, this,
            [this] { ReloadLogins(); });
    // Docks a screen only while the password system is basic and the main window has supplied a
    // dock callback.
    const auto dock = [this](const char* aName, const char* aParam) {
        if (FContext.basicPasswords() && FContext.dock)
            FContext.dock(QString::fromUtf8(aName), QString::fromUtf8(aParam));
    };
    connect(lblNaoRegistrado, &QPushButton::clicked, this,
            [dock] { dock("Registro de usuário", ""); });
    connect(lblEsqueciSenha, &QPushButton::clicked, this,
            [dock] { dock("Recuperação de senha", ""); });
    connect(lblEditarPerfil, &QPushButton::clicked, this,
            [dock] { dock("Registro de usuário", "Editar"); });

    FCountTentativas = 0;
    // Constructing the panel clears the global signed-in flag.
    SignedIn = false;
    ReloadLogins();
}

// Rereads the store file only with basic passwords and a store, then relists in every case.
void TfrmLogin::ReloadLogins() {
    if (FContext.basicPasswords() && FContext.store) FContext.store->reloadFile();
    FillLogins();
}

// Relists with the list's signals blocked, so clearing and refilling don't fire currentRowChanged
// into choose.
void TfrmLogin::FillLogins() {
    const QSignalBlocker block(cxLstBoxListaUsuario);
    cxLstBoxListaUsuario->clear();
    FHeaders.clear();
    if (!FContext.basicPasswords() || !FContext.store || !FContext.store->loaded()) return;
    TUserInfo& store = *FContext.store;
    for (const auto& u : store.users().items()) {
        // Skips deleted users and users with no link to this program's AppID. The link's
        // registration type is read through UserAppAtu() right after FindUserAppByID finds it.
        if (u->FDeleted || store.FindUserAppByID(AppID, u->FID) < 0) continue;
        // The text is, for example, "ana - " followed by RegTypeText of her link type. The row
        // keeps the user's FID under Qt::UserRole, and FHeaders keeps the same text.
        const QString text =
            u->FUserLogin + QStringLiteral(" - ") + RegTypeText(store.UserAppAtu()->FUserRegType);
        auto* item = new QListWidgetItem(text, cxLstBoxListaUsuario);
        item->setData(Qt::UserRole, u->FID);
        FHeaders << text;
    }
}

// Copies the picked user into the form, clears the password and focuses it. A negative row (as on
// a cleared list) or a non-basic mode does nothing.
void TfrmLogin::choose(int aRow) {
    if (aRow < 0 || !FContext.basicPasswords()) return;
    TRegUser* u = FContext.user(cxLstBoxListaUsuario->item(aRow)->data(Qt::UserRole).toInt());
    if (!u) return;
    edtLoginName->setText(u->FUserLogin);
    edtLoginEmpresa->setText(u->FUserEmpresa);
    edtLoginEMail->setText(u->FUserEmail);
    // Looks up the user's link to this program only when the store knows an app titled AppTitle.
    if (FContext.store->findAppByTitle(AppTitle) >= 0)
        FContext.store->FindUserAppByID(AppID, u->FID);
    edtLoginSenha->clear();
    edtLoginSenha->setFocus();
    // The result label is kept while someone is signed in, so "Conectado como" stays visible.
    if (!SignedIn) lblResultado->clear();
}

// Finds the row whose user's login equals aLogin ignoring case, so "ANA" matches "ana"; returns -1
// when none does.
int TfrmLogin::rowOfLogin(const QString& aLogin) const {
    for (int r = 0; r < cxLstBoxListaUsuario->count(); ++r) {
        const TRegUser* u =
            FContext.user(cxLstBoxListaUsuario->item(r)->data(Qt::UserRole).toInt());
        if (u && u->FUserLogin.compare(aLogin, Qt::CaseInsensitive) == 0) return r;
    }
    return -1;
}

// Resolves who is signing in and checks the password; afterwards FUsrExist tells Logar whether a
// user was found at all.
bool TfrmLogin::LoginOK(const QString& aLogin) {
    FUsrExist = false;
    // A typed login chooses its user, as a click on the list does: people type their login
    // and press Enter. With nothing typed, the chosen entry decides.
    const QString typed = aLogin.trimmed();
    if (!typed.isEmpty()) {
        const int r = rowOfLogin(typed);
        // A typed login missing from the list fails with FUsrExist left false.
        if (r < 0) return false;
        // Selecting with signals blocked keeps choose from running, since choose would clear the
        // password field before it is checked.
        const QSignalBlocker block(cxLstBoxListaUsuario);
        cxLstBoxListaUsuario->setCurrentRow(r, QItemSelectionModel::ClearAndSelect);
    }
    const QList<QListWidgetItem*> chosen = cxLstBoxListaUsuario->selectedItems();
    if (chosen.isEmpty()) return false;
    TRegUser* u = FContext.user(chosen.first()->data(Qt::UserRole).toInt());
    if (!u) return false;
    // Set even when the password is wrong, so the recovery panel follows this user.
    FContext.selectedUserID = u->FID;
    if (FContext.store->findAppByTitle(AppTitle) >= 0)
        FContext.store->FindUserAppByID(AppID, u->FID);
    FUsrExist = true;
    // Only a user who gave the right password becomes the current one.
    const bool ok = quillo::SecretMatches(u->FUserPass, edtLoginSenha->text());
    if (ok) FContext.currentUserID = u->FID;
    return ok;
}

// Signs out when the button reads "Sair"; otherwise tries a sign-in with the typed login and
// password.
void TfrmLogin::Logar() {
    if (!FContext.basicPasswords()) return;
    if (btnLogar->text() == QLatin1String("Sair")) {
        // Sign-out clears the flag and the full name, tells the main window, and restores the
        // button and the label.
        if (FContext.setLogado) FContext.setLogado(false);
        SignedIn = false;
        quillo::SignedInName.clear();
        if (FContext.onLogout) FContext.onLogout();
        btnLogar->setText(QStringLiteral("Logar"));
        lblResultado->clear();
        return;
    }
    // Every attempt is counted, including one that succeeds.
    ++FCountTentativas;
    if (LoginOK(edtLoginName->text())) {
        const TRegUser* u = FContext.current();
        // LoginOK set currentUserID on success, so current() is the user who just signed in.
        edtLoginName->setText(u->FUserLogin);
        edtLoginEMail->setText(u->FUserEmail);
        SignedIn = true;
        SignedInLogin = u->FUserLogin;
        SignedInEmail = u->FUserEmail;
        quillo::SignedInName = u->FUserName.trimmed();
        if (FContext.setLogado) FContext.setLogado(true);
        lblEditarPerfil->setEnabled(true);
        edtLoginSenha->clear();
        btnLogar->setText(QStringLiteral("Sair"));
        lblResultado->setText(QStringLiteral("Conectado como ") + SignedInLogin);
        // The user folder is built from DataFolder and the login passed through SafeFileName, then
        // created.
        UserFolder =
            FixTrailingChar(Folders().DataFolder, u'/', false) + u'/' + SafeFileName(SignedInLogin);
        ForceFolders(UserFolder);
        TUserInfo& store = *FContext.store;
        // A profile app ID of zero falls back to AppID.
        const qint32 appID = FContext.currentApp.FAppID ? FContext.currentApp.FAppID : AppID;
        // A link still marked regNone, as RegistrarA creates for the other apps, becomes
        // regImportado at this first sign-in, and the store is saved.
        if (store.FindUserAppByID(appID, FContext.currentUserID) >= 0 &&
            store.UserAppAtu()->FUserRegType == regNone) {
            store.UserAppAtu()->FUserRegType = regImportado;
            store.UserAppUPD();
            store.setStatus({uisEditing, uisModified});
            store.save();
        }
        if (FContext.onLogon) FContext.onLogon();
        return;
    }
    // The selected user's password did not match: say so (no message box).
    if (FUsrExist) lblResultado->setText(QStringLiteral("Senha incorreta"));
    // An unknown login resets the count, so only wrong passwords for a user who was found add up
    // to the recovery threshold.
    if (!FUsrExist) {
        // Nobody of that login: say so where the user looks, and offer the registration
        // instead of replacing the panel with its form.
        lblResultado->setText(
            QStringLiteral("Usuário não encontrado. Para se registrar, clique em \"Não sou "
                           "registrado\"."));
        lblNaoRegistrado->setFocus();
        FCountTentativas = 0;
    } else if (FCountTentativas > 2 && chkErrar3->isChecked()) {
        if (FContext.dock) FContext.dock(QStringLiteral("Recuperação de senha"), QString());
        FCountTentativas = 0;
        lblEsqueciSenha->setEnabled(false);
    } else {
        lblEsqueciSenha->setEnabled(true);
    }
}
