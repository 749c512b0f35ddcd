// TUserInfo, the user profile store "UserInfo.iniEx" that the programs of the family share: the
// local users, their profile and password in each program, and which program knows whom.
#pragma once

#include "Document.h"
#include "RecordList.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>

enum TPergunta { tpFilme, tpMusica, tpMCarro, tpFrase, tpOutro, tpNone };
enum TUserRegType { regInscrito, regImportado, regNone };
enum TUserInfoStatus { uisNone, uisCreating, uisEditing, uisModified, uisNotModified, uisSaved };
using TUserInfoStatusR = std::set<TUserInfoStatus>;
enum TShareUserInfoType { tsuNoShare, tsuShareAll, tsuShareSome };

using TDoOnUserDel = std::function<void(const QString& aLogin)>;
using TDoOnUserUPD = std::function<void(const QString& aOldLogin, const QString& aNewLogin)>;
using TDoOnUserInfoEvent = std::function<void()>;

// A local user of the machine.
class TRegUser {
  public:
    static QString PerguntaToStr(TPergunta aPergunta);
    static TPergunta strToPergunta(const QString& aPergunta);

    qint32 FID = 0;
    QString FUserName;
    QString FUserEmpresa;
    QString FUserEmail;
    QString FUserLogin;
    QString FUserPass;  // as typed until saved; a hash once saved or loaded (compare with
                        // SecretMatches)
    QStringList FUserMemo;
    TPergunta FPergunta = tpNone;
    QString FResposta;
    QString FPerguntaStr;
    QDateTime FChangeDate = QDateTime::currentDateTime();
    bool FDeleted = false;
};

// A user's profile in one program, with that program's own password.
class TRegUserapp : public TRegUser {
  public:
    qint32 FAppID = 0;
    QString FAppTitle;
    QString FAppPass;
};

// Which user is known to which program, and how.
class TUserApp {
  public:
    qint32 FUserID = 0;
    qint32 FAppID = 0;
    TUserRegType FUserRegType = regNone;
    bool FDeleted = false;
};

// A program that uses the store.
class TRegApp {
  public:
    qint32 FAppID = 0;
    QString FAppTitle;
    bool FDeleted = false;
};

// The user profile store "UserInfo.iniEx", shared by the programs of the family.
class TUserInfo {
  public:
    explicit TUserInfo(const QString& aFullPath);
    TUserInfo(const TUserInfo&) = delete;
    TUserInfo& operator=(const TUserInfo&) = delete;

    void load();
    // Reads the file again, as another program of the family may have saved it since: its
    // users would otherwise be dropped at this program's next save. A missing or unreadable
    // file leaves what is in memory (logged); false then.
    bool reloadFile();
    bool save();
    void Clear();
    void setStatus(const TUserInfoStatusR& aStatus) { FUserInfoStatus = aStatus; }
    const TUserInfoStatusR& status() const { return FUserInfoStatus; }
    bool loaded() const { return FLoaded; }
    void set_DoOnUserDel(TDoOnUserDel a) { FDoOnUserDel = std::move(a); }
    void set_DoOnUserUPD(TDoOnUserUPD a) { FDoOnUserUPD = std::move(a); }
    void set_DoOnUserInfoLoad(TDoOnUserInfoEvent a) { FDoOnUserInfoLoad = std::move(a); }
    void set_DoOnUserInfoSave(TDoOnUserInfoEvent a) { FDoOnUserInfoSave = std::move(a); }

    RecordList<TRegUser>& users() { return fUsers; }
    RecordList<TRegUserapp>& usersApps() { return fUsersApps; }
    RecordList<TUserApp>& userApps() { return FUsersApp; }
    RecordList<TRegApp>& myApps() { return FMyApps; }
    TRegUser* UserAtu() const { return fUsers.current(); }
    TRegUserapp* UsersAppAtu() const { return fUsersApps.current(); }
    TUserApp* UserAppAtu() const { return FUsersApp.current(); }
    TRegApp* MyAppAtu() const { return FMyApps.current(); }

    void AppAdd(qint32 aAppID);
    void AppUPD() {}
    int findAppByID(qint32 aAppID);
    int findAppByTitle(const QString& aAppTitle);
    bool UserRegAdd(const QString& aLogin);
    void UserRegUPD() {}
    int GetUserById(qint32 aUserID);
    int GetUserIDByLogin(const QString& aLogin);
    int UserAppAdd(qint32 aAppID, qint32 aUserID, TUserRegType aUserRegType);
    void UserAppUPD() {}
    int FindUserAppByID(qint32 aAppID, qint32 aUserID);
    bool UsersAppsAdd(const QString& aLogin, const QString& aAppTilte);
    void UsersAppsUPD() {}
    int GetUsersApps(const QString& aLogin, const QString& aAppTitle);
    int GetUsersAppsA(const QString& aAppTitle);

    // Registers this program (AppID, AppTitle) in the store.
    void RegisterProgram();

  private:
    QString FBasePath;
    QString FBaseName = QStringLiteral("UserInfo");
    std::unique_ptr<TIniManager> FUserInfoA;
    QString FAppLoaded;
    TShareUserInfoType FSharetype = tsuShareAll;
    RecordList<TRegUser> fUsers;
    RecordList<TRegUserapp> fUsersApps;
    RecordList<TUserApp> FUsersApp;
    RecordList<TRegApp> FMyApps;
    QString FUserPass;
    TDoOnUserDel FDoOnUserDel;
    TDoOnUserUPD FDoOnUserUPD;
    TDoOnUserInfoEvent FDoOnUserInfoLoad;
    TDoOnUserInfoEvent FDoOnUserInfoSave;
    TUserInfoStatusR FUserInfoStatus{uisCreating};
    bool FLoaded = false;
};

namespace quillo {
// "Inscrito", "Importado" or "Desligado".
QString RegTypeText(TUserRegType aType);
}  // namespace quillo
