// The lending screens open from the session "Principal" of the real main window.
#include "DockArea.h"
#include "Globals.h"
#include "LendingMainWindow.h"
#include "Questions.h"
#include "ShellMachine.h"
#include "ThingsScreen.h"
#include "WindowSessions.h"

#include <QAction>
#include <QPushButton>

#include <gtest/gtest.h>

using quillo::SignedIn;

namespace {
// The buttons of the session "Principal" with this caption.
int ButtonsNamed(TfrmPrincipalA& aWindow, const QString& aCaption) {
    TWinSessionManager* m = aWindow.sessionManager();
    if (m->FindSessionByName(QStringLiteral("Principal")) < 0) return -1;
    int n = 0;
    for (const auto& b : m->p_Session()->buttons()) n += b->p_Name() == aCaption;
    return n;
}
struct SignedInFor {
    explicit SignedInFor(bool a) : FWas(SignedIn) { SignedIn = a; }
    ~SignedInFor() { SignedIn = FWas; }
    bool FWas;
};
}  // namespace

TEST(LendingScreens, TheDashboardsCoisasButtonDocksTheThingsScreenOnceInPrincipal) {
    Machine m;
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    w.LockApp(false);  // as after the first-run wizard
    auto* btnCoisas = w.findChild<QPushButton*>(QStringLiteral("btnCoisas"));
    ASSERT_TRUE(btnCoisas);
    {
        // Nobody signed in: a word on signing in, and no screen.
        SignedInFor nobody(false);
        Questions::clearShownTexts();
        btnCoisas->click();
        EXPECT_EQ(ButtonsNamed(w, "Coisas"), 0);
        ASSERT_EQ(Questions::shownTexts().size(), 1);
        EXPECT_TRUE(Questions::shownTexts()[0].contains("Login"));
        EXPECT_FALSE(w.findChild<TfrmCoisas*>());
    }
    SignedInFor someone(true);
    btnCoisas->click();
    w.OpenCoisas();
    EXPECT_EQ(ButtonsNamed(w, "Coisas"), 1);
    const auto screens = w.findChildren<TfrmCoisas*>();
    ASSERT_EQ(screens.size(), 1);
    EXPECT_TRUE(screens[0]->isVisibleTo(&w));
    EXPECT_EQ(screens[0]->parentWidget(), static_cast<QWidget*>(w.DockPanelWorks));
    for (const auto& b : w.sessionManager()->p_Session()->buttons())
        if (b->p_Name() == "Coisas") {
            EXPECT_EQ(b->iButton()->toolTip(), "Controle de coisas");
            EXPECT_EQ(b->iForm(), static_cast<QWidget*>(screens[0]));
        }
}
