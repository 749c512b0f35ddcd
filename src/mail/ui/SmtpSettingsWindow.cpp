/*
 * Builds a scrolling settings form: sender identity, a server group locked until its link is
 * clicked, the incoming-account group, status labels and the Aceitar and Testar envio buttons.
 * Edits live in FDraft: toDraft copies the widgets into it, and fromDraft writes it back under
 * FLoading so the preset combo's handler ignores the changes this causes. reload reads the stored
 * settings, the keyring password included, into the draft, and showEvent calls it each time unless
 * a test is running. Aceitar and TestarEnvio hand the draft to the shared TSMTPConfig, whose
 * testFinished signal re-enables the test button.
 */
#include "SmtpSettingsWindow.h"

#include "InboxSettingsWindow.h"

#include "Globals.h"
#include "SmtpPresets.h"
#include "SmtpSettings.h"
#include "Style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

TfrmSMTPConfig::TfrmSMTPConfig(TSMTPConfig& aConfig, QWidget* aParent)
    : QWidget(aParent), FConfig(aConfig) {
    setWindowTitle(QStringLiteral("Configuração SMTP do projeto"));
    auto* header = new QLabel(QStringLiteral("Tervia System BR - Configuração de feedback"));
    QFont big = header->font();
    big.setPointSize(big.pointSize() + 3);
    header->setFont(big);

    edtNome = new QLineEdit;
    edtEmpresa = new QLineEdit;
    edtEMail = new QLineEdit;
    edtEMail->setPlaceholderText(QStringLiteral("nome@provedor.com.br"));
    edtCC = new QLineEdit;
    edtCC->setToolTip(QStringLiteral("Com cópia"));
    edtCCO = new QLineEdit;
    edtCCO->setToolTip(QStringLiteral("Com cópia oculta"));
    auto* identity = new QGroupBox(QStringLiteral("Informações para FeedBack      (Seus dados)"));
    auto* idForm = new QFormLayout(identity);
    idForm->addRow(QStringLiteral("Nome"), edtNome);
    idForm->addRow(QStringLiteral("Empresa"), edtEmpresa);
    idForm->addRow(QStringLiteral("e-Mail"), edtEMail);
    idForm->addRow(QStringLiteral("CC"), edtCC);
    idForm->addRow(QStringLiteral("CCO"), edtCCO);

    cbbSMTPType = new QComboBox;
    cbbSMTPType->addItems(TSMTPConfig::PresetItems());
    cbbSMTPType->setToolTip(QStringLiteral("Escolha um item da lista"));
    cxtxtdtHost = new QLineEdit;
    cxtxtdtusername = new QLineEdit;
    cxtxtdtporta = new QLineEdit;
    cxtxtdtsenha = new QLineEdit;
    cxtxtdtsenha->setEchoMode(QLineEdit::Password);
    cbbSeguranca = new QComboBox;
    cbbSeguranca->addItems(quillo::SmtpSecurityItems());
    cbbSeguranca->setToolTip(QStringLiteral(
        "Nenhuma: conexão sem criptografia; STARTTLS: começa aberta e passa a cifrar "
        "(porta 587); TLS: cifrada desde o início (porta 465)"));
    chkSemSenha = new QCheckBox(QStringLiteral("O servidor não pede senha"));
    mmoInfo = new QPlainTextEdit;
    mmoInfo->setReadOnly(true);
    mmoInfo->setMaximumHeight(90);
    auto* defaults = new QPushButton(QStringLiteral("Retornar padrão"));
    grpServer = new QGroupBox(QStringLiteral("Usar estas configurações para conectar"));
    auto* serverForm = new QFormLayout(grpServer);
    serverForm->addRow(cbbSMTPType);
    serverForm->addRow(QStringLiteral("Host"), cxtxtdtHost);
    serverForm->addRow(QStringLiteral("Username"), cxtxtdtusername);
    serverForm->addRow(QStringLiteral("Porta"), cxtxtdtporta);
    serverForm->addRow(QStringLiteral("Senha"), cxtxtdtsenha);
    serverForm->addRow(QStringLiteral("Segurança"), cbbSeguranca);
    serverForm->addRow(chkSemSenha);
    serverForm->addRow(
        new QLabel(QStringLiteral("Se você tem um servidor SMTP próprio pode configurá-lo\n"
                                  "aqui, caso contrário deixe como está. Por favor!")));
    serverForm->addRow(mmoInfo);
    serverForm->addRow(defaults);
    // Server fields start read-only; only the unlock link opens them, through EnableServerGroup,
    // and nothing in this file locks them again.
    grpServer->setEnabled(false);

    auto* accept = btnAceitar = new QPushButton(QStringLiteral("Aceitar"));
    auto* test = btnTestar = new QPushButton(QStringLiteral("Testar envio"));
    auto* unlock = new QLabel(
        QStringLiteral("<a href=\"#\">Sei o que estou fazendo. Vou alterar o SMTP Server</a>"));
    lblConditions = new QLabel;
    lblInfo = new QLabel;
    lblSemChaveiro = new QLabel(
        QStringLiteral("Sem chaveiro do sistema: a senha fica cifrada no arquivo SMTPConfig.ini, "
                       "que só o seu usuário pode ler."));
    lblSemChaveiro->setObjectName(QStringLiteral("lblSemChaveiro"));
    lblConta = new QLabel;
    lblConta->setObjectName(QStringLiteral("lblConta"));
    lblConta->setWordWrap(true);
    quillo::MarkAsAlert(lblConta);
    lblConta->hide();
    lblSemChaveiro->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(accept);
    buttons->addWidget(test);
    buttons->addStretch();
    // Taller than a small screen with the incoming account: the form scrolls, never squeezes.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    // The scroll area is the only widget in the outer layout; content, which holds every group,
    // becomes the scroll area's widget.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrSMTP"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    layout->addWidget(header);
    layout->addWidget(identity);
    layout->addWidget(unlock);
    layout->addWidget(grpServer);
    // Built from the settings folder before the reload() at the end of the constructor, which
    // reloads this group first.
    grpCaixa = new TfrmCaixaEntrada(FConfig.settingsFolder());
    layout->addWidget(grpCaixa);
    // Turned on, its fields come into view below the fold.
    connect(grpCaixa, &QGroupBox::toggled, this, [this, scroll](bool aOn) {
        // A zero-delay single shot defers the scroll until the group has laid out the fields it
        // just showed.
        if (aOn)
            QTimer::singleShot(0, this, [this, scroll] { scroll->ensureWidgetVisible(grpCaixa); });
    });
    layout->addWidget(lblSemChaveiro);
    layout->addWidget(lblConta);
    layout->addWidget(lblConditions);
    layout->addLayout(buttons);
    layout->addWidget(lblInfo);

    connect(accept, &QPushButton::clicked, this, &TfrmSMTPConfig::Aceitar);
    connect(test, &QPushButton::clicked, this, &TfrmSMTPConfig::TestarEnvio);
    connect(defaults, &QPushButton::clicked, this, &TfrmSMTPConfig::RetornarPadrao);
    connect(unlock, &QLabel::linkActivated, this, &TfrmSMTPConfig::EnableServerGroup);
    connect(cbbSMTPType, &QComboBox::currentIndexChanged, this, [this](int index) {
        // fromDraft sets this combo's index, and without the FLoading check that would reapply the
        // preset over freshly loaded values. toDraft runs first so unsaved edits in the other
        // fields survive, and a preset with an empty type leaves the conditions link as it was.
        if (FLoading) return;
        toDraft();
        const TSMTPConfig::PresetLook look = TSMTPConfig::ApplyPreset(index, FDraft);
        if (!look.type.isEmpty()) {
            FConditionsShown = look.conditionsVisible;
            if (look.conditionsVisible) FConditions = look.conditions;
        }
        fromDraft();
    });
    // Only a user's click reaches here, because code that sets the box blocks its signals first.
    connect(chkSemSenha, &QCheckBox::toggled, this, [this] { followCustom(); });
    connect(&FConfig, &TSMTPConfig::testFinished, this, [this] {
        // Re-enables the button that TestarEnvio disabled; showStatus then shows the test's
        // outcome.
        btnTestar->setEnabled(true);
        showStatus();
    });
    connect(lblConditions, &QLabel::linkActivated, this, [this] {
        // The help page of the shown conditions, from the program's help folder.
        const QString caption = FConditions;
        // The file is looked up under help/ in the share folder; when it is missing, the path
        // tried is shown in lblInfo instead.
        const QString page = quillo::SmtpConditionsHelpPage(caption);
        const QString file = quillo::ShareFolderFor(QCoreApplication::applicationDirPath()) +
                             QStringLiteral("help/") + page;
        if (QFileInfo::exists(file))
            QDesktopServices::openUrl(QUrl::fromLocalFile(file));
        else
            lblInfo->setText(QStringLiteral("Ajuda não encontrada: ") + file);
    });
    reload();
}

void TfrmSMTPConfig::showEvent(QShowEvent* aEvent) {
    // Another screen (the wizard) may have changed the settings since this one was built.
    if (!FConfig.p_Testing()) reload();  // while a test is on its way the edits stay
    QWidget::showEvent(aEvent);
}

void TfrmSMTPConfig::reload() {
    if (grpCaixa) grpCaixa->reload();
    // IniRead runs before loadPassword and fields(), so the draft is taken from what the file
    // holds now and unaccepted edits are dropped.
    FConfig.IniRead();
    // The window is where the stored password is needed: read it from the keyring now.
    FConfig.loadPassword();
    FDraft = FConfig.fields();
    FConditions = FConfig.conditionsLabel();
    FConditionsShown = FConfig.conditionsVisible();
    fromDraft();
    showStatus();
}

void TfrmSMTPConfig::toDraft() {
    TSMTPConfig::Fields& f = FDraft;
    f.Nome = edtNome->text();
    f.Empresa = edtEmpresa->text();
    f.EMail = edtEMail->text();
    f.CC = edtCC->text();
    f.CCO = edtCCO->text();
    f.SMTPTypeIndex = cbbSMTPType->currentIndex();
    f.Host = cxtxtdtHost->text();
    f.Username = cxtxtdtusername->text();
    f.Porta = cxtxtdtporta->text();
    f.Senha = cxtxtdtsenha->text();
    // currentIndex is -1 when the combo has no selection; std::max maps that to 0, the first
    // security value, so the cast never gets a negative number.
    f.Seguranca = TSmtpTransport::Security(std::max(0, cbbSeguranca->currentIndex()));
    f.SemSenha = chkSemSenha->isChecked();
}

void TfrmSMTPConfig::followCustom() {
    // Security and login are the custom account's to choose; a service shows its own.
    const bool custom = cbbSMTPType->currentIndex() == quillo::kCustomPresetIndex;
    const quillo::SmtpPreset* preset = quillo::SmtpPresetAt(cbbSMTPType->currentIndex());
    // A service preset sets security and the no-password box from its own data, and the box is
    // checked only when the preset neither logs in nor relays. A custom choice keeps what the user
    // set. The blocker stops this setChecked from re-entering the method through the toggled
    // connection.
    if (!custom && preset) {
        const QSignalBlocker quiet(chkSemSenha);
        cbbSeguranca->setCurrentIndex(int(preset->security));
        chkSemSenha->setChecked(!preset->login && !preset->relay);
    }
    cbbSeguranca->setEnabled(custom);
    chkSemSenha->setEnabled(custom);
    // Login fields are off only for a custom account with the box checked. For example, a service
    // preset with login and relay both false checks the box, but custom is false, so login stays
    // true and both fields stay enabled.
    const bool login = !(custom && chkSemSenha->isChecked());
    cxtxtdtusername->setEnabled(login);
    cxtxtdtsenha->setEnabled(login);
}

void TfrmSMTPConfig::fromDraft() {
    // Set for the whole refill: setCurrentIndex on cbbSMTPType fires currentIndexChanged, and that
    // handler returns while this is true.
    FLoading = true;
    const TSMTPConfig::Fields& f = FDraft;
    edtNome->setText(f.Nome);
    edtEmpresa->setText(f.Empresa);
    edtEMail->setText(f.EMail);
    edtCC->setText(f.CC);
    edtCCO->setText(f.CCO);
    cbbSMTPType->setCurrentIndex(f.SMTPTypeIndex);
    cxtxtdtHost->setText(f.Host);
    cxtxtdtusername->setText(f.Username);
    cxtxtdtporta->setText(f.Porta);
    cxtxtdtsenha->setText(f.Senha);
    cbbSeguranca->setCurrentIndex(int(f.Seguranca));
    {
        const QSignalBlocker quiet(chkSemSenha);
        chkSemSenha->setChecked(f.SemSenha);
    }
    // Runs after the type index and the no-password box are set, and for a service preset it may
    // replace the security index just written.
    followCustom();
    // FConditions is wrapped in a link so a click opens its help page; the label shows only when
    // FConditionsShown is set.
    lblConditions->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(FConditions));
    lblConditions->setVisible(FConditionsShown);
    lblSemChaveiro->setVisible(FConfig.keyringMissing());
    FLoading = false;
}

void TfrmSMTPConfig::showStatus() {
    mmoInfo->setPlainText(FConfig.mmoInfo().join(u'\n'));
    lblInfo->setText(FConfig.lblInfo());
    // Settings that hold no account say why, as the automatic sending does.
    QString problem = FConfig.settingsFolder().isEmpty() ? QString() : FConfig.accountProblem();
    if (problem.isEmpty()) problem = FConfig.passwordProblem();
    lblConta->setText(problem);
    lblConta->setVisible(!problem.isEmpty());
}

void TfrmSMTPConfig::Aceitar() {
    // The incoming account is saved first, and then the draft goes to FConfig. The draft and the
    // conditions are read back from FConfig afterwards, so the window shows what was stored rather
    // than what was typed.
    grpCaixa->save();
    toDraft();
    FConfig.Aceitar(FDraft);
    FDraft = FConfig.fields();
    FConditions = FConfig.conditionsLabel();
    FConditionsShown = FConfig.conditionsVisible();
    fromDraft();
    showStatus();
}

void TfrmSMTPConfig::TestarEnvio() {
    toDraft();
    btnTestar->setEnabled(false);
    FConfig.TestarEnvio(FDraft);  // testFinished comes later, or at once when a field is empty
    // Status is refreshed here only while the test is still running; a test that ended at once has
    // already refreshed it through testFinished.
    if (FConfig.p_Testing()) showStatus();
}

void TfrmSMTPConfig::RetornarPadrao() {
    // toDraft keeps the identity edits; only the draft changes, and nothing is stored until
    // Aceitar.
    toDraft();
    TSMTPConfig::RelayFields(FDraft);
    fromDraft();
}

void TfrmSMTPConfig::EnableServerGroup() {
    grpServer->setEnabled(true);
}
