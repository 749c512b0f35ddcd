#pragma once

#include <QString>
#include <QStringList>

// The logging context: the last store operation (or shutdown step) that ran. It is global
// and stays as the last writer left it; failures are logged with it.
extern QString LogContextUnit;
extern QString LogContextMethod;
extern QString LogContextStep;

inline void SetLogContext(const QString& unit, const QString& method) {
    LogContextUnit = unit;
    LogContextMethod = method;
}
inline void SetLogContext(const QString& unit, const QString& method, const QString& step) {
    LogContextUnit = unit;
    LogContextMethod = method;
    LogContextStep = step;
}

// Step lines waiting for the next log entry, which carries them and empties the list.
extern QStringList StepLog;

// The log file; empty means "no log file yet", and entries then go to standard error.
extern QString LogFileName;

void AddLogStep(const QString& aLine);

// Writes one entry, newest first under today's day header, followed by aSteps, then
// empties StepLog. Returns false (and says why on standard error) when the file cannot be
// read or written, so that a broken log never takes down the operation that logged.
bool AddLogEntry(const QString& aText, const QStringList& aSteps, const QString& aFileName,
                 const QString& aResult);

// Rewrites the file with no lines.
bool ClearFile(const QString& aFileName);

// One log line for a guarded operation that failed: "unit - operation - step : message",
// with the current logging context.
void LogFailure(const QString& message);
