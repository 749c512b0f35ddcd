/*
 * Fills a QTreeWidget with the network neighbourhood. Update starts a worker thread that builds an
 * enumerator from the source, walks it, and posts each node, each message and the end of the walk
 * back to the window thread. Every post carries the walk's generation and is dropped once a newer
 * Update has started. addNode hangs each node under its parent's item by id, and walkDone clears
 * the busy state once per walk.
 */
#include "NetworkTree.h"

#include "Exceptions.h"
#include "Identity.h"
#include "Questions.h"

#include <QHeaderView>
#include <QLayout>
#include <QPointer>
#include <QThread>
#include <QTreeWidget>

TMyNetRes::TMyNetRes(QWidget* aParent, bool aSuspended, quillo::TNetSource aSource)
    : QObject(aParent), FSource(std::move(aSource)) {
    FTreeIP = new QTreeWidget(aParent);
    FTreeIP->setObjectName(QStringLiteral("FTreeIP"));
    FTreeIP->setHeaderHidden(true);
    FTreeIP->setColumnCount(1);
    // The tree joins the parent's layout only when the parent has one.
    if (aParent && aParent->layout()) aParent->layout()->addWidget(FTreeIP);
    FTreeIP->setVisible(true);
    if (!aSuspended) Update();
}

TMyNetRes::~TMyNetRes() {
    // Every worker is told to stop and is joined before the object goes; the ones still listed are
    // deleted here directly.
    if (FCancel) FCancel->store(true);
    // A walk waits at most for the provider's timeout before it sees the cancel.
    for (QThread* t : std::as_const(FThreads)) {
        t->wait();
        delete t;
    }
}

void TMyNetRes::Update() {
    if (FCancel) FCancel->store(true);
    // Each walk gets its own cancel flag. The previous walk's flag is set so that walk stops
    // early, and the worker's shared copy keeps the flag alive.
    FCancel = std::make_shared<std::atomic<bool>>(false);
    const int generation = ++FGeneration;
    FTreeIP->clear();
    // The new walk starts from an empty id map, so an old item can never become a parent.
    FNodes.clear();
    FWalking = true;
    ++FRunning;
    FTreeIP->setCursor(Qt::BusyCursor);
    Q_EMIT busyChanged(true);
    QPointer<TMyNetRes> self(this);
    auto cancel = FCancel;
    QThread* worker = QThread::create([self, generation, cancel, source = FSource] {
        const auto post = [&](auto aCall) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, generation, aCall] {
                    if (self && self->FGeneration == generation) aCall(*self);
                },
                Qt::QueuedConnection);
        };
        try {
            std::unique_ptr<quillo::TNetEnumerator> network = source();
            quillo::TNetWalkSink sink;
            sink.node = [&](const quillo::TNetNode& aNode) {
                post([aNode](TMyNetRes& aTree) { aTree.addNode(aNode); });
            };
            sink.message = [&](const QString& aText) {
                post([aText](TMyNetRes& aTree) {
                    Questions::Inform(aTree.FTreeIP->window(), quillo::AppTitle, aText,
                                      QMessageBox::Critical);
                });
            };
            if (network) quillo::WalkNetwork(*network, sink, cancel.get());
        } catch (const std::exception& e) {
            // The tree keeps what was built until then.
            const QString text = QString::fromLocal8Bit(e.what());
            post([text](TMyNetRes&) {
                quillo::ExceptionHandler().set_iLogString(
                    QStringLiteral("Erro ao criar árvore de IPs. ") + text);
            });
        }
        post([](TMyNetRes& aTree) { aTree.walkDone(); });
    });
    worker->setObjectName(QStringLiteral("NetworkWalk"));
    connect(worker, &QThread::finished, this, [this, worker] {
        FThreads.removeOne(worker);
        worker->deleteLater();
        // A fallback: when the last worker has ended and the current walk's walkDone has not run
        // yet, busy is still cleared.
        if (--FRunning == 0 && FWalking) walkDone();
    });
    FThreads << worker;
    worker->start();
}

void TMyNetRes::addNode(const quillo::TNetNode& aNode) {
    // A parent id not seen yet gives null, and the node goes at the top level.
    QTreeWidgetItem* parent = FNodes.value(aNode.parent);
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FTreeIP);
    item->setText(0, aNode.text);
    // Stores the resolved address, which the chooser reads when a node is clicked.
    item->setData(0, Qt::UserRole, aNode.address);
    FNodes.insert(aNode.id, item);
    if (parent) parent->setExpanded(true);
}

void TMyNetRes::walkDone() {
    // Runs once per walk, whether it is called by the posted end or by the finished fallback.
    if (!FWalking) return;
    FWalking = false;
    FTreeIP->expandAll();
    FTreeIP->unsetCursor();
    Q_EMIT busyChanged(false);
}
