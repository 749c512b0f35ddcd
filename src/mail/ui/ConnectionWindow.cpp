/*
 * A window over a TConnectivityWatch. It edits the watch's settings (internet and network check
 * intervals in minutes, automatic checking and the probe target) and shows the watch's state and
 * log. Toggling automatic checking applies at once. "Checar agora" stores only the URL before
 * probing, while "Aceitar" copies every field into the settings and calls the watch's Aceitar.
 * refresh redraws the labels and the log from the watch; it runs after each action and whenever
 * the watch reports a finished probe.
 */
#include "ConnectionWindow.h"

#include "Connectivity.h"
#include "Style.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmiNetConnection::TfrmiNetConnection(TConnectivityWatch& aWatch, QWidget* aParent)
    : QWidget(aParent), FWatch(aWatch) {
    setWindowTitle(QStringLiteral("Verificação de conexão"));
    auto* header =
        new QLabel(QStringLiteral("Tervia System BR - Configuração de checagem de comunicação"));
    spnInternet = new QSpinBox;
    // Both intervals run from 1 to 15 minutes; a stored value outside this range is clamped by the
    // spin box when loaded below.
    spnInternet->setRange(1, 15);
    spnInternet->setSuffix(QStringLiteral(" Minuto(s)"));
    spnLan = new QSpinBox;
    spnLan->setRange(1, 15);
    spnLan->setSuffix(QStringLiteral(" Minuto(s)"));
    chkAuto = new QCheckBox(QStringLiteral("Internet checagem automática"));
    edtURL = new QLineEdit;
    edtURL->setPlaceholderText(QStringLiteral("servidor SMTP configurado (host:porta)"));
    btnChecar = new QPushButton(QStringLiteral("Checar agora"));
    btnAceitar = new QPushButton(QStringLiteral("Aceitar"));
    lblInternet = new QLabel;
    lblLan = new QLabel;
    lblStatus = new QLabel;
    mmoLog = new QPlainTextEdit;
    mmoLog->setReadOnly(true);
    mmoLog->setAccessibleName(QStringLiteral("Registro das checagens"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Checar internet a cada "), spnInternet);
    form->addRow(QStringLiteral("Checar rede a cada "), spnLan);
    form->addRow(chkAuto);
    form->addRow(QStringLiteral("URL de checagem"), edtURL);
    auto* lamps = new QHBoxLayout;
    lamps->addWidget(lblLan);
    lamps->addWidget(lblInternet);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnChecar);
    buttons->addWidget(btnAceitar);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(form);
    layout->addLayout(lamps);
    layout->addLayout(buttons);
    layout->addWidget(mmoLog);
    layout->addWidget(lblStatus);

    // The fields start from the watch's current settings, and nothing is written back until a
    // button is used.
    const TConnectivityWatch::Settings& s = FWatch.settings();
    spnInternet->setValue(int(s.internetMinutes));
    spnLan->setValue(int(s.lanMinutes));
    chkAuto->setChecked(s.automatic);
    edtURL->setText(s.url);

    connect(chkAuto, &QCheckBox::toggled, this, [this](bool on) {
        FWatch.setAutomatic(on);
        refresh();
    });
    connect(btnChecar, &QPushButton::clicked, this, [this] {
        // Only the URL is taken from the form for a manual check; the interval fields stay unsaved
        // until Aceitar.
        FWatch.settings().url = edtURL->text();
        FWatch.checarAgora();
        refresh();
    });
    connect(btnAceitar, &QPushButton::clicked, this, [this] {
        TConnectivityWatch::Settings& s = FWatch.settings();
        s.internetMinutes = spnInternet->value();
        s.lanMinutes = spnLan->value();
        s.automatic = chkAuto->isChecked();
        s.url = edtURL->text();
        FWatch.Aceitar();
        lblStatus->setText(QStringLiteral("Gravado com sucesso."));
    });
    // Probes end asynchronously, so the labels and log also update when the watch signals, not
    // only after button clicks.
    connect(&FWatch, &TConnectivityWatch::probeFinished, this, &TfrmiNetConnection::refresh);
    refresh();
}

void TfrmiNetConnection::refresh() {
    // A manual check is offered only while automatic checking is off.
    btnChecar->setEnabled(!chkAuto->isChecked());
    const bool internet = FWatch.internetShown();
    lblInternet->setText(FWatch.probing() ? QStringLiteral("Internet: verificando...")
                         : internet       ? QStringLiteral("Internet: acessível")
                                          : QStringLiteral("Internet: inacessível"));
    // While a probe runs the text says so, but the colour still follows internetShown.
    if (internet)
        quillo::MarkAsOk(lblInternet);
    else
        quillo::MarkAsAlert(lblInternet);
    lblLan->setText(FWatch.lanConnected() ? QStringLiteral("Rede: conectada")
                                          : QStringLiteral("Rede: desconectada"));
    // The whole log is replaced each time, one entry per line.
    mmoLog->setPlainText(FWatch.log().join(u'\n'));
}
