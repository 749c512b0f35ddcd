// The update check against a real FTP server on 127.0.0.1 (active mode): a newer version, the
// same one, no version file, a wrong password and a server that is gone; its settings file.
#include "MailServers.h"
#include "UpdateCheck.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using quillo::TUpdateResult;
using quillo::TUpdateSettings;

namespace {

TUpdateSettings settingsFor(const TestFtpServer& aServer) {
    TUpdateSettings s;
    s.servidor = QStringLiteral("127.0.0.1:%1").arg(aServer.port());
    s.caminho = QStringLiteral("/pub/version.upd");
    s.usuario = TestFtpServer::user();
    s.senha = TestFtpServer::password();
    s.timeoutMs = 5000;
    return s;
}

void put(const TestFtpServer& aServer, const QByteArray& aBytes) {
    QDir(aServer.folder()).mkpath("pub");
    QFile f(aServer.folder() + "/pub/version.upd");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aBytes);
}

}  // namespace

TEST(UpdateCheck, TheServersVersionFileDecidesWhatTheLabelSays) {
    TestFtpServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    const struct {
        const char* file;  // nullptr: none on the server
        TUpdateResult::Status status;
        const char* label;
    } cases[] = {
        {"2.1.0\r\nNovidades: lembretes mais r\xe1pidos\r\n", TUpdateResult::Available,
         "Versão disponível para UPDATE: 2.1.0"},
        {"1.4.0\r\n", TUpdateResult::UpToDate, "Você está atualizado."},
        {"1.3.9\r\n", TUpdateResult::UpToDate, "Você está atualizado."},
        {"1.4.0-beta\r\n", TUpdateResult::Available, "Versão disponível para UPDATE: 1.4.0-beta"},
        {"", TUpdateResult::NoFile, "Nenhuma informação de atualização no servidor."},
        {nullptr, TUpdateResult::NoFile, "Nenhuma informação de atualização no servidor."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(none)");
        QFile::remove(server.folder() + "/pub/version.upd");
        if (c.file) put(server, QByteArray(c.file));
        QTemporaryDir app;
        QFile stale(app.filePath("version.upd"));  // an earlier check's copy
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("0.1\r\n");
        stale.close();

        const TUpdateResult r = quillo::CheckForUpdate(settingsFor(server), app.path(), "1.4.0");
        EXPECT_EQ(r.status, c.status) << r.error.toStdString();
        EXPECT_EQ(quillo::UpdateLabelText(r), QString::fromUtf8(c.label));
        if (c.status == TUpdateResult::NoFile) {
            EXPECT_FALSE(QFile::exists(app.filePath("version.upd")));
            continue;
        }
        QFile kept(app.filePath("version.upd"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray(c.file));
        EXPECT_EQ(r.lines.first(), r.version);
    }
    put(server, "2.1.0\r\nNovidades: lembretes mais r\xe1pidos\r\n");
    QTemporaryDir app;
    const TUpdateResult r = quillo::CheckForUpdate(settingsFor(server), app.path(), "1.4.0");
    EXPECT_EQ(r.lines,
              QStringList({"2.1.0", QString::fromUtf8("Novidades: lembretes mais rápidos")}));
}

TEST(UpdateCheck, AWrongPasswordOrAServerThatIsGoneFailsWithCurlsReasonAndNoFile) {
    TestFtpServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    put(server, "2.1.0\r\n");
    QTemporaryDir app;
    TUpdateSettings wrong = settingsFor(server);
    wrong.senha = QStringLiteral("errada-123");
    TUpdateResult r = quillo::CheckForUpdate(wrong, app.path(), "1.4.0");
    EXPECT_EQ(r.status, TUpdateResult::Failed);
    EXPECT_TRUE(r.error.contains("(67)")) << r.error.toStdString();
    EXPECT_FALSE(r.error.contains("errada-123"));
    EXPECT_TRUE(quillo::UpdateLabelText(r).startsWith(
        QString::fromUtf8("Não foi possível verificar a atualização: ")));

    server.stop();
    r = quillo::CheckForUpdate(settingsFor(server), app.path(), "1.4.0");
    EXPECT_EQ(r.status, TUpdateResult::Failed);
    EXPECT_TRUE(r.error.contains("(7)")) << r.error.toStdString();
    EXPECT_FALSE(QFile::exists(app.filePath("version.upd")));

    // Nothing configured: nothing is checked.
    r = quillo::CheckForUpdate(TUpdateSettings(), app.path(), "1.4.0");
    EXPECT_EQ(r.status, TUpdateResult::NotConfigured);
}

TEST(UpdateCheck, RunsOffTheCallersThreadAndReportsBackOnIt) {
    TestFtpServer server;
    ASSERT_TRUE(server.ok()) << server.error().toStdString();
    put(server, "3.0\r\n");
    QTemporaryDir app;
    quillo::TUpdateCheck check;
    QSignalSpy spy(&check, &quillo::TUpdateCheck::finished);
    ASSERT_TRUE(check.start(settingsFor(server), app.path(), "1.4.0"));
    EXPECT_FALSE(check.start(settingsFor(server), app.path(), "1.4.0"));  // one at a time
    ASSERT_TRUE(spy.wait(15000));
    EXPECT_FALSE(check.running());
    EXPECT_EQ(spy.first().first().value<TUpdateResult>().version, "3.0");
}

TEST(UpdateCheck, TheAddressFollowsTheServersSchemeAndTheAccountStaysOutOfIt) {
    const struct {
        const char* servidor;
        const char* url;  // empty: refused
    } cases[] = {
        {"ftp.exemplo.com.br", "ftp://ftp.exemplo.com.br/v/version.upd"},
        {"ftp.exemplo.com.br:2121", "ftp://ftp.exemplo.com.br:2121/v/version.upd"},
        {"ftps://ftp.exemplo.com.br", "ftps://ftp.exemplo.com.br/v/version.upd"},
        {"https://www.exemplo.com.br:8443/", "https://www.exemplo.com.br:8443/v/version.upd"},
        {"ftp://ana:segredo@ftp.exemplo.com.br", "ftp://ftp.exemplo.com.br/v/version.upd"},
        {"http://www.exemplo.com.br", ""},
        {"file:///etc", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        TUpdateSettings s;
        s.servidor = QString::fromUtf8(c.servidor);
        s.caminho = QStringLiteral("v/version.upd");
        EXPECT_EQ(s.url(), QString::fromUtf8(c.url)) << c.servidor;
    }
}

TEST(UpdateCheck, SettingsAreOffByDefaultAndThePasswordIsNeverInTheFileInClear) {
    QTemporaryDir app;
    const QString ini = app.filePath("ApresentaA.ini");
    EXPECT_FALSE(quillo::ReadUpdateSettings(ini).configured());
    TUpdateSettings s;
    s.servidor = QStringLiteral("ftp.exemplo.com.br");
    s.usuario = QStringLiteral("versoes");
    s.senha = QStringLiteral("Segredo-Das-Versoes");
    s.paginaDownload = QStringLiteral("https://www.exemplo.com.br/baixar");
    ASSERT_TRUE(quillo::WriteUpdateSettings(ini, s));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("Segredo-Das-Versoes"));
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const TUpdateSettings back = quillo::ReadUpdateSettings(ini);
    EXPECT_EQ(back.servidor, s.servidor);
    EXPECT_EQ(back.usuario, s.usuario);
    EXPECT_EQ(back.senha, s.senha);
    EXPECT_EQ(back.paginaDownload, s.paginaDownload);
}
