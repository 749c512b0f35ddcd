/*
 * Keeps the shared user store in four record lists (programs, user-to-program links, users,
 * per-program profiles) and moves them to and from an ini document with one section per list and
 * one header per record. load clears the lists and refills them from the document, passing secrets
 * through readSecret. save clears the document and rewrites every record not marked deleted,
 * hashing secrets as it goes. reloadFile swaps in a freshly read document before calling load. The
 * add and find methods search the lists linearly, and the find methods select the matching record,
 * which the ...Atu accessors then return.
 */
#include "ProfileStore.h"

#include "Ciphers.h"
#include "Exceptions.h"
#include "Identity.h"
#include "Routines.h"
#include "Secrets.h"

#include <QFile>

using quillo::AppID;
using quillo::AppTitle;
using quillo::CryptText;
using quillo::Exception;
using quillo::ExceptionHandler;
using quillo::GetField;

namespace {
const QString kNone = QStringLiteral("None");
const QString kApp = QStringLiteral("App");
const QString kUserApp = QStringLiteral("UserApp");
const QString kUserReg = QStringLiteral("UserReg");
const QString kUserRegApp = QStringLiteral("UserRegApp");

// Empty text stays empty instead of going to CryptText; "C" here and "D" in decipher use the same
// profileSuffix, so decipher reverses what this writes.
QString encipher(const QString& aText) {
    return aText.isEmpty() ? QString()
                           : CryptText(QStringLiteral("C"), aText, quillo::Ciphers().profileSuffix);
}

// A damaged secret is logged and read as empty: the user keeps every other field.
QString decipher(const QString& aText, const QString& aWhere) {
    if (aText.isEmpty()) return QString();
    try {
        return CryptText(QStringLiteral("D"), aText, quillo::Ciphers().profileSuffix);
    } catch (const Exception& e) {
        ExceptionHandler().set_iLogString(
            QStringLiteral("UserInfo: valor cifrado ilegível em %1 (%2)").arg(aWhere, e.message()));
        return QString();
    }
}

// A secret as read: a hash stays a hash; an older file's enciphered secret is read back
// (it becomes a hash at the next save).
QString readSecret(const QString& aText, const QString& aWhere) {
    // A value starting with the Argon2id prefix passes through untouched; anything else is taken
    // as enciphered by an older save.
    return quillo::IsSecretHash(aText) ? aText : decipher(aText, aWhere);
}

// A secret as written: hashed once (the record then holds the hash). "None" marks a
// program without a password and is not a secret.
QString storeSecret(QString& aSecret) {
    // Hashing writes back into the record, so after save the secret in memory equals what the file
    // holds; HashSecret returns an existing hash unchanged, so saving twice never hashes a hash.
    if (aSecret.isEmpty()) return QString();
    // Enciphered rather than hashed, so that readSecret deciphers it back to "None".
    if (aSecret == kNone) return encipher(aSecret);
    aSecret = quillo::HashSecret(aSecret);
    return aSecret;
}

QString regTypeText(TUserRegType a) {
    switch (a) {
        case regInscrito:
            return QStringLiteral("Inscrito");
        case regImportado:
            return QStringLiteral("Importado");
        case regNone:
            break;
    }
    // regNone and any value outside the enum are written as "Desligado", which regTypeOf reads
    // back as regNone.
    return QStringLiteral("Desligado");
}

TUserRegType regTypeOf(const QString& a) {
    if (a == QLatin1StringView("Inscrito")) return regInscrito;
    if (a == QLatin1StringView("Importado")) return regImportado;
    return regNone;
}
}  // namespace

QString TRegUser::PerguntaToStr(TPergunta aPergunta) {
    static const char* const texts[] = {"Filme", "Musica", "MCarro", "Frase", "Outro", "None"};
    return QString::fromLatin1(texts[aPergunta]);
}

TPergunta TRegUser::strToPergunta(const QString& aPergunta) {
    // Tries each enumerator from tpFilme to tpNone; text matching none of them, including the
    // empty result of a failed decipher, falls back to tpNone.
    for (int p = tpFilme; p <= tpNone; ++p)
        if (PerguntaToStr(TPergunta(p)) == aPergunta) return TPergunta(p);
    return tpNone;
}

// A missing file leaves every list empty and FLoaded false.
TUserInfo::TUserInfo(const QString& aFullPath) : FBasePath(aFullPath), FAppLoaded(AppTitle) {
    FUserInfoA = std::make_unique<TIniManager>(FBasePath, FBaseName, QStringLiteral(".iniEx"));
    if (QFile::exists(FUserInfoA->FileName())) load();
}

void TUserInfo::Clear() {
    fUsers.clear();
    fUsersApps.clear();
    FUsersApp.clear();
    FMyApps.clear();
}

void TUserInfo::load() {
    // A second load replaces what the first read instead of adding to it.
    Clear();
    TIniManager& doc = *FUserInfoA;
    // An absent key comes back detached and reads as empty text, so a missing field never stops
    // the load.
    auto text = [&](const QString& section, const QString& header, const char* key) {
        TIniKeyRef k = doc.ReadKey(section, QLatin1StringView(key), header, QString(), ktString);
        return k.isDetached() ? QString() : k->AsString();
    };
    auto headersOf = [&](const QString& section) {
        if (!doc.GetSection(section)) return QStringList();
        doc.p_Section()->GetHeaderList();
        return doc.p_Section()->p_HeaderList();
    };
    for (const QString& h : headersOf(kApp)) {
        TRegApp* a = FMyApps.add();
        a->FAppID = h.toInt();
        a->FAppTitle = text(kApp, h, "AppTitle");
    }
    for (const QString& h : headersOf(kUserApp)) {
        TUserApp* l = FUsersApp.add();
        // The header holds the program ID and the user ID separated by a tab, as save writes it.
        l->FAppID = GetField(h, 1, u'\t').toInt();
        l->FUserID = GetField(h, 2, u'\t').toInt();
        l->FUserRegType = regTypeOf(text(kUserApp, h, "Type"));
    }
    for (const QString& h : headersOf(kUserReg)) {
        TRegUser* u = fUsers.add();
        u->FID = h.toInt();
        u->FUserName = text(kUserReg, h, "UserFullName");
        u->FUserLogin = text(kUserReg, h, "UserLogin");
        u->FUserEmpresa = text(kUserReg, h, "UserEmpresa");
        u->FUserEmail = text(kUserReg, h, "UserEmail");
        u->FUserPass = readSecret(text(kUserReg, h, "UserSenha"), h);
        // The question is enciphered, not hashed, because it has to become an enum again.
        u->FPergunta = TRegUser::strToPergunta(decipher(text(kUserReg, h, "UserPergunta"), h));
        u->FResposta = readSecret(text(kUserReg, h, "UserResposta"), h);
    }
    for (const QString& h : headersOf(kUserRegApp)) {
        TRegUserapp* p = fUsersApps.add();
        p->FAppID = text(kUserRegApp, h, "AppID").toInt();
        p->FAppTitle = text(kUserRegApp, h, "AppTitle");
        p->FUserName = text(kUserRegApp, h, "UserFullName");
        p->FUserLogin = text(kUserRegApp, h, "UserLogin");
        p->FUserEmpresa = text(kUserRegApp, h, "UserEmpresa");
        p->FUserEmail = text(kUserRegApp, h, "UserEmail");
        p->FAppPass = readSecret(text(kUserRegApp, h, "AppSenha"), h);
        p->FUserPass = readSecret(text(kUserRegApp, h, "UserSenha"), h);
    }
    // FLoaded is set and the load callback runs even when the document had no sections.
    FLoaded = true;
    if (FDoOnUserInfoLoad) FDoOnUserInfoLoad();
}

bool TUserInfo::reloadFile() {
    if (!QFile::exists(FUserInfoA->FileName())) return false;
    auto fresh = std::make_unique<TIniManager>(FBasePath, FBaseName, QStringLiteral(".iniEx"));
    // A document with no sections counts as a failed read; taking it would leave every list empty
    // after load.
    if (fresh->p_SecCount() == 0) {
        ExceptionHandler().set_iLogString(
            QStringLiteral("UserInfo: %1 não pôde ser relido; a lista atual foi mantida")
                .arg(FUserInfoA->FileName()));
        return false;
    }
    // Swapped in first because load reads from FUserInfoA.
    FUserInfoA = std::move(fresh);
    load();
    return FLoaded;
}

bool TUserInfo::save() {
    TIniManager& doc = *FUserInfoA;
    // The document is rebuilt from the lists, so deleted records are dropped simply by not being
    // written.
    doc.Clear();
    auto put = [&](const QString& section, const QString& header, const char* key,
                   const QString& value) {
        doc.WriteKey(section, QLatin1StringView(key), value, ktString, header);
    };
    for (const auto& a : FMyApps.items())
        if (!a->FDeleted) put(kApp, QString::number(a->FAppID), "AppTitle", a->FAppTitle);
    for (const auto& l : FUsersApp.items())
        if (!l->FDeleted)
            put(kUserApp, QString::number(l->FAppID) + u'\t' + QString::number(l->FUserID), "Type",
                regTypeText(l->FUserRegType));
    for (const auto& u : fUsers.items()) {
        if (u->FDeleted) continue;
        const QString h = QString::number(u->FID);
        put(kUserReg, h, "UserFullName", u->FUserName);
        put(kUserReg, h, "UserLogin", u->FUserLogin);
        put(kUserReg, h, "UserEmpresa", u->FUserEmpresa);
        put(kUserReg, h, "UserEmail", u->FUserEmail);
        put(kUserReg, h, "UserSenha", storeSecret(u->FUserPass));
        put(kUserReg, h, "UserPergunta", encipher(TRegUser::PerguntaToStr(u->FPergunta)));
        put(kUserReg, h, "UserResposta", storeSecret(u->FResposta));
    }
    for (const auto& p : fUsersApps.items()) {
        if (p->FDeleted) continue;
        // Profiles are keyed by program title, whereas users are keyed by ID.
        const QString& h = p->FAppTitle;
        put(kUserRegApp, h, "AppTitle", p->FAppTitle);
        doc.WriteKey(kUserRegApp, QStringLiteral("AppID"), p->FAppID, ktInt, h);
        put(kUserRegApp, h, "UserFullName", p->FUserName);
        put(kUserRegApp, h, "UserLogin", p->FUserLogin);
        put(kUserRegApp, h, "UserEmpresa", p->FUserEmpresa);
        put(kUserRegApp, h, "UserEmail", p->FUserEmail);
        put(kUserRegApp, h, "AppSenha", storeSecret(p->FAppPass));
        put(kUserRegApp, h, "UserSenha", storeSecret(p->FUserPass));
    }
    // The status is uisModified while the save callback runs and ends as uisSaved whatever Save
    // returned.
    const bool saved = doc.Save(QStringLiteral("Userinfo file"), toNone, toNone);
    FUserInfoStatus = {uisModified};
    if (FDoOnUserInfoSave) FDoOnUserInfoSave();
    FUserInfoStatus = {uisSaved};
    return saved;
}

void TUserInfo::AppAdd(qint32 aAppID) {
    // An ID already present is left as it is; a new program takes the title recorded at
    // construction.
    if (findAppByID(aAppID) >= 0) return;
    TRegApp* a = FMyApps.add();
    a->FAppID = aAppID;
    a->FAppTitle = FAppLoaded;
}

int TUserInfo::findAppByID(qint32 aAppID) {
    for (int i = 0; i < FMyApps.size(); ++i)
        if (FMyApps.at(i)->FAppID == aAppID) return FMyApps.select(i);
    return -1;
}

int TUserInfo::findAppByTitle(const QString& aAppTitle) {
    for (int i = 0; i < FMyApps.size(); ++i)
        if (FMyApps.at(i)->FAppTitle == aAppTitle) return FMyApps.select(i);
    return -1;
}

// Returns false for an existing login; otherwise adds a user with only FID and the login set.
bool TUserInfo::UserRegAdd(const QString& aLogin) {
    for (const auto& u : fUsers.items())
        if (u->FUserLogin == aLogin) return false;
    // count x 10, as the users of the family's other programs are numbered; after
    // deletions that number may be taken, and then the next free multiple of 10 is used.
    qint32 id = (fUsers.size() + 1) * 10;
    qint32 highest = 0;
    bool taken = false;
    for (const auto& u : fUsers.items()) {
        highest = std::max(highest, u->FID);
        taken |= u->FID == id;
    }
    // Example: IDs 10, 20, 40 give (3 + 1) * 10 = 40, which is taken, so (40 / 10 + 1) * 10 = 50
    // is used.
    if (taken) id = (highest / 10 + 1) * 10;
    TRegUser* u = fUsers.add();
    u->FID = id;
    u->FUserLogin = aLogin;
    return true;
}

int TUserInfo::GetUserById(qint32 aUserID) {
    for (int i = 0; i < fUsers.size(); ++i)
        if (fUsers.at(i)->FID == aUserID) return fUsers.select(i);
    return -1;
}

int TUserInfo::GetUserIDByLogin(const QString& aLogin) {
    for (int i = 0; i < fUsers.size(); ++i)
        if (fUsers.at(i)->FUserLogin == aLogin) return fUsers.select(i);
    return -1;
}

int TUserInfo::UserAppAdd(qint32 aAppID, qint32 aUserID, TUserRegType aUserRegType) {
    // -1 when the pair is already linked; otherwise the index the list reports for the new link.
    for (const auto& l : FUsersApp.items())
        if (l->FAppID == aAppID && l->FUserID == aUserID) return -1;
    TUserApp* l = FUsersApp.add();
    l->FAppID = aAppID;
    l->FUserID = aUserID;
    l->FUserRegType = aUserRegType;
    return FUsersApp.index();
}

int TUserInfo::FindUserAppByID(qint32 aAppID, qint32 aUserID) {
    // An unknown user gives -1 before any link is checked; links are searched from the end, so the
    // newest match is returned.
    bool known = false;
    for (const auto& u : fUsers.items()) known |= u->FID == aUserID;
    if (!known) return -1;
    for (int i = FUsersApp.size() - 1; i >= 0; --i)
        if (FUsersApp.at(i)->FAppID == aAppID && FUsersApp.at(i)->FUserID == aUserID)
            return FUsersApp.select(i);
    return -1;
}

bool TUserInfo::UsersAppsAdd(const QString& aLogin, const QString& aAppTilte) {
    // A login may have one profile per program title; a repeated pair returns false.
    for (const auto& p : fUsersApps.items())
        if (p->FUserLogin == aLogin && p->FAppTitle == aAppTilte) return false;
    TRegUserapp* p = fUsersApps.add();
    p->FUserLogin = aLogin;
    p->FAppTitle = aAppTilte;
    return true;
}

int TUserInfo::GetUsersApps(const QString& aLogin, const QString& aAppTitle) {
    for (int i = 0; i < fUsersApps.size(); ++i)
        if (fUsersApps.at(i)->FUserLogin == aLogin && fUsersApps.at(i)->FAppTitle == aAppTitle)
            return fUsersApps.select(i);
    return -1;
}

int TUserInfo::GetUsersAppsA(const QString& aAppTitle) {
    for (int i = 0; i < fUsersApps.size(); ++i)
        if (fUsersApps.at(i)->FAppTitle == aAppTitle) return fUsersApps.select(i);
    return -1;
}

void TUserInfo::RegisterProgram() {
    AppAdd(AppID);
    // AppAdd keeps an existing title, so the title is set again here on the record findAppByID
    // selected.
    if (findAppByID(AppID) >= 0) MyAppAtu()->FAppTitle = AppTitle;
    AppUPD();
}

namespace quillo {

QString RegTypeText(TUserRegType aType) {
    return regTypeText(aType);
}

}  // namespace quillo
