// The loans screen opens from the dashboard of the real main window into "Principal".
#include "Clock.h"
#include "DashboardScreen.h"
#include "DockArea.h"
#include "Globals.h"
#include "LendingMainWindow.h"
#include "Loans.h"
#include "LoansScreen.h"
#include "LocaleText.h"
#include "PeopleScreen.h"
#include "Questions.h"
#include "Registers.h"
#include "ShellMachine.h"
#include "ThingsScreen.h"
#include "WindowSessions.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using quillo::SignedIn;
using quillo::SignedInEmail;
using quillo::SignedInLogin;

namespace {
int LoansButtons(TfrmPrincipalA& aWindow) {
    TWinSessionManager* m = aWindow.sessionManager();
    if (m->FindSessionByName(QStringLiteral("Principal")) < 0) return -1;
    int n = 0;
    for (const auto& b : m->p_Session()->buttons()) n += b->p_Name() == "Emprestimos";
    return n;
}
}  // namespace

TEST(LoansWiring, TheDashboardsEmprestimosButtonDocksTheLoansScreenOnceForASignedInUser) {
    Machine m;
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    w.LockApp(false);
    auto* button = w.findChild<QPushButton*>(QStringLiteral("btnEmprestimos"));
    ASSERT_TRUE(button);
    const bool was = SignedIn;
    SignedIn = false;
    Questions::clearShownTexts();
    button->click();
    EXPECT_EQ(LoansButtons(w), 0);
    ASSERT_EQ(Questions::shownTexts().size(), 1);
    EXPECT_TRUE(Questions::shownTexts()[0].contains("Login"));
    EXPECT_FALSE(w.findChild<TfrmEmprestimos*>());

    SignedIn = true;
    button->click();
    w.OpenEmprestimos();
    EXPECT_EQ(LoansButtons(w), 1);
    const auto screens = w.findChildren<TfrmEmprestimos*>();
    ASSERT_EQ(screens.size(), 1);
    EXPECT_TRUE(screens[0]->isVisibleTo(&w));
    EXPECT_EQ(screens[0]->parentWidget(), static_cast<QWidget*>(w.DockPanelWorks));
    EXPECT_EQ(screens[0]->frameTopBasic->FrameTopTitle->text(), "Tervia System BR - Empréstimos");
    // Its link opens the people screen the same way the dashboard does.
    EXPECT_FALSE(w.findChild<TfrmPessoas*>());
    screens[0]->lnkPessoas->click();
    ASSERT_TRUE(w.findChild<TfrmPessoas*>());
    EXPECT_TRUE(w.findChild<TfrmPessoas*>()->isVisibleTo(&w));
    SignedIn = was;
}

namespace {
// The screen the user sees in the work area: the last one raised there.
QWidget* ScreenOnTop(TfrmPrincipalA& aWindow) {
    const QObjectList children = aWindow.DockPanelWorks->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (auto* screen = qobject_cast<TformBasic*>(*it); screen && screen->isVisibleTo(&aWindow))
            return screen;
    return nullptr;
}
}  // namespace

// The loans screen's links open the things or the people screen on "Cadastro"; a record saved
// there brings the loans screen back, with the new record in its drop-down.
TEST(LoansWiring, ItsLinksOpenTheRegistersOnCadastroAndASaveThereComesBackToTheLoans) {
    Machine m;
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    w.LockApp(false);
    SignedIn = true;
    SignedInLogin = QStringLiteral("marta");
    SignedInEmail = QStringLiteral("marta@exemplo.com.br");
    w.OpenEmprestimos();
    auto* loans = w.findChild<TfrmEmprestimos*>();
    ASSERT_TRUE(loans);

    loans->lnkPessoas->click();
    auto* people = w.findChild<TfrmPessoas*>();
    ASSERT_TRUE(people);
    EXPECT_EQ(ScreenOnTop(w), people);
    EXPECT_EQ(people->pgcPrincipal->currentWidget(), people->tabCadastro);
    EXPECT_TRUE(people->p_VoltarParaEmprestimo());
    people->MeRegistrar();
    people->edtNome->setText(QStringLiteral("Marta Reis"));
    people->AdicionarContato();
    people->Salvar();
    EXPECT_EQ(ScreenOnTop(w), loans);
    EXPECT_FALSE(people->p_VoltarParaEmprestimo());
    int marta = -1;
    for (int i = 0; i < loans->cbbPessoas->count(); ++i)
        if (loans->cbbPessoas->itemText(i).contains(QStringLiteral("marta"))) marta = i;
    ASSERT_GE(marta, 0);
    loans->cbbPessoas->setCurrentIndex(marta);
    loans->SelectPerson(marta);

    // The thing is saved with Ctrl+S, as people do: the loan form comes back as it was, with
    // the new thing chosen, and the same key does not save the half-filled loan.
    w.show();
    QApplication::setActiveWindow(&w);
    loans->lnkCoisas->click();
    auto* things = w.findChild<TfrmCoisas*>();
    ASSERT_TRUE(things);
    EXPECT_EQ(ScreenOnTop(w), things);
    EXPECT_EQ(things->pgcPaginas->currentWidget(), things->tabCadastro);
    EXPECT_TRUE(things->p_VoltarParaEmprestimo());
    things->edtID->setText(QStringLiteral("Furadeira"));
    things->edtID->setFocus();
    Questions::clearShownTexts();
    QTest::keyClick(things->edtID, Qt::Key_S, Qt::ControlModifier);
    QTest::qWait(50);
    EXPECT_EQ(ScreenOnTop(w), loans);
    EXPECT_FALSE(things->p_VoltarParaEmprestimo());
    EXPECT_EQ(loans->cbbCoisas->currentText(), QStringLiteral("Furadeira"));
    EXPECT_EQ(loans->cbbPessoas->currentIndex(), marta);
    EXPECT_EQ(loans->pgcMain->currentIndex(), 1);
    EXPECT_TRUE(loans->btnSalvar->isEnabled());
    EXPECT_EQ(Questions::shownTexts(), QStringList());
    EXPECT_EQ(w.registers()->emprestimos().p_Count(), 0);
    EXPECT_EQ(things->statusText(), QStringLiteral("Coisa salva: ") +
                                        things->cbxTipo->currentText() +
                                        QStringLiteral(" Furadeira"));
}

// A loan the overdue pass finds due joins the "Cobranças" list on screen at once, and the
// dashboard's "Emprestimos" then opens the loans screen on that page.
TEST(LoansWiring, TheOverduePassFillsTheCollectionsAndTheDashboardOpensTheLoansOnThem) {
    Machine m;
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    w.LockApp(false);
    SignedIn = true;
    SignedInLogin = QStringLiteral("marta");
    auto* button = w.findChild<QPushButton*>(QStringLiteral("btnEmprestimos"));
    ASSERT_TRUE(button && w.dashboard());
    button->click();
    auto* loans = w.findChild<TfrmEmprestimos*>();
    ASSERT_TRUE(loans);
    EXPECT_NE(loans->pgcMain->currentIndex(), 3);  // nothing to collect yet
    loans->ShowPage(QStringLiteral("Cobranças"));
    ASSERT_EQ(loans->grdCobrancas->rowCount(), 0);

    TEmprestimoManager& register_ = w.registers()->emprestimos();
    register_.EmprestimoIns();
    TEmprestimo& e = *register_.p_EmprestimoAtu();
    const QString today = quillo::ShortDateText(quillo::Today());
    e.set_p_Eu(QStringLiteral("marta\tMarta"));
    e.set_p_Quem(QStringLiteral("ana\tAna Lima"));
    e.set_p_OQ(QStringLiteral("Livro\tIracema"));
    e.set_p_DataCad(today);
    e.set_p_HoraCad(QStringLiteral("00:00:01"));
    e.set_p_CobraQuando(TEmprestimo::Dias());
    e.set_p_CobraQuandoTempo(QStringLiteral("3"));
    e.set_p_DataAtrazo(today);
    e.set_p_CobraHoraEnvio(QStringLiteral("00:00:00"));
    e.p_DatasCobranca() << today;
    const QString id = e.p_ID();
    w.dashboard()->service().RunPass(SignedInLogin);
    ASSERT_EQ(loans->grdCobrancas->rowCount(), 1);
    EXPECT_EQ(loans->grdCobrancas->item(0, 3)->text(), id);
    EXPECT_TRUE(loans->p_TemATRAZADO());

    loans->ShowPage(QStringLiteral("Menu"));
    button->click();
    EXPECT_EQ(loans->pgcMain->currentIndex(), 3);
}
