// The incoming account the inbox reader uses: off until the user turns it on, a service of the
// list or a server of the user's own, the SMTP account's login unless told otherwise, and its
// password in the desktop keyring as the SMTP one. Kept in "Caixa.ini" beside "SMTPConfig.ini".
#pragma once

#include "ImapClient.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quillo {

struct TInboxPreset {
    const char* item;
    const char* host;  // null: the user's own server
    int port;
    TImapAccount::Security security;
};

// GMail, Hotmail/Outlook, Yahoo, then "Personalizado".
const QList<TInboxPreset>& InboxPresets();
constexpr int kCustomInboxPreset = 3;
// The service of the SMTP account's preset index, for a first choice; the custom one else.
int InboxPresetForSmtp(int aSmtpPresetIndex);
// "TLS (993)", "STARTTLS (143)", in the order of TImapAccount::Security.
QStringList InboxSecurityItems();

struct TInboxSettings {
    bool enabled = false;
    int preset = kCustomInboxPreset;
    QString host;
    int port = 993;
    TImapAccount::Security security = TImapAccount::ImplicitTls;
    bool sameLogin = true;  // the SMTP account's user and password
    QString user;
    QString password;  // only when read with the password, or typed
    // Days the next automatic reminder of a loan waits after its borrower answered.
    int waitAfterReply = 2;
    bool keyringMissing = false;
    bool keyringLocked = false;  // the password is in a locked keyring and was not read
};

class TInboxConfig {
  public:
    explicit TInboxConfig(const QString& aSettingsFolder);
    // The settings; the password only with aWithPassword (read from the keyring just then).
    TInboxSettings read(bool aWithPassword) const;
    // Writes the settings; the password is stored only when the login is the account's own.
    bool write(const TInboxSettings& aSettings, QString* aError = nullptr) const;
    const QString& fileName() const { return FFileName; }
    // The connection for the settings. With the SMTP account's login the user and password
    // come from "SMTPConfig.ini" (read just now). None, with the reason, when it lacks a host
    // or a user.
    // aForLogin: the account is about to log in, so a password it cannot read (a locked
    // keyring) makes it no account; checking the fields before a save does not need it.
    std::optional<TImapAccount> account(const TInboxSettings& aSettings, QString* aWhy,
                                        bool aForLogin = true) const;

  private:
    QString FFolder;
    QString FFileName;
};

}  // namespace quillo
