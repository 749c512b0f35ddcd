/*
 * Holds the built-in SMTP presets and the lookups over them: by index, by type word and by
 * conditions caption, plus conversions between the security enum and its three display words. The
 * five presets sit at indexes 0 to 4. The custom preset is reached only through kCustomPresetIndex
 * or its type word. SmtpPresetItems lists the presets, then the given prompt, then the custom
 * item.
 */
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

// Its security and login come from the account's own settings, not from here.
const SmtpPreset kCustom = {"Personalizado", "Personalizado", nullptr, "587", S::StartTls, true,
                            false,           nullptr,         nullptr, 500,   12000};

}  // namespace

std::span<const SmtpPreset> SmtpPresets() {
    return kPresets;
}

const SmtpPreset* SmtpPresetAt(int aIndex) {
    // kCustomPresetIndex is checked before the range test, so it resolves even though it lies
    // outside the array. Any other index outside 0 to 4 gives null.
    if (aIndex == kCustomPresetIndex) return &kCustom;
    if (aIndex < 0 || aIndex >= int(kPresets.size())) return nullptr;
    return &kPresets[std::size_t(aIndex)];
}

const SmtpPreset* SmtpPresetOfType(const QString& aType) {
    for (const SmtpPreset& p : kPresets)
        if (aType == QLatin1StringView(p.type)) return &p;
    if (aType == QLatin1StringView(kCustom.type)) return &kCustom;
    return nullptr;
}

QStringList SmtpSecurityItems() {
    return {QStringLiteral("Nenhuma"), QStringLiteral("STARTTLS"), QStringLiteral("TLS")};
}

TSmtpTransport::Security SmtpSecurityOf(const QString& aWord) {
    const int i = int(SmtpSecurityItems().indexOf(aWord.trimmed()));
    // The enum follows the word order, so index i becomes Security i. An unknown word such as
    // 'SSL' falls back to STARTTLS, and SmtpSecurityWord likewise turns an out-of-range value into
    // 'STARTTLS'.
    return i < 0 ? S::StartTls : S(i);
}

QString SmtpSecurityWord(TSmtpTransport::Security aSecurity) {
    return SmtpSecurityItems().value(int(aSecurity), QStringLiteral("STARTTLS"));
}

TSmtpTransport::Security SmtpSecurityForPort(int aPort) {
    // 465 gives implicit TLS, 587 and 25 give STARTTLS, and every other port, 26 included, gives
    // plain.
    if (aPort == 465) return S::ImplicitTls;
    if (aPort == 587 || aPort == 25) return S::StartTls;
    return S::Plain;
}

QStringList SmtpPresetItems(const QString& aPrompt) {
    QStringList items;
    for (const SmtpPreset& p : kPresets) items << QString::fromUtf8(p.item);
    items << aPrompt << QString::fromUtf8(kCustom.item);
    return items;
}

QString SmtpConditionsHelpPage(const QString& aCaption) {
    // Compares the caption with each preset's conditions text. Any caption without a match falls
    // back to the GMail help page.
    for (const SmtpPreset& p : kPresets)
        if (p.conditions && aCaption == QString::fromUtf8(p.conditions))
            return QString::fromLatin1(p.helpPage);
    return QString::fromLatin1(SmtpPresetOfType(QStringLiteral("GMail"))->helpPage);
}

}  // namespace quillo
