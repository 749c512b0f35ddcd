#include "Clock.h"
#include "LogFile.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillo;
using quillo::test::WriteBytes;

namespace {
QStringList readLines(const QString& path) {
    QStringList lines;
    ReadTextLines(path, lines);
    return lines;
}
}  // namespace

TEST(LogFile, FirstEntryCreatesTheLayout) {
    QTemporaryDir dir;
    const QString log = dir.filePath("Log.log");
    ScopedClock clock(QDateTime(QDate(2016, 3, 5), QTime(14, 3, 7)));
    StepLog = QStringList{"passo 1", "passo 2"};
    ASSERT_TRUE(AddLogEntry("Inicialização", StepLog, log, "OK"));
    EXPECT_TRUE(StepLog.isEmpty());
    EXPECT_EQ(readLines(log), (QStringList{"[LogTervia]", "[5/3/2016]",
                                           QString::fromUtf8("14:03:07-OK=Inicialização"),
                                           "passo 1", "passo 2", "", ""}));
}

TEST(LogFile, NewestFirstWithinADayAndNewDaysOnTop) {
    QTemporaryDir dir;
    const QString log = dir.filePath("Log.log");
    {
        ScopedClock clock(QDateTime(QDate(2016, 3, 5), QTime(9, 0, 0)));
        AddLogEntry("primeira", {}, log, "OK");
    }
    {
        ScopedClock clock(QDateTime(QDate(2016, 3, 5), QTime(10, 0, 0)));
        AddLogEntry("segunda", {"s"}, log, "Exception");
    }
    {
        ScopedClock clock(QDateTime(QDate(2016, 3, 6), QTime(8, 0, 0)));
        AddLogEntry("terceira", {}, log, "OK");
    }
    EXPECT_EQ(readLines(log),
              (QStringList{"[LogTervia]", "[6/3/2016]", "08:00:00-OK=terceira", "[5/3/2016]",
                           "10:00:00-Exception=segunda", "s", "09:00:00-OK=primeira", "", "", ""}));
}

TEST(LogFile, ForeignFirstLineGetsTheMarkerAbove) {
    QTemporaryDir dir;
    const QString log = dir.filePath("Log.log");
    WriteBytes(log, "velho 1\r\nvelho 2\r\n");
    ScopedClock clock(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)));
    AddLogEntry("novo", {}, log, "OK");
    EXPECT_EQ(readLines(log), (QStringList{"[LogTervia]", "[2/1/2020]", "03:04:05-OK=novo",
                                           "velho 1", "velho 2", ""}));
}

TEST(LogFile, ClearFileEmptiesAndUnwritableLogDoesNotThrow) {
    QTemporaryDir dir;
    const QString log = dir.filePath("Log.log");
    AddLogEntry("x", {}, log, "OK");
    ASSERT_TRUE(ClearFile(log));
    EXPECT_EQ(QFileInfo(log).size(), 0);

    StepLog = QStringList{"pendente"};
    EXPECT_FALSE(AddLogEntry("x", StepLog, dir.filePath("no/such/folder/Log.log"), "OK"));
    EXPECT_TRUE(StepLog.isEmpty());
}
