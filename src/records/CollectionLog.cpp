#include "CollectionLog.h"

#include "Clock.h"
#include "Exceptions.h"
#include "Globals.h"
#include "LocaleText.h"
#include "MissingKeys.h"
#include "Routines.h"

#include <QSet>

TCobrancaManager::TCobrancaManager(const QString& aFileName, const QString& aPath)
    : FFileName(aFileName) {
    const QString folder = aPath.isEmpty() ? Folders().DataFolder : aPath;
    // A log stored under the name earlier versions gave the identifier is taken over.
    QString renamedFrom;
    const QString name =
        AdoptEarlierSafeName(folder, aFileName, QStringLiteral(".Cobra"), &renamedFrom);
    if (!renamedFrom.isEmpty())
        ExceptionHandler().set_iLogString(
            QStringLiteral("Cobranças: \"%1\" renomeado para \"%2.Cobra\"").arg(renamedFrom, name));
    FManager = std::make_unique<TIniManager>(folder, name, QStringLiteral(".Cobra"));
    load();
}

QString TCobrancaManager::DocumentFileNameOf(const QString& aFileName, const QString& aPath) {
    const QString folder = aPath.isEmpty() ? Folders().DataFolder : aPath;
    return FixTrailingChar(folder, u'/', true) + SafeFileName(aFileName) + QStringLiteral(".Cobra");
}

void TCobrancaManager::CobrancaIns(const QString& aData) {
    if (CobrancaFind(aData) >= 0) return;
    TCobranca* entry = FCobrancas.add();
    entry->set_p_Data(aData);
    entry->set_p_Hora(quillo::LongTimeText(quillo::Now().time()));
    const int pos = FCobrancas.index();
    FByDate.add(aData, pos);
    FStoredHeaders.emplace_back();
    entry->watchKey(
        [this, entry, pos](const QString& aOld) { FByDate.move(aOld, entry->p_Data(), pos); });
}

int TCobrancaManager::CobrancaFind(const QString& aData) {
    const int i = FByDate.first(aData);
    return i < 0 ? -1 : FCobrancas.select(i);
}

int TCobrancaManager::CobrancaFind(int aIndex) {
    return FCobrancas.select(aIndex);
}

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
            if (name == FFileName) FStoredHeaders[size_t(FCobrancas.index())] = header;
            CobrancaUPD();
        }
    }
}

bool TCobrancaManager::Save() {
    auto headerOf = [](const TCobranca& c) { return c.p_Data() + u'\t' + c.p_Hora(); };
    QSet<QString> current;
    for (const auto& c : FCobrancas.items()) current.insert(headerOf(*c));
    for (QString& stored : FStoredHeaders) {
        if (stored.isEmpty() || current.contains(stored)) continue;
        if (FManager->GetSection(FFileName)) FManager->p_Section()->DelHeader(stored, true);
        stored.clear();
    }
    for (int i = 0; i < p_Count(); ++i) {
        const TCobranca* c = FCobrancas.at(i);
        if (!c->p_EmailEnviado() && !c->p_FonemaRegistrado()) continue;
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
        // A header left by an earlier entry may have been dropped above: it is in use again.
        if (FManager->GetSection(FFileName)) FManager->p_Section()->DelHeader(header, false);
    }
    return FManager->Save(QStringLiteral("Cobranças"), toNone, toNone);
}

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
