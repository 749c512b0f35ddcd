/*
 * Keeps a per-date count of reminder sends, split into hour slots, and books each new send within
 * an hourly and a daily limit. TCtrlDataMan holds the dates in memory and brings one in from its
 * ".iniEx" document the first time that date is looked up. When a booking is refused, it walks
 * forward day by day and remembers, per hour slot, which days were full. Each TCtrlData holds its
 * TCtrlHora slots, where each booked time sits at the same index as its loan id, and a running
 * total of its bookings. Saving takes a folder write lock. If the file changed since it was read,
 * the save first merges the bookings the other writer added or gave back, then rewrites the whole
 * document.
 */
#include "MailQuotaCalendar.h"

#include "Exceptions.h"
#include "LocaleText.h"

#include <QDir>
#include <QFile>

using quillo::ExceptionHandler;

namespace {
const QString kDataInfo = QStringLiteral("DataInfo");
const QString kNone = QStringLiteral("None");
}  // namespace

void TCtrlHora::horaAdd(const QString& aHora, const QString& aID) {
    // One loan beside each booked time, so that a release gives back that loan's own time.
    FHoras << aHora;
    FIds << aID;
    // The count is the number of times, not of ids, so it grows by one here.
    recount();
    FModified = emModified;
}

void TCtrlHora::horaRelease(const QString& aID) {
    // Only the first entry of aID goes; an unknown id changes nothing, not even the modified flag.
    const qsizetype i = FIds.indexOf(aID);
    if (i < 0) return;
    // A slot written when a loan was listed once whatever its bookings does not pair its lists:
    // one of its times goes, as then.
    const bool paired = FIds.size() == FHoras.size();
    FIds.removeAt(i);
    if (paired)
        FHoras.removeAt(i);
    else if (!FHoras.isEmpty())
        FHoras.removeAt(std::min(i, FHoras.size() - 1));
    recount();
    FModified = emModified;
}

// The numbers are not padded, so month 3 and day 5 end the name in "_3_5". The result is empty
// when the text does not parse, which the constructor checks.
QString TCtrlData::FileNameOf(const QString& aData) {
    const auto d = quillo::TextToDate(aData);
    if (!d) return QString();
    return QStringLiteral("%1_%2_%3").arg(d->year()).arg(d->month()).arg(d->day());
}

QString TCtrlData::SlotOf(const QString& aHora) {
    const auto t = quillo::TextToTime(aHora);
    // Minutes and seconds drop: 9:05:00 and 9:59:59 both give slot "9:00:00". The hour is
    // unpadded, matching the keys HorasDisp builds.
    return t ? QString::number(t->hour()) + QStringLiteral(":00:00") : QString();
}

TCtrlData::TCtrlData(const QString& aData, const QString& aPath)
    : FFileName(FileNameOf(aData)), FData(aData) {
    // A date that does not parse still gets an object: it is logged and given a fixed file name,
    // so callers still receive a date.
    if (FFileName.isEmpty()) {
        ExceptionHandler().set_iLogString(
            QStringLiteral("Calendário: data inválida \"%1\"").arg(aData));
        FFileName = QStringLiteral("data-invalida");
    }
    // Before the file is read: another writer replacing it meanwhile makes the save merge.
    FReadStamp = quillo::TFileStamp::Of(QDir(aPath).filePath(FFileName + QStringLiteral(".iniEx")));
    // The file name of this manager is what hasDocument and save use.
    FFile = std::make_unique<TIniManager>(aPath, FFileName, QStringLiteral(".iniEx"));
}

bool TCtrlData::hasDocument() const {
    return QFile::exists(FFile->FileName());
}

// Appends a slot, records its index under aKey and makes it current; it does not check whether
// aKey already has a slot.
TCtrlHora* TCtrlData::addSlot(const QString& aKey) {
    FIndex = p_Count();
    FSlots.insert(aKey, FIndex);
    FCtrlHora.push_back(std::make_unique<TCtrlHora>(aKey));
    FHoraAtu = FCtrlHora.back().get();
    return FHoraAtu;
}

void TCtrlData::load() {
    // A date never loaded keeps no stamp: its save merges whatever the file holds.
    FStamp = FReadStamp;
    // Without a DataInfo section no limits or slots are read, and FBase stays empty.
    if (!FFile->GetSection(kDataInfo)) return;
    TIniKeyRef data =
        FFile->ReadKey(kDataInfo, QStringLiteral("Data"), kNone, QStringLiteral("0"), ktString);
    // A detached key means "Data" was absent, so the date text given to the constructor is kept.
    if (!data.isDetached()) FData = data->AsString();
    // dataAdd overwrites these stored limits with the manager's own right after load.
    FMaxEmailHora =
        FFile->ReadKey(kDataInfo, QStringLiteral("MaxEmailHora"), kNone, QStringLiteral("0"), ktInt)
            ->AsInt();
    FMaxEmailDia =
        FFile->ReadKey(kDataInfo, QStringLiteral("MaxEmailDia"), kNone, QStringLiteral("0"), ktInt)
            ->AsInt();
    // The section is selected again before its header list is read from it.
    FFile->GetSection(kDataInfo);
    FFile->p_Section()->GetHeaderList();
    const QStringList headers = FFile->p_Section()->p_HeaderList();
    // Each header is one hour slot key. Its times and ids are read as parallel lists, and the date
    // total is the sum of the slot counts, which count times.
    for (const QString& header : headers) {
        TCtrlHora* slot = addSlot(header);
        slot->p_Horas() = FFile->ReadMult(kDataInfo, QStringLiteral("Horas"), header);
        slot->p_Ids() = FFile->ReadMult(kDataInfo, QStringLiteral("Ids"), header);
        slot->recount();
        FTotal += slot->p_EmailCount();
    }
    // Loading leaves the first slot current, not the last one addSlot made.
    if (!FCtrlHora.empty()) {
        FIndex = 0;
        FHoraAtu = FCtrlHora.front().get();
    }
    // This snapshot of the bookings as read is what the next merge compares both sides against.
    FBase = bookings();
}

// Each key joins slot, time, id and occurrence with tabs, and every key maps to the same value, so
// only presence matters. A pair beyond the shorter list gets an empty time or id from value(i).
// The occurrence number keeps duplicates apart: two equal bookings of loan L at 9:10 give keys
// ending in 1 and in 2.
quillo::TRecordDigests TCtrlData::bookings() const {
    static const QByteArray kBooked("1");
    quillo::TRecordDigests out;
    for (const auto& slot : FCtrlHora) {
        const qsizetype n = std::max(slot->p_Horas().size(), slot->p_Ids().size());
        for (qsizetype i = 0; i < n; ++i) {
            const QString base = slot->p_Hora() + u'\t' + slot->p_Horas().value(i) + u'\t' +
                                 slot->p_Ids().value(i) + u'\t';
            int occurrence = 1;
            while (out.contains(base + QString::number(occurrence))) ++occurrence;
            out.insert(base + QString::number(occurrence), kBooked);
        }
    }
    return out;
}

void TCtrlData::mergeFromDisk(const QString& aPath) {
    TCtrlData disk(FData, aPath);
    disk.load();
    // A booking is made or given back, never changed: only additions and removals merge.
    const quillo::TMergePlan plan = quillo::PlanMerge(FBase, bookings(), disk.bookings());
    // Keys the plan takes from the disk side go straight into their slot, past the hourly and
    // daily limits. The slot is created when this date lacks it, and each key adds one to the
    // total.
    for (const QString& key : plan.addTheirs + plan.takeTheirs) {
        const QString slot = key.section(u'\t', 0, 0);
        const int at = FSlots.value(slot, -1);
        TCtrlHora* into = at >= 0 ? FCtrlHora[size_t(at)].get() : addSlot(slot);
        into->horaAdd(key.section(u'\t', 1, 1), key.section(u'\t', 2, 2));
        ++FTotal;
    }
    // Removals are released by the id field of the key. A slot unknown here is skipped and leaves
    // the total as it is.
    for (const QString& key : plan.removeOurs) {
        const int at = FSlots.value(key.section(u'\t', 0, 0), -1);
        if (at < 0) continue;
        FCtrlHora[size_t(at)]->horaRelease(key.section(u'\t', 2, 2));
        --FTotal;
    }
    // A log line is written only when the plan held something to merge.
    if (!plan.empty())
        ExceptionHandler().set_iLogString(
            QStringLiteral("Calendário %1: mudado por outro programa; juntado antes de gravar "
                           "(%2 reserva(s) nova(s), %3 devolvida(s))")
                .arg(FFile->FileName())
                .arg(plan.addTheirs.size() + plan.takeTheirs.size())
                .arg(plan.removeOurs.size()));
}

// Returns false without writing when the folder lock cannot be taken.
bool TCtrlData::save() {
    const quillo::TFolderWriteLock lock(FFile->p_Path());
    if (!lock.lockedForSave(QStringLiteral("Calendário"), FFile->FileName())) return false;
    // A stamp differing from FStamp means another writer replaced the file. Its changes are merged
    // into memory first, so the rewrite keeps them.
    if (quillo::TFileStamp::Of(FFile->FileName()) != FStamp) mergeFromDisk(FFile->p_Path());
    // The document is rewritten whole from memory: the limits, then each slot's times and ids with
    // the slot key as header.
    FFile->Clear();
    FFile->WriteKey(kDataInfo, QStringLiteral("Data"), FData, ktString, kNone);
    FFile->WriteKey(kDataInfo, QStringLiteral("MaxEmailHora"), FMaxEmailHora, ktInt, kNone);
    FFile->WriteKey(kDataInfo, QStringLiteral("MaxEmailDia"), FMaxEmailDia, ktInt, kNone);
    for (const auto& slot : FCtrlHora) {
        FFile->WriteMult(kDataInfo, QStringLiteral("Horas"), slot->p_Horas(), slot->p_Hora());
        FFile->WriteMult(kDataInfo, QStringLiteral("Ids"), slot->p_Ids(), slot->p_Hora());
    }
    const bool saved = FFile->Save(QStringLiteral("Info do dia"), toNone, toNone);
    // The stamp is renewed whether or not the save succeeded. FBase moves only on success, so the
    // next merge still treats unsaved bookings as ours.
    FStamp = quillo::TFileStamp::Of(FFile->FileName());
    if (saved) FBase = bookings();
    return saved;
}

// Returns the running total, which load, horaAdd, horaRelease and the merge keep in step; nothing
// is recounted here.
int TCtrlData::ctrlMaxMailFind() const {
    return FTotal;
}

// Makes the found slot current, which horaAdd then uses; on -1 the current slot stays as it was.
int TCtrlData::ctrlHoraFind(const QString& aHora) {
    const int i = FSlots.value(SlotOf(aHora), -1);
    if (i >= 0) {
        FIndex = i;
        FHoraAtu = FCtrlHora[size_t(i)].get();
    }
    return i;
}

// Returns the position of aID within that slot's ids, or -1 when the slot or the id is absent.
int TCtrlData::ctrlHoraIDFind(const QString& aHora, const QString& aID) const {
    const int i = FSlots.value(SlotOf(aHora), -1);
    if (i < 0) return -1;
    return int(FCtrlHora[size_t(i)]->p_Ids().indexOf(aID));
}

// The daily limit is checked before the time is parsed, so a full date refuses even a bad time and
// reports its total to the day hook.
bool TCtrlData::horaAdd(const QString& aHour, const QString& aID) {
    if (FTotal >= FMaxEmailDia) {
        if (FOnMaxMailDiaFind) FOnMaxMailDiaFind(FTotal);
        return false;
    }
    const QString key = SlotOf(aHour);
    if (key.isEmpty()) {
        ExceptionHandler().set_iLogString(
            QStringLiteral("Calendário: hora inválida \"%1\" para %2").arg(aHour, aID));
        return false;
    }
    // A slot not yet made takes its first booking without the hourly check.
    if (ctrlHoraFind(aHour) < 0) {
        addSlot(key)->horaAdd(aHour, aID);
    } else {
        // The limits are compared with >=: with an hourly limit of 1, a slot holding one time
        // refuses a second.
        if (FHoraAtu->p_EmailCount() >= FMaxEmailHora) {
            if (FOnMaxMailHoraFind) FOnMaxMailHoraFind(FHoraAtu->p_EmailCount());
            return false;
        }
        FHoraAtu->horaAdd(aHour, aID);
    }
    ++FTotal;
    FModified = emModified;
    return true;
}

// Slots are searched in order and the first one holding aID releases it; the total never goes
// below zero.
bool TCtrlData::horaRelease(const QString& aID) {
    for (const auto& slot : FCtrlHora) {
        if (!slot->p_Ids().contains(aID)) continue;
        slot->horaRelease(aID);
        FTotal = std::max(0, FTotal - 1);
        FModified = emModified;
        return true;
    }
    return false;
}

// Lists the hour keys 0:00:00 to 23:00:00 that are empty or under the hourly limit, and none at
// all once the daily total reaches its limit.
QStringList TCtrlData::HorasDisp() const {
    QStringList free;
    if (FTotal >= FMaxEmailDia) return free;
    for (int h = 0; h < 24; ++h) {
        const QString key = QString::number(h) + QStringLiteral(":00:00");
        const int i = FSlots.value(key, -1);
        if (i < 0 || FCtrlHora[size_t(i)]->p_EmailCount() < FMaxEmailHora) free << key;
    }
    return free;
}

TCtrlDataMan::TCtrlDataMan(const QString& aPath) : FPath(aPath) {}

// Compared by value with what VerificarData returns.
const QString& TCtrlDataMan::Disponivel() {
    static const QString text = QStringLiteral("Data Disponível");
    return text;
}

const QString& TCtrlDataMan::Indisponivel() {
    static const QString text = QStringLiteral("Data Indisponível");
    return text;
}

// Looks in memory first, then for the date's file. A date with no file is not brought in and gives
// -1; a date with a file is loaded and becomes current.
int TCtrlDataMan::dataFind(const QString& aData) {
    const int i = FByDate.value(aData, -1);
    if (i >= 0) {
        FIndex = i;
        FDataAtu = FDatas[size_t(i)].get();
        return i;
    }
    const QString fileName = TCtrlData::FileNameOf(aData);
    if (fileName.isEmpty() || !QFile::exists(FPath + u'/' + fileName + QStringLiteral(".iniEx")))
        return -1;
    return dataAdd(aData, fileName, true);
}

void TCtrlDataMan::set_p_OnMaxMailHoraFind(THoraFindEvent a) {
    FOnMaxMailHoraFind = std::move(a);
    for (const auto& date : FDatas) date->set_p_OnMaxMailHoraFind(FOnMaxMailHoraFind);
}

void TCtrlDataMan::set_p_OnMaxMailDiaFind(THoraFindEvent a) {
    FOnMaxMailDiaFind = std::move(a);
    for (const auto& date : FDatas) date->set_p_OnMaxMailDiaFind(FOnMaxMailDiaFind);
}

// The full-date cache is cleared because a date full under the old limits may have room under the
// new ones.
void TCtrlDataMan::set_p_MaxEmailHora(int a) {
    FMaxEmailHora = a;
    FFull.clear();
    for (const auto& date : FDatas) date->set_p_MaxEmailHora(a);
}

void TCtrlDataMan::set_p_MaxEmailDia(int a) {
    FMaxEmailDia = a;
    FFull.clear();
    for (const auto& date : FDatas) date->set_p_MaxEmailDia(a);
}

// The file is read only when aFromFile is set and aFileName is not kNone. The new date becomes
// current, and its index is returned.
int TCtrlDataMan::dataAdd(const QString& aData, const QString& aFileName, bool aFromFile) {
    auto date = std::make_unique<TCtrlData>(aData, FPath);
    if (aFromFile && aFileName != kNone) date->load();
    // Every date takes the limits in force when it comes into memory.
    date->set_p_MaxEmailHora(FMaxEmailHora);
    date->set_p_MaxEmailDia(FMaxEmailDia);
    date->set_p_OnMaxMailHoraFind(FOnMaxMailHoraFind);
    date->set_p_OnMaxMailDiaFind(FOnMaxMailDiaFind);
    FIndex = p_Count();
    FByDate.insert(aData, FIndex);
    FDataAtu = date.get();
    FDatas.push_back(std::move(date));
    return FIndex;
}

// A date neither in memory nor on disk counts as available.
QString TCtrlDataMan::VerificarData(const QString& aData) {
    if (dataFind(aData) < 0) return Disponivel();
    return FDataAtu->ctrlMaxMailFind() < FMaxEmailDia ? Disponivel() : Indisponivel();
}

// A date not yet known is made empty in memory. A refused booking calls the denial hook with the
// date and time and returns -1; otherwise the date's index is returned.
int TCtrlDataMan::horaAdd(const QString& aData, const QString& aHora, const QString& aID) {
    if (dataFind(aData) < 0) dataAdd(aData, kNone, false);
    if (FDataAtu->horaAdd(aHora, aID)) return FIndex;
    if (FDoOnHoraAddNegado) FDoOnHoraAddNegado(aData, aHora);
    return -1;
}

TBooking TCtrlDataMan::BookForID(const QString& aData, const QString& aHora, const QString& aID) {
    if (FMaxEmailDia <= 0) {
        // No date can ever take a booking: searching would never end.
        ExceptionHandler().set_iLogString(
            QStringLiteral("Calendário: limite diário de emails é 0; nenhum envio agendado para %1 "
                           "a partir de %2")
                .arg(aID, aData));
        return {aData, QStringLiteral("o limite diário de e-mails é 0")};
    }
    auto d = quillo::TextToDate(aData);
    if (!d || TCtrlData::SlotOf(aHora).isEmpty()) {
        ExceptionHandler().set_iLogString(
            QStringLiteral("Calendário: data \"%1\" ou hora \"%2\" inválida para %3")
                .arg(aData, aHora, aID));
        return {aData, QStringLiteral("data ou hora de envio inválida")};
    }
    // A time inside the quiet hours goes to the quiet-hour search, which does not use the
    // full-date cache.
    if (const auto t = quillo::TextToTime(aHora); t && FQuiet.contains(*t))
        return bookAfterQuietHours(*d, *t, aID);
    // This is the cache of full days for this hour slot. It lasts across calls until a limit
    // changes, a booking is released or the manager reloads.
    QHash<qint64, qint64>& full = FFull[TCtrlData::SlotOf(aHora)];
    // Follows the day-to-next links to the first day not marked, then points every day on the path
    // straight at it. With 10->11, 11->12 and 12 unmarked, starting at 10 returns 12 and leaves
    // 10->12 and 11->12.
    auto skipFull = [&](qint64 day) {
        qint64 next = day;
        while (full.contains(next)) next = full.value(next);
        for (qint64 at = day; at != next;) {  // path compression
            const qint64 after = full.value(at);
            full.insert(at, next);
            at = after;
        }
        return next;
    };
    qint64 day = d->toJulianDay();
    while (true) {
        day = skipFull(day);
        const QString text = quillo::ShortDateText(QDate::fromJulianDay(day));
        // A day is tried only when it is under its daily limit, and horaAdd may still refuse it on
        // the hourly limit. Either way, a failed day is marked full for this slot and the next day
        // is tried.
        if (VerificarData(text) == Disponivel()) {
            if (dataFind(text) < 0) dataAdd(text, kNone, false);
            if (horaAdd(text, aHora, aID) >= 0) return {text, {}};
        }
        full.insert(day, day + 1);
    }
}

TBooking TCtrlDataMan::bookAfterQuietHours(const QDate& aDate, const QTime& aTime,
                                           const QString& aID) {
    // Where the quiet hours around aTime end: later that day, or the next morning.
    QDate day = aDate;
    // When the quiet span wraps past midnight (from later than to) and aTime is at or after its
    // start, the span ends the next day. With quiet hours 22:00 to 6:00, 23:30 moves to the next
    // day at 6:00, while 3:00 stays on the same day.
    if (FQuiet.from > FQuiet.to && aTime >= FQuiet.from) day = day.addDays(1);
    // The first time tried is the span's exact end; later hours are tried on the hour.
    QTime first = FQuiet.to;
    // Some hour of every day lies outside the quiet hours, and some later date has room:
    // the search ends.
    while (true) {
        const QString text = quillo::ShortDateText(day);
        if (VerificarData(text) == Disponivel()) {
            // Each hour from the first to 23 that lies outside the quiet span goes through the
            // date's own horaAdd, so an hour at its hourly limit passes on to the next hour.
            for (int h = first.hour(); h < 24; ++h) {
                const QTime t = h == first.hour() ? first : QTime(h, 0);
                if (FQuiet.contains(t)) continue;
                if (dataFind(text) < 0) dataAdd(text, kNone, false);
                if (FDataAtu->horaAdd(quillo::LongTimeText(t), aID)) return {text, {}};
            }
        }
        // A day with no room moves the search to the next day, now starting at midnight.
        day = day.addDays(1);
        first = QTime(0, 0);
    }
}

bool TCtrlDataMan::horaRelease(const QString& aData, const QString& aID) {
    // Fails when the date is neither in memory nor on disk, or when it holds no booking for aID.
    if (dataFind(aData) < 0 || !FDataAtu->horaRelease(aID)) return false;
    FFull.clear();  // a date found full may have room again
    return true;
}

// Drops all dates and caches; anything not yet saved is dropped with them.
void TCtrlDataMan::reload() {
    FDataAtu = nullptr;
    FIndex = -1;
    FByDate.clear();
    FDatas.clear();
    FFull.clear();
}

bool TCtrlDataMan::save() {
    bool all = true;
    // Every date is saved even after one fails; the result is true only when all of them
    // succeeded.
    for (const auto& date : FDatas) all = date->save() && all;
    return all;
}
