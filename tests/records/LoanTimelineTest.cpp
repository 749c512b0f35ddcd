// A loan's contacts in its collection log and the timeline made of them: what is recorded
// comes back from disk as it was written, two writers keep both their contacts, a correction
// replaces a note without losing it, and older logs still tell what they kept.
#include "Clock.h"
#include "CollectionLog.h"
#include "LendingRecord.h"
#include "LoanContacts.h"
#include "LoanExtras.h"
#include "Loans.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"
#include "TestSupport.h"
#include "Timeline.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using quillo::TContact;

namespace {
// The moment of lending; addLoan writes it through the locale text helpers so the timeline can
// read it back.
const QDateTime kLent(QDate(2026, 3, 1), QTime(9, 5, 3));

// Builds a loan with a fixed ID, a due date and one collection date of 10/03/2026, and one part,
// "capa"; later checks depend on that collection date and on the part appearing as "Partes: capa".
TEmprestimo& addLoan(TEmprestimoManager& reg) {
    reg.EmprestimoIns();
    TEmprestimo& e = *reg.p_EmprestimoAtu();
    e.set_p_ID("jo_ana_Livro_Duna");
    e.set_p_Eu("jo\tJo");
    e.set_p_Quem("ana\tAna");
    e.set_p_OQ("Livro\tDuna");
    e.set_p_DataCad(quillo::ShortDateText(kLent.date()));
    e.set_p_HoraCad(quillo::LongTimeText(kLent.time()));
    e.set_p_ParaDe("Para");
    e.set_p_CobraQuando(TEmprestimo::DataDeVencimento());
    e.set_p_DataAtrazo("10/03/2026");
    e.set_p_CobraHoraEnvio("14:00:00");
    e.p_DatasCobranca() << "10/03/2026";
    e.p_Items() << "capa";
    return e;
}

// The text mixes markup, a tab, a percent sign and an empty line, so a round trip shows that each
// survives the log format; a refused mail also carries its reason.
TContact mail(const QDateTime& aWhen, bool aOk, TContact::Origin aOrigin, int aNumber) {
    TContact c;
    c.when = aWhen;
    c.kind = TContact::Kind::Mail;
    c.origin = aOrigin;
    c.number = aNumber;
    c.accepted = aOk;
    c.why = aOk ? QString() : "Connection refused (7)";
    c.to = "ana@teste.local";
    c.subject = "Cobrança de emprestimo";
    c.messageId = "cobranca.1@teste.local";
    c.text = {"Olá Ana,", "<b>devolva</b>\tDuna: 100% seu", "", "T+"};
    return c;
}

// The phone set here reappears in the timeline as "Ligação: (11) 98765-4321".
TContact talk(const QDateTime& aWhen, TContact::Kind aKind, const QStringList& aNote) {
    TContact c;
    c.when = aWhen;
    c.kind = aKind;
    c.phone = "(11) 98765-4321";
    c.text = aNote;
    return c;
}

std::vector<QString> titles(const std::vector<quillo::TTimelineEvent>& aEvents) {
    std::vector<QString> out;
    for (const auto& ev : aEvents) out.push_back(ev.title);
    return out;
}
}  // namespace

// Every contact kind recorded, saved and read back in a fresh register must give the same line and
// text, in the same order.
TEST(LoanContacts, EachKindComesBackFromDiskAsItWasRecorded) {
    QTemporaryDir dir;
    const QDateTime day(QDate(2026, 3, 10), QTime(14, 0, 5));
    TContact promise =
        talk(day.addSecs(3600), TContact::Kind::Call, {"disse que devolve", "sexta"});
    // A promised date is also written into the day's call note, as "Prometeu devolver em
    // 13/03/2026" after the note lines.
    promise.promised = QDate(2026, 3, 13);
    // A refused then an accepted automatic mail share number 1; the WhatsApp note holds a literal
    // "%0A" that must come back as text, not as a line break.
    const std::vector<TContact> recorded{
        mail(day, false, TContact::Origin::Automatic, 1),
        mail(day.addSecs(60), true, TContact::Origin::Automatic, 1),
        promise,
        talk(day.addDays(1), TContact::Kind::WhatsApp, {"%0A não é quebra"}),
        talk(day.addDays(1).addSecs(5), TContact::Kind::InPerson, {}),
        mail(day.addDays(2), true, TContact::Origin::Manual, 2),
    };
    {
        TEmprestimoManager reg("Emprestimos", dir.path());
        reg.initialize();
        TEmprestimo& e = addLoan(reg);
        for (const TContact& c : recorded) quillo::RecordContact(e, c);
        // Both saves are needed: the register keeps the loan, CobraSave writes its collection log.
        ASSERT_TRUE(reg.save());
        ASSERT_TRUE(e.CobraSave());
    }
    TEmprestimoManager again("Emprestimos", dir.path());
    again.initialize();
    ASSERT_EQ(again.p_Count(), 1);
    TEmprestimo& e = *again.p_Emprestimos().front();
    // The log is loaded before ContactsOf reads it.
    e.CobraCreate();
    const std::vector<TContact> read = quillo::ContactsOf(e);
    ASSERT_EQ(read.size(), recorded.size());
    for (size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].Line(), recorded[i].Line());
        EXPECT_EQ(read[i].text, recorded[i].text);
    }
    // What the Windows program reads of those days: mailed once accepted, called.
    TCobrancaManager& log = *e.p_CobrancaManager();
    // CobrancaFind selects the 10/03 entry, which the following checks read through p_CobrancaAtu;
    // one accepted mail that day is enough for EmailEnviado.
    ASSERT_GE(log.CobrancaFind("10/03/2026"), 0);
    EXPECT_TRUE(log.p_CobrancaAtu()->p_EmailEnviado());
    EXPECT_TRUE(log.p_CobrancaAtu()->p_FonemaRegistrado());
    EXPECT_EQ(log.p_CobrancaAtu()->p_Fonema().p_Fone(), "(11) 98765-4321");
    EXPECT_EQ(log.p_CobrancaAtu()->p_Fonema().p_Obs(),
              (QStringList{"disse que devolve", "sexta", "Prometeu devolver em 13/03/2026"}));
}

// Rejected: an empty line, a line with too few fields, a date that cannot be read ("ontem"), and
// an unknown kind ("fax").
TEST(LoanContacts, ALineThatCannotBeReadIsLeftOut) {
    for (const QString& line :
         {QString(), QString("2\t10/03/2026 10:00:00"),
          QString("1\tontem\temail\tmanual\t1\taceito\t\t\t\t\t\t\t\t\t."),
          QString("1\t10/03/2026 10:00:00\tfax\tmanual\t1\taceito\t\t\t\t\t\t\t\t\t.")})
        EXPECT_FALSE(TContact::Parse(line).has_value()) << line.toStdString();
}

TEST(LoanContacts, TwoWritersOfTheSameDayKeepBothTheirContacts) {
    QTemporaryDir dir;
    {
        TEmprestimoManager reg("Emprestimos", dir.path());
        reg.initialize();
        addLoan(reg);
        ASSERT_TRUE(reg.save());
    }
    // Both writers read the log before either records, then save in turn; a third reader must see
    // both contacts, the earlier call first.
    TEmprestimoManager one("Emprestimos", dir.path()), two("Emprestimos", dir.path());
    one.initialize();
    two.initialize();
    ASSERT_EQ(one.p_Count(), 1);
    ASSERT_EQ(two.p_Count(), 1);
    TEmprestimo& a = *one.p_Emprestimos().front();
    TEmprestimo& b = *two.p_Emprestimos().front();
    a.CobraCreate();
    b.CobraCreate();
    const QDateTime day(QDate(2026, 3, 10), QTime(10, 0));
    quillo::RecordContact(a, talk(day, TContact::Kind::Call, {"primeiro"}));
    quillo::RecordContact(b, mail(day.addSecs(30), true, TContact::Origin::Manual, 1));
    ASSERT_TRUE(a.CobraSave());
    ASSERT_TRUE(b.CobraSave());
    TEmprestimoManager three("Emprestimos", dir.path());
    three.initialize();
    ASSERT_EQ(three.p_Count(), 1);
    three.p_Emprestimos().front()->CobraCreate();
    const auto read = quillo::ContactsOf(*three.p_Emprestimos().front());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].kind, TContact::Kind::Call);
    EXPECT_EQ(read[1].kind, TContact::Kind::Mail);
}

// The timeline merges the loan itself, an older day-based log entry, contacts, a correction, a
// note in the extras and the return.
TEST(LoanTimeline, TellsTheStoryInOrderWithCorrectionsAndOlderRecords) {
    QTemporaryDir dir;
    TEmprestimoManager reg("Emprestimos", dir.path());
    reg.initialize();
    TEmprestimo& e = addLoan(reg);
    e.CobraCreate();
    // An older log: a mail and a call on 10/03 with nothing of their text kept.
    TCobrancaManager& log = *e.p_CobrancaManager();
    // An older entry written straight into the log, with no contact lines; the timeline turns it
    // into a mail event and a call whose text is its note.
    log.CobrancaIns("10/03/2026");
    log.p_CobrancaAtu()->set_p_Hora("14:00:10");
    log.p_CobrancaAtu()->set_p_EmailEnviado(true);
    log.p_CobrancaAtu()->set_p_FonemaRegistrado(true);
    log.p_CobrancaAtu()->p_Fonema().p_Obs() << "ligou de volta";
    // Since then: a manual mail, a call with a note corrected later, an extension, the return.
    const QDateTime day(QDate(2026, 3, 12), QTime(9, 0));
    quillo::RecordContact(e, mail(day, true, TContact::Origin::Manual, 2));
    quillo::RecordContact(e, talk(day.addSecs(600), TContact::Kind::Call, {"devolve amanha"}));
    TContact fix;
    fix.when = day.addDays(1);
    fix.kind = TContact::Kind::Correction;
    // A correction points at the contact it replaces by that contact's time, here the call ten
    // minutes after the mail.
    fix.corrects = day.addSecs(600);
    fix.text = {"devolve sábado"};
    quillo::RecordContact(e, fix);
    // A note line of this form becomes the "Prazo prorrogado" event.
    e.p_Extra("Notas") << "14/03/2026: Prazo prorrogado de 10/03/2026 para 20/03/2026";
    quillo::RecordReturn(e, QDateTime(QDate(2026, 3, 19), QTime(18, 30)), {"sem a capa"}, {});

    const auto events = quillo::LoanTimeline(e);
    // The corrected call shows the new note while keeping the old one in its last detail line, and
    // the correction also appears as an event of its own.
    EXPECT_EQ(titles(events),
              (std::vector<QString>{"Emprestado para Ana", "Lembrete por e-mail enviado", "Ligação",
                                    "Lembrete 2 por e-mail (manual)", "Ligação: (11) 98765-4321",
                                    "Anotação corrigida", "Prazo prorrogado", "Devolvido"}));
    EXPECT_TRUE(events[0].details.contains("Partes: capa"));
    EXPECT_EQ(events[2].text, QStringList{"ligou de volta"});
    EXPECT_EQ(events[3].text, mail(day, true, TContact::Origin::Manual, 2).text);
    EXPECT_TRUE(events[3].details.contains("Aceito pelo servidor"));
    EXPECT_EQ(events[4].text, QStringList{"devolve sábado"});
    EXPECT_TRUE(events[4].details.last().contains("devolve amanha"));
    EXPECT_TRUE(events[7].details.contains("Estado: sem a capa"));
    // Registered by mistake, the return says so.
    quillo::MarkReturnedByMistake(e);
    EXPECT_EQ(quillo::LoanTimeline(e).back().title, "Baixa: registrado por engano");
}

// A trunk 0 is dropped, and so is a carrier code after it: "0 21 11 98765-4321" gives 55, 11, then
// the nine-digit mobile; landlines and numbers with no area code give nothing.
TEST(WhatsApp, OnlyMobilesWithTheirAreaCodeGetANumberInE164) {
    const std::vector<std::pair<QString, QString>> cases{
        {"(11) 98765-4321", "5511987654321"},
        {"11 9 8765 4321", "5511987654321"},
        {"+55 (21) 99876-5432", "5521998765432"},
        {"5521998765432", "5521998765432"},
        {"0 11 98765-4321", "5511987654321"},
        {"0 21 11 98765-4321", "5511987654321"},  // with a carrier's code
        {"0055 11 98765-4321", "5511987654321"},
        {"+351 912 345 678", "351912345678"},  // another country, as written
        {"(11) 3456-7890", ""},                // a landline
        {"98765-4321", ""},                    // no area code
        {"", ""},
        {"ramal", ""},
    };
    for (const auto& [phone, expected] : cases)
        EXPECT_EQ(quillo::WhatsAppNumber(phone).value_or(QString()), expected)
            << phone.toStdString();
    // Lines are joined with %0A and the text is percent-encoded as UTF-8, so "á" becomes %C3%A1
    // and "&", ",", "%", "?" are escaped.
    EXPECT_EQ(
        quillo::WhatsAppUrl("5511987654321", {"Olá Ana & cia,", "devolva 100%?"}),
        "https://wa.me/5511987654321?text=Ol%C3%A1%20Ana%20%26%20cia%2C%0Adevolva%20100%25%3F");
}

TEST(LoanReturn, GivesBackTheQuotaSlotsItStillHeld) {
    const QDate today(2026, 3, 10);
    // Today's slot is given back only when nothing went out today.
    for (const bool mailedToday : {false, true}) {
        SCOPED_TRACE(mailedToday);
        QTemporaryDir dir;
        // Today is 10/03/2026, between the first booked date and the last.
        quillo::ScopedClock clock(QDateTime(today, QTime(9, 0)));
        TCtrlDataMan calendar(dir.path());
        TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
        reg.initialize();
        TEmprestimo& e = addLoan(reg);
        const QString id = e.p_ID();
        e.p_DatasCobranca() = QStringList{"09/03/2026", "10/03/2026", "12/03/2026"};
        // One 14:00 slot per collection date, all held by this loan's ID, then saved so the return
        // works from disk.
        for (const QString& d : e.p_DatasCobranca()) calendar.horaAdd(d, "14:00:00", id);
        ASSERT_TRUE(calendar.save());
        if (mailedToday) {
            e.CobraCreate();
            e.p_CobrancaManager()->CobrancaIns("10/03/2026");
            e.p_CobrancaManager()->p_CobrancaAtu()->set_p_EmailEnviado(true);
            ASSERT_TRUE(e.CobraSave());
        }
        ASSERT_TRUE(reg.save());
        ASSERT_TRUE(reg.DarBaixa(id));
        // A fresh calendar read from disk, so the checks see what the return saved.
        TCtrlDataMan again(dir.path());
        // Looks at every slot of the day, not just 14:00, for this loan's ID.
        auto holds = [&](const QString& aDate) {
            if (again.dataFind(aDate) < 0) return false;
            for (const auto& slot : again.p_DataAtu()->horas())
                if (slot->p_Ids().contains(id)) return true;
            return false;
        };
        EXPECT_TRUE(holds("09/03/2026"));  // a day gone by is what it was
        EXPECT_EQ(holds("10/03/2026"), mailedToday);
        EXPECT_FALSE(holds("12/03/2026"));
    }
}

TEST(PersonRecord, SaysInOneLineWhatTheLoansSoFarSay) {
    const QDate today(2026, 3, 20);
    // daysLate counts from the due date to the return, or to today while open; e.g. due 30 days
    // ago and returned 18 days ago gives 12.
    auto fact = [&](const char* aAlias, int aLentAgo, int aDueIn, int aReturnedAgo,
                    bool aMistake = false) {
        quillo::TLoanFact f;
        f.alias = aAlias;
        f.lentOn = today.addDays(-aLentAgo);
        f.due = today.addDays(aDueIn);
        if (aReturnedAgo >= 0) f.returned = today.addDays(-aReturnedAgo);
        const QDate until = f.returned.isValid() ? f.returned : today;
        f.daysLate = int(std::max<qint64>(0, f.due.daysTo(until)));
        f.mistake = aMistake;
        f.reminders = 1;
        return f;
    };
    // "Ana" is counted with "ana", so ana has three loans once the mistaken one is left out; bia's
    // late returns of 10 and 20 days average 15.
    const std::vector<quillo::TLoanFact> facts{
        fact("ana", 40, -30, 18),     // returned 12 days late
        fact("Ana", 30, -25, 26),     // on time
        fact("ana", 5, 10, -1),       // open
        fact("ana", 3, 10, 2, true),  // registered by mistake: no loan
        fact("bia", 20, -10, -1),     // overdue now
        fact("bia", 60, -50, 40),     // 10 days late
        fact("bia", 50, -45, 25),     // 20 days late
    };
    const std::vector<std::pair<QString, QString>> cases{
        {"ana", "3 empréstimos, 1 devolvido com 12 dias de atraso, 1 aberto"},
        {"bia",
         "3 empréstimos, 2 devolvidos com atraso (média de 15 dias), 1 aberto, "
         "1 atrasado agora"},
        {"caio", "Nenhum empréstimo até agora"},
    };
    // A fixed Brazilian Portuguese locale, so the wording and numbers of the lines match.
    quillo::test::ScopedLocale locale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    for (const auto& [alias, line] : cases)
        EXPECT_EQ(quillo::PersonRecordLine(quillo::PersonRecordOf(facts, alias)), line)
            << alias.toStdString();
    const quillo::TPersonRecord ana = quillo::PersonRecordOf(facts, "ana");
    // The last loan is the open one from 5 days ago, not the more recent mistake; the reminders
    // are one from each of the three counted loans.
    EXPECT_EQ(ana.lastLoan, today.addDays(-5));
    EXPECT_EQ(ana.reminders, 3);
}

TEST(Reports, CountThingsPeopleMonthsAndTheOverdueAndExportAsCsv) {
    const QDate today(2026, 3, 20);
    auto fact = [&](const char* aAlias, const char* aThing, const QDate& aLent, int aLate,
                    bool aOpen, bool aMistake = false) {
        quillo::TLoanFact f;
        f.alias = aAlias;
        // The person is the alias in capitals, which is how the people and overdue tables name
        // them.
        f.person = QString(aAlias).toUpper();
        f.thing = aThing;
        f.lentOn = aLent;
        f.due = aLent.addDays(7);
        if (!aOpen) f.returned = f.due.addDays(aLate);
        f.daysLate = aLate;
        f.mistake = aMistake;
        return f;
    };
    const std::vector<quillo::TLoanFact> facts{
        fact("ana", "Livro Duna", QDate(2026, 1, 5), 12, false),
        fact("ana", "Livro Duna", QDate(2026, 3, 1), 0, true),
        fact("bia", "Furadeira, \"boa\"", QDate(2026, 3, 2), 5, true),
        fact("bia", "Livro Duna", QDate(2025, 2, 2), 0, false),         // before the twelve months
        fact("caio", "Livro Duna", QDate(2026, 3, 3), 0, false, true),  // by mistake
    };
    quillo::test::ScopedLocale locale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // Four tables follow: things, people, months and the overdue.
    const auto tables = quillo::Reports(facts, today);
    ASSERT_EQ(tables.size(), 4u);
    // "Livro Duna" counts 3: both of ana's loans and bia's from 2025, without the mistaken one.
    EXPECT_EQ(tables[0].rows.first(), (QStringList{"Livro Duna", "3"}));
    EXPECT_EQ(tables[1].rows.first(), (QStringList{"ANA", "2", "1", "12", "12", "12"}));
    // Twelve months ending in March 2026, so the first row is April 2025 and row 9 is January
    // 2026; March counts ana's and bia's loans but not the mistake.
    ASSERT_EQ(tables[2].rows.size(), 12);
    EXPECT_EQ(tables[2].rows.last().value(1), "2");  // March 2026
    EXPECT_EQ(tables[2].rows.at(9).value(1), "1");   // January 2026
    // Only bia's open loan, 5 days late, is listed; ana's open one has no days late.
    ASSERT_EQ(tables[3].rows.size(), 1);
    EXPECT_EQ(tables[3].rows.first(), (QStringList{"BIA", "1", "5", "Furadeira, \"boa\""}));
    // Rows end in CRLF, and a field holding a comma is quoted with its inner quotes doubled.
    EXPECT_EQ(quillo::ReportCsv(tables[3]),
              "Pessoa,Atrasados,Dias de atraso somados,Coisas\r\n"
              "BIA,1,5,\"Furadeira, \"\"boa\"\"\"\r\n");
}
