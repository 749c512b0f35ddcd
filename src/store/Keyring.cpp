#include "Keyring.h"

#include <QCoreApplication>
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
