/*
 * Composes suggestions, questions, criticisms, complaints and support requests into one stored
 * message document per title. It shows that document's body, mails it through the SMTP settings,
 * and keeps a list of sent titles whose documents can be viewed, deleted or mailed again.
 * inicializar must run first, because it sets the folder and opens the list document; the adding,
 * sending and history commands do nothing before it. Each addition appends the text under its
 * kind's key and saves. Enviar and ReenviarSelecionado start a send, and mailSent finishes it
 * according to FSending.
 */
#include "SuggestionsScreen.h"

#include "Document.h"
#include "Exceptions.h"
#include "Globals.h"
#include "Identity.h"
#include "MailSettings.h"
#include "Questions.h"
#include "Routines.h"
#include "SmtpSettings.h"

#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using quillo::AppTitle;
using quillo::ExceptionHandler;
using quillo::FileVersionText;
using quillo::FixTrailingChar;
using quillo::Mail;
using quillo::SafeFileName;

namespace {

// Each element of the stored document (manager, section, header, key) folds under its opening
// line, down to its closing line, so a long message can be read block by block.
void ShowFolded(QTreeWidget& aTree, const QStringList& aLines) {
    static const QRegularExpression opening(
        QStringLiteral(R"(^\s*<(Manager|Section|Header|Key)\b[^>]*>\s*$)"));
    static const QRegularExpression closing(
        QStringLiteral(R"(^\s*</(Manager|Section|Header|key|Key)>\s*$)"));
    // The lines <Section a>, <Key b>, x, </Key>, </Section> give Section at the top level, with
    // Key under it, and x and </Key> under Key; </Section> goes back under Section. An opening
    // line joins its parent and then becomes the parent of what follows. A closing line sits
    // inside its element before that element closes, and a closing line with nothing open stays at
    // the top level.
    aTree.clear();
    QList<QTreeWidgetItem*> open;
    for (const QString& line : aLines) {
        auto* item = open.isEmpty() ? new QTreeWidgetItem(&aTree, {line})
                                    : new QTreeWidgetItem(open.last(), {line});
        if (opening.match(line).hasMatch())
            open.append(item);
        else if (!open.isEmpty() && closing.match(line).hasMatch())
            open.removeLast();
    }
    aTree.expandAll();
}

const QString kSection = QStringLiteral("Mensagem");
const QString kNone = QStringLiteral("None");
const QString kListSection = QStringLiteral("Mensagens enviadas");
const QString kNotYet = QStringLiteral("Ainda não inserido");
const QString kSentOk = QStringLiteral("Email enviado");
const QString kSentError = QStringLiteral("Erro ao enviar email.");

// Where each kind of text goes in the message: its key, its header and the line that opens
// each addition. Support requests sit with the suggestions.
struct Kind {
    QString item, key, header, opening;
};
const std::vector<Kind>& kinds() {
    // The items are in the order the combo box adds them, so the combo's index picks the kind in
    // AdicionarMensagem. Suggestions and support share a header but keep separate keys.
    static const std::vector<Kind> list{
        {QStringLiteral("Sugestão"), QStringLiteral("Sugestão"), QStringLiteral("Sugestões"),
         QStringLiteral("Sugestão:")},
        {QStringLiteral("Pergunta"), QStringLiteral("Pergunta"), QStringLiteral("Perguntas"),
         QStringLiteral("Pergunta:")},
        {QStringLiteral("Crítica"), QStringLiteral("Critica"), QStringLiteral("Críticas"),
         QStringLiteral("Critica:")},
        {QStringLiteral("Reclamação"), QStringLiteral("Reclamação"), QStringLiteral("Reclamações"),
         QStringLiteral("Reclamação:")},
        {QStringLiteral("Suporte"), QStringLiteral("Suporte"), QStringLiteral("Sugestões"),
         QStringLiteral("Suporte:")}};
    return list;
}

QStringList wrapped(const QStringList& aLines) {
    // The body goes out as preformatted text, both for Enviar's body view and for a resend.
    return QStringList{QStringLiteral("<pre>")} + aLines + QStringList{QStringLiteral("</pre>")};
}

// A message's document: the title names its file, made safe, so that no title writes
// outside the folder.
std::unique_ptr<TIniManager> messageDocument(const QString& aFolder, const QString& aTitle) {
    return std::make_unique<TIniManager>(aFolder, SafeFileName(aTitle.trimmed()),
                                         QStringLiteral(".Mess"));
}
}  // namespace

TfrmSugestoes::TfrmSugestoes(TSMTPConfig* aSmtp, QWidget* aParent)
    : TformBasic(aParent), FSmtp(aSmtp) {
    setObjectName(QStringLiteral("frmSugestoes"));
    setWindowTitle(QStringLiteral("Tervia System BR - Criticas, sugestões, etc."));
    setTitleText(QStringLiteral("Tervia System BR - Sugestões e afins..."));
    buildPages();
    // Without SMTP settings no result ever arrives, and Enviar returns before starting a send.
    if (FSmtp) connect(FSmtp, &TSMTPConfig::mailSent, this, &TfrmSugestoes::mailSent);
}

TfrmSugestoes::~TfrmSugestoes() = default;

void TfrmSugestoes::buildPages() {
    pgcSugestoes = new QTabWidget(body());
    auto* write = new QWidget;
    auto* form = new QFormLayout(write);
    edtUsuario = new QLineEdit;
    cbbTipo = new QComboBox;
    for (const Kind& k : kinds()) cbbTipo->addItem(k.item);
    cbbTipo->setCurrentText(QStringLiteral("Pergunta"));
    mmoTexto = new QPlainTextEdit;
    mmoTexto->setAccessibleName(QStringLiteral("Texto"));
    edtTituloRegistro = new QLineEdit;
    edtTituloMensagem = new QLineEdit;
    form->addRow(QStringLiteral("Nome do usuário"), edtUsuario);
    form->addRow(QStringLiteral("O que você quer enviar?"), cbbTipo);
    form->addRow(QStringLiteral("Texto"), mmoTexto);
    form->addRow(QStringLiteral("Titulo para registro"), edtTituloRegistro);
    form->addRow(QStringLiteral("Titulo da mensagem"), edtTituloMensagem);
    auto* buttons = new QHBoxLayout;
    btnAdicionar = new QPushButton(QStringLiteral("Adicionar a mensagem"));
    btnEnviar = new QPushButton(QStringLiteral("Enviar"));
    // Enviar is enabled once a first text has been added.
    btnEnviar->setEnabled(false);
    btnAtualizarUsuario = new QPushButton(QStringLiteral("Atualizar usuário"));
    lblStatus = new QLabel(kNotYet);
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnAdicionar, btnEnviar, btnAtualizarUsuario, lblStatus})
        buttons->addWidget(w);
    buttons->addStretch(1);
    form->addRow(buttons);
    pgcSugestoes->addTab(write, QStringLiteral("Sugestões, Perguntas, etc."));

    mmoCorpo = new QPlainTextEdit;
    mmoCorpo->setReadOnly(true);
    mmoCorpo->setAccessibleName(QStringLiteral("Corpo da mensagem"));
    pgcSugestoes->addTab(mmoCorpo, QStringLiteral("Ver corpo da mensagem a ser enviada"));

    auto* history = new QWidget;
    auto* row = new QHBoxLayout(history);
    lstHistorico = new QListWidget;
    lstHistorico->setAccessibleName(QStringLiteral("Mensagens enviadas"));
    lstHistorico->setContextMenuPolicy(Qt::CustomContextMenu);
    treHistorico = new QTreeWidget;
    treHistorico->setHeaderHidden(true);
    treHistorico->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    treHistorico->setAccessibleName(QStringLiteral("Mensagem selecionada"));
    row->addWidget(lstHistorico, 1);
    row->addWidget(treHistorico, 2);
    pgcSugestoes->addTab(history, QStringLiteral("Histórico de mensagens enviadas"));
    popHistorico = new QMenu(this);
    actExcluir = popHistorico->addAction(QStringLiteral("Excluir selecionado"));
    actReenviar = popHistorico->addAction(QStringLiteral("Reenviar selecionado"));
    bodyLayout()->addWidget(pgcSugestoes, 1);

    pnlOK = new QWidget(body());
    auto* ok = new QHBoxLayout(pnlOK);
    btnOK = new QPushButton(QStringLiteral("OK"));
    ok->addStretch(1);
    ok->addWidget(btnOK);
    bodyLayout()->addWidget(pnlOK);

    connect(btnAdicionar, &QPushButton::clicked, this, &TfrmSugestoes::AdicionarMensagem);
    connect(btnEnviar, &QPushButton::clicked, this, &TfrmSugestoes::Enviar);
    connect(btnAtualizarUsuario, &QPushButton::clicked, this, &TfrmSugestoes::AtualizarUsuario);
    connect(pgcSugestoes, &QTabWidget::currentChanged, this, [this](int aPage) {
        // Page 1 is the body view; it is rebuilt from the document each time it is shown.
        if (aPage == 1) RefreshBody();
    });
    connect(lstHistorico, &QListWidget::currentTextChanged, this, &TfrmSugestoes::ShowHistory);
    connect(lstHistorico, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // The request gives viewport coordinates, and the popup needs global ones.
        popHistorico->popup(lstHistorico->viewport()->mapToGlobal(p));
    });
    connect(actExcluir, &QAction::triggered, this, &TfrmSugestoes::ExcluirSelecionado);
    connect(actReenviar, &QAction::triggered, this, &TfrmSugestoes::ReenviarSelecionado);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        // Docked, the title strip's close box closes; a window of its own closes itself.
        if (isWindow())
            close();
        else
            frameTopBasic->btnCloseForm->click();
    });
}

void TfrmSugestoes::inicializar(const QString& aPath) {
    FPath = FixTrailingChar(aPath, u'/', true);
    FAdded = false;
    // The list of sent titles lives in its own document in the same folder as the messages.
    FArqs = std::make_unique<TIniManager>(FPath, QStringLiteral("MensagensEnviadas"),
                                          QStringLiteral(".ArqMess"));
    FInitiated = true;
    fillHistory();
    // The recipient comes from the mail settings. The sender's name and the copies come from the
    // SMTP settings when there are any.
    FTo = Mail().suggestionsAddress;
    if (FSmtp) {
        edtUsuario->setText(FSmtp->fields().Nome);
        FCC = FSmtp->fields().CC;
        FCCO = FSmtp->fields().CCO;
    }
}

QStringList TfrmSugestoes::sentTitles() const {
    if (!FArqs) return {};
    return FArqs->ReadMult(kListSection, QStringLiteral("Arqs"), kNone);
}

QString TfrmSugestoes::messageFileName() const {
    return FMensagem ? FMensagem->FileName() : QString();
}

void TfrmSugestoes::fillHistory() {
    lstHistorico->clear();
    lstHistorico->addItems(sentTitles());
    treHistorico->clear();
    FMessHistory.reset();
}

void TfrmSugestoes::CriarMess(const QString& aProject) {
    if (!FInitiated) return;
    const QString title = aProject.trimmed();
    // The open document is kept only when it already belongs to this title; otherwise a new one
    // opens, even when the title is already listed.
    if (!FMensagem || FMensagem->p_FileName() != SafeFileName(title))
        FMensagem = messageDocument(FPath, title);
    QStringList titles = sentTitles();
    // Titles are compared after trimming, so "Erro A " in the list and "Erro A" here count as one,
    // and nothing is added.
    for (const QString& t : titles)
        if (t.trimmed() == title) return;
    titles << title;
    FArqs->WriteMult(kListSection, QStringLiteral("Arqs"), titles, kNone);
    FArqs->Save(QStringLiteral("Mensagens enviadas"));
    lstHistorico->addItem(title);
}

void TfrmSugestoes::ShowPanel(bool aShow) {
    pnlOK->setVisible(aShow);
}

void TfrmSugestoes::Escrever(const QString& aKind, const QString& aText) {
    cbbTipo->setCurrentText(aKind);
    mmoTexto->setPlainText(aText);
    pgcSugestoes->setCurrentIndex(0);
}

void TfrmSugestoes::AdicionarMensagem() {
    if (!FInitiated) return;
    // Only the first addition to a message clears the body view, while its title is still
    // editable. Later additions go to the same document, because both titles are then locked.
    if (!edtTituloMensagem->isReadOnly()) mmoCorpo->clear();
    const QString title = edtTituloMensagem->text().trimmed();
    if (title.isEmpty()) return;
    CriarMess(title);
    if (edtTituloRegistro->text().trimmed().isEmpty()) edtTituloRegistro->setText(title);
    edtTituloMensagem->setText(title);
    edtTituloMensagem->setReadOnly(true);
    edtTituloRegistro->setReadOnly(true);

    // An index of -1, meaning no current item, falls back to the first kind.
    const Kind& kind = kinds().at(std::max(0, cbbTipo->currentIndex()));
    QStringList lines = FMensagem->ReadMult(kSection, kind.key, kind.header);
    // The kind's earlier text is read back and the new text appended after its opening line. Two
    // questions leave "Pergunta:", the first text, "Pergunta:" and the second text under the
    // Pergunta key.
    lines << kind.opening << mmoTexto->toPlainText().split(u'\n');
    FMensagem->WriteMult(kSection, kind.key, lines, kind.header);
    FMensagem->Save(QStringLiteral("Mensagem enviada"));
    // The application, version and user name are written after the first save, then saved again
    // under the message title.
    FMensagem->WriteKey(kSection, QStringLiteral("App"), AppTitle, ktString, kNone);
    FMensagem->WriteKey(kSection, QStringLiteral("Versão"), FileVersionText(), ktString, kNone);
    FMensagem->WriteKey(kSection, QStringLiteral("Usuário"), edtUsuario->text(), ktString, kNone);
    FMensagem->Save(title);
    RefreshBody();

    mmoTexto->clear();
    FAdded = true;
    lblStatus->setText(QStringLiteral("Adicionado"));
    // The status returns to its idle text after one second.
    QTimer::singleShot(1000, this, [this] { lblStatus->setText(kNotYet); });
    btnEnviar->setEnabled(true);
}

void TfrmSugestoes::RefreshBody() {
    if (FMensagem) mmoCorpo->setPlainText(wrapped(FMensagem->p_Body()).join(u'\n'));
}

bool TfrmSugestoes::identityConfigured() {
    // An e-mail still equal to the program's contact address means the sender was not configured,
    // so nothing is sent.
    if (FSmtp->fields().EMail != Mail().contactAddress) return true;
    Questions::Inform(
        this, windowTitle(),
        QStringLiteral(
            "Por favor! Configure o feedback na página SMTPConfig. Mensagem não enviada."));
    return false;
}

bool TfrmSugestoes::startSending(Sending aWhat, const QString& aSubject, const QStringList& aBody) {
    FEmail = FSmtp->fields().EMail;
    // The mail goes on the worker of the SMTP settings; the window stays free meanwhile.
    if (!FSmtp->StartSendMail(aSubject, aBody, FEmail, FTo, FCC, FCCO, 0, true, nullptr)) {
        Questions::Inform(this, windowTitle(), kSentError);
        return false;
    }
    // FSending is set only once the send has started. On failure nothing changes, and the user is
    // told at once.
    FSending = aWhat;
    btnEnviar->setEnabled(false);
    lblStatus->setText(QStringLiteral("Enviando..."));
    return true;
}

void TfrmSugestoes::Enviar() {
    if (!FInitiated || sending()) return;
    // Sending with nothing added first adds the current text. With no message title nothing is
    // added, and without a document the send stops.
    if (!FAdded) AdicionarMensagem();
    if (!FSmtp || !FMensagem) return;
    if (!identityConfigured()) return;
    // The body is rebuilt so that the mail carries the document as saved.
    RefreshBody();
    startSending(Sending::Message, edtTituloMensagem->text().trimmed(),
                 mmoCorpo->toPlainText().split(u'\n'));
}

void TfrmSugestoes::mailSent(bool aOk, const QString& aError) {
    // exchange clears the state, so each started send is handled once.
    const Sending what = std::exchange(FSending, Sending::None);
    if (what == Sending::None) return;  // a mail of another window
    lblStatus->setText(kNotYet);
    if (!aOk) {
        ExceptionHandler().set_iLogString(QStringLiteral("Sugestões: ") + kSentError + u' ' +
                                          aError);
        // Only a failed new message enables Enviar again for another try.
        if (what == Sending::Message) btnEnviar->setEnabled(true);
        Questions::Inform(this, windowTitle(), kSentError);
        return;
    }
    if (what == Sending::Message) {
        // On success both titles are unlocked and cleared and the document is dropped. The next
        // addition therefore starts a new message and clears the body view.
        for (QLineEdit* e : {edtTituloMensagem, edtTituloRegistro}) {
            e->setReadOnly(false);
            e->clear();
        }
        btnEnviar->setEnabled(false);
        FMensagem.reset();
        FAdded = false;
    }
    Questions::Inform(this, windowTitle(), kSentOk);
}

void TfrmSugestoes::AtualizarUsuario() {
    if (FSmtp) edtUsuario->setText(FSmtp->fields().Nome);
}

void TfrmSugestoes::ShowHistory(const QString& aTitle) {
    // Clearing the list reports an empty current text, and nothing is opened then.
    if (!FInitiated || aTitle.isEmpty()) return;
    FMessHistory = messageDocument(FPath, aTitle);
    ShowFolded(*treHistorico, FMessHistory->p_Body());
}

QString TfrmSugestoes::historyText() const {
    return FMessHistory ? FMessHistory->p_Body().join(u'\n') : QString();
}

void TfrmSugestoes::ExcluirSelecionado() {
    if (!FMessHistory) return;
    const QString file = FMessHistory->FileName();
    if (QFile::exists(file)) QFile::remove(file);
    // The list's current title is removed, or the document's description when nothing is selected.
    // Every stored title equal to it after trimming goes.
    const QString title =
        lstHistorico->currentItem() ? lstHistorico->currentItem()->text() : FMessHistory->p_Desc();
    QStringList titles = sentTitles();
    titles.removeIf([&](const QString& t) { return t.trimmed() == title.trimmed(); });
    FArqs->WriteMult(kListSection, QStringLiteral("Arqs"), titles, kNone);
    FArqs->Save(QStringLiteral("Mensagens enviadas"));
    // The message being written is dropped when it is the deleted file, so a later addition starts
    // a new document.
    if (FMensagem && FMensagem->FileName() == file) FMensagem.reset();
    // Rebuilding the list also clears the tree and closes the viewed document.
    fillHistory();
}

void TfrmSugestoes::ReenviarSelecionado() {
    if (!FMessHistory || !FSmtp || sending() || !identityConfigured()) return;
    // The subject is the stored document's description. The body is its stored lines in the same
    // pre wrapper that Enviar sends.
    startSending(Sending::Resend, FMessHistory->p_Desc(), wrapped(historyText().split(u'\n')));
}
