// The program's log file: entries with their step lines and the logging context of the failing
// operation, collected in memory and written newest first at most once a second.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>

namespace quillo {

// One part of the logging context. The store sets the context on every call, so setting
// it from a string literal (u"...") only points at the literal; any other text is copied.
class LogContextText {
  public:
    template <size_t N>
    LogContextText& operator=(const char16_t (&literal)[N]) {
        FView = QStringView(literal, qsizetype(N - 1));
        return *this;
    }
    LogContextText& operator=(const QString& text) {
        FOwned = text;
        FView = FOwned;
        return *this;
    }
    LogContextText& operator=(const char* text) { return *this = QString::fromUtf8(text); }
    QStringView view() const { return FView; }
    QString toString() const { return FView.toString(); }

  private:
    QStringView FView;
    QString FOwned;
};

// The logging context: the last store operation (or shutdown step) that ran. It stays as the
// last writer left it; failures are logged with it. Each thread has its own, so that a register
// read on a worker neither races with the window thread's context nor lends it its own.
extern thread_local LogContextText LogContextUnit;
extern thread_local LogContextText LogContextMethod;
extern thread_local LogContextText LogContextStep;

template <class Unit, class Method>
inline void SetLogContext(const Unit& unit, const Method& method) {
    LogContextUnit = unit;
    LogContextMethod = method;
}
template <class Unit, class Method, class Step>
inline void SetLogContext(const Unit& unit, const Method& method, const Step& step) {
    LogContextUnit = unit;
    LogContextMethod = method;
    LogContextStep = step;
}

// unit, method and step joined by separator.
QString LogContextString(QStringView separator);

// Step lines waiting for the next log entry, which carries them and empties the list; one
// list per thread, like the context.
extern thread_local QStringList StepLog;

// The log file; empty means "no log file yet", and entries then go to standard error.
extern QString LogFileName;

// Keeps the logging context, the step lines waiting for an entry and the log file name, and
// puts them back when the scope ends, so that a test leaves the log as it found it.
class ScopedLogContext {
  public:
    ScopedLogContext();
    ~ScopedLogContext();
    ScopedLogContext(const ScopedLogContext&) = delete;
    ScopedLogContext& operator=(const ScopedLogContext&) = delete;

  private:
    QString FUnit, FMethod, FStep;
    QStringList FSteps;
    QString FFileName;
};

void AddLogStep(const QString& aLine);

// Collects one entry (with the time it was logged) followed by aSteps, then empties
// StepLog. Nothing is written yet: the collected entries reach the file together, at most
// once a second, when FlushLog runs. Rewriting the whole file for every entry cost a second
// per line on a large log, and the log is no document of record. With no file name the
// entry goes to standard error at once.
//
// The file is written: by a one-second timer of the application's thread once an event
// loop runs; when the entries pile up with no event loop to run the timer (at most once
// a second then, too); when the application is about to quit; at process exit; and from
// the handler of a fatal signal, as far as that is possible. The start-up and shutdown
// sequences, the crash report and anything else that reads the file call FlushLog first.
void AddLogEntry(const QString& aText, const QStringList& aSteps, const QString& aFileName,
                 const QString& aResult);

// Writes every collected entry now: newest day first, newest entry first within a day,
// each entry followed by its step lines. Each file is read once and replaced with a plain
// write and rename (no sync to disk). Returns false (and says why on standard error) when
// a file cannot be read or written; its entries are then dropped, so that a broken log
// never takes down the operation that logged.
bool FlushLog();

// Entries collected and not yet written.
qsizetype PendingLogEntries();

// The size the file may reach before its oldest days are dropped at a flush; whole days
// go, oldest first, and the newest day always stays. The default is 1 MB.
constexpr qint64 kDefaultLogSizeLimit = 1024 * 1024;
qint64 LogSizeLimit();
void SetLogSizeLimit(qint64 aBytes);
// Reads the limit from "TamanhoMaximoKB" in section [Log] of an INI file (for example
// "Log.ini" in the settings folder); a missing file or key keeps the default.
void LoadLogSettings(const QString& aIniPath);

// Lets a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) write the collected entries before
// the process ends, best effort: the handler flushes unless another flush is under way,
// then hands the signal to whatever handled it before.
void InstallFatalSignalLogFlush();

// Rewrites the file with no lines; entries collected for it and not yet written go too.
bool ClearFile(const QString& aFileName);

// One log line for a guarded operation that failed: "unit - operation - step : message",
// with the current logging context.
void LogFailure(const QString& message);

}  // namespace quillo
