/*
 * Small modal dialogs for the loans screen: a list picker, a return note with optional photos and
 * a mistake flag, and a new due date for an extension. Each is built on the stack, run with exec()
 * and read back after it returns. okCancel gives each one OK and Cancel wired to accept and
 * reject. A cancelled dialog yields -1 or an empty optional.
 */
#include "LoansDialogs.h"

#include "Questions.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quillo {

namespace {
QDialogButtonBox* okCancel(QDialog* aDialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, aDialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, aDialog, &QDialog::reject);
    return buttons;
}
}  // namespace

int PickFromList(QWidget* aParent, const QStringList& aItems) {
    QDialog d(aParent);
    d.setWindowTitle(QStringLiteral("Visualização em lista"));
    auto* v = new QVBoxLayout(&d);
    auto* list = new QListWidget;
    list->setAccessibleName(QStringLiteral("Lista"));
    list->addItems(aItems);
    // The first row is current, so OK without a click returns 0; with an empty list, OK returns
    // -1, the same as Cancel.
    if (!aItems.isEmpty()) list->setCurrentRow(0);
    v->addWidget(list);
    v->addWidget(okCancel(&d));
    QObject::connect(list, &QListWidget::itemDoubleClicked, &d, &QDialog::accept);
    d.resize(420, 360);
    // The list belongs to d through the layout, so it can still be read after exec returns.
    return d.exec() == QDialog::Accepted ? list->currentRow() : -1;
}

std::optional<TReturnNote> AskReturnNote(QWidget* aParent, const QString& aThing) {
    QDialog d(aParent);
    d.setWindowTitle(QStringLiteral("Dar Baixa (Devolvido)"));
    auto* v = new QVBoxLayout(&d);
    v->addWidget(new QLabel(QStringLiteral("Devolução de ") + aThing));
    auto* note = new QPlainTextEdit;
    auto* lbl = new QLabel(QStringLiteral("Estado na devolução (opcional):"));
    lbl->setBuddy(note);
    note->setAccessibleName(QStringLiteral("Estado na devolução"));
    v->addWidget(lbl);
    v->addWidget(note);
    auto* photos = new QListWidget;
    photos->setAccessibleName(QStringLiteral("Fotos da devolução"));
    auto* add = new QPushButton(QStringLiteral("Adicionar foto..."));
    v->addWidget(new QLabel(QStringLiteral("Fotos (opcional):")));
    v->addWidget(photos);
    v->addWidget(add);
    QObject::connect(add, &QPushButton::clicked, &d, [&d, photos] {
        const QString file =
            Questions::ChooseFile(&d, QStringLiteral("Foto da devolução"), QString(),
                                  QStringLiteral("Imagens (*.png *.jpg *.jpeg *.bmp *.gif)"));
        // A cancelled file chooser gives an empty name, and nothing is added.
        if (!file.isEmpty()) photos->addItem(file);
    });
    auto* mistake = new QCheckBox(QStringLiteral("Registrado por &engano (não houve empréstimo)"));
    mistake->setObjectName(QStringLiteral("chkEngano"));
    mistake->setToolTip(
        QStringLiteral("A baixa não é uma devolução: o histórico só a mostra quando pedido"));
    v->addWidget(mistake);
    v->addWidget(okCancel(&d));
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    TReturnNote r;
    r.mistake = mistake->isChecked();
    const QString text = note->toPlainText();
    // A note that is blank or only whitespace stays empty; otherwise it is kept line by line.
    if (!text.trimmed().isEmpty()) r.note = text.split(u'\n');
    for (int i = 0; i < photos->count(); ++i) r.photos << photos->item(i)->text();
    return r;
}

std::optional<TExtension> AskNewDue(QWidget* aParent, const QDate& aDue, const QDate& aToday) {
    QDialog d(aParent);
    d.setWindowTitle(QStringLiteral("Prorrogar"));
    auto* f = new QFormLayout(&d);
    // The date starts at the current due date, or at today when there is none.
    auto* date = new QDateEdit(aDue.isValid() ? aDue : aToday);
    date->setCalendarPopup(true);
    auto* days = new QSpinBox;
    days->setRange(0, 3650);
    auto* mail = new QCheckBox(QStringLiteral("Avisar a outra pessoa por email"));
    f->addRow(QStringLiteral("Novo vencimento:"), date);
    f->addRow(QStringLiteral("ou mais dias:"), days);
    f->addRow(mail);
    date->setAccessibleName(QStringLiteral("Novo vencimento"));
    days->setAccessibleName(QStringLiteral("ou mais dias"));
    // A day count above 0 sets the date to the base plus n: due on the 10th and 5 days gives the
    // 15th. Setting it back to 0 leaves the date as it was.
    QObject::connect(days, &QSpinBox::valueChanged, &d, [=](int n) {
        if (n > 0) date->setDate((aDue.isValid() ? aDue : aToday).addDays(n));
    });
    f->addRow(okCancel(&d));
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    // The date is not checked against today here; Prorrogar rejects dates that are not after
    // today.
    return TExtension{date->date(), mail->isChecked()};
}

}  // namespace quillo
