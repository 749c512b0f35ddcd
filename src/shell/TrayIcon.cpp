/*
 * Puts a QSystemTrayIcon, owned by this object, in the tray with a context menu owned by the
 * window. The menu's two actions and a click or double-click on the icon run the callbacks given
 * at construction. show, notify and StowWindow each test tray availability first. Without a tray
 * the icon never shows, balloons are refused, and the close box minimises the window instead of
 * hiding it.
 */
#include "TrayIcon.h"

#include "Identity.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

TrayIcon::TrayIcon(QWidget* aWindow, std::function<void()> aRestore, std::function<void()> aExit)
    : QObject(aWindow) {
    jvTray1 = new QSystemTrayIcon(this);
    // The installed icon theme's first; the program's own copy when run from the build folder.
    jvTray1->setIcon(QIcon::fromTheme(
        QStringLiteral("br.com.tervia.Quillo-tray"),
        QIcon(QStringLiteral(":/icons/48x48/apps/br.com.tervia.Quillo-tray.png"))));
    jvTray1->setToolTip(quillo::AppTitle);
    // The menu is a child of the window, not of this object.
    pmTray = new QMenu(aWindow);
    actRestaurar = pmTray->addAction(QStringLiteral("Restaurar"));
    pmTray->addSeparator();
    actTrayFecharSair = pmTray->addAction(QStringLiteral("Fechar e Sair"));
    jvTray1->setContextMenu(pmTray);
    connect(actRestaurar, &QAction::triggered, this, aRestore);
    connect(actTrayFecharSair, &QAction::triggered, this, std::move(aExit));
    // aRestore is copied into this handler because it is also connected to "Restaurar"; aExit is
    // used only once, so it is moved. Trigger is a single click.
    connect(jvTray1, &QSystemTrayIcon::activated, this,
            [aRestore](QSystemTrayIcon::ActivationReason aReason) {
                if (aReason == QSystemTrayIcon::DoubleClick || aReason == QSystemTrayIcon::Trigger)
                    aRestore();
            });
}

bool TrayIcon::available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::show() {
    if (available()) jvTray1->show();
}

void TrayIcon::hide() {
    jvTray1->hide();
}

bool TrayIcon::notify(const QString& aTitle, const QString& aText) {
    // No balloon while the icon is hidden, whether hide() was called or there is no tray.
    if (!available() || !jvTray1->isVisible()) return false;
    jvTray1->showMessage(aTitle, aText, QSystemTrayIcon::Warning);
    return true;
}

void TrayIcon::StowWindow(QWidget& aWindow) {
    // A hidden window with no tray icon would have no way back, so it is only minimised.
    if (available())
        aWindow.hide();
    else
        aWindow.showMinimized();
}
