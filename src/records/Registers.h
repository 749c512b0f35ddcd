// The registers of one run, opened and released together, which the screens receive.
#pragma once

#include "Globals.h"

#include <QString>

#include <memory>

class TCepManager;
class TCoisaManager;
class TCtrlDataMan;
class TEmprestimoManager;
class TPessFile;
class TRecadoManager;

class Registers {
  public:
    // Opens the registers on the folders of the run: people, things, messages and loans in
    // DataFolder, the postal codes in CepFolder, the quota calendar in ControlFolder. The
    // loans, which the dashboard lists at start, are read at once (each collection log on
    // first use) and book their reminders in this calendar; people, things, messages and
    // postal codes are read when first asked for, so that start-up does not grow with them.
    explicit Registers(const quillo::FolderSet& aFolders);
    ~Registers();
    Registers(const Registers&) = delete;
    Registers& operator=(const Registers&) = delete;

    TPessFile& pessoas() const;
    TCepManager& cep() const;
    TCoisaManager& coisas() const;
    TRecadoManager& recados() const;
    TEmprestimoManager& emprestimos() const { return *FEmprestimos; }
    TCtrlDataMan& calendar() const { return *FCalendar; }

    // The mail quotas are known only once the mail settings are: the calendar takes them,
    // the quiet hours of the reminder settings of the settings folder, and reads the
    // bookings of aToday (short date text).
    void startCalendar(int aPerDay, int aPerHour, const QString& aToday);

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
};
