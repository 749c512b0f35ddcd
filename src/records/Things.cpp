/*
 * Keeps the things register in memory, loaded from a .coisa settings document in which each
 * section is a type and each header a thing's ID. The records sit in FCoisas, and FByIdentity
 * (upper-case ID and type) and FByID (upper-case ID) map keys to positions; each record reports
 * its own key changes, so both maps follow. save() takes the folder lock and merges with the file
 * when another writer replaced it since FStamp, then writes every record again. FBase, the digests
 * at load or at the last good save, is the common base of that three-way merge.
 */
#include "Things.h"

#include "BackgroundWriter.h"
#include "Conflicts.h"
#include "Exceptions.h"
#include "MissingKeys.h"

#include <QDir>

using quillo::ExceptionHandler;

namespace {
QString identityKey(const QString& aID, const QString& aTipo) {
    // Case-insensitive and tab-separated: "abc" of "Livro" and "ABC" of "LIVRO" are one thing.
    return aID.toUpper() + u'\t' + aTipo.toUpper();
}

// "None" as a header name means no header: a thing identified so would be written as keys
// of its type's section and be gone at the next load. Its header gets a second field; the
// identification itself is in the "ID" key, which is what loading reads.
const QString kEscapedSuffix = QStringLiteral("\tID");
bool namesNoHeader(const QString& aID) {
    return aID.compare(QLatin1StringView("None"), Qt::CaseInsensitive) == 0;
}
QString headerOf(const QString& aID) {
    // An ID of "none" gets the header "none" followed by a tab and "ID"; any other ID is its own
    // header.
    return namesNoHeader(aID) ? aID + kEscapedSuffix : aID;
}
QString idOfHeader(const QString& aHeader) {
    // Used only when the ID key is missing. The escaped header of None gives back "None" and
    // "Livro" gives "Livro"; any other ID followed by the suffix keeps the whole header, since
    // only an escaped None carries it.
    const QString id =
        aHeader.chopped(aHeader.endsWith(kEscapedSuffix) ? kEscapedSuffix.size() : 0);
    return namesNoHeader(id) ? id : aHeader;
}
}  // namespace

TCoisaManager::TCoisaManager(const QString& aPath, const QString& aFileName)
    : FPath(aPath), FFileName(aFileName) {
    // Before the file is read: another writer replacing it meanwhile makes the save merge.
    FStamp = quillo::TFileStamp::Of(QDir(aPath).filePath(aFileName + QStringLiteral(".coisa")));
    FManager = std::make_unique<TIniManager>(aPath, aFileName, QStringLiteral(".coisa"));
    load();
}

bool TCoisaManager::changedOnDisk() const {
    return quillo::TFileStamp::Of(FManager->FileName()) != FStamp;
}

void TCoisaManager::reload() {
    FCoisas.clear();
    FByIdentity.clear();
    FByID.clear();
    // The stamp is taken before the document is opened again, as in the constructor.
    FStamp = quillo::TFileStamp::Of(FManager->FileName());
    FManager = std::make_unique<TIniManager>(FPath, FFileName, QStringLiteral(".coisa"));
    load();
}

const TCoisa* TCoisaManager::byKey(const QString& aKey) const {
    // Looks up without selecting, so the current record stays where it was; nullptr when the key
    // is absent.
    const int i = FByIdentity.first(aKey);
    return i < 0 ? nullptr : FCoisas.at(i);
}

void TCoisaManager::takeFrom(const TCoisaManager& aFrom, const QString& aKey) {
    const TCoisa* from = aFrom.byKey(aKey);
    if (!from) return;
    const int at = FByIdentity.first(aKey);
    TCoisa* to = at < 0 ? nullptr : FCoisas.at(at);
    if (!to) {
        coisaIns(from->p_ID(), from->p_Tipo());
        // coisaIns leaves the new record selected, so current() is the one just added.
        to = FCoisas.current();
    }
    // Setting ID and type goes through the key watch, so the indexes follow a change of case.
    to->set_p_ID(from->p_ID());
    to->set_p_Tipo(from->p_Tipo());
    to->set_p_Video(from->p_Video());
    to->set_p_Emprestado(from->p_Emprestado());
    to->p_Itens() = from->p_Itens();
    to->p_Estado() = from->p_Estado();
    to->p_Fotos() = from->p_Fotos();
}

void TCoisaManager::coisaIns(const QString& aID, const QString& aTipo) {
    // An identity already present adds nothing, and coisaFind has then selected that record.
    if (coisaFind(aID, aTipo) >= 0) return;
    TCoisa* coisa = FCoisas.add();
    coisa->set_p_ID(aID);
    coisa->set_p_Tipo(aTipo);
    index(FCoisas.index());
}

void TCoisaManager::index(int aPos) {
    TCoisa* coisa = FCoisas.at(aPos);
    FByIdentity.add(identityKey(coisa->p_ID(), coisa->p_Tipo()), aPos);
    FByID.add(coisa->p_ID().toUpper(), aPos);
    // The callback captures aPos, so a record's position must stay what it was when indexed; that
    // is why coisaRemove indexes everything again after a removal.
    coisa->watchKey([this, coisa, aPos](const QString& aOldID, const QString& aOldTipo) {
        FByIdentity.move(identityKey(aOldID, aOldTipo), identityKey(coisa->p_ID(), coisa->p_Tipo()),
                         aPos);
        FByID.move(aOldID.toUpper(), coisa->p_ID().toUpper(), aPos);
    });
}

int TCoisaManager::coisaFind(const QString& aID, const QString& aTipo) {
    const int i = FByIdentity.first(identityKey(aID, aTipo));
    return i < 0 ? -1 : FCoisas.select(i);
}

int TCoisaManager::coisaFind(int aIndex) {
    return FCoisas.select(aIndex);
}

int TCoisaManager::coisaFindNext(const QString& aID) {
    // The next record with this ID, of any type, after the current position; -1 when there is
    // none.
    const int next = FByID.firstAfter(aID.toUpper(), FCoisas.index());
    return next < 0 ? -1 : coisaFind(next);
}

void TCoisaManager::coisaUpdate(const QString& aID, const QString& aTipo) {
    coisaFind(aID, aTipo);
}

void TCoisaManager::coisaDelete(const QString& aID, const QString& aTipo, bool aDel) {
    if (coisaFind(aID, aTipo) >= 0) FCoisas.current()->Delete(aDel);
}

bool TCoisaManager::coisaRemove(const QString& aID, const QString& aTipo) {
    const int at = coisaFind(aID, aTipo);
    // A record not found returns false and leaves the indexes as they are.
    if (at < 0) return false;
    FCoisas.removeAt(at);
    // The positions after it moved up by one: index them again.
    FByIdentity.clear();
    FByID.clear();
    for (int i = 0; i < p_Count(); ++i) index(i);
    return true;
}

void TCoisaManager::load() {
    FManager->GetSectionList();
    const QStringList types = FManager->p_SectionList();
    TMissingKeys missingKeys(QStringLiteral("Coisas ") + FManager->FileName(),
                             QStringLiteral("coisa"), QStringLiteral("coisas"),
                             QStringLiteral("usado o nome do registro"));
    for (const QString& type : types) {
        if (!FManager->GetSection(type)) continue;
        TIniSection* section = FManager->p_Section();
        section->GetHeaderList();
        const QStringList ids = section->p_HeaderList();
        if (ids.isEmpty())
            ExceptionHandler().set_iLogString(
                QStringLiteral("Coisas: o tipo \"%1\" não tem nenhuma coisa em %2")
                    .arg(type, FManager->FileName()));
        for (const QString& header : ids) {
            TIniKeyRef idKey = FManager->ReadKey(type, QStringLiteral("ID"), header,
                                                 QStringLiteral("0"), ktString);
            QString id = idKey->AsString();
            if (idKey.isDetached()) {
                // The header is the identification: a damaged record keeps its name.
                missingKeys.add(QStringLiteral("%1 (%2)").arg(header, type), QStringLiteral("ID"));
                // A record with no ID key takes its identification from its header and is reported
                // through missingKeys.
                id = idOfHeader(header);
            }
            // Two headers whose ID and type differ only in case make one record: coisaIns selects
            // the first, the second's fields overwrite it, and += appends its lists.
            coisaIns(id, type);
            TCoisa* c = FCoisas.current();
            c->set_p_Emprestado(FManager
                                    ->ReadKey(type, QStringLiteral("Emprestado"), header,
                                              QStringLiteral("False"), ktBool)
                                    ->AsBool());
            TIniKeyRef tipo =
                FManager->ReadKey(type, QStringLiteral("Tipo"), header, type, ktString);
            // The Tipo key, which defaults to the section name, can move the record to another
            // identity through the key watch.
            c->set_p_Tipo(tipo->AsString());
            TIniKeyRef video =
                FManager->ReadKey(type, QStringLiteral("Video"), header, QString(), ktString);
            c->set_p_Video(video.isDetached() ? QString() : video->AsString());
            c->p_Itens() += FManager->ReadMult(type, QStringLiteral("Itens"), header);
            c->p_Estado() += FManager->ReadMult(type, QStringLiteral("Estado"), header);
            for (const QString& foto : FManager->ReadMult(type, QStringLiteral("Fotos"), header)) {
                if (!foto.trimmed().isEmpty()) c->p_Fotos() << foto;
            }
            coisaUpdate(id, type);
        }
    }
    // A save writes every thing again from the records: once they are read, the document's
    // tree and text would only double the memory a large register takes.
    FManager->Clear();
    // The base of the next merge is the register as read.
    FBase = digests();
}

QString TCoisaManager::KeyOf(const TCoisa& aCoisa) {
    return identityKey(aCoisa.p_ID(), aCoisa.p_Tipo());
}

QStringList TCoisaManager::FieldsOf(const TCoisa& c) {
    QStringList out;
    quillo::AddField(out, QStringLiteral("ID"), c.p_ID());
    quillo::AddField(out, QStringLiteral("Tipo"), c.p_Tipo());
    quillo::AddField(out, QStringLiteral("Video"), c.p_Video());
    quillo::AddField(out, QStringLiteral("Emprestado"),
                     c.p_Emprestado() ? QStringLiteral("Sim") : QStringLiteral("Não"));
    quillo::AddField(out, QStringLiteral("Itens"), c.p_Itens());
    quillo::AddField(out, QStringLiteral("Estado"), c.p_Estado());
    quillo::AddField(out, QStringLiteral("Fotos"), c.p_Fotos());
    return out;
}

quillo::TRecordDigests TCoisaManager::digests() const {
    quillo::TRecordDigests out;
    out.reserve(p_Count());
    // Keys come from KeyOf, and coisaIns keeps identities unique, so no two records share a digest
    // key.
    for (const auto& c : FCoisas.items()) out.insert(KeyOf(*c), quillo::RecordDigest(FieldsOf(*c)));
    return out;
}

void TCoisaManager::mergeFromDisk() {
    // A second manager reads the file as it is now; the lambdas below use it by reference while
    // this function runs.
    const TCoisaManager disk(FPath, FFileName);
    quillo::TMergeSides sides;
    sides.folder = FPath;
    sides.fileName = FManager->FileName();
    sides.what = QStringLiteral("Coisas");
    sides.takeTheirs = [&](const QString& aKey) { takeFrom(disk, aKey); };
    sides.removeOurs = [&](const QString& aKey) {
        if (const TCoisa* c = byKey(aKey)) {
            // ID and type are copied before coisaRemove, which removes the record they would
            // otherwise be read from.
            const QString id = c->p_ID(), tipo = c->p_Tipo();
            coisaRemove(id, tipo);
        }
    };
    sides.oursFields = [&](const QString& aKey) { return FieldsOf(*byKey(aKey)); };
    sides.theirsFields = [&](const QString& aKey) { return FieldsOf(*disk.byKey(aKey)); };
    sides.theirsDocument = [&](const QString& aKey) {
        return quillo::RecordDocument(FFileName, QStringLiteral(".coisa"),
                                      [&](TIniManager& d) { writeRecord(d, *disk.byKey(aKey)); });
    };
    // The plan comes from the three digest maps, and ApplyMerge carries it out through the
    // callbacks above.
    quillo::ApplyMerge(quillo::PlanMerge(FBase, digests(), disk.digests()), sides);
}

void TCoisaManager::writeRecord(TIniManager& aDoc, const TCoisa& c) {
    const QString& sec = c.p_Tipo();
    // The header is escaped for an ID of None; the ID key carries the identification that load
    // reads.
    const QString head = headerOf(c.p_ID());
    aDoc.WriteKey(sec, QStringLiteral("ID"), c.p_ID(), ktString, head);
    aDoc.WriteKey(sec, QStringLiteral("Tipo"), c.p_Tipo(), ktString, head);
    aDoc.WriteKey(sec, QStringLiteral("Video"), c.p_Video(), ktString, head);
    aDoc.WriteKey(sec, QStringLiteral("Emprestado"), c.p_Emprestado(), ktBool, head);
    aDoc.WriteMult(sec, QStringLiteral("Itens"), c.p_Itens(), head);
    aDoc.WriteMult(sec, QStringLiteral("Estado"), c.p_Estado(), head);
    aDoc.WriteMult(sec, QStringLiteral("Fotos"), c.p_Fotos(), head);
}

bool TCoisaManager::save() {
    const quillo::TFolderWriteLock lock(FPath);
    // A folder that cannot be locked gives false with nothing written.
    if (!lock.lockedForSave(QStringLiteral("Coisas"), FManager->FileName())) return false;
    // Another writer replaced the file since this register read or wrote it.
    if (quillo::TFileStamp::Of(FManager->FileName()) != FStamp) mergeFromDisk();
    FManager->Clear();
    const int count = p_Count();
    for (int i = 0; i < count; ++i) {
        // Progress is reported as (done, last): three records report (0, 2), (1, 2) and (2, 2).
        if (FOnSave) FOnSave(i, count - 1);
        writeRecord(*FManager, *FCoisas.at(i));
    }
    bool saved = FManager->Save(QStringLiteral("Coisas"), toNone, toNone);
    // The wait comes first in the && so it runs even when Save failed; true needs both to succeed.
    saved = quillo::WaitForBackgroundWrites(FManager->FileName()) && saved;
    FManager->Clear();
    // The stamp is of the file now on disk, so the next save merges only what another writer
    // writes after this one; FBase moves only on success.
    FStamp = quillo::TFileStamp::Of(FManager->FileName());
    if (saved) FBase = digests();
    return saved;
}
