// The registers of a run: opened on the run's folders, the loans booking in their calendar.
#include "Clock.h"
#include "Loans.h"
#include "LogFile.h"
#include "MailQuotaCalendar.h"
#include "People.h"
#include "Registers.h"
#include "TestSupport.h"
#include "Things.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using quillo::FolderSet;

TEST(Registers, OpenWhatTheRunsFoldersHoldAndBookLoansInTheirOwnCalendar) {
    QTemporaryDir dir;
    FolderSet f;
    f.DataFolder = dir.filePath("dados");
    f.CepFolder = dir.filePath("cep");
    f.ControlFolder = dir.filePath("controle");
    for (const QString& folder : {f.DataFolder, f.CepFolder, f.ControlFolder})
        ASSERT_TRUE(QDir().mkpath(folder));
    {
        TCoisaManager coisas(f.DataFolder);
        coisas.coisaIns("Dom Casmurro", "Livro");
        ASSERT_TRUE(coisas.save());
        TPessFile pessoas(f.DataFolder, "Pessoas");
        pessoas.pessInsert("Ana Souza", "ana");
        ASSERT_TRUE(pessoas.save());
    }
    quillo::ScopedClock today(QDateTime(QDate(2015, 3, 10), QTime(10, 0)));
    Registers r(f);
    EXPECT_EQ(r.coisas().p_Count(), 1);
    EXPECT_EQ(r.pessoas().p_PessCount(), 1);

    r.startCalendar(6, 1, "10/03/2015");
    EXPECT_EQ(r.calendar().p_MaxEmailDia(), 6);
    EXPECT_EQ(r.calendar().p_MaxEmailHora(), 1);

    TEmprestimoManager& loans = r.emprestimos();
    loans.EmprestimoIns();
    TEmprestimo& e = *loans.p_EmprestimoAtu();
    e.set_p_Eu("jo\tJo");
    e.set_p_Quem("ana\tAna Souza");
    e.set_p_OQ("Livro\tDom Casmurro");
    e.set_p_DataCad("07/03/2015");
    e.set_p_HoraCad("09:05:03");
    e.set_p_ParaDe("Para");
    e.set_p_CobraHoraEnvio("14:00:00");
    e.set_p_CobraQuando(TEmprestimo::Dias());
    e.p_DatasCobranca() << "10/03/2015";
    e.cobrar();
    ASSERT_EQ(e.p_DatasCobranca().last(), "13/03/2015");
    EXPECT_TRUE(QFile::exists(f.ControlFolder + "/2015_3_13.iniEx"));
}

TEST(Registers, PeopleAndThingsAreReadWhenFirstAskedForNotAtStart) {
    QTemporaryDir dir;
    FolderSet f;
    f.DataFolder = f.CepFolder = f.ControlFolder = dir.path();
    Registers r(f);
    // Written after the registers opened, before anyone asked for them.
    {
        TCoisaManager coisas(f.DataFolder);
        coisas.coisaIns("Dom Casmurro", "Livro");
        ASSERT_TRUE(coisas.save());
        TPessFile pessoas(f.DataFolder, "Pessoas");
        pessoas.pessInsert("Ana Souza", "ana");
        ASSERT_TRUE(pessoas.save());
    }
    EXPECT_EQ(r.coisas().p_Count(), 1);
    EXPECT_EQ(r.pessoas().p_PessCount(), 1);
    EXPECT_EQ(&r.coisas(), &r.coisas());  // read once
}

namespace {
// A register of aCount loans, the first with a collection interval a save never writes.
void WriteLoans(const QString& aFolder, int aCount) {
    TEmprestimoManager loans("Emprestimos", aFolder);
    for (int i = 0; i < aCount; ++i) {
        loans.EmprestimoIns();
        TEmprestimo& e = *loans.p_EmprestimoAtu();
        e.set_p_Eu("jo\tJo");
        e.set_p_Quem(QStringLiteral("p%1\tPessoa %1").arg(i));
        e.set_p_OQ(QStringLiteral("Livro\tLivro %1").arg(i));
        e.set_p_DataCad("07/03/2015");
        e.set_p_HoraCad(QStringLiteral("09:%1:00").arg(i % 60, 2, 10, QChar('0')));
        e.set_p_ParaDe("Para");
        e.set_p_CobraQuando(TEmprestimo::Dias());
        e.set_p_CobraECInterval(i == 0 ? 0 : 3);
        e.p_DatasCobranca() << "10/03/2015";
    }
    ASSERT_TRUE(loans.save());
}

QStringList IdsOf(const TEmprestimoManager& aLoans) {
    QStringList ids;
    for (const auto& e : aLoans.p_Emprestimos())
        ids << e->p_ID() + u'|' + e->p_Quem() + u'|' + QString::number(e->p_CobraECInterval());
    return ids;
}
}  // namespace

// The program's window shows while a long history is read: whoever needs the loans waits for
// the whole register, and what follows the reading runs on the window's thread.
TEST(Registers, LoansReadInTheBackgroundAreTheRegisterReadAtOnceAndFollowersRunAfterwards) {
    QTemporaryDir dir;
    FolderSet f;
    f.DataFolder = f.CepFolder = f.ControlFolder = dir.path();
    WriteLoans(f.DataFolder, 300);
    QStringList expected;
    {
        Registers atOnce(f);
        EXPECT_TRUE(atOnce.loansRead());
        bool ranAtOnce = false;
        atOnce.whenLoansRead(nullptr, [&] { ranAtOnce = true; });
        EXPECT_TRUE(ranAtOnce);  // nothing to wait for: no detour through the event loop
        expected = IdsOf(atOnce.emprestimos());
    }
    ASSERT_EQ(expected.size(), 300);

    // Waiting on the register itself.
    {
        Registers waited(f, Registers::LoansReading::InBackground);
        EXPECT_EQ(IdsOf(waited.emprestimos()), expected);
        EXPECT_TRUE(waited.loansRead());
    }
    // Following the reading from the event loop; a follower whose context is gone never runs.
    Registers r(f, Registers::LoansReading::InBackground);
    QObject context;
    QThread* ranOn = nullptr;
    int ran = 0, ranForGone = 0;
    r.whenLoansRead(&context, [&] {
        ranOn = QThread::currentThread();
        ++ran;
        EXPECT_TRUE(r.loansRead());
    });
    {
        QObject gone;
        r.whenLoansRead(&gone, [&] { ++ranForGone; });
    }
    for (QDeadlineTimer deadline(20000); ran == 0 && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ranForGone, 0);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(IdsOf(r.emprestimos()), expected);
}

// The reading logs what it finds wrong, with its own logging context: the window thread's
// context, which its own failures are logged with, stays as that thread left it.
TEST(Registers, TheBackgroundReadingLogsWhatItFindsWithoutTouchingTheWindowThreadsContext) {
    QTemporaryDir dir;
    FolderSet f;
    f.DataFolder = f.CepFolder = f.ControlFolder = dir.path();
    WriteLoans(f.DataFolder, 20);
    quillo::test::LogCapture log;
    quillo::SetLogContext(u"uPrincipal", u"FormCreate", u"Janela");
    {
        Registers r(f, Registers::LoansReading::InBackground);
        EXPECT_EQ(r.emprestimos().p_Count(), 20);
        EXPECT_EQ(quillo::LogContextString(u":"), "uPrincipal:FormCreate:Janela");
    }
    quillo::FlushLog();
    EXPECT_EQ(log.count(QString::fromUtf8("com intervalo de cobrança inválido (0); usado 3")), 1);
}
