// The mail services offered in the SMTP settings and the wizard, one row each, with
// everything the program derives from that choice.
#pragma once

#include "MailSettings.h"
#include "SmtpClient.h"

#include <QString>
#include <QStringList>

#include <span>

namespace quillo {

struct SmtpPreset {
    const char* item;  // the text in the preset lists
    const char* type;  // the type word the settings keep while the preset is chosen
    // The host comes from the mail settings; null: the user types it.
    QString MailSettings::*host;
    const char* port;
    TSmtpTransport::Security security;
    bool login;
    // The maker's relay: its account comes whole from the mail settings, with their
    // (longer) time-out.
    bool relay;
    const char* conditions;  // caption of the service's conditions; null: none shown
    const char* helpPage;    // the help page of those conditions
    int perHour;             // the mail quota the service allows
    int perDay;
};

// The lists hold the services, then the "choose an item" prompt (index 5, as the files have
// always stored it), then "Personalizado": an account of the user's own, whose server, port,
// security and login the user gives.
constexpr int kPromptPresetIndex = 5;
constexpr int kCustomPresetIndex = 6;

// The services in the order of the lists; a list's index below the prompt is an index here.
std::span<const SmtpPreset> SmtpPresets();
// The row at a list index (the custom account's at kCustomPresetIndex); null for the prompt
// and outside the list.
const SmtpPreset* SmtpPresetAt(int aIndex);
// The row of a type word; null for a type no preset has.
const SmtpPreset* SmtpPresetOfType(const QString& aType);
// The security words of a custom account's setting ("Nenhuma", "STARTTLS", "TLS"), in the
// order of TSmtpTransport::Security, and back (STARTTLS for an unknown word).
QStringList SmtpSecurityItems();
TSmtpTransport::Security SmtpSecurityOf(const QString& aWord);
QString SmtpSecurityWord(TSmtpTransport::Security aSecurity);
// The usual security of a port, for an account typed without saying: 465 speaks TLS from the
// first byte, 587 and 25 upgrade with STARTTLS, others are plain.
TSmtpTransport::Security SmtpSecurityForPort(int aPort);
// The preset items followed by the prompt of a list that has nothing chosen yet, and the
// custom account's item.
QStringList SmtpPresetItems(const QString& aPrompt);
// The help page that explains a conditions caption (the GMail one when none matches).
QString SmtpConditionsHelpPage(const QString& aCaption);

}  // namespace quillo
