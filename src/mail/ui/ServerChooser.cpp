/*
 * A dialog for choosing a data server's address from the network, shown either as a checkable list
 * or as a tree. Atualizar lists the servers of the domain in edtDominio on a worker thread and
 * fills chklstIPs when the results are posted back. Tree mode creates a TMyNetRes on first use and
 * rebuilds it each time the mode is chosen. Either view writes the chosen address to FIP and edtIP
 * through setAddress. ShowModal runs a local event loop until the window hides and returns
 * FResult, which OK sets to true and Cancel to false.
 */
#include "ServerChooser.h"

#include "Exceptions.h"
#include "NetworkTree.h"
#include "Questions.h"
#include "Routines.h"

#include <QButtonGroup>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using quillo::ExceptionHandler;

TfrmMyIPs::TfrmMyIPs(QWidget* aParent, quillo::TNetSource aSource, const QString& aWorkgroup)
    : TformBasic(aParent),
      FSource(aSource ? std::move(aSource) : quillo::TNetSource(quillo::LocalNetwork)) {
    setObjectName(QStringLiteral("frmMyIPs"));
    setWindowFlag(Qt::Dialog);
    setWindowTitle(QStringLiteral("Escolha o IP do Servidor de Dados"));
    setTitleText(QStringLiteral("Tervia System BR - Busca de IPS"));
    resize(544, 462);

    pnlClient = new QWidget(body());
    auto* client = new QVBoxLayout(pnlClient);
    client->setContentsMargins(0, 0, 0, 0);
    chklstIPs = new QListWidget(pnlClient);
    chklstIPs->setObjectName(QStringLiteral("chklstIPs"));
    client->addWidget(chklstIPs);
    bodyLayout()->addWidget(pnlClient, 1);

    auto* bottom = new QWidget(body());
    auto* grid = new QGridLayout(bottom);
    edtDominio = new QLineEdit(bottom);
    edtDominio->setObjectName(QStringLiteral("edtDominio"));
    btnAtualizar = new QPushButton(QStringLiteral("Atualizar"), bottom);
    edtIP = new QLineEdit(QStringLiteral("0.0.0.0"), bottom);
    edtIP->setObjectName(QStringLiteral("edtIP"));
    auto* modo = new QGroupBox(QStringLiteral("Modo"), bottom);
    auto* modoLayout = new QHBoxLayout(modo);
    rbLista = new QRadioButton(QStringLiteral("Lista"), modo);
    rbArvore = new QRadioButton(QStringLiteral("Arvore"), modo);
    rgModo = new QButtonGroup(this);
    rgModo->addButton(rbLista, 0);
    rgModo->addButton(rbArvore, 1);
    // List mode comes first; the tree is built only when its radio button is clicked.
    rbLista->setChecked(true);
    modoLayout->addWidget(rbLista);
    modoLayout->addWidget(rbArvore);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), bottom);
    btnOK = new QPushButton(QStringLiteral("OK"), bottom);
    grid->addWidget(new QLabel(QStringLiteral("WorkGroup/Dominio"), bottom), 0, 0);
    grid->addWidget(edtDominio, 0, 1);
    grid->addWidget(btnAtualizar, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("IP do Servidor"), bottom), 1, 0);
    grid->addWidget(edtIP, 1, 1);
    grid->addWidget(modo, 0, 3, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancelar);
    buttons->addWidget(btnOK);
    grid->addLayout(buttons, 2, 0, 1, 4);
    bodyLayout()->addWidget(bottom);

    connect(btnAtualizar, &QPushButton::clicked, this, &TfrmMyIPs::Atualizar);
    connect(rgModo, &QButtonGroup::idClicked, this, &TfrmMyIPs::SelectMode);
    connect(chklstIPs, &QListWidget::itemClicked, this, &TfrmMyIPs::ListClicked);
    connect(chklstIPs, &QListWidget::itemChanged, this, &TfrmMyIPs::ListChecked);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        FResult = true;
        close();
    });
    connect(btnCancelar, &QPushButton::clicked, this, [this] {
        FResult = false;
        close();
    });
    // The title strip's close box leaves the result of the last opening.
    connect(frameTopBasic->btnCloseForm, &QToolButton::clicked, this, &QWidget::close);

    // An empty workgroup argument falls back to the local one, and the list is filled at once.
    edtDominio->setText(aWorkgroup.isEmpty() ? quillo::LocalWorkgroup() : aWorkgroup);
    Atualizar();
}

TfrmMyIPs::~TfrmMyIPs() {
    // A list fill still running finishes before the window it reports to goes.
    ++FListGeneration;
    while (FListThreads->load() > 0) QThread::msleep(10);
}

bool TfrmMyIPs::busy() const {
    // Busy while either the list fill or the tree walk is running.
    return FListBusy || (FMyNetRes && FMyNetRes->busy());
}

void TfrmMyIPs::setListBusy(bool aBusy) {
    FListBusy = aBusy;
    if (busy())
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
    // Emits the combined state, because the tree's busy changes are also routed through here.
    Q_EMIT busyChanged(busy());
}

void TfrmMyIPs::Atualizar() {
    FDominio = edtDominio->text();
    chklstIPs->clear();
    // A newer generation makes an older fill's results drop when they arrive, so repeated clicks
    // show only the last domain's list.
    const int generation = ++FListGeneration;
    setListBusy(true);
    QPointer<TfrmMyIPs> self(this);
    // The counter is shared with the worker so it outlives the window, and the destructor waits on
    // it.
    auto threads = FListThreads;
    ++*threads;
    QThread* worker = QThread::create([self, generation, threads, source = FSource,
                                       domain = FDominio] {
        QStringList texts;
        try {
            std::unique_ptr<quillo::TNetEnumerator> network = source();
            if (network)
                // An mDNS host's address as its announcement gave it, where the system's
                // resolver does not know ".local" names.
                for (const quillo::TNetResource& server : quillo::ListNetServers(*network, domain))
                    texts << server.remoteName.trimmed().mid(2) + QStringLiteral(" (") +
                                 quillo::NetAddress(server) + u')';
        } catch (const std::exception& e) {
            const QString text = QString::fromLocal8Bit(e.what());
            // Errors are only logged; the list stays empty and the fill below still clears busy.
            QMetaObject::invokeMethod(
                self.data(),
                [text] {
                    ExceptionHandler().set_iLogString(
                        QStringLiteral("Erro ao listar os computadores da rede: ") + text);
                },
                Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, texts] {
                if (!self || self->FListGeneration != generation) return;
                // Without the blocker, each setCheckState would emit itemChanged and run
                // ListChecked during the fill.
                const QSignalBlocker quiet(self->chklstIPs);
                for (const QString& t : texts) {
                    auto* item = new QListWidgetItem(t, self->chklstIPs);
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(Qt::Unchecked);
                }
                self->setListBusy(false);
            },
            Qt::QueuedConnection);
        // Decremented only after both posts are queued, so the destructor's wait covers them.
        --*threads;
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void TfrmMyIPs::ListClicked(QListWidgetItem* aItem) {
    // A click on the name checks it, as a click on its box does.
    if (aItem && aItem->checkState() != Qt::Checked) aItem->setCheckState(Qt::Checked);
}

void TfrmMyIPs::ListChecked(QListWidgetItem* aItem) {
    // Unchecking also arrives here and is ignored, so it leaves the address unchanged.
    if (!aItem || aItem->checkState() != Qt::Checked) return;
    // One computer at a time.
    const QSignalBlocker quiet(chklstIPs);
    for (int i = 0; i < chklstIPs->count(); ++i)
        if (chklstIPs->item(i) != aItem) chklstIPs->item(i)->setCheckState(Qt::Unchecked);
    // The address is taken from the parentheses in the item's text.
    setAddress(quillo::IPInParens(aItem->text()));
}

void TfrmMyIPs::TreeClicked(QTreeWidgetItem* aItem) {
    if (!aItem) return;
    // The address the walk resolved, never a comment that happens to stand in parentheses
    // (an unresolved server's, a share's); a node without one means this computer.
    const QString ip = aItem->data(0, Qt::UserRole).toString();
    setAddress(ip.isEmpty() ? QStringLiteral("localhost") : ip);
}

void TfrmMyIPs::setAddress(const QString& aIP) {
    FIP = aIP;
    edtIP->setText(FIP);
}

void TfrmMyIPs::SelectMode(int aIndex) {
    try {
        // Id 0 is rbLista and any other id means the tree.
        if (aIndex == 0) {
            chklstIPs->show();
            if (FMyNetRes) FMyNetRes->FTreeIP->hide();
            return;
        }
        chklstIPs->hide();
        try {
            if (!FMyNetRes) {
                // Created suspended so no walk starts before the click handler and busy link are
                // connected; Update below starts the walk.
                FMyNetRes = new TMyNetRes(pnlClient, true, FSource);
                connect(FMyNetRes->FTreeIP, &QTreeWidget::itemClicked, this,
                        [this](QTreeWidgetItem* aItem) { TreeClicked(aItem); });
                connect(FMyNetRes, &TMyNetRes::busyChanged, this,
                        [this] { setListBusy(FListBusy); });
            }
            FMyNetRes->FTreeIP->show();
            // Each switch to tree mode rebuilds the tree.
            FMyNetRes->Update();
        } catch (const std::exception& e) {
            ExceptionHandler().set_iLogString(QStringLiteral("Erro ao criar árvore de IPs. ") +
                                              QString::fromLocal8Bit(e.what()));
        }
    } catch (const std::exception& e) {
        Questions::Inform(
            this, windowTitle(),
            QStringLiteral("Erro ao selecionar tipo de IP: ") + QString::fromLocal8Bit(e.what()),
            QMessageBox::Critical);
        // On failure the dialog falls back to list mode, restoring both the radio button and the
        // view.
        rbLista->setChecked(true);
        SelectMode(0);
    }
}

bool TfrmMyIPs::ShowModal() {
    setWindowModality(Qt::ApplicationModal);
    // Centred on the main window.
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect frame = main->frameGeometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
    // The loop keeps the call from returning until the window hides, while other events keep being
    // handled.
    QEventLoop loop;
    connect(this, &TfrmMyIPs::closed, &loop, &QEventLoop::quit);
    loop.exec();
    return FResult;
}

void TfrmMyIPs::hideEvent(QHideEvent* aEvent) {
    TformBasic::hideEvent(aEvent);
    // Hides sent by the window system do not end ShowModal's loop; a hide caused by close() does.
    if (!aEvent->spontaneous()) Q_EMIT closed();
}
