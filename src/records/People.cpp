/*
 * Keeps the people register read from "<name>.pess", where each person is a section named
 * "name<tab>alias" with personal keys, addresses and contacts, beside a ListNames section of those
 * lines. Persons are found by two indexes, upper-cased name and alias together and alias alone,
 * and each person's addresses and contacts have their own upper-cased indexes. Rename hooks keep
 * the indexes current using captured list positions, so removal only marks items deleted.
 * FPessNames, sorted by a case-insensitive collator, sets the save order. Saving takes the folder
 * lock, merges three-way with the file when another writer replaced it, then rewrites the whole
 * file.
 */
#include "People.h"

#include "BackgroundWriter.h"
#include "Conflicts.h"
#include "Exceptions.h"
#include "MissingKeys.h"
#include "Routines.h"

#include <QDir>
#include <algorithm>

using quillo::GetField;

namespace {
// Tab-separated and upper-cased, so "Ana","Bia" and "ana","BIA" give the same key "ANA<tab>BIA",
// while "Ab","c" and "A","bc" stay apart.
QString identityKey(const QString& aNome, const QString& aApelido) {
    return aNome.toUpper() + u'\t' + aApelido.toUpper();
}
// Section holding the name list; load skips it when reading persons.
const QString kListNames = QStringLiteral("ListNames");
// Header for a person's own keys and for the name list, unlike the per-address and per-contact
// headers.
const QString kNone = QStringLiteral("None");

}  // namespace

void TPessFContato::Clear() {
    set_p_Tipo(QString());
    FID.clear();
    FObs.clear();
    FDel = false;
}

// Assigning a fresh object would drop the rename hook, so it is held aside and restored, then
// called with the old kind so the owner's kind index follows the now empty kind.
void TPessEnder::Clear() {
    KeyChange hook = std::move(FOnKeyChange);
    const QString old = FEnderDe;
    *this = TPessEnder();
    FOnKeyChange = std::move(hook);
    if (FOnKeyChange) FOnKeyChange(old);
}

// Kinds match ignoring case and a deleted address stays indexed, so inserting a kind already
// present, deleted or not, adds nothing; takeFrom undeletes it afterwards. The hook's captured
// position stays valid because removal here only marks addresses deleted.
void TPessData::EnderInsert(const QString& aEnderDe) {
    if (EnderFind(aEnderDe) >= 0) return;
    TPessEnder* ender = FEnders.add();
    ender->set_p_EnderDe(aEnderDe);
    const int pos = FEnders.index();
    FEnderByKind.add(aEnderDe.toUpper(), pos);
    ender->watchKey([this, ender, pos](const QString& aOld) {
        FEnderByKind.move(aOld.toUpper(), ender->p_EnderDe().toUpper(), pos);
    });
}

int TPessData::EnderFind(const QString& aEnderDe) {
    return FEnders.select(FEnderByKind.first(aEnderDe.toUpper()));
}

int TPessData::EnderFind(int aIndex) {
    return FEnders.select(aIndex);
}

// Only sets the flag: the address stays in the list and the kind index, and aDel false restores
// it.
void TPessData::EnderRemove(const QString& aEnderDe, bool aDel) {
    if (EnderFind(aEnderDe) >= 0) p_EnderAtu()->Delete(aDel);
}

// Same rules as EnderInsert, keyed by the contact's type.
void TPessData::ContatoInsert(const QString& aNome) {
    if (ContatoFind(aNome) >= 0) return;
    TPessFContato* contato = FContatos.add();
    contato->set_p_Tipo(aNome);
    const int pos = FContatos.index();
    FContatoByTipo.add(aNome.toUpper(), pos);
    contato->watchKey([this, contato, pos](const QString& aOld) {
        FContatoByTipo.move(aOld.toUpper(), contato->p_Tipo().toUpper(), pos);
    });
}

int TPessData::ContatoFind(const QString& aNome) {
    return FContatos.select(FContatoByTipo.first(aNome.toUpper()));
}

int TPessData::ContatoFind(int aIndex) {
    return FContatos.select(aIndex);
}

void TPessData::ContatoRemove(const QString& aNome, bool aDel) {
    if (ContatoFind(aNome) >= 0) p_ContatoAtu()->Delete(aDel);
}

TPessFile::TPessFile(const QString& aPath, const QString& aFileName)
    : FFileName(aFileName), FFilePath(aPath) {
    // The collator orders and matches the name list ignoring case.
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
    // Before the file is read: another writer replacing it meanwhile makes the save merge.
    FStamp = quillo::TFileStamp::Of(QDir(aPath).filePath(aFileName + QStringLiteral(".pess")));
    FFile = std::make_unique<TIniManager>(aPath, aFileName, QStringLiteral(".pess"));
    load();
}

// Looks up without changing the current person, unlike pessFind; negative when absent.
int TPessFile::indexOfIdentity(const QString& aNome, const QString& aApelido) const {
    return FByIdentity.first(identityKey(aNome, aApelido));
}

int TPessFile::indexOfAlias(const QString& aApelido) const {
    return FByAlias.first(aApelido.toUpper());
}

// Registers the person in both indexes at its list position but leaves FPessNames alone:
// pessInsert adds the line at once, load collects lines and sorts them together.
void TPessFile::appendPerson(const QString& aNome, const QString& aApelido) {
    TPessData* p = FPessoas.add();
    p->set_p_Nome(aNome);
    p->set_p_Apelido(aApelido);
    FByIdentity.add(identityKey(aNome, aApelido), FPessoas.index());
    FByAlias.add(aApelido.toUpper(), FPessoas.index());
    watch(FPessoas.index());
}

// On a rename the hook gets the old name and alias and moves both index entries to the new keys at
// aPos, which holds because FPessoas is only cleared whole, by reload.
void TPessFile::watch(int aPos) {
    TPessData* p = FPessoas.at(aPos);
    p->watchKey([this, p, aPos](const QString& aOldNome, const QString& aOldApelido) {
        FByIdentity.move(identityKey(aOldNome, aOldApelido),
                         identityKey(p->p_Nome(), p->p_Apelido()), aPos);
        FByAlias.move(aOldApelido.toUpper(), p->p_Apelido().toUpper(), aPos);
    });
}

// A person flagged by pessRemove is still indexed, so the same name and alias add nothing; after
// pessDelete a new person is added.
void TPessFile::pessInsert(const QString& aNome, const QString& aApelido) {
    if (pessFind(aNome, aApelido) >= 0) return;
    appendPerson(aNome, aApelido);
    includeNameOnPessNames(aNome, aApelido);
    FModified = true;
}

int TPessFile::pessFind(const QString& aNome, const QString& aApelido) {
    return FPessoas.select(indexOfIdentity(aNome, aApelido));
}

// An alias can belong to several persons; the first one indexed is taken.
int TPessFile::pessFind(const QString& aApelido) {
    return FPessoas.select(indexOfAlias(aApelido));
}

// Points FME at the match without changing the current person; on no match the previous pointer
// stays.
int TPessFile::pessFindME(const QString& aApelido) {
    const int i = indexOfAlias(aApelido);
    if (i >= 0) FME = FPessoas.at(i);
    return i;
}

int TPessFile::pessFindPQuem(const QString& aApelido) {
    const int i = indexOfAlias(aApelido);
    if (i >= 0) FPQuem = FPessoas.at(i);
    return i;
}

int TPessFile::pessFindPQuem(const QString& aNome, const QString& aApelido) {
    const int i = indexOfIdentity(aNome, aApelido);
    if (i >= 0) FPQuem = FPessoas.at(i);
    return i;
}

int TPessFile::pessFindDQuem(const QString& aApelido) {
    const int i = indexOfAlias(aApelido);
    if (i >= 0) FDQuem = FPessoas.at(i);
    return i;
}

// Without a callback nothing is done. "TUDO", in any case, lists every person not flagged deleted;
// each is reported as alias<tab>name, the reverse of the name-list order.
void TPessFile::PessFindByCat(const QString& aCat) {
    if (!FOnFindByCat) return;
    const bool all = aCat.compare(QLatin1StringView("TUDO"), Qt::CaseInsensitive) == 0;
    for (const auto& p : FPessoas.items()) {
        if (p->p_Deleted()) continue;
        if (all || p->p_Cat().compare(aCat, Qt::CaseInsensitive) == 0)
            FOnFindByCat(p->p_Apelido() + u'\t' + p->p_Nome());
    }
}

// Only flags the person: it stays in both indexes and the name list, aDel false restores it, and
// save leaves its section out while flagged.
void TPessFile::pessRemove(const QString& aNome, const QString& aApelido, bool aDel) {
    if (pessFind(aNome, aApelido) < 0) return;
    p_Pessoa()->Delete(aDel);
    FModified = true;
}

// Unlike pessRemove this takes the person out of the name list and both indexes, so save drops it
// and pessInsert can add the same identity anew; the object stays in FPessoas so positions
// captured by other hooks stay right.
bool TPessFile::pessDelete(const QString& aNome, const QString& aApelido) {
    const int i = indexOfIdentity(aNome, aApelido);
    if (i < 0) return false;
    TPessData* p = FPessoas.at(i);
    removeNameFromPessNames(p->p_Nome(), p->p_Apelido());
    FByIdentity.remove(identityKey(p->p_Nome(), p->p_Apelido()), i);
    FByAlias.remove(p->p_Apelido().toUpper(), i);
    p->watchKey({});  // a later rename must not put it back into the lookups
    p->Delete(true);
    for (TPessData** named : {&FME, &FPQuem, &FDQuem})
        if (*named == p) *named = nullptr;
    FModified = true;
    return true;
}

// Selects an address by position only when a current person has at least one.
void TPessFile::GetAdress(int aIndex) {
    if (p_Pessoa() && p_Pessoa()->p_EnderCount() > 0) p_Pessoa()->EnderFind(aIndex);
}

void TPessFile::GetContato(int aIndex) {
    if (p_Pessoa() && p_Pessoa()->p_ContatoCount() > 0) p_Pessoa()->ContatoFind(aIndex);
}

// The binary search needs FPessNames sorted by this collator, as sortNames leaves it. A line equal
// under the collator to one present, such as "ana<tab>bia" beside "Ana<tab>Bia", is not added.
void TPessFile::includeNameOnPessNames(const QString& aName, const QString& aAlias) {
    const QString line = aName + u'\t' + aAlias;
    const auto pos = std::lower_bound(
        FPessNames.begin(), FPessNames.end(), line,
        [&](const QString& a, const QString& b) { return FCollator.compare(a, b) < 0; });
    if (pos != FPessNames.end() && FCollator.compare(*pos, line) == 0)
        return;  // duplicates are ignored
    FPessNames.insert(pos, line);
}

// Linear and case-insensitive; only the first matching line goes, and no match leaves the list
// unchanged.
void TPessFile::removeNameFromPessNames(const QString& aName, const QString& aAlias) {
    const QString line = aName + u'\t' + aAlias;
    for (qsizetype i = 0; i < FPessNames.size(); ++i) {
        if (FPessNames[i].compare(line, Qt::CaseInsensitive) == 0) {
            FPessNames.removeAt(i);
            return;
        }
    }
}

// The stable sort keeps file order among lines the collator finds equal, and unique keeps the
// first of each run: "Ana<tab>Bia" read before "ANA<tab>BIA" survives alone.
void TPessFile::sortNames() {
    std::stable_sort(FPessNames.begin(), FPessNames.end(), [&](const QString& a, const QString& b) {
        return FCollator.compare(a, b) < 0;
    });
    FPessNames.erase(std::unique(FPessNames.begin(), FPessNames.end(),
                                 [&](const QString& a, const QString& b) {
                                     return FCollator.compare(a, b) == 0;
                                 }),
                     FPessNames.end());
}

// Rebuilds the name list but keeps persons already held, so reload clears them first.
void TPessFile::load() {
    FPessNames.clear();
    FFile->GetSectionList();
    const QStringList sections = FFile->p_SectionList();
    // Logs its gathered entries when it leaves scope at the end of load.
    TMissingKeys missingKeys(QStringLiteral("Pessoas ") + FFile->FileName(),
                             QStringLiteral("pessoa"), QStringLiteral("pessoas"));
    QStringList lines;
    for (const QString& section : sections) {
        if (section == kListNames) continue;
        const QString nome = GetField(section, 1, u'\t');
        const QString apelido = GetField(section, 2, u'\t');
        // Appending to the name list one by one would re-sort it each time: collect and
        // sort once.
        if (pessFind(nome, apelido) < 0) {
            appendPerson(nome, apelido);
            lines << nome + u'\t' + apelido;
        }
        // A section whose name and alias match one already read, ignoring case, fills that same
        // person again, so later values overwrite earlier ones.
        TPessData* p = p_Pessoa();
        // An absent key gives an empty value; only DataNasc, Sexo and Foto are reported missing,
        // while MyMail, Cat and the address and contact keys are not.
        auto text = [&](const char* key, const QString& header, bool logMissing) {
            TIniKeyRef k =
                FFile->ReadKey(section, QLatin1StringView(key), header, QString(), ktString);
            if (k.isDetached()) {
                if (logMissing) missingKeys.add(section, QLatin1StringView(key));
                return QString();
            }
            return k->AsString();
        };
        p->set_p_DataNasc(text("DataNasc", kNone, true));
        p->set_p_Sexo(text("Sexo", kNone, true));
        p->set_p_Foto(text("Foto", kNone, true));
        p->set_p_Email(text("MyMail", kNone, false));
        p->set_p_Cat(text("Cat", kNone, false));
        // Without the section, the address and contact pass and pessUpdate are skipped for this
        // person.
        if (!FFile->GetSection(section)) continue;
        FFile->p_Section()->GetHeaderList();
        const QStringList headers = FFile->p_Section()->p_HeaderList();
        for (const QString& header : headers) {
            const QString kind = GetField(header, 1, u'\t');
            // A header "kind<tab>Ender" is an address; every other header is taken as a contact
            // keyed by its first field.
            if (GetField(header, 2, u'\t') == QLatin1StringView("Ender")) {
                p->EnderInsert(kind);
                TPessEnder* e = p->p_EnderAtu();
                e->set_p_Rua(text("Rua", header, false));
                e->set_p_Num(text("Numero", header, false));
                e->set_p_Bairro(text("Bairro", header, false));
                e->set_p_Cidade(text("Cidade", header, false));
                e->set_p_FUF(text("UF", header, false));
                e->set_p_UFExt(text("UFExt", header, false));
                e->set_p_CEP(text("CEP", header, false));
                e->set_p_Tipo(text("Tipo", header, false));
            } else {
                p->ContatoInsert(kind);
                TPessFContato* c = p->p_ContatoAtu();
                const QString tipo = text("Tipo", header, false);
                // An empty Tipo keeps the header's kind; a different one renames the contact and
                // its hook moves the index entry.
                c->set_p_Tipo(tipo.isEmpty() ? kind : tipo);
                c->set_p_ID(text("ID", header, false));
                // OBS lines are appended to what the contact already holds.
                c->p_Obs() += FFile->ReadMult(section, QStringLiteral("OBS"), header);
            }
        }
        pessUpdate();
    }
    // Sorting once replaces the line-by-line insertion pessInsert uses and drops lines equal under
    // the collator.
    FPessNames = lines;
    sortNames();
    FModified = false;
    // These digests are the base a later merge compares both sides against.
    FBase = digests();
}

// Deleted addresses and contacts are left out so they count as absent; each address is one field
// of nine values.
QStringList TPessFile::FieldsOf(const TPessData& p) {
    QStringList out;
    quillo::AddField(out, QStringLiteral("Nome"), p.p_Nome());
    quillo::AddField(out, QStringLiteral("Apelido"), p.p_Apelido());
    quillo::AddField(out, QStringLiteral("DataNasc"), p.p_DataNasc());
    quillo::AddField(out, QStringLiteral("Sexo"), p.p_Sexo());
    quillo::AddField(out, QStringLiteral("Foto"), p.p_Foto());
    quillo::AddField(out, QStringLiteral("Cat"), p.p_Cat());
    quillo::AddField(out, QStringLiteral("MyMail"), p.p_Email());
    for (const auto& e : p.enders()) {
        if (e->p_deleted()) continue;
        quillo::AddField(
            out, QStringLiteral("Endereço"),
            QStringList{e->p_EnderDe(), e->p_Rua(), e->p_Num(), e->p_Bairro(), e->p_Cidade(),
                        e->p_FUF(), e->p_UFExt(), e->p_CEP(), e->p_Tipo()});
    }
    for (const auto& c : p.contatos()) {
        if (c->p_Deleted()) continue;
        quillo::AddField(out, QStringLiteral("Contato"), QStringList{c->p_Tipo(), c->p_ID()});
        quillo::AddField(out, QStringLiteral("OBS"), c->p_Obs());
    }
    return out;
}

// Walks the name list, so a person missing from it or flagged deleted gets no digest, just as save
// writes no section for it; keys are identity keys, matching byKey.
quillo::TRecordDigests TPessFile::digests() {
    quillo::TRecordDigests out;
    out.reserve(FPessNames.size());
    for (const QString& line : FPessNames) {
        const int i = indexOfIdentity(GetField(line, 1, u'\t'), GetField(line, 2, u'\t'));
        if (i < 0 || FPessoas.at(i)->p_Deleted()) continue;
        out.insert(identityKey(GetField(line, 1, u'\t'), GetField(line, 2, u'\t')),
                   quillo::RecordDigest(FieldsOf(*FPessoas.at(i))));
    }
    return out;
}

QString TPessFile::KeyOf(const QString& aNome, const QString& aApelido) {
    return identityKey(aNome, aApelido);
}

// Compares the file's stamp now with the one from the last read, save or reload.
bool TPessFile::changedOnDisk() const {
    return quillo::TFileStamp::Of(FFile->FileName()) != FStamp;
}

void TPessFile::reload() {
    FPessoas.clear();
    FByIdentity.clear();
    FByAlias.clear();
    FME = FPQuem = FDQuem = nullptr;
    // Taken before the file is reopened, as in the constructor, so a replacement while reading
    // shows as a change at the next save.
    FStamp = quillo::TFileStamp::Of(FFile->FileName());
    FFile = std::make_unique<TIniManager>(FFilePath, FFileName, QStringLiteral(".pess"));
    load();
}

// aKey is an identity key as KeyOf builds it; persons flagged by pessRemove are still found.
const TPessData* TPessFile::byKey(const QString& aKey) const {
    const int i = FByIdentity.first(aKey);
    return i < 0 ? nullptr : FPessoas.at(i);
}

void TPessFile::takeFrom(const TPessFile& aFrom, const QString& aKey) {
    const TPessData* fromPtr = aFrom.byKey(aKey);
    if (!fromPtr) return;
    const TPessData& from = *fromPtr;
    const int at = FByIdentity.first(aKey);
    TPessData* to = at < 0 ? nullptr : FPessoas.at(at);
    // A person absent here, or flagged deleted, is dropped from the lookups and added anew with
    // aFrom's name and alias before the fields are copied.
    if (!to || to->p_Deleted()) {
        if (to) pessDelete(QString(to->p_Nome()), QString(to->p_Apelido()));
        pessInsert(from.p_Nome(), from.p_Apelido());
        to = p_Pessoa();
    }
    to->set_p_DataNasc(from.p_DataNasc());
    to->set_p_Sexo(from.p_Sexo());
    to->set_p_Foto(from.p_Foto());
    to->set_p_Cat(from.p_Cat());
    to->set_p_Email(from.p_Email());
    // Every address is flagged deleted, then aFrom's are inserted; a kind already here is found
    // again by EnderInsert and undeleted, so only kinds aFrom lacks stay deleted.
    for (const auto& e : to->enders()) e->Delete(true);
    for (const auto& e : from.enders()) {
        if (e->p_deleted()) continue;
        to->EnderInsert(e->p_EnderDe());
        TPessEnder& d = *to->p_EnderAtu();
        d.Delete(false);
        d.set_p_Rua(e->p_Rua());
        d.set_p_Num(e->p_Num());
        d.set_p_Bairro(e->p_Bairro());
        d.set_p_Cidade(e->p_Cidade());
        d.set_p_FUF(e->p_FUF());
        d.set_p_UFExt(e->p_UFExt());
        d.set_p_CEP(e->p_CEP());
        d.set_p_Tipo(e->p_Tipo());
    }
    // Contacts take the same flag-then-restore pass, keyed by type, with OBS replaced rather than
    // appended.
    for (const auto& c : to->contatos()) c->Delete(true);
    for (const auto& c : from.contatos()) {
        if (c->p_Deleted()) continue;
        to->ContatoInsert(c->p_Tipo());
        TPessFContato& d = *to->p_ContatoAtu();
        d.Delete(false);
        d.set_p_ID(c->p_ID());
        d.p_Obs() = c->p_Obs();
    }
    FModified = true;
}

// Reads the file as it is now into a second register, and PlanMerge compares the base digests with
// ours and theirs. The callbacks ApplyMerge works through reach this register and disk by
// reference, so they must not be kept past this call.
void TPessFile::mergeFromDisk() {
    TPessFile disk(FFilePath, FFileName);
    quillo::TMergeSides sides;
    sides.folder = FFilePath;
    sides.fileName = FFile->FileName();
    sides.what = QStringLiteral("Pessoas");
    sides.takeTheirs = [&](const QString& aKey) { takeFrom(disk, aKey); };
    sides.removeOurs = [&](const QString& aKey) {
        if (const TPessData* p = byKey(aKey))
            pessDelete(QString(p->p_Nome()), QString(p->p_Apelido()));
    };
    sides.oursFields = [&](const QString& aKey) { return FieldsOf(*byKey(aKey)); };
    sides.theirsFields = [&](const QString& aKey) { return FieldsOf(*disk.byKey(aKey)); };
    // Their record as a one-record document in the .pess layout, written by writeRecord.
    sides.theirsDocument = [&](const QString& aKey) {
        const TPessData& p = *disk.byKey(aKey);
        return quillo::RecordDocument(FFileName, QStringLiteral(".pess"), [&](TIniManager& d) {
            writeRecord(d, p.p_Nome() + u'\t' + p.p_Apelido(), p);
        });
    };
    quillo::ApplyMerge(quillo::PlanMerge(FBase, digests(), disk.digests()), sides);
}

// Writes the layout load reads: a section named by line, the person's keys under kNone, each
// address under "kind<tab>Ender" such as "Casa<tab>Ender", each contact under "type<tab>Contato";
// deleted addresses and contacts are skipped.
void TPessFile::writeRecord(TIniManager& aDoc, const QString& line, const TPessData& p) {
    auto put = [&](const char* key, const QString& value, const QString& header) {
        aDoc.WriteKey(line, QLatin1StringView(key), value, ktString, header);
    };
    put("Nome", p.p_Nome(), kNone);
    put("Apelido", p.p_Apelido(), kNone);
    put("DataNasc", p.p_DataNasc(), kNone);
    put("Sexo", p.p_Sexo(), kNone);
    put("Foto", p.p_Foto(), kNone);
    put("Cat", p.p_Cat(), kNone);
    put("MyMail", p.p_Email(), kNone);
    for (const auto& e : p.enders()) {
        if (e->p_deleted()) continue;
        const QString header = e->p_EnderDe() + QStringLiteral("\tEnder");
        put("Rua", e->p_Rua(), header);
        put("Numero", e->p_Num(), header);
        put("Bairro", e->p_Bairro(), header);
        put("Cidade", e->p_Cidade(), header);
        put("UF", e->p_FUF(), header);
        put("UFExt", e->p_UFExt(), header);
        put("CEP", e->p_CEP(), header);
        put("Tipo", e->p_Tipo(), header);
    }
    for (const auto& c : p.contatos()) {
        if (c->p_Deleted()) continue;
        const QString header = c->p_Tipo() + QStringLiteral("\tContato");
        put("Tipo", c->p_Tipo(), header);
        put("ID", c->p_ID(), header);
        aDoc.WriteMult(line, QStringLiteral("OBS"), c->p_Obs(), header);
    }
}

bool TPessFile::save() {
    const quillo::TFolderWriteLock lock(FFilePath);
    // Returns false without writing when the folder lock is not obtained.
    if (!lock.lockedForSave(QStringLiteral("Pessoas"), FFile->FileName())) return false;
    // Another writer replaced the file since this register read or wrote it.
    if (quillo::TFileStamp::Of(FFile->FileName()) != FStamp) mergeFromDisk();
    // The document is cleared and rewritten from memory, so sections of persons not listed, or
    // flagged deleted, disappear from the file.
    FFile->Clear();
    FFile->WriteMult(kListNames, QStringLiteral("Nomes"), FPessNames, kNone);
    // Progress runs from 0 to max: three names give (0,2), (1,2), (2,2); an empty list gives no
    // calls.
    const int max = int(FPessNames.size()) - 1;
    for (int i = 0; i <= max; ++i) {
        if (FOnPessSave) FOnPessSave(i, max);
        if (FProcessMessages) FProcessMessages();
        const QString& line = FPessNames[i];
        // Selecting the person makes p_Pessoa() refer to it below.
        if (pessFind(GetField(line, 1, u'\t'), GetField(line, 2, u'\t')) < 0) continue;
        const TPessData& p = *p_Pessoa();
        if (p.p_Deleted()) continue;
        writeRecord(*FFile, line, p);
    }
    bool saved = FFile->Save(QStringLiteral("Pessoas"), toNone, toNone);
    // Calling the wait first keeps it from being skipped when Save already failed; saved is true
    // only if both succeeded.
    saved = quillo::WaitForBackgroundWrites(FFile->FileName()) && saved;
    // The stamp is refreshed even on failure, while FBase moves only after a good save and
    // FModified stays set so the changes remain pending.
    FStamp = quillo::TFileStamp::Of(FFile->FileName());
    if (saved) FBase = digests();
    FModified = !saved;
    return saved;
}
