// The inter-program message block and its delivery between two local mailboxes.
#include "InterAppMessage.h"
#include "LocalEndpoint.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// The encoded size is 21 fixed bytes, four more, then the sender's UTF-8 bytes. "Quillo Algo ção"
// has 15 characters but 17 bytes, because ç and ã take two bytes each, so the block is 42 bytes.
TEST(InterApp, TheBlockRoundTripsAndDamagedBlocksAreRefused) {
    TInterApp m;
    m.AppID = 100;
    m.UserID = 20;
    m.Action = TInterApp::SignIn;
    m.Pergunta = TInterApp::AskSameUser;
    m.Sender = "Quillo Algo ção";
    const QByteArray block = m.encode();
    ASSERT_EQ(block.size(), 21 + 4 + m.Sender.toUtf8().size());
    EXPECT_EQ(block.left(4), QByteArray("\x64\x00\x00\x00", 4));    // little-endian 100
    EXPECT_EQ(block.mid(9, 4), QByteArray("\x6d\x04\x00\x00", 4));  // 1133
    EXPECT_EQ(TInterApp::decode(block), m);
    // Every damaged form must decode to nothing. 20 bytes stops short of the fixed part, and 41 or
    // 43 bytes is one off the encoded size. The last form keeps the first 25 bytes and then 0xff
    // 0xfe 0xfd, which can never be valid UTF-8.
    for (const QByteArray& bad : {block.left(20), block.left(block.size() - 1), block + "x",
                                  block.left(25) + QByteArray("\xff\xfe\xfd", 3)})
        EXPECT_FALSE(TInterApp::decode(bad).has_value()) << bad.size();
}

TEST(InterApp, TwoMailboxesExchangeBlocks) {
    // Mailbox titles are scoped with this process id, so the mailboxes of this run stay apart from
    // those of another run on the same machine.
    LocalEndpoint::setScope(QStringLiteral("teste-%1-").arg(QCoreApplication::applicationPid()));
    LocalEndpoint quillo("Quillo Algo");
    LocalEndpoint other("Outro Programa");
    ASSERT_TRUE(quillo.listen());
    ASSERT_TRUE(other.listen());
    EXPECT_FALSE(LocalEndpoint("Quillo Algo").listen());  // one mailbox per title
    QSignalSpy toOther(&other, &LocalEndpoint::received);
    QSignalSpy toQuillo(&quillo, &LocalEndpoint::received);
    TInterApp ask;
    ask.AppID = 7;
    ask.Action = TInterApp::ReloadLogins;
    ask.Sender = "Quillo Algo";
    ASSERT_TRUE(LocalEndpoint::send("Outro Programa", ask.encode()));
    ASSERT_TRUE(toOther.wait(3000));
    // The first argument of the first received signal carries the raw block, which must decode to
    // exactly what was sent.
    EXPECT_EQ(TInterApp::decode(toOther.at(0).at(0).toByteArray()), ask);
    TInterApp reply;
    reply.AppID = 100;
    reply.Resposta = TInterApp::No;
    reply.Sender = "Outro Programa";
    ASSERT_TRUE(LocalEndpoint::send("quillo algo", reply.encode()));  // titles match without case
    ASSERT_TRUE(toQuillo.wait(3000));
    EXPECT_EQ(TInterApp::decode(toQuillo.at(0).at(0).toByteArray()), reply);
    // Sending to a title that no endpoint listens on returns false.
    EXPECT_FALSE(LocalEndpoint::send("Ninguém", ask.encode(), 300));
}
