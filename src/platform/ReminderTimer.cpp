/*
 * Manages the systemd user units that run the reminder program, running systemctl --user as a
 * child process and reading or writing unit files. The constructor completes the options from
 * paths beside the running program. packaged() checks that the package's units run this program,
 * while hasCopies and removeFiles handle copies in the user's unit folder. Install prefers
 * enabling the packaged units and writes copies from resources only when that fails; on its
 * failure paths it removes what it wrote. Remove disables the timer and deletes the copies,
 * reloading only when systemd answered.
 */
#include "ReminderTimer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {
// Missing resources give an empty text, which Install treats as a failure.
QString ResourceText(const QString& aName) {
    QFile f(QStringLiteral(":/systemd/") + aName);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// A path as systemd reads a command line: "%" is a specifier, blanks split words.
QString ExecPath(const QString& aProgram) {
    QString p = aProgram;
    // Backslashes are doubled first, so the backslashes added for quotes are not doubled again.
    p.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    p.replace(u'%', QStringLiteral("%%"));
    // Example: "/opt/my app/r%1" becomes "\"/opt/my app/r%%1\"", quoted because of the blank.
    return p.contains(u' ') || p.contains(u'\t') ? u'"' + p + u'"' : p;
}

bool WriteUnit(const QString& aFile, const QString& aText) {
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves any
    // earlier unit intact.
    QSaveFile f(aFile);
    const QByteArray bytes = aText.toUtf8();
    return f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && f.write(bytes) == bytes.size() &&
           f.commit();
}
}  // namespace

TReminderTimer::TReminderTimer() : TReminderTimer(Options()) {}

TReminderTimer::TReminderTimer(Options aOptions) : FOptions(std::move(aOptions)) {
    if (FOptions.unitFolder.isEmpty())
        FOptions.unitFolder =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/systemd/user");
    // Without an application object, program stays empty, and then so does packagedFolder.
    if (FOptions.program.isEmpty() && QCoreApplication::instance())
        FOptions.program =
            QCoreApplication::applicationDirPath() + QStringLiteral("/quillo-remind");
    // Derived from program, so it must follow that step. Example: /usr/bin/quillo-remind gives
    // /usr/lib/systemd/user.
    if (FOptions.packagedFolder.isEmpty() && !FOptions.program.isEmpty())
        FOptions.packagedFolder = QDir::cleanPath(QFileInfo(FOptions.program).absolutePath() +
                                                  QStringLiteral("/../lib/systemd/user"));
}

const QString& TReminderTimer::ServiceName() {
    static const QString name = QStringLiteral("quillo-remind.service");
    return name;
}

const QString& TReminderTimer::TimerName() {
    static const QString name = QStringLiteral("quillo-remind.timer");
    return name;
}

QString TReminderTimer::ServiceText(const QString& aProgram) {
    return ResourceText(QStringLiteral("quillo-remind.service.in"))
        .replace(QStringLiteral("@QUILLO_REMIND@"), ExecPath(aProgram));
}

QString TReminderTimer::TimerText() {
    return ResourceText(TimerName());
}

bool TReminderTimer::hasCopies() const {
    return QFile::exists(FOptions.unitFolder + u'/' + TimerName()) ||
           QFile::exists(FOptions.unitFolder + u'/' + ServiceName());
}

bool TReminderTimer::packaged() const {
    if (!QFile::exists(FOptions.packagedFolder + u'/' + TimerName())) return false;
    QFile service(FOptions.packagedFolder + u'/' + ServiceName());
    if (!service.open(QIODevice::ReadOnly)) return false;
    // Built with the same quoting as ServiceText, so a unit generated from this program matches
    // after trimming.
    const QString expected = QStringLiteral("ExecStart=") + ExecPath(FOptions.program);
    const QStringList lines = QString::fromUtf8(service.readAll()).split(u'\n');
    return std::any_of(lines.begin(), lines.end(),
                       [&](const QString& aLine) { return aLine.trimmed() == expected; });
}

bool TReminderTimer::installed() const {
    // A copy counts even when it is not enabled.
    if (QFile::exists(FOptions.unitFolder + u'/' + TimerName())) return true;
    return packaged() &&
           systemctl({QStringLiteral("is-enabled"), QStringLiteral("--quiet"), TimerName()},
                     nullptr);
}

bool TReminderTimer::systemctl(const QStringList& aArgs, QString* aWhy) const {
    const QString program = FOptions.systemctl.contains(u'/')
                                ? FOptions.systemctl
                                : QStandardPaths::findExecutable(FOptions.systemctl);
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        if (aWhy) *aWhy = QStringLiteral("systemd não está instalado neste computador");
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, QStringList{QStringLiteral("--user")} + aArgs);
    // The timeout applies to starting and to finishing separately. A process that hangs is killed
    // and reaped briefly.
    if (!p.waitForStarted(FOptions.timeoutMs) || !p.waitForFinished(FOptions.timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        if (aWhy) *aWhy = QStringLiteral("systemctl não respondeu");
        return false;
    }
    // Only the first line of the merged output goes into the reason.
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
    if (aWhy)
        *aWhy = QStringLiteral("systemctl --user %1: %2")
                    .arg(aArgs.join(u' '),
                         QString::fromLocal8Bit(p.readAll()).trimmed().section(u'\n', 0, 0));
    return false;
}

bool TReminderTimer::available(QString* aWhy) const {
    QString why;
    // Used as a cheap probe that the user's systemd manager answers.
    if (systemctl({QStringLiteral("show-environment")}, &why)) return true;
    if (aWhy)
        *aWhy = QStringLiteral(
                    "Sem systemd do usuário (%1): os lembretes saem só com o "
                    "programa aberto.")
                    .arg(why);
    return false;
}

bool TReminderTimer::removeFiles() const {
    bool ok = true;
    for (const QString& name : {ServiceName(), TimerName()}) {
        const QString file = FOptions.unitFolder + u'/' + name;
        // Every file is tried even after an earlier one fails to go.
        if (QFile::exists(file) && !QFile::remove(file)) ok = false;
    }
    return ok;
}

bool TReminderTimer::enablePackaged(QString* aWhy) {
    // Copies left by an earlier version would override the package's units.
    if (hasCopies() && !removeFiles()) {
        if (aWhy)
            *aWhy = QStringLiteral("Não foi possível apagar os arquivos em %1.")
                        .arg(QDir::toNativeSeparators(FOptions.unitFolder));
        return false;
    }
    // The reload makes systemd forget removed copies before the timer is enabled.
    return systemctl({QStringLiteral("daemon-reload")}, aWhy) &&
           systemctl({QStringLiteral("enable"), QStringLiteral("--now"), TimerName()}, aWhy);
}

bool TReminderTimer::AdoptPackaged(QString* aWhy) {
    if (!hasCopies() || !packaged() || !available(aWhy)) return false;
    return enablePackaged(aWhy);
}

bool TReminderTimer::Install(QString* aWhy) {
    if (!available(aWhy)) return false;
    // A prefix systemd does not search (say /opt) refuses the packaged units: copies then.
    if (packaged() && enablePackaged(nullptr)) return true;
    if (!QFileInfo::exists(FOptions.program)) {
        if (aWhy)
            *aWhy = QStringLiteral("%1 não foi encontrado.")
                        .arg(QDir::toNativeSeparators(FOptions.program));
        return false;
    }
    const QString service = ServiceText(FOptions.program);
    const QString timer = TimerText();
    if (service.isEmpty() || timer.isEmpty() || !QDir().mkpath(FOptions.unitFolder) ||
        !WriteUnit(FOptions.unitFolder + u'/' + ServiceName(), service) ||
        !WriteUnit(FOptions.unitFolder + u'/' + TimerName(), timer)) {
        removeFiles();
        if (aWhy)
            *aWhy = QStringLiteral("Não foi possível gravar os arquivos em %1.")
                        .arg(QDir::toNativeSeparators(FOptions.unitFolder));
        return false;
    }
    QString why;
    if (!systemctl({QStringLiteral("daemon-reload")}, &why) ||
        !systemctl({QStringLiteral("enable"), QStringLiteral("--now"), TimerName()}, &why)) {
        // The files are removed, then the reload makes systemd forget them.
        removeFiles();
        systemctl({QStringLiteral("daemon-reload")}, nullptr);
        if (aWhy) *aWhy = why;
        return false;
    }
    return true;
}

bool TReminderTimer::Remove(QString* aWhy) {
    QString why;
    // Checked once; the files are deleted whether or not systemd answers.
    const bool running = available(nullptr);
    // A failed disable does not stop the removal; its reason is not reported.
    if (running) systemctl({QStringLiteral("disable"), QStringLiteral("--now"), TimerName()}, &why);
    if (!removeFiles()) {
        if (aWhy)
            *aWhy = QStringLiteral("Não foi possível apagar os arquivos em %1.")
                        .arg(QDir::toNativeSeparators(FOptions.unitFolder));
        return false;
    }
    if (running) systemctl({QStringLiteral("daemon-reload")}, nullptr);
    return true;
}
