// The pause of automatic sending after repeated refused logins, kept in the settings folder so
// that the program and quillo-remind, a new process at each run, hold it and lift it together.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quillo {

// What "Lembretes.pausa" says for the SMTP settings there are now.
struct TSendPauseState {
    int failures = 0;  // refused logins in a row
    bool paused = false;
    QString since;  // dd/MM/yyyy HH:mm:ss of the failure that paused sending
    // The file was written for other SMTP settings: the user changed them since, and what it
    // held no longer counts.
    bool settingsChanged = false;
    bool saved = true;  // after authFailed: the file holds the new state
};

// "Lembretes.pausa" beside "SMTPConfig.ini". It remembers a digest of the settings file the
// logins failed with, so that any change of that file (a corrected password) lifts the pause at
// the next read. Written only by the holder of the sender lock, replaced whole on each write.
class TSendPause {
  public:
    static constexpr int kLimit = 3;

    explicit TSendPause(const QString& aAppFolder);
    // The same rule for another account: its pause file and the settings files whose change
    // lifts it (the inbox's "Caixa.pausa" is lifted by "Caixa.ini" or "SMTPConfig.ini").
    TSendPause(const QString& aAppFolder, const QString& aPauseName, const QStringList& aSettings);

    TSendPauseState read() const;
    // One more refused login with the settings there are now: the state it leaves (paused at
    // the third in a row). The count of a file written for other settings starts again.
    TSendPauseState authFailed();
    // A mail got through, another kind of failure broke the row, the settings changed or the
    // user resumed: nothing is held any more. False when the file stays.
    bool clear();
    const QString& fileName() const { return FFileName; }

  private:
    QByteArray settingsDigest() const;

    QString FFileName;
    QStringList FSettingsFiles;
};

}  // namespace quillo
