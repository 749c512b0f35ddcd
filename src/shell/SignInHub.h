// The users' side of the main window: sign-in screens, store notifications, other programs.
#pragma once

#include "SignInContext.h"
#include "SignInMessenger.h"

#include <QObject>
#include <QPointer>

#include <functional>

class LocalEndpoint;
class TUserInfo;
class TfrmLeftBarA;
class TfrmLogin;

class SignInHub : public QObject {
    Q_OBJECT
  public:
    explicit SignInHub(QObject* aParent = nullptr);
    ~SignInHub() override;

    // Opens this program's mailbox; a mailbox held by another is logged.
    void listen();
    // Takes the store: its changes are told to the other programs, and this program's
    // profile becomes the current one (a store that knows users but not this program
    // links them all to it).
    void OpenStore(TUserInfo& aStore);
    // The sign-in screens of the left bar; the window signs in and out through aSetLogado,
    // and hides the screens of a signed-out user through aOnLogout.
    void WireLeftBar(TfrmLeftBarA* aLeftBar, std::function<void(bool)> aSetLogado,
                     std::function<void()> aOnLogout);
    // An inter-program message arrived.
    void Receive(const QByteArray& aBlock);

    TUserContext& users() { return FUsers; }
    TfrmLogin* signInPanel() const;

  private:
    void StoreSaved();

    TUserContext FUsers;
    SignInMessenger FMessenger;
    LocalEndpoint* FMailbox;
    QPointer<TfrmLeftBarA> FLeftBar;
};
