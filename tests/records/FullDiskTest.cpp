// A data folder on a full disk (a small tmpfs mounted for the test in a mount namespace of its
// own): a return whose history cannot be written keeps the loan open, in the register and in
// the program, and says so; once there is room, the same return goes through.
#include "Loans.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char* kFolderVar = "QUILLO_FULL_DISK_FOLDER";

TEmprestimo* find(TEmprestimoManager& aReg, const QString& aThing) {
    for (const auto& e : aReg.p_Emprestimos())
        if (!e->p_Deleted() && e->p_OQ() == "Livro\t" + aThing) return e.get();
    return nullptr;
}

// Fills the file system of aFolder until a write fails.
void fill(const QString& aFolder) {
    QFile filler(QDir(aFolder).filePath("enchimento"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(1024, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    const QByteArray byte(1, 'x');
    while (filler.write(byte) == 1 && filler.flush()) {
    }
}

}  // namespace

TEST(FullDisk, AReturnThatCannotWriteItsHistoryKeepsTheLoanOpenAndSaysSo) {
    const QString folder = qEnvironmentVariable(kFolderVar);
    if (folder.isEmpty()) {
        // Run again inside a mount namespace of its own, with the tmpfs mounted there.
        if (QStandardPaths::findExecutable("unshare").isEmpty())
            GTEST_SKIP() << "unshare não disponível";
        QTemporaryDir mountPoint;
        const QString script =
            QStringLiteral(
                "mount -t tmpfs -o size=256k tmpfs '%1' && %2=%1 exec '%3' "
                "--gtest_filter=FullDisk.*")
                .arg(mountPoint.path(), kFolderVar, QCoreApplication::applicationFilePath());
        QProcess inside;
        inside.setProcessChannelMode(QProcess::MergedChannels);
        inside.start("unshare", {"-rm", "sh", "-c", script});
        ASSERT_TRUE(inside.waitForFinished(60000));
        const QString out = QString::fromUtf8(inside.readAll());
        EXPECT_EQ(inside.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    quillo::test::LogCapture log;
    TEmprestimoManager reg("Emprestimos", folder);
    reg.initialize();
    reg.EmprestimoIns();
    TEmprestimo& e = *reg.p_EmprestimoAtu();
    e.set_p_Eu("jo\tJo");
    e.set_p_Quem("ana\tAna");
    e.set_p_OQ("Livro\tDuna");
    e.set_p_DataCad("07/03/2015");
    e.set_p_HoraCad("09:05:03");
    e.set_p_ParaDe("Para");
    ASSERT_TRUE(reg.save());
    const QString id = e.p_ID();
    QFile registerFile(QDir(folder).filePath("Emprestimos.empst"));
    ASSERT_TRUE(registerFile.open(QIODevice::ReadOnly));
    const QByteArray before = registerFile.readAll();
    registerFile.close();

    fill(folder);
    EXPECT_FALSE(reg.DarBaixa(id));
    EXPECT_NE(find(reg, "Duna"), nullptr);
    EXPECT_EQ(log.count("continua em aberto"), 1) << log.lines().join('\n').toStdString();
    ASSERT_TRUE(registerFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(registerFile.readAll(), before);
    registerFile.close();
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("EmprestimosHist.empst")));

    ASSERT_TRUE(QFile::remove(QDir(folder).filePath("enchimento")));
    EXPECT_TRUE(reg.DarBaixa(id));
    EXPECT_EQ(find(reg, "Duna"), nullptr);
    TEmprestimoManager history("EmprestimosHist", folder);
    history.initialize();
    EXPECT_NE(find(history, "Duna"), nullptr);
}
