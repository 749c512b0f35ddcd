// The dashboard's update check: "Verificar agora...", the check at start-up and their answer.
#include "DashboardScreen.h"

#include "Globals.h"
#include "UpdateWindows.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>

namespace {
// The settings file is read again by each check and each answer, so changes saved through
// ConfigureUpdate apply at the next check.
QString IniPath(const QString& aAppFolder) {
    return aAppFolder + QStringLiteral("/ApresentaA.ini");
}
}  // namespace

// Created on first use and connected once, so each finished signal reaches UpdateChecked once.
quillo::TUpdateCheck& TfrmApresentaA::updateCheck() {
    if (!FUpdateCheck) {
        FUpdateCheck = std::make_unique<quillo::TUpdateCheck>();
        connect(FUpdateCheck.get(), &quillo::TUpdateCheck::finished, this,
                &TfrmApresentaA::UpdateChecked);
    }
    return *FUpdateCheck;
}

void TfrmApresentaA::CheckUpdate() {
    const quillo::TUpdateSettings settings = quillo::ReadUpdateSettings(IniPath(FAppFolder));
    // Without configured settings nothing is fetched; the label shows the text of an empty result.
    if (!settings.configured()) {
        lblUpdate->setText(quillo::UpdateLabelText(quillo::TUpdateResult()));
        return;
    }
    // When start refuses, the label, link and dialog are left as they were.
    if (!updateCheck().start(settings, FAppFolder, quillo::FileVersionText())) return;
    lblUpdate->setText(QStringLiteral("Verificando atualização..."));
    lnkVerificar->setEnabled(false);
    if (chkMostrarDialogo->isChecked()) {
        FUpdateDialog =
            new QProgressDialog(QStringLiteral("Baixando Version UPD Info"), QString(), 0, 0, this);
        FUpdateDialog->setWindowTitle(QStringLiteral("Atualização"));
        FUpdateDialog->setAttribute(Qt::WA_DeleteOnClose);
        FUpdateDialog->show();
    }
}

void TfrmApresentaA::UpdateChecked(const quillo::TUpdateResult& aResult) {
    lnkVerificar->setEnabled(true);
    if (FUpdateDialog) FUpdateDialog->close();
    lblUpdate->setText(quillo::UpdateLabelText(aResult));
    Activity(lblUpdate->text());
    // Only one information window at a time: while one is open, a later newer version only changes
    // the label.
    if (aResult.status != quillo::TUpdateResult::Available || FUpdateInfo) return;
    const quillo::TUpdateSettings settings = quillo::ReadUpdateSettings(IniPath(FAppFolder));
    FUpdateInfo = new TfrmUpdateInfo(aResult, settings.paginaDownload, this);
    FUpdateInfo->setWindowModality(Qt::WindowModal);
    FUpdateInfo->show();
}

void TfrmApresentaA::ConfigureUpdate() {
    TfrmUpdateSettings dialog(IniPath(FAppFolder), this);
    dialog.exec();
}

TfrmUpdateInfo* TfrmApresentaA::updateInfo() const {
    return FUpdateInfo;
}
