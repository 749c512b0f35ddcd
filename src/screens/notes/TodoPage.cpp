// The to-do pages of the notes window: "Criar um afazer" and "Lista de afazeres".
#include "Clock.h"
#include "NotesScreen.h"
#include "Questions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace {
// Text lblTodoStatus shows whenever the form has been reset.
const QString kNotYet = QStringLiteral("Ainda não inserido");
constexpr int kResetDelayMs = 1000;
// Role under which each top-level row stores, in column cDone, the index of its item in FItems.
// Rows are sorted, so a row's position does not equal that index.
constexpr int kItemRole = Qt::UserRole + 1;
// Tree columns, in the order of the header labels set in buildTodoPages. cCount is the column
// count.
enum Column {
    cDone,
    cIcon,
    cTitle,
    cProject,
    cUser,
    cNotes,
    cPriority,
    cCompl,
    cStatus,
    cCreated,
    cFinished,
    cCount
};

// The icons of the list: pictures of the platform style, so the list needs no images of its
// own.
const std::vector<std::pair<QString, QStyle::StandardPixmap>>& icons() {
    static const std::vector<std::pair<QString, QStyle::StandardPixmap>> list{
        {QStringLiteral("Informação"), QStyle::SP_MessageBoxInformation},
        {QStringLiteral("Aviso"), QStyle::SP_MessageBoxWarning},
        {QStringLiteral("Tarefa"), QStyle::SP_FileIcon},
        {QStringLiteral("Pasta"), QStyle::SP_DirIcon},
        {QStringLiteral("Crítico"), QStyle::SP_MessageBoxCritical},
        {QStringLiteral("Pergunta"), QStyle::SP_MessageBoxQuestion}};
    return list;
}

// An item counts as done if its status is completed or its completion has reached 100%. For
// example, an item "Em progresso" at 100% is ticked and sorted last.
bool isDone(const TTodoItem& aItem) {
    return aItem.Status == tsCompleted || aItem.Completion >= 100;
}
}  // namespace

void TfrmNotes::buildTodoPages() {
    pgcTodo = new QTabWidget;
    pgcMain->addTab(pgcTodo, QStringLiteral("ToDo List"));

    auto* create = new QWidget;
    auto* form = new QFormLayout(create);
    edtTodoProjeto = new QLineEdit;
    edtTodoUsuario = new QLineEdit;
    edtTodoTitulo = new QLineEdit;
    mmoTodoTexto = new QPlainTextEdit;
    cbbPrioridade = new QComboBox;
    cbbPrioridade->addItems({QStringLiteral("Muito Alta"), QStringLiteral("Alta"),
                             QStringLiteral("Normal"), QStringLiteral("Baixa"),
                             QStringLiteral("MuitoBaixa")});
    cbbStatus = new QComboBox;
    cbbStatus->addItems({QStringLiteral("Não iniciado"), QStringLiteral("Em progresso"),
                         QStringLiteral("Postergado"), QStringLiteral("Completado")});
    cbbIcone = new QComboBox;
    for (const auto& [name, pixmap] : icons())
        cbbIcone->addItem(style()->standardIcon(pixmap), name);
    form->addRow(QStringLiteral("Projeto"), edtTodoProjeto);
    form->addRow(QStringLiteral("Usuário"), edtTodoUsuario);
    form->addRow(QStringLiteral("Título"), edtTodoTitulo);
    form->addRow(QStringLiteral("Texto"), mmoTodoTexto);
    mmoTodoTexto->setAccessibleName(QStringLiteral("Texto"));
    form->addRow(QStringLiteral("Prioridade"), cbbPrioridade);
    form->addRow(QStringLiteral("Status"), cbbStatus);
    form->addRow(QStringLiteral("Ícone"), cbbIcone);
    auto* row = new QHBoxLayout;
    btnTodoAdicionar = new QPushButton(QStringLiteral("Adicionar"));
    btnTodoAdicionar->setAccessibleName(QStringLiteral("Adicionar afazer"));
    lblTodoStatus = new QLabel;
    row->addWidget(btnTodoAdicionar);
    row->addWidget(lblTodoStatus, 1);
    form->addRow(row);
    pgcTodo->addTab(create, QStringLiteral("Criar um afazer"));
    // Called only after lblTodoStatus exists, since it sets that label's text.
    resetTodoForm();

    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    tvTodo = new QTreeWidget;
    tvTodo->setAccessibleName(QStringLiteral("Lista de afazeres"));
    tvTodo->setColumnCount(cCount);
    tvTodo->setHeaderLabels({QString(), QString(), QStringLiteral("Tidulo"),
                             QStringLiteral("Projeto"), QStringLiteral("Usuário"),
                             QStringLiteral("Notas"), QStringLiteral("Prioridade"),
                             QStringLiteral("Compl."), QStringLiteral("Status"),
                             QStringLiteral("Criação"), QStringLiteral("Finalização")});
    tvTodo->setRootIsDecorated(false);
    tvTodo->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    column->addWidget(tvTodo, 1);
    auto* buttons = new QHBoxLayout;
    btnSalvar = new QPushButton(QStringLiteral("Salvar"));
    btnCarregar = new QPushButton(QStringLiteral("Carregar"));
    btnApagarItem = new QPushButton(QStringLiteral("Apagar item selecionado"));
    btnLimparTudo = new QPushButton(QStringLiteral("Limpar tudo"));
    chkPreview = new QCheckBox(QStringLiteral("Preview Notas"));
    spnPreview = new QSpinBox;
    // The value is the fixed pixel height of each note preview editor built in FillTodo.
    spnPreview->setRange(0, 200);
    spnPreview->setValue(100);
    spnPreview->setAccessibleName(QStringLiteral("Altura das notas"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnSalvar, btnCarregar, btnApagarItem, btnLimparTudo})
        buttons->addWidget(w);
    buttons->addStretch(1);
    column->addLayout(buttons);
    auto* preview = new QHBoxLayout;
    preview->addWidget(chkPreview);
    preview->addWidget(spnPreview);
    preview->addStretch(1);
    column->addLayout(preview);
    pgcTodo->addTab(list, QStringLiteral("Lista de afazeres"));

    connect(btnTodoAdicionar, &QPushButton::clicked, this, &TfrmNotes::AdicionarAfazer);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmNotes::SalvarAfazeres);
    connect(btnCarregar, &QPushButton::clicked, this, &TfrmNotes::CarregarAfazeres);
    connect(btnApagarItem, &QPushButton::clicked, this, &TfrmNotes::ApagarAfazer);
    connect(btnLimparTudo, &QPushButton::clicked, this, &TfrmNotes::LimparAfazeres);
    // Toggling the preview rebuilds the tree. A new height rebuilds it only while previews are
    // shown.
    connect(chkPreview, &QCheckBox::toggled, this, &TfrmNotes::FillTodo);
    connect(spnPreview, &QSpinBox::valueChanged, this, [this] {
        if (chkPreview->isChecked()) FillTodo();
    });
    // Any click on a row enables Salvar, even without a change.
    connect(tvTodo, &QTreeWidget::itemClicked, this, [this] { btnSalvar->setEnabled(true); });
    // FFilling stops this handler from reacting to the check states FillTodo itself sets.
    connect(tvTodo, &QTreeWidget::itemChanged, this, &TfrmNotes::doneMarkChanged);
}

// Resets status, priority, icon, title, text and label to their starting state. Project and user
// are left as they are.
void TfrmNotes::resetTodoForm() {
    cbbStatus->setCurrentIndex(tsNotStarted);
    cbbPrioridade->setCurrentIndex(tpNormal);
    cbbIcone->setCurrentIndex(2);
    edtTodoTitulo->clear();
    mmoTodoTexto->clear();
    lblTodoStatus->setText(kNotYet);
}

// Puts a new item built from the form at the front of FItems and shows it at once. The item is due
// 60 days from now and has 0% completion. An empty text gives Notes one empty line. After a pause
// the form is reset and the list saved.
void TfrmNotes::AdicionarAfazer() {
    if (!FInitiated) return;
    TTodoItem item;
    item.Subject = edtTodoTitulo->text();
    item.Notes = mmoTodoTexto->toPlainText().split(u'\n');
    item.Completion = 0;
    const QDateTime now = quillo::Now();
    item.DueDate = now.addDays(60);
    item.CreationDate = now;
    item.Priority = TTodoPriority(cbbPrioridade->currentIndex());
    item.Resource = edtTodoUsuario->text();
    item.Project = edtTodoProjeto->text();
    item.Status = TTodoStatus(cbbStatus->currentIndex());
    item.ImageIndex = cbbIcone->currentIndex();
    FItems.insert(FItems.begin(), std::move(item));
    FillTodo();
    lblTodoStatus->setText(QStringLiteral("Inserido."));
    QTimer::singleShot(kResetDelayMs, this, [this] {
        resetTodoForm();
        // Saves to the project's file; the return value is not checked here.
        SalvarAfazeres();
    });
}

bool TfrmNotes::SalvarAfazeres() {
    if (!FInitiated) return false;
    const bool ok = quillo::SaveTodoFile(quillo::TodoFileName(FPath, FProject), FItems);
    if (ok) btnSalvar->setEnabled(false);
    return ok;
}

void TfrmNotes::CarregarAfazeres() {
    if (!FInitiated) return;
    const QString file =
        Questions::ChooseFile(this, QStringLiteral("Carregar"), FPath,
                              QStringLiteral("Todo files (*.TodoList);;All files (*.*)"));
    if (file.isEmpty()) return;
    // Loads into a separate vector, because LoadTodoFile empties its argument. A failed read thus
    // keeps the current list.
    std::vector<TTodoItem> items;
    if (!quillo::LoadTodoFile(file, items)) {
        Questions::Inform(this, windowTitle(),
                          QStringLiteral("Não foi possível ler o arquivo ") + file);
        return;
    }
    FItems = std::move(items);
    FillTodo();
}

int TfrmNotes::itemOfRow(QTreeWidgetItem* aRow) const {
    // Null rows and preview child rows, which have a parent, map to -1.
    if (!aRow || aRow->parent()) return -1;
    return aRow->data(cDone, kItemRole).toInt();
}

// Removes the item of the selected row from FItems only. The file changes only when Salvar is
// used.
void TfrmNotes::ApagarAfazer() {
    const int i = itemOfRow(tvTodo->currentItem());
    if (i < 0 || i >= int(FItems.size())) return;
    FItems.erase(FItems.begin() + i);
    FillTodo();
    btnSalvar->setEnabled(true);
}

void TfrmNotes::LimparAfazeres() {
    FItems.clear();
    FillTodo();
    btnSalvar->setEnabled(true);
}

// Rebuilds the whole tree from FItems, with open items first and done ones after, each group in
// FItems order. For example, with A and C done and B and D open, the rows are B, D, A, C. Each row
// gets a checkbox in cDone and an icon when ImageIndex is in range. When previews are on, each row
// gets a child row showing the notes in a read-only editor.
void TfrmNotes::FillTodo() {
    FFilling = true;
    tvTodo->clear();
    // Done items go last, the others keep the list's order.
    std::vector<int> order(FItems.size());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps the original order within each group.
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return !isDone(FItems[a]) && isDone(FItems[b]); });
    for (int i : order) {
        const TTodoItem& t = FItems[i];
        auto* row = new QTreeWidgetItem(tvTodo);
        row->setData(cDone, kItemRole, i);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        // Setting the check state emits itemChanged. FFilling is already true, so doneMarkChanged
        // ignores it.
        row->setCheckState(cDone, isDone(t) ? Qt::Checked : Qt::Unchecked);
        if (t.ImageIndex >= 0 && t.ImageIndex < int(icons().size()))
            row->setIcon(cIcon, style()->standardIcon(icons()[t.ImageIndex].second));
        row->setText(cTitle, t.Subject);
        row->setText(cProject, t.Project);
        row->setText(cUser, t.Resource);
        row->setText(cNotes, t.Notes.join(u' '));
        row->setText(cPriority, quillo::TodoPriorityText(t.Priority));
        row->setText(cCompl, QString::number(t.Completion) + u'%');
        row->setText(cStatus, quillo::TodoStatusText(t.Status));
        row->setText(cCreated, quillo::TodoDateText(t.CreationDate));
        row->setText(cFinished, quillo::TodoDateText(t.CompletionDate));
        if (chkPreview->isChecked()) {
            auto* notes = new QTreeWidgetItem(row);
            notes->setFlags(Qt::ItemIsEnabled);
            auto* view = new QPlainTextEdit(t.Notes.join(u'\n'));
            view->setReadOnly(true);
            view->setFixedHeight(spnPreview->value());
            tvTodo->setItemWidget(notes, cTitle, view);
            row->setExpanded(true);
        }
    }
    FFilling = false;
}

// Ticking the done mark completes the item now; clearing it starts it again.
void TfrmNotes::doneMarkChanged(QTreeWidgetItem* aRow, int aColumn) {
    const int i = itemOfRow(aRow);
    // Reacts only to user changes of the done column on a row that maps to an item.
    if (FFilling || aColumn != cDone || i < 0 || i >= int(FItems.size())) return;
    TTodoItem& t = FItems[i];
    if (aRow->checkState(cDone) == Qt::Checked) {
        t.Completion = 100;
        t.Status = tsCompleted;
        t.CompletionDate = quillo::Now();
    } else {
        // Clearing the mark resets completion to 0 and status to not started, whatever they were
        // before it was ticked.
        t.Completion = 0;
        t.Status = tsNotStarted;
        t.CompletionDate = QDateTime();
    }
    btnSalvar->setEnabled(true);
    // The rebuild is queued rather than run here. FillTodo clears the tree, which would delete
    // aRow while its itemChanged signal is still being delivered.
    QTimer::singleShot(0, this, &TfrmNotes::FillTodo);
}
