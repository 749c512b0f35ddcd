/*
 * Keeps Crashed at 1 in Crash.ini while the program runs and at 0 after a clean shutdown, so that
 * startUp can tell whether the last run ended without its shutdown step.
 */
#include "CrashFlag.h"

#include "Exceptions.h"
#include "TextFile.h"

#include <QFile>
#include <QSettings>

TCrashFlag::TCrashFlag(const QString& aAppFolder)
    : FFile((aAppFolder.endsWith(u'/') ? aAppFolder : aAppFolder + u'/') +
            QStringLiteral("Crash.ini")) {}

bool TCrashFlag::startUp() {
    // A FIFO or a device in its place would hang the start: the flag is then not kept.
    if (const QString problem = quillo::NotARegularFile(FFile); !problem.isEmpty()) {
        FBroken = problem;
        quillo::ExceptionHandler().set_iLogString(problem +
                                                  QStringLiteral(": sinal de travamento ignorado"));
        return false;
    }
    const bool existed = QFile::exists(FFile);
    QSettings ini(FFile, QSettings::IniFormat);
    // First is 1 only when the file did not exist before this start.
    FFirst = !existed;
    ini.setValue(QStringLiteral("Crash/First"), FFirst ? 1 : 0);
    // An existing file without the Crashed key counts as a crash, because the default is 1; a new
    // file never does.
    const bool crashed = existed && ini.value(QStringLiteral("Crash/Crashed"), 1).toInt() == 1;
    ini.setValue(QStringLiteral("Crash/Crashed"), 1);
    // sync writes the flag at once, so a kill right after start-up is still seen at the next
    // start.
    ini.sync();
    return crashed;
}

void TCrashFlag::setCrashed() {
    // When startUp found something other than a regular file, this and cleanShutdown leave it
    // untouched.
    if (!FBroken.isEmpty()) return;
    QSettings ini(FFile, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Crash/Crashed"), 1);
    ini.sync();
}

void TCrashFlag::cleanShutdown() {
    if (!FBroken.isEmpty()) return;
    QSettings ini(FFile, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Crash/Crashed"), 0);
    ini.sync();
}
