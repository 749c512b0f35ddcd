// The window sessions of the bottom strip, driven through real widgets.
#include "BaseScreen.h"
#include "LeftBar.h"
#include "Questions.h"
#include "TestSupport.h"
#include "WindowSessions.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {
struct Strip {
    QWidget window;
    QTabBar* tabs = new QTabBar(&window);
    QToolBar* bar = new QToolBar(&window);
    QMenu* hidden = new QMenu(&window);
    QMenu* opened = new QMenu(&window);
    QWidget* area = new QWidget(&window);
    TWinSessionManager manager{tabs, bar, hidden, opened};

    Strip() {
        tabs->setTabsClosable(true);
        Questions::setHeadless(true);
        window.show();
    }
    TformBasic* screen(const QString& aCaption) {
        auto* s = new TformBasic(area);
        s->setWindowTitle(aCaption);
        return s;
    }
    TWinSession* session(const QString& aName) {
        return manager.FindSessionByName(aName) >= 0 ? manager.p_Session() : nullptr;
    }
    int visibleTabs() const {
        int n = 0;
        for (int i = 0; i < tabs->count(); ++i) n += tabs->isTabVisible(i);
        return n;
    }
    QAction* hiddenEntry(const QString& aName) const {
        for (QAction* a : hidden->actions())
            if (a->text() == aName) return a;
        return nullptr;
    }
};
}  // namespace

TEST(Sessions, AddingFindsByNameWithoutCaseAndNeverDuplicates) {
    Strip s;
    EXPECT_EQ(s.manager.SessionAdd("Principal", "Sessão Principal", -1), 0);
    TformBasic* dash = s.screen("Apresentação");
    TWinButton* b = s.manager.AddSessionButton("principal", "Apresentação", "Tela de Boas Vindas",
                                               dash, nullptr, false, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->iTagIndex(), "1.0");
    EXPECT_EQ(s.manager.FindSessionByName("PRINCIPAL"), 0);
    EXPECT_EQ(s.manager.FindSessionByName("Outra"), -1);
    EXPECT_EQ(s.manager.p_Session()->SessionName(), "Principal");  // the current one stays

    // The same caption again only shows the existing button and screen.
    dash->hide();
    EXPECT_EQ(s.manager.AddSessionButton("Principal", "Apresentação", "x", s.screen("outra"),
                                         nullptr, false, false),
              b);
    EXPECT_EQ(s.session("Principal")->buttons().size(), 1u);
    EXPECT_TRUE(dash->isVisible());

    // Adding an existing session re-shows it; the second session gets number 2.
    EXPECT_EQ(s.manager.SessionAdd("Painel de Controle", "Sessão de configuração", -1), 1);
    EXPECT_EQ(s.manager.SessionAdd("painel de controle", "", -1), 1);
    EXPECT_EQ(s.manager.sessions().size(), 2u);
    EXPECT_EQ(s.tabs->count(), 2);
    TWinButton* a = s.manager.AddSessionButton("Painel de Controle", "Alertas", "h",
                                               s.screen("Alertas"), nullptr, false, true);
    EXPECT_EQ(a->iTagIndex(), "2.0");
    EXPECT_EQ(a->p_WinState(), winMinimized);
    EXPECT_FALSE(a->iForm()->isVisible());
    // Only the current session's buttons are on the bar.
    EXPECT_FALSE(b->iButton()->isVisible());
    EXPECT_TRUE(a->iButton()->isVisible());
    // An unknown session name falls back to the current session.
    EXPECT_EQ(
        s.manager
            .AddSessionButton("Nenhuma", "Sobre", "h", s.screen("Sobre"), nullptr, false, true)
            ->iTagIndex(),
        "2.1");
    EXPECT_TRUE(
        s.manager.ChangeButtonCaption("Painel de Controle", "Sobre", "Sobre o app", "dica"));
    EXPECT_EQ(s.session("Painel de Controle")->buttons()[1]->iButton()->text(), "Sobre o app");
}

TEST(Sessions, ClickingTheScreenInFrontHidesItAndClickingAgainBringsItBack) {
    Strip s;
    s.manager.SessionAdd("Principal", "", -1);
    TformBasic* one = s.screen("Um");
    TformBasic* two = s.screen("Dois");
    TWinButton* b1 = s.manager.AddSessionButton("Principal", "Um", "", one, nullptr, false, false);
    TWinButton* b2 = s.manager.AddSessionButton("Principal", "Dois", "", two, nullptr, false, true);
    ASSERT_TRUE(one->isVisible());

    struct Step {
        TWinButton* click;
        bool oneVisible, twoVisible;
        TWinState state;
    };
    // Each click of another button resets the first-click rule (the window-opened message).
    const Step steps[] = {
        {b1, true, false, winFront},       // first click on the shown screen: to the front
        {b1, false, false, winMinimized},  // second click hides it
        {b1, true, false, winMaximized},   // third brings it back
        {b2, false, true, winMaximized},   // another screen comes forward; the first hides
        {b1, true, false, winMaximized},   // first click again after the message
    };
    for (const Step& st : steps) {
        st.click->iButton()->trigger();
        EXPECT_EQ(one->isVisible(), st.oneVisible);
        EXPECT_EQ(two->isVisible(), st.twoVisible);
        EXPECT_EQ(st.click->p_WinState(), st.state);
    }
    // The "Janelas Abertas" entry does the same as the button.
    b2->iMenuItem()->trigger();
    EXPECT_TRUE(two->isVisible());
    EXPECT_FALSE(one->isVisible());
    EXPECT_EQ(s.session("Principal")->p_LastOpened(), 1);
    // The dashboard's message 99 makes every next click a first click.
    s.manager.WindowOpened(99);
    EXPECT_TRUE(b1->p_FirstClick());
    EXPECT_TRUE(b2->p_FirstClick());
}

TEST(Sessions, TheCloseBoxHidesOrClosesAfterAsking) {
    Strip s;
    s.manager.SessionAdd("Principal", "", -1);
    TformBasic* kept = s.screen("Fixa");
    TWinButton* b =
        s.manager.AddSessionButton("Principal", "Fixa", "", kept, nullptr, false, false);
    kept->frameTopBasic->btnCloseForm->click();
    EXPECT_FALSE(kept->isVisible());
    EXPECT_EQ(b->p_WinState(), winMinimized);
    EXPECT_TRUE(b->iButton()->isVisible());  // the button stays and brings it back
    b->iButton()->trigger();
    EXPECT_TRUE(kept->isVisible());

    TformBasic* unsaved = s.screen("Editando");
    TWinButton* c =
        s.manager.AddSessionButton("Principal", "Editando", "", unsaved, nullptr, true, false);
    Questions::clearShownTexts();
    Questions::setNextAnswer(false);
    unsaved->frameTopBasic->btnCloseForm->click();
    EXPECT_EQ(Questions::shownTexts(),
              QStringList{"Esta janela ainda não foi salva. Fechar assim mesmo?"});
    EXPECT_NE(c->p_WinState(), winClosed);
    Questions::setNextAnswer(true);
    unsaved->frameTopBasic->btnCloseForm->click();
    EXPECT_EQ(c->p_WinState(), winClosed);
    EXPECT_TRUE(c->Removed());
    EXPECT_FALSE(c->iButton()->isVisible());
    EXPECT_FALSE(unsaved->isVisible());

    // A saved screen closes without a question.
    TformBasic* saved = s.screen("Salva");
    saved->set_p_BasicFrmStatus(aOK);
    TWinButton* d =
        s.manager.AddSessionButton("Principal", "Salva", "", saved, nullptr, true, false);
    Questions::clearShownTexts();
    saved->frameTopBasic->btnCloseForm->click();
    EXPECT_EQ(d->p_WinState(), winClosed);
    EXPECT_TRUE(Questions::shownTexts().isEmpty());
}

TEST(Sessions, ClosingTabsHidesSessionsButNeverTheLastOne) {
    Strip s;
    for (const char* name : {"Principal", "Painel de Controle", "Terceira"}) {
        s.manager.SessionAdd(name, "", -1);
        s.manager.AddSessionButton(name, QString(name) + " tela", "", s.screen(name), nullptr,
                                   false, false);
    }
    ASSERT_EQ(s.visibleTabs(), 3);
    EXPECT_EQ(s.tabs->currentIndex(), 2);

    // Closing the first session's tab while it is selected selects the second.
    s.tabs->setCurrentIndex(0);
    EXPECT_EQ(s.manager.p_Anterior(), 0);
    Q_EMIT s.tabs->tabCloseRequested(0);
    EXPECT_FALSE(s.tabs->isTabVisible(0));
    EXPECT_TRUE(s.session("Principal")->p_States().has(ssHided));
    ASSERT_NE(s.hiddenEntry("Principal"), nullptr);
    EXPECT_TRUE(s.hiddenEntry("Principal")->isVisible());
    EXPECT_EQ(s.tabs->currentIndex(), 1);
    EXPECT_FALSE(s.session("Principal")->buttons()[0]->iForm()->isVisible());
    EXPECT_TRUE(s.session("Painel de Controle")->buttons()[0]->iForm()->isVisible());

    // The last selected (position 1 of 3) closes: position 0 is hidden, so its nearest
    // visible neighbour comes up.
    Q_EMIT s.tabs->tabCloseRequested(1);
    EXPECT_EQ(s.visibleTabs(), 1);
    EXPECT_EQ(s.tabs->currentIndex(), 2);
    // The last visible session cannot be hidden.
    Q_EMIT s.tabs->tabCloseRequested(2);
    EXPECT_TRUE(s.tabs->isTabVisible(2));
    EXPECT_FALSE(s.session("Terceira")->p_States().has(ssHided));

    // "Sessões escondidas" brings a session back with the screen it showed last.
    s.hiddenEntry("Principal")->trigger();
    EXPECT_TRUE(s.tabs->isTabVisible(0));
    EXPECT_FALSE(s.hiddenEntry("Principal")->isVisible());
    EXPECT_TRUE(s.session("Principal")->buttons()[0]->iForm()->isVisible());
    EXPECT_FALSE(s.session("Terceira")->buttons()[0]->iForm()->isVisible());
    EXPECT_TRUE(s.session("Principal")->p_States().has(ssShowing));
}

TEST(LeftBar, DocksEachNameOnceAndIgnoresUnknownNames) {
    QWidget panel;
    TfrmLeftBarA& bar = *new TfrmLeftBarA;  // the panel owns it once docked
    bar.MostraForm(&panel);
    int created = 0;
    QString mode;
    bar.setScreen(
        "Registro de usuário",
        [&](QWidget* aOwner) {
            ++created;
            return new QLabel("registro", aOwner);
        },
        [&](QWidget*, const QString& aParam) { mode = aParam; });

    bar.Docar("Login", "");
    bar.Docar("Login", "");
    EXPECT_EQ(bar.pgcUtilities->count(), 1);
    EXPECT_TRUE(bar.IsDocked("Login"));
    bar.Docar("Registro de usuário", "");
    bar.Docar("Registro de usuário", "Editar");
    EXPECT_EQ(created, 1);
    EXPECT_EQ(mode, "Editar");
    bar.Docar("Qualquer outra", "");
    EXPECT_EQ(bar.pgcUtilities->count(), 2);
    EXPECT_FALSE(bar.IsDocked("Qualquer outra"));

    bar.ShowTab("Login", false);
    EXPECT_FALSE(bar.pgcUtilities->isTabVisible(0));
    bar.ShowTab("Login", true);
    EXPECT_TRUE(bar.pgcUtilities->isTabVisible(0));
    EXPECT_EQ(bar.pgcUtilities->currentIndex(), 0);
}
