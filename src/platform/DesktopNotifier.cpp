/*
 * Sends desktop notifications over the session D-Bus, with an on/off switch read from an INI file
 * in the settings folder on every call. notify makes a blocking Notify call and records the id the
 * server returns. notifyOnce adds a file of keys, read before and written after a notification is
 * shown. listen connects the server's ActionInvoked signal, so onAction emits activated only for
 * ids this object recorded.
 */
#include "DesktopNotifier.h"

#include "Exceptions.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
}  // namespace

TDesktopNotifier::TDesktopNotifier(const QString& aSettingsFolder, QObject* aParent)
    : QObject(aParent), FFolder(aSettingsFolder) {}

bool TDesktopNotifier::enabled() const {
    const QString file = QDir(FFolder).filePath(QStringLiteral("Notificacoes.ini"));
    // A path for which NotARegularFile reports anything turns notifications off; a missing key
    // means on.
    if (!quillo::NotARegularFile(file).isEmpty()) return false;
    return QSettings(file, QSettings::IniFormat)
        .value(QStringLiteral("Notificacoes/Ativas"), true)
        .toBool();
}

void TDesktopNotifier::setEnabled(bool aOn) {
    QSettings ini(QDir(FFolder).filePath(QStringLiteral("Notificacoes.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Notificacoes/Ativas"), aOn);
    ini.sync();
}

bool TDesktopNotifier::notify(const QString& aTitle, const QString& aBody) {
    if (!enabled()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("br.com.tervia.Quillo"));
    // Urgency 1 is the specification's normal level.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // Arguments in the order Notify takes them: application name, 0 to replace nothing, icon,
    // summary, body, actions as id and label pairs, hints, and -1 for the server's own timeout.
    call << QStringLiteral("Quillo") << uint(0) << QStringLiteral("br.com.tervia.Quillo") << aTitle
         << aBody << QStringList{QStringLiteral("default"), QStringLiteral("Abrir o Quillo")}
         << hints << int(-1);
    // A server that hangs is no reason to wait: 2 s, and no introspection first.
    const QDBusReply<uint> id = bus.call(call, QDBus::Block, 2000);
    if (!id.isValid()) {
        // No notification server on this desktop is an answer, not a fault worth a log line.
        if (id.error().type() == QDBusError::ServiceUnknown) return false;
        quillo::ExceptionHandler().set_iLogString(
            QStringLiteral("Notificação não mostrada: %1").arg(id.error().message()));
        return false;
    }
    // The id lets onAction ignore other programs' notifications; the set grows for the object's
    // lifetime.
    FShown.insert(id.value());
    return true;
}

bool TDesktopNotifier::notifyOnce(const QString& aKey, const QString& aTitle,
                                  const QString& aBody) {
    if (!enabled()) return false;
    const QString file = QDir(FFolder).filePath(QStringLiteral("Notificacoes.enviadas"));
    QStringList keys;
    // An unreadable or irregular file starts from an empty key list.
    if (quillo::NotARegularFile(file).isEmpty()) quillo::ReadTextLines(file, keys);
    // The file keeps one key per line, so line breaks become spaces: "a\nb" is stored as "a b".
    const QString key = QString(aKey).replace(u'\n', u' ').replace(u'\r', u' ');
    if (keys.contains(key)) return false;
    // The key is recorded only after a notification was shown, so a failed one is tried again next
    // time.
    if (!notify(aTitle, aBody)) return false;
    keys << key;
    // The newest few hundred are enough to say "already told".
    if (keys.size() > 500) keys = keys.mid(keys.size() - 500);
    quillo::WriteTextLines(file, keys);
    return true;
}

// Without this call, activated is never emitted.
void TDesktopNotifier::listen() {
    QDBusConnection::sessionBus().connect(kService, kPath, kService,
                                          QStringLiteral("ActionInvoked"), this,
                                          SLOT(onAction(uint, QString)));
}

void TDesktopNotifier::onAction(uint aId, const QString& aAction) {
    if (!FShown.contains(aId)) return;  // another program's notification
    if (aAction == QLatin1String("default")) Q_EMIT activated();
}
