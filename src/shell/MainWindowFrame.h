// The parts of the main window that every screen lives in, built once.
#pragma once

class QAction;
class QDockWidget;
class QLabel;
class QMainWindow;
class QMenu;
class QScrollArea;
class QTabBar;
class QToolBar;
class QToolButton;
class TDockArea;

struct TMainWindowFrame {
    // The left panel's width at start: the sign-in and settings forms need room for their
    // labels and fields side by side.
    static constexpr int DockUtilWidthAtStart = 300;

    // Lays the parts out in aWindow.
    void BuildFrame(QMainWindow& aWindow);

    TDockArea* DockPanelWorks;
    QDockWidget* DockPanelUtils;
    QToolBar* DockPanelMenu;
    QDockWidget* DockWinControl;
    QTabBar* SessionBar;
    QToolBar* ButtonBar;
    QScrollArea* ButtonScroller;
    QToolButton *btnJanelasAbertas, *btnSessoesEscondidas;
    QMenu *popupOpenedWindows, *popupHidenSessions;
    QAction *actPainel, *actComeceAqui, *actSobre, *actAjuda, *actFecharSair;
    // Who is signed in, shown in the menu bar while someone is.
    QLabel* lblUsuario;

    // Shows lblUsuario in the menu bar.
    QAction* FUsuarioAction = nullptr;
};
