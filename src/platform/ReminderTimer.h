// The systemd user timer that runs quillo-remind every 15 minutes, also while the program is
// closed. An installed program enables the units its package put in lib/systemd/user; only a
// program elsewhere (a build folder) writes its own into the user's systemd folder, where they
// would otherwise override the packaged ones and outlive the package.
#pragma once

#include <QString>
#include <QStringList>

class TReminderTimer {
  public:
    struct Options {
        QString systemctl = QStringLiteral("systemctl");  // found on PATH unless a path
        QString unitFolder;      // empty: ~/.config/systemd/user (the XDG configuration folder)
        QString program;         // empty: quillo-remind beside the running program
        QString packagedFolder;  // empty: lib/systemd/user of the program's prefix
        int timeoutMs = 20000;
    };
    TReminderTimer();
    explicit TReminderTimer(Options aOptions);

    static const QString& ServiceName();
    static const QString& TimerName();
    // The units as shipped, with the program's path in the service's command line.
    static QString ServiceText(const QString& aProgram);
    static QString TimerText();

    // The timer is on: its copy is in the user's systemd folder, or the packaged one is enabled.
    bool installed() const;
    // Enables the packaged timer, or writes both units and enables the timer; false, with the
    // reason in Portuguese, when no systemd of the user answers (nothing is left behind then).
    bool Install(QString* aWhy);
    // Disables the timer and removes the copied units; without systemd the files still go.
    bool Remove(QString* aWhy);
    // Copies an earlier version wrote, where the package's own units now stand: they go, and
    // the packaged timer is enabled in their place. True when there was something to adopt.
    bool AdoptPackaged(QString* aWhy);
    // The package's units are there and their service runs this very program.
    bool packaged() const;

    const QString& unitFolder() const { return FOptions.unitFolder; }
    const QString& program() const { return FOptions.program; }

  private:
    // Runs systemctl --user with aArgs (an argument vector, no shell); false with its
    // words in aWhy.
    bool systemctl(const QStringList& aArgs, QString* aWhy) const;
    bool available(QString* aWhy) const;
    bool removeFiles() const;
    bool hasCopies() const;
    bool enablePackaged(QString* aWhy);

    Options FOptions;
};
