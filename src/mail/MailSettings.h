// The hosts, accounts and addresses the mail code starts from, the footers of automatic mails, and
// the program-wide flag saying whether the Internet is reachable.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

namespace quillo {

// The program-wide connectivity flag of the connectivity watch: false at start; then the
// system's reachability where it knows it, else the last probe's result. It only informs:
// sending always tries the configured server.
extern std::atomic<bool> InternetReachable;

// Keeps the connectivity flag (or sets it) for the life of the object and then puts back
// what it was (tests; the program has one writer, the connectivity watch).
class ScopedInternetReachable {
  public:
    ScopedInternetReachable() : FPrevious(InternetReachable.load()) {}
    explicit ScopedInternetReachable(bool aReachable) : ScopedInternetReachable() {
        InternetReachable = aReachable;
    }
    ~ScopedInternetReachable() { InternetReachable = FPrevious; }
    ScopedInternetReachable(const ScopedInternetReachable&) = delete;
    ScopedInternetReachable& operator=(const ScopedInternetReachable&) = delete;

  private:
    bool FPrevious;
};

}  // namespace quillo

// Hosts, accounts and addresses the mail code starts from. They are settings: the values
// here are the defaults, and "Mail.ini" (section [Mail]) in the settings folder may
// replace each of them.
struct MailSettings {
    QString relayHost = QStringLiteral("smtp.tervia.com.br");
    QString relayUser = QStringLiteral("noreply@tervia.com.br");
    QString relayPassword = QStringLiteral("Wq7Rb2Nx9Kd4");
    QString contactAddress = QStringLiteral("contato@tervia.com.br");
    QString suggestionsAddress = QStringLiteral("sugestoes@tervia.com.br");
    QString hotmailHost = QStringLiteral("smtp-mail.outlook.com");
    QString gmailHost = QStringLiteral("smtp.gmail.com");
    QString yahooHost = QStringLiteral("smtp.mail.yahoo.com");
    QString makerWeb = QStringLiteral("www.tervia.com.br");
    QString extraCaFile;  // a CA file for a server with its own certificate
    int defaultTimeoutMs = 30000;
};

namespace quillo {

MailSettings& Mail();
// Reads [Mail] of an INI file over the current settings; a missing file changes nothing.
void LoadMailSettings(const QString& aIniPath);

// The standard footers of automatic mails.
QStringList CollectionMailFooter();
QStringList MessageMailFooter();

}  // namespace quillo
