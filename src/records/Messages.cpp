#include "Messages.h"

#include "Globals.h"
#include "MissingKeys.h"

using quillo::Folders;

namespace {
const QString kNoHeader = QStringLiteral("None");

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

TRecadoTipoIns tipoInsOf(const QString& a) {
    if (a == QLatin1StringView("Cadastro")) return riCadastro;
    if (a == QLatin1StringView("Simples")) return riSimples;
    if (a == QLatin1StringView("Misto")) return riMisto;
    return riNone;
}
}  // namespace

TRecadoManager::TRecadoManager(const QString& aFileName, const QString& aPath)
    : FFIleName(aFileName), FPath(aPath.isEmpty() ? Folders().DataFolder : aPath) {
    FManager = std::make_unique<TIniManager>(FPath, FFIleName, QStringLiteral(".Recado"));
    load();
}

void TRecadoManager::RecadoIns(const QString& aTitle) {
    if (RecadoFind(aTitle) >= 0) return;
    TRecado* recado = FRecados.add();
    recado->set_p_Title(aTitle);
    const int pos = FRecados.index();
    FByTitle.add(aTitle.toUpper(), pos);
    recado->watchKey([this, recado, pos](const QString& aOld) {
        FByTitle.move(aOld.toUpper(), recado->p_Title().toUpper(), pos);
    });
}

int TRecadoManager::RecadoFind(const QString& aTitle) {
    const int i = FByTitle.first(aTitle.toUpper());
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
        RecadoIns(section);
        TRecado* r = p_RecadoAtu();
        QStringList missing;
        auto text = [&](const char* key) {
            TIniKeyRef k =
                FManager->ReadKey(section, QLatin1StringView(key), kNoHeader, QString(), ktString);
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
}

bool TRecadoManager::Save(bool aLidos) {
    FManager->Clear();
    for (const auto& r : FRecados.items()) {
        if (r->p_Deleted() || (r->p_Lido() && !aLidos)) continue;
        const QString& s = r->p_Title();
        auto text = [&](const char* key, const QString& v) {
            FManager->WriteKey(s, QLatin1StringView(key), v, ktString, kNoHeader);
        };
        text("Titulo", r->p_Title());
        text("Pquem", r->p_PQuem());
        text("EmailPQuem", r->p_email());
        text("DeQuem", r->p_DeQuem());
        text("Prioridade", r->p_priority());
        text("DataCad", r->p_DataCad());
        text("HoraCad", r->p_HoraCad());
        FManager->WriteKey(s, QStringLiteral("Lido"), r->p_Lido(), ktBool, kNoHeader);
        text("DoCadastro", tipoInsText(r->p_DoCadastro()));
        FManager->WriteMult(s, QStringLiteral("Recado"), r->p_Recado(), kNoHeader);
    }
    return FManager->Save(QStringLiteral("Recados"), toNone, toNone);
}

void TRecadoManager::reload() {
    FManager = std::make_unique<TIniManager>(FPath, FFIleName, QStringLiteral(".Recado"));
    Clear();
    load();
}
