// Loans on disk for the overdue service's tests: a register in a temporary folder, its quota
// calendar, and loans due on a given day or lent open-ended.
#pragma once

#include "Clock.h"
#include "Loans.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"
#include "SmtpClient.h"

#include <QDir>
#include <QString>

#include <memory>

namespace overdue_test {

inline TSmtpTransport TransportFor(int aPort, const QString& aUser, const QString& aPassword,
                                   const QString& aCa) {
    TSmtpTransport t;
    t.host = QStringLiteral("127.0.0.1");
    t.port = aPort;
    t.security = TSmtpTransport::ImplicitTls;
    t.login = true;
    t.user = aUser;
    t.password = aPassword;
    t.extraCaFile = aCa;
    t.connectTimeoutMs = 5000;
    t.readTimeoutMs = 10000;
    return t;
}

// The register and calendar of a folder, as the program opens them.
struct Books {
    // aLoading: Lazy reads each collection log when it is first needed, as the programs do.
    explicit Books(const QString& aFolder, int aPerDay = 6, int aPerHour = 1,
                   TLogLoading aLoading = TLogLoading::Eager)
        : calendar(aFolder + QStringLiteral("/ctl")), loans("Emprestimos", aFolder, &calendar) {
        QDir().mkpath(aFolder + QStringLiteral("/ctl"));
        calendar.set_p_MaxEmailDia(aPerDay);
        calendar.set_p_MaxEmailHora(aPerHour);
        loans.set_p_LogLoading(aLoading);
        loans.initialize();
    }
    TCtrlDataMan calendar;
    TEmprestimoManager loans;
};

// A loan of book aThing from jo to aPerson (ana unless told), registered on aCad, reminded at
// aHora by e-mail at <person>@teste.local.
inline TEmprestimo& AddLoan(TEmprestimoManager& aLoans, const QString& aThing, const QDate& aCad,
                            const QString& aHora, const QString& aPerson = QStringLiteral("ana")) {
    aLoans.EmprestimoIns();
    TEmprestimo& e = *aLoans.p_EmprestimoAtu();
    e.set_p_Eu("jo\tJo");
    e.set_p_Quem(aPerson + u'\t' + aPerson.left(1).toUpper() + aPerson.mid(1));
    e.set_p_OQ("Livro\t" + aThing);
    e.set_p_DataCad(quillo::ShortDateText(aCad));
    e.set_p_HoraCad("09:05:03");
    e.set_p_ParaDe("Para");
    e.set_p_MyMail("jo@teste.local");
    e.set_p_CobraAuto(true);
    e.set_p_CobraEmail(true);
    e.set_p_CobraHoraEnvio(aHora);
    e.p_Emails() << aPerson + QStringLiteral("@teste.local");
    e.p_CobraEmailText() << QStringLiteral("Olá {nome}, devolva {coisa}, por favor.");
    return e;
}

// Due on aDue with aDue as its collection date; booked in the calendar when aBook.
inline TEmprestimo& AddDue(Books& aBooks, const QString& aThing, const QDate& aDue,
                           const QString& aHora, bool aBook = true,
                           const QString& aPerson = QStringLiteral("ana")) {
    TEmprestimo& e = AddLoan(aBooks.loans, aThing, aDue.addDays(-10), aHora, aPerson);
    e.set_p_CobraQuando(TEmprestimo::DataDeVencimento());
    e.set_p_CobraQuandoTempo(quillo::ShortDateText(aDue));
    e.set_p_DataAtrazo(quillo::ShortDateText(aDue));
    e.p_DatasCobranca() << quillo::ShortDateText(aDue);
    if (aBook) {
        aBooks.calendar.GetDataForID(quillo::ShortDateText(aDue), aHora, e.p_ID());
        aBooks.calendar.save();
    }
    return e;
}

inline TEmprestimo& AddOpenEnded(Books& aBooks, const QString& aThing, const QDate& aCad) {
    TEmprestimo& e = AddLoan(aBooks.loans, aThing, aCad, QStringLiteral("08:00:00"));
    e.set_p_CobraQuando(TEmprestimo::Indeterminado());
    e.set_p_CobraQuandoTempo(TEmprestimo::Indeterminado());
    return e;
}

}  // namespace overdue_test
