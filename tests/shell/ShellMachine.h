// A clean machine for the shell's widget tests: its own documents folders, no splash, no questions
// on screen, mailboxes of this test process only.
#pragma once

#include "LocalEndpoint.h"
#include "MailSettings.h"
#include "MainWindow.h"
#include "Questions.h"
#include "SignInState.h"
#include "WizardPages.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

struct Machine {
    QTemporaryDir dir;
    // What the program's run leaves in its globals goes with the machine.
    quillo::ScopedFolders folders;
    quillo::ScopedSignIn signIn;
    quillo::ScopedWizardPassword wizardPassword;
    quillo::ScopedInternetReachable reachable;
    TShellOptions options() const {
        TShellOptions o;
        o.Documents = dir.filePath("docs");
        o.Public = dir.filePath("pub");
        o.Common = dir.filePath("common");
        o.ShowSplash = false;
        return o;
    }
    QString app(const QString& aFile = {}) const {
        return dir.filePath("docs/Tervia/Apps/Quillo Algo/") + aFile;
    }
    Machine() {
        Questions::setHeadless(true);
        LocalEndpoint::setScope(
            QStringLiteral("teste-%1-").arg(QCoreApplication::applicationPid()));
        // The connectivity watch probes at start: keep it on this machine.
        QDir().mkpath(app());
        QSettings(app("CheckLan.ini"), QSettings::IniFormat)
            .setValue("CheckCom/URL", "http://127.0.0.1:9/");
    }
};
