// The systemd user timer that runs quillo-remind every 15 minutes, also while the program is
// closed: its units written into the user's systemd folder and enabled through systemctl, or
// disabled and removed.
#pragma once

#include <QString>
#include <QStringList>

class TReminderTimer {
  public:
    struct Options {
        QString systemctl = QStringLiteral("systemctl");  // found on PATH unless a path
        QString unitFolder;  // empty: ~/.config/systemd/user (the XDG configuration folder)
        QString program;     // empty: quillo-remind beside the running program
        int timeoutMs = 20000;
    };
    TReminderTimer();
    explicit TReminderTimer(Options aOptions);

    static const QString& ServiceName();
    static const QString& TimerName();
    // The units as shipped, with the program's path in the service's command line.
    static QString ServiceText(const QString& aProgram);
    static QString TimerText();

    // The timer's unit is in the user's systemd folder.
    bool installed() const;
    // Writes both units and enables the timer; false, with the reason in Portuguese, when no
    // systemd of the user answers (nothing is left behind then).
    bool Install(QString* aWhy);
    // Disables the timer and removes both units; without systemd the files still go.
    bool Remove(QString* aWhy);

    const QString& unitFolder() const { return FOptions.unitFolder; }
    const QString& program() const { return FOptions.program; }

  private:
    // Runs systemctl --user with aArgs (an argument vector, no shell); false with its
    // words in aWhy.
    bool systemctl(const QStringList& aArgs, QString* aWhy) const;
    bool available(QString* aWhy) const;
    bool removeFiles() const;

    Options FOptions;
};
