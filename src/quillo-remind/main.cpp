/*
 * Entry point of quillo-remind: it answers the info options before Qt starts, parses the remaining
 * arguments, then hands the one reminder pass to RunRemind.
 */
#include "CommandLine.h"
#include "GuardedApplication.h"
#include "RemindOptions.h"
#include "RemindRun.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (const auto answered =
            quillo::AnswerInfoOption(argc, argv, "quillo-remind", RemindHelpText()))
        return *answered;
    GuardedApplication<QCoreApplication> app(argc, argv);
    TRemindOptions options;
    QString error;
    // A parse failure prints one line and exits with 2, the usage code RunRemind also returns.
    if (!ParseRemindOptions(app.arguments().mid(1), options, error)) {
        std::fprintf(stderr, "quillo-remind: %s\n", error.toUtf8().constData());
        return 2;
    }
    if (options.help) {
        std::fputs(RemindHelpText().toUtf8().constData(), stdout);
        return 0;
    }
    return RunRemind(options, stdout, stderr);
}
