// The crash report at start: when the last run did not end in order, the user sees its log and
// may mail it before the program goes on.
#pragma once

class QWidget;
class TCrashFlag;
class TSMTPConfig;

namespace quillo {
// Asks aFlag whether the last run ended abnormally; then shows the report (aSplash stepping
// aside meanwhile), starts the log afresh and sets CrashReportShown.
void ReportLastCrash(TCrashFlag& aFlag, TSMTPConfig& aSmtp, QWidget* aSplash);
}  // namespace quillo
