// The people screen opens from the dashboard of the real main window, in the session
// "Principal", once, and only for a signed-in user.
#include "DockArea.h"
#include "Globals.h"
#include "LendingMainWindow.h"
#include "PeopleScreen.h"
#include "Questions.h"
#include "ShellMachine.h"
#include "SignInState.h"
#include "WindowSessions.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using quillo::SignedIn;
using quillo::SignedInEmail;
using quillo::SignedInLogin;

namespace {
// Counts the buttons captioned "Pessoas" in the "Principal" session, read through p_Session()
// after the lookup. It returns -1 when that session is missing, so a missing session fails
// differently from a missing button.
int PessoasButtons(TfrmPrincipalA& aWindow) {
    TWinSessionManager* m = aWindow.sessionManager();
    if (m->FindSessionByName(QStringLiteral("Principal")) < 0) return -1;
    int n = 0;
    // Each comparison adds 0 or 1, so a duplicated button shows as 2.
    for (const auto& b : m->p_Session()->buttons()) n += b->p_Name() == QStringLiteral("Pessoas");
    return n;
}
}  // namespace

TEST(PeopleWiring, TheDashboardsPessoasButtonDocksThePeopleScreenOnceForASignedInUser) {
    Machine m;
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    w.LockApp(false);
    auto* btnPessoas = w.findChild<QPushButton*>(QStringLiteral("btnPessoas"));
    ASSERT_TRUE(btnPessoas);
    // The sign-in globals are shared by every test in the process, so the flag is saved here and
    // restored at the end.
    const bool was = SignedIn;
    SignedIn = false;
    // Cleared so that exactly one message, the one from the refused click, is counted.
    Questions::clearShownTexts();
    btnPessoas->click();
    // The result is 0 rather than -1: the session exists, but a signed-out click adds no button.
    EXPECT_EQ(PessoasButtons(w), 0);
    ASSERT_EQ(Questions::shownTexts().size(), 1);
    EXPECT_TRUE(Questions::shownTexts()[0].contains("Login"));
    EXPECT_FALSE(w.findChild<TfrmPessoas*>());

    SignedIn = true;
    SignedInLogin = QStringLiteral("marta");
    SignedInEmail = QStringLiteral("marta@exemplo.com.br");
    // The click and the direct OpenPessoas call both open the screen, and the count of 1 shows
    // that the second opening does not dock a duplicate.
    btnPessoas->click();
    w.OpenPessoas();
    EXPECT_EQ(PessoasButtons(w), 1);
    const auto screens = w.findChildren<TfrmPessoas*>();
    ASSERT_EQ(screens.size(), 1);
    EXPECT_TRUE(screens[0]->isVisibleTo(&w));
    EXPECT_EQ(screens[0]->parentWidget(), static_cast<QWidget*>(w.DockPanelWorks));
    // The screen works on the program's registers and knows who is signed in.
    screens[0]->MeRegistrar();
    // After MeRegistrar the nickname field holds the signed-in login and the contact field holds
    // the email.
    EXPECT_EQ(screens[0]->edtApelido->text(), "marta");
    EXPECT_EQ(screens[0]->edtContatoID->text(), "marta@exemplo.com.br");
    SignedIn = was;
    SignedInLogin.clear();
    SignedInEmail.clear();
}
