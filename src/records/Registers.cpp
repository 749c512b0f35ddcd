/*
 * Holds the registers of one run. The loans are read in the constructor, either on the caller's
 * thread or on a std::thread of their own, and a QFuture fed by a QPromise tells when that reading
 * ended and carries any exception it threw. People, things, messages and postal codes sit in
 * mutable pointers that the const accessors fill on first call. emprestimos() and loanFacts block
 * on that future and whenLoansRead defers work until it finishes. The changed-on-disk checks look
 * only at registers already created, and at the loans only once read.
 */
#include "Registers.h"

#include "Globals.h"
#include "Loans.h"
#include "MailQuotaCalendar.h"
#include "Messages.h"
#include "People.h"
#include "PostalCodes.h"
#include "ReminderSettings.h"
#include "Things.h"

#include <QDir>
#include <QFutureWatcher>
#include <QPromise>

using quillo::FolderSet;

// FEmprestimos is built with FCalendar.get(): members initialise in declaration order and
// FCalendar is declared before it.
Registers::Registers(const FolderSet& aFolders, LoansReading aReading)
    : FAppFolder(aFolders.AppFolder),
      FDataFolder(aFolders.DataFolder),
      FCepFolder(aFolders.CepFolder),
      FCalendar(std::make_unique<TCtrlDataMan>(aFolders.ControlFolder)),
      FEmprestimos(std::make_unique<TEmprestimoManager>(QStringLiteral("Emprestimos"),
                                                        aFolders.DataFolder, FCalendar.get())) {
    // A collection log is read when a screen or the overdue pass first needs it: start-up
    // does not grow with the history of collections.
    FEmprestimos->set_p_LogLoading(TLogLoading::Lazy);
    QPromise<void> read;
    FLoansRead = read.future();
    // Any exception is caught and stored in the promise, because one escaping a std::thread's
    // function would call std::terminate; stored, it reaches whoever waits on FLoansRead.
    const auto readLoans = [loans = FEmprestimos.get()](QPromise<void>& aRead) {
        aRead.start();
        try {
            loans->initialize();
        } catch (...) {
            aRead.setException(std::current_exception());
        }
        // finish() runs on both paths, so waiters wake whether the reading succeeded or failed.
        aRead.finish();
    };
    if (aReading == LoansReading::AtOnce) {
        readLoans(read);
        FLoansRead.waitForFinished();  // throws what the reading threw, as before
        return;
    }
    // The promise moves into the thread, which is why the lambda is mutable; FLoansRead keeps the
    // future side here.
    FLoansReader = std::thread([readLoans, read = std::move(read)]() mutable { readLoans(read); });
}

Registers::~Registers() {
    // Joined before any member goes, since the reader uses FEmprestimos through a raw pointer; in
    // the AtOnce case no thread was started and nothing is joined.
    if (FLoansReader.joinable()) FLoansReader.join();
}

TEmprestimoManager& Registers::emprestimos() const {
    FLoansRead.waitForFinished();
    return *FEmprestimos;
}

void Registers::whenLoansRead(QObject* aContext, std::function<void()> aThen) const {
    if (loansRead()) {
        aThen();
        return;
    }
    // The watcher lives and dies with the context, so a context gone never hears of it.
    auto* watcher = new QFutureWatcher<void>(aContext);
    QObject::connect(watcher, &QFutureWatcher<void>::finished, aContext,
                     [watcher, then = std::move(aThen)] {
                         // deleteLater rather than delete, since the watcher is still emitting
                         // finished when this runs.
                         watcher->deleteLater();
                         then();
                     });
    // The future is set after the connection, so a finish that comes at once is not missed.
    watcher->setFuture(FLoansRead);
}

TPessFile& Registers::pessoas() const {
    // Created on first call and kept; every later call returns the same register.
    if (!FPessoas) FPessoas = std::make_unique<TPessFile>(FDataFolder, QStringLiteral("Pessoas"));
    return *FPessoas;
}

TCepManager& Registers::cep() const {
    if (!FCep) FCep = std::make_unique<TCepManager>(FCepFolder);
    return *FCep;
}

TCoisaManager& Registers::coisas() const {
    if (!FCoisas) FCoisas = std::make_unique<TCoisaManager>(FDataFolder);
    return *FCoisas;
}

TRecadoManager& Registers::recados() const {
    if (!FRecados)
        FRecados = std::make_unique<TRecadoManager>(QStringLiteral("Recado Manager"), FDataFolder);
    return *FRecados;
}

void Registers::startCalendar(int aPerDay, int aPerHour, const QString& aToday) {
    FCalendar->set_p_MaxEmailDia(aPerDay);
    FCalendar->set_p_MaxEmailHora(aPerHour);
    // Every program that sends reminders books them outside the same quiet hours.
    quillo::LoadReminderSettings(FAppFolder);
    FCalendar->set_p_QuietHours(quillo::Reminders().quiet);
    FCalendar->LoadFiles(aToday);
}

QStringList Registers::readAgainChangedElsewhere() {
    QStringList read;
    if (FPessoas && FPessoas->changedOnDisk()) {
        FPessoas->reload();
        read << QStringLiteral("Pessoas");
    }
    if (FCoisas && FCoisas->changedOnDisk()) {
        FCoisas->reload();
        read << QStringLiteral("Coisas");
    }
    if (FRecados && FRecados->changedOnDisk()) {
        FRecados->reload();
        read << QStringLiteral("Recados");
    }
    // The loans are looked at only once read, and unlike the others the loans register is emptied
    // before it reads again.
    if (loansRead() && FEmprestimos->changedOnDisk()) {
        FEmprestimos->Clear();
        FEmprestimos->reload();
        read << QStringLiteral("Empréstimos");
    }
    return read;
}

bool Registers::changedElsewhere() const {
    return (FPessoas && FPessoas->changedOnDisk()) || (FCoisas && FCoisas->changedOnDisk()) ||
           (FRecados && FRecados->changedOnDisk()) ||
           (loansRead() && FEmprestimos->changedOnDisk());
}

std::vector<quillo::TLoanFact> Registers::loanFacts(const QDate& aToday, const QString& aAlias,
                                                    bool aReminders) const {
    std::vector<quillo::TLoanFact> facts;
    quillo::AddLoanFacts(facts, emprestimos(), aToday, aReminders, aAlias);
    const QString file = QDir(FDataFolder).filePath(QStringLiteral("EmprestimosHist.empst"));
    const quillo::TFileStamp now = quillo::TFileStamp::Of(file);
    // The history register is rebuilt whole: on the first call, when FHistory is empty, or after
    // the file was rewritten and its stamp changed.
    if (!FHistory || now != FHistoryStamp) {
        // Before reading: a return written meanwhile makes the next call read again.
        FHistoryStamp = now;
        FHistory =
            std::make_unique<TEmprestimoManager>(QStringLiteral("EmprestimosHist"), FDataFolder);
        FHistory->set_p_LogLoading(TLogLoading::Lazy);
        FHistory->initialize();
    }
    quillo::AddLoanFacts(facts, *FHistory, aToday, aReminders, aAlias);
    return facts;
}
