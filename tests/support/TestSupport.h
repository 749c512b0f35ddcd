// What every test shares: readable Qt values in failure messages, a capture of the log, a scoped
// locale, the fastest of several timed runs, file bytes, and the program's folders under a root.
#pragma once

#include "Globals.h"
#include "LogFile.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <ostream>

// Readable values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "{";
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", \"" : "\"") << l[i].toStdString() << '"';
    *os << "}";
}

namespace quillo::test {

// The program's folders under aRoot, each created: documents, settings ("app/"), data with its
// photos and quota calendar, and postal codes.
quillo::FolderSet MakeFolders(const QString& aRoot);

// Collects what is logged during a test: the log goes to a file of a temporary folder. The
// log file, context and pending steps are as before once the capture ends.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    QString path() const { return FDir.path() + QStringLiteral("/Log.log"); }
    QStringList lines() const;
    // Lines of the log that contain text.
    int count(const QString& text) const;

  private:
    QTemporaryDir FDir;
    quillo::ScopedLogContext FSaved;
};

// Every test of the program starts from the log state the previous one found: the test
// mains call this once, before running the tests.
void RestoreLogStateAfterEachTest();

// Switches the default locale for the life of the object.
class ScopedLocale {
  public:
    explicit ScopedLocale(const QLocale& locale) : FPrevious(QLocale()) {
        QLocale::setDefault(locale);
    }
    ~ScopedLocale() { QLocale::setDefault(FPrevious); }

  private:
    QLocale FPrevious;
};

// Sets an environment variable for the life of the object (a guard looked for in the runtime
// folder a program under test was given).
class ScopedEnv {
  public:
    ScopedEnv(const char* aName, const QString& aValue)
        : FName(aName), FPrevious(qgetenv(aName)), FWasSet(qEnvironmentVariableIsSet(aName)) {
        qputenv(aName, aValue.toLocal8Bit());
    }
    ~ScopedEnv() {
        if (FWasSet)
            qputenv(FName, FPrevious);
        else
            qunsetenv(FName);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* FName;
    QByteArray FPrevious;
    bool FWasSet;
};

// The shortest of several runs of work, in seconds: time budgets compare such a time
// with a linear anchor measured the same way in the same run, never with a fixed limit.
template <class Work>
double FastestRun(Work&& work, int runs = 5) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, double(t.nsecsElapsed()) / 1e9);
    }
    return best;
}

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

// A systemctl of the test's own in aFolder: it appends each argument vector it gets as one
// line to aFolder/"calls", and answers as a running user systemd, or with aFails as a
// machine where none answers. Returns its path.
QString FakeSystemctl(const QString& aFolder, bool aFails);
// The argument vectors the fake systemctl of aFolder got, in order.
QStringList FakeSystemctlCalls(const QString& aFolder);

}  // namespace quillo::test
