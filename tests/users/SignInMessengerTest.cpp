// The sign-in messages between the programs of the store: who is told, and what is answered.
#include "ProfileStore.h"
#include "SignInMessenger.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// One send the messenger made, as the test sees it: the title it was addressed to and the block
// decoded back into a TInterApp, so fields can be compared instead of bytes.
struct Sent {
    QString to;
    TInterApp message;
};

// Speaks as program "Quillo Algo" with number 100, which is why the tests expect that title as
// Sender and treat 100 as our own program; the callback records every send and reports success.
struct Messenger {
    std::vector<Sent> sent;
    SignInMessenger messenger{"Quillo Algo", 100,
                              [this](const QString& aTitle, const QByteArray& aBlock) {
                                  sent.push_back({aTitle, *TInterApp::decode(aBlock)});
                                  return true;
                              }};
};
}  // namespace

// Of four programs only 7 is expected to be told: 100 is the messenger's own number, 101 has the
// same title in other case, and 8 is deleted.
TEST(SignInMessenger, TellsEveryOtherLiveProgramToSignInThenReload) {
    QTemporaryDir dir;
    TUserInfo store(dir.path());
    const std::pair<int, const char*> apps[] = {
        {100, "Quillo Algo"}, {101, "QUILLO ALGO"}, {7, "Outro Programa"}, {8, "Apagado"}};
    for (auto [id, title] : apps) {
        store.AppAdd(id);
        // AppAdd does not make the new program current; finding it first is what lets MyAppAtu
        // edit the right record.
        store.findAppByID(id);
        store.MyAppAtu()->FAppTitle = title;
    }
    // After the loop the current program is the last added, 8, so only "Apagado" is deleted.
    store.MyAppAtu()->FDeleted = true;
    // The ask flag changes only Pergunta (0 or AskSameUser); both runs expect the same two
    // recipients and order.
    for (bool ask : {false, true}) {
        Messenger m;
        m.messenger.TellOthers(store, 42, ask);
        ASSERT_EQ(m.sent.size(), 2u) << ask;
        for (const Sent& s : m.sent) {
            EXPECT_EQ(s.to, "Outro Programa");
            EXPECT_EQ(s.message.AppID, 7u);
            EXPECT_EQ(s.message.UserID, 42u);
            EXPECT_EQ(s.message.Sender, "Quillo Algo");
            EXPECT_EQ(s.message.Pergunta, ask ? quint32(TInterApp::AskSameUser) : 0u);
        }
        // The sign-in goes out before the reload, e.g. sent[0] is SignIn and sent[1] ReloadLogins.
        EXPECT_EQ(m.sent[0].message.Action, quint32(TInterApp::SignIn));
        EXPECT_EQ(m.sent[1].message.Action, quint32(TInterApp::ReloadLogins));
    }
}

TEST(SignInMessenger, AnswersWhatAMessageAsksForTheUserSignedInHere) {
    // None: Answer sends nothing; Yes: a reply with Resposta Yes and Action SignIn; Refused:
    // Resposta No and Action Refused.
    enum Reply { None, Yes, Refused };
    struct Case {
        const char* what;
        quint32 appID, userID, action, pergunta, resposta;
        const char* sender;
        quint32 current;
        bool signIn, reload;
        Reply reply;
    };
    const quint32 signIn = TInterApp::SignIn, reload = TInterApp::ReloadLogins,
                  ask = TInterApp::AskSameUser, yes = TInterApp::Yes, no = TInterApp::No,
                  refused = TInterApp::Refused;
    // Traced: "same user asked" has our number 100, user 5 equal to current 5 and AskSameUser, so
    // Read flags nothing yet Answer replies Yes to "Outro"; "nobody" has users 0 and 0, equal yet
    // refused; number 7 is not ours and gets nothing.
    const Case cases[] = {
        {"same user said yes", 100, 5, signIn, 0, yes, "Outro", 5, true, false, None},
        {"same user asked", 100, 5, signIn, ask, 0, "Outro", 5, false, false, Yes},
        {"our own question comes back", 100, 5, signIn, ask, 0, "Quillo Algo", 5, false, false,
         None},
        {"another user", 100, 6, reload, ask, 0, "Outro", 5, false, true, Refused},
        {"nobody is nobody's user", 100, 0, signIn, 0, yes, "Outro", 0, false, false, Refused},
        {"reload from ourselves", 100, 6, reload, 0, 0, "Quillo Algo", 5, false, true, None},
        {"another program's number", 7, 5, reload, ask, yes, "Outro", 5, false, false, None},
        {"a no", 100, 5, reload, ask, no, "Outro", 5, false, false, None},
        {"a refusal", 100, 6, signIn, ask, refused, "Outro", 5, false, false, None},
    };
    for (const Case& c : cases) {
        Messenger m;
        TInterApp in;
        in.AppID = c.appID;
        in.UserID = c.userID;
        in.Action = c.action;
        in.Pergunta = c.pergunta;
        in.Resposta = c.resposta;
        in.Sender = c.sender;
        const SignInMessenger::Request r = m.messenger.Read(in.encode(), c.current);
        EXPECT_EQ(r.signIn, c.signIn) << c.what;
        EXPECT_EQ(r.reloadLogins, c.reload) << c.what;
        // Answer runs for every case, including None ones, to prove it stays silent there.
        m.messenger.Answer(r);
        if (c.reply == None) {
            EXPECT_TRUE(m.sent.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(m.sent.size(), 1u) << c.what;
        EXPECT_EQ(m.sent[0].to, c.sender) << c.what;
        const TInterApp& out = m.sent[0].message;
        EXPECT_EQ(out.AppID, 100u) << c.what;
        // The reply carries the user signed in here, not the incoming one: in "another user" the
        // message has 6 and the refusal carries 5.
        EXPECT_EQ(out.UserID, c.current) << c.what;
        EXPECT_EQ(out.Sender, "Quillo Algo") << c.what;
        EXPECT_EQ(out.Resposta, c.reply == Yes ? yes : no) << c.what;
        EXPECT_EQ(out.Action, c.reply == Yes ? signIn : refused) << c.what;
    }
}

// "lixo" is four bytes, hence the count in the logged text.
TEST(SignInMessenger, ADamagedBlockIsLoggedAndAsksNothing) {
    quillo::test::LogCapture log;
    Messenger m;
    const SignInMessenger::Request r = m.messenger.Read("lixo", 5);
    // A damaged block must also leave the reply flag off, so Answer would send nothing.
    EXPECT_FALSE(r.signIn || r.reloadLogins || r.reply);
    EXPECT_EQ(log.count("Mensagem entre programas inválida descartada (4 bytes)"), 1);
}
