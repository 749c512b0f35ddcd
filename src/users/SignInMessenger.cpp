/*
 * Sends and interprets the sign-in messages between programs sharing the user store, handing
 * encoded blocks and the recipient's title to the Deliver callback. TellOthers broadcasts to every
 * other registered program. Read decodes an incoming block into a Request saying whether to sign
 * in, whether to reload logins and what to reply. Answer then sends that reply, if there is one.
 */
#include "SignInMessenger.h"

#include "Exceptions.h"
#include "ProfileStore.h"

using quillo::ExceptionHandler;

SignInMessenger::SignInMessenger(QString aTitle, quint32 aAppID, Deliver aDeliver)
    : FTitle(std::move(aTitle)), FAppID(aAppID), FDeliver(std::move(aDeliver)) {}

void SignInMessenger::TellOthers(TUserInfo& aStore, quint32 aUserID, bool aAskSameUser) const {
    for (const auto& app : aStore.myApps().items()) {
        // Mailboxes are named without regard to case: the same title in other letters is us.
        if (app->FDeleted || app->FAppTitle.compare(FTitle, Qt::CaseInsensitive) == 0) continue;
        TInterApp m;
        m.AppID = quint32(app->FAppID);
        m.UserID = aUserID;
        m.Pergunta = aAskSameUser ? quint32(TInterApp::AskSameUser) : 0;
        // Each program gets two messages with the same fields, SignIn first, then ReloadLogins.
        m.Action = TInterApp::SignIn;
        m.Sender = FTitle;
        FDeliver(app->FAppTitle, m.encode());
        m.Action = TInterApp::ReloadLogins;
        FDeliver(app->FAppTitle, m.encode());
    }
}

SignInMessenger::Request SignInMessenger::Read(const QByteArray& aBlock,
                                               quint32 aCurrentUserID) const {
    Request r;
    const std::optional<TInterApp> message = TInterApp::decode(aBlock);
    if (!message) {
        ExceptionHandler().set_iLogString(
            QStringLiteral("Mensagem entre programas inválida descartada (%1 bytes)")
                .arg(aBlock.size()));
        return r;
    }
    const TInterApp& m = *message;
    // Answers of No or Refused are never replied to, so a refusal ends the exchange.
    if (m.Resposta == TInterApp::No || m.Resposta == TInterApp::Refused) return r;
    if (m.AppID != FAppID) return r;
    TInterApp reply;
    reply.AppID = FAppID;
    reply.UserID = aCurrentUserID;
    reply.Sender = FTitle;
    // User 0 is nobody: a message about nobody is not about our signed-in user.
    if (m.UserID != 0 && m.UserID == aCurrentUserID) {
        // Signing in needs a Yes to SignIn, the reply this method itself builds below for
        // AskSameUser.
        r.signIn = m.Resposta == TInterApp::Yes && m.Action == TInterApp::SignIn;
        if (m.Pergunta == TInterApp::AskSameUser && m.Sender != FTitle) {
            reply.Resposta = TInterApp::Yes;
            reply.Action = TInterApp::SignIn;
            r.reply = reply;
        }
    } else if (m.Sender != FTitle) {
        reply.Resposta = TInterApp::No;
        reply.Action = TInterApp::Refused;
        r.reply = reply;
    }
    if (r.reply) r.replyTo = m.Sender;
    r.reloadLogins = m.Action == TInterApp::ReloadLogins;
    return r;
}

void SignInMessenger::Answer(const Request& aRequest) const {
    if (aRequest.reply) FDeliver(aRequest.replyTo, aRequest.reply->encode());
}
