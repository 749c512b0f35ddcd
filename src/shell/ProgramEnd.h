// How the program ends: an end asked from outside the window (a signal, the desktop session
// ending) waits for the program's dialogs to be answered, and the shutdown releases the
// window's parts in a fixed order, each with its line on the close splash.
#pragma once

class QString;
class QWidget;
class TfrmPrincipal;
class TfrmPrincipalA;

class ProgramEnd {
  public:
    explicit ProgramEnd(TfrmPrincipalA& aWindow) : FWindow(aWindow) {}

    // The start-up sequence is over; true when an end was asked for meanwhile.
    bool StartUpOver();
    // The ordered shutdown, as soon as no dialog of the program waits for an answer; before
    // the start-up sequence is over it runs at its end.
    void EndSession();
    // The same when the event loop has already stopped (the application is quitting).
    void EndBeforeQuit();
    // The desktop session is ending: from now on a close ends the program.
    void SessionEnding();
    // The session or a signal is ending the program.
    bool ending() const { return FSessionEnding; }
    bool shutDown() const { return FShutDown; }

    // The base window's close steps: services stop, sessions go, the crash flag is cleared and
    // the window's place is written. A failing step is logged and the next one runs.
    static void CloseBase(TfrmPrincipal& aWindow);
    // An operating-system error reported by the exception handler ends the program at once,
    // after a word to the user; other errors were only logged.
    static void OnException(QWidget* aWindow, const QString& aText);
    // Stops the services and discards the wizard, once; then the window closes now (aMode
    // "Can") or may close at the next close ("OnlyClose").
    void PrepareClose(const QString& aMode);
    // The window closes for good: the close steps, the ordered shutdown, and the event loop
    // ends.
    void Close();
    // The lending window's parts, released in order; then the process should end.
    void ShutDown();

  private:
    TfrmPrincipalA& FWindow;
    bool FStarted = false;        // the start-up sequence is over
    bool FEndPending = false;     // an end was asked for while starting
    bool FSessionEnding = false;  // the session or a signal is ending the program
    bool FShutDown = false;       // the ordered shutdown ran
};
