#include "SmtpPresets.h"

#include <array>

namespace quillo {

namespace {

using S = TSmtpTransport::Security;

const std::array<SmtpPreset, 5> kPresets = {{
    {"Tervia NoReply", "TerviaNoReply", &MailSettings::relayHost, "587", S::Plain, false, true,
     "Limitações Tervia", "limitacaotervia.html", 1, 6},
    {"Pop", "Pop", nullptr, "26", S::Plain, false, false, nullptr, nullptr, 500, 12000},
    {"Hotmail", "Hotmail", &MailSettings::hotmailHost, "587", S::StartTls, true, false, nullptr,
     nullptr, 500, 12000},
    {"GMail", "GMail", &MailSettings::gmailHost, "465", S::ImplicitTls, true, false,
     "Condições GMail", "condicoesGMail.html", 500, 12000},
    {"Yahoo", "Yahoo", &MailSettings::yahooHost, "587", S::StartTls, true, false, "Condições Yahoo",
     "condicoesYahoo.html", 500, 12000},
}};

}  // namespace

std::span<const SmtpPreset> SmtpPresets() {
    return kPresets;
}

const SmtpPreset* SmtpPresetAt(int aIndex) {
    if (aIndex < 0 || aIndex >= int(kPresets.size())) return nullptr;
    return &kPresets[std::size_t(aIndex)];
}

const SmtpPreset* SmtpPresetOfType(const QString& aType) {
    for (const SmtpPreset& p : kPresets)
        if (aType == QLatin1StringView(p.type)) return &p;
    return nullptr;
}

QStringList SmtpPresetItems(const QString& aPrompt) {
    QStringList items;
    for (const SmtpPreset& p : kPresets) items << QString::fromUtf8(p.item);
    items << aPrompt;
    return items;
}

QString SmtpConditionsHelpPage(const QString& aCaption) {
    for (const SmtpPreset& p : kPresets)
        if (p.conditions && aCaption == QString::fromUtf8(p.conditions))
            return QString::fromLatin1(p.helpPage);
    return QString::fromLatin1(SmtpPresetOfType(QStringLiteral("GMail"))->helpPage);
}

}  // namespace quillo
