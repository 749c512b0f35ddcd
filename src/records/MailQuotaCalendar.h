// The mail quota calendar: how many reminders each day and hour may still send, kept per date in a
// document.
#pragma once

#include "Document.h"
#include "RecordTypes.h"
#include "ReminderSettings.h"
#include "SharedFolder.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// What a booking did: the date booked, or, when no slot could be booked, the date asked for
// and why not.
struct TBooking {
    QString data;
    QString reason;  // empty when a slot was booked
    bool booked() const { return reason.isEmpty(); }
};

using THoraEvent = std::function<void(const QString& aData, const QString& aHora)>;
using THoraFindEvent = std::function<void(int aCount)>;

// One hour slot of a date: the send times booked in it and the loans they belong to.
class TCtrlHora {
  public:
    explicit TCtrlHora(const QString& aHora) : FHora(aHora) {}
    const QString& p_Hora() const { return FHora; }
    const QStringList& p_Horas() const { return FHoras; }
    QStringList& p_Horas() { return FHoras; }
    const QStringList& p_Ids() const { return FIds; }
    QStringList& p_Ids() { return FIds; }
    int p_EmailCount() const { return FEmailCount; }
    TEditModified p_Modified() const { return FModified; }
    bool p_Deleted() const { return FDeleted; }
    void horaAdd(const QString& aHora, const QString& aID);
    // Gives back the booking of aID in this slot.
    void horaRelease(const QString& aID);
    void recount() { FEmailCount = int(FHoras.size()); }

  private:
    QString FHora;
    QStringList FHoras;
    QStringList FIds;
    int FEmailCount = 0;
    TEditModified FModified = emNotModified;
    bool FDeleted = false;
};

// One date of the calendar, kept in "<year>_<month>_<day>.iniEx".
class TCtrlData {
  public:
    TCtrlData(const QString& aData, const QString& aPath);
    TCtrlData(const TCtrlData&) = delete;
    TCtrlData& operator=(const TCtrlData&) = delete;

    // The document name of a date text: year, month and day without leading zeros.
    static QString FileNameOf(const QString& aData);
    // The slot key of a time text ("9:00:00" for 9:05:00); empty when it does not parse.
    static QString SlotOf(const QString& aHora);

    const QString& p_FileName() const { return FFileName; }
    const QString& p_Data() const { return FData; }
    int p_Count() const { return int(FCtrlHora.size()); }
    TCtrlHora* p_HoraAtu() const { return FHoraAtu; }
    const std::vector<std::unique_ptr<TCtrlHora>>& horas() const { return FCtrlHora; }
    int p_MaxEmailHora() const { return FMaxEmailHora; }
    void set_p_MaxEmailHora(int a) { FMaxEmailHora = a; }
    int p_MaxEmailDia() const { return FMaxEmailDia; }
    void set_p_MaxEmailDia(int a) { FMaxEmailDia = a; }
    TEditModified p_Modified() const { return FModified; }
    bool p_Deleted() const { return FDeleted; }
    void set_p_OnMaxMailHoraFind(THoraFindEvent a) { FOnMaxMailHoraFind = std::move(a); }
    void set_p_OnMaxMailDiaFind(THoraFindEvent a) { FOnMaxMailDiaFind = std::move(a); }
    bool hasDocument() const;

    void load();
    bool save();
    int ctrlMaxMailFind() const;
    int ctrlHoraFind(const QString& aHora);
    int ctrlHoraIDFind(const QString& aHora, const QString& aID) const;
    bool horaAdd(const QString& aHour, const QString& aID);
    // Gives back aID's booking of this date (false when it holds none).
    bool horaRelease(const QString& aID);
    QStringList HorasDisp() const;
    void ctrlHoraUPD() {}

  private:
    TCtrlHora* addSlot(const QString& aKey);
    // Each booking of the date ("slot, time, loan, occurrence"): what a save merges.
    quillo::TRecordDigests bookings() const;
    // Takes in the bookings another writer made or gave back since this date was read.
    void mergeFromDisk(const QString& aPath);

    QString FFileName;
    QString FData;
    std::vector<std::unique_ptr<TCtrlHora>> FCtrlHora;
    QHash<QString, int> FSlots;  // slot key -> index
    int FIndex = -1;
    TCtrlHora* FHoraAtu = nullptr;
    std::unique_ptr<TIniManager> FFile;
    int FMaxEmailHora = 1;
    int FMaxEmailDia = 6;
    int FTotal = 0;
    TEditModified FModified = emNotModified;
    bool FDeleted = false;
    THoraFindEvent FOnMaxMailHoraFind;
    THoraFindEvent FOnMaxMailDiaFind;
    quillo::TFileStamp FStamp;      // the file as this date last read or wrote it
    quillo::TFileStamp FReadStamp;  // the file when its document was read
    quillo::TRecordDigests FBase;   // its bookings then
};

// Books each reminder a send slot within the hourly and daily limits, moving it to a later date
// when its date is full.
class TCtrlDataMan {
  public:
    explicit TCtrlDataMan(const QString& aPath);
    TCtrlDataMan(const TCtrlDataMan&) = delete;
    TCtrlDataMan& operator=(const TCtrlDataMan&) = delete;

    static const QString& Disponivel();
    static const QString& Indisponivel();

    const std::vector<std::unique_ptr<TCtrlData>>& p_Datas() const { return FDatas; }
    int p_Count() const { return int(FDatas.size()); }
    int p_Index() const { return FIndex; }
    TCtrlData* p_DataAtu() const { return FDataAtu; }
    void set_p_DoOnHoraAddNegado(THoraEvent a) { FDoOnHoraAddNegado = std::move(a); }
    // Handed to every date brought into memory, and to those already there: a screen that
    // goes clears its hooks, and none of its dates may call it afterwards.
    void set_p_OnMaxMailHoraFind(THoraFindEvent a);
    void set_p_OnMaxMailDiaFind(THoraFindEvent a);
    // The limits apply to the dates in memory as well: an account changed during the run
    // sends within its own quotas at once.
    int p_MaxEmailHora() const { return FMaxEmailHora; }
    void set_p_MaxEmailHora(int a);
    int p_MaxEmailDia() const { return FMaxEmailDia; }
    void set_p_MaxEmailDia(int a);

    // No booking falls inside these hours: one asked for inside them takes the first free
    // slot after they end. Off unless set.
    const quillo::TQuietHours& p_QuietHours() const { return FQuiet; }
    void set_p_QuietHours(const quillo::TQuietHours& a) { FQuiet = a; }

    int dataFind(const QString& aData);
    int dataAdd(const QString& aData, const QString& aFileName, bool aFromFile);
    void dataUPD() {}
    void LoadFiles(const QString& aData) { dataFind(aData); }
    // Forgets the dates in memory (every booking is saved as it is made), so that the next
    // use reads each from its file: another program may have booked since.
    void reload();
    QString VerificarData(const QString& aData);
    int horaAdd(const QString& aData, const QString& aHora, const QString& aID);
    // Books a send slot for aID at aHora on aData or the first later date with room.
    TBooking BookForID(const QString& aData, const QString& aHora, const QString& aID);
    // The date BookForID booked, or aData when it could not book one.
    QString GetDataForID(const QString& aData, const QString& aHora, const QString& aID) {
        return BookForID(aData, aHora, aID).data;
    }
    // Gives back aID's booking of aData, so that one mail carrying several reminders takes
    // one slot of the quota.
    bool horaRelease(const QString& aData, const QString& aID);
    bool save();

  private:
    TBooking bookAfterQuietHours(const QDate& aDate, const QTime& aTime, const QString& aID);

    QString FPath;
    std::vector<std::unique_ptr<TCtrlData>> FDatas;
    QHash<QString, int> FByDate;
    int FIndex = -1;
    TCtrlData* FDataAtu = nullptr;
    THoraEvent FDoOnHoraAddNegado;
    THoraFindEvent FOnMaxMailHoraFind;
    THoraFindEvent FOnMaxMailDiaFind;
    int FMaxEmailHora = 1;
    int FMaxEmailDia = 6;
    quillo::TQuietHours FQuiet{false};
    // Per hour slot, the dates found full: day -> a later day to try next. Bookings are
    // never taken back during a run, so a full date stays full, and scheduling many
    // reminders from the same date does not walk the same full dates again and again.
    QHash<QString, QHash<qint64, qint64>> FFull;
};
