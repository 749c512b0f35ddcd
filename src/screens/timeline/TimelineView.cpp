/*
 * Shows a loan's events as a two-column tree: one top-level row per event with its date, and its
 * time when known, then child rows for its details. An event with text also gets a folded row
 * whose children are the text lines. show() keeps a copy of the events, and each top-level row
 * stores its index into that copy. Activating any row finds its event through that index and opens
 * the whole text in a read-only window.
 */
#include "TimelineView.h"

#include "LocaleText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// Role under which each top-level row holds its event's index into FEvents.
const int kEventRole = Qt::UserRole;
}

TLoanTimelineView::TLoanTimelineView(QWidget* aParent) : QTreeWidget(aParent) {
    setObjectName(QStringLiteral("trvLinhaDoTempo"));
    setAccessibleName(QStringLiteral("Linha do tempo"));
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("Quando"), QStringLiteral("O que aconteceu")});
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(true);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setWordWrap(false);
    connect(this, &QTreeWidget::itemActivated, this, [this] { openText(); });
}

void TLoanTimelineView::show(const std::vector<quillo::TTimelineEvent>& aEvents) {
    // The copy must be kept because the rows store only indexes, which openText resolves against
    // FEvents.
    FEvents = aEvents;
    clear();
    for (size_t i = 0; i < FEvents.size(); ++i) {
        const quillo::TTimelineEvent& ev = FEvents[i];
        const QString when =
            quillo::DisplayDateText(ev.when.date()) +
            (ev.timeKnown ? u' ' + quillo::DisplayTimeText(ev.when.time()) : QString());
        auto* top = new QTreeWidgetItem(this, {when, ev.title});
        top->setData(0, kEventRole, int(i));
        for (const QString& d : ev.details) new QTreeWidgetItem(top, {QString(), d});
        if (!ev.text.isEmpty()) {
            using K = quillo::TContact::Kind;
            // An event with no contact falls through to the "Anotação" label, as do kinds not
            // named below.
            const K kind = ev.contact ? ev.contact->kind : K::Call;
            const QString label = kind == K::Mail ? QStringLiteral("Texto enviado")
                                  : kind == K::Reply || kind == K::AutoReply
                                      ? QStringLiteral("Texto da resposta")
                                  : kind == K::HardBounce || kind == K::SoftBounce
                                      ? QStringLiteral("Aviso do servidor")
                                      : QStringLiteral("Anotação");
            // The folded row shows the first line that is not blank, trimmed, with " …" when the
            // text has more than one line; ["", "Olá"] shows "Olá …", and all-blank text shows
            // just the ellipsis or nothing.
            QString first;
            for (const QString& line : ev.text)
                if (!line.trimmed().isEmpty()) {
                    first = line.trimmed();
                    break;
                }
            auto* folded = new QTreeWidgetItem(
                top, {label, first + (ev.text.size() > 1 ? QStringLiteral(" …") : QString())});
            for (const QString& line : ev.text) new QTreeWidgetItem(folded, {QString(), line});
        }
        top->setExpanded(true);
    }
    // The last event becomes current, so openText works from the keyboard without a click.
    if (topLevelItemCount() > 0) setCurrentItem(topLevelItem(topLevelItemCount() - 1));
}

int TLoanTimelineView::currentEvent() const {
    const QTreeWidgetItem* item = currentItem();
    while (item && item->parent()) item = item->parent();
    return item ? item->data(0, kEventRole).toInt() : -1;
}

void TLoanTimelineView::openText() {
    const int i = currentEvent();
    // Nothing opens without a selected event or for an event without text.
    if (i < 0 || FEvents[size_t(i)].text.isEmpty()) return;
    const quillo::TTimelineEvent& ev = FEvents[size_t(i)];
    QDialog d(this);
    d.setWindowTitle(ev.title);
    auto* v = new QVBoxLayout(&d);
    auto* text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("mmoTextoInteiro"));
    text->setAccessibleName(QStringLiteral("Texto inteiro"));
    text->setReadOnly(true);
    // The window shows the details, one empty line, then every text line.
    QStringList lines = ev.details;
    lines << QString() << ev.text;
    text->setPlainText(lines.join(u'\n'));
    v->addWidget(text);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    v->addWidget(box);
    d.resize(560, 420);
    d.exec();
}
