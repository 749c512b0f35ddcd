// Where the SMTP and database passwords are kept: in a real gnome-keyring when one runs
// (KeyringRunning, started by with-keyring.sh), else enciphered in settings files that only
// their owner may read (NoKeyring, run without a session bus).
#include "BasicSettingsScreen.h"
#include "Ciphers.h"
#include "Globals.h"
#include "InboxSettings.h"
#include "Keyring.h"
#include "Questions.h"
#include "SecretSetting.h"
#include "SmtpSettings.h"
#include "SmtpSettingsWindow.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using quillo::CryptText;
using quillo::Folders;
using quillo::SetUpFolders;

namespace {

constexpr QFile::Permissions kOwnerOnly =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

// The file's rights beyond its owner's, as text for a readable failure.
QString OthersRights(const QString& aFile) {
    const QFile::Permissions p = QFileInfo(aFile).permissions();
    return (p & ~kOwnerOnly) ? QString::number(int(p), 16) : QString();
}

// What the keyring holds for a key of a settings file, asked through libsecret's own tool.
QString InKeyring(const QString& aIniFile, const QString& aKey) {
    QProcess p;
    p.start("secret-tool", {"lookup", "server", "Quillo", "user",
                            QFileInfo(aIniFile).absoluteFilePath() + ":" + aKey});
    if (!p.waitForFinished(10000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString Value(const QString& aIniFile, const QString& aKey) {
    return QSettings(aIniFile, QSettings::IniFormat).value(aKey).toString();
}

QLabel* NoKeyringLabel(QWidget& aWindow) {
    return aWindow.findChild<QLabel*>("lblSemChaveiro");
}

struct Roots {
    quillo::ScopedFolders folders;
    QTemporaryDir dir;
    Roots() {
        SetUpFolders(dir.filePath("docs"), dir.filePath("pub"), dir.filePath("common"));
        Questions::setHeadless(true);
    }
    QString settings(const QString& aFile) const { return Folders().AppFolder + aFile; }
};

// The SMTP window saves an account with a password; the file it leaves.
QString SaveSmtpPassword(const QString& aFolder, const QString& aPassword) {
    TSMTPConfig cfg;
    cfg.Inicializar(aFolder);
    TfrmSMTPConfig w(cfg);
    w.cbbSMTPType->setCurrentIndex(3);  // GMail
    w.cxtxtdtusername->setText("conta@teste.local");
    w.cxtxtdtsenha->setText(aPassword);
    w.Aceitar();
    return QDir(aFolder).filePath("SMTPConfig.ini");
}

// SMTPConfig.ini as earlier versions wrote it: GMail, with the password enciphered in the file.
QString OlderSmtpConfig(const QString& aFolder, const QString& aPassword) {
    const QString smtp = QDir(aFolder).filePath("SMTPConfig.ini");
    QSettings old(smtp, QSettings::IniFormat);
    old.setValue("Geral/SMTPType", 3);
    old.setValue("SMTP/Senha", CryptText("C", aPassword, ""));
    return smtp;
}

QString ReadSmtpPassword(const QString& aFolder) {
    TSMTPConfig cfg;
    cfg.Inicializar(aFolder);
    cfg.loadPassword();
    return cfg.fields().Senha;
}

}  // namespace

TEST(KeyringRunning, TheSmtpPasswordGoesToTheKeyringAndTheFileKeepsSenhaEmpty) {
    QTemporaryDir dir;
    const QString ini = SaveSmtpPassword(dir.path(), "minha senha secreta");
    EXPECT_EQ(InKeyring(ini, "SMTP/Senha"), "minha senha secreta");
    QSettings file(ini, QSettings::IniFormat);
    EXPECT_TRUE(file.contains("SMTP/Senha"));
    EXPECT_EQ(file.value("SMTP/Senha").toString(), "");
    EXPECT_EQ(file.value("SMTP/Username").toString(), "conta@teste.local");
    EXPECT_EQ(OthersRights(ini), "");
    EXPECT_EQ(ReadSmtpPassword(dir.path()), "minha senha secreta");

    TSMTPConfig cfg;
    cfg.Inicializar(dir.path());
    TfrmSMTPConfig w(cfg);
    ASSERT_NE(NoKeyringLabel(w), nullptr);
    EXPECT_TRUE(NoKeyringLabel(w)->isHidden());
}

TEST(KeyringRunning, PasswordsOfOlderFilesAreReadAndMovedIntoTheKeyring) {
    // SMTPConfig.ini as earlier versions wrote it: enciphered, readable by everyone.
    QTemporaryDir dir;
    const QString smtp = OlderSmtpConfig(dir.path(), "senha antiga");
    QFile(smtp).setPermissions(kOwnerOnly | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_EQ(ReadSmtpPassword(dir.path()), "senha antiga");
    EXPECT_EQ(Value(smtp, "SMTP/Senha"), "");
    EXPECT_EQ(InKeyring(smtp, "SMTP/Senha"), "senha antiga");
    EXPECT_EQ(OthersRights(smtp), "");
    EXPECT_EQ(ReadSmtpPassword(dir.path()), "senha antiga");

    // A stored password that does not decipher leaves the file to its owner all the same.
    {
        QSettings damaged(smtp, QSettings::IniFormat);
        damaged.setValue("SMTP/Senha", "ZZ-nao-e-cifra");
    }
    QFile(smtp).setPermissions(kOwnerOnly | QFile::ReadGroup | QFile::ReadOther);
    ReadSmtpPassword(dir.path());
    EXPECT_EQ(OthersRights(smtp), "");

    // BasicConfig.ini with the database password enciphered and its default in the clear.
    Roots r;
    const QString basic = r.settings("BasicConfig.ini");
    {
        QSettings old(basic, QSettings::IniFormat);
        old.setValue("BasicConfig/SenhaPadrao", "padrao antiga");
        old.setValue("BasicConfig/Senha", "");
    }
    {
        TfrmBasicConfig screen;
        QTest::mouseClick(screen.cxTextEdSenha, Qt::LeftButton);  // its passwords are read there
        EXPECT_EQ(screen.cxTextEdSenha->text(), "padrao antiga");
    }
    EXPECT_EQ(Value(basic, "BasicConfig/SenhaPadrao"), "");
    EXPECT_EQ(InKeyring(basic, "BasicConfig/SenhaPadrao"), "padrao antiga");
    {
        QSettings old(basic, QSettings::IniFormat);
        old.setValue("BasicConfig/Senha", CryptText("C", "banco antiga", ""));
    }
    TfrmBasicConfig screen;
    QTest::mouseClick(screen.cxTextEdSenha, Qt::LeftButton);  // its passwords are read there
    EXPECT_EQ(screen.cxTextEdSenha->text(), "banco antiga");
    EXPECT_EQ(Value(basic, "BasicConfig/Senha"), "");
    EXPECT_EQ(InKeyring(basic, "BasicConfig/Senha"), "banco antiga");
}

TEST(KeyringRunning, TheDatabasePasswordAndItsDefaultGoToTheKeyring) {
    Roots r;
    const QString basic = r.settings("BasicConfig.ini");
    {
        TfrmBasicConfig screen;
        QTest::mouseClick(screen.cxTextEdSenha, Qt::LeftButton);  // its passwords are read there
        EXPECT_EQ(screen.cxTextEdSenha->text(), "Tb4sLm9qe");
        screen.cxTextEdSenha->setText("nova senha");
        screen.Aceitar();
        EXPECT_EQ(InKeyring(basic, "BasicConfig/Senha"), "nova senha");
        EXPECT_EQ(InKeyring(basic, "BasicConfig/SenhaPadrao"), "Tb4sLm9qe");
        for (const char* key : {"BasicConfig/Senha", "BasicConfig/SenhaPadrao"}) {
            SCOPED_TRACE(key);
            EXPECT_EQ(Value(basic, key), "");
        }
        const QByteArray bytes = quillo::test::ReadBytes(basic);
        EXPECT_FALSE(bytes.contains("Tb4sLm9qe")) << bytes.toStdString();
        for (const char* file : {"BasicConfig.ini", "bdParam.ini"})
            EXPECT_EQ(OthersRights(r.settings(file)), "") << file;
    }
    TfrmBasicConfig again;
    QTest::mouseClick(again.cxTextEdSenha, Qt::LeftButton);  // its passwords are read there
    EXPECT_EQ(again.cxTextEdSenha->text(), "nova senha");
}

TEST(NoKeyring, TheSmtpPasswordStaysEncipheredInAFileOnlyItsOwnerReadsAndTheWindowSaysSo) {
    QTemporaryDir dir;
    const QString ini = SaveSmtpPassword(dir.path(), "minha senha secreta");
    const QString stored = Value(ini, "SMTP/Senha");
    EXPECT_FALSE(quillo::test::ReadBytes(ini).contains("minha senha"));
    EXPECT_EQ(CryptText("D", stored, ""), "minha senha secreta");
    EXPECT_EQ(OthersRights(ini), "");
    EXPECT_EQ(ReadSmtpPassword(dir.path()), "minha senha secreta");

    TSMTPConfig cfg;
    cfg.Inicializar(dir.path());
    TfrmSMTPConfig w(cfg);
    QLabel* label = NoKeyringLabel(w);
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->isHidden());
    EXPECT_TRUE(label->text().contains("chaveiro")) << label->text().toStdString();

    // A file made readable by others is taken back on the next save.
    QFile(ini).setPermissions(kOwnerOnly | QFile::ReadGroup | QFile::ReadOther);
    w.Aceitar();
    EXPECT_EQ(OthersRights(ini), "");
}

TEST(NoKeyring, DatabasePasswordsStayEncipheredInFilesOnlyTheirOwnerReads) {
    Roots r;
    const QString basic = r.settings("BasicConfig.ini");
    {
        TfrmBasicConfig screen;
        QTest::mouseClick(screen.cxTextEdSenha, Qt::LeftButton);  // its passwords are read there
        screen.cxTextEdSenha->setText("nova senha");
        screen.Aceitar();
        for (const char* file : {"BasicConfig.ini", "bdParam.ini"})
            EXPECT_EQ(OthersRights(r.settings(file)), "") << file;
    }
    const QByteArray bytes = quillo::test::ReadBytes(basic);
    EXPECT_FALSE(bytes.contains("Tb4sLm9qe")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("nova senha"));
    EXPECT_EQ(CryptText("D", Value(basic, "BasicConfig/Senha"), ""), "nova senha");
    TfrmBasicConfig again;
    QTest::mouseClick(again.cxTextEdSenha, Qt::LeftButton);  // its passwords are read there
    EXPECT_EQ(again.cxTextEdSenha->text(), "nova senha");
    // The default, changed in the file in the clear, is still taken, and enciphered at the next
    // save.
    QSettings(basic, QSettings::IniFormat).setValue("BasicConfig/Senha", "");
    QSettings(basic, QSettings::IniFormat).setValue("BasicConfig/SenhaPadrao", "outra padrao");
    {
        TfrmBasicConfig screen;
        QTest::mouseClick(screen.cxTextEdSenha, Qt::LeftButton);  // its passwords are read there
        EXPECT_EQ(screen.cxTextEdSenha->text(), "outra padrao");
    }
    EXPECT_FALSE(quillo::test::ReadBytes(basic).contains("outra padrao"));
    TfrmBasicConfig last;
    QTest::mouseClick(last.cxTextEdSenha, Qt::LeftButton);  // its passwords are read there
    EXPECT_EQ(last.cxTextEdSenha->text(), "outra padrao");
}

// A trial run reads the password where it is and writes nothing: no keyring item appears and
// the file keeps its value.
TEST(KeyringRunning, AReadOnlyReadLeavesFileAndKeyringAsTheyWere) {
    QTemporaryDir dir;
    const QString smtp = OlderSmtpConfig(dir.path(), "senha do ensaio");
    const QString before = Value(smtp, "SMTP/Senha");
    quillo::SetSecretsReadOnly(true);
    QString read;
    {
        QSettings ini(smtp, QSettings::IniFormat);
        quillo::ReadSecret(ini, "SMTP/Senha", read);
    }
    quillo::SetSecretsReadOnly(false);
    EXPECT_EQ(read, "senha do ensaio");
    EXPECT_EQ(Value(smtp, "SMTP/Senha"), before);
    EXPECT_EQ(InKeyring(smtp, "SMTP/Senha"), "");
}

// The keyring locked through the Secret Service itself, as a screen locker does: its default
// collection stays locked for the rest of the program (a ctest entry of its own).
void LockTheKeyring() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage alias =
        QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                       "org.freedesktop.Secret.Service", "ReadAlias");
    alias << QStringLiteral("default");
    const QDBusMessage collection = bus.call(alias);
    ASSERT_EQ(collection.type(), QDBusMessage::ReplyMessage)
        << collection.errorMessage().toStdString();
    QDBusMessage lock =
        QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                       "org.freedesktop.Secret.Service", "Lock");
    lock << QVariant::fromValue(
        QList<QDBusObjectPath>{qvariant_cast<QDBusObjectPath>(collection.arguments().at(0))});
    const QDBusMessage locked = bus.call(lock);
    ASSERT_EQ(locked.type(), QDBusMessage::ReplyMessage) << locked.errorMessage().toStdString();
}

// A locked keyring would put an unlock prompt on the screen for every read and write. It is
// answered at once instead: nothing reads it at start or writes it at exit, and where the
// password is needed the reason is said, without a login that could only be refused.
TEST(LockedKeyring, IsAnAnswerAndNoMailOrLoginGoesWithoutThePassword) {
    Roots r;
    QTemporaryDir dir;
    const QString smtpIni = SaveSmtpPassword(dir.path(), "senha guardada");
    ASSERT_EQ(InKeyring(smtpIni, "SMTP/Senha"), "senha guardada");
    {
        TfrmBasicConfig screen;  // a first start stores the database's passwords
        QTest::mouseClick(screen.cxTextEdSenha, Qt::LeftButton);  // its passwords are read there
        screen.Aceitar();
    }
    const QByteArray basicBefore = quillo::test::ReadBytes(r.settings("BasicConfig.ini"));
    LockTheKeyring();

    QString text, why;
    EXPECT_EQ(quillo::KeyringRead("qualquer", &text, &why), quillo::KeyringAnswer::Locked);
    EXPECT_TRUE(why.contains("trancado")) << why.toStdString();
    EXPECT_EQ(quillo::KeyringWrite("qualquer", "x", &why), quillo::KeyringAnswer::Locked);

    // The start and the end of the program: the basic settings are read and written again,
    // their passwords neither asked for nor lost.
    { TfrmBasicConfig screen; }
    EXPECT_EQ(quillo::test::ReadBytes(r.settings("BasicConfig.ini")), basicBefore);
    {
        TfrmBasicConfig screen;
        QTest::mouseClick(screen.cxTextEdSenha, Qt::LeftButton);  // its passwords are read there
        EXPECT_TRUE(screen.mmoInformacoes->toPlainText().contains("trancado"));
        screen.Aceitar();
    }
    EXPECT_EQ(Value(r.settings("BasicConfig.ini"), "BasicConfig/Senha"), "");

    // The account is whole without its password; a mail says why it did not go.
    TSMTPConfig cfg;
    cfg.Inicializar(dir.path());
    EXPECT_EQ(cfg.accountProblem(), "");
    EXPECT_FALSE(cfg.SendMail("Assunto", {"texto"}, "conta@teste.local", "ana@teste.local", "", "",
                              0, false, nullptr));
    ASSERT_FALSE(cfg.mmoInfo().isEmpty());
    EXPECT_TRUE(cfg.mmoInfo().last().contains("chaveiro do sistema, que está trancado"))
        << cfg.mmoInfo().last().toStdString();
    // The window says so; accepting another field keeps the stored password where it is.
    {
        TfrmSMTPConfig w(cfg);
        w.show();
        auto* conta = w.findChild<QLabel*>("lblConta");
        ASSERT_NE(conta, nullptr);
        EXPECT_TRUE(conta->text().contains("trancado")) << conta->text().toStdString();
        w.edtNome->setText("Outro nome");
        w.Aceitar();
    }
    EXPECT_EQ(Value(smtpIni, "SMTP/Senha"), "");
    EXPECT_EQ(Value(smtpIni, "Geral/UserName"), "Outro nome");

    // The inbox with the account's login: no login is tried; the fields are still saved.
    quillo::TInboxSettings inbox;
    inbox.enabled = true;
    inbox.host = "127.0.0.1";
    const quillo::TInboxConfig config(dir.path());
    EXPECT_FALSE(config.account(inbox, &why));
    EXPECT_TRUE(why.contains("trancado")) << why.toStdString();
    EXPECT_TRUE(config.account(inbox, &why, false));
}
