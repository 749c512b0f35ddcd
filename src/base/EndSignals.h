// EndSignals, which turns the signals that ask the program to end (SIGTERM, SIGINT, SIGHUP) into a
// Qt signal delivered through the event loop, instead of ending the process on the spot.
#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM comes from a logout or `kill`, SIGINT from a terminal, SIGHUP when the terminal goes
// away. The handler only writes the signal's number to a socket pair, and the loop reads it and
// says so. One watch per process.
class EndSignals : public QObject {
    Q_OBJECT
  public:
    explicit EndSignals(QObject* aParent = nullptr);
    ~EndSignals() override;
    // False when the socket pair or a handler could not be set up (the signals then keep
    // their default effect).
    bool watching() const { return FWatching; }

  Q_SIGNALS:
    void endRequested(int aSignal);

  private:
    void readSignals();

    QSocketNotifier* FNotifier = nullptr;
    bool FWatching = false;
};
