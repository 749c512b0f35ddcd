/*
 * Holds the process-wide mail settings object and the connectivity flag. LoadMailSettings lays the
 * [Mail] section of an INI file over the defaults. The file also builds the footer lines of
 * automatic mails. Mail() hands out one shared instance, so LoadMailSettings changes what every
 * later caller sees.
 */
#include "MailSettings.h"

#include "Exceptions.h"
#include "TextFile.h"

#include <QFile>
#include <QSettings>

namespace quillo {

std::atomic<bool> InternetReachable{false};

MailSettings& Mail() {
    // Created on the first call, holding the struct's defaults.
    static MailSettings settings;
    return settings;
}

void LoadMailSettings(const QString& aIniPath) {
    // A path that exists but is not a regular file is logged and skipped, leaving the settings as
    // they were.
    if (const QString problem = NotARegularFile(aIniPath); !problem.isEmpty()) {
        ExceptionHandler().set_iLogString(problem +
                                          QStringLiteral(": configuração de e-mail ignorada"));
        return;
    }
    if (!QFile::exists(aIniPath)) return;
    QSettings ini(aIniPath, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Mail"));
    MailSettings& m = Mail();
    // The current value serves as the default, so a key missing from the file keeps what was
    // there.
    auto text = [&](const char* key, QString& target) {
        target = ini.value(QLatin1StringView(key), target).toString();
    };
    text("RelayHost", m.relayHost);
    text("RelayUser", m.relayUser);
    text("RelayPassword", m.relayPassword);
    text("ContactAddress", m.contactAddress);
    text("SuggestionsAddress", m.suggestionsAddress);
    text("HotmailHost", m.hotmailHost);
    text("GMailHost", m.gmailHost);
    text("YahooHost", m.yahooHost);
    text("MakerWeb", m.makerWeb);
    text("ExtraCaFile", m.extraCaFile);
    // A value that is not a number reads as 0.
    m.defaultTimeoutMs = ini.value(QStringLiteral("DefaultTimeoutMs"), m.defaultTimeoutMs).toInt();
}

namespace {
QStringList footer(bool aCollection) {
    const QString web = Mail().makerWeb;
    QStringList f;
    f << QString()
      << QStringLiteral("Este email fo gerado pelo aplicativo QUILLO Algo. Automaticamene.");
    // Only the collection footer asks the borrower to return the item.
    if (aCollection)
        f << QStringLiteral(
            "Para parar de receber. Por favor! devolva o item descrito acima e peça a baixa do "
            "sistema. "
            "Obrigado!");
    f << QString(66, u'-');
    f << QStringLiteral("  ___        _ _ _") << QStringLiteral(" / _ \\ _   _(_) | | ___")
      << QStringLiteral("| | | | | | | | | |/ _ \\") << QStringLiteral("| |_| | |_| | | | | (_) |")
      << QStringLiteral(" \\__\\_\\\\__,_|_|_|_|\\___/");
    f << QString() << QStringLiteral("Tervia System BR - Todos os direitos reservados.") << web
      << QStringLiteral("Obtenha o aplicativo em ") + web + u'/';
    return f;
}
}  // namespace

QStringList CollectionMailFooter() {
    return footer(true);
}
QStringList MessageMailFooter() {
    return footer(false);
}

}  // namespace quillo
