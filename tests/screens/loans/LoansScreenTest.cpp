// The loans screen driven through its controls, offscreen, with the clock pinned.
#include "Clock.h"
#include "CollectionLog.h"
#include "Globals.h"
#include "LoanExtras.h"
#include "Loans.h"
#include "LoansScreen.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"
#include "MailServers.h"
#include "MailSettings.h"
#include "People.h"
#include "Questions.h"
#include "ReminderSettings.h"
#include "SignInState.h"
#include "SmtpSettings.h"
#include "TestSupport.h"
#include "Things.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using quillo::CollectionMailFooter;
using quillo::Mail;
using quillo::ScopedClock;
using quillo::SignedIn;
using quillo::SignedInLogin;

namespace {
// Parses "dd/MM/yyyy HH:mm:ss"; text in any other shape gives an invalid QDateTime.
QDateTime at(const QString& aText) {
    return QDateTime::fromString(aText, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Each test signs in as "jo" (Joana) and gets three people and two things. It also gets a calendar
// folder and an empty loans register, all inside one temporary folder.
class LoansScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        Questions::setHeadless(true);
        Questions::clearShownTexts();
        // The signed-in login matches Joana's alias. The third test checks that a saved loan takes
        // its "Eu" side from it, "jo\tJoana Silva".
        SignedInLogin = QStringLiteral("jo");
        SignedIn = true;
        // The people file is created in the temporary folder, so every test starts without a
        // single person.
        people = std::make_unique<TPessFile>(dir.path(), QStringLiteral("Pessoas"));
        addPerson("Joana Silva", "jo", {{"Email", "jo@teste.local"}});
        addPerson("Ana Maria", "ana",
                  {{"Email", "ana@teste.local"}, {"Fone", "1111-1111"}, {"Celular", "9999-9999"}});
        addPerson("Beto Souza", "beto", {{"Email", "beto@teste.local"}});
        things = std::make_unique<TCoisaManager>(dir.path());
        things->coisaIns(QStringLiteral("Dom Casmurro"), QStringLiteral("Livro"));
        things->coisaIns(QStringLiteral("Furadeira"), QStringLiteral("Ferramenta"));
        // The calendar keeps its files in the "ctrl" subfolder, which is made right after.
        calendar = std::make_unique<TCtrlDataMan>(dir.filePath(QStringLiteral("ctrl")));
        QDir().mkpath(dir.filePath(QStringLiteral("ctrl")));
        loans = std::make_unique<TEmprestimoManager>(QStringLiteral("Emprestimos"), dir.path(),
                                                     calendar.get());
        loans->initialize();
    }
    void TearDown() override {
        // The screen is destroyed first, while headless mode is still on, and before the folders
        // it uses go away.
        screen.reset();
        Questions::setHeadless(false);
    }
    void addPerson(const char* aName, const char* aAlias,
                   std::initializer_list<std::pair<const char*, const char*>> aContacts) {
        people->pessInsert(QString::fromUtf8(aName), QString::fromUtf8(aAlias));
        TPessData* p = people->p_Pessoa();
        p->set_p_Email(QString::fromUtf8(aAlias) + QStringLiteral("@teste.local"));
        for (const auto& [type, id] : aContacts) {
            p->ContatoInsert(QString::fromUtf8(type));
            p->p_ContatoAtu()->set_p_ID(QString::fromUtf8(id));
        }
    }
    // Replaces any screen from an earlier step, which lets one test reopen the screen for each
    // case. A null aSmtp opens it with no SMTP configuration.
    TfrmEmprestimos& open(TSMTPConfig* aSmtp = nullptr) {
        screen = std::make_unique<TfrmEmprestimos>(*loans, *things, *people, *calendar, aSmtp);
        return *screen;
    }
    // Matches column 0 of the combo's model. For people that column holds the alias; for things it
    // is matched against a type such as "Livro". Gives -1 when nothing matches.
    static int rowOf(QComboBox* aCombo, const QString& aColumn0) {
        for (int r = 0; r < aCombo->count(); ++r)
            if (aCombo->model()->index(r, 0).data().toString() == aColumn0) return r;
        return -1;
    }
    // The index is set and the screen's own handler is then called directly with it. An ASSERT
    // failure here returns only from this helper, but the test is still marked failed.
    void choosePerson(const QString& aAlias) {
        const int r = rowOf(screen->cbbPessoas, aAlias);
        ASSERT_GE(r, 0);
        screen->cbbPessoas->setCurrentIndex(r);
        screen->SelectPerson(r);
    }
    void chooseThing(const QString& aTipo) {
        const int r = rowOf(screen->cbbCoisas, aTipo);
        ASSERT_GE(r, 0);
        screen->cbbCoisas->setCurrentIndex(r);
        screen->SelectThing(r);
    }
    // Column 2 of the things combo holds the thing's state, such as "Emprestado" or "Livre".
    QString thingState(const QString& aTipo) const {
        const int r = rowOf(screen->cbbCoisas, aTipo);
        return screen->cbbCoisas->model()->index(r, 2).data().toString();
    }
    // A loan of the book to ana: "Dias" with aDays, or a due date.
    void lendBook(int aDays, const QDate& aDue = {}) {
        choosePerson(QStringLiteral("ana"));
        chooseThing(QStringLiteral("Livro"));
        if (aDue.isValid()) {
            screen->cbbTermo->setCurrentText(TEmprestimo::DataDeVencimento());
            screen->dtpVencimento->setDate(aDue);
        } else {
            screen->spnDias->setValue(aDays);
        }
        screen->Salvar();
    }
    // A loan's p_OQ starts with the thing's type and a tab, so the type alone picks the loan. Only
    // one loan per type exists in these tests.
    TEmprestimo* loanOf(const QString& aThingType) {
        for (const auto& e : loans->p_Emprestimos())
            if (e->p_OQ().startsWith(aThingType + u'\t')) return e.get();
        return nullptr;
    }
    // The search grid keeps the loan ID in column 5; the collections grid keeps it in column 3.
    int searchRowOf(const QString& aID) const {
        for (int r = 0; r < screen->grdPesquisa->rowCount(); ++r)
            if (screen->grdPesquisa->item(r, 5)->text() == aID) return r;
        return -1;
    }
    int collectionRowOf(const QString& aID) const {
        for (int r = 0; r < screen->grdCobrancas->rowCount(); ++r)
            if (screen->grdCobrancas->item(r, 3)->text() == aID) return r;
        return -1;
    }

    QTemporaryDir dir;
    std::unique_ptr<TPessFile> people;
    std::unique_ptr<TCoisaManager> things;
    std::unique_ptr<TCtrlDataMan> calendar;
    std::unique_ptr<TEmprestimoManager> loans;
    std::unique_ptr<TfrmEmprestimos> screen;
};
}  // namespace

TEST_F(LoansScreen, SaveChecksRunInOrderAndTheLastFailingOneSpeaks) {
    ScopedClock clock(at("10/03/2015 10:00:00"));
    struct Case {
        const char* name;
        bool person, thing;
        int days;
        bool auto_;
        const char* message;
    };
    const Case cases[] = {
        {"nothing chosen", false, false, 3, false, "Para quem indeterminado"},
        {"no thing", true, false, 3, false, "Coisa indeterminada"},
        {"zero days", true, true, 0, false, "Número de dias indeterminado"},
        {"automatic without a way", true, true, 3, true,
         "Especificar email ou telefone para cobrança automática"},
    };
    // Each case opens a new screen and clears the recorded messages. It then expects exactly one
    // message, no saved loan, and the save button still enabled for another try.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        Questions::clearShownTexts();
        if (c.person) choosePerson(QStringLiteral("ana"));
        if (c.thing) chooseThing(QStringLiteral("Livro"));
        screen->spnDias->setValue(c.days);
        screen->chkCobrarAuto->setChecked(c.auto_);
        screen->Salvar();
        EXPECT_EQ(Questions::shownTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(loans->p_Count(), 0);
        EXPECT_TRUE(screen->btnSalvar->isEnabled());
    }
}

// Choosing a thing with no person chosen is refused with a message and the thing combo is left
// with nothing selected.
TEST_F(LoansScreen, ChoosingAThingBeforeAPersonIsRefusedAndTheTextFollowsTheDirection) {
    open();
    chooseThing(QStringLiteral("Livro"));
    EXPECT_EQ(Questions::shownTexts(),
              QStringList{"Por favor! Escolha uma pessoa antes de escolher uma coisa. Obrigado!"});
    EXPECT_EQ(screen->cbbCoisas->currentIndex(), -1);
    choosePerson(QStringLiteral("ana"));
    chooseThing(QStringLiteral("Livro"));
    EXPECT_TRUE(
        screen->mmoTexto->toPlainText().startsWith("De: Joana Silva\nPara: Ana Maria\n\n\n"
                                                   "Olá amigo!"));
    EXPECT_TRUE(screen->mmoTexto->toPlainText().contains("Lembra que eu te quillo Dom Casmurro"));
    // Direction index 1 changes the wording of the text. The thing is chosen again so the text is
    // rebuilt in the new direction.
    screen->cbbParaDe->setCurrentIndex(1);
    screen->ChangeDirection();
    chooseThing(QStringLiteral("Livro"));
    EXPECT_TRUE(screen->mmoTexto->toPlainText().contains("Lembra que você emprestou Dom Casmurro"));
}

// January has 31 days, so 30/01/2015 plus 3 days is 02/02/2015. The loan stores "3" as its term
// and that one date as its only collection date.
TEST_F(LoansScreen, ThreeDaysFromTheThirtiethOfJanuaryFallDueOnTheSecondOfFebruary) {
    ScopedClock clock(at("30/01/2015 10:00:00"));
    open();
    lendBook(3);
    TEmprestimo* e = loanOf(QStringLiteral("Livro"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->p_DataAtrazo(), "02/02/2015");
    EXPECT_EQ(e->p_CobraQuandoTempo(), "3");
    EXPECT_EQ(e->p_DatasCobranca(), QStringList{"02/02/2015"});
    EXPECT_EQ(e->p_Eu(), "jo\tJoana Silva");
    EXPECT_EQ(e->p_Quem(), "ana\tAna Maria");
    EXPECT_EQ(e->p_MyMail(), "jo@teste.local");
    EXPECT_FALSE(screen->p_TemATRAZADO());
    // Listed as on time, the thing shown as lent, the save logged on the activity memo.
    ASSERT_EQ(screen->grdPesquisa->rowCount(), 1);
    EXPECT_EQ(screen->grdPesquisa->item(0, 6)->text(), "Em dia");
    // Column 6 of the search grid holds the status and column 7 the direction.
    EXPECT_EQ(screen->grdPesquisa->item(0, 7)->text(), "Quillo Para");
    EXPECT_EQ(thingState(QStringLiteral("Livro")), "Emprestado");
    EXPECT_TRUE(screen->mmoInfoDias->toPlainText().contains(
        "30/01/2015 - 10:00:00: Cobrança agendada para 02/02/2015"));
}

TEST_F(LoansScreen, DueDatesTodayOrEarlierAreLoggedAtOnceComparedAsDates) {
    ScopedClock clock(at("05/03/2015 09:00:00"));
    struct Case {
        QDate due;
        bool logged;
    };
    // 28/02 sorts after 05/03 as text, 02/04 before it: only dates decide.
    const Case cases[] = {{QDate(2015, 3, 4), true},
                          {QDate(2015, 2, 28), true},
                          {QDate(2015, 3, 5), true},
                          {QDate(2015, 4, 2), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.due.toString().toStdString());
        // Every loan is deleted, saved, cleared and reloaded before each case, so loanOf finds
        // only the loan made in this round.
        for (const auto& e : loans->p_Emprestimos()) e->Delete(true);
        loans->save();
        loans->Clear();
        loans->reload();
        open();
        lendBook(0, c.due);
        TEmprestimo* e = loanOf(QStringLiteral("Livro"));
        ASSERT_NE(e, nullptr);
        // 04/03, 28/02 and 05/03 are all on or before the pinned 05/03, so each gets a collection
        // entry for its due date at once; 02/04 gets none.
        EXPECT_EQ(screen->p_TemATRAZADO(), c.logged);
        if (c.logged) {
            ASSERT_NE(e->p_CobrancaManager(), nullptr);
            EXPECT_GE(e->p_CobrancaManager()->CobrancaFind(quillo::ShortDateText(c.due)), 0);
        } else {
            EXPECT_TRUE(!e->p_CobrancaManager() || e->p_CobrancaManager()->p_Count() == 0);
        }
    }
}

// A loan entered (or edited) with its due moment gone is overdue at once, on screen and for
// the overdue pass, instead of "Em dia" until the next day's first start.
TEST_F(LoansScreen, ALoanPastItsDueIsOverdueAtOnceAndTheNextPassFindsIt) {
    // The pinned time is 15:00 and every loan is sent at 10:00. A loan due today has therefore
    // already passed its moment.
    ScopedClock clock(at("17/12/2026 15:00:00"));
    struct Case {
        const char* what;
        QDate due;       // as registered
        QDate editedTo;  // then edited to this date (invalid: not edited)
        bool overdue;
    };
    const Case cases[] = {
        {"registered a week past its due date", QDate(2026, 12, 10), {}, true},
        {"registered due today, the send time gone", QDate(2026, 12, 17), {}, true},
        {"registered due next week", QDate(2026, 12, 24), {}, false},
        {"due next week, edited to a past date", QDate(2026, 12, 24), QDate(2026, 12, 10), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : loans->p_Emprestimos()) e->Delete(true);
        loans->save();
        loans->Clear();
        loans->reload();
        open();
        choosePerson(QStringLiteral("ana"));
        chooseThing(QStringLiteral("Livro"));
        screen->cbbTermo->setCurrentText(TEmprestimo::DataDeVencimento());
        screen->dtpVencimento->setDate(c.due);
        // The send time, set to 10:00, is what makes "due today" already past at the pinned 15:00.
        screen->tedHoraEnvio->setTime(QTime(10, 0));
        screen->Salvar();
        QString id = loanOf(QStringLiteral("Livro"))->p_ID();
        if (c.editedTo.isValid()) {
            // Editing goes through the search grid row of the saved loan. Only the due date
            // changes before saving again.
            screen->Editar(searchRowOf(id));
            screen->dtpVencimento->setDate(c.editedTo);
            screen->Salvar();
        }
        TEmprestimo* e = loanOf(QStringLiteral("Livro"));
        ASSERT_NE(e, nullptr);
        // An overdue loan gets today, 17/12/2026, added to its collection dates. That is also what
        // the reread register is compared against below.
        EXPECT_EQ(e->p_DatasCobranca().contains("17/12/2026"), c.overdue);
        EXPECT_EQ(e->StatusText(quillo::Now()), c.overdue ? "Atrazado" : "Em dia");
        screen->ShowPage(QStringLiteral("Pesquisa"));
        const int row = searchRowOf(e->p_ID());
        ASSERT_GE(row, 0);
        EXPECT_EQ(screen->grdPesquisa->item(row, 6)->text(), c.overdue ? "Atrazado" : "Em dia");
        QStringList found;
        // The callback collects each ID that findAtrazados reports for login "jo". It is cleared
        // right after the pass so nothing writes into the local list later.
        loans->set_p_onFindAtrazados([&](const QString& aID) { found << aID; });
        loans->findAtrazados(QStringLiteral("jo"));
        loans->set_p_onFindAtrazados({});
        EXPECT_EQ(found.contains(e->p_ID()), c.overdue);
        // Saved so: a restart reads the same.
        TEmprestimoManager reread(QStringLiteral("Emprestimos"), dir.path(), calendar.get());
        reread.initialize();
        ASSERT_GE(reread.findByID(e->p_ID()), 0);
        EXPECT_EQ(reread.p_EmprestimoAtu()->p_DatasCobranca(), e->p_DatasCobranca());
    }
}

// The search finds as the user types, over people and thing, and sorts by the due date.
TEST_F(LoansScreen, TheSearchFindsAsYouTypeAndSortsByTheDueDateWithOverdueRowsMarked) {
    ScopedClock clock(at("17/12/2026 15:00:00"));
    // Zé and a second tool, Serrote, are added so the search has an accented alias and two things
    // of the same type.
    people->pessInsert(QString::fromUtf8("José Lima"), QString::fromUtf8("Zé"));
    people->p_Pessoa()->set_p_Email(QStringLiteral("ze@teste.local"));
    things->coisaIns(QStringLiteral("Serrote"), QStringLiteral("Ferramenta"));
    open();
    const struct {
        const char* alias;
        const char* thing;
        QDate due;
    } lends[] = {{"ana", "Dom Casmurro", QDate(2027, 1, 5)},
                 {"Zé", "Furadeira", QDate(2026, 12, 10)},
                 {"beto", "Serrote", QDate(2026, 12, 24)}};
    for (const auto& l : lends) {
        choosePerson(QString::fromUtf8(l.alias));
        // Both tools are "Ferramenta", so the thing is found by its shown text rather than by type
        // through rowOf.
        const int r = screen->cbbCoisas->findText(QString::fromUtf8(l.thing));
        ASSERT_GE(r, 0) << l.thing;
        screen->cbbCoisas->setCurrentIndex(r);
        screen->SelectThing(r);
        screen->cbbTermo->setCurrentText(TEmprestimo::DataDeVencimento());
        screen->dtpVencimento->setDate(l.due);
        screen->Salvar();
    }
    // The status line reports the last save, the Serrote lent to beto.
    EXPECT_TRUE(screen->statusText().startsWith(
        QString::fromUtf8("Empréstimo salvo: Serrote para beto, vence em ")))
        << screen->statusText().toStdString();
    EXPECT_TRUE(screen->prgSalvar->isHidden());  // shown only while a save moves
    screen->ShowPage(QStringLiteral("Pesquisa"));
    QTableWidget* g = screen->grdPesquisa;
    ASSERT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->horizontalHeaderItem(8)->text(), "Vence em");

    // Column 8 sorts the rows as dates, 10/12/2026, 24/12/2026, then 05/01/2027. That puts Zé,
    // beto and ana in that order, the same as date order across the change of year.
    g->sortItems(8, Qt::AscendingOrder);
    QStringList order, dues;
    for (int r = 0; r < g->rowCount(); ++r) {
        order << g->item(r, 2)->text();
        dues << g->item(r, 8)->text();
    }
    EXPECT_EQ(order, (QStringList{QString::fromUtf8("Zé"), "beto", "ana"}));
    EXPECT_EQ(dues[0], quillo::DisplayDateText(QDate(2026, 12, 10)));
    // The overdue row says so in words and stands out; the others do not.
    EXPECT_EQ(g->item(0, 6)->text(), "Atrazado");
    EXPECT_EQ(g->item(0, 1)->data(Qt::AccessibleDescriptionRole).toString(), "Atrasado");
    EXPECT_TRUE(g->item(0, 1)->font().bold());
    EXPECT_FALSE(g->item(1, 1)->data(Qt::AccessibleDescriptionRole).isValid());

    const struct {
        const char* typed;
        QStringList shown;  // the other person of each row shown, in the grid's order
    } finds[] = {
        {"", {QString::fromUtf8("Zé"), "beto", "ana"}},
        {"ze", {QString::fromUtf8("Zé")}},     // accents and case aside
        {"FURAD", {QString::fromUtf8("Zé")}},  // the thing
        {"casmurro", {"ana"}},
        {"nada disso", {}},
    };
    for (const auto& f : finds) {
        // Each keystroke hides the rows that do not match and keeps them in the grid, so the loop
        // counts only the visible rows.
        screen->edtProcurar->setText(QString::fromUtf8(f.typed));
        QStringList shown;
        for (int r = 0; r < g->rowCount(); ++r)
            if (!g->isRowHidden(r)) shown << g->item(r, 2)->text();
        EXPECT_EQ(shown, f.shown) << f.typed;
    }
    // A refill (after a save or a return) keeps the filter.
    screen->edtProcurar->setText(QStringLiteral("beto"));
    screen->ShowPage(QStringLiteral("Pesquisa"));
    int visible = 0;
    for (int r = 0; r < g->rowCount(); ++r) visible += !g->isRowHidden(r);
    EXPECT_EQ(visible, 1);
}

TEST_F(LoansScreen, ByPhoneUnticksItselfForBorrowedThingsAndListsPhonesForLentOnes) {
    open();
    choosePerson(QStringLiteral("ana"));
    // With direction 1 ticking the phone option undoes itself and lists no phones. With direction
    // 0 both of Ana's phones, Fone and Celular, are listed, and her single e-mail is listed too.
    screen->cbbParaDe->setCurrentIndex(1);
    screen->ChangeDirection();
    screen->chkPorTelefone->setChecked(true);
    EXPECT_FALSE(screen->chkPorTelefone->isChecked());
    EXPECT_EQ(screen->lstFones->count(), 0);
    screen->cbbParaDe->setCurrentIndex(0);
    screen->ChangeDirection();
    screen->chkPorTelefone->setChecked(true);
    EXPECT_TRUE(screen->chkPorTelefone->isChecked());
    EXPECT_EQ(screen->lstFones->count(), 2);
    screen->chkPorEmail->setChecked(true);
    ASSERT_EQ(screen->lstEmails->count(), 1);
    EXPECT_EQ(screen->lstEmails->item(0)->text(), "ana@teste.local");
}

TEST_F(LoansScreen, ALentThingIsRefusedUntilItsReturnWhichFreesItAndKeepsTheNote) {
    ScopedClock clock(at("10/03/2015 10:00:00"));
    open();
    lendBook(3);
    ASSERT_EQ(loans->p_Count(), 1);
    // A new TCoisaManager reads the things from disk; index 0 is Dom Casmurro, the first thing
    // inserted.
    EXPECT_TRUE(TCoisaManager(dir.path()).p_coisas()[0]->p_Emprestado());  // saved so
    Questions::clearShownTexts();
    // Lending the same thing again is refused with a message and no second loan is made.
    lendBook(5);
    EXPECT_EQ(Questions::shownTexts(), QStringList{"Este objeto já está emprestado."});
    EXPECT_EQ(loans->p_Count(), 1);

    const QString id = loanOf(QStringLiteral("Livro"))->p_ID();
    // The return asker supplies note lines and photo paths. Returning removes the loan from the
    // open register and frees the thing on disk. The loan is written to the "EmprestimosHist"
    // register with the return time, the notes and the photo.
    screen->set_p_ReturnAsker([](const QString&) {
        return TReturnNote{{"Capa riscada", "faltou o marcador"}, {"/fotos/capa.jpg"}};
    });
    screen->DarBaixa(searchRowOf(id));
    EXPECT_EQ(loans->p_Count(), 0);
    EXPECT_EQ(thingState(QStringLiteral("Livro")), "Livre");
    EXPECT_FALSE(TCoisaManager(dir.path()).p_coisas()[0]->p_Emprestado());  // saved so
    TEmprestimoManager history(QStringLiteral("EmprestimosHist"), dir.path());
    history.initialize();
    ASSERT_GE(history.findByID(id), 0);
    const QStringList info = history.p_EmprestimoAtu()->getInfo();
    EXPECT_TRUE(info.contains("Devolvido em: 10/03/2015 10:00:00"));
    EXPECT_TRUE(info.contains("Capa riscada"));
    EXPECT_TRUE(info.contains("/fotos/capa.jpg"));

    Questions::clearShownTexts();
    // Once returned, the book can be lent again with no message.
    lendBook(5);
    EXPECT_TRUE(Questions::shownTexts().isEmpty());
    EXPECT_EQ(loans->p_Count(), 1);
}

TEST_F(LoansScreen, EditingTheTextKeepsTheDatesAndChangingTheTermBooksOneMore) {
    ScopedClock clock(at("10/03/2015 10:00:00"));
    open();
    lendBook(3);
    const QString id = loanOf(QStringLiteral("Livro"))->p_ID();
    // Editing loads the saved term back into the form, 3 days.
    screen->Editar(searchRowOf(id));
    EXPECT_EQ(screen->p_EditMode(), modeEdit);
    EXPECT_EQ(screen->spnDias->value(), 3);
    screen->mmoTexto->setPlainText(QStringLiteral("Oi {nome}, devolve o livro?"));
    screen->Salvar();
    TEmprestimo* e = loanOf(QStringLiteral("Livro"));
    // Changing only the text keeps the single date 13/03/2015, which is 10/03 plus 3.
    EXPECT_EQ(e->p_DatasCobranca(), QStringList{"13/03/2015"});
    EXPECT_EQ(e->p_CobraEmailText(), QStringList{"Oi {nome}, devolve o livro?"});
    EXPECT_EQ(loans->p_Count(), 1);

    screen->Editar(searchRowOf(id));
    // A new term of 5 days adds 15/03/2015 and keeps 13/03/2015. Each edit also adds a dated note
    // naming the fields it changed.
    screen->spnDias->setValue(5);
    screen->Salvar();
    EXPECT_EQ(loanOf(QStringLiteral("Livro"))->p_DatasCobranca(),
              (QStringList{"13/03/2015", "15/03/2015"}));
    // Each edit is in the loan's story, with what it changed.
    EXPECT_EQ(loanOf(QStringLiteral("Livro"))->p_Extra("Notas"),
              (QStringList{"10/03/2015: Alterado: Texto da cobrança",
                           "10/03/2015: Alterado: Cobrança, Vence em"}));
}

TEST_F(LoansScreen, ExcluirSaysHowALoanEnds) {
    open();
    screen->Excluir();
    EXPECT_EQ(Questions::shownTexts(),
              QStringList{"Para encerrar um empréstimo use Dar Baixa (Devolvido)."});
}

TEST_F(LoansScreen, ASecondCollectionIsRefusedBeforeTerminei) {
    ScopedClock clock(at("10/03/2015 10:00:00"));
    open();
    // The book is due today, and the tool is lent with no set end. Both loans appear in the
    // collections grid.
    lendBook(0, QDate(2015, 3, 10));
    choosePerson(QStringLiteral("beto"));
    chooseThing(QStringLiteral("Ferramenta"));
    screen->cbbTermo->setCurrentText(TEmprestimo::Indeterminado());
    screen->Salvar();
    ASSERT_EQ(loans->p_Count(), 2);
    screen->ShowPage(QStringLiteral("Cobranças"));
    ASSERT_EQ(screen->grdCobrancas->rowCount(), 2);
    // With one collection open, opening another is refused until Terminei is pressed. After that
    // the second one opens.
    screen->AbrirCobranca(0);
    EXPECT_FALSE(screen->p_Terminei());
    Questions::clearShownTexts();
    screen->AbrirCobranca(1);
    EXPECT_EQ(Questions::shownTexts(),
              QStringList{"Por favor! Clique no botão terminei antes de abrir uma nova cobrança."});
    screen->Terminei();
    Questions::clearShownTexts();
    screen->AbrirCobranca(1);
    EXPECT_TRUE(Questions::shownTexts().isEmpty());
    EXPECT_FALSE(screen->openCollection().isEmpty());
}

TEST_F(LoansScreen, AnExtensionRebooksFromTheNewDateAndLogsIt) {
    ScopedClock clock(at("10/03/2015 10:00:00"));
    open();
    lendBook(3);
    const QString id = loanOf(QStringLiteral("Livro"))->p_ID();
    // The asker gets the current due date, 13/03, and answers seven days later, 20/03. The loan
    // switches to a due-date term and its collection dates are replaced by that date. An info line
    // records both dates.
    screen->set_p_ExtensionAsker([](const QDate& aDue) {
        EXPECT_EQ(aDue, QDate(2015, 3, 13));
        return TExtension{aDue.addDays(7), false};
    });
    screen->Prorrogar(id);
    TEmprestimo* e = loanOf(QStringLiteral("Livro"));
    EXPECT_EQ(e->p_CobraQuando(), TEmprestimo::DataDeVencimento());
    EXPECT_EQ(e->p_CobraQuandoTempo(), "20/03/2015");
    EXPECT_EQ(e->p_DatasCobranca(), QStringList{"20/03/2015"});
    EXPECT_TRUE(
        e->getInfo().contains("10/03/2015: Prazo prorrogado de 13/03/2015 para 20/03/2015"));
    // Stored, and the booking moved in the calendar too.
    TEmprestimoManager again(QStringLiteral("Emprestimos"), dir.path());
    again.initialize();
    ASSERT_GE(again.findByID(id), 0);
    EXPECT_EQ(again.p_EmprestimoAtu()->p_DatasCobranca(), QStringList{"20/03/2015"});
    // A new calendar read from the "ctrl" folder must have an entry for 20/03/2015, and
    // ctrlMaxMailFind there returns 1.
    TCtrlDataMan cal(dir.filePath(QStringLiteral("ctrl")));
    ASSERT_GE(cal.dataFind(QStringLiteral("20/03/2015")), 0);
    EXPECT_EQ(cal.p_DataAtu()->ctrlMaxMailFind(), 1);
}

TEST_F(LoansScreen, APromiseHoldsRemindersUntilItsDateAndThenTheyResume) {
    QString id;
    {
        ScopedClock clock(at("10/03/2015 10:00:00"));
        open();
        choosePerson(QStringLiteral("ana"));
        chooseThing(QStringLiteral("Livro"));
        screen->cbbTermo->setCurrentText(TEmprestimo::DataDeVencimento());
        // The loan is due today with phone collection, so it is listed for collection at once and
        // its phone tab is shown.
        screen->dtpVencimento->setDate(QDate(2015, 3, 10));
        screen->chkPorTelefone->setChecked(true);
        screen->Salvar();
        id = loanOf(QStringLiteral("Livro"))->p_ID();
        screen->ShowPage(QStringLiteral("Cobranças"));
        screen->AbrirCobranca(collectionRowOf(id));
        EXPECT_TRUE(screen->pgcCobranca->isTabVisible(1));
        screen->lstFonesCob->item(0)->setCheckState(Qt::Checked);
        screen->mmoLigacao->setPlainText(QStringLiteral("Disse que devolve sábado"));
        screen->chkPrometeu->setChecked(true);
        screen->dtpPrometeu->setDate(QDate(2015, 3, 14));
        // Recording the call with a promise adds the promised date, 14/03/2015, to the collection
        // dates. It also writes the promise as an extra line of the call's note.
        screen->RegistrarLigacao();
        screen->Terminei();
        TEmprestimo* e = loanOf(QStringLiteral("Livro"));
        EXPECT_EQ(e->p_DatasCobranca(), (QStringList{"10/03/2015", "14/03/2015"}));
        const TCobranca& call = *e->p_CobrancaManager()->cobrancas()[0];
        EXPECT_TRUE(call.p_FonemaRegistrado());
        EXPECT_EQ(call.p_Fonema().p_Obs(),
                  (QStringList{"Disse que devolve sábado", "Prometeu devolver em 14/03/2015"}));
    }
    {
        // On 12/03, before the promised day, the loan is left out of the collections grid.
        ScopedClock clock(at("12/03/2015 10:00:00"));  // held: nothing to collect
        screen->FillCobrancas();
        EXPECT_EQ(collectionRowOf(id), -1);
    }
    ScopedClock clock(at("14/03/2015 10:00:00"));  // the promised day: collected again
    screen->FillCobrancas();
    ASSERT_GE(collectionRowOf(id), 0);
    screen->AbrirCobranca(collectionRowOf(id));
    screen->lstFonesCob->item(0)->setCheckState(Qt::Checked);
    // A call with no promise on 14/03 adds 17/03/2015, three days later.
    screen->RegistrarLigacao();
    screen->Terminei();
    EXPECT_EQ(loanOf(QStringLiteral("Livro"))->p_DatasCobranca(),
              (QStringList{"10/03/2015", "14/03/2015", "17/03/2015"}));
}

TEST_F(LoansScreen, VerificarDisponibilidadeOffersTheFreeHours) {
    ScopedClock clock(at("10/03/2015 10:00:00"));
    open();
    // A booking at 14:30 on 13/03/2015, the date three days ahead, takes that day's 14:00 hour.
    // Only 23 hours stay free.
    calendar->horaAdd(QStringLiteral("13/03/2015"), QStringLiteral("14:30:00"),
                      QStringLiteral("x"));
    screen->spnDias->setValue(3);
    screen->VerificarDisponibilidade();
    EXPECT_EQ(screen->cbbHorasDisp->count(), 23);
    EXPECT_EQ(screen->cbbHorasDisp->findText(QStringLiteral("14:00:00")), -1);
    EXPECT_TRUE(screen->mmoInfoDias->toPlainText().endsWith("Data Disponível"));
    // The hour is accepted as "9:00:00" and sets the send time to 09:00.
    screen->ChooseHour(QStringLiteral("9:00:00"));
    EXPECT_EQ(screen->tedHoraEnvio->time(), QTime(9, 0));
    // With a daily limit of 0 the check reports that no sending e-mail is set up.
    calendar->set_p_MaxEmailDia(0);
    screen->VerificarDisponibilidade();
    EXPECT_TRUE(screen->mmoInfoDias->toPlainText().endsWith("Email de envio não configurado."));
}

TEST_F(LoansScreen, EnviarAgoraMailsTheFilledReminderAndMarksTodayWithinTheDailyLimit) {
    // The global mail settings are copied here and written back at the end, because the test adds
    // its own CA file to them.
    const MailSettings saved = Mail();
    Mail().extraCaFile = TestSmtpServer::certificate();
    TestSmtpServer server(QStringLiteral("smtps"));
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    TSMTPConfig cfg;
    cfg.setProgramFolder(dir.path());
    cfg.selectPreset(3);  // implicit TLS with AUTH
    cfg.fields().Host = QStringLiteral("127.0.0.1");
    cfg.fields().Porta = QString::number(server.port());
    cfg.fields().Username = TestSmtpServer::user();
    cfg.fields().Senha = TestSmtpServer::password();
    ASSERT_TRUE(cfg.ApplySettings());

    ScopedClock clock(at("10/03/2015 10:00:00"));
    open(&cfg);
    choosePerson(QStringLiteral("ana"));
    chooseThing(QStringLiteral("Livro"));
    screen->cbbTermo->setCurrentText(TEmprestimo::DataDeVencimento());
    // Due 08/03 while the clock says 10/03, so the loan is two days overdue. The template uses
    // every placeholder plus an unknown one, {outro}, which must come through unchanged.
    screen->dtpVencimento->setDate(QDate(2015, 3, 8));
    screen->chkPorEmail->setChecked(true);
    screen->mmoTexto->setPlainText(
        QStringLiteral("Oi {nome} ({apelido}), devolva {coisa} ({tipo}) de {emprestado_em};\n"
                       "venceu {vencimento}, {dias_atraso} dias; lembrete {lembrete} {outro}"));
    screen->Salvar();
    const QString id = loanOf(QStringLiteral("Livro"))->p_ID();
    screen->ShowPage(QStringLiteral("Cobranças"));
    screen->AbrirCobranca(collectionRowOf(id));
    ASSERT_TRUE(screen->pgcCobranca->isTabVisible(0));

    // The day is full: nothing goes out.
    calendar->set_p_MaxEmailDia(1);
    calendar->horaAdd(QStringLiteral("10/03/2015"), QStringLiteral("08:00:00"),
                      QStringLiteral("x"));
    Questions::clearShownTexts();
    screen->EnviarAgora();
    EXPECT_EQ(Questions::shownTexts(),
              QStringList{"Atingido limite de emails por dia. Sinto muito!"});
    EXPECT_FALSE(screen->p_Sending());

    calendar->set_p_MaxEmailDia(6);
    screen->EnviarAgora();
    // Sending happens off the window. The button is disabled meanwhile, and the test polls up to
    // 400 times at 50 ms, about 20 s, for it to finish.
    EXPECT_TRUE(screen->p_Sending());  // the window stays free while the worker sends
    EXPECT_FALSE(screen->btnEnviarAgora->isEnabled());
    for (int i = 0; i < 400 && screen->p_Sending(); ++i) QTest::qWait(50);
    ASSERT_FALSE(screen->p_Sending());
    ASSERT_EQ(server.count(), 1);
    const QJsonObject mail = server.parsed(0);
    EXPECT_TRUE(mail["subject"].toString().contains(QStringLiteral("Cobrança automatica")));
    const QString body = mail["body"].toString();
    EXPECT_TRUE(
        body.contains(QStringLiteral("Oi Ana Maria (ana), devolva Dom Casmurro (Livro) de "
                                     "10/03/2015;")))
        << body.toStdString();
    // The date placeholders take dd/MM/yyyy dates, {dias_atraso} becomes 2 and {lembrete} becomes
    // 1.
    EXPECT_TRUE(body.contains(QStringLiteral("venceu 08/03/2015, 2 dias; lembrete 1 {outro}")));
    EXPECT_TRUE(body.contains(CollectionMailFooter().first()));
    // Entry 1 of the first envelope is checked against Ana's address.
    EXPECT_EQ(server.envelope(0).value(1), "ana@teste.local");
    // After sending, the e-mail tab is hidden. The stored collection for 10/03/2015, read from
    // disk, is marked as sent.
    EXPECT_FALSE(screen->pgcCobranca->isTabVisible(0));
    TCobrancaManager stored(id, dir.path());
    ASSERT_GE(stored.CobrancaFind(QStringLiteral("10/03/2015")), 0);
    EXPECT_TRUE(stored.p_CobrancaAtu()->p_EmailEnviado());
    Mail() = saved;
}

TEST_F(LoansScreen, KeyboardSavesStartsAnewAndEditsAndEveryInputHasAName) {
    ScopedClock clock(at("10/03/2015 10:00:00"));
    open();
    // The window is shown and made active so the key presses below go through its shortcuts.
    screen->show();
    QApplication::setActiveWindow(screen.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    screen->ShowPage(QStringLiteral("Cadastro"));
    choosePerson(QStringLiteral("ana"));
    chooseThing(QStringLiteral("Livro"));
    screen->spnDias->setFocus();
    // Ctrl+S saves from inside the spin box; Ctrl+N from the text memo clears the chosen person.
    QTest::keyClick(screen->spnDias, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(loans->p_Count(), 1);
    choosePerson(QStringLiteral("beto"));
    QTest::keyClick(screen->mmoTexto, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(screen->cbbPessoas->currentIndex(), -1);
    screen->ShowPage(QStringLiteral("Pesquisa"));
    screen->grdPesquisa->setFocus();
    screen->grdPesquisa->setCurrentCell(0, 1);
    // Return on a search grid row puts that loan into edit mode.
    QTest::keyClick(screen->grdPesquisa, Qt::Key_Return);
    EXPECT_EQ(screen->p_EditMode(), modeEdit);
    EXPECT_EQ(screen->edtID->text(), loans->p_Emprestimos()[0]->p_ID());
    // Every line edit, combo, spin box, plain-text editor and list must have an accessible name.
    // Line edits that live inside a spin box or a combo are skipped.
    for (QWidget* input : screen->findChildren<QWidget*>()) {
        if (!qobject_cast<QLineEdit*>(input) && !qobject_cast<QComboBox*>(input) &&
            !qobject_cast<QAbstractSpinBox*>(input) && !qobject_cast<QPlainTextEdit*>(input) &&
            !qobject_cast<QListWidget*>(input))
            continue;
        if (qobject_cast<QLineEdit*>(input) && qobject_cast<QAbstractSpinBox*>(input->parent()))
            continue;  // the spin box's own editor
        if (qobject_cast<QLineEdit*>(input) && qobject_cast<QComboBox*>(input->parent())) continue;
        EXPECT_FALSE(input->accessibleName().isEmpty()) << input->metaObject()->className();
    }
}

TEST_F(LoansScreen, TheCourtesyReminderStartsFromTheSettingAndFollowsTheDueDate) {
    ScopedClock clock(at("10/03/2015 10:00:00"));
    // A courtesy setting of two days makes the form start with index 2 in "Lembrar antes".
    quillo::TReminderSettings twoDays;
    twoDays.courtesyDays = 2;
    quillo::ScopedReminderSettings settings(twoDays);
    open();
    EXPECT_EQ(screen->cbbLembrarAntes->currentIndex(), 2);
    lendBook(5);  // due 15/03
    const QString id = loanOf(QStringLiteral("Livro"))->p_ID();
    // A day counts as booked when the calendar has that date and a 10:00 hour held for this loan's
    // ID.
    const auto bookedOn = [&](const char* aDay) {
        return calendar->dataFind(QString::fromLatin1(aDay)) >= 0 &&
               calendar->p_DataAtu()->ctrlHoraIDFind(QStringLiteral("10:00:00"), id) >= 0;
    };
    // The book is due 15/03, 10/03 plus 5, so the courtesy reminder falls two days earlier, on
    // 13/03.
    EXPECT_EQ(quillo::CourtesyDate(*loanOf(QStringLiteral("Livro"))), QDate(2015, 3, 13));
    EXPECT_TRUE(bookedOn("13/03/2015"));

    // A longer term moves it, and the old booking is given back.
    screen->Editar(searchRowOf(id));
    EXPECT_EQ(screen->cbbLembrarAntes->currentIndex(), 2);
    screen->spnDias->setValue(8);  // 18/03: two days before, the 16th
    screen->Salvar();
    EXPECT_EQ(quillo::CourtesyDate(*loanOf(QStringLiteral("Livro"))), QDate(2015, 3, 16));
    EXPECT_FALSE(bookedOn("13/03/2015"));
    EXPECT_TRUE(bookedOn("16/03/2015"));

    // Kept with the loan; turned off, nothing stays booked.
    TEmprestimoManager stored(QStringLiteral("Emprestimos"), dir.path());
    // A new register read from disk keeps the two courtesy days on the loan.
    stored.initialize();
    ASSERT_GE(stored.findByID(id), 0);
    EXPECT_EQ(quillo::CourtesyDays(*stored.p_EmprestimoAtu()), 2);
    screen->Editar(searchRowOf(id));
    // Index 0 turns the reminder off. No courtesy date is left and the 16/03 booking is released.
    screen->cbbLembrarAntes->setCurrentIndex(0);
    screen->Salvar();
    EXPECT_FALSE(quillo::CourtesyDate(*loanOf(QStringLiteral("Livro"))).has_value());
    EXPECT_FALSE(bookedOn("16/03/2015"));
}

TEST_F(LoansScreen, AnOpenEndedLoanHasCollectionSettingsAsADatedOne) {
    ScopedClock clock(at("10/03/2015 10:00:00"));
    open();
    choosePerson(QStringLiteral("ana"));
    chooseThing(QStringLiteral("Livro"));
    screen->cbbTermo->setCurrentText(TEmprestimo::Indeterminado());
    // With no set end the conditions tab stays visible but the count of reminders is disabled.
    // Switching the term to "Dias" enables it again.
    EXPECT_TRUE(screen->pgcCondicoes->isTabVisible(1));
    EXPECT_FALSE(screen->spnVezes->isEnabled());  // its reminders are on days 30, 45 and 60
    screen->chkCobrarAuto->setChecked(true);
    screen->chkPorEmail->setChecked(true);
    screen->mmoTexto->setPlainText(QStringLiteral("Oi {nome}, o {coisa} está com você há tempo."));
    screen->Salvar();
    const TEmprestimo* e = loanOf(QStringLiteral("Livro"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->p_CobraQuando(), TEmprestimo::Indeterminado());
    // The automatic e-mail settings, Ana's address and the text are all stored, just as on a loan
    // with a date.
    EXPECT_TRUE(e->p_CobraAuto());
    EXPECT_TRUE(e->p_CobraEmail());
    EXPECT_EQ(e->p_Emails(), QStringList{"ana@teste.local"});
    EXPECT_EQ(e->p_CobraEmailText(),
              QStringList{QStringLiteral("Oi {nome}, o {coisa} está com você há tempo.")});
    screen->cbbTermo->setCurrentText(TEmprestimo::Dias());
    EXPECT_TRUE(screen->spnVezes->isEnabled());
}
