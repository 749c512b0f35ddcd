/*
 * Tests the background file writer. Writes queued with WriteInBackground reach each file in call
 * order. ReadFileBytes on a path waits for that path's queued writes first.
 * WaitForBackgroundWrites, with or without a path, blocks until the queued writes are done. A
 * write that fails is logged, and the writes queued after it still run.
 */
#include "BackgroundWriter.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillo;
using quillo::test::LogCapture;
using quillo::test::ReadBytes;

TEST(BackgroundWriter, WritesEachFileInOrderAndAReadSeesTheLastWrite) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt"), b = dir.filePath("b.txt");
    // Two hundred writes go to a and one to b on every tenth pass, so a ends with "199" and b's
    // last write is the one for i = 190.
    for (int i = 0; i < 200; ++i) {
        WriteInBackground(a, QByteArray::number(i));
        if (i % 10 == 0) WriteInBackground(b, "b" + QByteArray::number(i));
    }
    // Reading waits for the file's own writes.
    QByteArray bytes;
    ASSERT_TRUE(ReadFileBytes(a, bytes));
    EXPECT_EQ(bytes, "199");
    WaitForBackgroundWrites();
    EXPECT_EQ(ReadBytes(b), "b190");
    // The same file named another way is the same file.
    WriteInBackground(dir.path() + "/./a.txt", "again");
    ASSERT_TRUE(ReadFileBytes(a, bytes));
    EXPECT_EQ(bytes, "again");
    // Only two files in the folder shows that the "./" path wrote into a.txt and that no extra
    // file was left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"a.txt", "b.txt"}));
}

TEST(BackgroundWriter, AFailedWriteIsLoggedAndTheWritesAfterItGoOn) {
    LogCapture log;
    QTemporaryDir dir;
    const QString file = dir.filePath("kept.txt");
    WriteInBackground(file, "old");
    // Waiting here makes "old" land before the blocked path exists, so the final "new" must
    // replace an existing file.
    WaitForBackgroundWrites(file);
    // A folder where the file should be: nothing can replace it.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("blocked.txt")));
    WriteInBackground(dir.filePath("blocked.txt"), "new");
    WriteInBackground(dir.filePath("missing/x.txt"), "new");
    WriteInBackground(file, "new");
    WaitForBackgroundWrites();
    EXPECT_EQ(log.count("blocked.txt: não gravado"), 1) << log.lines().join('\n').toStdString();
    EXPECT_EQ(log.count("x.txt: não gravado"), 1);
    EXPECT_EQ(ReadBytes(file), "new");
}
