/*
 * Builds the fixed parts of the main window into a QMainWindow: a central TDockArea for work
 * screens, a left dock for the "Começe aqui" panel, a fixed top toolbar with the program's
 * actions, and a bottom strip. That strip holds the session tab bar, a sideways-scrolling button
 * bar and two drop-downs for opened windows and hidden sessions. BuildFrame is what sets the
 * frame's pointers, so anything that reads them has to run after it. Each drop-down keeps its
 * enabled state in step with its menu through a small filter object owned by the button.
 */
#include "MainWindowFrame.h"

#include "DockArea.h"
#include "ScreenFit.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using quillo::AvailableArea;

namespace {
// A drop-down whose menu has no visible entry would open onto nothing: it stays disabled
// until an entry shows (a hidden session, an opened window).
class EnabledWhileMenuHasEntries : public QObject {
  public:
    // Parenting the filter to the button ties its lifetime to the button. The first Update sets
    // the state for entries already in the menu, because the filter only hears later changes.
    EnabledWhileMenuHasEntries(QToolButton* aButton, QMenu* aMenu)
        : QObject(aButton), FButton(aButton) {
        aMenu->installEventFilter(this);
        Update(aMenu, nullptr);
    }
    // Returning false lets the menu still handle each action event itself; the filter only
    // watches.
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override {
        const QEvent::Type t = aEvent->type();
        if (t == QEvent::ActionAdded || t == QEvent::ActionChanged || t == QEvent::ActionRemoved)
            Update(static_cast<QMenu*>(aWatched), t == QEvent::ActionRemoved
                                                      ? static_cast<QActionEvent*>(aEvent)->action()
                                                      : nullptr);
        return false;
    }

  private:
    // The removed action is passed in and skipped, so it never counts, whether or not the menu
    // still lists it. For example, removing a menu's only visible entry leaves any false and
    // disables the button.
    void Update(QMenu* aMenu, QAction* aLeaving) {
        bool any = false;
        for (QAction* a : aMenu->actions()) any |= a != aLeaving && a->isVisible();
        FButton->setEnabled(any);
    }
    QToolButton* FButton;
};

// InstantPopup opens the menu on any press of the button; there is no separate default action to
// click.
QToolButton* DropDown(const QString& aText, QMenu* aMenu, QWidget* aParent) {
    auto* b = new QToolButton(aParent);
    b->setText(aText);
    b->setMenu(aMenu);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    new EnabledWhileMenuHasEntries(b, aMenu);
    return b;
}
}  // namespace

void TMainWindowFrame::BuildFrame(QMainWindow& aWindow) {
    aWindow.setDockOptions(QMainWindow::AnimatedDocks);

    DockPanelWorks = new TDockArea(&aWindow);
    DockPanelWorks->setMouseTracking(true);
    aWindow.setCentralWidget(DockPanelWorks);

    DockPanelUtils = new QDockWidget(QStringLiteral("Começe aqui"), &aWindow);
    // QMainWindow's state saving and restoring identify docks and toolbars by their object name.
    DockPanelUtils->setObjectName(QStringLiteral("DockPanelUtils"));
    DockPanelUtils->setAllowedAreas(Qt::LeftDockWidgetArea);
    DockPanelUtils->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable |
                                QDockWidget::DockWidgetMovable);
    auto* utils = new QWidget(DockPanelUtils);
    utils->setObjectName(QStringLiteral("DockPanelUtilsBody"));
    DockPanelUtils->setWidget(utils);
    // The dock has to be in the window before resizeDocks below can size it. The width is 27% of
    // the available width, kept within 300..380: 1200 px gives 324, 1000 px gives 270 raised to
    // 300, and 1600 px gives 432 cut to 380.
    aWindow.addDockWidget(Qt::LeftDockWidgetArea, DockPanelUtils);
    // Wider on a wide screen, so that folder paths in the settings show whole.
    aWindow.resizeDocks(
        {DockPanelUtils},
        {std::clamp(AvailableArea(&aWindow).width() * 27 / 100, DockUtilWidthAtStart, 380)},
        Qt::Horizontal);

    DockPanelMenu = new QToolBar(QStringLiteral("Menu"), &aWindow);
    DockPanelMenu->setObjectName(QStringLiteral("DockPanelMenu"));
    // The menu bar cannot be dragged away. Later, a stretching spacer pushes the user label and
    // "Fechar e Sair" to its right end.
    DockPanelMenu->setMovable(false);
    DockPanelMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    aWindow.addToolBar(Qt::TopToolBarArea, DockPanelMenu);
    actPainel =
        DockPanelMenu->addAction(aWindow.style()->standardIcon(QStyle::SP_FileDialogListView),
                                 QStringLiteral("Painel de Controle"));
    actPainel->setToolTip(QStringLiteral("Sessão de configuração"));
    // Reusing the dock's toggleViewAction means this button shows and hides the left panel, and
    // its checked state follows the dock. Only the text and icon are replaced.
    actComeceAqui = DockPanelUtils->toggleViewAction();
    actComeceAqui->setText(QStringLiteral("Começe aqui"));
    actComeceAqui->setIcon(aWindow.style()->standardIcon(QStyle::SP_ArrowRight));
    DockPanelMenu->addAction(actComeceAqui);
    // A screen reader's toggle of the box sets its state without clicking it, which the dock's
    // own action never hears: the panel follows the box itself.
    if (auto* box = qobject_cast<QAbstractButton*>(DockPanelMenu->widgetForAction(actComeceAqui)))
        QObject::connect(box, &QAbstractButton::toggled, DockPanelUtils, [this](bool aOn) {
            // It acts only when the dock's visibility differs from the box, so a toggle that came
            // from the dock's own action does not set it a second time.
            if (DockPanelUtils->isHidden() == aOn) DockPanelUtils->setVisible(aOn);
        });
    actSobre = DockPanelMenu->addAction(
        aWindow.style()->standardIcon(QStyle::SP_MessageBoxInformation), QStringLiteral("Sobre"));
    // F1 anywhere in the program: the help page of the screen in use.
    actAjuda = DockPanelMenu->addAction(aWindow.style()->standardIcon(QStyle::SP_DialogHelpButton),
                                        QStringLiteral("Ajuda"));
    actAjuda->setObjectName(QStringLiteral("actAjuda"));
    actAjuda->setShortcut(QKeySequence(Qt::Key_F1));
    // ApplicationShortcut lets F1 fire from any window of the application, not only while the main
    // window has focus.
    actAjuda->setShortcutContext(Qt::ApplicationShortcut);
    actAjuda->setToolTip(QStringLiteral("Ajuda desta tela (F1)"));
    auto* spacer = new QWidget(DockPanelMenu);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    DockPanelMenu->addWidget(spacer);
    lblUsuario = new QLabel(DockPanelMenu);
    lblUsuario->setObjectName(QStringLiteral("lblUsuario"));
    // addWidget returns the toolbar action standing for the label; hiding that action removes the
    // label's slot from the bar, so it is kept for showing later.
    FUsuarioAction = DockPanelMenu->addWidget(lblUsuario);
    FUsuarioAction->setVisible(false);
    actFecharSair =
        DockPanelMenu->addAction(aWindow.style()->standardIcon(QStyle::SP_DialogCloseButton),
                                 QStringLiteral("Fechar e Sair"));
    // Ctrl+Q is application-wide, like F1.
    actFecharSair->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    actFecharSair->setShortcutContext(Qt::ApplicationShortcut);
    DockWinControl = new QDockWidget(QStringLiteral("Controle de Janelas"), &aWindow);
    DockWinControl->setObjectName(QStringLiteral("DockWinControl"));
    // With no features and an empty title-bar widget, the bottom dock cannot be moved, floated or
    // closed, and it shows no title.
    DockWinControl->setFeatures(QDockWidget::NoDockWidgetFeatures);
    DockWinControl->setAllowedAreas(Qt::BottomDockWidgetArea);
    DockWinControl->setTitleBarWidget(new QWidget(DockWinControl));
    auto* strip = new QWidget(DockWinControl);
    strip->setObjectName(QStringLiteral("WinControlStrip"));
    auto* stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(4, 2, 4, 2);
    stripLayout->setSpacing(2);
    SessionBar = new QTabBar(strip);
    SessionBar->setObjectName(QStringLiteral("SessionBar"));
    SessionBar->setTabsClosable(true);
    SessionBar->setExpanding(false);
    SessionBar->setDocumentMode(true);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    // Window buttons scroll sideways in an area fixed at 34 px high with no vertical scroll bar,
    // so many buttons never make the strip taller.
    ButtonScroller = new QScrollArea(strip);
    ButtonScroller->setFrameShape(QFrame::NoFrame);
    ButtonScroller->setWidgetResizable(true);
    ButtonScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ButtonScroller->setFixedHeight(34);
    ButtonBar = new QToolBar(QStringLiteral("ButtonBar"), ButtonScroller);
    ButtonBar->setObjectName(QStringLiteral("ButtonBar"));
    ButtonBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ButtonScroller->setWidget(ButtonBar);
    // Both menus start empty, so the drop-downs built below begin disabled.
    popupOpenedWindows = new QMenu(&aWindow);
    popupOpenedWindows->setObjectName(QStringLiteral("popupOpenedWindows"));
    popupHidenSessions = new QMenu(&aWindow);
    popupHidenSessions->setObjectName(QStringLiteral("popupHidenSessions"));
    btnJanelasAbertas = DropDown(QStringLiteral("Janelas Abertas"), popupOpenedWindows, strip);
    btnSessoesEscondidas =
        DropDown(QStringLiteral("Sessões escondidas"), popupHidenSessions, strip);
    // Stretch 1 gives the scroller all spare width; the two drop-downs keep their own size at the
    // right.
    row->addWidget(ButtonScroller, 1);
    row->addWidget(btnJanelasAbertas);
    row->addWidget(btnSessoesEscondidas);
    stripLayout->addWidget(SessionBar);
    stripLayout->addLayout(row);
    DockWinControl->setWidget(strip);
    aWindow.addDockWidget(Qt::BottomDockWidgetArea, DockWinControl);
}
