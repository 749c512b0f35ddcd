// TfrmPrincipal, the base main window that the lending program's window builds on: folders, log,
// crash flag, window sessions and geometry.
#pragma once

#include "Alert.h"
#include "Connectivity.h"
#include "CrashFlag.h"
#include "LeftBar.h"
#include "MainWindowFrame.h"
#include "WindowPlace.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QScrollArea;
class QSystemTrayIcon;
class QTabBar;
class QToolBar;
class QToolButton;
class GlobalHotKey;
class TConnectivityWatch;
class TDockArea;
class TIniManager;
class TSMTPConfig;
class TUserInfo;
class TWinButton;
class TWinSessionManager;
class TformSplash;
class TfrmAlert;
class TfrmLeftBar;

// Where the program keeps its folders, and what a run may use of the machine. Tests point
// the roots at temporary folders; empty roots take the platform's.
struct TShellOptions {
    QString Documents, Public, Common;
    // The machine's video capture devices (the app settings list them).
    std::function<QStringList()> Cameras;
    // Splash screens while starting and closing.
    bool ShowSplash = true;
};

class TfrmPrincipal : public QMainWindow, public TMainWindowFrame {
    Q_OBJECT
  public:
    explicit TfrmPrincipal(TShellOptions aOptions, QWidget* aParent = nullptr);
    ~TfrmPrincipal() override;

    // The base start-up sequence.
    virtual void FormCreate();

    int AddSession(const QString& aSession, const QString& aHint, int aImageIndex);
    TWinButton* AddSessionButton(const QString& aSession, const QString& aCaption,
                                 const QString& aHint, QWidget* aWinControl, QMenu* aMenu,
                                 bool aCanClose, bool aMinimized);
    bool ChangeButtonCaption(const QString& aSession, const QString& aOldCaption,
                             const QString& aNewCaption, const QString& aNewHint);
    virtual void IniRead();
    virtual void IniWrite();
    virtual void dockControlPanel();
    virtual void setLogado(bool aLogado);
    virtual void LockApp(bool aLock);
    void RestoreLastPosition();
    // The help page of the screen in use (F1, "Ajuda").
    QString CurrentHelpPage() const;
    void SetCrash(bool aCrashed);
    // The window-opened message of the session buttons.
    void WindowOpenedMessage(int aParam);
    // What the exception handler passes on: an operating-system error ends the program.
    void OnException(const QString& aText);

    const QString& p_CanClose() const { return FCanClose; }
    void set_p_CanClose(const QString& a) { FCanClose = a; }
    TIniManager* p_IniManager() const { return FIniPrinc.get(); }
    // The window's place and panel widths, as stored and remembered.
    const WindowPlace& place() const { return *FPlace; }
    bool p_Maximized() const { return FPlace->p_Maximized(); }
    QRect rememberedGeometry() const { return FPlace->remembered(); }
    TWinSessionManager* sessionManager() const { return FSessionManager.get(); }
    TfrmLeftBar* leftBar() const { return FLeftBar; }
    TfrmAlert* alerts() const { return FAlerts; }
    TConnectivityWatch* connectivity() const { return FConnectivity; }
    TSMTPConfig* smtp() const { return FSmtp.get(); }
    TUserInfo* userInfo() const { return FUserInfo.get(); }
    const TShellOptions& options() const { return FOptions; }

  protected:
    friend class ProgramEnd;
    void closeEvent(QCloseEvent* aEvent) override;
    void changeEvent(QEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
    // Opens "UserInfo.iniEx" once, for the base and the derived start-up alike.
    void OpenUserStore();
    // The base close steps; true when the window may close.
    bool BaseClose();
    virtual void OnMinimize() {}
    virtual void OnRestore() {}

    TShellOptions FOptions;
    std::unique_ptr<TCrashFlag> FIniCrash;
    std::unique_ptr<WindowPlace> FPlace;
    std::unique_ptr<TWinSessionManager> FSessionManager;
    QPointer<TfrmLeftBar> FLeftBar;
    QString FCanClose = QStringLiteral("No");
    QString FCPanel, FCPanelDesc;
    std::unique_ptr<TIniManager> FIniPrinc;
    bool FAdjusted = false;
    QPointer<TformSplash> FSplash;
    QPointer<TfrmAlert> FAlerts;
    QPointer<TConnectivityWatch> FConnectivity;
    QPointer<QWidget> FConexao;
    std::unique_ptr<TSMTPConfig> FSmtp;
    std::unique_ptr<TUserInfo> FUserInfo;
    GlobalHotKey* FHotKey = nullptr;
};
