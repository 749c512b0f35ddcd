/*
 * Shows the returned loans in a dialog. read() starts a worker thread that loads the history
 * register and turns it into rows; when that thread finishes, the window takes over the register
 * and rows and fill() rebuilds the item model. HistoryFilter sits between the model and the grid:
 * applyFilter() copies the controls into it and refreshes it. showCurrent() looks up the selected
 * row's identifier in the loaded register to feed the timeline and enable Reabrir. reopen() asks
 * first, hands the identifier to ReopenReturn on the open loans, and then reads the history again.
 */
#include "HistoryWindow.h"

#include "Globals.h"
#include "Loans.h"
#include "Questions.h"
#include "Registers.h"
#include "TimelineView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("Histórico");
// Model column order, used both when filling rows and when the filter reads cells; cCount is the
// number of columns the model is created with.
enum Column { cCoisa, cPessoa, cDirecao, cEmprestado, cVencimento, cDevolvido, cAtraso, cCount };
// The sort role holds the value sorted on: lowercased text, a QDate or an int, so dates sort as
// dates and not as locale text.
const int kSortRole = Qt::UserRole;
// Every cell of a row carries the loan identifier and the mistake flag, so any selected cell leads
// back to the loan.
const int kIdRole = Qt::UserRole + 1;
const int kMistakeRole = Qt::UserRole + 2;

// An invalid date gives an empty cell rather than a placeholder.
QString dateText(const QDate& aDate) {
    return aDate.isValid() ? QLocale().toString(aDate, QLocale::ShortFormat) : QString();
}
}  // namespace

// Rows that match the search text (thing or person), the direction, the person and the period
// of the return.
class HistoryFilter : public QSortFilterProxyModel {
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // An empty string means no filter on that field; direction and person must equal the row's
    // display text exactly.
    QString text, direction, person;
    QDate from, to;         // invalid: no period
    bool mistakes = false;  // the returns of loans registered by mistake too
    void refresh() { invalidateFilter(); }

  protected:
    // Tests run in order: search text, mistake flag, direction, person, then period. With a period
    // set, a row with no valid return date is hidden. For example, a period of the 1st to the 15th
    // hides a loan returned on the 20th. If to is before from, no row passes.
    bool filterAcceptsRow(int aRow, const QModelIndex& aParent) const override {
        // Cells come from the source model, so the Column values index the model's columns and not
        // the view's order.
        auto cell = [&](int aColumn) { return sourceModel()->index(aRow, aColumn, aParent); };
        const QString thing = cell(cCoisa).data().toString();
        const QString who = cell(cPessoa).data().toString();
        if (!text.isEmpty() && !thing.contains(text, Qt::CaseInsensitive) &&
            !who.contains(text, Qt::CaseInsensitive))
            return false;
        // The flag is read from the thing column only; fill puts it on every cell anyway.
        if (!mistakes && cell(cCoisa).data(kMistakeRole).toBool()) return false;
        if (!direction.isEmpty() && cell(cDirecao).data().toString() != direction) return false;
        if (!person.isEmpty() && who != person) return false;
        if (from.isValid()) {
            const QDate returned = cell(cDevolvido).data(kSortRole).toDate();
            if (!returned.isValid() || returned < from || returned > to) return false;
        }
        return true;
    }
};

// The status reads "Carregando" from build until fill replaces it with counts.
TfrmHistorico::TfrmHistorico(Registers& aRegisters, QWidget* aParent)
    : QDialog(aParent), FRegisters(aRegisters) {
    setObjectName(QStringLiteral("frmHistorico"));
    setWindowTitle(kTitle);
    build();
    read();
}

// FReader is a QPointer: once deleteLater in the finished handler has run, it reads null and there
// is nothing to wait for.
TfrmHistorico::~TfrmHistorico() {
    // The reader writes into this window: it ends first.
    if (FReader) FReader->wait();
}

void TfrmHistorico::build() {
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout();
    edtBusca = new QLineEdit();
    edtBusca->setObjectName(QStringLiteral("edtBusca"));
    edtBusca->setAccessibleName(QStringLiteral("Procurar"));
    edtBusca->setPlaceholderText(QStringLiteral("Procurar coisa ou pessoa"));
    edtBusca->setClearButtonEnabled(true);
    // The clear button Qt adds has no name of its own for a screen reader.
    for (QToolButton* b : edtBusca->findChildren<QToolButton*>())
        b->setAccessibleName(QStringLiteral("Limpar a busca"));
    // The box is at least as wide as its placeholder text, plus 40 pixels of room.
    edtBusca->setMinimumWidth(
        edtBusca->fontMetrics().horizontalAdvance(edtBusca->placeholderText()) + 40);
    filters->addWidget(edtBusca, 2);
    cbxDirecao = new QComboBox();
    cbxDirecao->setObjectName(QStringLiteral("cbxDirecao"));
    cbxDirecao->setAccessibleName(QStringLiteral("Direção"));
    // Index 0 means both directions; the other texts are compared with the row's direction text,
    // so they must match what HistoryRows produces.
    cbxDirecao->addItems({QStringLiteral("Emprestados e tomados"), QStringLiteral("Emprestado"),
                          QStringLiteral("Tomado")});
    filters->addWidget(cbxDirecao);
    cbxPessoa = new QComboBox();
    cbxPessoa->setObjectName(QStringLiteral("cbxPessoa"));
    cbxPessoa->setAccessibleName(QStringLiteral("Pessoa"));
    // Item 0 stays for good; fill replaces only the items after it.
    cbxPessoa->addItem(QStringLiteral("Todas as pessoas"));
    filters->addWidget(cbxPessoa, 1);
    chkPeriodo = new QCheckBox(QStringLiteral("Devolvidos de"));
    chkPeriodo->setObjectName(QStringLiteral("chkPeriodo"));
    filters->addWidget(chkPeriodo);
    // The period defaults to the last month up to today and only counts while chkPeriodo is
    // checked.
    dtDe = new QDateEdit(QDate::currentDate().addMonths(-1));
    dtDe->setObjectName(QStringLiteral("dtDe"));
    dtDe->setAccessibleName(QStringLiteral("Devolvidos de"));
    dtDe->setCalendarPopup(true);
    filters->addWidget(dtDe);
    auto* ate = new QLabel(QStringLiteral("até"));
    filters->addWidget(ate);
    dtAte = new QDateEdit(QDate::currentDate());
    dtAte->setObjectName(QStringLiteral("dtAte"));
    dtAte->setAccessibleName(QStringLiteral("Devolvidos até"));
    dtAte->setCalendarPopup(true);
    ate->setBuddy(dtAte);
    filters->addWidget(dtAte);
    chkEngano = new QCheckBox(QStringLiteral("Mostrar registros por &engano"));
    chkEngano->setObjectName(QStringLiteral("chkEngano"));
    chkEngano->setToolTip(
        QStringLiteral("Inclui as baixas de empréstimos que foram registrados por engano"));
    filters->addWidget(chkEngano);
    layout->addLayout(filters);

    FModel = new QStandardItemModel(0, cCount, this);
    FModel->setHorizontalHeaderLabels({QStringLiteral("Coisa"), QStringLiteral("Com"),
                                       QStringLiteral("Direção"), QStringLiteral("Emprestado em"),
                                       QStringLiteral("Vencimento"), QStringLiteral("Devolvido em"),
                                       QStringLiteral("Dias de atraso")});
    FFilter = new HistoryFilter(this);
    FFilter->setSourceModel(FModel);
    // Sorting reads kSortRole, so for example "Dias de atraso" sorts numerically.
    FFilter->setSortRole(kSortRole);
    FFilter->setSortCaseSensitivity(Qt::CaseInsensitive);
    grdHistorico = new QTableView();
    grdHistorico->setObjectName(QStringLiteral("grdHistorico"));
    grdHistorico->setAccessibleName(QStringLiteral("Empréstimos devolvidos"));
    grdHistorico->setModel(FFilter);
    grdHistorico->setSortingEnabled(true);
    // Newest return first.
    grdHistorico->sortByColumn(cDevolvido, Qt::DescendingOrder);
    grdHistorico->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdHistorico->setSelectionMode(QAbstractItemView::SingleSelection);
    grdHistorico->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdHistorico->horizontalHeader()->setStretchLastSection(true);
    grdHistorico->verticalHeader()->hide();
    // Tab leaves the grid for the next control, as in the other lists of the window.
    grdHistorico->setTabKeyNavigation(false);
    trvLinhaDoTempo = new TLoanTimelineView();
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(grdHistorico);
    split->addWidget(trvLinhaDoTempo);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    auto* bottom = new QHBoxLayout();
    lblStatus = new QLabel(QStringLiteral("Carregando o histórico..."));
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    bottom->addWidget(lblStatus, 1);
    btnReabrir = new QPushButton(QStringLiteral("Reabrir..."));
    btnReabrir->setObjectName(QStringLiteral("btnReabrir"));
    btnReabrir->setToolTip(QStringLiteral(
        "Desfaz uma devolução registrada por engano: o empréstimo volta aos abertos"));
    // Enabled by showCurrent only when the current row's loan is found in the loaded history.
    btnReabrir->setEnabled(false);
    // Enter in the search box must not reopen a loan.
    btnReabrir->setAutoDefault(false);
    bottom->addWidget(btnReabrir);
    auto* close = new QPushButton(QStringLiteral("Fechar"));
    close->setObjectName(QStringLiteral("btnFechar"));
    close->setAutoDefault(false);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(edtBusca, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(cbxDirecao, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    connect(cbxPessoa, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    connect(chkPeriodo, &QCheckBox::toggled, this, [this] { applyFilter(); });
    connect(chkEngano, &QCheckBox::toggled, this, [this] { applyFilter(); });
    connect(dtDe, &QDateEdit::dateChanged, this, [this] { applyFilter(); });
    connect(dtAte, &QDateEdit::dateChanged, this, [this] { applyFilter(); });
    // The view creates its selection model in setModel, so this connection has to come after that
    // call.
    connect(grdHistorico->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showCurrent(); });
    connect(btnReabrir, &QPushButton::clicked, this, [this] { reopen(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(1000, 620);
}

void TfrmHistorico::read() {
    FLoaded = false;
    btnReabrir->setEnabled(false);
    lblStatus->setText(QStringLiteral("Carregando o histórico..."));
    // Only the folder text goes to the worker, so the thread never touches FRegisters.
    const QString folder = FRegisters.dataFolder();
    // Ten thousand returned loans take seconds to read: the window stays responsive. What the
    // worker reads is handed over on the window's thread, where the old one may be in use.
    struct Read {
        std::unique_ptr<TEmprestimoManager> history;
        std::vector<quillo::THistoryRow> rows;
    };
    // The lambda and the finished handler both hold the result, so it lives until the later of the
    // two is done with it.
    auto result = std::make_shared<Read>();
    FReader = QThread::create([result, folder] {
        result->history =
            std::make_unique<TEmprestimoManager>(QStringLiteral("EmprestimosHist"), folder);
        // Collection logs are left to be read one loan at a time, as showCurrent does through
        // CobraCreate.
        result->history->set_p_LogLoading(TLogLoading::Lazy);
        result->history->initialize();
        result->rows = quillo::HistoryRows(*result->history);
    });
    // The handler has this window as its context, so it runs on the window's thread. The old
    // FHistory is therefore replaced, and destroyed, there.
    connect(FReader, &QThread::finished, this, [this, result] {
        FReader->deleteLater();
        FHistory = std::move(result->history);
        FRows = std::move(result->rows);
        fill();
    });
    FReader->start();
}

void TfrmHistorico::fill() {
    // Rebuilds from nothing each time the history is read; the filter's settings are kept.
    FModel->removeRows(0, FModel->rowCount());
    QStringList people;
    for (const quillo::THistoryRow& r : FRows) {
        QList<QStandardItem*> items;
        auto add = [&](const QString& aText, const QVariant& aSort) {
            auto* item = new QStandardItem(aText);
            item->setData(aSort, kSortRole);
            item->setData(r.id, kIdRole);
            item->setData(r.mistake, kMistakeRole);
            items << item;
        };
        // Sort keys are lowercased on top of the case-insensitive sort setting.
        add(r.thing, r.thing.toLower());
        add(r.person, r.person.toLower());
        add(r.direction, r.direction);
        add(dateText(r.lent), r.lent);
        add(dateText(r.due), r.due);
        add(dateText(r.returned), r.returned);
        // A negative day count shows an empty cell but still sorts by its value, below zero days.
        add(r.daysLate < 0 ? QString() : QLocale().toString(r.daysLate), r.daysLate);
        FModel->appendRow(items);
        if (!people.contains(r.person)) people << r.person;
    }
    people.sort(Qt::CaseInsensitive);
    // The chosen person is kept by name across the rebuild. If that name is gone, findText returns
    // -1 and std::max selects "Todas as pessoas".
    const QString chosen = cbxPessoa->currentIndex() > 0 ? cbxPessoa->currentText() : QString();
    // Blocked so that removing and adding items does not run applyFilter at each step; it runs
    // once below.
    cbxPessoa->blockSignals(true);
    while (cbxPessoa->count() > 1) cbxPessoa->removeItem(1);
    cbxPessoa->addItems(people);
    cbxPessoa->setCurrentIndex(std::max(0, cbxPessoa->findText(chosen)));
    cbxPessoa->blockSignals(false);
    // Set before applyFilter so that the status shows the counts instead of the loading text.
    FLoaded = true;
    applyFilter();
    grdHistorico->resizeColumnsToContents();
    // Selecting makes the row current, which fires showCurrent for it.
    if (FFilter->rowCount() > 0) grdHistorico->selectRow(0);
    grdHistorico->setFocus();
}

void TfrmHistorico::applyFilter() {
    FFilter->text = edtBusca->text().trimmed();
    FFilter->direction = cbxDirecao->currentIndex() > 0 ? cbxDirecao->currentText() : QString();
    FFilter->person = cbxPessoa->currentIndex() > 0 ? cbxPessoa->currentText() : QString();
    // An invalid from turns the period test off; to is copied always, but the filter reads it only
    // when from is valid.
    FFilter->from = chkPeriodo->isChecked() ? dtDe->date() : QDate();
    FFilter->to = dtAte->date();
    FFilter->mistakes = chkEngano->isChecked();
    dtDe->setEnabled(chkPeriodo->isChecked());
    dtAte->setEnabled(chkPeriodo->isChecked());
    FFilter->refresh();
    // Before loading ends, the counts would be of an empty model, so the loading text stays.
    if (FLoaded)
        lblStatus->setText(QStringLiteral("%1 de %2 empréstimo(s) devolvido(s)")
                               .arg(FFilter->rowCount())
                               .arg(FModel->rowCount()));
    // Refreshes the timeline and the button for whichever row is current once the filter has
    // changed.
    showCurrent();
}

QString TfrmHistorico::currentId() const {
    const QModelIndex index = grdHistorico->currentIndex();
    // Empty when no row is current.
    return index.isValid() ? index.data(kIdRole).toString() : QString();
}

void TfrmHistorico::showCurrent() {
    const QString id = currentId();
    // findByID moves the manager's cursor to the loan, which p_EmprestimoAtu then returns. While
    // the history is still being read, FHistory is null, so there is no loan and Reabrir stays
    // disabled.
    TEmprestimo* loan = FHistory && !id.isEmpty() && FHistory->findByID(id) >= 0
                            ? FHistory->p_EmprestimoAtu()
                            : nullptr;
    btnReabrir->setEnabled(loan != nullptr);
    if (loan) loan->CobraCreate();  // the history reads a loan's log when it is looked at
    trvLinhaDoTempo->show(loan ? quillo::LoanTimeline(*loan)
                               : std::vector<quillo::TTimelineEvent>());
}

void TfrmHistorico::reopen() {
    const QString id = currentId();
    const TEmprestimo* loan = FHistory ? FHistory->byID(id) : nullptr;
    if (!loan) return;
    // Tabs in the loan's caption become spaces for the question and the status line.
    const QString caption = QString(loan->p_OQ()).replace(u'\t', u' ');
    if (!Questions::AskYesNo(this, kTitle,
                             QStringLiteral("Reabrir o empréstimo de %1? A devolução foi "
                                            "registrada por engano e ele volta aos empréstimos "
                                            "em aberto.")
                                 .arg(caption)))
        return;
    QString why;
    // The reopening works on the open register and the data folder, not on the history read here.
    // On failure, why may hold a reason; if it is empty, a generic message is shown.
    if (!quillo::ReopenReturn(FRegisters.emprestimos(), FRegisters.dataFolder(), id, &why)) {
        Questions::Inform(
            this, kTitle,
            why.isEmpty() ? QStringLiteral("Não foi possível reabrir este empréstimo. Veja o log.")
                          : QStringLiteral("Este empréstimo não foi reaberto: %1.").arg(why),
            QMessageBox::Warning);
        return;
    }
    // Called before re-reading, so the dashboard lists the loan again at once.
    if (FOnReopened) FOnReopened();
    read();
    // This replaces read()'s loading text; fill later overwrites it with the counts.
    lblStatus->setText(QStringLiteral("Reaberto: %1").arg(caption));
}
