// Where the SMTP and database passwords are kept: in a real gnome-keyring when one runs
// (KeyringRunning, started by with-keyring.sh), else enciphered in settings files that only
// their owner may read (NoKeyring, run without a session bus).
#include "BasicSettingsScreen.h"
#include "Ciphers.h"
#include "Globals.h"
#include "Questions.h"
#include "SecretSetting.h"
#include "SmtpSettings.h"
#include "SmtpSettingsWindow.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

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

QString ReadSmtpPassword(const QString& aFolder) {
    TSMTPConfig cfg;
    cfg.Inicializar(aFolder);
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
    const QString smtp = dir.filePath("SMTPConfig.ini");
    {
        QSettings old(smtp, QSettings::IniFormat);
        old.setValue("Geral/SMTPType", 3);
        old.setValue("SMTP/Senha", CryptText("C", "senha antiga", ""));
    }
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
        EXPECT_EQ(screen.cxTextEdSenha->text(), "padrao antiga");
    }
    EXPECT_EQ(Value(basic, "BasicConfig/SenhaPadrao"), "");
    EXPECT_EQ(InKeyring(basic, "BasicConfig/SenhaPadrao"), "padrao antiga");
    {
        QSettings old(basic, QSettings::IniFormat);
        old.setValue("BasicConfig/Senha", CryptText("C", "banco antiga", ""));
    }
    TfrmBasicConfig screen;
    EXPECT_EQ(screen.cxTextEdSenha->text(), "banco antiga");
    EXPECT_EQ(Value(basic, "BasicConfig/Senha"), "");
    EXPECT_EQ(InKeyring(basic, "BasicConfig/Senha"), "banco antiga");
}

TEST(KeyringRunning, TheDatabasePasswordAndItsDefaultGoToTheKeyring) {
    Roots r;
    const QString basic = r.settings("BasicConfig.ini");
    {
        TfrmBasicConfig screen;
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
    EXPECT_EQ(again.cxTextEdSenha->text(), "nova senha");
    // The default, changed in the file in the clear, is still taken, and enciphered at the next
    // save.
    QSettings(basic, QSettings::IniFormat).setValue("BasicConfig/Senha", "");
    QSettings(basic, QSettings::IniFormat).setValue("BasicConfig/SenhaPadrao", "outra padrao");
    {
        TfrmBasicConfig screen;
        EXPECT_EQ(screen.cxTextEdSenha->text(), "outra padrao");
    }
    EXPECT_FALSE(quillo::test::ReadBytes(basic).contains("outra padrao"));
    TfrmBasicConfig last;
    EXPECT_EQ(last.cxTextEdSenha->text(), "outra padrao");
}

// A trial run reads the password where it is and writes nothing: no keyring item appears and
// the file keeps its value.
TEST(KeyringRunning, AReadOnlyReadLeavesFileAndKeyringAsTheyWere) {
    QTemporaryDir dir;
    const QString smtp = dir.filePath("SMTPConfig.ini");
    {
        QSettings old(smtp, QSettings::IniFormat);
        old.setValue("Geral/SMTPType", 3);
        old.setValue("SMTP/Senha", CryptText("C", "senha do ensaio", ""));
    }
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
