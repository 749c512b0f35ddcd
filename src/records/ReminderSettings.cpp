/*
 * Keeps the run's reminder settings in one function-local static, reads and writes them as keys of
 * the "Lembretes" section through TIniManager, and decides whether a time falls in the quiet
 * hours.
 */
#include "ReminderSettings.h"

#include "Document.h"
#include "LocaleText.h"

#include <QFile>

namespace quillo {

namespace {
const QString kSection = QStringLiteral("Lembretes");
const QString kNone = QStringLiteral("None");
}  // namespace

bool TQuietHours::contains(const QTime& aTime) const {
    // An interval that starts and ends at the same time is empty, not the whole day.
    if (!on || from == to) return false;
    if (from < to) return aTime >= from && aTime < to;
    // With from 22:00 and to 08:00, both 23:30 and 07:59 are inside, but 08:00 is not, because the
    // end is excluded.
    return aTime >= from || aTime < to;  // across midnight
}

TReminderSettings& Reminders() {
    static TReminderSettings settings;
    return settings;
}

TReminderSettings ReadReminderSettings(TIniManager& aIni) {
    TReminderSettings s;
    // Keys are read under header kNone, so they sit directly in the section.
    const auto value = [&](const char* aKey, const QString& aDefault, TKeyType aType) {
        return aIni.ReadKey(kSection, QLatin1String(aKey), kNone, aDefault, aType)->p_Value();
    };
    const int days = value("LembrarAntes", QStringLiteral("0"), ktInt).toInt();
    // Out-of-range counts become 0 (off): 3 or -1 read as 0, and so does text that is not a
    // number.
    s.courtesyDays = days >= 0 && days <= 2 ? days : 0;
    s.digest = value("Resumo", QStringLiteral("True"), ktBool).toBool();
    s.quiet.on = value("NaoEnviar", QStringLiteral("True"), ktBool).toBool();
    const auto time = [&](const char* aKey, QTime& aTarget) {
        // The default is the field's current time, so a missing key or text that does not parse
        // leaves it as it was.
        const QString text = value(aKey, LongTimeText(aTarget), ktString).toString();
        if (const auto t = TextToTime(text)) aTarget = *t;
    };
    time("NaoEnviarDe", s.quiet.from);
    time("NaoEnviarAte", s.quiet.to);
    return s;
}

void WriteReminderSettings(TIniManager& aIni, const TReminderSettings& aSettings) {
    aIni.WriteKey(kSection, QStringLiteral("LembrarAntes"), aSettings.courtesyDays, ktInt, kNone);
    aIni.WriteKey(kSection, QStringLiteral("Resumo"), aSettings.digest, ktBool, kNone);
    aIni.WriteKey(kSection, QStringLiteral("NaoEnviar"), aSettings.quiet.on, ktBool, kNone);
    aIni.WriteKey(kSection, QStringLiteral("NaoEnviarDe"), LongTimeText(aSettings.quiet.from),
                  ktString, kNone);
    aIni.WriteKey(kSection, QStringLiteral("NaoEnviarAte"), LongTimeText(aSettings.quiet.to),
                  ktString, kNone);
}

void LoadReminderSettings(const QString& aAppFolder) {
    // A missing document leaves whatever Reminders() already holds: the defaults, or what a
    // ScopedReminderSettings put there.
    if (!QFile::exists(aAppFolder + QStringLiteral("/QuilloApp.iniEx"))) return;
    TIniManager ini(aAppFolder, QStringLiteral("QuilloApp"), QStringLiteral(".iniEx"));
    Reminders() = ReadReminderSettings(ini);
}

}  // namespace quillo
