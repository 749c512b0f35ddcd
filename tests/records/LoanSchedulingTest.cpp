// What scheduling a loan's collection dates tells its caller: the date booked, whether the
// quota calendar holds a send slot for it, or why nothing was scheduled.
#include "Clock.h"
#include "Loans.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using quillo::ScopedClock;
using quillo::test::LogCapture;
using R = TScheduleResult;

namespace {
// The send time given to every loan here; the reservation check in check() looks for the loan's
// slot at this same time, so the two stay equal or booked rows stop counting as reserved.
const QString kHora = QStringLiteral("14:00:00");

// One row of a table; fields are filled by position, and those after calendar have defaults so a
// row can stop early, as "five days, free" does and so expects no log line.
struct Case {
    const char* what;
    QString quando;        // the term kind
    QString tempo;         // the term (for a new loan)
    QStringList datas;     // collection dates before (for the next one)
    bool calendar = true;  // whether the register books through a quota calendar
    // Runs after the term fields and dates are set and before scheduling, so it can fill a
    // calendar day or override a loan field.
    std::function<void(TCtrlDataMan&, TEmprestimo&)> prepare = {};
    R::Outcome outcome = R::NotNeeded;
    // date and asked differ only when the day asked for was full: a due date of 15/03 that is
    // taken gives asked 15/03 and date 16/03.
    QDate date = {};              // the date added
    QDate asked = {};             // the date the booking started from
    // Both message and logged are matched as substrings; a logged part must appear in exactly one
    // line, and an empty one requires an empty log.
    const char* message = "";     // a part of the message; "" when there is none
    QStringList datasAfter = {};  // the collection dates after
    const char* logged = "";      // a part of the one log line; "" when none
};

// The clock is pinned at 10/03/2015 10:00, so a five-day term lands on 15/03 and the next
// collection, three days after 10/03, on 13/03.
class Agendamento : public ::testing::Test {
  protected:
    // Runs aSchedule on a fresh loan of a fresh register and checks what it returned, what it
    // did to the loan and to the calendar.
    void check(const Case& c, const std::function<R(TEmprestimo&)>& aSchedule) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        LogCapture log;
        TCtrlDataMan calendar(dir.path());
        // Only rows with calendar false get a null calendar, which is what makes them come back
        // Unreserved or Refused with "sem calendário".
        TEmprestimoManager reg("Emprestimos", dir.path(), c.calendar ? &calendar : nullptr);
        reg.EmprestimoIns();
        TEmprestimo& e = *reg.p_EmprestimoAtu();
        // A fixed ID, so the reservation check can find this loan's slot by ID.
        e.set_p_ID("jo_ana_Livro_A_2015310_900");
        e.set_p_CobraHoraEnvio(kHora);
        e.set_p_CobraQuando(c.quando);
        e.set_p_CobraQuandoTempo(c.tempo);
        e.p_DatasCobranca() = c.datas;
        if (c.prepare) c.prepare(calendar, e);

        const R r = aSchedule(e);
        EXPECT_EQ(r.outcome, c.outcome);
        // added() holds for Unreserved too: the date is appended to the loan even when no slot
        // could be reserved.
        EXPECT_EQ(r.added(), c.outcome == R::Booked || c.outcome == R::Unreserved);
        EXPECT_EQ(r.date, c.date);
        EXPECT_EQ(r.asked, c.asked);
        // An empty message is tested through its first character; the empty case then requires the
        // returned message to be empty as well.
        if (*c.message)
            EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.message)))
                << r.message.toStdString();
        else
            EXPECT_EQ(r.message, "");
        EXPECT_EQ(e.p_DatasCobranca(), c.datasAfter);
        // Booked means the calendar holds the slot of this loan on that date.
        const QString text = r.date.toString("dd/MM/yyyy");
        // The && chain reads p_DataAtu only after dataFind has found the day; Unreserved therefore
        // means a date was added with no slot behind it.
        const bool reserved = c.calendar && r.date.isValid() && calendar.dataFind(text) >= 0 &&
                              calendar.p_DataAtu()->ctrlHoraIDFind(kHora, e.p_ID()) >= 0;
        EXPECT_EQ(reserved, c.outcome == R::Booked);
        if (*c.logged)
            EXPECT_EQ(log.count(QString::fromUtf8(c.logged)), 1)
                << log.lines().join('\n').toStdString();
        else
            EXPECT_EQ(log.lines().size(), 0) << log.lines().join('\n').toStdString();
    }
    ScopedClock today{QDateTime(QDate(2015, 3, 10), QTime(10, 0))};
};

// The slot goes to another ID at another time; rows that call this expect the booking to move one
// day later with "primeiro dia com vaga".
void takeSlot(TCtrlDataMan& cal, const QString& data) {
    cal.horaAdd(data, "14:30:00", "outro");
}
// A quota of zero makes scheduling add the date unreserved and log that the daily limit is 0.
void noDailyQuota(TCtrlDataMan& cal, TEmprestimo&) {
    cal.set_p_MaxEmailDia(0);
}
// An empty send time makes scheduling add the date unreserved and log that the time is invalid.
void noSendTime(TCtrlDataMan&, TEmprestimo& e) {
    e.set_p_CobraHoraEnvio("");
}
const QDate d13(2015, 3, 13), d14(2015, 3, 14), d15(2015, 3, 15), d16(2015, 3, 16),
    d20(2015, 3, 20);
}  // namespace

TEST_F(Agendamento, ANewLoanSaysWhichDateWasBookedOrWhyNone) {
    const QString dias = TEmprestimo::Dias(), venc = TEmprestimo::DataDeVencimento();
    const Case cases[] = {
        {"five days, free", dias, " 5 ", {}, true, {}, R::Booked, d15, d15, "", {"15/03/2015"}},
        {"five days, the due date full",
         dias,
         "5",
         {},
         true,
         [](TCtrlDataMan& cal, TEmprestimo&) { takeSlot(cal, "15/03/2015"); },
         R::Booked,
         d16,
         d15,
         "primeiro dia com vaga",
         {"16/03/2015"}},
        {"a due date", venc, "20/03/2015", {}, true, {}, R::Booked, d20, d20, "", {"20/03/2015"}},
        {"no calendar",
         dias,
         "5",
         {},
         false,
         {},
         R::Unreserved,
         d15,
         d15,
         "sem calendário",
         {"15/03/2015"}},
        {"no daily quota",
         dias,
         "5",
         {},
         true,
         noDailyQuota,
         R::Unreserved,
         d15,
         d15,
         "limite diário de e-mails é 0",
         {"15/03/2015"},
         "limite diário de emails é 0"},
        {"no send time",
         venc,
         "20/03/2015",
         {},
         true,
         noSendTime,
         R::Unreserved,
         d20,
         d20,
         "hora de envio inválida",
         {"20/03/2015"},
         "inválida para"},
        {"days that are no number",
         dias,
         "cinco",
         {},
         true,
         {},
         R::Refused,
         {},
         {},
         "prazo em dias inválido \"cinco\"",
         {},
         "prazo em dias inválido"},
        {"a due date that is no date",
         venc,
         "31/02/2015",
         {},
         true,
         {},
         R::Refused,
         {},
         {},
         "data de vencimento inválida \"31/02/2015\"",
         {},
         "data de vencimento inválida"},
        {"open-ended",
         TEmprestimo::Indeterminado(),
         "",
         {},
         true,
         {},
         R::NotNeeded,
         {},
         {},
         "prazo indeterminado",
         {}},
    };
    for (const Case& c : cases) check(c, [](TEmprestimo& e) { return e.ScheduleNewLoan(); });
}

// Each row starts with one earlier collection on 10/03, the pinned today.
TEST_F(Agendamento, TheNextCollectionSaysWhichDateWasBookedOrWhyNone) {
    const QString dias = TEmprestimo::Dias();
    const QStringList last{"10/03/2015"};
    // With no calendar the next collection is refused, while a new loan is still given an
    // unreserved date; an interval of 0 falls back to 3 days, and a cap of 1 with one date already
    // kept schedules nothing.
    const Case cases[] = {
        {"three days after the last",
         dias,
         "",
         last,
         true,
         {},
         R::Booked,
         d13,
         d13,
         "",
         last + QStringList{"13/03/2015"}},
        {"the date asked full", TEmprestimo::DataDeVencimento(), "", last, true,
         [](TCtrlDataMan& cal, TEmprestimo&) { takeSlot(cal, "13/03/2015"); }, R::Booked, d14, d13,
         "primeiro dia com vaga", last + QStringList{"14/03/2015"}},
        {"a bad interval", dias, "", last, true,
         [](TCtrlDataMan&, TEmprestimo& e) { e.set_p_CobraECInterval(0); }, R::Booked, d13, d13,
         "intervalo de cobrança inválido (0); usado 3 dias", last + QStringList{"13/03/2015"},
         "intervalo de cobrança inválido (0); usado 3"},
        {"no daily quota", dias, "", last, true, noDailyQuota, R::Unreserved, d13, d13,
         "limite diário de e-mails é 0", last + QStringList{"13/03/2015"},
         "limite diário de emails é 0"},
        {"the cap reached",
         dias,
         "",
         last,
         true,
         [](TCtrlDataMan&, TEmprestimo& e) { e.set_p_CobraECVezes(1); },
         R::NotNeeded,
         {},
         {},
         "as 1 cobranças previstas",
         last},
        {"open-ended",
         TEmprestimo::Indeterminado(),
         "",
         last,
         true,
         {},
         R::NotNeeded,
         {},
         {},
         "sem prazo",
         last},
        {"no date before", dias, "", {}, true, {}, R::Refused, {}, {}, "anterior", {}},
        {"a last date that is no date",
         dias,
         "",
         {"lixo"},
         true,
         {},
         R::Refused,
         {},
         {},
         "\"lixo\" é inválida",
         {"lixo"},
         "data de cobrança inválida \"lixo\""},
        {"no calendar",
         dias,
         "",
         last,
         false,
         {},
         R::Refused,
         {},
         {},
         "sem calendário",
         last,
         "sem calendário de envios"},
    };
    for (const Case& c : cases) check(c, [](TEmprestimo& e) { return e.cobrar(); });
}
