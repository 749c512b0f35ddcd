/*
 * Builds the wizard's page widgets and the start-up password dialog. The terms page reports
 * through termsChanged whether its two boxes say yes. The user page collects the user's identity
 * and a sending mail account, fills server fields from presets, and runs an asynchronous test
 * through the shared TSMTPConfig, whose answer sets testPassed. The password page compares its two
 * entries on every keystroke and mirrors a matching one into the global WizardPassword. The final
 * page stacks a thanks sheet and a feedback sheet chosen by object name, and the start dialog
 * checks typed text against a stored secret with a limit on tries.
 */
#include "WizardPages.h"

#include "Globals.h"
#include "MailSettings.h"
#include "Questions.h"
#include "ScreenFit.h"
#include "Secrets.h"
#include "SmtpPresets.h"
#include "SmtpSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

using quillo::FittedSize;
using quillo::Folders;
using quillo::Mail;
using quillo::WizardPassword;

namespace quillo {
// Holds the password page's entry while both of its fields match, and an empty string otherwise,
// as set by TfrmPassPage::Compare.
QString WizardPassword;
}  // namespace quillo

TfrmWelcomePage::TfrmWelcomePage(QWidget* aParent) : QWidget(aParent) {
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("<h1>Bem Vindo</h1>"), this);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    auto* text = new QLabel(
        QStringLiteral("Em poucos passos o programa fica pronto: os termos de uso, os seus dados, "
                       "a conta de e-mail que envia os lembretes e, se quiser, uma senha."),
        this);
    text->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(text);
    column->addStretch(1);
}

TfrmTermsPage::TfrmTermsPage(QWidget* aParent) : QWidget(aParent) {
    auto* column = new QVBoxLayout(this);
    auto* terms = new QTextBrowser(this);
    terms->setHtml(
        QStringLiteral("<h3>Termos de uso e privacidade</h3>"
                       "<p>Os seus dados (coisas, pessoas, empréstimos, anotações) ficam somente "
                       "neste computador, em arquivos de "
                       "texto na sua pasta de documentos.</p>"
                       "<p>O programa envia e-mails de cobrança e lembretes apenas pela conta que "
                       "você escolher, e só às pessoas "
                       "que você cadastrar. Relatórios de falha e sugestões são enviados somente "
                       "quando você pedir.</p>"
                       "<p>As informações de SMTP não são coletadas pela Tervia.</p>"));
    chkAceito = new QCheckBox(QStringLiteral("Aceito"), this);
    chkNaoAceito = new QCheckBox(QStringLiteral("Não aceito"), this);
    column->addWidget(terms, 1);
    column->addWidget(chkAceito);
    column->addWidget(chkNaoAceito);
    // Either box may be unticked again, which leaves the question unanswered; an exclusive
    // button group would forbid that.
    connect(chkAceito, &QCheckBox::toggled, this, [this](bool aOn) {
        if (aOn) chkNaoAceito->setChecked(false);
        Q_EMIT termsChanged(termsAccepted());
    });
    // Ticking "Não aceito" while "Aceito" is on unticks "Aceito", whose handler emits
    // termsChanged(false) first; this handler then emits it again.
    connect(chkNaoAceito, &QCheckBox::toggled, this, [this](bool aOn) {
        if (aOn) chkAceito->setChecked(false);
        Q_EMIT termsChanged(termsAccepted());
    });
}

bool TfrmTermsPage::termsAccepted() const {
    return chkAceito->isChecked();
}

// False only while both boxes are empty; WizardFlow keeps Avançar disabled then.
bool TfrmTermsPage::termsAnswered() const {
    return chkAceito->isChecked() || chkNaoAceito->isChecked();
}

TfrmUserPage::TfrmUserPage(TSMTPConfig& aSmtp, QWidget* aParent) : QWidget(aParent), FSmtp(aSmtp) {
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtNome = new QLineEdit(this);
    edtNome->setToolTip(QStringLiteral("Nome completo"));
    edtEmail = new QLineEdit(this);
    edtEmail->setToolTip(QStringLiteral("email válido"));
    edtEmpresa = new QLineEdit(this);
    edtEmpresa->setToolTip(QStringLiteral("Empresa (CASA se não aplicável)"));
    edtUserName = new QLineEdit(this);
    edtUserName->setToolTip(QStringLiteral("Nome de usuário"));
    form->addRow(QStringLiteral("Nome"), edtNome);
    form->addRow(QStringLiteral("email"), edtEmail);
    form->addRow(QStringLiteral("empresa"), edtEmpresa);
    form->addRow(QStringLiteral("UserName"), edtUserName);
    column->addLayout(form);

    auto* mail =
        new QGroupBox(QStringLiteral("Usar este e-Mail para enviar minhas mensagens"), this);
    auto* mailForm = new QFormLayout(mail);
    cbbPreset = new QComboBox(mail);
    const QStringList presetItems = quillo::SmtpPresetItems(
        QStringLiteral("Por favor escolha seu email de envio antes de validar o email"));
    cbbPreset->addItems(presetItems);
    // The combo starts on the entry at quillo::kPromptPresetIndex; the activated signal, not this
    // setCurrentIndex, is what fills the fields.
    cbbPreset->setCurrentIndex(quillo::kPromptPresetIndex);
    edtHost = new QLineEdit(mail);
    edtHost->setToolTip(QStringLiteral("Host (ex.: ") + Mail().relayHost + u')');
    edtSMTPUserName = new QLineEdit(mail);
    edtPorta = new QLineEdit(mail);
    edtPorta->setToolTip(QStringLiteral("Porta (26)"));
    edtSenha = new QLineEdit(mail);
    edtSenha->setEchoMode(QLineEdit::Password);
    chkSemSenha = new QCheckBox(QStringLiteral("O servidor não pede senha"), mail);
    chkPersonalizado = new QCheckBox(QStringLiteral("Personalizado"), mail);
    // The user cannot tick Personalizado, since it ignores the mouse and takes no focus; HostLeft
    // sets it from the host field and a failed test clears it.
    chkPersonalizado->setAttribute(Qt::WA_TransparentForMouseEvents);
    chkPersonalizado->setFocusPolicy(Qt::NoFocus);
    lnkNota = new QPushButton(mail);
    lnkNota->setFlat(true);
    lnkNota->setObjectName(QStringLiteral("link"));
    // Shown only after a preset with its own conditions is chosen.
    lnkNota->hide();
    btnTestar = new QPushButton(QStringLiteral("Testar SMTP"), mail);
    lblTeste = new QLabel(mail);
    lblTeste->setWordWrap(true);
    mailForm->addRow(cbbPreset);
    mailForm->addRow(QStringLiteral("Host"), edtHost);
    mailForm->addRow(QStringLiteral("SMTPUserName"), edtSMTPUserName);
    mailForm->addRow(QStringLiteral("Porta"), edtPorta);
    mailForm->addRow(QStringLiteral("Senha"), edtSenha);
    mailForm->addRow(chkSemSenha);
    mailForm->addRow(chkPersonalizado);
    mailForm->addRow(lnkNota);
    mailForm->addRow(btnTestar);
    mailForm->addRow(lblTeste);
    column->addWidget(mail);
    column->addWidget(
        new QLabel(QStringLiteral("As informações de SMTP não são coletadas pela Tervia"), this));
    chkProteger = new QCheckBox(QStringLiteral("Proteger este app com senha"), this);
    column->addWidget(chkProteger);
    column->addStretch(1);

    // Leaving the email or host field runs EmailLeft or HostLeft through eventFilter.
    edtEmail->installEventFilter(this);
    edtHost->installEventFilter(this);
    // textEdited fires on the user's typing but not on setText, so a login filled in by EmailLeft
    // does not set the flag through this handler.
    connect(edtUserName, &QLineEdit::textEdited, this, [this] { FLoginTyped = true; });
    connect(cbbPreset, &QComboBox::activated, this, &TfrmUserPage::ChoosePreset);
    connect(btnTestar, &QPushButton::clicked, this, &TfrmUserPage::TestarSMTP);
    // An account without a password needs no user name either, so both fields are disabled.
    connect(chkSemSenha, &QCheckBox::toggled, this, [this](bool aNone) {
        edtSenha->setEnabled(!aNone);
        edtSMTPUserName->setEnabled(!aNone);
    });
    connect(&FSmtp, &TSMTPConfig::testFinished, this, [this](bool aOk) {
        if (FTesting) testDone(aOk);  // only the test this page started
    });
    // The link's text, the preset's note, is turned into a help file name by
    // SmtpConditionsHelpPage and opened under the share folder's help/ directory.
    connect(lnkNota, &QPushButton::clicked, this, [this] {
        // The help pages ship with the program's data.
        QDesktopServices::openUrl(
            QUrl::fromLocalFile(Folders().ShareFolder + QStringLiteral("help/") +
                                quillo::SmtpConditionsHelpPage(lnkNota->text())));
    });
}

// Only watches focus loss; the event is passed on unchanged, so the fields still lose focus
// normally.
bool TfrmUserPage::eventFilter(QObject* aWatched, QEvent* aEvent) {
    if (aEvent->type() == QEvent::FocusOut) {
        if (aWatched == edtEmail) EmailLeft();
        if (aWatched == edtHost) HostLeft();
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

void TfrmUserPage::EmailLeft() {
    const QString login = edtEmail->text().section(u'@', 0, 0);
    // A differing UserName is overwritten even when typed by hand; an empty part before '@' clears
    // it and marks the login as not typed.
    if (login != edtUserName->text()) {
        edtUserName->setText(login);
        FLoginTyped = !login.isEmpty();
    }
}

void TfrmUserPage::HostLeft() {
    // Any host text marks the account as custom; clearing the host unmarks it.
    chkPersonalizado->setChecked(!edtHost->text().isEmpty());
}

QString TfrmUserPage::nome() const {
    return edtNome->text();
}
QString TfrmUserPage::email() const {
    return edtEmail->text();
}
QString TfrmUserPage::empresa() const {
    return edtEmpresa->text();
}
QString TfrmUserPage::login() const {
    return edtUserName->text();
}
bool TfrmUserPage::protectWithPassword() const {
    return chkProteger->isChecked();
}

// Server fields reach the config only for a custom account whose test passed, and credentials are
// skipped when the server asks no password; identity fields are copied in every case before
// Aceitar.
void TfrmUserPage::ApplyToSmtp() {
    TSMTPConfig::Fields& f = FSmtp.fields();
    if (chkPersonalizado->isChecked() && FTestPassed) {
        f.Host = edtHost->text();
        f.Porta = edtPorta->text();
        if (!chkSemSenha->isChecked()) {
            f.Username = edtSMTPUserName->text();
            f.Senha = edtSenha->text();
        }
    }
    f.Nome = edtNome->text();
    f.Empresa = edtEmpresa->text();
    f.EMail = edtEmail->text();
    FSmtp.Aceitar();
}

void TfrmUserPage::ChoosePreset(int aIndex) {
    // An index with no preset leaves the fields as they are.
    const quillo::SmtpPreset* preset = quillo::SmtpPresetAt(aIndex);
    if (!preset) return;
    FSmtp.selectPreset(aIndex);
    // The edits are cleared first so nothing from a previous choice survives; only host and port
    // come from the preset, except for the relay, whose user and password are filled in and
    // applied at once.
    for (QLineEdit* e : {edtHost, edtSMTPUserName, edtPorta, edtSenha}) e->clear();
    const TSMTPConfig::Fields& f = FSmtp.fields();
    edtHost->setText(f.Host);
    edtPorta->setText(f.Porta);
    if (preset->relay) {  // the maker's relay comes whole
        edtSMTPUserName->setText(f.Username);
        edtSenha->setText(f.Senha);
        ApplyToSmtp();
    }
    // The wizard warns about a service's own conditions; the relay's limits are the maker's.
    const char* note = preset->relay ? nullptr : preset->conditions;
    lnkNota->setVisible(note != nullptr);
    if (note) lnkNota->setText(QString::fromUtf8(note));
    // A preset with a host makes HostLeft tick Personalizado.
    HostLeft();
}

// True only for a ticked Personalizado whose host is the user's own: with no preset or the custom
// entry, any host; with a service preset, a host that differs from the service's, compared trimmed
// and ignoring letter case. A service preset without a host gives false.
bool TfrmUserPage::isCustomAccount() const {
    if (!chkPersonalizado->isChecked()) return false;
    const int index = cbbPreset->currentIndex();
    const quillo::SmtpPreset* preset = quillo::SmtpPresetAt(index);
    // No service, or a custom one: a typed server is the user's own. A server typed over a
    // service's own (the relay's included) is the user's own too.
    if (!preset || index == quillo::kCustomPresetIndex) return true;
    return preset->host &&
           edtHost->text().trimmed().compare(Mail().*(preset->host), Qt::CaseInsensitive) != 0;
}

// Lists the labels of required fields that are blank after trimming, in form order; server fields
// count only for a custom account, and user name and password only when the server asks a
// password. Example: Personalizado and Sem senha ticked with Porta blank adds "Porta" after any
// blank identity fields.
QStringList TfrmUserPage::missingFields() const {
    QStringList missing;
    const auto need = [&](const QLineEdit* aEdit, const char* aName) {
        if (aEdit->text().trimmed().isEmpty()) missing << QString::fromUtf8(aName);
    };
    need(edtNome, "Nome");
    need(edtEmail, "email");
    need(edtEmpresa, "empresa");
    need(edtUserName, "UserName");
    if (chkPersonalizado->isChecked()) {
        need(edtHost, "Host");
        if (!chkSemSenha->isChecked()) need(edtSMTPUserName, "SMTPUserName");
        need(edtPorta, "Porta");
        if (!chkSemSenha->isChecked()) need(edtSenha, "Senha");
    }
    return missing;
}

bool TfrmUserPage::TestarSMTP() {
    // Incomplete fields stop the test with a message and return false; true means a test was
    // started, not that it passed.
    if (const QStringList missing = missingFields(); !missing.isEmpty()) {
        Questions::Inform(this, QStringLiteral("Testar SMTP"),
                          QStringLiteral("Informações incompletas... Preencha: ") +
                              missing.join(QStringLiteral(", ")));
        return false;
    }
    // Works on a copy of the config's fields, handed over whole by Aceitar(f) before the test
    // starts.
    TSMTPConfig::Fields f = FSmtp.fields();
    f.Nome = edtNome->text();
    f.Empresa = edtEmpresa->text();
    f.EMail = edtEmail->text();
    f.Host = edtHost->text();
    f.Username = edtSMTPUserName->text();
    f.Porta = edtPorta->text();
    f.Senha = edtSenha->text();
    // SemSenha stays false unless the account is custom.
    f.SemSenha = false;
    if (isCustomAccount()) {
        // Stored and shown as the user's own account: its quotas, its security, and every
        // mail From the user's address, never the maker's relay's.
        const quillo::SmtpPreset* chosen = quillo::SmtpPresetAt(cbbPreset->currentIndex());
        // When the chosen preset is a service with a host, its security is kept; otherwise (no
        // preset, the relay, a preset without a host) it is derived from the port.
        f.Seguranca = chosen && !chosen->relay && chosen->host
                          ? chosen->security
                          : quillo::SmtpSecurityForPort(edtPorta->text().trimmed().toInt());
        f.SMTPTypeIndex = quillo::kCustomPresetIndex;
        f.SemSenha = chkSemSenha->isChecked();
        if (f.SemSenha) {
            f.Username.clear();
            f.Senha.clear();
        }
    } else if (quillo::SmtpPresetAt(cbbPreset->currentIndex())) {
        f.SMTPTypeIndex = cbbPreset->currentIndex();
    }
    FSmtp.Aceitar(f);
    // The page waits for the answer with its test button off; "Avançar" meanwhile finds
    // the test not passed.
    FTestPassed = false;
    FTesting = true;
    btnTestar->setEnabled(false);
    lblTeste->setText(QStringLiteral("Enviando mensagem de teste para %1...").arg(f.EMail));
    // The answer arrives later through testFinished and is handled by testDone while FTesting is
    // set.
    FSmtp.TestarEnvio();
    return true;
}

// Success records the pass and names the address the test mail went to.
void TfrmUserPage::testDone(bool aOk) {
    FTesting = false;
    btnTestar->setEnabled(true);
    if (aOk) {
        lblTeste->setText(QStringLiteral("Mensagem enviada para: ") + FSmtp.fields().EMail);
        FTestPassed = true;
        Q_EMIT smtpTested(true);
        return;
    }
    // The reason is the last line of the config's info log, or "dados incompletos" when the log is
    // empty.
    const QString why =
        FSmtp.mmoInfo().isEmpty() ? QStringLiteral("dados incompletos") : FSmtp.mmoInfo().last();
    lblTeste->setText(QStringLiteral("O teste falhou: ") + why);
    // A failed test drops the custom mark, so ApplyToSmtp will not copy the typed server.
    chkPersonalizado->setChecked(false);
    // Answering no leaves the test failed, and the user page cannot be accepted until a new test
    // passes.
    if (!Questions::AskYesNo(
            this, QStringLiteral("Testar SMTP"),
            QStringLiteral("O teste falhou... retornar configurações padrão???"))) {
        FTestPassed = false;
        Q_EMIT smtpTested(false);
        return;
    }
    // Answering yes falls back to preset 0 with port 26 and counts as passed, so the user can go
    // on with that account.
    for (QLineEdit* e : {edtHost, edtSMTPUserName, edtPorta, edtSenha}) e->clear();
    FSmtp.selectPreset(0);
    FSmtp.fields().Porta = QStringLiteral("26");
    FSmtp.Aceitar();
    FTestPassed = true;
    Q_EMIT smtpTested(true);
}

TfrmPassPage::TfrmPassPage(QWidget* aParent) : QWidget(aParent) {
    auto* column = new QVBoxLayout(this);
    column->addWidget(
        new QLabel(QStringLiteral("Quero proteger este aplicativo com uma senha"), this));
    auto* form = new QFormLayout;
    edtSenha = new QLineEdit(this);
    edtSenha->setEchoMode(QLineEdit::Password);
    edtConfirmacao = new QLineEdit(this);
    edtConfirmacao->setEchoMode(QLineEdit::Password);
    lblMatch = new QLabel(QStringLiteral("✔"), this);
    lblMatch->setObjectName(QStringLiteral("lblMatch"));
    lblMatch->hide();
    form->addRow(QStringLiteral("Senha"), edtSenha);
    form->addRow(QStringLiteral("Confirmação de senha"), edtConfirmacao);
    form->addRow(lblMatch);
    column->addLayout(form);
    column->addWidget(new QLabel(
        QStringLiteral("Recomendo que você anote esta senha em algum lugar reservado"), this));
    column->addWidget(
        new QLabel(QStringLiteral("Sem ela não será possível acessar o aplicativo."), this));
    column->addStretch(1);
    // Either field changing re-runs Compare, so the tick and WizardPassword follow every
    // keystroke.
    connect(edtConfirmacao, &QLineEdit::textChanged, this, &TfrmPassPage::Compare);
    connect(edtSenha, &QLineEdit::textChanged, this, &TfrmPassPage::Compare);
}

bool TfrmPassPage::passwordsMatch() const {
    // Empty entries never match, even when both are empty.
    return !edtSenha->text().isEmpty() && edtSenha->text() == edtConfirmacao->text();
}

QString TfrmPassPage::password() const {
    return edtSenha->text();
}

void TfrmPassPage::Compare() {
    const bool same = passwordsMatch();
    lblMatch->setVisible(same);
    // WizardPassword is cleared as soon as the entries differ.
    WizardPassword = same ? edtSenha->text() : QString();
}

// Two sheets in a stack: the thanks text first, then the feedback box whose Enviar button
// WizardFlow connects to its feedback hook.
TfrmFinalPage::TfrmFinalPage(QWidget* aParent) : QWidget(aParent) {
    auto* column = new QVBoxLayout(this);
    pgcFinal = new QStackedWidget(this);
    auto* thanks = new QLabel(
        QStringLiteral(
            "<h2>Agradecemos a confiança em nossos produtos.</h2><p></p><h2>Enjoy!</h2>"
            "<p><b>Próximo passo:</b> em \"Começe aqui\", clique em \"Não sou registrado\" "
            "para registrar o seu login; depois entre com ele para cadastrar suas coisas e "
            "emprestar.</p>"),
        pgcFinal);
    thanks->setWordWrap(true);
    // ShowSheet finds sheets by these object names, the same strings WizardFlow passes.
    thanks->setObjectName(QStringLiteral("Obrigado!"));
    auto* sorry = new QWidget(pgcFinal);
    sorry->setObjectName(QStringLiteral("Que pena!"));
    auto* sorryLayout = new QVBoxLayout(sorry);
    auto* why = new QLabel(
        QStringLiteral("Que pena! Conte-nos por que decidiu não instalar: a sua opinião nos ajuda "
                       "a melhorar."),
        sorry);
    why->setWordWrap(true);
    mmoRetorno = new QPlainTextEdit(sorry);
    mmoRetorno->setPlainText(QStringLiteral(
        "[Retorno de não instalação}]\nPor favor!\nescreva abaixo desta linha... obrigado\n"));
    btnEnviar = new QPushButton(QStringLiteral("Enviar"), sorry);
    btnEnviar->setToolTip(QStringLiteral("Enviar este retorno pela página de sugestões"));
    sorryLayout->addWidget(why);
    sorryLayout->addWidget(mmoRetorno, 1);
    sorryLayout->addWidget(btnEnviar, 0, Qt::AlignLeft);
    pgcFinal->addWidget(thanks);
    pgcFinal->addWidget(sorry);
    column->addWidget(pgcFinal);
}

void TfrmFinalPage::ShowSheet(const QString& aSheet) {
    // An unknown name leaves the current sheet shown; if two sheets shared a name, the last match
    // would win.
    for (int i = 0; i < pgcFinal->count(); ++i)
        if (pgcFinal->widget(i)->objectName() == aSheet) pgcFinal->setCurrentIndex(i);
}

QString TfrmFinalPage::sheet() const {
    // The constructor adds two sheets, so currentWidget is not null here.
    return pgcFinal->currentWidget()->objectName();
}

// Keeps the stored secret for Entrar; the window title is also the caption measured below.
TfrmStartPassword::TfrmStartPassword(const QString& aStored, QWidget* aParent)
    : QDialog(aParent), FStored(aStored) {
    setWindowTitle(QStringLiteral("Este app usa senha para acesso"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("Por favor digite a senha de acesso"), this));
    lblTentativas = new QLabel(QStringLiteral("0"), this);
    auto* tries = new QHBoxLayout;
    tries->addWidget(new QLabel(QStringLiteral("Tentativas:"), this));
    tries->addWidget(lblTentativas, 1);
    edtSenha = new QLineEdit(this);
    edtSenha->setEchoMode(QLineEdit::Password);
    edtSenha->setToolTip(QStringLiteral("Digite sua senha aqui"));
    btnEntrar = new QPushButton(QStringLiteral("&Entrar"), this);
    // Default button, so Enter in the password field presses Entrar.
    btnEntrar->setDefault(true);
    column->addLayout(tries);
    column->addWidget(edtSenha);
    column->addWidget(btnEntrar);
    connect(btnEntrar, &QPushButton::clicked, this, &TfrmStartPassword::Entrar);
    // Wide enough that the desktop's title bar shows the whole caption beside its buttons.
    QFont title = font();
    title.setBold(true);
    // Example: a caption 300 pixels wide in bold gives 460; anything under 380 is raised to 380
    // before the size goes through FittedSize.
    const int captionWidth = QFontMetrics(title).horizontalAdvance(windowTitle()) + 160;
    resize(FittedSize(this, QSize(std::max(380, captionWidth), sizeHint().height())));
}

void TfrmStartPassword::Entrar() {
    // A match sets FGranted and closes the dialog accepted.
    if (quillo::SecretMatches(FStored, edtSenha->text())) {
        FGranted = true;
        accept();
        return;
    }
    // Each miss shows the count and clears the entry; the fourth miss closes the dialog rejected,
    // with FGranted still false.
    ++FTries;
    lblTentativas->setText(QString::number(FTries));
    edtSenha->clear();
    if (FTries >= 4) reject();
}
