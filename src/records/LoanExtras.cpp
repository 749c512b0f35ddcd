#include "LoanExtras.h"

#include "Exceptions.h"
#include "Loans.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"

using quillo::ExceptionHandler;

namespace quillo {

namespace {
const QString kDevolvidoEm = QStringLiteral("DevolvidoEm");
const QString kEstado = QStringLiteral("EstadoDevolucao");
const QString kFotos = QStringLiteral("FotosDevolucao");
const QString kNotas = QStringLiteral("Notas");
const QString kPrometeu = QStringLiteral("PrometeuEm");

void DropLaterCollections(TEmprestimo& aLoan, const QDate& aToday) {
    QStringList kept;
    for (const QString& d : aLoan.p_DatasCobranca()) {
        const auto date = TextToDate(d);
        if (!date || *date <= aToday) kept << d;
    }
    aLoan.p_DatasCobranca() = kept;
}

void BookFrom(TEmprestimo& aLoan, const QDate& aFirst, TCtrlDataMan* aCalendar) {
    const QString first = ShortDateText(aFirst);
    if (!aCalendar) {
        aLoan.p_DatasCobranca() << first;
        return;
    }
    const TBooking booked = aCalendar->BookForID(first, aLoan.p_CobraHoraEnvio(), aLoan.p_ID());
    if (!booked.booked())
        ExceptionHandler().set_iLogString(
            QStringLiteral("Empréstimo %1: nenhum envio reservado para %2: %3")
                .arg(aLoan.p_ID(), booked.data, booked.reason));
    aCalendar->save();
    aLoan.p_DatasCobranca() << booked.data;
}
}  // namespace

const QStringList& LoanExtraKeys() {
    static const QStringList keys{kDevolvidoEm, kEstado, kFotos, kNotas, kPrometeu};
    return keys;
}

QStringList LoanExtraInfo(const TEmprestimo& aLoan) {
    QStringList info;
    if (const QStringList notes = aLoan.p_Extra(kNotas); !notes.isEmpty())
        info << QString() << QStringLiteral("Anotações") << notes;
    if (const auto promised = PromisedDate(aLoan))
        info << QString() << QStringLiteral("Prometeu devolver em: ") + ShortDateText(*promised);
    if (const QStringList when = aLoan.p_Extra(kDevolvidoEm); !when.isEmpty()) {
        info << QString() << QStringLiteral("Devolvido em: ") + when.join(u' ');
        if (const QStringList note = aLoan.p_Extra(kEstado); !note.isEmpty())
            info << QStringLiteral("Estado na devolução:") << note;
        if (const QStringList photos = aLoan.p_Extra(kFotos); !photos.isEmpty())
            info << QStringLiteral("Fotos da devolução:") << photos;
    }
    return info;
}

void RecordReturn(TEmprestimo& aLoan, const QDateTime& aWhen, const QStringList& aNote,
                  const QStringList& aPhotos) {
    aLoan.p_Extra(kDevolvidoEm) = {ShortDateText(aWhen.date()) + u' ' + LongTimeText(aWhen.time())};
    QStringList note = aNote;
    while (!note.isEmpty() && note.last().trimmed().isEmpty()) note.removeLast();
    aLoan.p_Extra(kEstado) = note;
    aLoan.p_Extra(kFotos) = aPhotos;
}

QString ExtendLoan(TEmprestimo& aLoan, const QDate& aNewDue, const QDate& aToday,
                   TCtrlDataMan* aCalendar) {
    const auto oldDue = aLoan.p_CobraQuando() == TEmprestimo::Indeterminado()
                            ? std::nullopt
                            : TextToDate(aLoan.p_DataAtrazo());
    const QString newText = ShortDateText(aNewDue);
    const QString note =
        QStringLiteral("Prazo prorrogado de %1 para %2")
            .arg(oldDue ? ShortDateText(*oldDue) : TEmprestimo::Indeterminado(), newText);
    aLoan.set_p_CobraQuando(TEmprestimo::DataDeVencimento());
    aLoan.set_p_CobraQuandoTempo(newText);
    aLoan.set_p_DataAtrazo(newText);
    DropLaterCollections(aLoan, aToday);
    BookFrom(aLoan, aNewDue, aCalendar);
    aLoan.p_Extra(kNotas) << ShortDateText(aToday) + QStringLiteral(": ") + note;
    return note;
}

QString PromiseReturn(TEmprestimo& aLoan, const QDate& aPromised, const QDate& aToday,
                      TCtrlDataMan* aCalendar) {
    aLoan.p_Extra(kPrometeu) = {ShortDateText(aPromised)};
    if (aLoan.p_CobraQuando() != TEmprestimo::Indeterminado()) {
        DropLaterCollections(aLoan, aToday);
        BookFrom(aLoan, std::max(aPromised, aToday.addDays(1)), aCalendar);
    }
    return QStringLiteral("Prometeu devolver em ") + ShortDateText(aPromised);
}

std::optional<QDate> PromisedDate(const TEmprestimo& aLoan) {
    const QStringList p = aLoan.p_Extra(kPrometeu);
    return p.isEmpty() ? std::nullopt : TextToDate(p.first());
}

bool PromiseHolds(const TEmprestimo& aLoan, const QDate& aToday) {
    const auto p = PromisedDate(aLoan);
    return p && aToday < *p;
}

bool HasLaterCollection(const TEmprestimo& aLoan, const QDate& aToday) {
    for (const QString& d : aLoan.p_DatasCobranca())
        if (const auto date = TextToDate(d); date && *date > aToday) return true;
    return false;
}

}  // namespace quillo
