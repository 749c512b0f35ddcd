/*
 * Loads and saves the inbox reader's IMAP settings in the INI file named at construction, and
 * turns them into a connection. read fills a TInboxSettings with bounded values and, only on
 * request, the separate password from the keyring. write stores the settings back. account picks
 * host, port and security from the chosen preset, or from the settings for the custom entry. It
 * takes the login either from the settings or from the SMTP account's file in the same folder. A
 * preset whose host is null stands for the user's own server.
 */
#include "InboxSettings.h"

#include "MailSettings.h"
#include "SecretSetting.h"
#include "TextFile.h"
#include "WindowsIni.h"

#include <QDir>
#include <QSettings>

namespace quillo {

const QList<TInboxPreset>& InboxPresets() {
    // Built once, on the first call. The order matters: kCustomInboxPreset (3) indexes the last
    // entry, and stored preset numbers index this list.
    static const QList<TInboxPreset> presets{
        {"GMail", "imap.gmail.com", 993, TImapAccount::ImplicitTls},
        {"Hotmail/Outlook", "outlook.office365.com", 993, TImapAccount::ImplicitTls},
        {"Yahoo", "imap.mail.yahoo.com", 993, TImapAccount::ImplicitTls},
        {"Personalizado", nullptr, 993, TImapAccount::ImplicitTls},
    };
    return presets;
}

// The two lists order the same services differently: SMTP index 0 gives inbox 1, 1 gives 0 and 2
// gives 2. Any other index, the relay included, gives the custom entry.
int InboxPresetForSmtp(int aSmtpPresetIndex) {
    // The SMTP list: Hotmail, GMail, Yahoo, then the relay and others.
    switch (aSmtpPresetIndex) {
        case 0:
            return 1;
        case 1:
            return 0;
        case 2:
            return 2;
        default:
            return kCustomInboxPreset;
    }
}

QStringList InboxSecurityItems() {
    return {QStringLiteral("TLS (993)"), QStringLiteral("STARTTLS (143)")};
}

TInboxConfig::TInboxConfig(const QString& aSettingsFolder)
    : FFolder(aSettingsFolder),
      FFileName(QDir(aSettingsFolder).filePath(QStringLiteral("Caixa.ini"))) {}

TInboxSettings TInboxConfig::read(bool aWithPassword) const {
    TInboxSettings s;
    // A path that exists but is not a regular file gives the defaults, so the inbox stays off.
    if (!NotARegularFile(FFileName).isEmpty()) return s;  // off, as never set
    QSettings ini(FFileName, QSettings::IniFormat);
    s.enabled = ini.value(QStringLiteral("IMAP/Ativo"), false).toBool();
    // A stored number out of range is clamped: 7 becomes 3 (custom) and -1 becomes 0, so
    // InboxPresets().at never goes out of bounds.
    s.preset = qBound(0, ini.value(QStringLiteral("IMAP/Provedor"), kCustomInboxPreset).toInt(),
                      kCustomInboxPreset);
    s.host = ini.value(QStringLiteral("IMAP/Host")).toString().trimmed();
    s.port = ini.value(QStringLiteral("IMAP/Porta"), 993).toInt();
    // Any stored value other than "STARTTLS", an empty one included, means implicit TLS.
    s.security = ini.value(QStringLiteral("IMAP/Seguranca")).toString() == QLatin1String("STARTTLS")
                     ? TImapAccount::StartTls
                     : TImapAccount::ImplicitTls;
    s.sameLogin = ini.value(QStringLiteral("IMAP/MesmoLogin"), true).toBool();
    s.user = ini.value(QStringLiteral("IMAP/Usuario")).toString().trimmed();
    // Clamped to 0..60 days; a missing key gives 2.
    s.waitAfterReply =
        qBound(0, ini.value(QStringLiteral("IMAP/EsperaAposResposta"), 2).toInt(), 60);
    // The keyring is only touched when the caller asks for the password and the inbox has a login
    // of its own.
    if (aWithPassword && !s.sameLogin) {
        const SecretStatus status = ReadSecret(ini, QStringLiteral("IMAP/Senha"), s.password);
        s.keyringMissing = !status.keyringRuns;
        // Locked counts only when nothing was read, so a password that came out anyway is still
        // used.
        s.keyringLocked = status.keyringLocked && s.password.isEmpty();
    }
    return s;
}

bool TInboxConfig::write(const TInboxSettings& aSettings, QString* aError) const {
    RestrictToOwner(FFileName);
    QSettings ini(FFileName, QSettings::IniFormat);
    ini.setValue(QStringLiteral("IMAP/Ativo"), aSettings.enabled);
    ini.setValue(QStringLiteral("IMAP/Provedor"), aSettings.preset);
    ini.setValue(QStringLiteral("IMAP/Host"), aSettings.host.trimmed());
    ini.setValue(QStringLiteral("IMAP/Porta"), aSettings.port);
    ini.setValue(QStringLiteral("IMAP/Seguranca"), aSettings.security == TImapAccount::StartTls
                                                       ? QStringLiteral("STARTTLS")
                                                       : QStringLiteral("TLS"));
    ini.setValue(QStringLiteral("IMAP/MesmoLogin"), aSettings.sameLogin);
    ini.setValue(QStringLiteral("IMAP/Usuario"), aSettings.user.trimmed());
    ini.setValue(QStringLiteral("IMAP/EsperaAposResposta"), aSettings.waitAfterReply);
    // With sameLogin, an empty string goes to WriteSecret in place of the typed password.
    WriteSecret(ini, QStringLiteral("IMAP/Senha"),
                aSettings.sameLogin ? QString() : aSettings.password);
    // Write errors show up in status() only after sync, so the check must follow it.
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        if (aError) *aError = QStringLiteral("Não foi possível gravar %1").arg(FFileName);
        return false;
    }
    return true;
}

std::optional<TImapAccount> TInboxConfig::account(const TInboxSettings& aSettings, QString* aWhy,
                                                  bool aForLogin) const {
    TImapAccount a;
    // Clamped again because aSettings may come from a form rather than from read.
    const TInboxPreset& preset = InboxPresets().at(qBound(0, aSettings.preset, kCustomInboxPreset));
    // A preset's host, port and security override whatever the settings hold; the stored ones
    // apply only to the custom entry.
    if (preset.host) {
        a.host = QString::fromLatin1(preset.host);
        a.port = preset.port;
        a.security = preset.security;
    } else {
        a.host = aSettings.host.trimmed();
        a.port = aSettings.port;
        a.security = aSettings.security;
    }
    a.extraCaFile = Mail().extraCaFile;
    bool locked = false;
    if (aSettings.sameLogin) {
        // The SMTP account's file is read at this moment, in its Windows-style format, so a login
        // changed there is seen without re-reading this file.
        QSettings smtp(QDir(FFolder).filePath(QStringLiteral("SMTPConfig.ini")),
                       WindowsIniFormat());
        a.user = smtp.value(QStringLiteral("SMTP/Username")).toString().trimmed();
        locked = ReadSecret(smtp, QStringLiteral("SMTP/Senha"), a.password).keyringLocked &&
                 a.password.isEmpty();
    } else {
        a.user = aSettings.user.trimmed();
        a.password = aSettings.password;
        locked = aSettings.keyringLocked && a.password.isEmpty();
    }
    // Logging in without the password would only be refused, and three refusals pause the
    // reading: a locked keyring is said as such instead.
    if (locked && aForLogin) {
        if (aWhy)
            *aWhy = QStringLiteral(
                "Caixa de entrada: a senha está no chaveiro do sistema, que está trancado; "
                "destranque-o para ler as respostas");
        return std::nullopt;
    }
    if (a.host.isEmpty()) {
        if (aWhy) *aWhy = QStringLiteral("Caixa de entrada: falta o servidor (Host)");
        return std::nullopt;
    }
    // Only ports 1..65535 are accepted.
    if (a.port <= 0 || a.port > 65535) {
        if (aWhy) *aWhy = QStringLiteral("Caixa de entrada: porta inválida (%1)").arg(a.port);
        return std::nullopt;
    }
    if (a.user.isEmpty()) {
        if (aWhy) *aWhy = QStringLiteral("Caixa de entrada: falta o usuário");
        return std::nullopt;
    }
    return a;
}

}  // namespace quillo
