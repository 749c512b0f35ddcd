/*
 * Ties together the user store, the left bar's sign-in screens, and messages exchanged with the
 * family's other programs. OpenStore hooks the store's save, delete and update notifications so
 * that other programs are told. WireLeftBar registers the screen factories for login, registration
 * and password recovery, along with the callbacks they reach through FUsers. Messages arriving in
 * the local mailbox go to Receive, which may click the sign-in button and reload the login list.
 * The destructor unhooks the store's notifications.
 */
#include "SignInHub.h"

#include "BasicSettingsScreen.h"
#include "Exceptions.h"
#include "Globals.h"
#include "Identity.h"
#include "LeftBar.h"
#include "LocalEndpoint.h"
#include "ProfileStore.h"
#include "RegistrationPanel.h"
#include "SignInPanel.h"

#include <QFile>
#include <QPushButton>

using quillo::AppID;
using quillo::AppTitle;
using quillo::ExceptionHandler;
using quillo::Folders;

SignInHub::SignInHub(QObject* aParent)
    : QObject(aParent),
      FMessenger(AppTitle, quint32(AppID),
                 [](const QString& aTitle, const QByteArray& aBlock) {
                     return LocalEndpoint::send(aTitle, aBlock, 500);
                 }),
      FMailbox(new LocalEndpoint(AppTitle, this)) {
    // The messenger sends to other programs through its send function, while FMailbox, parented to
    // the hub, is where messages for this program arrive.
    connect(FMailbox, &LocalEndpoint::received, this, &SignInHub::Receive);
}

SignInHub::~SignInHub() {
    // The store outlives this hub; its notifications would call into it.
    if (TUserInfo* store = FUsers.store) {
        store->set_DoOnUserInfoSave({});
        store->set_DoOnUserDel({});
        store->set_DoOnUserUPD({});
    }
}

// Listening is a separate step; a failure is only logged, and the program runs on without incoming
// messages.
void SignInHub::listen() {
    // Without its mailbox the program hears nothing from the family's other programs.
    if (!FMailbox->listen())
        ExceptionHandler().set_iLogString(
            QStringLiteral("Caixa de mensagens entre programas indisponível: %1")
                .arg(LocalEndpoint::nameFor(AppTitle)));
}

void SignInHub::OpenStore(TUserInfo& aStore) {
    // currentApp starts as a blank entry carrying this program's title; it is replaced below only
    // when the store already knows the program for its users.
    FUsers.store = &aStore;
    FUsers.currentApp = TRegUserapp();
    FUsers.currentApp.FAppTitle = AppTitle;
    aStore.set_DoOnUserInfoSave([this] { StoreSaved(); });
    const auto tellOthers = [this] {
        FMessenger.TellOthers(*FUsers.store, quint32(FUsers.currentUserID), false);
    };
    aStore.set_DoOnUserDel([tellOthers](const QString&) { tellOthers(); });
    aStore.set_DoOnUserUPD([tellOthers](const QString&, const QString&) { tellOthers(); });
    // Without the store file, the hooks stay set and currentApp keeps its blank entry.
    if (!QFile::exists(Folders().UserStoreFolder + QStringLiteral("/UserInfo.iniEx"))) return;
    if (aStore.GetUsersAppsA(AppTitle) >= 0) {
        FUsers.currentApp = *aStore.UsersAppAtu();
    } else if (aStore.findAppByTitle(AppTitle) < 0) {
        // A program not yet registered is registered, and every user not marked deleted is linked
        // to it with regNone. The store is then saved, cleared and loaded again.
        aStore.RegisterProgram();
        for (const auto& user : aStore.users().items())
            if (!user->FDeleted) aStore.UserAppAdd(AppID, user->FID, regNone);
        aStore.save();
        aStore.Clear();
        aStore.load();
    }
}

void SignInHub::WireLeftBar(TfrmLeftBarA* aLeftBar, std::function<void(bool)> aSetLogado,
                            std::function<void()> aOnLogout) {
    FLeftBar = aLeftBar;
    // True when no basic-settings form is docked or its iSSenha is ssBasic. FLeftBar is read at
    // call time, not at wiring.
    FUsers.basicPasswords = [this] {
        auto* basic = FLeftBar ? qobject_cast<TfrmBasicConfig*>(
                                     FLeftBar->DockedForm(QStringLiteral("Configuração básica")))
                               : nullptr;
        return !basic || basic->iSSenha() == ssBasic;
    };
    FUsers.dock = [aLeftBar](const QString& aName, const QString& aParam) {
        aLeftBar->Docar(aName, aParam);
        aLeftBar->ShowTab(aName, true);
    };
    FUsers.setLogado = std::move(aSetLogado);
    FUsers.onLogout = std::move(aOnLogout);
    aLeftBar->setScreen(QStringLiteral("Login"), [this](QWidget* aOwner) -> QWidget* {
        return new TfrmLoginA(FUsers, aOwner);
    });
    aLeftBar->setScreen(
        QStringLiteral("Registro de usuário"),
        [this, aLeftBar](QWidget* aOwner) -> QWidget* {
            // The registration screen gets the docked login form, or null when none is docked or
            // it is not a TfrmLogin.
            return new TfrmRegLoginA(
                FUsers, qobject_cast<TfrmLogin*>(aLeftBar->DockedForm(QStringLiteral("Login"))),
                aOwner);
        },
        [](QWidget* aForm, const QString& aParam) {
            if (auto* reg = qobject_cast<TfrmRegLogin*>(aForm)) reg->set_iTipo(aParam);
        });
    // The recovery screen follows the user who failed to sign in, each time it is docked.
    aLeftBar->setScreen(
        QStringLiteral("Recuperação de senha"),
        [this](QWidget* aOwner) -> QWidget* { return new TfrmRSenhaA(FUsers, aOwner); },
        [](QWidget* aForm, const QString&) {
            if (auto* recovery = qobject_cast<TfrmRSenha*>(aForm)) recovery->FollowSelectedUser();
        });
}

TfrmLogin* SignInHub::signInPanel() const {
    // Null until WireLeftBar has run, or while no Login form is docked.
    return FLeftBar ? qobject_cast<TfrmLogin*>(FLeftBar->DockedForm(QStringLiteral("Login")))
                    : nullptr;
}

void SignInHub::StoreSaved() {
    // This program lists what it has just written; the others are told to read the file.
    if (TfrmLogin* login = signInPanel()) login->FillLogins();
    if (FUsers.store) FMessenger.TellOthers(*FUsers.store, quint32(FUsers.currentUserID), true);
}

void SignInHub::Receive(const QByteArray& aBlock) {
    // The message is read against the current user ID, and the answer is sent before the login
    // list reloads.
    const SignInMessenger::Request asked = FMessenger.Read(aBlock, quint32(FUsers.currentUserID));
    TfrmLogin* login = signInPanel();
    // Only a signed-out panel follows a sign-in elsewhere: pressing "Sair" would sign out.
    if (asked.signIn && login && login->btnLogar->text() == QLatin1String("Logar"))
        login->btnLogar->click();
    FMessenger.Answer(asked);
    if (asked.reloadLogins && login) login->ReloadLogins();
}
