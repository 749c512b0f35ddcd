// The network neighbourhood: the walk and the list over a network written out by the test, and
// Samba's client library against a real smbd on 127.0.0.1.
#include "FakeNetwork.h"
#include "MailServers.h"
#include "NetResources.h"
#include "SmbProvider.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace net_test;
using quillo::TNetNode;

namespace {
// Collects what WalkNetwork reports: one line per node in the order the nodes arrive, and each
// message meant for the user.
struct Walked {
    QStringList lines;  // "parent text > text", top nodes without a parent
    QStringList messages;
};

// The node callback keeps each node's text by id so that a child's line can name its parent. A
// parent id not seen yet gives an empty text, so the lines are right only when parents arrive
// before their children.
Walked Walk(quillo::TNetEnumerator& aNetwork) {
    Walked w;
    QHash<int, QString> texts;
    quillo::TNetWalkSink sink;
    sink.node = [&](const TNetNode& n) {
        texts.insert(n.id, n.text);
        w.lines << (n.parent < 0 ? n.text : texts.value(n.parent) + " > " + n.text);
    };
    sink.message = [&](const QString& m) { w.messages << m; };
    quillo::WalkNetwork(aNetwork, sink);
    return w;
}
}  // namespace

// Walks two fake computers after adding a provider comment, a container whose listing fails, an
// unnamed server and a resource of kind Other under the network.
TEST(NetWalk, ProvidersWorkgroupsServersAndSharesBecomeTheTreeNodes) {
    FakeNetwork net = TwoComputers();
    // The provider's comment shows in its text after two spaces, in parentheses.
    net.listings[QString()].items[0].comment = "Provedor";
    // A container that cannot be listed, a resource without a name, a kind the tree skips.
    net.listings["Rede de teste"].items << Res("FECHADO", TNetDisplay::Domain, true)
                                        << Res("", TNetDisplay::Server)
                                        << Res("Outro", TNetDisplay::Other);
    // Listing FECHADO fails with error 5, and the walk turns this into a child node carrying that
    // number instead of a message to the user.
    net.listings["FECHADO"].error = 5;
    const Walked w = Walk(net);
    // The unnamed server and the Other resource give no lines. The share of localhost appears
    // before pc2.invalid, so the walk goes down each branch before moving on.
    EXPECT_EQ(w.lines, QStringList({
                           "Rede de teste  (Provedor)",
                           "Rede de teste  (Provedor) > GRUPO",
                           "GRUPO > localhost (127.0.0.1)",
                           "localhost (127.0.0.1) > \\\\localhost\\Dados  (Pasta de dados)",
                           "GRUPO > pc2.invalid",
                           "Rede de teste  (Provedor) > FECHADO",
                           "FECHADO > <Couldn't Enumerate Resources(Error #5>",
                       }));
    EXPECT_TRUE(w.messages.isEmpty());
}

// Each case breaks one listing of the two-computer network and gives the messages expected and the
// count of node lines still produced.
TEST(NetWalk, TheUserIsToldWhenTheNetworkCannotBeReadOrAListingBreaksOff) {
    struct Case {
        const char* name;
        std::function<void(FakeNetwork&)> fault;
        QStringList messages;
        int nodes;
    };
    // A read error at the top is reported without a number, while one inside a workgroup reports
    // its number. In both cases five node lines are walked anyway.
    const QList<Case> cases = {
        {"no provider",
         [](FakeNetwork& n) { n.listings[QString()].error = 1222; },
         {"Unable to Enumerate the Network."},
         0},
        {"the provider's own error",
         [](FakeNetwork& n) {
             // Flagging the error as extended adds the provider's own text as a second line of the
             // message.
             n.listings[QString()].error = 1208;
             n.listings[QString()].extended = true;
         },
         {"Unable to Enumerate the Network.\nA network-specific error occurred."},
         0},
        {"the top breaks off",
         [](FakeNetwork& n) { n.listings[QString()].readError = 59; },
         {"Error Walking Resources."},
         5},
        {"a workgroup breaks off",
         [](FakeNetwork& n) { n.listings["GRUPO"].readError = 59; },
         {"Error #59 Walking Resources."},
         5},
    };
    for (const Case& c : cases) {
        FakeNetwork net = TwoComputers();
        c.fault(net);
        const Walked w = Walk(net);
        EXPECT_EQ(w.messages, c.messages) << c.name;
        EXPECT_EQ(w.lines.size(), c.nodes) << c.name;
    }
}

// ListNetResources matches the workgroup whatever its case and returns its computers' names. An
// unknown workgroup, or a network that cannot be listed, gives an empty list.
TEST(NetWalk, TheListHoldsTheComputersOfOneWorkgroupWhateverItsCase) {
    FakeNetwork net = TwoComputers();
    EXPECT_EQ(quillo::ListNetResources(net, "grupo"),
              QStringList({"\\\\localhost", "\\\\pc2.invalid"}));
    EXPECT_TRUE(quillo::ListNetResources(net, "OUTRO").isEmpty());
    net.listings[QString()].error = 1222;
    EXPECT_TRUE(quillo::ListNetResources(net, "GRUPO").isEmpty());
}

TEST(NetWalk, ProvidersTogetherListEachOnesNodesThroughItsOwnProvider) {
    quillo::TNetProviders none;
    // An empty set of providers reports the same message as a network that cannot be listed.
    const Walked empty = Walk(none);
    EXPECT_EQ(empty.messages, QStringList{"Unable to Enumerate the Network."});

    quillo::TNetProviders two;
    FakeNetwork other;
    other.listings[QString()].items << Res("Segunda rede", TNetDisplay::Network, true);
    other.listings["Segunda rede"].items << Res("CASA", TNetDisplay::Domain, true);
    other.listings["CASA"].items << Res("\\\\localhost", TNetDisplay::Server);
    // Each provider's nodes are listed through that provider, so CASA finds its localhost in the
    // second network and GRUPO keeps pc2.invalid from the first.
    two.add(std::make_unique<FakeNetwork>(TwoComputers()));
    two.add(std::make_unique<FakeNetwork>(other));
    const Walked w = Walk(two);
    EXPECT_TRUE(w.messages.isEmpty()) << w.messages.join('|').toStdString();
    EXPECT_TRUE(w.lines.contains("Segunda rede > CASA"));
    EXPECT_TRUE(w.lines.contains("CASA > localhost (127.0.0.1)"));
    EXPECT_TRUE(w.lines.contains("GRUPO > pc2.invalid"));
    // Over several providers, ListNetResources finds CASA in the second one only.
    EXPECT_EQ(quillo::ListNetResources(two, "CASA"), QStringList{"\\\\localhost"});
}

// Samba's client library against the test's own smbd: its shares with their comments, under
// the server, under the local workgroup.
TEST(SmbNetwork, TheSharesOfARealServerAppearWithTheirComments) {
    TestSmbServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    quillo::TSmbOptions options;
    options.port = server.port();
    options.servers = {"127.0.0.1"};
    auto smb = std::make_unique<quillo::TSmbProvider>(options);
    ASSERT_TRUE(smb->ok());
    const QString workgroup = smb->workgroup();
    EXPECT_FALSE(workgroup.isEmpty());

    const quillo::TNetListing shares = smb->Shares("127.0.0.1", "smb://127.0.0.1");
    ASSERT_EQ(shares.error, 0);
    QStringList texts;
    for (const auto& r : shares.items) texts << quillo::NetNodeText(r);
    // The texts are sorted so that the comparison does not depend on the order the server returns
    // its shares in.
    texts.sort();
    EXPECT_EQ(texts, QStringList({"\\\\127.0.0.1\\Documentos  (Arquivos do escritorio)",
                                  "\\\\127.0.0.1\\Fotos  (Fotos da familia)"}));

    // Inside a set of providers, the SMB provider's nodes sit under a network node named Rede
    // Windows (SMB), then the workgroup, then the server with its address.
    quillo::TNetProviders network;
    network.add(std::move(smb));
    const Walked w = Walk(network);
    EXPECT_TRUE(w.lines.contains("Rede Windows (SMB) > " + workgroup))
        << w.lines.join('\n').toStdString();
    EXPECT_TRUE(w.lines.contains(workgroup + " > 127.0.0.1 (127.0.0.1)"))
        << w.lines.join('\n').toStdString();
    EXPECT_TRUE(w.lines.contains(
        "127.0.0.1 (127.0.0.1) > \\\\127.0.0.1\\Documentos  (Arquivos do escritorio)"))
        << w.lines.join('\n').toStdString();
    EXPECT_EQ(quillo::ListNetResources(network, workgroup), QStringList{"\\\\127.0.0.1"});
}

// With nothing listening and a 2-second timeout, Shares must come back with a non-zero error and
// no items.
TEST(SmbNetwork, AServerThatDoesNotAnswerGivesAFailureNodeNotAHang) {
    quillo::TSmbOptions options;
    options.port = 9;  // nothing listens
    options.timeoutMs = 2000;
    quillo::TSmbProvider smb(options);
    ASSERT_TRUE(smb.ok());
    const quillo::TNetListing l = smb.Shares("127.0.0.1", "smb://127.0.0.1");
    EXPECT_NE(l.error, 0);
    EXPECT_TRUE(l.items.isEmpty());
}
