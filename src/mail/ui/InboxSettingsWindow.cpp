/*
 * A group box for the incoming mail account. When checked, it holds a provider preset or a custom
 * server, the IMAP security and port, a login that may reuse the SMTP one, and the wait after a
 * reply. reload fills the fields from TInboxConfig, fields gathers them back, and save validates
 * and writes them. test opens an IMAP session on a worker thread and posts the outcome to
 * lblCaixaInfo and testFinished. The stored password is never shown: the field starts empty and
 * its text is used only once the user changes it, otherwise the stored password is read when
 * needed.
 */
#include "InboxSettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>

TfrmCaixaEntrada::TfrmCaixaEntrada(const QString& aSettingsFolder, QWidget* aParent)
    : QGroupBox(QStringLiteral("Ler respostas e devoluções dos lembretes (caixa de entrada)"),
                aParent),
      FConfig(aSettingsFolder) {
    setObjectName(QStringLiteral("grpCaixaEntrada"));
    // The group's check state is the account's enabled flag.
    setCheckable(true);
    setToolTip(QStringLiteral(
        "O Quillo lê, sem alterar nada, só as respostas e as devoluções dos seus lembretes"));
    cbbProvedor = new QComboBox;
    for (const quillo::TInboxPreset& p : quillo::InboxPresets())
        cbbProvedor->addItem(QString::fromLatin1(p.item));
    cbbProvedor->setAccessibleName(QStringLiteral("Provedor da caixa de entrada"));
    edtHost = new QLineEdit;
    edtPorta = new QLineEdit;
    cbbSeguranca = new QComboBox;
    cbbSeguranca->addItems(quillo::InboxSecurityItems());
    chkMesmoLogin = new QCheckBox(QStringLiteral("Usar o mesmo usuário e senha do SMTP"));
    edtUsuario = new QLineEdit;
    edtSenha = new QLineEdit;
    edtSenha->setEchoMode(QLineEdit::Password);
    spnEspera = new QSpinBox;
    spnEspera->setRange(0, 30);
    spnEspera->setSuffix(QStringLiteral(" dia(s)"));
    spnEspera->setToolTip(
        QStringLiteral("Depois de uma resposta, o próximo lembrete automático espera este tempo"));
    btnTestarCaixa = new QPushButton(QStringLiteral("Testar"));
    btnTestarCaixa->setObjectName(QStringLiteral("btnTestarCaixa"));
    btnTestarCaixa->setAccessibleName(QStringLiteral("Testar caixa de entrada"));
    lblCaixaInfo = new QLabel;
    lblCaixaInfo->setObjectName(QStringLiteral("lblCaixaInfo"));
    lblCaixaInfo->setWordWrap(true);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Provedor"), cbbProvedor);
    form->addRow(QStringLiteral("Servidor IMAP"), edtHost);
    form->addRow(QStringLiteral("Porta IMAP"), edtPorta);
    form->addRow(QStringLiteral("Segurança IMAP"), cbbSeguranca);
    form->addRow(chkMesmoLogin);
    form->addRow(QStringLiteral("Usuário IMAP"), edtUsuario);
    form->addRow(QStringLiteral("Senha IMAP"), edtSenha);
    form->addRow(QStringLiteral("Espera após resposta"), spnEspera);
    form->addRow(btnTestarCaixa, lblCaixaInfo);
    connect(cbbProvedor, &QComboBox::currentIndexChanged, this, [this] { followPreset(); });
    connect(chkMesmoLogin, &QCheckBox::toggled, this, [this] { followPreset(); });
    // Index 1 of the security list is STARTTLS, as fields() maps it, so it gets port 143; every
    // other index gets 993.
    connect(cbbSeguranca, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The usual port of the security chosen, unless the user typed another.
        if (edtPorta->text() == QLatin1String("993") || edtPorta->text() == QLatin1String("143") ||
            edtPorta->text().isEmpty())
            edtPorta->setText(i == 1 ? QStringLiteral("143") : QStringLiteral("993"));
    });
    // Typed, pasted or set through the accessibility interface: reload() clears the mark after.
    connect(edtSenha, &QLineEdit::textChanged, this, [this] { FPasswordTyped = true; });
    connect(btnTestarCaixa, &QPushButton::clicked, this, &TfrmCaixaEntrada::test);
    reload();
}

TfrmCaixaEntrada::~TfrmCaixaEntrada() {
    // Waits up to 15 seconds for a running test; the worker's posted result checks its QPointer,
    // so it is dropped once the window is gone.
    if (FWorker) FWorker->wait(15000);
}

void TfrmCaixaEntrada::followPreset() {
    const bool custom = cbbProvedor->currentIndex() == quillo::kCustomInboxPreset;
    const quillo::TInboxPreset& p = quillo::InboxPresets().at(cbbProvedor->currentIndex());
    // A preset overwrites host, port and security, while the custom entry keeps what the user
    // typed.
    if (!custom) {
        edtHost->setText(QString::fromLatin1(p.host));
        edtPorta->setText(QString::number(p.port));
        cbbSeguranca->setCurrentIndex(int(p.security));
    }
    // The server fields can be edited only for the custom entry.
    for (QWidget* w : {static_cast<QWidget*>(edtHost), static_cast<QWidget*>(edtPorta),
                       static_cast<QWidget*>(cbbSeguranca)})
        w->setEnabled(custom);
    // When the SMTP login is reused, the IMAP user and password fields are disabled.
    edtUsuario->setEnabled(!chkMesmoLogin->isChecked());
    edtSenha->setEnabled(!chkMesmoLogin->isChecked());
}

void TfrmCaixaEntrada::reload() {
    const quillo::TInboxSettings s = FConfig.read(false);
    setChecked(s.enabled);
    cbbProvedor->setCurrentIndex(s.preset);
    edtHost->setText(s.host);
    edtPorta->setText(QString::number(s.port));
    cbbSeguranca->setCurrentIndex(int(s.security));
    chkMesmoLogin->setChecked(s.sameLogin);
    edtUsuario->setText(s.user);
    // The stored password is never put in the field; the placeholder tells the user one exists.
    edtSenha->clear();
    edtSenha->setPlaceholderText(s.sameLogin ? QString() : QStringLiteral("(guardada)"));
    // Reset after clear(), because clear() itself emits textChanged and would have set the mark.
    FPasswordTyped = false;
    spnEspera->setValue(s.waitAfterReply);
    // Runs last so the loaded preset and login choice enable or disable the fields; a preset also
    // rewrites host, port and security from its own values.
    followPreset();
}

quillo::TInboxSettings TfrmCaixaEntrada::fields() const {
    quillo::TInboxSettings s;
    s.enabled = isChecked();
    s.preset = cbbProvedor->currentIndex();
    s.host = edtHost->text().trimmed();
    s.port = edtPorta->text().trimmed().toInt();
    // Index 1 is STARTTLS and every other index maps to implicit TLS.
    s.security =
        cbbSeguranca->currentIndex() == 1 ? TImapAccount::StartTls : TImapAccount::ImplicitTls;
    s.sameLogin = chkMesmoLogin->isChecked();
    s.user = edtUsuario->text().trimmed();
    s.waitAfterReply = spnEspera->value();
    // An untouched password field keeps the stored password.
    s.password = FPasswordTyped || s.sameLogin ? edtSenha->text() : FConfig.read(true).password;
    return s;
}

bool TfrmCaixaEntrada::save() {
    // Never turned on: no file is written for it.
    if (!isChecked() && !QFile::exists(FConfig.fileName())) return true;
    QString why;
    const quillo::TInboxSettings s = fields();
    // A disabled account is written without being checked, so unfinished fields can still be kept.
    if (s.enabled && !FConfig.account(s, &why, false)) {
        lblCaixaInfo->setText(why);
        return false;
    }
    if (!FConfig.write(s, &why)) {
        lblCaixaInfo->setText(why);
        return false;
    }
    // After a successful write the stored password matches the field, so the field no longer
    // counts as typed.
    FPasswordTyped = false;
    return true;
}

void TfrmCaixaEntrada::test() {
    // Only one test runs at a time; FWorker stays set until the worker's result is handled or the
    // thread deletes itself.
    if (FWorker) return;
    QString why;
    const auto account = FConfig.account(fields(), &why);
    if (!account) {
        lblCaixaInfo->setText(why);
        Q_EMIT testFinished(false, why);
        return;
    }
    lblCaixaInfo->setText(QStringLiteral("Conectando a %1...").arg(account->host));
    btnTestarCaixa->setEnabled(false);
    // The worker holds only a QPointer to the window and its own copy of the account, so it never
    // touches a widget directly.
    QPointer<TfrmCaixaEntrada> self(this);
    const TImapAccount a = *account;
    FWorker = QThread::create([self, a] {
        quillo::TImapSession session;
        QString text;
        bool ok = false;
        // Each step stops at the first failure and reports the session's error text: first the
        // login, then a read-only EXAMINE of INBOX, then the junk folder lookup, which only adds
        // to the message.
        if (!session.open(a)) {
            text = session.error();
        } else if (const auto box = session.examine(QStringLiteral("INBOX")); !box) {
            text = session.error();
        } else {
            ok = true;
            const auto junk = session.junkMailbox();
            text = QStringLiteral(
                       "Conectado: a caixa de entrada tem %1 mensagem(ns)%2. Nada é "
                       "alterado nela.")
                       .arg(box->exists)
                       .arg(junk ? QStringLiteral("; spam em \"%1\"").arg(*junk) : QString());
        }
        // The result is queued to the window's thread, where the widgets may be touched.
        QMetaObject::invokeMethod(
            self.data(),
            [self, ok, text] {
                if (!self) return;
                // The worker ends on its own and deletes itself: another test may start.
                self->FWorker = nullptr;
                self->lblCaixaInfo->setText(text);
                self->btnTestarCaixa->setEnabled(true);
                Q_EMIT self->testFinished(ok, text);
            },
            Qt::QueuedConnection);
    });
    // The thread deletes itself when it finishes, which also nulls the FWorker QPointer.
    connect(FWorker, &QThread::finished, FWorker, &QObject::deleteLater);
    FWorker->start();
}
