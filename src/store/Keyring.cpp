#include "Keyring.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <future>
#include <memory>

namespace quillo {
namespace {

// The service every entry of the program is filed under; the name tells the entries apart.
const QString kService = QStringLiteral("Quillo");
// A keyring that asks the user to unlock it may take a while; past this the password stays
// in the settings file instead.
constexpr std::chrono::seconds kAnswerTime{15};

// QtKeychain answers through the signals of jobs, which need a running event loop. A thread
// of its own gives them one, so a caller on the window thread waits without a nested loop
// in which its own timers and sockets would run.
class KeyringThread {
  public:
    KeyringThread() {
        FThread.setObjectName(QStringLiteral("keyring"));
        FContext.moveToThread(&FThread);
        FThread.start();
        // Stopped with the application: a thread still running at exit would abort it.
        qAddPostRoutine([] { Instance().stop(); });
    }
    static KeyringThread& Instance() {
        static auto* thread =
            new KeyringThread;  // never destroyed: a stuck job must not block exit
        return *thread;
    }
    QObject* context() { return &FContext; }
    bool running() const { return FThread.isRunning(); }
    void stop() {
        FThread.quit();
        FThread.wait(QDeadlineTimer(2000));
    }

  private:
    QThread FThread;
    QObject FContext;
};

// Bus calls of the lock check are local and answered at once by a running service.
constexpr int kBusTimeoutMs = 2000;

QDBusMessage BusCall(const QString& aService, const QString& aPath, const QString& aInterface,
                     const QString& aMethod, const QVariantList& aArguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(aService, aPath, aInterface, aMethod);
    call.setArguments(aArguments);
    call.setAutoStartService(false);  // starting a keyring daemon is what would ask to unlock
    return QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
}

// The Secret Service (gnome-keyring, KeePassXC, KWallet's bridge) files items in its default
// collection; a missing one would be created with a password prompt, as a locked one unlocked.
bool SecretServiceLocked(QString* aWhy) {
    const QString service = QStringLiteral("org.freedesktop.secrets");
    const QString root = QStringLiteral("/org/freedesktop/secrets");
    const QDBusMessage alias =
        BusCall(service, root, QStringLiteral("org.freedesktop.Secret.Service"),
                QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    if (alias.type() != QDBusMessage::ReplyMessage || alias.arguments().isEmpty())
        return false;  // an older service: its job gives the answer
    const QString collection = qvariant_cast<QDBusObjectPath>(alias.arguments().at(0)).path();
    if (collection.isEmpty() || collection == QLatin1String("/")) {
        *aWhy = QStringLiteral("o chaveiro do sistema não tem coleção padrão");
        return true;
    }
    const QDBusMessage locked =
        BusCall(service, collection, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"),
                {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    if (locked.type() != QDBusMessage::ReplyMessage || locked.arguments().isEmpty()) return false;
    if (!qvariant_cast<QDBusVariant>(locked.arguments().at(0)).variant().toBool()) return false;
    *aWhy = QStringLiteral("o chaveiro do sistema está trancado");
    return true;
}

// KWallet opens its wallet with a password prompt; a wallet already open answers at once.
bool WalletLocked(const QString& aService, QString* aWhy) {
    const QString path = QStringLiteral("/modules/kwalletd") + aService.right(1);
    const QString iface = QStringLiteral("org.kde.KWallet");
    const QDBusMessage wallet = BusCall(aService, path, iface, QStringLiteral("networkWallet"), {});
    if (wallet.type() != QDBusMessage::ReplyMessage || wallet.arguments().isEmpty()) return false;
    const QDBusMessage open =
        BusCall(aService, path, iface, QStringLiteral("isOpen"), {wallet.arguments().at(0)});
    if (open.type() != QDBusMessage::ReplyMessage || open.arguments().isEmpty()) return false;
    if (open.arguments().at(0).toBool()) return false;
    *aWhy = QStringLiteral("a carteira do KWallet está fechada");
    return true;
}

// Whether the keyring the job would use runs locked. Only running services are asked: one that
// is not running is started by the job as before, and a missing bus is the job's answer too.
bool KeyringLocked(QString* aWhy) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    auto runs = [&](const QString& aName) {
        const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(aName);
        return reply.isValid() && reply.value();
    };
    // On Plasma the keychain library uses KWallet itself; elsewhere the Secret Service.
    if (qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"))) {
        for (const QString& wallet :
             {QStringLiteral("org.kde.kwalletd6"), QStringLiteral("org.kde.kwalletd5")})
            if (runs(wallet)) return WalletLocked(wallet, aWhy);
    }
    if (runs(QStringLiteral("org.freedesktop.secrets"))) return SecretServiceLocked(aWhy);
    return false;
}

struct Outcome {
    QKeychain::Error error = QKeychain::OtherError;
    QString message;
    QString text;
};

template <class TJob, class TSetUp>
KeyringAnswer Run(const QString& aName, TSetUp aSetUp, QString* aText, QString* aError) {
    auto fail = [&](const QString& aWhy) {
        if (aError) *aError = aWhy;
        return KeyringAnswer::Unavailable;
    };
    if (!QCoreApplication::instance()) return fail(QStringLiteral("sem aplicação Qt"));
    KeyringThread& worker = KeyringThread::Instance();
    if (!worker.running()) return fail(QStringLiteral("o programa está terminando"));
    if (QString why; KeyringLocked(&why)) {
        if (aError) *aError = why;
        return KeyringAnswer::Locked;
    }
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> answer = promise->get_future();
    QMetaObject::invokeMethod(
        worker.context(),
        [promise, aName, aSetUp] {
            auto* job = new TJob(kService);
            job->setAutoDelete(true);
            job->setKey(aName);
            aSetUp(*job);
            QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job* aJob) {
                Outcome o;
                o.error = aJob->error();
                o.message = aJob->errorString();
                if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(aJob))
                    o.text = read->textData();
                promise->set_value(o);
            });
            job->start();
        },
        Qt::QueuedConnection);
    if (answer.wait_for(kAnswerTime) != std::future_status::ready)
        return fail(QStringLiteral("o chaveiro não respondeu em %1 s").arg(kAnswerTime.count()));
    const Outcome o = answer.get();
    if (o.error == QKeychain::NoError) {
        if (aText) *aText = o.text;
        return KeyringAnswer::Done;
    }
    if (o.error == QKeychain::EntryNotFound) return KeyringAnswer::NotFound;
    return fail(o.message.isEmpty() ? QStringLiteral("erro %1 do chaveiro").arg(int(o.error))
                                    : o.message);
}

}  // namespace

KeyringAnswer KeyringRead(const QString& aName, QString* aSecret, QString* aError) {
    return Run<QKeychain::ReadPasswordJob>(
        aName, [](QKeychain::ReadPasswordJob&) {}, aSecret, aError);
}

KeyringAnswer KeyringWrite(const QString& aName, const QString& aSecret, QString* aError) {
    return Run<QKeychain::WritePasswordJob>(
        aName, [aSecret](QKeychain::WritePasswordJob& aJob) { aJob.setTextData(aSecret); }, nullptr,
        aError);
}

KeyringAnswer KeyringRemove(const QString& aName, QString* aError) {
    return Run<QKeychain::DeletePasswordJob>(
        aName, [](QKeychain::DeletePasswordJob&) {}, nullptr, aError);
}

}  // namespace quillo
