#include "CrashFlag.h"

#include <QFile>
#include <QSettings>

TCrashFlag::TCrashFlag(const QString& aAppFolder)
    : FFile((aAppFolder.endsWith(u'/') ? aAppFolder : aAppFolder + u'/') +
            QStringLiteral("Crash.ini")) {}

bool TCrashFlag::startUp() {
    const bool existed = QFile::exists(FFile);
    QSettings ini(FFile, QSettings::IniFormat);
    FFirst = !existed;
    ini.setValue(QStringLiteral("Crash/First"), FFirst ? 1 : 0);
    const bool crashed = existed && ini.value(QStringLiteral("Crash/Crashed"), 1).toInt() == 1;
    ini.setValue(QStringLiteral("Crash/Crashed"), 1);
    ini.sync();
    return crashed;
}

void TCrashFlag::setCrashed() {
    QSettings ini(FFile, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Crash/Crashed"), 1);
    ini.sync();
}

void TCrashFlag::cleanShutdown() {
    QSettings ini(FFile, QSettings::IniFormat);
    ini.setValue(QStringLiteral("Crash/Crashed"), 0);
    ini.sync();
}
