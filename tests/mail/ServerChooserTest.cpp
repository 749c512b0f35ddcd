// The server chooser, driven through its controls, over a network written out by the test.
#include "FakeNetwork.h"
#include "NetworkTree.h"
#include "Questions.h"
#include "ServerChooser.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace net_test;

namespace {
// Polls the chooser's busy flag every 10 ms until it clears or aMs runs out (20 s by default). It
// then waits 20 ms more so that signals queued by the last background step reach the widgets
// before the caller inspects them. It returns true only if the chooser ended idle, so callers can
// ASSERT on it.
bool SettleUntilIdle(const TfrmMyIPs& aChooser, int aMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (aChooser.busy() && t.elapsed() < aMs) QTest::qWait(10);
    QTest::qWait(20);
    return !aChooser.busy();
}

// Collects the row texts in display order, so a whole list can be compared at once with a
// QStringList.
QStringList Items(const QListWidget& aList) {
    QStringList texts;
    for (int i = 0; i < aList.count(); ++i) texts << aList.item(i)->text();
    return texts;
}

// Searches every level of the tree for an exact text match and returns the first hit, or nullptr
// when nothing matches. Tests can then assert on absence as well as presence.
QTreeWidgetItem* Node(QTreeWidget& aTree, const QString& aText) {
    const auto found = aTree.findItems(aText, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// A network whose listings take their time, as a large or slow network does.
class SlowNetwork : public FakeNetwork {
  public:
    // Each listing call sleeps 150 ms before delegating. A full walk therefore spans many
    // event-loop turns, which lets the test observe partial results and a responsive window.
    TNetListing Enumerate(const TNetResource* aContainer) override {
        QThread::msleep(150);
        return FakeNetwork::Enumerate(aContainer);
    }
};
}  // namespace

TEST(ServerChooser, TheListShowsTheComputersOfTheWorkgroupAndOneOfThemIsChecked) {
    // The chooser starts with workgroup "GRUPO", and the network is built from the TwoComputers
    // listing.
    TfrmMyIPs chooser(nullptr, SourceOf(TwoComputers()), "GRUPO");
    chooser.show();
    EXPECT_EQ(chooser.windowTitle(), "Escolha o IP do Servidor de Dados");
    EXPECT_EQ(chooser.size(), QSize(544, 462));
    EXPECT_EQ(chooser.edtIP->text(), "0.0.0.0");
    EXPECT_TRUE(chooser.rbLista->isChecked());
    ASSERT_TRUE(SettleUntilIdle(chooser));
    QListWidget& list = *chooser.chklstIPs;
    // Entries read "name (address)". The second computer has empty parentheses, which is why
    // checking it further down leaves the address empty.
    ASSERT_EQ(Items(list), QStringList({"localhost (127.0.0.1)", "pc2.invalid ()"}));
    // Nothing starts checked; the selection only comes from user action.
    for (int i = 0; i < list.count(); ++i) EXPECT_EQ(list.item(i)->checkState(), Qt::Unchecked);

    // setCheckState alone must update the address field, so the chooser reacts to the item's
    // check-state change and not only to mouse clicks.
    list.item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(chooser.edtIP->text(), "127.0.0.1");
    EXPECT_EQ(chooser.p_IP(), "127.0.0.1");
    // Checking the second unchecks the first and leaves the address empty.
    list.item(1)->setCheckState(Qt::Checked);
    // Single choice: checking one item unchecks the one checked before.
    EXPECT_EQ(list.item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list.item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(chooser.edtIP->text(), "");
    EXPECT_EQ(chooser.p_IP(), "");
    // A click on a name checks it as its box does.
    const QRect first = list.visualItemRect(list.item(0));
    // The click point is moved 20 px right of the row's centre so it lands on the label text
    // rather than the check box. This proves that a click on the name toggles the check too.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first.center() + QPoint(20, 0));
    EXPECT_EQ(list.item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list.item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(chooser.p_IP(), "127.0.0.1");

    // "Atualizar" lists the workgroup the field names now.
    chooser.edtDominio->setText("OUTRO");
    // Refreshing re-reads the workgroup from the edit field. The empty result shows that the
    // previous workgroup's entries are not carried over.
    chooser.btnAtualizar->click();
    ASSERT_TRUE(SettleUntilIdle(chooser));
    EXPECT_TRUE(Items(list).isEmpty());
}

TEST(ServerChooser, TheTreeIsRebuiltEachTimeItIsChosenAndItsNodesGiveTheAddress) {
    FakeNetwork net = TwoComputers();
    // Gives the second computer of GRUPO a comment, so its node label carries that comment in
    // parentheses instead of an address.
    net.listings["GRUPO"].items[1].comment = "Servidor sem nome";
    TfrmMyIPs chooser(nullptr, SourceOf(net), "GRUPO");
    chooser.show();
    ASSERT_TRUE(SettleUntilIdle(chooser));
    // The tree view is created lazily; until "Arvore" is chosen, the list has done the only
    // network walk.
    EXPECT_EQ(chooser.tree(), nullptr);  // no tree until it is chosen
    // walks counts full network enumerations. It is snapshotted here so the tree's own walks can
    // be counted: +1 after the first choice, +2 after the second.
    const int listWalks = net.walks->load();

    chooser.rbArvore->click();
    ASSERT_TRUE(SettleUntilIdle(chooser));
    ASSERT_NE(chooser.tree(), nullptr);
    // FTreeIP is the tree widget of the chooser's tree object. It is taken once here and reused
    // after the rebuild, so the tree object itself must survive switching views.
    QTreeWidget& tree = *chooser.tree()->FTreeIP;
    EXPECT_TRUE(tree.isVisible());
    EXPECT_FALSE(chooser.chklstIPs->isVisible());
    EXPECT_EQ(net.walks->load(), listWalks + 1);
    ASSERT_NE(Node(tree, "localhost (127.0.0.1)"), nullptr);
    // The workgroup node is expected to be expanded once the walk finishes, so its computers are
    // visible without user action.
    EXPECT_TRUE(Node(tree, "GRUPO")->isExpanded());
    // Share nodes read "\\host\share", then two spaces and the comment in parentheses.
    EXPECT_NE(Node(tree, "\\\\localhost\\Dados  (Pasta de dados)"), nullptr);

    chooser.rbLista->click();
    // Switching back to the list only hides the tree; no walk happens until the tree is chosen
    // again.
    EXPECT_FALSE(tree.isVisible());
    EXPECT_TRUE(chooser.chklstIPs->isVisible());
    chooser.rbArvore->click();
    ASSERT_TRUE(SettleUntilIdle(chooser));
    EXPECT_EQ(net.walks->load(), listWalks + 2);
    // After the second walk there is still one top-level node. The rebuild therefore clears the
    // old nodes instead of appending a second copy.
    EXPECT_EQ(tree.topLevelItemCount(), 1);  // rebuilt, not added to
    ASSERT_NE(Node(tree, "pc2.invalid  (Servidor sem nome)"), nullptr);

    struct Case {
        QString node;
        QString address;
    };
    // A comment in parentheses is not an address.
    for (const Case& c : QList<Case>{{"localhost (127.0.0.1)", "127.0.0.1"},
                                     {"GRUPO", "localhost"},
                                     {"pc2.invalid  (Servidor sem nome)", "localhost"},
                                     {"\\\\localhost\\Dados  (Pasta de dados)", "localhost"}}) {
        // Each case clicks a node and expects the address it yields. Only a computer whose
        // parentheses hold an address yields that address; the workgroup, the commented computer
        // and the share all yield "localhost".
        QTreeWidgetItem* item = Node(tree, c.node);
        ASSERT_NE(item, nullptr) << c.node.toStdString();
        // Scrolling first keeps the item's visual rect inside the viewport, so the synthetic click
        // hits the item.
        tree.scrollToItem(item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
        EXPECT_EQ(chooser.p_IP(), c.address) << c.node.toStdString();
        EXPECT_EQ(chooser.edtIP->text(), c.address) << c.node.toStdString();
    }
}

TEST(ServerChooser, ANetworkWithoutProvidersSaysSoAndLeavesAnEmptyTree) {
    // In headless mode, message boxes are recorded instead of shown, so the error text can be
    // checked without a modal dialog blocking the test. Clearing drops texts left by earlier
    // tests.
    Questions::setHeadless(true);
    Questions::clearShownTexts();
    FakeNetwork net = TwoComputers();
    // The empty-string key is the root listing. Giving it an error makes the very first
    // enumeration of the tree walk fail.
    net.listings[QString()].error = 1222;
    TfrmMyIPs chooser(nullptr, SourceOf(net), "GRUPO");
    chooser.show();
    chooser.rbArvore->click();
    ASSERT_TRUE(SettleUntilIdle(chooser));
    // A failed root enumeration leaves the tree empty instead of partly filled, and shows the
    // message checked below.
    EXPECT_EQ(chooser.tree()->FTreeIP->topLevelItemCount(), 0);
    EXPECT_TRUE(Questions::shownTexts().contains("Unable to Enumerate the Network."))
        << Questions::shownTexts().join('|').toStdString();
    EXPECT_TRUE(chooser.chklstIPs->count() == 0);
    // Headless mode is global, so it is switched back off for the tests that follow.
    Questions::setHeadless(false);
}

TEST(ServerChooser, TheWindowKeepsAnsweringWhileASlowNetworkIsWalked) {
    SlowNetwork slow;
    slow.listings = TwoComputers().listings;
    // The factory copies the configured SlowNetwork into each new instance it hands out. Every
    // walk therefore sees the same listings and the same delay.
    TfrmMyIPs chooser(
        nullptr, [slow] { return std::make_unique<SlowNetwork>(slow); }, "GRUPO");
    chooser.show();
    ASSERT_TRUE(SettleUntilIdle(chooser));
    QElapsedTimer clicked;
    clicked.start();
    chooser.rbArvore->click();
    // Clicking returns in under 100 ms even though each listing takes 150 ms. The walk must
    // therefore run on another thread.
    EXPECT_LT(clicked.elapsed(), 100);  // the walk is not on this thread
    EXPECT_TRUE(chooser.busy());
    // A busy cursor is shown for the length of the walk and removed when it ends (checked at the
    // end).
    EXPECT_EQ(chooser.cursor().shape(), Qt::BusyCursor);
    // Timers keep running, and the nodes come in while the walk goes on.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    // A 20 ms timer counts event-loop turns while the walk runs.
    tick.start(20);
    bool partial = false;
    while (chooser.busy()) {
        QTest::qWait(10);
        const int n = chooser.tree()->FTreeIP->topLevelItemCount();
        // partial becomes true when some top-level nodes exist but the share node, which sits
        // deepest, has not arrived yet. This shows that nodes are added as the walk goes instead
        // of all at the end.
        partial = partial || (n > 0 && !Node(*chooser.tree()->FTreeIP,
                                             "\\\\localhost\\Dados  "
                                             "(Pasta de dados)"));
    }
    // More than 10 ticks at 20 ms means the event loop kept running for at least about 200 ms of
    // the walk.
    EXPECT_GT(ticks, 10);
    EXPECT_TRUE(partial);
    EXPECT_NE(Node(*chooser.tree()->FTreeIP, "\\\\localhost\\Dados  (Pasta de dados)"), nullptr);
    EXPECT_NE(chooser.cursor().shape(), Qt::BusyCursor);
}

TEST(ServerChooser, OkAndCancelSetTheResultAndTheCloseBoxKeepsTheLastOne) {
    TfrmMyIPs chooser(nullptr, SourceOf(TwoComputers()), "GRUPO");
    // ShowModal blocks in its own event loop, so the action is queued with a zero-delay single
    // shot. It fires inside that loop, after the chooser settles, and ShowModal then returns the
    // result the action produced.
    const auto open = [&](auto aAction) {
        QTimer::singleShot(0, &chooser, [&] {
            SettleUntilIdle(chooser);
            aAction();
        });
        return chooser.ShowModal();
    };
    EXPECT_TRUE(open([&] { chooser.btnOK->click(); }));
    EXPECT_TRUE(chooser.p_Result());
    EXPECT_FALSE(open([&] { chooser.btnCancelar->click(); }));
    EXPECT_FALSE(chooser.p_Result());
    // OK is clicked outside any modal loop, setting the result to true. Closing through the title
    // bar's box then returns that last result unchanged.
    chooser.btnOK->click();
    EXPECT_TRUE(open([&] { chooser.frameTopBasic->btnCloseForm->click(); }));
}

TEST(ServerChooser, AComputerAnnouncedByMdnsIsListedWithTheAddressItAnnounced) {
    FakeNetwork net = TwoComputers();
    // Adds a "local" domain under the top-level network, holding one server whose address was
    // already resolved.
    net.listings["Rede de teste"].items << Res("local", TNetDisplay::Domain, true);
    TNetResource host = Res("\\\\pc3.invalid", TNetDisplay::Server);
    host.knownAddress = "10.1.2.3";  // what the announcement resolved to
    net.listings["local"].items << host;
    // With workgroup "local", the list shows the server with its knownAddress in parentheses, and
    // checking it yields that address with no lookup of its own.
    TfrmMyIPs chooser(nullptr, SourceOf(net), "local");
    chooser.show();
    ASSERT_TRUE(SettleUntilIdle(chooser));
    ASSERT_EQ(Items(*chooser.chklstIPs), QStringList{"pc3.invalid (10.1.2.3)"});
    chooser.chklstIPs->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(chooser.p_IP(), "10.1.2.3");
}
