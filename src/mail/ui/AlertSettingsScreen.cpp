/*
 * A settings screen for TfrmAlert's duration and header and for the desktop notifier's on/off
 * flag. The spin box and line edit start from the alert object's current values. Aceitar copies
 * them back, writes the INI and stores the checkbox in the notifier. Testar copies them without
 * writing and shows a sample alert. The notifier is built afresh from the app folder each time it
 * is read or set.
 */
#include "AlertSettingsScreen.h"

#include "Alert.h"
#include "DesktopNotifier.h"
#include "Globals.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

TfrmAlertConfig::TfrmAlertConfig(TfrmAlert& aAlerts, QWidget* aParent)
    : QWidget(aParent), FAlerts(aAlerts) {
    setObjectName(QStringLiteral("frmAlertConfig"));
    auto* form = new QFormLayout(this);
    spnDuracao = new QSpinBox(this);
    // The duration runs from 1 to 600 seconds, in half-second steps.
    spnDuracao->setRange(1000, 600000);
    spnDuracao->setSingleStep(500);
    spnDuracao->setSuffix(QStringLiteral(" ms"));
    spnDuracao->setValue(int(FAlerts.duracao()));
    edtNome = new QLineEdit(FAlerts.nome(), this);
    form->addRow(QStringLiteral("Duração do alerta"), spnDuracao);
    form->addRow(QStringLiteral("Cabeçalho"), edtNome);
    chkNotificacoes = new QCheckBox(
        QStringLiteral("Notificações na área de trabalho (lembrete não enviado, envio pausado, "
                       "resposta nova), também com o programa fechado"),
        this);
    chkNotificacoes->setChecked(TDesktopNotifier(quillo::Folders().AppFolder).enabled());
    form->addRow(chkNotificacoes);
    auto* buttons = new QHBoxLayout;
    btnAceitar = new QPushButton(QStringLiteral("Aceitar"), this);
    btnTestar = new QPushButton(QStringLiteral("Testar"), this);
    buttons->addWidget(btnAceitar);
    buttons->addWidget(btnTestar);
    buttons->addStretch(1);
    form->addRow(buttons);
    connect(btnAceitar, &QPushButton::clicked, this, &TfrmAlertConfig::Aceitar);
    connect(btnTestar, &QPushButton::clicked, this, &TfrmAlertConfig::Testar);
}

void TfrmAlertConfig::Aceitar() {
    FAlerts.setDuracao(spnDuracao->value());
    FAlerts.setNome(edtNome->text());
    FAlerts.writeIni();
    TDesktopNotifier(quillo::Folders().AppFolder).setEnabled(chkNotificacoes->isChecked());
}

void TfrmAlertConfig::Testar() {
    FAlerts.setDuracao(spnDuracao->value());
    FAlerts.setNome(edtNome->text());
    // Uses the unsaved values; they stay in FAlerts' memory even if Aceitar is never pressed.
    FAlerts.showAlert(QStringLiteral("Este é um alerta de teste."), talInformation);
}
