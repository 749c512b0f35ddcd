// TEmprestimo and TEmprestimoManager, the loans: each thing lent to or borrowed from a person with
// its due date, and the registers of open and of returned loans.
#pragma once

#include "CollectionLog.h"
#include "Document.h"
#include "MailQuotaCalendar.h"
#include "RecordList.h"
#include "RecordTypes.h"
#include "SharedFolder.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TEmprestimoManager;

using TOnDevolution = std::function<void(const QString& aID)>;
using TOnFindMines = std::function<void(const QString& aMine)>;
using TOnFindAtrazado = std::function<void(const QString& aAtrazado)>;

// What scheduling a collection date of a loan did, for a screen to tell the user.
struct TScheduleResult {
    enum Outcome {
        Booked,      // a date was added, with a send slot in the quota calendar
        Unreserved,  // a date was added, but no send slot was booked (message says why)
        NotNeeded,   // nothing to schedule for this loan (message says why)
        Refused,     // nothing added: the loan's data does not allow it (message says why)
    };
    Outcome outcome = NotNeeded;
    QDate date;   // the date added to the collection dates
    QDate asked;  // the date the booking started from: earlier than date when it was full
    // What the user should know, in Portuguese: why nothing was added, why no slot was
    // booked, why the date moved; empty when the date was booked as asked.
    QString message;
    bool added() const { return outcome == Booked || outcome == Unreserved; }
};

// One loan: a thing lent to ("Para") or borrowed from ("De") another person.
class TEmprestimo {
  public:
    TEmprestimo() = default;
    TEmprestimo(const TEmprestimo&) = delete;
    TEmprestimo& operator=(const TEmprestimo&) = delete;

    static const QString& Indeterminado();
    static const QString& DataDeVencimento();
    static const QString& Dias();

    const QString& p_ID() const { return FID; }
    void set_p_ID(const QString& a);
    const QString& p_Eu() const { return FEu; }
    void set_p_Eu(const QString& a);
    const QString& p_Quem() const { return FQuem; }
    void set_p_Quem(const QString& a);
    const QString& p_OQ() const { return FOQ; }
    void set_p_OQ(const QString& a);
    const QString& p_ParaDe() const { return FParaDE; }
    void set_p_ParaDe(const QString& a) { FParaDE = a; }
    const QString& p_MyMail() const { return FMyMail; }
    void set_p_MyMail(const QString& a) { FMyMail = a; }
    bool p_CobraAuto() const { return FCobraAuto; }
    void set_p_CobraAuto(bool a) { FCobraAuto = a; }
    bool p_CobraEmail() const { return FCobraEmail; }
    void set_p_CobraEmail(bool a) { FCobraEmail = a; }
    bool p_CobraTel() const { return FCobraTel; }
    void set_p_CobraTel(bool a) { FCobraTel = a; }
    const QString& p_CobraQuando() const { return FCobraQuando; }
    void set_p_CobraQuando(const QString& a);
    const QString& p_CobraQuandoTempo() const { return FCobraQuandoTempo; }
    void set_p_CobraQuandoTempo(const QString& a) { FCobraQuandoTempo = a; }
    const QString& p_CobraHoraEnvio() const { return FCobraHoraEnvio; }
    void set_p_CobraHoraEnvio(const QString& a) { FCobraHoraEnvio = a; }
    int p_CobraECVezes() const { return FCobraECVezes; }
    void set_p_CobraECVezes(int a) { FCobraECVezes = a; }
    int p_CobraECInterval() const { return FCobraECInterval; }
    void set_p_CobraECInterval(int a) { FCobraECInterval = a; }
    QStringList& p_CobraEmailText() { return FCobraEmailText; }
    const QStringList& p_CobraEmailText() const { return FCobraEmailText; }
    QStringList& p_Items() { return FItens; }
    const QStringList& p_Items() const { return FItens; }
    QStringList& p_Estado() { return FEstado; }
    const QStringList& p_Estado() const { return FEstado; }
    QStringList& p_Emails() { return FEmails; }
    const QStringList& p_Emails() const { return FEmails; }
    QStringList& p_fones() { return FFones; }
    const QStringList& p_fones() const { return FFones; }
    bool p_Devolvido() const { return FDevolvido; }
    void set_p_Devolvido(bool a);
    const QString& p_DataCad() const { return FDataCad; }
    void set_p_DataCad(const QString& a);
    const QString& p_HoraCad() const { return FHoraCad; }
    void set_p_HoraCad(const QString& a);
    const QString& p_DataAtrazo() const { return FDataAtrazo; }
    void set_p_DataAtrazo(const QString& a) { FDataAtrazo = a; }
    bool p_AtrazadoFlag() const { return FAtrazado; }
    void set_p_AtrazadoFlag(bool a) { FAtrazado = a; }
    QStringList& p_DatasCobranca() { return FDatasCobranca; }
    const QStringList& p_DatasCobranca() const { return FDatasCobranca; }
    bool p_Deleted() const { return FDelete; }
    TCobrancaManager* p_CobrancaManager() const { return FCobrancaManager.get(); }
    void set_p_OnDevolution(TOnDevolution a) { FOnDevolution = std::move(a); }

    // The folder of the collection log, the calendar that books reminders and the registry
    // that keeps identifiers distinct; the registry sets them on the loans it holds.
    void attach(const QString& aDataFolder, TCtrlDataMan* aCalendar, TEmprestimoManager* aOwner);

    // Whether a collection falls due today (what the overdue pass acts on); stores the flag.
    bool Atrazado();
    // Whether the loan is late at aNow: open, with a due date whose send time (the start of
    // the day when it has none) has passed. What the user is shown as its status, whatever
    // the collection dates and the stored flag say.
    bool PastDue(const QDateTime& aNow) const;
    // "Atrazado" or "Em dia", from PastDue.
    QString StatusText(const QDateTime& aNow) const;
    // Schedules the next collection date, an interval after the last one.
    TScheduleResult cobrar();
    // Scheduling of a newly registered loan: term, due date and first collection date.
    TScheduleResult ScheduleNewLoan();
    // Opens the collection log (at once, or on first use for a loan its registry is loading
    // with lazy logs).
    void CobraCreate();
    // Saves the collection log when it exists and is new or changed since read or saved.
    bool CobraSave();
    QStringList getInfo() const;
    void putMails(const QStringList& aMails) { FEmails = aMails; }
    void putFones(const QStringList& aFones) { FFones = aFones; }
    void putMailMessage(const QStringList& aMess) { FCobraEmailText = aMess; }
    void Delete(bool aDel) { FDelete = aDel; }
    // Everything but the collection log and the event.
    void copyFrom(const TEmprestimo& aOther);
    // Keys of our own beyond the classic layout (LoanExtras.h names them): stored after the
    // classic keys, which the Windows program's parser leaves alone.
    QStringList& p_Extra(const QString& aKey) { return FExtras[aKey]; }
    QStringList p_Extra(const QString& aKey) const { return FExtras.value(aKey); }

  private:
    friend class TEmprestimoManager;
    void computeID();
    // Books a slot from aFirst (or only takes aFirst, without a calendar) and appends the
    // date to the collection dates.
    TScheduleResult book(const QDate& aFirst);
    void indexChanged();

    QString FID, FEu, FQuem, FOQ, FParaDE, FMyMail;
    bool FCobraAuto = false, FCobraEmail = false, FCobraTel = false;
    QString FCobraQuando, FCobraQuandoTempo, FCobraHoraEnvio;
    int FCobraECVezes = 0;
    int FCobraECInterval = 3;
    QStringList FCobraEmailText, FItens, FEstado, FEmails, FFones;
    bool FDevolvido = false;
    QString FDataCad, FHoraCad, FDataAtrazo;
    bool FAtrazado = false;
    QStringList FDatasCobranca;
    bool FDelete = false;
    std::unique_ptr<TCobrancaManager> FCobrancaManager;
    bool FLogIsNew = false;  // opened for this loan, not yet saved
    // The section this loan has in its register's document (empty when none) and the values
    // it holds there: a save writes again only the loans whose values changed.
    QString FStoredSection;
    QStringList FStoredFields;
    // The loan as its register last read or wrote the file (FOnDisk: it was in it then): what
    // a save merges another writer's changes against.
    QStringList FBaseFields;
    bool FOnDisk = false;
    TOnDevolution FOnDevolution;
    QMap<QString, QStringList> FExtras;
    QString FDataFolder;
    TCtrlDataMan* FCalendar = nullptr;
    TEmprestimoManager* FOwner = nullptr;
};

// A loans registry: "Emprestimos" (open loans) or "EmprestimosHist" (returned ones).
class TEmprestimoManager {
  public:
    // aPath defaults to the data folder of the run; aCalendar books the reminders.
    explicit TEmprestimoManager(const QString& aFileName, const QString& aPath = {},
                                TCtrlDataMan* aCalendar = nullptr);
    // Waits for the document's save still being written in the background.
    ~TEmprestimoManager();
    TEmprestimoManager(const TEmprestimoManager&) = delete;
    TEmprestimoManager& operator=(const TEmprestimoManager&) = delete;

    const std::vector<std::unique_ptr<TEmprestimo>>& p_Emprestimos() const {
        return FEmprestimos.items();
    }
    TEmprestimo* p_EmprestimoAtu() const { return FEmprestimos.current(); }
    int p_Index() const { return FEmprestimos.index(); }
    int p_Count() const { return FEmprestimos.size(); }
    void set_p_onSave(TOnSave a) { FOnSave = std::move(a); }
    void set_p_onFindMines(TOnFindMines a) { FOnFindMines = std::move(a); }
    void set_p_onFindAtrazados(TOnFindAtrazado a) { FOnFindAtrazado = std::move(a); }
    // Lets the window process its messages between loans in the listings.
    void set_p_ProcessMessages(std::function<void()> a) { FProcessMessages = std::move(a); }
    QString documentFileName() const;
    // When the loans' collection logs are read: as the loans load (the default), or each on
    // first use. Set before initialize.
    TLogLoading p_LogLoading() const { return FLogLoading; }
    void set_p_LogLoading(TLogLoading a) { FLogLoading = a; }

    void initialize();
    void reload();
    void Clear();
    void EmprestimoIns();
    void EmprestimoUpdate() {}
    void EmprestimoDel(bool aDel);
    int findByID(const QString& aID);
    // Carries a person's new identity over to the loans that name the old one (alias and name,
    // ignoring case), as the user or as the other party, in the stored "alias TAB name" form.
    // Identifiers stay: they name the collection logs. Returns how many loans changed; the
    // caller saves.
    int renamePerson(const QString& aOldAlias, const QString& aOldName, const QString& aNewAlias,
                     const QString& aNewName);
    void findMines(const QString& aApelido);
    void findAtrazados(const QString& aApelido);
    bool verifyObject(const QString& aTipo, const QString& aID);
    // Replaces the document under the lock of the data folder and waits until it is on disk:
    // false when it is not. When another writer changed the file since this register read or
    // wrote it, its changes are merged in first, loan by loan: a loan changed on one side only
    // takes that side's version, one added or removed on one side only is added or removed, and
    // a loan changed on both sides keeps this side's version while the other goes to the
    // conflicts register ("Conflitos.conflito"). Nothing is lost silently.
    bool save();
    // Moves the loan with this identifier into "EmprestimosHist.empst" as returned, takes
    // it out of this registry's document, reloads and lists the loans again.
    bool DarBaixa(const QString& aID);

    // Loan identifier -> digest of what a save writes of it, for the loans not taken out.
    quillo::TRecordDigests digests() const;
    const TEmprestimo* byID(const QString& aID) const;
    // Makes this register's loan aID the one aFrom holds (added when missing here); its
    // collection log is read again on next use unless changed here.
    void takeFrom(const TEmprestimoManager& aFrom, const QString& aID);
    // Adds a copy of aLoan as a loan of its own (another identifier when its own is taken):
    // the identifier it got.
    QString addCopyOf(const TEmprestimo& aLoan);
    // Another writer replaced the file since this register read or wrote it.
    bool changedOnDisk() const;

    // The journal of the loans changed since the last save, each written as it changes: a
    // write the size of those loans, not of the register (the overdue pass records every
    // accepted mail so, and saves the register once at its end). A save empties it; a reading
    // of the register takes in the loans it holds, so a kill in between loses nothing.
    bool journalLoan(const QString& aID);
    QString journalFileName() const;
    // Loans of the journal are held here and not yet saved in the register.
    bool p_JournalPending() const { return !FJournaled.isEmpty(); }

  private:
    friend class TEmprestimo;
    void openDocument();
    bool saveHoldingLock();
    void mergeFromDisk();
    // The returns begun and not yet written to this register ("<name>.baixas").
    QString returnsMarkFileName() const;
    bool markReturn(const QString& aID, bool aPending);
    QStringList pendingReturns() const;
    // Those of aIDs that are open loans of this register.
    QStringList stillOpen(const QStringList& aIDs) const;
    bool writePendingReturns(const QStringList& aIDs) const;
    void settleReturns();
    void dropInterruptedReturns();
    QString journalFolder() const;
    // Takes in the loans of a journal this register did not write itself: those it holds
    // unchanged since it read them (a loan changed here too keeps this side's fields).
    void takeJournal();
    void dropJournal();
    void rebuildIndexes();
    // Whether the document's sections are the loans' stored sections in the loans' order,
    // with the new loans after them and none of them in a section already there: then a
    // save need only write the loans that changed.
    bool sectionsFollowLoans();
    void findMine(int aIndex);
    // The identifier a loan gets from the rule: the rule's own unless another loan of the
    // registry, or a collection log on disk, already has it; then the first free one with
    // a suffix "-2", "-3"... Loading keeps stored identifiers as they are.
    QString distinctID(const QString& aRuleID, const TEmprestimo& aLoan);

    QString FFIleName;
    QString FPath;
    TCtrlDataMan* FCalendar;
    RecordList<TEmprestimo> FEmprestimos;
    TOnSave FOnSave;
    TOnFindMines FOnFindMines;
    TOnFindAtrazado FOnFindAtrazado;
    std::function<void()> FProcessMessages;
    std::unique_ptr<TIniManager> FManager;
    bool FIndexStale = true;
    bool FAsOnDisk = false;  // read for a merge: interrupted returns are left as they are
    bool FLoading = false;
    TLogLoading FLogLoading = TLogLoading::Eager;
    // The document in memory holds every stored loan's section exactly as written.
    bool FSectionsInStep = false;
    quillo::TFileStamp FStamp;         // the file as this register last read or wrote it
    QStringList FJournaled;            // the loans in the journal, as this register wrote it
    quillo::TFileStamp FJournalStamp;  // the journal as this register last wrote or took it in
    QHash<QString, int> FByID;         // identifier -> first index
    QHash<QString, int> FByThing;      // upper type, TAB, upper identification -> first index
};
