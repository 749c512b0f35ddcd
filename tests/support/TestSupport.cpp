#include "TestSupport.h"

#include "TextFile.h"

#include <QFile>

namespace quillo::test {

LogCapture::LogCapture() : FPrevious(LogFileName) {
    LogFileName = path();
    StepLog.clear();
}

LogCapture::~LogCapture() {
    FlushLog();  // while the folder still exists
    LogFileName = FPrevious;
}

QStringList LogCapture::lines() const {
    FlushLog();
    QStringList out;
    ReadTextLines(path(), out);
    return out;
}

int LogCapture::count(const QString& text) const {
    int n = 0;
    for (const QString& l : lines()) n += l.contains(text) ? 1 : 0;
    return n;
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

}  // namespace quillo::test
