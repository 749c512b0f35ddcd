/*
 * Keeps one sender of reminders at a time and signals register changes between programs, using two
 * files in the settings folder. TSenderLock wraps a QLockFile, refuses to touch a path that is not
 * a regular file, and reports the holder's program and process. TRegistersMark remembers the mark
 * text it last read or wrote and compares it with the file's current text.
 */
#include "SenderLock.h"

#include "Clock.h"
#include "Exceptions.h"
#include "LocaleText.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>

namespace quillo {

namespace {
// Gives exactly one slash before aName, so "C:/dados" and "C:/dados/" both give
// "C:/dados/Lembretes.lock".
QString InFolder(const QString& aFolder, const char* aName) {
    return (aFolder.endsWith(u'/') ? aFolder : aFolder + u'/') + QLatin1String(aName);
}
}  // namespace

TSenderLock::TSenderLock(const QString& aAppFolder)
    : FFileName(InFolder(aAppFolder, "Lembretes.lock")),
      FLock(std::make_unique<QLockFile>(FFileName)) {
    // A pass against a slow server may hold the lock for minutes: only a holder that is
    // gone makes the lock stale.
    FLock->setStaleLockTime(0);
}

TSenderLock::~TSenderLock() = default;

bool TSenderLock::tryLock() {
    // Already held by this object: no second attempt on the file, so repeated calls in one pass
    // keep the one lock.
    if (FLock->isLocked()) return true;
    // Reading a FIFO in its place would hang while holding up every sender: no lock is taken.
    if (const QString problem = NotARegularFile(FFileName); !problem.isEmpty()) {
        ExceptionHandler().set_iLogString(problem + QStringLiteral(": envio não iniciado"));
        return false;
    }
    // A timeout of 0 makes one attempt and returns at once.
    return FLock->tryLock(0);
}

void TSenderLock::unlock() {
    if (FLock->isLocked()) FLock->unlock();
}

bool TSenderLock::isLocked() const {
    return FLock->isLocked();
}

QString TSenderLock::holder() const {
    // Same check as tryLock, so the lock info is never read from a non-regular file.
    if (const QString problem = NotARegularFile(FFileName); !problem.isEmpty()) return problem;
    qint64 pid = 0;
    QString host, app;
    // When the lock info cannot be read, the holder is reported as "desconhecido".
    if (!FLock->getLockInfo(&pid, &host, &app)) return QStringLiteral("desconhecido");
    // For example, app "quillo-remind" with pid 4120 gives "quillo-remind, processo 4120"; an
    // empty app name shows "?".
    return QStringLiteral("%1, processo %2")
        .arg(app.isEmpty() ? QStringLiteral("?") : app)
        .arg(pid);
}

TRegistersMark::TRegistersMark(const QString& aAppFolder)
    : FFileName(InFolder(aAppFolder, "Lembretes.marca")), FSeen(read()) {}

QByteArray TRegistersMark::read() const {
    QFile f(FFileName);
    // A missing or unreadable file reads as an empty mark.
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Only the first 256 bytes are compared, which is more than a bump's date, pid and 16 hex
    // digits take.
    return f.read(256);
}

bool TRegistersMark::bump() {
    const QDateTime at = Now();
    // The random 64-bit number, zero-padded to 16 hex digits, keeps two bumps by one process in
    // the same second distinct.
    const QByteArray text = (DateTimeText(at) + QStringLiteral(" %1 %2\r\n")
                                                    .arg(QCoreApplication::applicationPid())
                                                    .arg(QRandomGenerator::global()->generate64(),
                                                         16, 16, QLatin1Char('0')))
                                .toLatin1();
    // QSaveFile replaces the file only on commit, so readers see the old mark or the new one; on
    // any failure FSeen keeps the old text.
    QSaveFile f(FFileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || f.write(text) != text.size() ||
        !f.commit())
        return false;
    FSeen = text;
    return true;
}

}  // namespace quillo
