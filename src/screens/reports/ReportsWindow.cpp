/*
 * Shows one tab per report table, each built from loan facts and a given day. Every tab has a
 * read-only grid and a CSV export button, and the "Por mês" table also gets a bar chart. Export
 * asks for a file through FSaveAsker when it is set, and otherwise through a save dialog. It then
 * writes the table's CSV, prefixed with the UTF-8 mark, through QSaveFile. Failures are logged and
 * shown in a message box, while success puts the saved path in the status label.
 */
#include "ReportsWindow.h"

#include "Exceptions.h"
#include "Questions.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {
const QString kTitle = QStringLiteral("Relatórios");
const QString kPerMonth = QStringLiteral("Por mês");

// Numbers sort as numbers.
class Cell : public QTableWidgetItem {
  public:
    using QTableWidgetItem::QTableWidgetItem;
    // Compares as numbers when both texts parse in the current locale, so "9" sorts before "10".
    // Otherwise, including when just one of them is numeric, it falls back to locale-aware text
    // order.
    bool operator<(const QTableWidgetItem& aOther) const override {
        bool a = false, b = false;
        const double x = QLocale().toDouble(text(), &a), y = QLocale().toDouble(aOther.text(), &b);
        if (a && b) return x < y;
        return text().localeAwareCompare(aOther.text()) < 0;
    }
};
}  // namespace

TfrmRelatorios::TfrmRelatorios(const std::vector<quillo::TLoanFact>& aFacts, const QDate& aToday,
                               QWidget* aParent)
    : QDialog(aParent), FTables(quillo::Reports(aFacts, aToday)) {
    setObjectName(QStringLiteral("frmRelatorios"));
    setWindowTitle(kTitle);
    auto* v = new QVBoxLayout(this);
    pgcRelatorios = new QTabWidget;
    pgcRelatorios->setObjectName(QStringLiteral("pgcRelatorios"));
    for (int i = 0; i < int(FTables.size()); ++i)
        pgcRelatorios->addTab(page(i), FTables[size_t(i)].title);
    v->addWidget(pgcRelatorios, 1);
    FStatus = new QLabel;
    FStatus->setObjectName(QStringLiteral("lblStatus"));
    v->addWidget(FStatus);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close);
    box->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Fechar"));
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(box);
    resize(820, 600);
}

QWidget* TfrmRelatorios::page(int aIndex) {
    const quillo::TReportTable& table = FTables[size_t(aIndex)];
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    if (table.title == kPerMonth) {
        auto* set = new QBarSet(QStringLiteral("Empréstimos"));
        QStringList months;
        // Starts at 1 so the value axis never collapses to 0..0 when every month is zero or there
        // are no rows.
        int top = 1;
        for (const QStringList& row : table.rows) {
            months << row.value(0).section(u' ', 0, 0);  // the month; the table has the year
            *set << row.value(1).toInt();
            top = std::max(top, row.value(1).toInt());
        }
        auto* series = new QBarSeries;
        series->append(set);
        auto* chart = new QChart;
        chart->addSeries(series);
        chart->legend()->hide();
        chart->setTitle(QStringLiteral("Empréstimos por mês"));
        auto* x = new QBarCategoryAxis;
        x->append(months);
        chart->addAxis(x, Qt::AlignBottom);
        series->attachAxis(x);
        auto* y = new QValueAxis;
        y->setRange(0, top);
        y->setLabelFormat(QStringLiteral("%d"));
        // Whole-number ticks: a top of 3 gives 4 ticks (0 to 3), while a top of 12 is capped at 6.
        y->setTickCount(std::min(top, 5) + 1);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(y);
        auto* view = new QChartView(chart);
        view->setObjectName(QStringLiteral("grfPorMes"));
        view->setAccessibleName(QStringLiteral("Gráfico de empréstimos por mês"));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumHeight(220);
        v->addWidget(view, 2);
    }
    auto* grid = new QTableWidget(int(table.rows.size()), int(table.headers.size()));
    grid->setObjectName(QStringLiteral("grdRelatorio%1").arg(aIndex));
    grid->setAccessibleName(table.title);
    grid->setHorizontalHeaderLabels(table.headers);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < int(table.rows.size()); ++r)
        for (int c = 0; c < int(table.headers.size()); ++c)
            grid->setItem(r, c, new Cell(table.rows[r].value(c)));
    // Shown in the report's own order (most first, the months in theirs) until a header is
    // clicked; the months keep theirs.
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Sorting is turned on after all items are in place.
    grid->setSortingEnabled(table.title != kPerMonth);
    grid->resizeColumnsToContents();
    v->addWidget(grid, 3);
    auto* row = new QHBoxLayout;
    auto* empty =
        new QLabel(table.rows.isEmpty() ? QStringLiteral("Nada a mostrar ainda.") : QString());
    row->addWidget(empty, 1);
    auto* csv = new QPushButton(QStringLiteral("&Exportar CSV..."));
    csv->setObjectName(QStringLiteral("btnExportar%1").arg(aIndex));
    csv->setToolTip(QStringLiteral("Grava esta tabela num arquivo CSV"));
    // Captures the tab index so each button exports its own table. An empty file name means the
    // choice was cancelled.
    connect(csv, &QPushButton::clicked, this, [this, aIndex] {
        const QString suggested =
            QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                .filePath(FTables[size_t(aIndex)].title + QStringLiteral(".csv"));
        const QString file =
            FSaveAsker ? FSaveAsker(suggested)
                       : Questions::ChooseSaveFile(this, QStringLiteral("Exportar CSV"), suggested,
                                                   QStringLiteral("CSV (*.csv)"));
        if (file.isEmpty()) return;
        if (!exportTable(aIndex, file)) {
            Questions::Inform(this, kTitle, QStringLiteral("Não foi possível gravar ") + file,
                              QMessageBox::Warning);
            return;
        }
        // The status label is only written on success.
        FStatus->setText(QStringLiteral("Gravado em ") + QDir::toNativeSeparators(file));
    });
    row->addWidget(csv);
    v->addLayout(row);
    return w;
}

bool TfrmRelatorios::exportTable(int aIndex, const QString& aFile) {
    // QSaveFile writes to a temporary file, and commit() replaces the target only when every step
    // worked. A short write or a failed open also count as failures.
    QSaveFile f(aFile);
    // Spreadsheets take the UTF-8 mark as the sign of UTF-8.
    const QByteArray data = "\xEF\xBB\xBF" + quillo::ReportCsv(FTables[size_t(aIndex)]).toUtf8();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || f.write(data) != data.size() ||
        !f.commit()) {
        // The failing path and the file's error text go to the log, and the caller shows the
        // message box.
        quillo::ExceptionHandler().set_iLogString(
            QStringLiteral("Relatórios: %1 não gravado: %2").arg(aFile, f.errorString()));
        return false;
    }
    return true;
}
