/*
 * Tests the shared log file. AddLogEntry queues an entry together with the given step lines and
 * empties the global StepLog. FlushLog, the event loop or an installed fatal-signal handler then
 * writes the queued entries to their files. A log starts with a "[LogTervia]" marker, followed by
 * day headers newest first, and under each header its entries newest first with their steps
 * beneath. A size limit, read from a settings file, trims past days. Other tests cover ClearFile,
 * the log context guards, and two processes writing one file.
 */
#include "Clock.h"
#include "LogFile.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace quillo;
using quillo::test::ReadBytes;
using quillo::test::WriteBytes;

namespace {
QStringList readLines(const QString& path) {
    // Flushing first puts the queued entries on disk before the file is read.
    FlushLog();
    QStringList lines;
    ReadTextLines(path, lines);
    return lines;
}
}  // namespace

TEST(LogFile, FirstEntryCreatesTheLayout) {
    QTemporaryDir dir;
    const QString log = dir.filePath("Log.log");
    ScopedClock clock(QDateTime(QDate(2016, 3, 5), QTime(14, 3, 7)));
    // AddLogEntry receives StepLog itself as the steps and leaves it empty afterwards.
    StepLog = QStringList{"passo 1", "passo 2"};
    AddLogEntry("Inicialização", StepLog, log, "OK");
    EXPECT_TRUE(StepLog.isEmpty());
    // Day headers have no zero padding ("[5/3/2016]"), while times are zero-padded.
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
    // Within 5/3 the 10:00 entry sits above 09:00, and the new day 6/3 goes right under the
    // marker, above 5/3.
    EXPECT_EQ(readLines(log),
              (QStringList{"[LogTervia]", "[6/3/2016]", "08:00:00-OK=terceira", "[5/3/2016]",
                           "10:00:00-Exception=segunda", "s", "09:00:00-OK=primeira", "", "", ""}));
}

TEST(LogFile, ForeignFirstLineGetsTheMarkerAbove) {
    QTemporaryDir dir;
    const QString log = dir.filePath("Log.log");
    // The old lines are kept below the new entry, and the marker is put on top of them.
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
    // The missing folder makes the failure show only at the flush. FlushLog returns false and the
    // entry is dropped, not kept for a retry.
    AddLogEntry("x", StepLog, dir.filePath("no/such/folder/Log.log"), "OK");
    EXPECT_TRUE(StepLog.isEmpty());
    EXPECT_FALSE(FlushLog());
    EXPECT_EQ(PendingLogEntries(), 0);  // dropped, not kept to fail again

    // Entries not yet written go with the file they were meant for.
    AddLogEntry("antes de limpar", {}, log, "OK");
    // ClearFile also discards the entries still queued for that path, so the later flush writes
    // nothing into it.
    ASSERT_TRUE(ClearFile(log));
    EXPECT_TRUE(FlushLog());
    EXPECT_EQ(QFileInfo(log).size(), 0);
}

namespace {

// Sets the size limit of the log for the life of the object.
class ScopedLogLimit {
  public:
    // Keeps the previous limit so the destructor can put it back and no other test sees this one's
    // limit.
    explicit ScopedLogLimit(qint64 bytes) : FPrevious(LogSizeLimit()) { SetLogSizeLimit(bytes); }
    ~ScopedLogLimit() { SetLogSizeLimit(FPrevious); }

  private:
    qint64 FPrevious;
};

struct Entry {
    const char* text;
    QStringList steps;
    const char* result;
};

// Logs the entries two seconds apart from start; with flushEach, each is written on its own.
void logEntries(const QString& file, const QDateTime& start, const std::vector<Entry>& entries,
                bool flushEach) {
    QDateTime next = start;
    // Each read of the clock returns the next time, two seconds after the last. From 23:59:57 the
    // reads are 23:59:59, then 00:00:01 on the next day.
    ScopedClock clock([&next] {
        const QDateTime now = next;
        next = next.addSecs(2);
        return now;
    });
    for (const Entry& e : entries) {
        AddLogEntry(e.text, e.steps, file, e.result);
        if (flushEach) FlushLog();
    }
}

qint64 ansiSize(const QStringList& lines) {
    qint64 n = 0;
    // Each line counts as its characters plus two bytes for CRLF, one byte per character, which
    // holds for these ASCII lines.
    for (const QString& l : lines) n += l.size() + 2;
    return n;
}

}  // namespace

TEST(LogFile, EntriesWaitForOneFlushThatKeepsTheLayoutAcrossADayChange) {
    QTemporaryDir dir;
    const QString batched = dir.filePath("Log.log");
    const QString oneByOne = dir.filePath("Um a um.log");
    const std::vector<Entry> yesterday = {{"ontem", {"passo de ontem"}, "OK"}};
    const std::vector<Entry> entries = {{"primeira", {"a1", "a2"}, "OK"},
                                        {"segunda", {}, "Exception"},
                                        {"terceira", {"c1"}, "OK"},
                                        {"quarta", {}, "OK"},
                                        {"quinta", {"e1"}, "Exception"}};
    const QDateTime dayBefore(QDate(2016, 3, 4), QTime(8, 0, 0));
    const QDateTime beforeMidnight(QDate(2016, 3, 5), QTime(23, 59, 57));
    logEntries(batched, dayBefore, yesterday, true);
    logEntries(oneByOne, dayBefore, yesterday, true);
    const QByteArray before = ReadBytes(batched);

    // Two entries fall on 5/3 (23:59:57, 23:59:59) and three on 6/3 (00:00:01 to 00:00:05), so a
    // single flush has to open a new day above the old one.
    logEntries(batched, beforeMidnight, entries, false);
    EXPECT_EQ(PendingLogEntries(), 5);
    EXPECT_EQ(ReadBytes(batched), before) << "nothing is written before the flush";
    ASSERT_TRUE(FlushLog());
    EXPECT_EQ(PendingLogEntries(), 0);

    EXPECT_EQ(readLines(batched),
              (QStringList{"[LogTervia]", "[6/3/2016]", "00:00:05-Exception=quinta", "e1",
                           "00:00:03-OK=quarta", "00:00:01-OK=terceira", "c1", "[5/3/2016]",
                           "23:59:59-Exception=segunda", "23:59:57-OK=primeira", "a1", "a2",
                           "[4/3/2016]", "08:00:00-OK=ontem", "passo de ontem", "", "", "", ""}));
    // The same bytes as writing every entry on its own.
    logEntries(oneByOne, beforeMidnight, entries, true);
    // The batched file must match, byte for byte, the file built by flushing after every entry.
    EXPECT_EQ(ReadBytes(batched), ReadBytes(oneByOne));
}

TEST(LogFile, ManyEntriesWithinASecondStillWaitForTheFlush) {
    QTemporaryDir dir;
    const QString log = dir.filePath("Log.log");
    ScopedClock clock(QDateTime(QDate(2020, 5, 1), QTime(10, 0, 0)));
    ASSERT_TRUE(FlushLog());
    const int n = 1200;
    for (int i = 0; i < n; ++i) AddLogEntry(QString::number(i), {}, log, "OK");
    EXPECT_FALSE(QFile::exists(log));
    ASSERT_TRUE(FlushLog());
    const QStringList lines = readLines(log);
    // The expected lines are the marker, one day header, 1200 entries and two empty lines, n + 4
    // in all. Newest first puts 1199 at index 2 and 0 at index n + 1.
    ASSERT_EQ(lines.size(), n + 4);
    EXPECT_EQ(lines[2], "10:00:00-OK=1199");
    EXPECT_EQ(lines[n + 1], "10:00:00-OK=0");
}

TEST(LogFile, TheEventLoopWritesTheEntriesOnItsOwn) {
    QTemporaryDir dir;
    const QString log = dir.filePath("Log.log");
    AddLogEntry("pelo relógio", {}, log, "OK");
    EXPECT_FALSE(QFile::exists(log));
    QElapsedTimer waited;
    waited.start();
    // Waits up to ten seconds, in 100 ms slices, for the event loop to write the entry without any
    // call to FlushLog.
    while (PendingLogEntries() > 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_TRUE(ReadBytes(log).contains("-OK=pelo rel"));
}

TEST(LogFile, ThePastBeyondTheSizeLimitGoesByWholeDaysOldestFirst) {
    QTemporaryDir dir;
    const QString limited = dir.filePath("Log.log");
    const QString unlimited = dir.filePath("Sem limite.log");
    const std::vector<Entry> day = {
        {"entrada 1", {"passo"}, "OK"}, {"entrada 2", {}, "Exception"}, {"entrada 3", {}, "OK"}};
    // Both files get the same four days of three entries at 8:00. The unlimited copy gives the
    // full layout that the limited one is expected to be cut down from.
    for (const QString& file : {limited, unlimited})
        for (int d = 1; d <= 4; ++d)
            logEntries(file, QDateTime(QDate(2016, 3, d), QTime(8, 0, 0)), day, true);
    const QDateTime today(QDate(2016, 3, 5), QTime(9, 0, 0));
    logEntries(unlimited, today, {{"hoje", {}, "OK"}}, true);
    const QStringList full = readLines(unlimited);

    // What fits: today, 4/3 and 3/3; 2/3 and 1/3 go, each with the empty line its header
    // added at the end.
    QStringList expected = full;
    const qsizetype second = expected.indexOf("[2/3/2016]");
    ASSERT_GT(second, 0);
    // Each past day takes five lines: a header, three entries and one step. So ten lines from
    // "[2/3/2016]" on remove 2/3 and 1/3, and the next line drops the two empty lines their
    // headers added.
    expected.remove(second, 2 * 5);  // two days of a header and four lines each
    expected.remove(expected.size() - 2, 2);
    {
        // The limit equals the trimmed size exactly, so keeping 2/3 as well would pass it.
        ScopedLogLimit limit(ansiSize(expected));  // with 2/3 it would not fit
        logEntries(limited, today, {{"hoje", {}, "OK"}}, true);
    }
    EXPECT_EQ(readLines(limited), expected);
    EXPECT_EQ(QFileInfo(limited).size(), ansiSize(expected));

    // The newest day stays, whole, even when it alone passes the limit.
    {
        // Ten bytes is below even today's entries. The newest day still stays whole, while every
        // past day goes.
        ScopedLogLimit limit(10);
        logEntries(limited, today.addSecs(60), {{"mais tarde", {}, "OK"}}, true);
    }
    EXPECT_EQ(readLines(limited),
              (QStringList{"[LogTervia]", "[5/3/2016]", "09:01:00-OK=mais tarde",
                           "09:00:00-OK=hoje", "", ""}));
}

TEST(LogFile, TheSizeLimitIsASetting) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("Log.ini");
    ScopedLogLimit restore(kDefaultLogSizeLimit);
    const struct {
        const char* content;
        qint64 limit;
    } cases[] = {
        {"[Log]\nTamanhoMaximoKB=64\n", 64 * 1024},
        {"[Log]\nTamanhoMaximoKB=muito\n", kDefaultLogSizeLimit},
        {"[Log]\nTamanhoMaximoKB=0\n", kDefaultLogSizeLimit},
        {"[Outra]\nx=1\n", kDefaultLogSizeLimit},
    };
    // TamanhoMaximoKB in [Log] sets the limit in kilobytes times 1024. A non-numeric value, zero,
    // a missing section or a missing file leave the limit at the default it was reset to.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        SetLogSizeLimit(kDefaultLogSizeLimit);
        WriteBytes(ini, c.content);
        LoadLogSettings(ini);
        EXPECT_EQ(LogSizeLimit(), c.limit);
    }
    SetLogSizeLimit(kDefaultLogSizeLimit);
    LoadLogSettings(dir.filePath("nenhum.ini"));
    EXPECT_EQ(LogSizeLimit(), kDefaultLogSizeLimit);
}

TEST(LogFileDeathTest, ACrashStillWritesTheCollectedEntries) {
    const struct {
        const char* name;
        void (*crash)();
    } cases[] = {
        {"abort", [] { std::abort(); }},
        {"segmentation fault",
         [] {
             // Both volatile qualifiers make the null store actually happen, so the child dies
             // with a segmentation fault.
             volatile int* volatile nowhere = nullptr;
             *nowhere = 1;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString log = dir.filePath("Log.log");
        // EXPECT_EXIT runs the block in a child process. The predicate accepts death by a signal
        // or a nonzero exit. Nothing in the block flushes, so the entry and its CRLF step can only
        // reach the file through the signal handler.
        EXPECT_EXIT(
            {
                InstallFatalSignalLogFlush();
                AddLogEntry("antes da queda", {"o passo"}, log, "OK");
                c.crash();
            },
            [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; }, "");
        EXPECT_TRUE(ReadBytes(log).contains("-OK=antes da queda\r\no passo\r\n"));
    }
}

// A test that captures the log, or sets the context, hands the next one the log as it was.
TEST(LogFile, CapturesAndContextGuardsPutTheLogStateBack) {
    // Puts the context back once this test ends, whatever the loop leaves behind.
    ScopedLogContext outer;
    SetLogContext(u"Antes", u"Metodo", QString("passo %1").arg(1));
    StepLog = QStringList{"pendente"};
    LogFileName = "antes.log";
    // The first pass uses a LogCapture and the second a ScopedLogContext. After each block, the
    // context, StepLog and LogFileName must be what they were before it, even though AddLogStep
    // and the assignments changed them inside.
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "capture" : "context guard");
        {
            std::unique_ptr<test::LogCapture> capture;
            std::unique_ptr<ScopedLogContext> guard;
            if (kind == 0)
                capture = std::make_unique<test::LogCapture>();
            else
                guard = std::make_unique<ScopedLogContext>();
            SetLogContext("Outro", "Lugar", "Passo");
            AddLogStep("no meio");
            LogFileName = "outro.log";
        }
        EXPECT_EQ(LogContextString(u":"), "Antes:Metodo:passo 1");
        EXPECT_EQ(StepLog, QStringList{"pendente"});
        EXPECT_EQ(LogFileName, "antes.log");
    }
}

// Two programs of the user write the same log at once (the window and quillo-remind): every
// entry of both is there afterwards.
TEST(LogFile, TwoProcessesWritingTheSameLogLoseNoEntry) {
    QTemporaryDir dir;
    const QString log = dir.filePath("Log.log");
    constexpr int kEach = 150;
    std::vector<pid_t> children;
    for (int child = 0; child < 2; ++child) {
        // Each child adds and flushes 150 entries on its own and exits with 1 if a flush fails.
        // The parent waits for both children and then expects all 300 lines, so concurrent flushes
        // must neither overwrite nor drop each other's entries.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < kEach; ++i) {
                AddLogEntry(QStringLiteral("filho %1 entrada %2").arg(child).arg(i), {}, log, "OK");
                if (!FlushLog()) _exit(1);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int found = 0;
    for (const QString& line : readLines(log))
        if (line.contains(QLatin1String("-OK=filho "))) ++found;
    EXPECT_EQ(found, 2 * kEach);
}
