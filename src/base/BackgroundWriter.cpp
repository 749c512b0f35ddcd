/*
 * Queues file writes for one worker thread, started on first use, which replaces each file through
 * QSaveFile in the order its path was first queued. write adds or replaces the pending byte
 * producer of a cleaned path under one mutex. run takes paths off FOrder, makes and writes the
 * bytes with the lock released, then records success or failure and wakes any waiters. wait blocks
 * on FWritten until the asked path, or the whole queue, is done. Failure texts gather in FFailures
 * and are logged only on the application's thread, by the next write or wait there, or by a call
 * queued to it.
 */
#include "BackgroundWriter.h"

#include "Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quillo {
namespace {

class Writer {
  public:
    ~Writer() {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FStop = true;
        }
        FQueued.notify_all();
        // What is queued is still written: the program ends without losing a save.
        if (FThread.joinable()) FThread.join();
    }

    void write(const QString& aPath, std::function<QByteArray()> aBytes) {
        reportFailures();
        const QString path = QDir::cleanPath(aPath);
        {
            std::lock_guard<std::mutex> lock(FLock);
            // The thread starts with the first write, not in the constructor, so a program that
            // never writes never starts it.
            if (!FThread.joinable()) FThread = std::thread([this] { run(); });
            // A path still pending keeps its place in FOrder and its single count in FOutstanding,
            // and only its producer is replaced: three quick saves of one file before the worker
            // takes it give one write, of the last bytes.
            auto pending = FPending.find(path);
            if (pending != FPending.end()) {
                *pending = std::move(aBytes);
            } else {
                FPending.insert(path, std::move(aBytes));
                FOrder.push_back(path);
                FOutstanding.fetch_add(1);
            }
        }
        FQueued.notify_one();
    }

    bool wait(const QString& aPath) {
        // Cleaned as in write, so a wait for "a//b.txt" matches the entry queued as "a/b.txt".
        const QString path = aPath.isEmpty() ? QString() : QDir::cleanPath(aPath);
        bool written;
        {
            std::unique_lock<std::mutex> lock(FLock);
            if (FOutstanding.load() > 0)
                FWritten.wait(lock, [&] {
                    // FWriting is checked as well as FPending because run takes the entry out of
                    // FPending before writing it; without that check a wait would return while the
                    // file is still being written.
                    return path.isEmpty() ? FOrder.empty() && FWriting.isEmpty()
                                          : !FPending.contains(path) && FWriting != path;
                });
            // FFailed keeps a failed path until a later write of it succeeds, so the answer
            // reflects the latest write even when that write ended before this wait began.
            written = path.isEmpty() ? FFailed.isEmpty() : !FFailed.contains(path);
        }
        reportFailures();
        return written;
    }

  private:
    void run() {
        std::unique_lock<std::mutex> lock(FLock);
        for (;;) {
            // After FStop the loop still drains FOrder and returns only once it is empty, which is
            // how the destructor's join gets everything queued written.
            FQueued.wait(lock, [this] { return FStop || !FOrder.empty(); });
            if (FOrder.empty()) return;
            FWriting = FOrder.front();
            FOrder.pop_front();
            // take removes the producer, so a write of this path queued while it is being written
            // becomes a new entry and is written again afterwards.
            const std::function<QByteArray()> produce = FPending.take(FWriting);
            // Unlocked while the bytes are made and written, so the window's thread can keep
            // queuing writes meanwhile.
            lock.unlock();
            const QByteArray bytes = produce();
            QString error;
            QSaveFile file(FWriting);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
                file.write(bytes) != bytes.size() || !file.commit())
                error = file.errorString();
            lock.lock();
            // Until a later write of the file succeeds, its save has failed.
            if (error.isEmpty())
                FFailed.remove(FWriting);
            else
                FFailed.insert(FWriting);
            if (!error.isEmpty()) {
                FFailures << FWriting + QStringLiteral(": não gravado: ") + error;
                // Logged on the application's thread, which owns the log's context.
                if (QCoreApplication* app = QCoreApplication::instance())
                    QMetaObject::invokeMethod(
                        app, [this] { reportFailures(); }, Qt::QueuedConnection);
            }
            FWriting.clear();
            // FOutstanding drops only after FWriting is cleared, both under the lock, so a waiter
            // woken here sees both changes.
            FOutstanding.fetch_sub(1);
            FWritten.notify_all();
        }
    }

    // On the application's thread (or without one) only: the log's context belongs to it.
    void reportFailures() {
        // On a worker thread this returns at once, leaving the texts in FFailures for the call
        // that run queues to the application's thread.
        if (QCoreApplication* app = QCoreApplication::instance();
            app && QThread::currentThread() != app->thread())
            return;
        QStringList failures;
        {
            std::lock_guard<std::mutex> lock(FLock);
            // Swapping under the lock and logging after it keeps the log writing outside the mutex
            // the worker needs.
            failures.swap(FFailures);
        }
        for (const QString& failure : failures) ExceptionHandler().set_iLogString(failure);
    }

    std::mutex FLock;
    std::condition_variable FQueued, FWritten;
    std::deque<QString> FOrder;  // files in the order their writes were first queued
    QHash<QString, std::function<QByteArray()>> FPending;  // file -> its newest bytes
    QString FWriting;
    QStringList FFailures;
    QSet<QString> FFailed;  // files whose latest write failed
    std::atomic<int> FOutstanding{0};
    bool FStop = false;
    std::thread FThread;
};

// A function-local static: created on first use and destroyed at program exit, when its destructor
// writes whatever is still queued.
Writer& TheWriter() {
    static Writer writer;
    return writer;
}

}  // namespace

void WriteInBackground(const QString& aPath, QByteArray aBytes) {
    TheWriter().write(aPath, [bytes = std::move(aBytes)] { return bytes; });
}

void WriteInBackground(const QString& aPath, std::function<QByteArray()> aProduce) {
    TheWriter().write(aPath, std::move(aProduce));
}

bool WaitForBackgroundWrites(const QString& aPath) {
    return TheWriter().wait(aPath);
}

}  // namespace quillo
