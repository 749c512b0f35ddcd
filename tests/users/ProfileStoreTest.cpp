/*
 * Exercises TUserInfo, a store of users, programs, user-to-program links and per-program profiles.
 * It is read from UserInfo.iniEx in a folder when constructed and written back by save(). Each
 * test works in its own temporary folder, and LogCapture collects what the store logs so a message
 * can be counted. Lookups such as GetUserIDByLogin, GetUserById, findAppByID and GetUsersApps
 * return a non-negative index on a match and make that record current. The UserAtu, MyAppAtu,
 * UserAppAtu and UsersAppAtu reads that follow therefore depend on the call before them.
 */
#include "Ciphers.h"
#include "Identity.h"
#include "ProfileStore.h"
#include "Secrets.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using quillo::AppID;
using quillo::AppTitle;
using quillo::CryptText;
using quillo::test::LogCapture;
using quillo::test::ReadBytes;
using quillo::test::WriteBytes;

namespace {
class UserInfo : public ::testing::Test {
  protected:
    // UserRegAdd makes the new record current, so UserAtu points at it while its fields are
    // filled, and UserRegUPD is called after the edits. An ASSERT here returns only from this
    // helper, so a refused login does not stop the calling test.
    void addUser(TUserInfo& store, const QString& login, const QString& pass, TPergunta q,
                 const QString& answer) {
        ASSERT_TRUE(store.UserRegAdd(login));
        TRegUser* u = store.UserAtu();
        u->FUserName = login.toUpper();
        u->FUserEmail = login + "@mail.com";
        u->FUserPass = pass;
        u->FPergunta = q;
        u->FResposta = answer;
        store.UserRegUPD();
    }
    QTemporaryDir dir;
    LogCapture log;
};
}  // namespace

TEST_F(UserInfo, SavedStoreReloadsWithItsSecretsHashed) {
    {
        TUserInfo store(dir.path());
        store.RegisterProgram();
        addUser(store, "jo", "senha-do-jo", tpFilme, "Central do Brasil");
        addUser(store, "ana", "senha-da-ana", tpMusica, "");
        addUser(store, "bia", "x", tpOutro, "y");
        // Numbers go up in tens: jo gets 10, ana 20 and bia 30. That is why GetUserById(20)
        // further down finds ana.
        EXPECT_EQ(store.UserAtu()->FID, 30);  // the third user of an empty store
        EXPECT_GE(store.UserAppAdd(AppID, 10, regInscrito), 0);
        // A second link of user 10 to the same program is refused with -1, even under another
        // registration type.
        EXPECT_EQ(store.UserAppAdd(AppID, 10, regImportado), -1);  // linked once only
        ASSERT_TRUE(store.UsersAppsAdd("jo", AppTitle));
        store.UsersAppAtu()->FAppID = AppID;
        store.UsersAppAtu()->FAppPass = "senha do app";
        // An existing login is refused, so the store still holds three users.
        EXPECT_FALSE(store.UserRegAdd("jo"));
        int saves = 0;
        // The callback is set after the edits and runs once for this save.
        store.set_DoOnUserInfoSave([&] { ++saves; });
        ASSERT_TRUE(store.save());
        EXPECT_EQ(saves, 1);
        EXPECT_EQ(store.status(), TUserInfoStatusR{uisSaved});
    }
    const QByteArray file = ReadBytes(dir.filePath("UserInfo.iniEx"));
    // jo's password, ana's password and the program password all contain "senha", so none of them
    // may appear as plain text. bia's "x" is not covered by this check.
    EXPECT_FALSE(file.contains("senha"));
    EXPECT_FALSE(file.contains("Central do Brasil"));

    int loads = 0;
    // Construction alone reads the file back; no load() call comes before the lookups.
    TUserInfo store(dir.path());
    EXPECT_TRUE(store.loaded());
    ASSERT_EQ(store.users().size(), 3);
    ASSERT_GE(store.GetUserIDByLogin("jo"), 0);
    EXPECT_TRUE(quillo::IsSecretHash(store.UserAtu()->FUserPass));
    EXPECT_TRUE(quillo::SecretMatches(store.UserAtu()->FUserPass, "senha-do-jo"));
    EXPECT_FALSE(quillo::SecretMatches(store.UserAtu()->FUserPass, "senha-da-ana"));
    EXPECT_EQ(store.UserAtu()->FPergunta, tpFilme);
    EXPECT_TRUE(quillo::SecretMatches(store.UserAtu()->FResposta, "Central do Brasil"));
    ASSERT_GE(store.GetUserById(20), 0);
    // ana's empty answer is not hashed and reads back as an empty string.
    EXPECT_EQ(store.UserAtu()->FResposta, "");  // an empty answer stays empty
    ASSERT_GE(store.findAppByID(AppID), 0);
    EXPECT_EQ(store.MyAppAtu()->FAppTitle, AppTitle);
    EXPECT_GE(store.FindUserAppByID(AppID, 10), 0);
    EXPECT_EQ(store.UserAppAtu()->FUserRegType, regInscrito);
    EXPECT_EQ(store.FindUserAppByID(AppID, 99), -1);  // unknown user
    ASSERT_GE(store.GetUsersApps("jo", AppTitle), 0);
    EXPECT_TRUE(quillo::SecretMatches(store.UsersAppAtu()->FAppPass, "senha do app"));
    EXPECT_EQ(store.UsersAppAtu()->FAppID, AppID);
    store.set_DoOnUserInfoLoad([&] { ++loads; });
    // Clear empties the store, so load() refills it and fires the load callback once. A second
    // load() replaces rather than appends, leaving three users and one profile.
    store.Clear();
    store.load();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(store.users().size(), 3);
    store.load();  // loading again reads the same store, not a second copy of it
    EXPECT_EQ(store.users().size(), 3);
    EXPECT_EQ(store.usersApps().size(), 1);
}

TEST_F(UserInfo, NumbersStayUniqueAfterDeletions) {
    TUserInfo store(dir.path());
    addUser(store, "a", "1", tpNone, "");
    addUser(store, "b", "2", tpNone, "");
    addUser(store, "c", "3", tpNone, "");
    // The lookup is made only to make b current; its index is not used.
    store.GetUserIDByLogin("b");
    store.UserAtu()->FDeleted = true;
    ASSERT_TRUE(store.save());
    TUserInfo again(dir.path());
    ASSERT_EQ(again.users().size(), 2);
    addUser(again, "d", "4", tpNone, "");
    // The next number follows the highest one kept, not the count. With two users left, a
    // count-based number would be 30 and clash with c.
    EXPECT_EQ(again.UserAtu()->FID, 40);  // 3 x 10 is still c's number
}

TEST_F(UserInfo, OddDocuments) {
    const QString suffix = quillo::Ciphers().profileSuffix;
    // The document starts at a Section, with no title line and no opening Manager tag, and still
    // loads. The question is readable ciphertext naming no known question, while ZZ is not
    // readable ciphertext.
    const QString text = QString(
                             "<Section Nome=\"UserReg\">\r\n  <Header Nome=\"10\">\r\n"
                             "<Key Nome=\"UserLogin\" Tipo=\"String\">\r\n      jo\r\n</key>\r\n"
                             "<Key Nome=\"UserPergunta\" Tipo=\"String\">\r\n      %1\r\n</key>\r\n"
                             "<Key Nome=\"UserSenha\" Tipo=\"String\">\r\n      ZZ\r\n</key>\r\n"
                             "  </Header>\r\n</Section>\r\n"
                             "<Section Nome=\"UserRegApp\">\r\n"
                             "  <Header Nome=\"Quillo Algo\">\r\n<Key Nome=\"UserLogin\" "
                             "Tipo=\"String\">\r\n      a\r\n</key>\r\n  </Header>\r\n"
                             "  <Header Nome=\"quillo algo\">\r\n<Key Nome=\"UserLogin\" "
                             "Tipo=\"String\">\r\n      b\r\n</key>\r\n  </Header>\r\n"
                             "</Section>\r\n</Manager>\r\n")
                             .arg(CryptText("C", "Qualquer", suffix));
    WriteBytes(dir.filePath("UserInfo.iniEx"), text.toUtf8());
    TUserInfo store(dir.path());
    EXPECT_TRUE(store.loaded());
    ASSERT_EQ(store.users().size(), 1);
    store.users().select(0);
    EXPECT_EQ(store.UserAtu()->FPergunta, tpNone);  // unknown question text
    EXPECT_EQ(store.UserAtu()->FUserPass, "");      // damaged secret: logged, user kept
    EXPECT_EQ(log.count("UserInfo: valor cifrado ilegível em 10"), 1);
    EXPECT_EQ(store.usersApps().size(), 1);  // headers differing in ASCII case are one profile

    // A document with a program entry but no UserRegApp section loads with no profiles and one
    // program.
    WriteBytes(dir.filePath("UserInfo.iniEx"),
               "<Section Nome=\"App\">\r\n  <Header Nome=\"100\">\r\n"
               "<Key Nome=\"AppTitle\" Tipo=\"String\">\r\n      Quillo Algo\r\n"
               "</key>\r\n  </Header>\r\n</Section>\r\n</Manager>\r\n");
    TUserInfo noProfiles(dir.path());
    EXPECT_TRUE(noProfiles.loaded());
    EXPECT_EQ(noProfiles.usersApps().size(), 0);
    EXPECT_EQ(noProfiles.myApps().size(), 1);
}

// Two profiles added under one title both reach save, but the file keeps only the later one. After
// reloading there is a single profile, belonging to ana, with the second password.
TEST_F(UserInfo, TwoProfilesWithOneTitleKeepTheSecondInTheFile) {
    {
        TUserInfo store(dir.path());
        ASSERT_TRUE(store.UsersAppsAdd("jo", "Quillo Algo"));
        store.UsersAppAtu()->FAppPass = "primeira";
        ASSERT_TRUE(store.UsersAppsAdd("ana", "Quillo Algo"));
        store.UsersAppAtu()->FAppPass = "segunda";
        ASSERT_TRUE(store.save());
    }
    TUserInfo store(dir.path());
    ASSERT_EQ(store.usersApps().size(), 1);
    store.usersApps().select(0);
    EXPECT_EQ(store.UsersAppAtu()->FUserLogin, "ana");
    EXPECT_TRUE(quillo::SecretMatches(store.UsersAppAtu()->FAppPass, "segunda"));
}

TEST_F(UserInfo, SecretsEncipheredByOlderVersionsStillWorkAndBecomeHashes) {
    // Builds secrets in the enciphered form CryptText gives with the profile suffix, which the
    // store still accepts when loading.
    const auto c = [](const QString& a) {
        return CryptText("C", a, quillo::Ciphers().profileSuffix).toStdString();
    };
    const std::string text =
        "[Tervia System BR - Documento Quillo Algo]\r\n"
        "<Manager Quillo Algo Desc=\"Userinfo file\">\r\n"
        "<Section Nome=\"UserReg\">\r\n"
        "  <Header Nome=\"10\">\r\n"
        "    <Key Nome=\"UserLogin\" Tipo=\"String\">\r\n      jo\r\n    </key>\r\n"
        "    <Key Nome=\"UserSenha\" Tipo=\"String\">\r\n      " +
        c("antiga") +
        "\r\n    </key>\r\n"
        "    <Key Nome=\"UserResposta\" Tipo=\"String\">\r\n      " +
        c("Matrix") +
        "\r\n    </key>\r\n"
        "  </Header>\r\n"
        "</Section>\r\n"
        "</Manager>\r\n";
    WriteBytes(dir.filePath("UserInfo.iniEx"), QByteArray::fromStdString(text));
    {
        TUserInfo store(dir.path());
        ASSERT_GE(store.GetUserIDByLogin("jo"), 0);
        EXPECT_TRUE(quillo::SecretMatches(store.UserAtu()->FUserPass, "antiga"));
        EXPECT_TRUE(quillo::SecretMatches(store.UserAtu()->FResposta, "Matrix"));
        EXPECT_FALSE(quillo::SecretMatches(store.UserAtu()->FUserPass, "outra"));
        // Saving rewrites the enciphered secrets as Argon2id hashes, which the check on the file
        // below finds by their prefix.
        ASSERT_TRUE(store.save());
    }
    EXPECT_TRUE(ReadBytes(dir.filePath("UserInfo.iniEx")).contains("$argon2id$"));
    TUserInfo store(dir.path());
    ASSERT_GE(store.GetUserIDByLogin("jo"), 0);
    EXPECT_TRUE(quillo::IsSecretHash(store.UserAtu()->FUserPass));
    EXPECT_TRUE(quillo::SecretMatches(store.UserAtu()->FUserPass, "antiga"));
    // An empty or damaged secret never matches.
    EXPECT_FALSE(quillo::SecretMatches("", ""));
    EXPECT_FALSE(quillo::SecretMatches("$argon2id$lixo", "antiga"));
}
