/*
 * Manages a tab bar of sessions. Each session holds screens, and each screen is a TWinButton shown
 * as a toolbar action plus a menu entry. TWinSessionManager owns the sessions and tracks the
 * current one in FSession, which FindSessionByName sets as a side effect and several methods then
 * use. Each TWinSession owns its buttons, and each button points at its screen widget. Selecting a
 * tab hides every screen, then shows that session's buttons and its last-opened screen. Clicking a
 * button hides every other screen and toggles its own. Closing a tab moves the session into the
 * hidden-sessions menu and selects a neighbour.
 */
#include "WindowSessions.h"

#include "BaseScreen.h"
#include "Questions.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolBar>
#include <QWidget>

// ---- TWinButton ------------------------------------------------------------------------

TWinButton::TWinButton(TWinSessionManager* aManager, QToolBar* aToolBar, QMenu* aMenu, int aIndex)
    : FManager(aManager), FToolBar(aToolBar), FMenu(aMenu), FIndex(aIndex), FTag(aIndex) {}

// Deleting the actions also removes them from the toolbar and the menu; the screen is closed here
// but not deleted.
TWinButton::~TWinButton() {
    delete FButton;  // takes the tool button off the bar
    delete FMenuItem;
    // A screen that fails to close must not stop the release of the others.
    try {
        if (FWinControl) FWinControl->close();
    } catch (...) {
    }
}

// Creates two actions, one for the toolbar and one for the menu, and both run Click. ButtonAdd
// calls this before AssignControl, so the final showScreen has no screen yet; ButtonAdd's own Show
// shows it afterwards.
void TWinButton::Add(const QString& aCaption, const QString& aHint, const QString& aTagIndex) {
    FName = aCaption;
    FTagIndex = aTagIndex;
    FButton = new QAction(aCaption, FToolBar);
    FButton->setToolTip(aHint);
    FButton->setStatusTip(aHint);
    if (FToolBar) FToolBar->addAction(FButton);
    // These handlers have no context object; they stay valid because both actions are deleted
    // together with the button.
    QObject::connect(FButton, &QAction::triggered, [this] { Click(); });
    FMenuItem = new QAction(aCaption, FMenu);
    FMenuItem->setToolTip(aHint);
    FMenuItem->setStatusTip(aHint);
    if (FMenu) FMenu->addAction(FMenuItem);
    QObject::connect(FMenuItem, &QAction::triggered, [this] { Click(); });
    FButton->setVisible(true);
    FMenuItem->setVisible(true);
    showScreen();
}

// The first descendant whose name contains "frameTopBasic" is the only strip searched. The search
// stops after that strip whether or not a close box was found in it. FButton is the connection's
// context, so the link goes away when the action is deleted.
void TWinButton::AssignControl(QWidget* aWinControl) {
    FWinControl = aWinControl;
    if (!aWinControl) return;
    // The close box is found by name, so any screen with the basic title strip takes part.
    for (QWidget* strip : aWinControl->findChildren<QWidget*>()) {
        if (!strip->objectName().contains(QLatin1String("frameTopBasic"))) continue;
        for (QAbstractButton* box : strip->findChildren<QAbstractButton*>()) {
            if (!box->objectName().contains(QLatin1String("btnCloseForm"))) continue;
            QObject::connect(box, &QAbstractButton::clicked, FButton, [this] { CloseBox(); });
            return;
        }
        return;
    }
}

void TWinButton::showScreen() {
    try {
        if (FWinControl) {
            FWinControl->show();
            FWinControl->raise();
        }
    } catch (...) {
    }
}

void TWinButton::hideScreen() {
    try {
        if (FWinControl) FWinControl->hide();
    } catch (...) {
    }
}

// Show also clears FRemoved, so a closed button shown again counts as live. aWindowShow chooses
// between maximised with the screen shown and minimised with it hidden.
void TWinButton::Show(bool aShow, bool aWindowShow) {
    if (FButton) FButton->setVisible(aShow);
    if (FMenuItem) FMenuItem->setVisible(aShow);
    FRemoved = false;
    if (aWindowShow) {
        FWinState = winMaximized;
        showScreen();
    } else {
        hideScreen();
        FWinState = winMinimized;
    }
}

// Hide takes only the toolbar action away; the menu entry stays visible.
void TWinButton::Hide() {
    if (FButton) FButton->setVisible(false);
    hideScreen();
    FWinState = winHided;
    FRemoved = false;
}

// A closed button stays in its session's list but is skipped by ShowButtons and HideAll. ButtonAdd
// with the same caption finds it and shows it again.
void TWinButton::CloseThis() {
    if (FButton) FButton->setVisible(false);
    if (FMenuItem) FMenuItem->setVisible(false);
    FWinState = winClosed;
    FRemoved = true;
    hideScreen();
    try {
        if (FWinControl) FWinControl->close();
    } catch (...) {
    }
}

void TWinButton::ChangeCaption(const QString& aNewCaption, const QString& aNewHint) {
    FName = aNewCaption;
    for (QAction* a : {FButton, FMenuItem}) {
        if (!a) continue;
        a->setText(aNewCaption);
        a->setToolTip(aNewHint);
        a->setStatusTip(aNewHint);
    }
}

void TWinButton::BringForward() {
    // A screen that is not maximised is shown and becomes maximised. An already maximised one is
    // only raised and becomes winFront. Either way the callback reports the index, and the session
    // uses it to track the last-opened screen.
    if (FWinState != winMaximized) {
        showScreen();
        FWinState = winMaximized;
    } else {
        if (FWinControl) FWinControl->raise();
        FWinState = winFront;
    }
    if (FOnButtonOpen) FOnButtonOpen(FIndex);
}

void TWinButton::Click() {
    // Every screen whose "session.position" tag index differs from this one's is hidden and marked
    // minimised, in every session, before the manager is told.
    for (const auto& session : FManager->sessions())
        for (const auto& button : session->buttons())
            if (button->iTagIndex() != FTagIndex) {
                button->hideScreen();
                button->FWinState = winMinimized;
            }
    FManager->sendWindowOpened(FTag);
    // While FFirstClick is set, a click always brings the screen forward instead of toggling it;
    // WindowOpened sets the flag again on other buttons.
    if (FFirstClick) {
        BringForward();
        FFirstClick = false;
        return;
    }
    // Later clicks toggle: a shown screen hides, a hidden one comes forward, and a closed one
    // stays as it is.
    switch (FWinState) {
        case winMaximized:
        case winFront:
            hideScreen();
            FWinState = winMinimized;
            break;
        case winMinimized:
        case winHided:
            BringForward();
            break;
        case winClosed:
            break;
    }
}

void TWinButton::CloseBox() {
    // A screen that may not close is only minimised. Otherwise it closes at once, unless it is a
    // TformBasic whose status is not aOK; then the user is asked first.
    if (!FCanClose) {
        hideScreen();
        FWinState = winMinimized;
        return;
    }
    auto* basic = qobject_cast<TformBasic*>(FWinControl.data());
    const bool saved = !basic || basic->p_BasicFrmStatus() == aOK;
    if (saved ||
        Questions::AskYesNo(FWinControl, QStringLiteral("Confirmação"),
                            QStringLiteral("Esta janela ainda não foi salva. Fechar assim mesmo?")))
        CloseThis();
}

// ---- TWinSession -----------------------------------------------------------------------

TWinSession::TWinSession(TWinSessionManager* aManager, QTabBar* aTabBar, QToolBar* aToolBar,
                         QMenu* aMenu, int aTagIndex, QMenu* aDropDownHiden, QMenu* aWinOpened)
    : FManager(aManager),
      FTabBar(aTabBar),
      FToolBar(aToolBar),
      FMenu(aMenu),
      FTagIndex(aTagIndex),
      FDropDownHiden(aDropDownHiden),
      FWinOpened(aWinOpened) {}

TWinSession::~TWinSession() {
    // Clearing the list first destroys each button, which deletes its actions and closes its
    // screen, before the hidden-sessions entry is deleted.
    FSessionButtons.clear();
    delete FMenuItem;
}

int TWinSession::tabIndex() const {
    // The tab is found by the tag stored as its data, not by its position; -1 when there is no bar
    // or no matching tab.
    if (!FTabBar) return -1;
    for (int i = 0; i < FTabBar->count(); ++i)
        if (FTabBar->tabData(i).toInt() == FTagIndex) return i;
    return -1;
}

bool TWinSession::tabVisible() const {
    const int tab = tabIndex();
    return tab >= 0 && FTabBar->isTabVisible(tab);
}

QString TWinSession::lastOpenedCaption() const {
    if (FLastOpened < 0 || FLastOpened >= int(FSessionButtons.size())) return {};
    return FSessionButtons[FLastOpened]->p_Name();
}

void TWinSession::Add(const QString& aName, const QString& aHint, int aImageIndex, int aStatus,
                      int aSIndex) {
    // Signals are blocked so that adding or showing the tab does not run TabSelected. When the tab
    // already exists, only status and index are updated and the tab is shown; name, hint and image
    // stay as they were.
    const QSignalBlocker block(FTabBar);
    FSIndex = aSIndex;
    FStatus = aStatus;
    const int existing = tabIndex();
    if (existing >= 0) {
        FTabBar->setTabVisible(existing, true);
        return;
    }
    FName = aName;
    FHint = aHint;
    FImageIndex = aImageIndex;
    const int tab = FTabBar->addTab(aName);
    FTabBar->setTabToolTip(tab, aHint);
    FTabBar->setTabData(tab, FTagIndex);
    // A new tab starts hidden, and the session starts marked empty; Show makes the tab visible.
    FTabBar->setTabVisible(tab, false);
    FSessionStates.add(ssEmpty);
    FSessionStates.remove(ssContent);
    // The hidden-sessions entry is made only once and starts invisible; TabClosed shows it and
    // ShowHiddenSession hides it again.
    if (!FMenuItem) {
        FMenuItem = new QAction(aName, FDropDownHiden);
        FMenuItem->setToolTip(aHint);
        FMenuItem->setStatusTip(aHint);
        FMenuItem->setVisible(false);
        if (FDropDownHiden) FDropDownHiden->addAction(FMenuItem);
        QObject::connect(FMenuItem, &QAction::triggered, FManager,
                         [this] { FManager->ShowHiddenSession(this); });
    }
}

void TWinSession::ShowButtons(bool aShow, bool aWindowShow) {
    // Closed buttons are skipped. The showing flags change only when aShow is true.
    for (const auto& button : FSessionButtons)
        if (!button->Removed()) button->Show(aShow, aWindowShow);
    if (aShow) {
        FSessionStates.add(ssShowing);
        FSessionStates.remove(ssHided);
        FSessionStates.remove(ssClosed);
    }
}

void TWinSession::ShowWindow(const QString& aName, bool aShow) {
    // Every button with that caption is shown, not only the first.
    for (const auto& button : FSessionButtons)
        if (button->p_Name() == aName) button->Show(aShow, true);
}

void TWinSession::Show(bool aShow) {
    const int tab = tabIndex();
    {
        const QSignalBlocker block(FTabBar);
        // The tab's visibility changes with signals blocked. Hiding also hides all the session's
        // buttons and screens, while showing goes on to select the session.
        if (tab >= 0) FTabBar->setTabVisible(tab, aShow);
    }
    if (!aShow) {
        ShowButtons(false, false);
        return;
    }
    FSessionStates.add(ssShowing);
    FSessionStates.remove(ssHided);
    FSessionStates.remove(ssClosed);
    Select();
}

void TWinSession::Select() {
    // TabSelected hides every session's screens and makes this tab current. ShowButtons(true,
    // true) then shows all of this session's screens.
    FManager->TabSelected(tabIndex());
    ShowButtons(true, true);
    // Every screen of the session is shown; the one opened last stays in front.
    if (FLastOpened >= 0 && FLastOpened < int(FSessionButtons.size()))
        if (QWidget* front = FSessionButtons[FLastOpened]->iForm()) front->raise();
}

void TWinSession::CloseAll(TCloseActionWS aAction) {
    FAction = aAction;
    // With acClose the buttons are dropped first, destroying them and closing their screens, so
    // the loop that follows only hides buttons for the other actions.
    if (aAction == acClose) {
        FSessionButtons.clear();
        FSBIndex = -1;
        FLastOpened = -1;
        FSessionStates.add(ssEmpty);
        FSessionStates.remove(ssContent);
    }
    for (const auto& button : FSessionButtons) button->Hide();
    Show(false);
    FSessionStates.add(ssHided);
    FSessionStates.remove(ssShowing);
}

TWinButton* TWinSession::ButtonAdd(const QString& aCaption, const QString& aHint,
                                   QWidget* aWinControl, QMenu* aMenu, bool aCanClose,
                                   bool aMinimized) {
    // A caption already present is not added again. That button is shown, even if it was closed,
    // and returned, and the remaining arguments are ignored.
    for (const auto& button : FSessionButtons)
        if (button->p_Name() == aCaption) {
            button->Show(true, true);
            return button.get();
        }
    const int position = int(FSessionButtons.size());
    // The button's position in the list becomes its index, its tag and the second half of its tag
    // index: the third button of session 3 gets "3.2", which Click compares to decide which
    // screens to hide.
    auto button =
        std::make_unique<TWinButton>(FManager, FToolBar, aMenu ? aMenu : FWinOpened, position);
    TWinButton* b = button.get();
    FSessionButtons.push_back(std::move(button));
    FSBIndex = position;
    b->Add(aCaption, aHint, QStringLiteral("%1.%2").arg(FTagIndex).arg(position));
    b->AssignControl(aWinControl);
    b->Show(true, true);
    b->set_p_Tag(position);
    b->set_iCanClose(aCanClose);
    // The session's last-opened index follows whichever button comes forward.
    b->set_iDoOnButtonOpen([this](int aIndex) { FLastOpened = aIndex; });
    FLastOpened = position;
    // A minimised button is first created shown, then its screen is hidden and it is marked
    // minimised, so a click brings it forward.
    if (aMinimized) {
        if (aWinControl) aWinControl->hide();
        b->set_p_WinState(winMinimized);
    }
    FSessionStates.add(ssContent);
    FSessionStates.remove(ssEmpty);
    return b;
}

bool TWinSession::ButtonChangeCaption(const QString& aOldCaption, const QString& aNewCaption,
                                      const QString& aNewHint) {
    // Only the first button with the old caption is renamed; false when none has it.
    for (const auto& button : FSessionButtons)
        if (button->p_Name() == aOldCaption) {
            button->ChangeCaption(aNewCaption, aNewHint);
            return true;
        }
    return false;
}

// ---- TWinSessionManager ----------------------------------------------------------------

TWinSessionManager::TWinSessionManager(QTabBar* aTabBar, QToolBar* aToolBar, QMenu* aDropDownHiden,
                                       QMenu* aWinOpened, QObject* aParent)
    : QObject(aParent),
      FTabBar(aTabBar),
      FToolBar(aToolBar),
      FDropDownHiden(aDropDownHiden),
      FWinOpened(aWinOpened) {
    // The tab bar's signals drive the manager; the destructor disconnects them before the sessions
    // are destroyed.
    connect(FTabBar, &QTabBar::currentChanged, this, &TWinSessionManager::TabSelected);
    connect(FTabBar, &QTabBar::tabCloseRequested, this, &TWinSessionManager::TabClosed);
}

TWinSessionManager::~TWinSessionManager() {
    if (FTabBar) FTabBar->disconnect(this);
    FSessions.clear();
}

void TWinSessionManager::HideAll() {
    // Hides the actions, menu entries and screens of every live button in every session, marking
    // each one minimised.
    for (const auto& session : FSessions)
        for (const auto& button : session->buttons())
            if (!button->Removed()) button->Show(false, false);
}

int TWinSessionManager::SessionAdd(const QString& aName, const QString& aHint, int aImageIndex) {
    // When the name already exists, FindSessionByName has set FSession, and that session is shown
    // again and its index returned. A new session gets the next tag (++FTagIndex), and its index
    // is its position in FSessions.
    const int found = FindSessionByName(aName);
    HideAll();
    if (found >= 0) {
        FSession->Show(true);
        return found;
    }
    auto session = std::make_unique<TWinSession>(this, FTabBar, FToolBar, FWinOpened, ++FTagIndex,
                                                 FDropDownHiden, FWinOpened);
    TWinSession* s = session.get();
    FSessions.push_back(std::move(session));
    FSIndex = int(FSessions.size()) - 1;
    s->Add(aName, aHint, aImageIndex, 0, 0);
    s->FSIndex = FSIndex;
    FSession = s;
    s->Show(true);
    return FSIndex;
}

int TWinSessionManager::FindSessionByName(const QString& aName) {
    for (size_t i = 0; i < FSessions.size(); ++i)
        if (FSessions[i]->SessionName().compare(aName, Qt::CaseInsensitive) == 0) {
            FSession = FSessions[i].get();
            return int(i);
        }
    return -1;
}

bool TWinSessionManager::OthersClosed(const QString& aName) const {
    // True when every other session is hidden; TabClosed uses this to keep the last visible tab
    // from closing.
    for (const auto& session : FSessions)
        if (session->SessionName().compare(aName, Qt::CaseInsensitive) != 0 &&
            !session->p_States().has(ssHided))
            return false;
    return true;
}

void TWinSessionManager::ButtonShow(const QString& aSession, const QString& aButtonCaption,
                                    bool aShow) {
    if (FindSessionByName(aSession) < 0) return;
    // Every button with the caption has its action and menu entry set to aShow, and its screen is
    // shown whatever aShow is.
    for (const auto& button : FSession->buttons())
        if (button->p_Name() == aButtonCaption) {
            if (button->iButton()) button->iButton()->setVisible(aShow);
            if (button->iMenuItem()) button->iMenuItem()->setVisible(aShow);
            if (QWidget* w = button->iForm()) w->show();
        }
}

TWinButton* TWinSessionManager::AddSessionButton(const QString& aSession, const QString& aCaption,
                                                 const QString& aHint, QWidget* aWinControl,
                                                 QMenu* aMenu, bool aCanClose, bool aMinimized) {
    // The search result is not checked: with no match, FSession is still the previous current
    // session and receives the button. It is null only when no session has been current yet.
    FindSessionByName(aSession);
    if (!FSession) return nullptr;
    return FSession->ButtonAdd(aCaption, aHint, aWinControl, aMenu, aCanClose, aMinimized);
}

bool TWinSessionManager::ChangeButtonCaption(const QString& aSession, const QString& aOldCaption,
                                             const QString& aNewCaption, const QString& aNewHint) {
    FindSessionByName(aSession);
    return FSession && FSession->ButtonChangeCaption(aOldCaption, aNewCaption, aNewHint);
}

void TWinSessionManager::sendWindowOpened(int aTag) {
    // A callback, when set, replaces the default handling in WindowOpened.
    if (FOnWindowOpened)
        FOnWindowOpened(aTag);
    else
        WindowOpened(aTag);
}

void TWinSessionManager::WindowOpened(int aParam) {
    // Tags are positions within a session, so a button in any session at the same position as
    // aParam keeps its state. Every other button is minimised and gets its first-click flag set
    // again.
    for (const auto& session : FSessions)
        for (const auto& button : session->buttons())
            if (button->p_Tag() < 0 || button->p_Tag() != aParam) {
                button->set_p_WinState(winMinimized);
                button->set_p_FirstClick(true);
            }
}

TWinSession* TWinSessionManager::sessionOfTab(int aTab) const {
    // The tab is matched to a session by its text, ignoring case, not by its tab data.
    if (aTab < 0 || aTab >= FTabBar->count()) return nullptr;
    const QString caption = FTabBar->tabText(aTab);
    for (const auto& session : FSessions)
        if (session->SessionName().compare(caption, Qt::CaseInsensitive) == 0) return session.get();
    return nullptr;
}

void TWinSessionManager::TabSelected(int aTab) {
    // Ignores -1, which means no current tab, and any change made while TabClosed is running.
    if (aTab < 0 || FClosingTab) return;
    // A failure here must not leave the bar half switched: the last selection stays.
    try {
        HideAll();
        TWinSession* session = sessionOfTab(aTab);
        if (!session) return;
        {
            // Blocking signals keeps setCurrentIndex from re-entering this method.
            const QSignalBlocker block(FTabBar);
            FTabBar->setCurrentIndex(aTab);
        }
        FSession = session;
        session->ShowButtons(true, false);
        // Only the last-opened screen is shown here, whereas Select goes on to show all of them.
        if (!session->buttons().empty()) session->ShowWindow(session->lastOpenedCaption(), true);
        // FAnterior holds the session index that TabClosed uses to pick a neighbour.
        FAnterior = session->p_SIndex();
    } catch (...) {
    }
}

void TWinSessionManager::TabClosed(int aTab) {
    TWinSession* session = sessionOfTab(aTab);
    // Refuses when this is the only session still visible. Calling Add again on an existing tab
    // only shows it; CloseAll then hides it while FClosingTab keeps TabSelected from reacting. The
    // session's entry appears in the hidden-sessions menu.
    if (!session || OthersClosed(session->SessionName())) return;
    FClosingTab = true;
    session->FAction = acHide;
    session->Add(session->SessionName(), session->SessionHint(), session->SessionImageIndex(), 0,
                 session->p_SIndex());
    session->CloseAll(acHide);
    session->ShowButtons(false, false);
    if (session->hiddenEntry()) session->hiddenEntry()->setVisible(true);
    FClosingTab = false;

    const int n = int(FSessions.size());
    const int p = FAnterior;
    // The neighbour comes from FAnterior: the last session picks the one before it, the first
    // picks the second, and any other picks the one before it. With four sessions, 3 gives 2, 0
    // gives 1 and 2 gives 1.
    int next = (p == n - 1) ? n - 2 : (p == 0 ? 1 : p - 1);
    // The neighbour may itself be hidden: take the nearest session still on the bar.
    if (next < 0 || next >= n || FSessions[next]->p_States().has(ssHided)) {
        next = -1;
        // The search widens step by step, trying p-1, p+1, p-2, p+2 and so on. The break leaves
        // only the inner loop, and the outer test stops once a session is found.
        for (int d = 1; d < n && next < 0; ++d)
            for (int c : {p - d, p + d})
                if (c >= 0 && c < n && !FSessions[c]->p_States().has(ssHided)) {
                    next = c;
                    break;
                }
    }
    // When every other session is hidden, nothing is selected.
    if (next >= 0) FSessions[next]->Select();
}

void TWinSessionManager::ShowHiddenSession(TWinSession* aSession) {
    // Undoes TabClosed: the tab comes back and is selected, the last-opened screen shows, and the
    // hidden-sessions entry disappears.
    HideAll();
    aSession->Show(true);
    if (!aSession->buttons().empty()) aSession->ShowWindow(aSession->lastOpenedCaption(), true);
    if (aSession->hiddenEntry()) aSession->hiddenEntry()->setVisible(false);
}
