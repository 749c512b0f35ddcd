// The registers of one run, opened and released together, which the screens receive.
#pragma once

#include "Globals.h"
#include "LendingRecord.h"
#include "SharedFolder.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

class TCepManager;
class TCoisaManager;
class TCtrlDataMan;
class TEmprestimoManager;
class TPessFile;
class TRecadoManager;
class QObject;

class Registers {
  public:
    // How the loans register is read when the registers open.
    enum class LoansReading {
        AtOnce,        // before the constructor returns
        InBackground,  // on a thread of its own, while the caller goes on (a window shows)
    };

    // Opens the registers on the folders of the run: people, things, messages and loans in
    // DataFolder, the postal codes in CepFolder, the quota calendar in ControlFolder. The
    // loans, which the dashboard lists at start, are read at once or in the background (each
    // collection log on first use) and book their reminders in this calendar; people, things,
    // messages and postal codes are read when first asked for, so that start-up does not grow
    // with them.
    explicit Registers(const quillo::FolderSet& aFolders,
                       LoansReading aReading = LoansReading::AtOnce);
    ~Registers();
    Registers(const Registers&) = delete;
    Registers& operator=(const Registers&) = delete;

    TPessFile& pessoas() const;
    TCepManager& cep() const;
    TCoisaManager& coisas() const;
    TRecadoManager& recados() const;
    // The loans register, read whole: waits while it is still being read in the background
    // (a failure of that reading is thrown here).
    TEmprestimoManager& emprestimos() const;
    // The loans register even while it is still being read: only for holders that keep the
    // reference and read the loans after whenLoansRead.
    TEmprestimoManager& emprestimosBeingRead() const { return *FEmprestimos; }
    bool loansRead() const { return FLoansRead.isFinished(); }
    // Runs aThen on aContext's thread once the loans are read: at once when they are, later
    // from its event loop otherwise, and never when aContext is gone by then.
    void whenLoansRead(QObject* aContext, std::function<void()> aThen) const;
    TCtrlDataMan& calendar() const { return *FCalendar; }

    // The mail quotas are known only once the mail settings are: the calendar takes them,
    // the quiet hours of the reminder settings of the settings folder, and reads the
    // bookings of aToday (short date text).
    void startCalendar(int aPerDay, int aPerHour, const QString& aToday);

    // Reads again each register another writer replaced since it was read or saved here (the
    // loans once read): the names of those read again. Nothing may hold a record of them.
    QStringList readAgainChangedElsewhere();
    // Whether another writer replaced one of them (without reading it again).
    bool changedElsewhere() const;
    // The registers' folder, where other writers and sync tools change them.
    const QString& dataFolder() const { return FDataFolder; }

    // One fact per loan, open and returned (of aAlias alone when given), with the reminders
    // each took when aReminders. The history is read once and again only after it changed.
    std::vector<quillo::TLoanFact> loanFacts(const QDate& aToday, const QString& aAlias = {},
                                             bool aReminders = false) const;

  private:
    QString FAppFolder;
    QString FDataFolder, FCepFolder;
    // Released in reverse: the loans before the calendar they book into.
    mutable std::unique_ptr<TPessFile> FPessoas;
    mutable std::unique_ptr<TCepManager> FCep;
    mutable std::unique_ptr<TCoisaManager> FCoisas;
    mutable std::unique_ptr<TRecadoManager> FRecados;
    std::unique_ptr<TCtrlDataMan> FCalendar;
    std::unique_ptr<TEmprestimoManager> FEmprestimos;
    mutable std::unique_ptr<TEmprestimoManager> FHistory;
    mutable quillo::TFileStamp FHistoryStamp;
    mutable QFuture<void> FLoansRead;  // waiting on it changes nothing one can see
    std::thread FLoansReader;          // joined before the loans go
};
