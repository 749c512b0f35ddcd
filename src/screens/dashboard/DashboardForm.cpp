// The dashboard's controls and their commands.
#include "DashboardScreen.h"

#include "Identity.h"
#include "Questions.h"
#include "Style.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using quillo::AppTitle;

namespace {
// Every dashboard grid has the same eight columns, with the loan's ID in column 5, where
// timelineOf looks it up. Rows are picked one at a time and never edited in place. The custom
// context-menu policy makes the grid emit customContextMenuRequested, which BuildForm connects to
// popGrade.
QTableWidget* Grid(const QString& aName) {
    auto* grid = new QTableWidget(0, 8);
    grid->setObjectName(aName);
    grid->setAccessibleName(aName);
    grid->setHorizontalHeaderLabels(
        {"CMD", "Quem", "Para quem", "O que", "Quando", "ID", "Status", "Para/De"});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    return grid;
}

// A label that ticks its check box when clicked, as the box's own caption does.
class CheckCaption : public QLabel {
  public:
    // Wrapping and set as the box's buddy, so a long caption breaks into lines instead of widening
    // the panel.
    CheckCaption(const QString& aText, QCheckBox* aBox) : QLabel(aText), FBox(aBox) {
        setWordWrap(true);
        setBuddy(aBox);
    }

  protected:
    // Only a left-button release on an enabled box toggles it, through click(), so the box emits
    // clicked and toggled as if pressed itself; the base handler runs either way.
    void mouseReleaseEvent(QMouseEvent* aEvent) override {
        if (aEvent->button() == Qt::LeftButton && FBox->isEnabled()) FBox->click();
        QLabel::mouseReleaseEvent(aEvent);
    }

  private:
    QCheckBox* FBox;
};

// A check box whose caption wraps in a narrow panel instead of being cut; the box keeps the
// caption as its accessible name.
QWidget* WrappingCheck(QCheckBox*& aBox, const QString& aText) {
    // The new box is handed back through aBox, so the caller's member (chkUpdInicio,
    // chkMostrarDialogo) points at it. The returned row is what goes into a layout. The box has no
    // text of its own. The caption gets the stretch, so it takes the width left and wraps there,
    // while AlignTop keeps the box level with its first line.
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    aBox = new QCheckBox();
    aBox->setAccessibleName(aText);
    layout->addWidget(aBox, 0, Qt::AlignTop);
    layout->addWidget(new CheckCaption(aText, aBox), 1);
    return row;
}

// The object name is "btn" plus the caption with only spaces removed: "Linha do tempo" gives
// "btnLinhadotempo", "Histórico" keeps its accent, and "Exportar agenda (.ics)" gives
// "btnExportaragenda(.ics)". This is why BuildForm names those last two again.
QPushButton* Button(const QString& aText, QLayout* aLayout) {
    auto* b = new QPushButton(aText);
    b->setObjectName(QStringLiteral("btn") + QString(aText).remove(u' '));
    aLayout->addWidget(b);
    return b;
}
}  // namespace

// Builds widgets and wires signals without reading any register, so it runs before the services
// exist; the lambdas reach FService, FInbox and FHooks only when triggered. The tab order is fixed
// as Resumo, Lembretes, Atividade, Respostas novas, so currentIndex() == 1 means Lembretes, here
// and in DarBaixa.
void TfrmApresentaA::BuildForm() {
    auto* row = new QHBoxLayout();
    bodyLayout()->addLayout(row, 1);

    pgcMain = new QTabWidget();
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    grdResumo = Grid(QStringLiteral("Resumo"));
    pgcMain->addTab(grdResumo, QStringLiteral("Resumo"));
    auto* lembretes = new QWidget();
    auto* lv = new QVBoxLayout(lembretes);
    lv->addWidget(new QLabel(
        QStringLiteral("Os itens abaixo foram emprestados por tempo indeterminado.\n"
                       "Estão listados aqui para conveniência de seu controle manual destes "
                       "itens.")));
    grdLembretes = Grid(QStringLiteral("Lembretes"));
    lv->addWidget(grdLembretes, 1);
    pgcMain->addTab(lembretes, QStringLiteral("Lembretes"));
    mmoAtividade = new QPlainTextEdit();
    mmoAtividade->setObjectName(QStringLiteral("mmoAtividade"));
    mmoAtividade->setAccessibleName(QStringLiteral("Atividade"));
    mmoAtividade->setReadOnly(true);
    pgcMain->addTab(mmoAtividade, QStringLiteral("Atividade"));
    lstRespostas = new QListWidget();
    lstRespostas->setObjectName(QStringLiteral("lstRespostas"));
    lstRespostas->setAccessibleName(QStringLiteral("Respostas novas"));
    lstRespostas->setToolTip(QStringLiteral(
        "Respostas dos devedores aos lembretes. Enter ou clique duplo abre a linha do tempo."));
    auto* respostas = new QWidget();
    auto* rv = new QVBoxLayout(respostas);
    rv->addWidget(lstRespostas, 1);
    auto* rb = new QHBoxLayout();
    btnLerCaixa = new QPushButton(QStringLiteral("Ler a caixa de entrada agora"));
    btnLerCaixa->setObjectName(QStringLiteral("btnLerCaixa"));
    rb->addWidget(btnLerCaixa);
    rb->addStretch(1);
    rv->addLayout(rb);
    pgcMain->addTab(respostas, QStringLiteral("Respostas novas"));
    // The page's title counts the replies not yet opened, whatever adds or takes them.
    const auto countReplies = [this, respostas] {
        // A count of zero drops the number: 3 items give "Respostas novas (3)", none gives the
        // plain title. indexOf finds the page wherever it sits.
        const int n = lstRespostas->count();
        pgcMain->setTabText(
            pgcMain->indexOf(respostas),
            n ? QStringLiteral("Respostas novas (%1)").arg(n) : QStringLiteral("Respostas novas"));
    };
    // Watching the model catches both AddReplyRow's insertItem and openReply's takeItem, with no
    // call to repeat at each place.
    connect(lstRespostas->model(), &QAbstractItemModel::rowsInserted, this, countReplies);
    connect(lstRespostas->model(), &QAbstractItemModel::rowsRemoved, this, countReplies);

    auto* left = new QVBoxLayout();
    // The tabs take three parts of the spare height for every one part the send-failures box gets;
    // the conflicts row and the activity label keep their natural height.
    left->addWidget(pgcMain, 3);
    auto* falhas = new QGroupBox(QStringLiteral("Falhas de envio"));
    auto* fv = new QVBoxLayout(falhas);
    // Starts hidden, as does the resume button; pausedChanged shows or hides both together.
    lblPausado = new QLabel(TOverdueService::PausedText());
    quillo::MarkAsAlert(lblPausado);
    lblPausado->setVisible(false);
    fv->addWidget(lblPausado);
    btnRetomar = new QPushButton(QStringLiteral("Retomar envio automático"));
    btnRetomar->setObjectName(QStringLiteral("btnRetomar"));
    btnRetomar->setVisible(false);
    fv->addWidget(btnRetomar);
    lstFalhas = new QListWidget();
    lstFalhas->setObjectName(QStringLiteral("lstFalhas"));
    lstFalhas->setAccessibleName(QStringLiteral("Falhas de envio"));
    fv->addWidget(lstFalhas);
    // Hidden until the inbox button or an inbox failure writes here; a finished read hides it
    // again.
    lblCaixa = new QLabel();
    lblCaixa->setObjectName(QStringLiteral("lblCaixa"));
    lblCaixa->setWordWrap(true);
    lblCaixa->setVisible(false);
    fv->addWidget(lblCaixa);
    left->addWidget(falhas, 1);
    auto* conflitos = new QHBoxLayout();
    // Starts hidden with its button; CheckConflicts shows both only while a conflict copy or a
    // kept conflict exists.
    lblConflitos = new QLabel();
    lblConflitos->setObjectName(QStringLiteral("lblConflitos"));
    lblConflitos->setWordWrap(true);
    quillo::MarkAsAlert(lblConflitos);
    lblConflitos->setVisible(false);
    conflitos->addWidget(lblConflitos, 1);
    btnConflitos = new QPushButton(QStringLiteral("Conflitos..."));
    btnConflitos->setObjectName(QStringLiteral("btnConflitos"));
    btnConflitos->setVisible(false);
    conflitos->addWidget(btnConflitos);
    left->addLayout(conflitos);
    // Starts with the global LastActivity, which Activity updates, so a new dashboard shows the
    // last message ("Sem mensagens..." at first).
    lblAtividade = new QLabel(LastActivity);
    lblAtividade->setObjectName(QStringLiteral("lblAtividade"));
    lblAtividade->setWordWrap(true);
    left->addWidget(lblAtividade);
    row->addLayout(left, 3);

    // The side panel scrolls where the screen is too small for it (a scaled laptop screen):
    // its buttons keep their whole text instead of being squeezed.
    auto* panelArea = new QScrollArea();
    panelArea->setObjectName(QStringLiteral("scrPainel"));
    panelArea->setWidgetResizable(true);
    panelArea->setFrameShape(QFrame::NoFrame);
    panelArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* panelWidget = new QWidget();
    auto* panel = new QVBoxLayout(panelWidget);
    panel->setContentsMargins(0, 0, 0, 0);
    btnCoisas = Button(QStringLiteral("Coisas"), panel);
    btnPessoas = Button(QStringLiteral("Pessoas"), panel);
    btnEmprestimos = Button(QStringLiteral("Emprestimos"), panel);
    btnHistorico = Button(QStringLiteral("Histórico"), panel);
    // Named again because Button would keep the accent, giving "btnHistórico".
    btnHistorico->setObjectName(QStringLiteral("btnHistorico"));
    btnLinhaDoTempo = Button(QStringLiteral("Linha do tempo"), panel);
    btnRelatorios = Button(QStringLiteral("Relatórios"), panel);
    btnRelatorios->setToolTip(QStringLiteral(
        "Coisas mais emprestadas, pessoas com mais empréstimos e atrasos, empréstimos por mês"));
    btnLinhaDoTempo->setToolTip(QStringLiteral(
        "A história e os contatos do empréstimo selecionado; lembrar agora, registrar contato"));
    btnHistorico->setToolTip(QStringLiteral("Os empréstimos devolvidos e a história de cada um"));
    btnExportarAgenda = Button(QStringLiteral("Exportar agenda (.ics)"), panel);
    btnExportarAgenda->setObjectName(QStringLiteral("btnExportarAgenda"));
    btnExportarAgenda->setToolTip(
        QStringLiteral("Os empréstimos em aberto com data de devolução, para a sua agenda"));
    btnPainel = Button(QStringLiteral("Painel de Controle"), panel);
    btnBonus = Button(QStringLiteral("Bonus"), panel);
    btnSair = Button(QStringLiteral("Sair"), panel);
    auto* hint = new QLabel(QStringLiteral(
        "Use CTRL + F10 para restaurar a janela à última posição registrada com sucesso"));
    hint->setWordWrap(true);
    panel->addWidget(hint);
    lblVersao = new QLabel();
    lblVersao->setWordWrap(true);
    panel->addWidget(lblVersao);
    lblUpdate = new QLabel(QStringLiteral("Verificação de atualização"));
    lblUpdate->setWordWrap(true);
    panel->addWidget(lblUpdate);
    lnkVerificar = new QPushButton(QStringLiteral("Verificar agora..."));
    lnkVerificar->setObjectName(QStringLiteral("lnkVerificar"));
    lnkVerificar->setFlat(true);
    panel->addWidget(lnkVerificar);
    btnConfigUpdate = new QPushButton(QStringLiteral("Configurar atualização..."));
    btnConfigUpdate->setObjectName(QStringLiteral("btnConfigUpdate"));
    btnConfigUpdate->setFlat(true);
    panel->addWidget(btnConfigUpdate);
    panel->addWidget(WrappingCheck(
        chkUpdInicio, QStringLiteral("Verificar informações de update na inicialização")));
    panel->addWidget(WrappingCheck(chkMostrarDialogo, QStringLiteral("Mostrar diálogo")));
    auto* lamps = new QHBoxLayout();
    // The lamps are bare glyphs that the timers toggle through setEnabled; their accessible names
    // tell screen readers what they stand for.
    lblLampada = new QLabel(QStringLiteral("●"));
    lblLampada->setAccessibleName(QStringLiteral("Verificação de cobranças"));
    lblTimer = new QLabel(QStringLiteral("◆"));
    lblTimer->setAccessibleName(QStringLiteral("Serviço de cobranças ativo"));
    lblOcioso = new QLabel(QStringLiteral("Ocioso"));
    lblOcioso->setEnabled(false);
    lblUsuario = new QLabel(QStringLiteral("Logado"));
    lblUsuario->setVisible(false);
    // Shows FTempo, which IdleTick counts from 00:00:00 to 00:00:59 and then back to zero.
    lblSegundos = new QLabel(QStringLiteral("00:00:00"));
    lblSegundos->setObjectName(QStringLiteral("lblSegundos"));
    for (QLabel* l : {lblLampada, lblTimer, lblSegundos, lblOcioso, lblUsuario})
        lamps->addWidget(l);
    panel->addLayout(lamps);
    panel->addWidget(new QLabel(QStringLiteral("Agenda de envios")));
    lstAgenda = new QListWidget();
    lstAgenda->setObjectName(QStringLiteral("lstAgenda"));
    lstAgenda->setAccessibleName(QStringLiteral("Agenda de envios"));
    // Where the panel scrolls, the schedule still shows a few lines.
    lstAgenda->setMinimumHeight(lstAgenda->fontMetrics().height() * 5);
    panel->addWidget(lstAgenda, 1);
    prgDevolucao = new QProgressBar();
    // Hidden until DarBaixa shows it for one return and hides it at the end.
    prgDevolucao->setVisible(false);
    panel->addWidget(prgDevolucao);
    panelArea->setWidget(panelWidget);
    // As wide as its widest button; the captions below wrap.
    int widest = 0;
    // Every QPushButton in the panel counts, flat ones such as "Verificar agora..." included. The
    // minimum width adds a vertical scroll bar and the frame on both sides, so the bar takes no
    // room from the buttons when it appears: a widest hint of 180 and a bar of 16 with no frame
    // give 196.
    for (const QPushButton* b : panelWidget->findChildren<QPushButton*>())
        widest = std::max(widest, b->sizeHint().width());
    panelArea->setMinimumWidth(widest + panelArea->verticalScrollBar()->sizeHint().width() +
                               2 * panelArea->frameWidth());
    row->addWidget(panelArea, 1);

    popGrade = new QMenu(this);
    actDarBaixa = popGrade->addAction(QStringLiteral("Dar baixa (Devolvido)"));
    actLinhaDoTempo = popGrade->addAction(QStringLiteral("Linha do tempo..."));
    popGrade->addSeparator();
    actExcluir = popGrade->addAction(QStringLiteral("Excluir"));
    actCobrar = popGrade->addAction(QStringLiteral("Cobrar (Manual)"));
    // The point arrives in viewport coordinates, so it is mapped from the viewport to place the
    // menu under the cursor.
    for (QTableWidget* g : {grdResumo, grdLembretes})
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint& p) { popGrade->popup(g->viewport()->mapToGlobal(p)); });
    // Dar baixa works on the Resumo grid's current row, whichever grid opened the menu.
    connect(actDarBaixa, &QAction::triggered, this, &TfrmApresentaA::DarBaixa);
    // The grid under the menu, or the one of the page shown.
    auto timelineOf = [this](QTableWidget* aGrid) {
        // No current row, or a row without an ID cell, brings the message instead. The "Carregando
        // empréstimos..." row fills only two cells, so its column 5 is null.
        const int row = aGrid->currentRow();
        if (const auto* id = row >= 0 ? aGrid->item(row, 5) : nullptr)
            OpenTimeline(id->text());
        else
            Questions::Inform(this, AppTitle,
                              QStringLiteral("Selecione um empréstimo na grade para ver a sua "
                                             "linha do tempo."));
    };
    connect(actLinhaDoTempo, &QAction::triggered, this, [this, timelineOf] {
        // The menu does not record which grid asked, so the tab decides: index 1 uses Lembretes,
        // and every other tab, Atividade and Respostas included, uses Resumo.
        timelineOf(pgcMain->currentIndex() == 1 ? grdLembretes : grdResumo);
    });
    for (QTableWidget* g : {grdResumo, grdLembretes})
        connect(g, &QTableWidget::cellDoubleClicked, this, [timelineOf, g] { timelineOf(g); });
    // The side button triggers the same action, so it follows the same tab rule.
    connect(btnLinhaDoTempo, &QPushButton::clicked, actLinhaDoTempo, &QAction::trigger);
    // A reply read: its loan's timeline, and the reply leaves the list of new ones.
    const auto openReply = [this](QListWidgetItem* aItem) {
        if (!aItem) return;
        // The ID is read before the item is taken out and deleted. The removal fires rowsRemoved,
        // which updates the tab title, and SaveReplyRows stores the shorter list before the
        // timeline window opens.
        const QString id = aItem->data(Qt::UserRole).toString();
        delete lstRespostas->takeItem(lstRespostas->row(aItem));
        SaveReplyRows();
        OpenTimeline(id);
    };
    // itemActivated covers both Enter and double click.
    connect(lstRespostas, &QListWidget::itemActivated, this, openReply);
    connect(btnLerCaixa, &QPushButton::clicked, this, [this] {
        if (!FInbox) return;  // the loans are still being read
        // Start() returning true and p_Busy() both show the reading message. Otherwise an empty
        // last error is read as reading switched off, and any other error is shown as it is.
        if (FInbox->Start() || FInbox->p_Busy()) {
            lblCaixa->setText(QStringLiteral("Lendo a caixa de entrada..."));
            lblCaixa->setVisible(true);
        } else if (FInbox->p_LastError().isEmpty()) {
            lblCaixa->setText(
                QStringLiteral("A leitura da caixa de entrada está desligada: "
                               "ligue-a em Painel de Controle, SMTP."));
            lblCaixa->setVisible(true);
        } else {
            lblCaixa->setText(FInbox->p_LastError());
            lblCaixa->setVisible(true);
        }
    });
    connect(actExcluir, &QAction::triggered, this, [this] {
        Questions::Inform(this, AppTitle, QStringLiteral("Ainda não implementado"));
    });
    // Opens the Cobranças screen by name through OpenScreen, which tells a signed-out user to sign
    // in when no hook is set.
    connect(actCobrar, &QAction::triggered, this,
            [this] { OpenScreen(QStringLiteral("Cobranças")); });
    connect(btnCoisas, &QPushButton::clicked, this,
            [this] { OpenScreen(QStringLiteral("Coisas")); });
    connect(btnPessoas, &QPushButton::clicked, this,
            [this] { OpenScreen(QStringLiteral("Pessoas")); });
    connect(btnEmprestimos, &QPushButton::clicked, this,
            [this] { OpenScreen(QStringLiteral("Emprestimos")); });
    connect(btnExportarAgenda, &QPushButton::clicked, this, [this] { ExportCalendar(); });
    connect(btnPainel, &QPushButton::clicked, this, [this] {
        // An unset hook leaves the button doing nothing.
        if (FHooks.controlPanel) FHooks.controlPanel();
    });
    connect(btnBonus, &QPushButton::clicked, this, [this] { OpenScreen(QStringLiteral("Bonus")); });
    connect(btnSair, &QPushButton::clicked, this, [this] {
        if (FHooks.exit) FHooks.exit();
    });
    connect(btnRetomar, &QPushButton::clicked, this, [this] { FService->Resume(); });
    connect(btnConflitos, &QPushButton::clicked, this, &TfrmApresentaA::OpenConflicts);
    connect(btnHistorico, &QPushButton::clicked, this, &TfrmApresentaA::OpenHistory);
    connect(btnRelatorios, &QPushButton::clicked, this, &TfrmApresentaA::OpenReports);
    connect(lnkVerificar, &QPushButton::clicked, this, &TfrmApresentaA::CheckUpdate);
    connect(btnConfigUpdate, &QPushButton::clicked, this, &TfrmApresentaA::ConfigureUpdate);
}
