/*
 * Counts refused logins in an INI file and ties that count to a SHA-256 digest of the settings
 * files. read() discards the stored state when the digest no longer matches. authFailed() reads,
 * adds one, pauses at kLimit and rewrites the whole file. clear() deletes it. Because the state
 * lives only in the file, each process sees the others' writes at its next read.
 */
#include "SendPause.h"

#include "Clock.h"
#include "Exceptions.h"
#include "LocaleText.h"
#include "TextFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>

namespace quillo {

namespace {
const QString kGroup = QStringLiteral("Pausa/");
}  // namespace

TSendPause::TSendPause(const QString& aAppFolder)
    : TSendPause(aAppFolder, QStringLiteral("Lembretes.pausa"),
                 {QStringLiteral("SMTPConfig.ini")}) {}

TSendPause::TSendPause(const QString& aAppFolder, const QString& aPauseName,
                       const QStringList& aSettings)
    : FFileName(QDir(aAppFolder).filePath(aPauseName)) {
    for (const QString& name : aSettings) FSettingsFiles << QDir(aAppFolder).filePath(name);
}

QByteArray TSendPause::settingsDigest() const {
    // The file's bytes, not its time: a program that rewrites it unchanged lifts nothing.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool any = false;
    for (const QString& name : FSettingsFiles) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly)) continue;
        any = true;
        hash.addData(f.readAll());
    }
    // A fixed marker when no settings file opens, so a pause written without settings still
    // matches while they stay absent.
    if (!any) return QByteArrayLiteral("-");
    return hash.result().toHex();
}

TSendPauseState TSendPause::read() const {
    TSendPauseState state;
    if (const QString problem = NotARegularFile(FFileName); !problem.isEmpty()) {
        // Read as no pause; the next write replaces it with a file.
        ExceptionHandler().set_iLogString(problem + QStringLiteral(": pausa ignorada"));
        return state;
    }
    if (!QFile::exists(FFileName)) return state;
    const QSettings ini(FFileName, QSettings::IniFormat);
    // A missing Configuracao key reads as empty and never equals a digest, so such a file counts
    // as changed and its count is ignored.
    if (ini.value(kGroup + QStringLiteral("Configuracao")).toByteArray() != settingsDigest()) {
        state.settingsChanged = true;
        return state;
    }
    state.failures = ini.value(kGroup + QStringLiteral("Falhas"), 0).toInt();
    // Either the stored flag or the count alone pauses sending.
    state.paused =
        ini.value(kGroup + QStringLiteral("Pausado"), 0).toInt() == 1 || state.failures >= kLimit;
    state.since = ini.value(kGroup + QStringLiteral("Desde")).toString();
    return state;
}

TSendPauseState TSendPause::authFailed() {
    TSendPauseState state = read();
    // After a settings change read returned zero failures, so the count restarts at 1 here.
    state.settingsChanged = false;
    ++state.failures;
    // The start time is set only when pausing begins. Example: failures going from 2 to 3 set
    // paused and since, and a fourth failure keeps that time.
    if (!state.paused && state.failures >= kLimit) {
        state.paused = true;
        state.since = DateTimeText(Now());
    }
    const QByteArray text = QStringLiteral(
                                "[Pausa]\r\nFalhas=%1\r\nPausado=%2\r\nDesde=%3\r\n"
                                "Configuracao=%4\r\n")
                                .arg(state.failures)
                                .arg(state.paused ? 1 : 0)
                                .arg(state.since, QString::fromLatin1(settingsDigest()))
                                .toUtf8();
    QSaveFile f(FFileName);
    // QSaveFile replaces the file only on commit, so a failed write leaves the previous file in
    // place.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || f.write(text) != text.size() ||
        !f.commit())
        state.saved = false;
    return state;
}

bool TSendPause::clear() {
    // A file that is already missing counts as cleared.
    return !QFile::exists(FFileName) || QFile::remove(FFileName);
}

}  // namespace quillo
