// TMyNetRes, the tree of the whole network neighbourhood in the server chooser: a worker walks
// the network and the tree fills on the window thread as the nodes arrive.
#pragma once

#include "NetResources.h"

#include <QHash>
#include <QObject>

#include <atomic>
#include <memory>

class QThread;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class TMyNetRes : public QObject {
    Q_OBJECT
  public:
    // The tree on aParent, filling it; unless aSuspended, Update runs at once.
    TMyNetRes(QWidget* aParent, bool aSuspended, quillo::TNetSource aSource);
    ~TMyNetRes() override;

    // Rebuilds the tree: the old nodes go at once, the new ones come as the walk finds them.
    // A rebuild still running is abandoned.
    void Update();
    bool busy() const { return FWalking; }

    QTreeWidget* FTreeIP;

  Q_SIGNALS:
    void busyChanged(bool aBusy);

  private:
    void addNode(const quillo::TNetNode& aNode);
    void walkDone();

    quillo::TNetSource FSource;
    QHash<int, QTreeWidgetItem*> FNodes;
    int FGeneration = 0;
    bool FWalking = false;
    int FRunning = 0;
    std::shared_ptr<std::atomic<bool>> FCancel;
    QList<QThread*> FThreads;
};
