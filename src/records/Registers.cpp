#include "Registers.h"

#include "Globals.h"
#include "Loans.h"
#include "MailQuotaCalendar.h"
#include "Messages.h"
#include "People.h"
#include "PostalCodes.h"
#include "ReminderSettings.h"
#include "Things.h"

using quillo::FolderSet;

Registers::Registers(const FolderSet& aFolders)
    : FAppFolder(aFolders.AppFolder),
      FDataFolder(aFolders.DataFolder),
      FCepFolder(aFolders.CepFolder),
      FCalendar(std::make_unique<TCtrlDataMan>(aFolders.ControlFolder)),
      FEmprestimos(std::make_unique<TEmprestimoManager>(QStringLiteral("Emprestimos"),
                                                        aFolders.DataFolder, FCalendar.get())) {
    // A collection log is read when a screen or the overdue pass first needs it: start-up
    // does not grow with the history of collections.
    FEmprestimos->set_p_LogLoading(TLogLoading::Lazy);
    FEmprestimos->initialize();
}

Registers::~Registers() = default;

TPessFile& Registers::pessoas() const {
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
