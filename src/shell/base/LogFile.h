#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>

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

// The logging context: the last store operation (or shutdown step) that ran. It is global
// and stays as the last writer left it; failures are logged with it.
extern LogContextText LogContextUnit;
extern LogContextText LogContextMethod;
extern LogContextText LogContextStep;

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
