/*
 * Tests for the loan register and its loans: identifiers built from aliases, thing and
 * registration moment, scheduling of collection dates against a shared calendar, overdue status,
 * descriptions, saving and reloading, returns moving a loan to the history, and tolerance of
 * damaged or older files with the messages they log. Each test gets a fresh temporary directory, a
 * capture of log lines it counts, and a calendar stored in that directory that every register of
 * the test shares by pointer, so bookings made through one loan push later ones aside. Where a
 * result depends on today or the current time, a ScopedClock pins it for the enclosing scope.
 */
#include "Clock.h"
#include "Exceptions.h"
#include "Loans.h"
#include "LocaleText.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using quillo::ScopedClock;
using quillo::test::LogCapture;
using quillo::test::ScopedLocale;
using quillo::test::WriteBytes;

namespace {
// Member order matters: dir is declared before calendar, so the directory exists and has a path
// when the calendar is built from it.
class Emprestimos : public ::testing::Test {
  protected:
    // A loan of Dom Casmurro from jo to ana, registered at the given moment.
    TEmprestimo& newLoan(TEmprestimoManager& reg, const QString& data = "07/03/2015",
                         const QString& hora = "09:05:03",
                         const QString& coisa = "Livro\tDom Casmurro") {
        // EmprestimoIns adds a loan and makes it current; the reference is taken from the current
        // loan right after, and tests keep several such references alive across later insertions.
        reg.EmprestimoIns();
        TEmprestimo& e = *reg.p_EmprestimoAtu();
        // Aliases are "alias\tname"; only the alias before the tab enters the identifier, so this
        // gives "jo", and fromUtf8 keeps the accented name intact.
        e.set_p_Eu(QString::fromUtf8("jo\tJoão"));
        e.set_p_Quem("ana\tAna Souza");
        // The thing's two tab-separated parts become "Livro_Dom Casmurro" in the identifier.
        e.set_p_OQ(coisa);
        e.set_p_DataCad(data);
        e.set_p_HoraCad(hora);
        e.set_p_ParaDe("Para");
        // Collections are booked at this send time; in these tests another booking anywhere in the
        // 14h hour of a day moves the collection on to the next day.
        e.set_p_CobraHoraEnvio("14:00:00");
        return e;
    }
    QTemporaryDir dir;
    // Collects the log lines so tests can count messages by substring.
    LogCapture log;
    TCtrlDataMan calendar{dir.path()};
};
}  // namespace

// The identifier is alias_alias_kind_title_, then year, month and day with no zero padding, then
// hours, minutes and seconds with no padding: 07/03/2015 09:05:03 gives 2015,3,7 and 9,5,3, so
// "201537_953".
TEST_F(Emprestimos, IdentifierFromAliasesThingAndRegistrationMoment) {
    TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
    const struct {
        const char* data;
        const char* hora;
        const char* id;
    } cases[] = {
        {"07/03/2015", "09:05:03", "jo_ana_Livro_Dom Casmurro_201537_953"},
        {"31/12/2015", "23:59:59", "jo_ana_Livro_Dom Casmurro_20151231_235959"},
        {"01/01/2016", "00:00:00", "jo_ana_Livro_Dom Casmurro_201611_000"},
    };
    // Each case inserts its own loan; the three moments differ, so no identifier collides.
    for (const auto& c : cases) EXPECT_EQ(newLoan(reg, c.data, c.hora).p_ID(), c.id) << c.data;
    reg.EmprestimoIns();
    reg.p_EmprestimoAtu()->set_p_Eu("jo");
    // A loan with only the first alias set has an empty identifier.
    EXPECT_EQ(reg.p_EmprestimoAtu()->p_ID(), "");  // not all five parts yet
}

TEST_F(Emprestimos, SchedulingANewLoan) {
    // Today is pinned to 10/03/2015 because a term in days counts from today, not from the
    // registration date.
    ScopedClock today(QDateTime(QDate(2015, 3, 10), QTime(10, 0)));
    TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
    // Taking the 14h hour of 15/03 forces the first loan's collection past that day.
    calendar.horaAdd("15/03/2015", "14:10:00", "outro");  // 15/03 at 14h is taken

    TEmprestimo& dias = newLoan(reg);
    dias.set_p_CobraQuando(TEmprestimo::Dias());
    // The spaces are trimmed on scheduling; 10/03 plus 5 days gives the due date 15/03, and since
    // 15/03 at 14h is taken the collection lands on 16/03.
    dias.set_p_CobraQuandoTempo(" 5 ");
    dias.ScheduleNewLoan();
    EXPECT_EQ(dias.p_CobraQuandoTempo(), "5");
    EXPECT_EQ(dias.p_DataAtrazo(), "15/03/2015");
    EXPECT_EQ(dias.p_DatasCobranca(), QStringList{"16/03/2015"});

    TEmprestimo& venc = newLoan(reg, "07/03/2015", "09:05:04");
    // With a due date the term is the date itself, and the collection is booked on that same day.
    venc.set_p_CobraQuando(TEmprestimo::DataDeVencimento());
    venc.set_p_CobraQuandoTempo("20/03/2015");
    venc.ScheduleNewLoan();
    EXPECT_EQ(venc.p_DataAtrazo(), "20/03/2015");
    EXPECT_EQ(venc.p_DatasCobranca(), QStringList{"20/03/2015"});

    TEmprestimo& livre = newLoan(reg, "07/03/2015", "09:05:05");
    // An open-ended loan gets the due date "None" and no collection dates at all.
    livre.set_p_CobraQuando(TEmprestimo::Indeterminado());
    livre.ScheduleNewLoan();
    EXPECT_EQ(livre.p_DataAtrazo(), "None");
    EXPECT_TRUE(livre.p_DatasCobranca().isEmpty());
    livre.p_DatasCobranca() << "10/03/2015";
    // Even with a date added by hand, cobrar adds nothing for an open-ended loan.
    livre.cobrar();  // never for open-ended loans
    EXPECT_EQ(livre.p_DatasCobranca().size(), 1);
}

// cobrar adds the last collection date plus the interval, which defaults to three days: 10/03
// becomes 13/03.
TEST_F(Emprestimos, NextCollectionDateAndItsCap) {
    TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
    TEmprestimo& e = newLoan(reg);
    e.set_p_CobraQuando(TEmprestimo::Dias());
    e.p_DatasCobranca() << "10/03/2015";
    e.cobrar();
    EXPECT_EQ(e.p_DatasCobranca().last(), "13/03/2015");
    // The calendar writes one file per booked day, named year_month_day with no padding.
    EXPECT_TRUE(QFile::exists(dir.filePath("2015_3_13.iniEx")));  // the calendar was saved

    // Booking 16/03 at 14:59 blocks 13/03 + 3, so the next collection moves one day on, to 17/03.
    calendar.horaAdd("16/03/2015", "14:59:00", "outro");
    e.cobrar();
    EXPECT_EQ(e.p_DatasCobranca().last(), "17/03/2015");

    // The list already holds three dates (10, 13, 17), so a cap of three stops cobrar from adding
    // a fourth.
    e.set_p_CobraECVezes(3);  // three collections reached: no more
    e.cobrar();
    EXPECT_EQ(e.p_DatasCobranca().size(), 3);

    TEmprestimo& none = newLoan(reg, "07/03/2015", "09:05:04");
    none.set_p_CobraQuando(TEmprestimo::Dias());
    // With no earlier collection date there is nothing to count from, and cobrar leaves the list
    // empty.
    none.cobrar();
    EXPECT_TRUE(none.p_DatasCobranca().isEmpty());
}

TEST_F(Emprestimos, OverdueMeansACollectionFallsDueToday) {
    // Today is 13/03; a loan is overdue when one of its collection dates is today.
    ScopedClock today(QDateTime(QDate(2015, 3, 13), QTime(10, 0)));
    TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
    const struct {
        QStringList datas;
        // Cases: a list holding today is true; only a past date is false; an unreadable entry
        // before today's date gives false; an empty list is false.
        bool atrazado;
    } cases[] = {
        {{"10/03/2015", "13/03/2015"}, true},
        {{"12/03/2015"}, false},
        {{"lixo", "13/03/2015"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        TEmprestimo& e = newLoan(reg);
        e.p_DatasCobranca() = c.datas;
        EXPECT_EQ(e.Atrazado(), c.atrazado) << c.datas.join(',').toStdString();
        // Atrazado also stores its answer in the flag.
        EXPECT_EQ(e.p_AtrazadoFlag(), c.atrazado);
    }

    // Clear empties the register so the listing below sees only the three loans inserted next.
    reg.Clear();
    newLoan(reg).set_p_CobraQuando(TEmprestimo::Indeterminado());
    TEmprestimo& due = newLoan(reg, "07/03/2015", "09:05:04", "Livro\tIracema");
    due.set_p_CobraQuando(TEmprestimo::Dias());
    due.p_DatasCobranca() << "13/03/2015";
    // The listing's status word is taken from the due date: 12/03 is before today, so "Atrazado".
    due.set_p_DataAtrazo("12/03/2015");  // the listing's status is the due date's
    newLoan(reg, "07/03/2015", "09:05:05", "Livro\tSenhora").set_p_CobraQuando(TEmprestimo::Dias());
    QStringList atrazados, mines;
    // Both searches report through callbacks set on the register instead of returning lists.
    reg.set_p_onFindAtrazados([&](const QString& id) { atrazados << id; });
    reg.set_p_onFindMines([&](const QString& l) { mines << l; });
    reg.findAtrazados("jo");
    EXPECT_EQ(atrazados, (QStringList{"jo_ana_Livro_Dom Casmurro_201537_953",
                                      "jo_ana_Livro_Iracema_201537_954"}));
    reg.findMines("jo");
    // findMines gives one tab-separated line per loan lent by "jo": both aliases, kind, title,
    // registration date, identifier, status and a text built from ParaDe.
    ASSERT_EQ(mines.size(), 3);
    EXPECT_EQ(mines[1],
              "jo\tana\tLivro\tIracema\t07/03/"
              "2015\tjo_ana_Livro_Iracema_201537_954\tAtrazado\tQuillo Para");
    EXPECT_TRUE(mines[2].endsWith("\tEm dia\tQuillo Para"));

    // Kind and title are matched without regard to case.
    EXPECT_TRUE(reg.verifyObject("LIVRO", "iracema"));
    EXPECT_FALSE(reg.verifyObject("Livro", "Outro"));
}

TEST_F(Emprestimos, SavedRegisterReloadsAndAReturnMovesTheLoanToTheHistory) {
    QString id;
    {
        TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
        TEmprestimo& e = newLoan(reg);
        id = e.p_ID();
        e.set_p_MyMail("jo@mail.com");
        e.set_p_CobraAuto(true);
        e.set_p_CobraEmail(true);
        e.set_p_CobraQuando(TEmprestimo::Dias());
        e.set_p_CobraQuandoTempo("5");
        e.set_p_CobraECVezes(4);
        e.set_p_CobraECInterval(2);
        e.putMails({"ana@mail.com"});
        e.putFones({"(11) 5555-0000"});
        e.putMailMessage({"Olá Ana,", "", "devolve o livro?"});
        e.p_Items() << "capa";
        e.p_DatasCobranca() << "12/03/2015";
        // CobraCreate gives the loan a collection log; its entries are saved in a file named after
        // the identifier with ".Cobra".
        e.CobraCreate();
        e.p_CobrancaManager()->CobrancaIns("12/03/2015");
        e.p_CobrancaManager()->p_CobrancaAtu()->set_p_EmailEnviado(true);
        // A second loan makes the reload show that findByID picks the right one.
        newLoan(reg, "08/03/2015", "10:00:00", "Livro\tIracema");
        ASSERT_TRUE(reg.save());
    }
    TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
    // initialize reads the saved file; findByID then returns the loan's index and makes it
    // current.
    reg.initialize();
    ASSERT_EQ(reg.p_Count(), 2);
    ASSERT_EQ(reg.findByID(id), 0);
    const TEmprestimo& e = *reg.p_EmprestimoAtu();
    EXPECT_EQ(e.p_Quem(), "ana\tAna Souza");
    EXPECT_EQ(e.p_MyMail(), "jo@mail.com");
    EXPECT_TRUE(e.p_CobraAuto());
    EXPECT_EQ(e.p_CobraECVezes(), 4);
    EXPECT_EQ(e.p_CobraECInterval(), 2);
    // The e-mail text comes back line by line, including the empty line and the accented one.
    EXPECT_EQ(e.p_CobraEmailText(),
              (QStringList{QString::fromUtf8("Olá Ana,"), "", "devolve o livro?"}));
    EXPECT_EQ(e.p_DatasCobranca(), QStringList{"12/03/2015"});
    ASSERT_NE(e.p_CobrancaManager(), nullptr);
    EXPECT_EQ(e.p_CobrancaManager()->p_Count(), 1);
    // A file written by save reloads without a single logged complaint.
    EXPECT_EQ(log.lines().size(), 0);

    QStringList listed;
    reg.set_p_onFindMines([&](const QString& l) { listed << l; });
    // DarBaixa removes the loan from the register and relists the rest through onFindMines: one
    // line for the one loan left.
    ASSERT_TRUE(reg.DarBaixa(id));
    EXPECT_EQ(reg.p_Count(), 1);
    EXPECT_EQ(listed.size(), 1);
    EXPECT_FALSE(reg.verifyObject("Livro", "Dom Casmurro"));
    // Returned loans are read back from a register named "EmprestimosHist" in the same directory.
    TEmprestimoManager hist("EmprestimosHist", dir.path(), &calendar);
    hist.initialize();
    ASSERT_EQ(hist.findByID(id), 0);
    EXPECT_TRUE(hist.p_EmprestimoAtu()->p_Devolvido());
    // A returned loan no longer counts as lent out, even in the history.
    EXPECT_FALSE(hist.verifyObject("livro", "dom casmurro"));
    // The collection log file stays after the return.
    EXPECT_TRUE(QFile::exists(dir.filePath(id + ".Cobra")));
}

TEST_F(Emprestimos, DamagedSectionsKeepTheirOtherFields) {
    // Sections hold keys with a name and a type; single values sit on one line after six spaces,
    // "Mult" values one per line, all with CRLF line ends.
    WriteBytes(dir.filePath("Emprestimos.empst"),
               "<Section Nome=\"x_y_Livro_A_201537_953\">\r\n"
               "<Key Nome=\"ID\" Tipo=\"String\">\r\n      x_y_Livro_A_201537_953\r\n</key>\r\n"
               "<Key Nome=\"OQ\" Tipo=\"String\">\r\n      Livro\tA\r\n</key>\r\n"
               "<Key Nome=\"CobraECInterval\" Tipo=\"Integer\">\r\n      dois\r\n</key>\r\n"
               "<Key Nome=\"DatasCobra\" Tipo=\"Mult\">\r\n10/03/2015\r\n31/02/2015\r\n</key>\r\n"
               "</Section>\r\n</Manager>\r\n");
    TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
    reg.initialize();
    // The section still loads although keys are missing, one value does not convert and one date
    // is impossible.
    ASSERT_EQ(reg.p_Count(), 1);
    EXPECT_EQ(reg.p_EmprestimoAtu()->p_ID(), "x_y_Livro_A_201537_953");
    EXPECT_EQ(reg.p_EmprestimoAtu()->p_MyMail(), "");
    EXPECT_TRUE(reg.verifyObject("Livro", "A"));
    // Each missing key is logged once, with the count of loans lacking it and their identifier.
    for (const char* key : {"EU", "PQuem", "DataCad"})
        EXPECT_EQ(
            log.count(
                QStringLiteral("1 empréstimo sem a chave %1: \"x_y_Livro_A_201537_953\"").arg(key)),
            1)
            << key;
    EXPECT_EQ(log.count("chave \"CobraECInterval\" (Integer): valor \"dois\""), 1);
    // A damaged interval would book collections backwards: the default of 3 days instead.
    EXPECT_EQ(reg.p_EmprestimoAtu()->p_CobraECInterval(), 3);
    // The store gives the reader its default for a value that does not convert, and says so.
    EXPECT_EQ(
        log.count(
            "o valor \"dois\" da chave \"CobraECInterval\" não é Integer; usado o padrão \"3\""),
        1);
    // The impossible date is logged, yet both dates stay in the list untouched.
    EXPECT_EQ(log.count("com datas de cobrança inválidas: 31/02/2015"), 1);
    EXPECT_EQ(reg.p_EmprestimoAtu()->p_DatasCobranca().size(), 2);  // kept as they were
}

TEST_F(Emprestimos, Description) {
    TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
    TEmprestimo& e = newLoan(reg);
    e.set_p_CobraQuando(TEmprestimo::Dias());
    e.set_p_CobraQuandoTempo("5");
    e.p_Items() << "capa";
    e.p_Estado() << "bom";
    // Layout of the description: thing, items, state, borrower, status at index 8, registration
    // date, term mode and its value, then the collection history heading.
    const QStringList head{"O Objeto: Livro\tDom Casmurro",
                           "capa",
                           "",
                           "bom",
                           "",
                           "",
                           "Emprestado para: ana\tAna Souza",
                           "",
                           QString::fromUtf8("Está Em dia"),
                           "",
                           "",
                           "Foi emprestado em: 07/03/2015",
                           QString::fromUtf8("Você emprestou por: Dias"),
                           "5 dias",
                           "",
                           "",
                           QString::fromUtf8("Histórico de contatos")};
    // Without a collection log the description stops at the history heading.
    EXPECT_EQ(e.getInfo(), head);  // no collection log: the description ends there

    // A log of two dates, both e-mailed, the second also called: every contact shows, on
    // any day and whatever the loan's flags, with its time, number and note.
    e.CobraCreate();
    TCobrancaManager& log1 = *e.p_CobrancaManager();
    {
        // Each entry records the clock's moment when it is inserted, which is why the clock is
        // pinned around each CobrancaIns.
        ScopedClock at(QDateTime(QDate(2015, 3, 10), QTime(14, 0, 5)));
        log1.CobrancaIns("10/03/2015");
        log1.p_CobrancaAtu()->set_p_EmailEnviado(true);
    }
    {
        ScopedClock at(QDateTime(QDate(2015, 3, 13), QTime(16, 30, 0)));
        log1.CobrancaIns("13/03/2015");
        log1.p_CobrancaAtu()->set_p_EmailEnviado(true);
        // Setting a phone number and the registered flag adds a call line to that entry, followed
        // by its note lines.
        log1.p_CobrancaAtu()->p_Fonema().set_p_Fone("(11) 5555-0000");
        log1.p_CobrancaAtu()->set_p_FonemaRegistrado(true);
        log1.p_CobrancaAtu()->p_Fonema().p_Obs() << "prometeu"
                                                 << "na sexta";
    }
    const QStringList history{
        "Email enviado: 10/03/2015 14:00:05",
        "",
        "Email enviado: 13/03/2015 16:30:00",
        "",
        QString::fromUtf8("Ligação em 13/03/2015 16:30:00 para (11) 5555-0000"),
        "prometeu",
        "na sexta",
        ""};
    // The status follows the due moment (the due date at the send time, 14:00), not the
    // stored flag nor whether a collection falls today.
    const struct {
        const char* what;
        QString quando, tempo;
        QDateTime now;
        bool flag, devolvido;
        const char* status;
    } cases[] = {
        {"due later", TEmprestimo::DataDeVencimento(), "20/03/2015",
         QDateTime(QDate(2015, 3, 19), QTime(23, 0)), true, false, "Está Em dia"},
        {"due today, at the send time", TEmprestimo::DataDeVencimento(), "20/03/2015",
         QDateTime(QDate(2015, 3, 20), QTime(14, 0)), false, false, "Está Em dia"},
        {"due today, the send time passed", TEmprestimo::DataDeVencimento(), "20/03/2015",
         QDateTime(QDate(2015, 3, 20), QTime(14, 0, 1)), false, false, "Está Atrazado"},
        {"due a week ago, flag unset", TEmprestimo::DataDeVencimento(), "10/03/2015",
         QDateTime(QDate(2015, 3, 17), QTime(9, 0)), false, false, "Está Atrazado"},
        {"by days, past", TEmprestimo::Dias(), "5", QDateTime(QDate(2015, 3, 13), QTime(9, 0)),
         false, false, "Está Atrazado"},
        {"past but returned", TEmprestimo::DataDeVencimento(), "10/03/2015",
         QDateTime(QDate(2015, 3, 17), QTime(9, 0)), false, true, "Está Em dia"},
        {"open-ended", TEmprestimo::Indeterminado(), TEmprestimo::Indeterminado(),
         QDateTime(QDate(2016, 3, 17), QTime(9, 0)), true, false, "Está Em dia"},
    };
    // The same loan and log are reused; every field that varies is set anew in each pass.
    for (const auto& c : cases) {
        ScopedClock now(c.now);
        e.set_p_CobraQuando(c.quando);
        e.set_p_CobraQuandoTempo(c.tempo);
        // The due date is kept consistent with the mode: 07/03 + 5 = 12/03 for days, "None" when
        // open-ended, else the given date.
        e.set_p_DataAtrazo(c.quando == TEmprestimo::Dias()            ? "12/03/2015"
                           : c.quando == TEmprestimo::Indeterminado() ? "None"
                                                                      : c.tempo);
        e.set_p_AtrazadoFlag(c.flag);
        e.set_p_Devolvido(c.devolvido);
        const QStringList info = e.getInfo();
        // The history is located by its heading, and compared entry by entry, whatever the case.
        const qsizetype at = info.indexOf(QString::fromUtf8("Histórico de contatos"));
        ASSERT_GE(at, 0) << c.what;
        EXPECT_EQ(info.mid(at + 1, history.size()), history) << c.what;
        EXPECT_EQ(info[8], QString::fromUtf8(c.status)) << c.what;
        // PastDue must agree with the status line: at 14:00:00 on the due day the loan is still
        // "Em dia", at 14:00:01 it is "Atrazado".
        EXPECT_EQ(e.PastDue(c.now),
                  QString::fromUtf8(c.status) == QString::fromUtf8("Está Atrazado"))
            << c.what;
    }
    e.set_p_Devolvido(false);
    e.set_p_CobraQuando(TEmprestimo::DataDeVencimento());
    e.set_p_CobraQuandoTempo("20/03/2015");
    // In due-date mode the description names the date instead of a count of days.
    EXPECT_TRUE(e.getInfo().contains(QString::fromUtf8("até a data: 20/03/2015")));
}

namespace {
// Registers two loans the way the loans screen does (the registration moment from the
// clock, a term of five days), saves them and reads them back under the current locale.
void RoundTripTwoLoans() {
    // The helper uses its own directory and calendar, so each locale's pass starts empty.
    QTemporaryDir dir;
    TCtrlDataMan calendar(dir.path());
    const QStringList things{"Livro\tA", "Livro\tB"};
    {
        // The clock's 07/03/2015 21:05:03 gives the identifier suffix "_201537_2153" checked
        // below.
        ScopedClock now(QDateTime(QDate(2015, 3, 7), QTime(21, 5, 3)));
        TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
        for (const QString& thing : things) {
            reg.EmprestimoIns();
            TEmprestimo& e = *reg.p_EmprestimoAtu();
            e.set_p_Eu("jo\tJo");
            e.set_p_Quem("ana\tAna");
            e.set_p_OQ(thing);
            // Date and time are written through the text helpers under the current locale; the
            // stored values must still read back as below.
            e.set_p_DataCad(quillo::ShortDateText(quillo::Today()));
            e.set_p_HoraCad(quillo::LongTimeText(quillo::Now().time()));
            // p_Index is 0 then 1, so the send times are 14:00 and 15:00; different hours keep the
            // second loan's collection from being pushed to the next day.
            e.set_p_CobraHoraEnvio(
                quillo::LongTimeText(QTime(14 + int(reg.p_Index()), 0)));  // a free slot each
            e.set_p_CobraQuando(TEmprestimo::Dias());
            e.set_p_CobraQuandoTempo("5");
            e.ScheduleNewLoan();
        }
        ASSERT_TRUE(reg.save());
    }
    // Read back on 12/03, which is 07/03 + 5, so each loan has a collection today and is overdue.
    ScopedClock dueDay(QDateTime(QDate(2015, 3, 12), QTime(10, 0)));
    TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
    reg.initialize();
    ASSERT_EQ(reg.p_Count(), 2);
    for (const QString& thing : things) {
        // mid(6) drops the six characters of "Livro\t", leaving the title.
        const QString id = "jo_ana_Livro_" + thing.mid(6) + "_201537_2153";
        ASSERT_GE(reg.findByID(id), 0) << id.toStdString();
        TEmprestimo& e = *reg.p_EmprestimoAtu();
        EXPECT_EQ(e.p_DataCad(), "07/03/2015");
        EXPECT_EQ(e.p_HoraCad(), "21:05:03");
        EXPECT_EQ(e.p_DataAtrazo(), "12/03/2015");
        EXPECT_EQ(e.p_DatasCobranca(), QStringList{"12/03/2015"});
        EXPECT_EQ(quillo::TextToDate(e.p_DataCad()), QDate(2015, 3, 7));
        EXPECT_TRUE(e.Atrazado());
    }
}
}  // namespace

TEST_F(Emprestimos, LoansKeepTheirIdentifiersAndDatesUnderEveryLocale) {
    // Brazilian Portuguese, US English, German and the C locale, each with its own date and time
    // formats.
    for (const QLocale& locale : {QLocale(QLocale::Portuguese, QLocale::Brazil),
                                  QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
        ScopedLocale scoped(locale);
        SCOPED_TRACE(locale.name().toStdString());
        RoundTripTwoLoans();
    }
}

// The program takes the system's locale; this also runs under LC_ALL=en_US.UTF-8 (see the
// test list).
TEST_F(Emprestimos, LoansKeepTheirIdentifiersAndDatesUnderTheSystemLocale) {
    ScopedLocale scoped(QLocale::system());
    SCOPED_TRACE(QLocale::system().name().toStdString());
    RoundTripTwoLoans();
}

TEST_F(Emprestimos, AnIntervalBelowOneDayFallsBackToThree) {
    // Negative, zero and a value too large for an integer.
    for (const char* stored : {"-1", "0", "99999999999999999999"}) {
        WriteBytes(
            dir.filePath("Emprestimos.empst"),
            QByteArray(
                "<Section Nome=\"x\">\r\n<Key Nome=\"ID\" Tipo=\"String\">\r\n      x\r\n</key>\r\n"
                "<Key Nome=\"CobraQuando\" Tipo=\"String\">\r\n      Dias\r\n</key>\r\n"
                "<Key Nome=\"HoraEnvio\" Tipo=\"String\">\r\n      14:00:00\r\n</key>\r\n"
                "<Key Nome=\"CobraECInterval\" Tipo=\"Integer\">\r\n      ") +
                stored + "\r\n</key>\r\n</Section>\r\n</Manager>\r\n");
        // A fresh calendar per case keeps the previous case's booking on 13/03 from pushing this
        // one to 14/03.
        QTemporaryDir calendarDir;  // every case books on an empty calendar
        TCtrlDataMan emptyCalendar(calendarDir.path());
        TEmprestimoManager reg("Emprestimos", dir.path(), &emptyCalendar);
        reg.initialize();
        ASSERT_EQ(reg.p_Count(), 1);
        TEmprestimo& e = *reg.p_EmprestimoAtu();
        EXPECT_EQ(e.p_CobraECInterval(), 3) << stored;
        // 10/03 plus the fallback of three days gives 13/03 in every case.
        e.p_DatasCobranca() = QStringList{"10/03/2015"};
        e.cobrar();
        EXPECT_EQ(e.p_DatasCobranca().last(), "13/03/2015") << stored;
    }
    // Numbers below one are the register's to refuse; one that does not even convert (it
    // overflows) gets the default from the store.
    EXPECT_EQ(log.count("intervalo de cobrança inválido"), 2);
    // Only the overflowing value fails conversion, so only it gets the store's default message.
    EXPECT_EQ(
        log.count("o valor \"99999999999999999999\" da chave \"CobraECInterval\" não é Integer; "
                  "usado o padrão \"3\""),
        1);
}

TEST_F(Emprestimos, AListingGoesOnAfterAFailingHandler) {
    TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
    newLoan(reg, "07/03/2015", "09:05:03", "Livro\tA");
    newLoan(reg, "07/03/2015", "09:05:04", "Livro\tB");
    newLoan(reg, "07/03/2015", "09:05:05", "Livro\tC");
    QStringList listed;
    reg.set_p_onFindMines([&](const QString& l) {
        // Both an EConvertError and a standard exception are thrown from the handler.
        if (l.contains("\tB\t")) throw EConvertError(QString::fromUtf8("linha inválida"));
        if (l.contains("\tC\t")) throw std::runtime_error("sem memória");
        // Field 3 of a listing line is the title.
        listed << l.section('\t', 3, 3);
    });
    reg.findMines("jo");
    // B and C throw before appending; each error is logged with its message and the listing
    // carries on.
    EXPECT_EQ(listed, QStringList{"A"});
    EXPECT_EQ(log.count(QString::fromUtf8("FindMynes ERROR linha inválida")), 1);
    EXPECT_EQ(log.count(QString::fromUtf8("FindMynes ERROR sem memória")), 1);
    reg.set_p_onFindMines([&](const QString& l) { listed << l.section('\t', 3, 3); });
    // A second listing with a plain handler appends A, B and C after the earlier A.
    reg.findMines("jo");  // the register is as it was
    EXPECT_EQ(listed, (QStringList{"A", "A", "B", "C"}));
}

TEST_F(Emprestimos, ANewLoanNeverTakesAnIdentifierInUse) {
    // 11/01 at 10:30:00 and 01/11 at 10:30:00 give the same identifier by the rule.
    const QString shared = "jo_ana_Livro_Dom Casmurro_2024111_10300";
    QString returned;
    {
        TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
        EXPECT_EQ(newLoan(reg, "11/01/2024", "10:30:00").p_ID(), shared);
        TEmprestimo& second = newLoan(reg, "01/11/2024", "10:30:00");
        // A colliding identifier gets "-2", then "-3", and each collision is logged as already in
        // use.
        EXPECT_EQ(second.p_ID(), shared + "-2");
        // Changing fields after creation keeps the identifier it was given.
        second.set_p_ParaDe("De");  // editing it keeps its identifier
        second.set_p_HoraCad("10:30:00");
        EXPECT_EQ(second.p_ID(), shared + "-2");
        EXPECT_EQ(newLoan(reg, "11/01/2024", "10:30:00").p_ID(), shared + "-3");
        EXPECT_EQ(log.count(QString::fromUtf8("já está em uso")), 2);
        // Every loan gets a collection log, so each leaves a ".Cobra" file after saving.
        for (const auto& e : reg.p_Emprestimos()) e->CobraCreate();
        ASSERT_TRUE(reg.save());
        // A returned loan keeps its collection log: a new loan must not take it over.
        ASSERT_TRUE(reg.DarBaixa(shared));
    }
    TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
    reg.initialize();
    ASSERT_EQ(reg.p_Count(), 2);
    EXPECT_GE(reg.findByID(shared + "-2"), 0);  // stored identifiers are kept as they are
    EXPECT_GE(reg.findByID(shared + "-3"), 0);
    EXPECT_EQ(reg.findByID(shared), -1);
    // The base identifier is free in the register but its returned loan's collection log still
    // exists, so the new loan takes "-4" and a third collision is logged.
    EXPECT_EQ(newLoan(reg, "11/01/2024", "10:30:00").p_ID(), shared + "-4");
    EXPECT_EQ(log.count(QString::fromUtf8("já está em uso")), 3);
}

TEST_F(Emprestimos, ABadIntervalSetOnALoanNeverBooksBackwards) {
    TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
    TEmprestimo& e = newLoan(reg);
    e.set_p_CobraQuando(TEmprestimo::Dias());
    // A bad interval set directly on the loan falls back to three days as well, with a log line
    // naming the value.
    e.set_p_CobraECInterval(-1);
    e.p_DatasCobranca() << "10/03/2015";
    e.cobrar();
    EXPECT_EQ(e.p_DatasCobranca().last(), "13/03/2015");
    EXPECT_EQ(log.count(QString::fromUtf8("intervalo de cobrança inválido (-1); usado 3")), 1);
}

TEST_F(Emprestimos, RecordsLackingAKeyGiveOneEntryWithTheCountAndTheFirstNames) {
    // The collection entries take the clock's 09:30:00, which appears in the log names below.
    ScopedClock now(QDateTime(QDate(2015, 3, 7), QTime(9, 30, 0)));
    QStringList ids;
    {
        TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
        for (int i = 0; i < 12; ++i) {
            // Seconds 0 to 11 give twelve distinct identifiers.
            TEmprestimo& e = newLoan(reg, "07/03/2015", QTime(9, 0, i).toString("HH:mm:ss"));
            e.CobraCreate();
            e.p_CobrancaManager()->CobrancaIns("10/03/2015");
            e.p_CobrancaManager()->p_CobrancaAtu()->set_p_EmailEnviado(true);
            ids << e.p_ID();
        }
        ASSERT_TRUE(reg.save());
    }
    // Written by an earlier version, which knew neither key.
    const auto strip = [](const QString& file, const char* key) {
        // Read as Latin-1, each byte maps to one character, so toLatin1 writes every byte back
        // unchanged, UTF-8 included.
        QString text = QString::fromLatin1(quillo::test::ReadBytes(file));  // byte for byte
        const qsizetype before = text.size();
        text.remove(
            QRegularExpression(QStringLiteral("<Key Nome=\"%1\"[^<]*</key>\\r\\n").arg(key)));
        // The assertion proves the key was present, so the reload really reads a file without it.
        ASSERT_LT(text.size(), before) << file.toStdString();
        WriteBytes(file, text.toLatin1());
    };
    strip(dir.filePath("Emprestimos.empst"), "CobraECVezes");
    for (const QString& id : ids) strip(dir.filePath(id + ".Cobra"), "fonemaRegistrado");

    TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
    reg.initialize();
    ASSERT_EQ(reg.p_Count(), 12);
    QStringList first, firstLogs;
    // The log names the first five records and sums up the other seven.
    for (int i = 0; i < 5; ++i) {
        first << '"' + ids[i] + '"';
        firstLogs << '"' + ids[i] + " 10/03/2015\t09:30:00\"";
    }
    // Twelve loans lacking the same key give a single log entry, not twelve.
    EXPECT_EQ(log.count("sem a chave CobraECVezes"), 1);
    EXPECT_EQ(log.count(QString::fromUtf8("12 empréstimos sem a chave CobraECVezes: ") +
                        first.join(", ") + " e mais 7"),
              1)
        << log.lines().join('\n').toStdString();
    // The collection logs read while the loans load: one entry for all of them.
    EXPECT_EQ(log.count("sem a chave fonemaRegistrado"), 1);
    // Collection logs are named by the loan's identifier, their date and their time.
    EXPECT_EQ(
        log.count(QString::fromUtf8("12 registros de cobrança sem a chave fonemaRegistrado: ") +
                  firstLogs.join(", ") + " e mais 7"),
        1)
        << log.lines().join('\n').toStdString();
}

TEST_F(Emprestimos, ASaveWrittenInTheBackgroundIsOnDiskWhenTheRegisterIsGoneOrReadAgain) {
    const QString file = dir.filePath("Emprestimos.empst");
    {
        TEmprestimoManager reg("Emprestimos", dir.path(), &calendar);
        reg.initialize();
        for (int i = 0; i < 300; ++i)
            newLoan(reg, "07/03/2015", QTime(9, i / 60, i % 60).toString("HH:mm:ss"));
        ASSERT_TRUE(reg.save());
        // Read again at once: the reader waits for the write.
        TEmprestimoManager again("Emprestimos", dir.path(), &calendar);
        again.initialize();
        // The second register reads all 300 at once, so its read must wait for the write still
        // under way.
        EXPECT_EQ(again.p_Count(), 300);
        // A second save changes one loan; the file checked below must be that save, whole.
        reg.p_Emprestimos().back()->set_p_ParaDe("De");
        ASSERT_TRUE(reg.save());
    }
    // The register is gone: its last save is whole on disk, read without waiting.
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // The closing tag and exactly one changed value show the last save was written to the end.
    EXPECT_TRUE(bytes.endsWith("</Manager>\r\n"));
    EXPECT_EQ(bytes.count("<Section "), 300);
    EXPECT_EQ(bytes.count("      De\r\n"), 1);
}
