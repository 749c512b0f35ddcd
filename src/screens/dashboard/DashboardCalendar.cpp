// The dashboard's calendar export.
#include "Clock.h"
#include "DashboardScreen.h"
#include "Exceptions.h"
#include "Globals.h"
#include "Identity.h"
#include "LoanCalendar.h"
#include "Loans.h"
#include "Questions.h"
#include "Registers.h"

#include <QDir>
#include <QSaveFile>

using quillo::AppTitle;

// Exports loans as an iCalendar file that the user picks, starting from emprestimos.ics in the
// documents folder. A cancelled dialog returns at once, and a name that does not end in .ics in
// any case gets the ending: "agenda" becomes "agenda.ics", while "Agenda.ICS" stays as it is.
// LoansCalendar builds the bytes at the present time and counts the events. A failed open, a short
// write or a failed commit is logged and shown with Qt's error text, and the export stops there.
void TfrmApresentaA::ExportCalendar() {
    const QString start =
        QDir(quillo::Folders().DocumentsFolder).filePath(QStringLiteral("emprestimos.ics"));
    QString file = Questions::ChooseSaveFile(this, QStringLiteral("Exportar agenda (.ics)"), start,
                                             QStringLiteral("Agenda iCalendar (*.ics)"));
    if (file.isEmpty()) return;
    if (!file.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive)) file += QStringLiteral(".ics");
    int events = 0;
    const QByteArray calendar =
        quillo::LoansCalendar(FRegisters.emprestimos().p_Emprestimos(), quillo::Now(), &events);
    // Written whole or not at all: a calendar that imports it never sees half a file.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        out.write(calendar) != calendar.size() || !out.commit()) {
        const QString why = QStringLiteral("Não foi possível gravar a agenda em %1: %2")
                                .arg(file, out.errorString());
        quillo::ExceptionHandler().set_iLogString(why);
        Questions::Inform(this, AppTitle, why, QMessageBox::Warning);
        return;
    }
    const QString done =
        QStringLiteral("Agenda exportada: %1 empréstimo(s) com data de devolução em %2")
            .arg(events)
            .arg(file);
    Activity(done);
    ActivityLine(done);
}
