#pragma once

#include "LogFile.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

// Collects what is logged during a test: the log goes to a file of a temporary folder.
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
    QString FPrevious;
};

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

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

}  // namespace quillo::test
