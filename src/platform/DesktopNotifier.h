// Desktop notifications through org.freedesktop.Notifications (QtDBus): what the user must
// learn while the program is closed or hidden (a failed reminder, the pause after refused
// logins, a borrower's reply), from quillo-remind and from the program. A notification's
// default action opens the program at its dashboard. "Notificacoes.ini" turns them off.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class TDesktopNotifier : public QObject {
    Q_OBJECT
  public:
    explicit TDesktopNotifier(const QString& aSettingsFolder, QObject* aParent = nullptr);

    // [Notificacoes] Ativas in "Notificacoes.ini" (on unless set off).
    bool enabled() const;
    void setEnabled(bool aOn);
    // Shows it now; false when turned off or no notification server answered (within 2 s).
    bool notify(const QString& aTitle, const QString& aBody);
    // The same, once per aKey ever (a loan and its failure's reason): the keys shown are kept in
    // "Notificacoes.enviadas", shared by every program of the user.
    bool notifyOnce(const QString& aKey, const QString& aTitle, const QString& aBody);
    // Listens for the default action of the notifications this object shows (the program).
    void listen();

  Q_SIGNALS:
    // The user clicked one of this object's notifications.
    void activated();

  private Q_SLOTS:
    void onAction(uint aId, const QString& aAction);

  private:
    QString FFolder;
    QSet<uint> FShown;
};
