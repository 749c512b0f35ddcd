/*
 * Keeps a loan's collection log, one entry per day keyed by a date text, in a ".Cobra" file that
 * is read on construction and written by Save. Entries live in FCobrancas in insertion order, and
 * FByDate maps each date text to a position. FIndex and FCobranca mark the current entry, which
 * insertion and both finds move. load walks the headers of every section and creates or reuses one
 * entry per header before reading its keys. Save writes only the entries that carry a mail or call
 * flag.
 */
#include "uFonemas.h"

#include "Clock.h"
#include "Globals.h"
#include "LocaleText.h"
#include "Util.h"
#include "uException.h"

// An empty path means the data folder. Only the file name on disk is passed through SafeFileName;
// FFileName keeps the raw name and goes as the first argument of every key read and write.
TCobrancaManager::TCobrancaManager(const QString& aFileName, const QString& aPath) : FFileName(aFileName) {
    const QString folder = aPath.isEmpty() ? Folders().DataFolder : aPath;
    FManager = std::make_unique<TIniManager>(folder, SafeFileName(aFileName), QStringLiteral(".Cobra"));
    load();
}

// For a date already present, CobrancaFind has just made that entry current, so a caller's next
// edits go to the existing day and no second entry is added. A new entry is stamped with the
// current time in long form and becomes current.
void TCobrancaManager::CobrancaIns(const QString& aData) {
    if (CobrancaFind(aData) >= 0) return;
    auto entry = std::make_unique<TCobranca>();
    entry->set_p_Data(aData);
    entry->set_p_Hora(quillo::LongTimeText(quillo::Now().time()));
    FIndex = p_Count();
    FByDate.insert(aData, FIndex);
    FCobranca = entry.get();
    FCobrancas.push_back(std::move(entry));
}

int TCobrancaManager::CobrancaFind(const QString& aData) {
    const auto it = FByDate.constFind(aData);
    if (it == FByDate.constEnd()) return -1;
    FIndex = *it;
    FCobranca = FCobrancas[size_t(FIndex)].get();
    return FIndex;
}

int TCobrancaManager::CobrancaFind(int aIndex) {
    if (aIndex < 0 || aIndex >= p_Count()) return -1;
    FIndex = aIndex;
    FCobranca = FCobrancas[size_t(aIndex)].get();
    return aIndex;
}

// An entry is keyed by one tab-separated field of its header. Two headers giving the same field
// fill the same entry, and the later keys win. The stored "Data" key can later change p_Data,
// while FByDate keeps the key taken from the header.
void TCobrancaManager::load() {
    FManager->GetSectionList();
    const QStringList sections = FManager->p_SectionList();
    for (const QString& name : sections) {
        if (!FManager->GetSection(name)) continue;
        TIniSection* section = FManager->p_Section();
        section->GetHeaderList();
        const QStringList headers = section->p_HeaderList();
        for (const QString& header : headers) {
            CobrancaIns(GetField(header, 1, u'\t'));
            TCobranca* c = FCobranca;
            // A missing key is logged against the file and header. The string keys below are
            // applied only when present.
            auto read = [&](const QString& key, TKeyType type) {
                TIniKeyRef k = FManager->ReadKey(FFileName, key, header, QStringLiteral("0"), type);
                if (k.isDetached())
                    ExceptionHandler().set_iLogString(
                        QStringLiteral("Cobranças %1: \"%2\" sem a chave %3").arg(FManager->FileName(), header, key));
                return k;
            };
            if (TIniKeyRef k = read(QStringLiteral("Data"), ktString); !k.isDetached()) c->set_p_Data(k->AsString());
            if (TIniKeyRef k = read(QStringLiteral("Hora"), ktString); !k.isDetached()) c->set_p_Hora(k->AsString());
            c->set_p_EmailEnviado(read(QStringLiteral("emailEnviado"), ktBool)->AsBool());
            c->set_p_FonemaRegistrado(read(QStringLiteral("fonemaRegistrado"), ktBool)->AsBool());
            if (TIniKeyRef k = read(QStringLiteral("Fone"), ktString); !k.isDetached())
                c->p_Fonema().set_p_Fone(k->AsString());
            c->p_Fonema().p_Obs() = FManager->ReadMult(FFileName, QStringLiteral("Obs"), header);
            CobrancaUPD();
        }
    }
}

// An entry with neither flag set is skipped, so a day created by CobrancaIns but never marked is
// not written. The header is rebuilt from the current date and hour, joined by a tab as load
// expects, and the result is that of the file manager's Save.
bool TCobrancaManager::Save() {
    for (const auto& c : FCobrancas) {
        if (!c->p_EmailEnviado() && !c->p_FonemaRegistrado()) continue;
        const QString header = c->p_Data() + u'\t' + c->p_Hora();
        FManager->WriteKey(FFileName, QStringLiteral("Data"), c->p_Data(), ktString, header);
        FManager->WriteKey(FFileName, QStringLiteral("Hora"), c->p_Hora(), ktString, header);
        FManager->WriteKey(FFileName, QStringLiteral("emailEnviado"), c->p_EmailEnviado(), ktBool, header);
        FManager->WriteKey(FFileName, QStringLiteral("fonemaRegistrado"), c->p_FonemaRegistrado(), ktBool, header);
        FManager->WriteKey(FFileName, QStringLiteral("Fone"), c->p_Fonema().p_Fone(), ktString, header);
        FManager->WriteMult(FFileName, QStringLiteral("Obs"), c->p_Fonema().p_Obs(), header);
    }
    return FManager->Save(QStringLiteral("Cobranças"), toNone, toNone);
}
