// The registers' own code, driven from scripts that test them beside other programs (a sync
// tool): add a loan, list the loans, and take in what sync tools' conflict copies hold as a
// user does in the conflicts window (a record only in the copy is taken, one changed on both
// sides is kept twice for loans), then remove the copies.
//   quillo_register_tool add-loan FOLDER THING
//   quillo_register_tool loans FOLDER
//   quillo_register_tool take-copies FOLDER
#include "Loans.h"
#include "LocaleText.h"
#include "MailQuotaCalendar.h"
#include "OverdueFixture.h"
#include "RegisterRecords.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(1), folder = args.value(2);
    if (command == "add-loan" && args.size() == 4) {
        TCtrlDataMan calendar(QDir(folder).filePath("FControle"));
        TEmprestimoManager loans("Emprestimos", folder, &calendar);
        loans.initialize();
        overdue_test::AddLoan(loans, args[3], QDate::currentDate(), "15:00:00");
        return loans.save() ? 0 : 1;
    }
    if (command == "loans" && args.size() == 3) {
        TEmprestimoManager loans("Emprestimos", folder);
        loans.initialize();
        for (const auto& e : loans.p_Emprestimos())
            std::printf("%s\n", qPrintable(e->p_OQ().section(u'\t', 1)));
        return 0;
    }
    if (command == "take-copies" && args.size() == 3) {
        for (const quillo::TConflictCopy& copy : quillo::FindConflictCopies(folder)) {
            auto ours = quillo::FileRecordSet(folder, copy.registerFile);
            auto theirs = quillo::FileRecordSet(folder, copy.fileName);
            if (!ours || !theirs) return 1;
            for (const quillo::TRecordDifference& d : quillo::Differences(*ours, *theirs)) {
                if (d.theirs.isEmpty()) continue;  // only here: stays
                if (!d.ours.isEmpty() && ours->keepsBoth())
                    ours->addBoth(*theirs, d.key);
                else if (d.ours.isEmpty())
                    ours->take(*theirs, d.key);
                std::printf("%s: %s\n", qPrintable(copy.fileName), qPrintable(d.title));
            }
            if (!ours->save() || !QFile::remove(QDir(folder).filePath(copy.fileName))) return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "uso: quillo_register_tool add-loan|loans|take-copies PASTA [COISA]\n");
    return 2;
}
