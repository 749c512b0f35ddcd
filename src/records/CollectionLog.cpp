/*
 * Holds one collection log, a list of dated contact entries in a ".Cobra" settings file, and saves
 * it without losing another program's concurrent writes. The file is read lazily or eagerly, and
 * each entry is indexed by its date in FByDate. FStoredHeaders runs parallel to the entries and
 * records the header each entry was last stored under. Save takes the folder lock and merges from
 * disk if the file stamp moved since it was read. It then deletes headers no longer in use, writes
 * the entries that carry an event, and refreshes the stamp and the saved snapshot.
 */
#include "CollectionLog.h"

#include "BackgroundWriter.h"
#include "Clock.h"
#include "Exceptions.h"
#include "Globals.h"
#include "LocaleText.h"
#include "MissingKeys.h"
#include "Routines.h"

#include <QDir>
#include <QSet>

using quillo::AdoptEarlierSafeName;
using quillo::ExceptionHandler;
using quillo::FixTrailingChar;
using quillo::Folders;
using quillo::GetField;
using quillo::SafeFileName;

// With Lazy loading nothing is read until the first access through loaded.
TCobrancaManager::TCobrancaManager(const QString& aFileName, const QString& aPath,
                                   TLogLoading aLoading)
    : FFileName(aFileName), FFolder(aPath.isEmpty() ? Folders().DataFolder : aPath) {
    if (aLoading == TLogLoading::Eager) open();
}

// Every accessor calls this first, so the document is opened at most once, even through const
// methods.
const TCobrancaManager& TCobrancaManager::loaded() const {
    // Reading the document on first use is no change a caller could see: every way to the
    // entries passes here, the const ones too.
    if (!FManager) const_cast<TCobrancaManager*>(this)->open();
    return *this;
}

// The order matters: the stamp is taken before the read, so a write landing in between still shows
// as a changed stamp at Save time. The snapshot is taken after load, so a freshly opened log is
// not modified.
void TCobrancaManager::open() {
    // A log stored under the name earlier versions gave the identifier is taken over.
    QString renamedFrom;
    const QString name =
        AdoptEarlierSafeName(FFolder, FFileName, QStringLiteral(".Cobra"), &renamedFrom);
    if (!renamedFrom.isEmpty())
        ExceptionHandler().set_iLogString(
            QStringLiteral("Cobranças: \"%1\" renomeado para \"%2.Cobra\"").arg(renamedFrom, name));
    // Before the file is read: another writer replacing it meanwhile makes the save merge.
    FStamp = quillo::TFileStamp::Of(QDir(FFolder).filePath(name + QStringLiteral(".Cobra")));
    FManager = std::make_unique<TIniManager>(FFolder, name, QStringLiteral(".Cobra"));
    load();
    FSavedContent = savedContent();
}

// Reads the current file into a second, eagerly loaded manager and folds its entries into this one
// by date. Values are only ever added: a flag set by either side stays set, an empty phone or note
// list is filled from disk, and missing contact lines are appended.
void TCobrancaManager::mergeFromDisk() {
    TCobrancaManager disk(FFileName, FFolder, TLogLoading::Eager);
    int added = 0, joined = 0;
    for (const auto& theirs : disk.FCobrancas.items()) {
        if (!theirs->hasEvent()) continue;
        // CobrancaFind leaves the found entry selected, which is why current() is the match here.
        TCobranca* mine = CobrancaFind(theirs->p_Data()) >= 0 ? FCobrancas.current() : nullptr;
        const bool isNew = !mine;
        if (!mine) {
            CobrancaIns(theirs->p_Data());
            mine = FCobrancas.current();
            mine->set_p_Hora(theirs->p_Hora());
            ++added;
        }
        // Entries are only ever added to: one day's contacts are those of both writers.
        const QStringList before = {QString::number(mine->p_EmailEnviado()),
                                    QString::number(mine->p_FonemaRegistrado()),
                                    mine->p_Fonema().p_Fone()};
        const QStringList obsBefore = mine->p_Fonema().p_Obs();
        mine->set_p_EmailEnviado(mine->p_EmailEnviado() || theirs->p_EmailEnviado());
        mine->set_p_FonemaRegistrado(mine->p_FonemaRegistrado() || theirs->p_FonemaRegistrado());
        if (mine->p_Fonema().p_Fone().isEmpty())
            mine->p_Fonema().set_p_Fone(theirs->p_Fonema().p_Fone());
        if (mine->p_Fonema().p_Obs().isEmpty())
            mine->p_Fonema().p_Obs() = theirs->p_Fonema().p_Obs();
        const QStringList contactsBefore = mine->p_Contatos();
        for (const QString& line : theirs->p_Contatos())
            if (!mine->p_Contatos().contains(line)) mine->p_Contatos() << line;
        const QStringList after = {QString::number(mine->p_EmailEnviado()),
                                   QString::number(mine->p_FonemaRegistrado()),
                                   mine->p_Fonema().p_Fone()};
        // Entries added just now are counted in added only, so they never also count as joined.
        if (!isNew && (before != after || obsBefore != mine->p_Fonema().p_Obs() ||
                       contactsBefore != mine->p_Contatos()))
            ++joined;
    }
    if (added || joined)
        ExceptionHandler().set_iLogString(
            QStringLiteral("Cobranças %1: mudado por outro programa; juntado antes de gravar (%2 "
                           "novo(s), %3 juntado(s))")
                .arg(FManager->FileName())
                .arg(added)
                .arg(joined));
}

QString TCobrancaManager::DocumentFileNameOf(const QString& aFileName, const QString& aPath) {
    const QString folder = aPath.isEmpty() ? Folders().DataFolder : aPath;
    return FixTrailingChar(folder, u'/', true) + SafeFileName(aFileName) + QStringLiteral(".Cobra");
}

// Does nothing for a date already present, so a date maps to one entry. A new entry gets the
// current time and an empty FStoredHeaders slot at its index, keeping both lists the same length.
void TCobrancaManager::CobrancaIns(const QString& aData) {
    if (CobrancaFind(aData) >= 0) return;  // reads the document first
    TCobranca* entry = FCobrancas.add();
    entry->set_p_Data(aData);
    entry->set_p_Hora(quillo::LongTimeText(quillo::Now().time()));
    const int pos = FCobrancas.index();
    FByDate.add(aData, pos);
    FStoredHeaders.emplace_back();
    // If the entry's date is edited later, the date index is moved from the old key to the new one
    // for the same position.
    entry->watchKey(
        [this, entry, pos](const QString& aOld) { FByDate.move(aOld, entry->p_Data(), pos); });
}

int TCobrancaManager::CobrancaFind(const QString& aData) {
    loaded();
    const int i = FByDate.first(aData);
    return i < 0 ? -1 : FCobrancas.select(i);
}

int TCobrancaManager::CobrancaFind(int aIndex) {
    loaded();
    return FCobrancas.select(aIndex);
}

// Each header names one entry as date and time separated by a tab. The entry is created from the
// header's first field, then overwritten by the stored keys. Keys that cannot be read are gathered
// in missingKeys rather than stopping the load.
void TCobrancaManager::load() {
    FManager->GetSectionList();
    const QStringList sections = FManager->p_SectionList();
    TMissingKeys missingKeys(QStringLiteral("Cobranças ") + FManager->FileName(),
                             QStringLiteral("registro de cobrança"),
                             QStringLiteral("registros de cobrança"));
    for (const QString& name : sections) {
        if (!FManager->GetSection(name)) continue;
        TIniSection* section = FManager->p_Section();
        section->GetHeaderList();
        const QStringList headers = section->p_HeaderList();
        for (const QString& header : headers) {
            CobrancaIns(GetField(header, 1, u'\t'));
            TCobranca* c = FCobrancas.current();
            auto read = [&](const QString& key, TKeyType type) {
                TIniKeyRef k = FManager->ReadKey(FFileName, key, header, QStringLiteral("0"), type);
                if (k.isDetached()) missingKeys.add(FFileName + u' ' + header, key);
                return k;
            };
            if (TIniKeyRef k = read(QStringLiteral("Data"), ktString); !k.isDetached())
                c->set_p_Data(k->AsString());
            if (TIniKeyRef k = read(QStringLiteral("Hora"), ktString); !k.isDetached())
                c->set_p_Hora(k->AsString());
            c->set_p_EmailEnviado(read(QStringLiteral("emailEnviado"), ktBool)->AsBool());
            c->set_p_FonemaRegistrado(read(QStringLiteral("fonemaRegistrado"), ktBool)->AsBool());
            if (TIniKeyRef k = read(QStringLiteral("Fone"), ktString); !k.isDetached())
                c->p_Fonema().set_p_Fone(k->AsString());
            c->p_Fonema().p_Obs() = FManager->ReadMult(FFileName, QStringLiteral("Obs"), header);
            c->p_Contatos() = FManager->ReadMult(FFileName, QStringLiteral("Contatos"), header);
            // Only headers from the section named after the log are recorded as stored, so only
            // those can be deleted or replaced on save.
            if (name == FFileName) FStoredHeaders[size_t(FCobrancas.index())] = header;
            CobrancaUPD();
        }
    }
}

// Builds a flat snapshot of everything Save would write, for comparison with the copy taken after
// the last load or save. An entry that lost its event but was stored contributes only its header,
// so dropping it still counts as a change.
QStringList TCobrancaManager::savedContent() const {
    QStringList fields;
    for (int i = 0; i < FCobrancas.size(); ++i) {
        const TCobranca& c = *FCobrancas.at(i);
        const bool event = c.hasEvent();
        const QString& stored = FStoredHeaders[size_t(i)];
        if (!event && stored.isEmpty()) continue;  // neither written nor to be dropped
        fields << stored;
        if (!event) continue;
        const QStringList& obs = c.p_Fonema().p_Obs();
        fields << c.p_Data() << c.p_Hora() << QString::number(int(c.p_EmailEnviado()))
               << QString::number(int(c.p_FonemaRegistrado())) << c.p_Fonema().p_Fone()
               << QString::number(obs.size()) << obs << QString::number(c.p_Contatos().size())
               << c.p_Contatos();
    }
    return fields;
}

// A log that was never opened reports no change, even if its file differs.
bool TCobrancaManager::p_Modified() const {
    return FManager && savedContent() != FSavedContent;
}

bool TCobrancaManager::Save() {
    loaded();
    const quillo::TFolderWriteLock lock(FFolder);
    if (!lock.lockedForSave(QStringLiteral("Cobranças"), FManager->FileName())) return false;
    // A stamp that differs from the one taken at open or at the last save means another writer
    // replaced the file, so its entries are merged in before anything is written.
    if (quillo::TFileStamp::Of(FManager->FileName()) != FStamp) mergeFromDisk();
    auto headerOf = [](const TCobranca& c) { return c.p_Data() + u'\t' + c.p_Hora(); };
    QSet<QString> current;
    for (const auto& c : FCobrancas.items()) current.insert(headerOf(*c));
    // Deletes stored headers that no current entry uses, for example after an entry's date or time
    // changed. Clearing the slot keeps this from happening twice.
    for (QString& stored : FStoredHeaders) {
        if (stored.isEmpty() || current.contains(stored)) continue;
        if (FManager->GetSection(FFileName)) FManager->p_Section()->DelHeader(stored, true);
        stored.clear();
    }
    for (int i = 0; i < p_Count(); ++i) {
        const TCobranca* c = FCobrancas.at(i);
        if (!c->hasEvent()) continue;
        const QString header = headerOf(*c);
        FStoredHeaders[size_t(i)] = header;
        FManager->WriteKey(FFileName, QStringLiteral("Data"), c->p_Data(), ktString, header);
        FManager->WriteKey(FFileName, QStringLiteral("Hora"), c->p_Hora(), ktString, header);
        FManager->WriteKey(FFileName, QStringLiteral("emailEnviado"), c->p_EmailEnviado(), ktBool,
                           header);
        FManager->WriteKey(FFileName, QStringLiteral("fonemaRegistrado"), c->p_FonemaRegistrado(),
                           ktBool, header);
        FManager->WriteKey(FFileName, QStringLiteral("Fone"), c->p_Fonema().p_Fone(), ktString,
                           header);
        FManager->WriteMult(FFileName, QStringLiteral("Obs"), c->p_Fonema().p_Obs(), header);
        // Written only when there are some: a log without them stays as the Windows program
        // wrote it.
        if (!c->p_Contatos().isEmpty() ||
            !FManager->ReadMult(FFileName, QStringLiteral("Contatos"), header).isEmpty())
            FManager->WriteMult(FFileName, QStringLiteral("Contatos"), c->p_Contatos(), header);
        // A header left by an earlier entry may have been dropped above: it is in use again.
        if (FManager->GetSection(FFileName)) FManager->p_Section()->DelHeader(header, false);
    }
    // The save counts only once the background write of this file has finished.
    const bool saved = FManager->Save(QStringLiteral("Cobranças"), toNone, toNone) &&
                       quillo::WaitForBackgroundWrites(FManager->FileName());
    // The stamp is refreshed even when saving failed, so a later Save does not merge its own
    // partial write back in.
    FStamp = quillo::TFileStamp::Of(FManager->FileName());
    if (!saved) return false;
    // The snapshot moves forward only on success, so a failed save leaves p_Modified true.
    FSavedContent = savedContent();
    return true;
}
