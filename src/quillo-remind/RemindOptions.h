// The command line of quillo-remind: the clock to use, whether to only show what would be sent,
// and how much to say.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct TRemindOptions {
    std::optional<QDateTime> at;  // --at "dd/MM/yyyy HH:mm:ss": the clock starts there
    bool dryRun = false;          // --dry-run: show the mails, change no file
    bool verbose = false;         // --verbose: say each step on standard output
    bool help = false;            // -h, --help
};

// Reads the arguments (without the program name); false with one line in aError when they
// are not of the program's form.
bool ParseRemindOptions(const QStringList& aArgs, TRemindOptions& aOptions, QString& aError);

// The text of --help.
QString RemindHelpText();
