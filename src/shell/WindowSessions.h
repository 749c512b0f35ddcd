// The window sessions of the main window's bottom strip: a tab per session, a button per docked
// screen, and the "Janelas Abertas" menu.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QTabBar;
class QToolBar;
class QWidget;
class TWinSessionManager;

enum TWinState { winMaximized, winMinimized, winHided, winClosed, winFront };
enum TWinAction { winMaximize, winMinimize, winHide };
enum TCloseActionWS { acClose, acHide };
enum TSessionState { ssShowing, ssClosed, ssHided, ssContent, ssEmpty };

class TSessionStates {
  public:
    bool has(TSessionState s) const { return FBits & (1u << s); }
    void add(TSessionState s) { FBits |= 1u << s; }
    void remove(TSessionState s) { FBits &= ~(1u << s); }

  private:
    unsigned FBits = 0;
};

// The button of one docked screen: a tool button on the button bar and an entry in the
// "Janelas Abertas" menu.
class TWinButton {
  public:
    TWinButton(TWinSessionManager* aManager, QToolBar* aToolBar, QMenu* aMenu, int aIndex);
    // Takes the button and the menu entry away and closes the screen.
    ~TWinButton();
    TWinButton(const TWinButton&) = delete;
    TWinButton& operator=(const TWinButton&) = delete;

    void Add(const QString& aCaption, const QString& aHint, const QString& aTagIndex);
    void AssignControl(QWidget* aWinControl);
    void Show(bool aShow, bool aWindowShow);
    void Hide();
    void CloseThis();
    void SetRemoved() { FRemoved = true; }
    void ChangeCaption(const QString& aNewCaption, const QString& aNewHint);
    // The click on the tool button or on the menu entry.
    void Click();
    // The close box of the screen's title strip.
    void CloseBox();
    // Shows the screen in front (first click, or a click on a hidden screen).
    void BringForward();

    int p_Tag() const { return FTag; }
    int ButtonIndex() const { return FIndex; }
    QAction* iButton() const { return FButton; }
    QAction* iMenuItem() const { return FMenuItem; }
    bool Removed() const { return FRemoved; }
    QWidget* iForm() const { return FWinControl; }
    const QString& iTagIndex() const { return FTagIndex; }
    bool iCanClose() const { return FCanClose; }
    void set_iCanClose(bool a) { FCanClose = a; }
    void set_iDoOnButtonOpen(std::function<void(int)> a) { FOnButtonOpen = std::move(a); }
    TWinState p_WinState() const { return FWinState; }
    void set_p_WinState(TWinState a) { FWinState = a; }
    bool p_FirstClick() const { return FFirstClick; }
    void set_p_FirstClick(bool a) { FFirstClick = a; }
    void set_p_Tag(int a) { FTag = a; }
    const QString& p_Name() const { return FName; }

  private:
    void showScreen();
    void hideScreen();

    TWinSessionManager* FManager;
    QToolBar* FToolBar;
    QMenu* FMenu;
    QAction* FButton = nullptr;
    QAction* FMenuItem = nullptr;
    QPointer<QWidget> FWinControl;
    TWinState FWinState = winMaximized;
    TWinAction FWinAction = winMaximize;
    QString FTagIndex;
    bool FRemoved = false;
    bool FCanClose = true;
    QString FName;
    int FIndex;
    std::function<void(int)> FOnButtonOpen;
    bool FFirstClick = true;
    int FTag = 0;
};

// One session: a tab of the session bar with the buttons of its screens.
class TWinSession {
  public:
    TWinSession(TWinSessionManager* aManager, QTabBar* aTabBar, QToolBar* aToolBar, QMenu* aMenu,
                int aTagIndex, QMenu* aDropDownHiden, QMenu* aWinOpened);
    ~TWinSession();
    TWinSession(const TWinSession&) = delete;
    TWinSession& operator=(const TWinSession&) = delete;

    void Add(const QString& aName, const QString& aHint, int aImageIndex, int aStatus, int aSIndex);
    void Show(bool aShow);
    void CloseAll(TCloseActionWS aAction);
    void ShowButtons(bool aShow, bool aWindowShow);
    void ShowWindow(const QString& aName, bool aShow);
    void Select();
    TWinButton* ButtonAdd(const QString& aCaption, const QString& aHint, QWidget* aWinControl,
                          QMenu* aMenu, bool aCanClose, bool aMinimized);
    bool ButtonChangeCaption(const QString& aOldCaption, const QString& aNewCaption,
                             const QString& aNewHint);

    const QString& SessionName() const { return FName; }
    const QString& SessionHint() const { return FHint; }
    int SessionImageIndex() const { return FImageIndex; }
    int SessionStatus() const { return FStatus; }
    int SessionTagIndex() const { return FTagIndex; }
    int p_SIndex() const { return FSIndex; }
    int p_LastOpened() const { return FLastOpened; }
    TCloseActionWS p_Action() const { return FAction; }
    const TSessionStates& p_States() const { return FSessionStates; }
    const std::vector<std::unique_ptr<TWinButton>>& buttons() const { return FSessionButtons; }
    QAction* hiddenEntry() const { return FMenuItem; }
    // The tab of this session in the session bar; -1 before Add.
    int tabIndex() const;
    bool tabVisible() const;
    QString lastOpenedCaption() const;

  private:
    friend class TWinSessionManager;
    TWinSessionManager* FManager;
    QTabBar* FTabBar;
    QToolBar* FToolBar;
    QMenu* FMenu;
    QString FName, FHint;
    int FImageIndex = 1;
    int FStatus = 0;
    int FTagIndex;
    TSessionStates FSessionStates;
    int FSIndex = 0;
    QMenu* FDropDownHiden;
    QMenu* FWinOpened;
    QAction* FMenuItem = nullptr;
    std::vector<std::unique_ptr<TWinButton>> FSessionButtons;
    int FSBIndex = -1;
    TCloseActionWS FAction = acHide;
    int FLastOpened = -1;
};

// The sessions of the main window's bottom strip.
class TWinSessionManager : public QObject {
    Q_OBJECT
  public:
    TWinSessionManager(QTabBar* aTabBar, QToolBar* aToolBar, QMenu* aDropDownHiden,
                       QMenu* aWinOpened, QObject* aParent = nullptr);
    ~TWinSessionManager() override;

    int SessionAdd(const QString& aName, const QString& aHint, int aImageIndex);
    int FindSessionByName(const QString& aName);
    bool OthersClosed(const QString& aName) const;
    void ButtonShow(const QString& aSession, const QString& aButtonCaption, bool aShow);

    // The main window's wrappers: the named session, or the current one when none has
    // that name.
    TWinButton* AddSessionButton(const QString& aSession, const QString& aCaption,
                                 const QString& aHint, QWidget* aWinControl, QMenu* aMenu,
                                 bool aCanClose, bool aMinimized);
    bool ChangeButtonCaption(const QString& aSession, const QString& aOldCaption,
                             const QString& aNewCaption, const QString& aNewHint);

    // The window-opened message: every button not at position aParam counts its next click
    // as a first one.
    void WindowOpened(int aParam);
    // Where a button sends the window-opened message (the main window); unset, the manager
    // takes it itself.
    void set_p_OnWindowOpened(std::function<void(int)> a) { FOnWindowOpened = std::move(a); }

    // The tab events of the session bar.
    void TabSelected(int aTab);
    void TabClosed(int aTab);
    // An entry of "Sessões escondidas" was clicked.
    void ShowHiddenSession(TWinSession* aSession);

    // Every session's buttons and screens hidden.
    void HideAll();

    TWinSession* p_Session() const { return FSession; }
    int p_Anterior() const { return FAnterior; }
    const std::vector<std::unique_ptr<TWinSession>>& sessions() const { return FSessions; }
    QTabBar* tabBar() const { return FTabBar; }

    // Called by the buttons.
    void sendWindowOpened(int aTag);

  private:
    TWinSession* sessionOfTab(int aTab) const;

    QTabBar* FTabBar;
    QToolBar* FToolBar;
    QMenu* FDropDownHiden;
    QMenu* FWinOpened;
    std::vector<std::unique_ptr<TWinSession>> FSessions;
    int FSIndex = -1;
    int FTagIndex = 0;
    TWinSession* FSession = nullptr;
    int FAnterior = 0;
    bool FClosingTab = false;
    std::function<void(int)> FOnWindowOpened;
};
