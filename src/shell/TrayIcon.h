// The program's icon in the system tray: its menu brings the window back or ends the program,
// and it carries the balloons of the dashboard's news.
#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

class TrayIcon : public QObject {
    Q_OBJECT
  public:
    // aRestore runs on "Restaurar" and on a click of the icon; aExit on "Fechar e Sair".
    TrayIcon(QWidget* aWindow, std::function<void()> aRestore, std::function<void()> aExit);

    // Plain X servers have none, while QSystemTrayIcon::show() still claims success.
    static bool available();
    void show();
    void hide();
    // A balloon from the icon when the icon shows; false when it does not.
    bool notify(const QString& aTitle, const QString& aText);
    // The close box keeps the program running: in the tray, or minimised without one.
    static void StowWindow(QWidget& aWindow);
    QSystemTrayIcon* icon() const { return jvTray1; }

    QMenu* pmTray;
    QAction *actRestaurar, *actTrayFecharSair;

  private:
    QSystemTrayIcon* jvTray1;
};
