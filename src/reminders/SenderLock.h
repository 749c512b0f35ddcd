// One sender of reminders at a time: the lock that the program and quillo-remind take in the
// settings folder around an overdue pass, and the mark a pass leaves when it changed the
// registers, so that the other program reads them again before it sends.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QLockFile;

namespace quillo {

// "Lembretes.lock" in the settings folder. A lock left by a program that ended without
// releasing it (a crash, a kill) is taken over; a live holder is never timed out, however
// long its server takes.
class TSenderLock {
  public:
    explicit TSenderLock(const QString& aAppFolder);
    ~TSenderLock();
    TSenderLock(const TSenderLock&) = delete;
    TSenderLock& operator=(const TSenderLock&) = delete;

    // Takes the lock without waiting; false when another program holds it.
    bool tryLock();
    void unlock();
    bool isLocked() const;
    // Who holds the lock ("programa, processo N"), for the log line of a skipped pass.
    QString holder() const;
    const QString& fileName() const { return FFileName; }

  private:
    QString FFileName;
    std::unique_ptr<QLockFile> FLock;
};

// "Lembretes.marca" in the settings folder: a new text each time a pass of one program
// changed the registers, the quota calendar or the collection logs on disk.
class TRegistersMark {
  public:
    // Takes the mark there is now as seen: the registers were just read.
    explicit TRegistersMark(const QString& aAppFolder);

    // Another program left a mark since the registers were last read.
    bool changed() const { return read() != FSeen; }
    // The registers were read again: the mark there is now is seen.
    void seen() { FSeen = read(); }
    // Leaves a new mark, and takes it as seen.
    bool bump();

  private:
    QByteArray read() const;

    QString FFileName;
    QByteArray FSeen;
};

}  // namespace quillo
