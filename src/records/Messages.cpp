/*
 * Keeps the messages of one ".Recado" document, each in a section named by its title, and finds
 * them by upper-cased title. The constructor stamps the file and loads it. Save takes a folder
 * lock, merges another writer's changes when the stamp has moved, then rewrites the whole document
 * from memory. The rewrite leaves out deleted messages and, unless asked to keep them, read ones.
 * Merging reads a second manager from disk and compares field digests of base, ours and theirs,
 * where base is what was last loaded or saved.
 */
#include "Messages.h"

#include "BackgroundWriter.h"
#include "Conflicts.h"
#include "Exceptions.h"
#include "Globals.h"
#include "MissingKeys.h"

#include <QDir>

using quillo::Folders;

namespace {
const QString kNoHeader = QStringLiteral("None");

// An unknown value gives an empty text, which tipoInsOf reads back as riNone.
QString tipoInsText(TRecadoTipoIns a) {
    switch (a) {
        case riCadastro:
            return QStringLiteral("Cadastro");
        case riSimples:
            return QStringLiteral("Simples");
        case riMisto:
            return QStringLiteral("Misto");
        case riNone:
            break;
    }
    return QString();
}

// The match is exact and case-sensitive; anything else, empty text included, gives riNone.
TRecadoTipoIns tipoInsOf(const QString& a) {
    if (a == QLatin1StringView("Cadastro")) return riCadastro;
    if (a == QLatin1StringView("Simples")) return riSimples;
    if (a == QLatin1StringView("Misto")) return riMisto;
    return riNone;
}
}  // namespace

TRecadoManager::TRecadoManager(const QString& aFileName, const QString& aPath)
    : FFIleName(aFileName), FPath(aPath.isEmpty() ? Folders().DataFolder : aPath) {
    // Before the file is read: another writer replacing it meanwhile makes the save merge.
    FStamp = quillo::TFileStamp::Of(QDir(FPath).filePath(FFIleName + QStringLiteral(".Recado")));
    FManager = std::make_unique<TIniManager>(FPath, FFIleName, QStringLiteral(".Recado"));
    load();
}

void TRecadoManager::RecadoIns(const QString& aTitle) {
    // A title already present, in any letter case, is not inserted again and leaves the existing
    // message current.
    if (RecadoFind(aTitle) >= 0) return;
    TRecado* recado = FRecados.add();
    recado->set_p_Title(aTitle);
    const int pos = FRecados.index();
    FByTitle.add(aTitle.toUpper(), pos);
    // When the title changes, the callback moves the index entry from the old upper-cased title to
    // the new one, so lookups follow renames.
    recado->watchKey([this, recado, pos](const QString& aOld) {
        FByTitle.move(aOld.toUpper(), recado->p_Title().toUpper(), pos);
    });
}

int TRecadoManager::RecadoFind(const QString& aTitle) {
    const int i = FByTitle.first(aTitle.toUpper());
    // The found message is selected, so p_RecadoAtu returns it afterwards.
    return i < 0 ? -1 : FRecados.select(i);
}

void TRecadoManager::RecadoRead(const QString& aTitle) {
    if (RecadoFind(aTitle) >= 0) p_RecadoAtu()->Lido(true);
}

void TRecadoManager::RecadoDelete(const QString& aTitle, bool aDel) {
    if (RecadoFind(aTitle) >= 0) p_RecadoAtu()->Delete(aDel);
}

void TRecadoManager::RecadoSendMail(const QString& aTitle) {
    if (RecadoFind(aTitle) >= 0 && FOnSendMail) FOnSendMail(p_RecadoAtu()->p_Title());
}

void TRecadoManager::RecadoFindAll() {
    // The hook runs once per message, with each one selected in turn, and the last one stays
    // current.
    for (int i = 0; i < p_Count(); ++i) {
        FRecados.select(i);
        if (FOnFindAll) FOnFindAll();
    }
}

void TRecadoManager::Clear() {
    FRecados.clear();
    FByTitle.clear();
}

void TRecadoManager::load() {
    FManager->GetSectionList();
    const QStringList sections = FManager->p_SectionList();
    TMissingKeys missingKeys(QStringLiteral("Recados ") + FManager->FileName(),
                             QStringLiteral("recado"), QStringLiteral("recados"));
    for (const QString& section : sections) {
        // Each section becomes a message under the section name; a non-empty Titulo then replaces
        // that title, and the key watch reindexes it.
        RecadoIns(section);
        TRecado* r = p_RecadoAtu();
        QStringList missing;
        auto text = [&](const char* key) {
            TIniKeyRef k =
                FManager->ReadKey(section, QLatin1StringView(key), kNoHeader, QString(), ktString);
            // Keys absent from the file are collected per section and handed to missingKeys.
            if (k.isDetached()) missing << QLatin1StringView(key);
            return k->AsString();
        };
        const QString title = text("Titulo");
        if (!title.isEmpty()) r->set_p_Title(title);
        r->set_p_PQuem(text("Pquem"));
        r->set_p_DeQuem(text("DeQuem"));
        r->set_p_email(text("EmailPQuem"));
        r->set_p_priority(text("Prioridade"));
        r->set_p_DataCad(text("DataCad"));
        r->set_p_HoraCad(text("HoraCad"));
        // Lido defaults to false and DoCadastro to riNone when absent; neither is counted as
        // missing.
        r->Lido(FManager
                    ->ReadKey(section, QStringLiteral("Lido"), kNoHeader, QStringLiteral("False"),
                              ktBool)
                    ->AsBool());
        r->set_p_DoCadastro(tipoInsOf(
            FManager->ReadKey(section, QStringLiteral("DoCadastro"), kNoHeader, QString(), ktString)
                ->AsString()));
        r->p_Recado() = FManager->ReadMult(section, QStringLiteral("Recado"), kNoHeader);
        missingKeys.add(section, missing);
        RecadoUpdate();
    }
    // FBase holds every message present after load, read ones included.
    FBase = digests(true);
}

QStringList TRecadoManager::FieldsOf(const TRecado& r) {
    QStringList out;
    quillo::AddField(out, QStringLiteral("Titulo"), r.p_Title());
    quillo::AddField(out, QStringLiteral("Pquem"), r.p_PQuem());
    quillo::AddField(out, QStringLiteral("EmailPQuem"), r.p_email());
    quillo::AddField(out, QStringLiteral("DeQuem"), r.p_DeQuem());
    quillo::AddField(out, QStringLiteral("Prioridade"), r.p_priority());
    quillo::AddField(out, QStringLiteral("DataCad"), r.p_DataCad());
    quillo::AddField(out, QStringLiteral("HoraCad"), r.p_HoraCad());
    // Lido appears as Sim or Não among the compared fields, while the document itself stores it as
    // a bool.
    quillo::AddField(out, QStringLiteral("Lido"),
                     r.p_Lido() ? QStringLiteral("Sim") : QStringLiteral("Não"));
    quillo::AddField(out, QStringLiteral("DoCadastro"), tipoInsText(r.p_DoCadastro()));
    quillo::AddField(out, QStringLiteral("Recado"), r.p_Recado());
    return out;
}

// Each key is the upper-cased title. Deleted messages never count, and read ones count only when
// aLidos is set.
quillo::TRecordDigests TRecadoManager::digests(bool aLidos) const {
    quillo::TRecordDigests out;
    for (const auto& r : FRecados.items())
        if (!r->p_Deleted() && (!r->p_Lido() || aLidos))
            out.insert(r->p_Title().toUpper(), quillo::RecordDigest(FieldsOf(*r)));
    return out;
}

const TRecado* TRecadoManager::byKey(const QString& aKey) const {
    const int i = FByTitle.first(aKey.toUpper());
    return i < 0 ? nullptr : FRecados.at(i);
}

bool TRecadoManager::changedOnDisk() const {
    return quillo::TFileStamp::Of(FManager->FileName()) != FStamp;
}

void TRecadoManager::takeFrom(const TRecadoManager& aFrom, const QString& aKey) {
    const TRecado* fromPtr = aFrom.byKey(aKey);
    if (!fromPtr) return;
    const TRecado& from = *fromPtr;
    TRecado* to = RecadoFind(aKey) >= 0 ? p_RecadoAtu() : nullptr;
    if (!to) {
        RecadoIns(from.p_Title());
        to = p_RecadoAtu();
    }
    // The message is undeleted first, so one we deleted but the other writer changed comes back.
    to->Delete(false);
    to->set_p_Title(from.p_Title());
    to->set_p_PQuem(from.p_PQuem());
    to->set_p_email(from.p_email());
    to->set_p_DeQuem(from.p_DeQuem());
    to->set_p_priority(from.p_priority());
    to->set_p_DataCad(from.p_DataCad());
    to->set_p_HoraCad(from.p_HoraCad());
    to->Lido(from.p_Lido());
    to->set_p_DoCadastro(from.p_DoCadastro());
    to->p_Recado() = from.p_Recado();
}

void TRecadoManager::mergeFromDisk(bool aLidos) {
    // The disk side is read fresh through a second manager, and its digests always include read
    // messages.
    const TRecadoManager disk(FFIleName, FPath);
    quillo::TMergeSides sides;
    sides.folder = FPath;
    sides.fileName = FManager->FileName();
    sides.what = QStringLiteral("Recados");
    sides.takeTheirs = [&](const QString& aKey) { takeFrom(disk, aKey); };
    sides.removeOurs = [&](const QString& aKey) {
        if (RecadoFind(aKey) >= 0) p_RecadoAtu()->Delete(true);
    };
    sides.oursFields = [&](const QString& aKey) { return FieldsOf(*byKey(aKey)); };
    sides.theirsFields = [&](const QString& aKey) { return FieldsOf(*disk.byKey(aKey)); };
    sides.theirsDocument = [&](const QString& aKey) {
        return quillo::RecordDocument(FFIleName, QStringLiteral(".Recado"),
                                      [&](TIniManager& d) { writeRecord(d, *disk.byKey(aKey)); });
    };
    quillo::ApplyMerge(quillo::PlanMerge(FBase, digests(aLidos), disk.digests(true)), sides);
}

void TRecadoManager::writeRecord(TIniManager& aDoc, const TRecado& r) {
    const QString& s = r.p_Title();
    auto text = [&](const char* key, const QString& v) {
        aDoc.WriteKey(s, QLatin1StringView(key), v, ktString, kNoHeader);
    };
    text("Titulo", r.p_Title());
    text("Pquem", r.p_PQuem());
    text("EmailPQuem", r.p_email());
    text("DeQuem", r.p_DeQuem());
    text("Prioridade", r.p_priority());
    text("DataCad", r.p_DataCad());
    text("HoraCad", r.p_HoraCad());
    aDoc.WriteKey(s, QStringLiteral("Lido"), r.p_Lido(), ktBool, kNoHeader);
    text("DoCadastro", tipoInsText(r.p_DoCadastro()));
    aDoc.WriteMult(s, QStringLiteral("Recado"), r.p_Recado(), kNoHeader);
}

bool TRecadoManager::Save(bool aLidos) {
    const quillo::TFolderWriteLock lock(FPath);
    if (!lock.lockedForSave(QStringLiteral("Recados"), FManager->FileName())) return false;
    // Another writer replaced the file since this register read or wrote it.
    if (quillo::TFileStamp::Of(FManager->FileName()) != FStamp) mergeFromDisk(aLidos);
    FManager->Clear();
    for (const auto& r : FRecados.items())
        if (!r->p_Deleted() && (!r->p_Lido() || aLidos)) writeRecord(*FManager, *r);
    bool saved = FManager->Save(QStringLiteral("Recados"), toNone, toNone);
    // The save also waits for background writes to that file; failing either one counts as not
    // saved.
    saved = quillo::WaitForBackgroundWrites(FManager->FileName()) && saved;
    // The stamp is renewed even on failure, while FBase moves only on success.
    FStamp = quillo::TFileStamp::Of(FManager->FileName());
    if (saved) FBase = digests(aLidos);
    return saved;
}

void TRecadoManager::reload() {
    // The stamp is taken before the file is read again, and load rebuilds FBase from what it
    // reads.
    FStamp = quillo::TFileStamp::Of(FManager->FileName());
    FManager = std::make_unique<TIniManager>(FPath, FFIleName, QStringLiteral(".Recado"));
    Clear();
    load();
}
