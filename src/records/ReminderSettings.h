// The program's choices about automatic reminders (a courtesy reminder before the due date, one
// digest per person, quiet hours), kept in the app settings document "QuilloApp.iniEx".
#pragma once

#include <QString>
#include <QTime>

class TIniManager;

namespace quillo {

// A stretch of the day in which no reminder is sent; it may run past midnight.
struct TQuietHours {
    bool on = false;
    QTime from{22, 0};
    QTime to{8, 0};
    bool contains(const QTime& aTime) const;
};

struct TReminderSettings {
    // "Lembrar N dias antes do vencimento" for new loans: 0 (off), 1 or 2.
    int courtesyDays = 0;
    // Several reminders to one address in one pass go out as one mail.
    bool digest = true;
    // "Não enviar entre" 22:00 and 08:00, on unless the user turns it off.
    TQuietHours quiet{true, QTime(22, 0), QTime(8, 0)};
};

// The settings in force for the run: the defaults until read from the settings folder.
TReminderSettings& Reminders();
// Section "Lembretes" of the app settings document; missing keys keep the defaults.
TReminderSettings ReadReminderSettings(TIniManager& aIni);
void WriteReminderSettings(TIniManager& aIni, const TReminderSettings& aSettings);
// Reads "QuilloApp.iniEx" of the settings folder into Reminders(); a missing document
// leaves the defaults.
void LoadReminderSettings(const QString& aAppFolder);

// Sets the run's reminder settings for the life of the object, then puts back the old ones
// (tests, and one pass run with other choices).
class ScopedReminderSettings {
  public:
    explicit ScopedReminderSettings(const TReminderSettings& aSettings) : FPrevious(Reminders()) {
        Reminders() = aSettings;
    }
    ~ScopedReminderSettings() { Reminders() = FPrevious; }
    ScopedReminderSettings(const ScopedReminderSettings&) = delete;
    ScopedReminderSettings& operator=(const ScopedReminderSettings&) = delete;

  private:
    TReminderSettings FPrevious;
};

}  // namespace quillo
