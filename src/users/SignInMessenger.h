// The sign-in messages between the programs that share the user store, without any window.
#pragma once

#include "InterAppMessage.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class TUserInfo;

class SignInMessenger {
  public:
    // Hands a block to the program listening under a title; false when none listens.
    using Deliver = std::function<bool(const QString& aTitle, const QByteArray& aBlock)>;

    SignInMessenger(QString aTitle, quint32 aAppID, Deliver aDeliver);

    // Tells every other program of the store that aUserID signs in, then to reload its
    // sign-in list; with aAskSameUser each is also asked whether it has that user signed in.
    void TellOthers(TUserInfo& aStore, quint32 aUserID, bool aAskSameUser) const;

    // What an arriving message asks of this program, and the reply it is owed.
    struct Request {
        bool signIn = false;        // the same user signed in elsewhere: follow
        bool reloadLogins = false;  // the store changed: list its users again
        std::optional<TInterApp> reply;
        QString replyTo;
    };
    // Decodes and judges a block for the user signed in here (0: nobody). A damaged block
    // is logged and asks nothing.
    Request Read(const QByteArray& aBlock, quint32 aCurrentUserID) const;
    // Sends the reply a request is owed, if any.
    void Answer(const Request& aRequest) const;

  private:
    QString FTitle;
    quint32 FAppID;
    Deliver FDeliver;
};
