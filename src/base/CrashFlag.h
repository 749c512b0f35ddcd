// TCrashFlag, the crash flag "Crash.ini" of the settings folder: set at start-up and cleared by a
// clean shutdown, so that a start after a kill or a power cut knows the last run did not end well.
#pragma once

#include <QString>

class TCrashFlag {
  public:
    explicit TCrashFlag(const QString& aAppFolder);

    // The start-up step: true when the previous run ended abnormally (the report is due);
    // the flag is then set for this run.
    bool startUp();
    // Marks this run as running: a sudden end from now on is seen at the next start.
    void setCrashed();
    // The clean-shutdown step.
    void cleanShutdown();
    bool firstRun() const { return FFirst; }
    QString fileName() const { return FFile; }

  private:
    QString FFile;
    bool FFirst = false;
    QString FBroken;  // why the file cannot be kept (not a regular file)
};
