/*
 * Shows the previous run's crash report only when the flag's startUp() answers true, hiding the
 * splash meanwhile, then empties the log and leaves CrashReportShown true; otherwise that stays
 * false.
 */
#include "CrashAtStart.h"

#include "CrashFlag.h"
#include "CrashReport.h"
#include "Globals.h"
#include "LogFile.h"
#include "Routines.h"

#include <QWidget>

namespace quillo {

void ReportLastCrash(TCrashFlag& aFlag, TSMTPConfig& aSmtp, QWidget* aSplash) {
    CrashReportShown = false;
    if (!aFlag.startUp()) return;
    if (aSplash) aSplash->hide();
    TformCrash report(LogFileName, aSmtp);
    report.set_p_Path(Folders().AppFolder);
    report.exec();
    ClearFile(LogFileName);
    CrashReportShown = true;
    if (aSplash) aSplash->show();
}

}  // namespace quillo
