// The loans screen opens from the dashboard of the real main window into "Principal".
#include "DockArea.h"
#include "Globals.h"
#include "LendingMainWindow.h"
#include "LoansScreen.h"
#include "PeopleScreen.h"
#include "Questions.h"
#include "ShellMachine.h"
#include "WindowSessions.h"

#include <QPushButton>

#include <gtest/gtest.h>

using quillo::SignedIn;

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
