/*
 * Keeps the global logging context and the waiting step lines, and writes entries into a log file
 * that is read and rewritten whole. AddLogEntry ensures the marker line and today's day header,
 * puts the entry and its steps under that header, and writes the file back atomically.
 */
#include "LogFile.h"

#include "Clock.h"
#include "LocaleText.h"
#include "TextFile.h"
#include "uException.h"

#include <QDebug>

LogContextText LogContextUnit;
LogContextText LogContextMethod;
LogContextText LogContextStep;

QString LogContextString(QStringView separator) {
    QString out = LogContextUnit.toString();
    out += separator;
    out += LogContextMethod.view();
    out += separator;
    out += LogContextStep.view();
    return out;
}
QStringList StepLog;
QString LogFileName;

void AddLogStep(const QString& aLine) {
    StepLog.append(aLine);
}

bool AddLogEntry(const QString& aText, const QStringList& aSteps, const QString& aFileName,
                 const QString& aResult) {
    // Copied before StepLog is cleared, since a reference to StepLog would otherwise lose its
    // lines before they are written.
    const QStringList steps = aSteps;  // aSteps is usually StepLog itself
    StepLog.clear();

    QStringList lines;
    QString error;
    // A missing file gives false with an empty error and is treated as an empty log; only a real
    // read failure stops here.
    if (!quillo::ReadTextLines(aFileName, lines, &error) && !error.isEmpty()) {
        qWarning().noquote() << "Log: não foi possível ler" << aFileName << ":" << error;
        return false;
    }
    // Gives an empty list a line, so first() below has something to read.
    if (lines.size() <= 1) lines.append(QString());
    if (lines.first() != QLatin1StringView("[LogTervia]"))
        lines.prepend(QStringLiteral("[LogTervia]"));
    // After a prepended marker, keeps at least one line below it.
    if (lines.size() <= 1) lines.append(QString());

    const QDateTime now = quillo::Now();
    const QDate today = now.date();
    // Day and month have no leading zeros, and the header search below matches this exact form.
    const QString day =
        QStringLiteral("%1/%2/%3").arg(today.day()).arg(today.month()).arg(today.year());
    const QString time = quillo::LongTimeText(now.time());

    const QString dayTag = QLatin1Char('[') + day;
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(dayTag)) {
            header = i;
            break;
        }
    }
    // Without today's header, a new one goes directly under the marker, so the newest day comes
    // first.
    if (header < 0) {
        lines.insert(1, dayTag + QLatin1Char(']'));
        lines.append(QString());
        header = 1;
    } else if (header == lines.size() - 1) {
        lines.append(QString());
    }
    // Inserting in reverse at one spot keeps the steps in order; the entry line then goes above
    // them, so steps A, B give the entry line, A, B.
    for (qsizetype i = steps.size() - 1; i >= 0; --i) lines.insert(header + 1, steps[i]);
    lines.insert(header + 1, time + QLatin1Char('-') + aResult + QLatin1Char('=') + aText);

    if (!quillo::WriteTextLines(aFileName, lines, &error)) {
        qWarning().noquote() << "Log: não foi possível gravar" << aFileName << ":" << error;
        return false;
    }
    return true;
}

bool ClearFile(const QString& aFileName) {
    QString error;
    if (!quillo::WriteFileAtomically(aFileName, QByteArray(), &error)) {
        qWarning().noquote() << "Log: não foi possível limpar" << aFileName << ":" << error;
        return false;
    }
    return true;
}

void LogFailure(const QString& message) {
    ExceptionHandler().set_iLogString(LogContextString(u" - ") + QLatin1StringView(" : ") +
                                      message);
}
