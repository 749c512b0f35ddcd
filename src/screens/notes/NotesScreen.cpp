/*
 * Implements the notes half of TfrmNotes and the window's construction. The constructor builds the
 * notes pages and the to-do pages into pgcMain, in that order, so tab 0 is notes and tab 1 is the
 * to-do list. Inicializar must come first: until it runs, FInitiated is false and the note actions
 * return without effect. Each note is a header, named by its title, in the "Notas" section of a
 * TIniManager document. The header holds the keys Project and Usuario and the multi-line key Nota.
 * Saving, deleting and listing all go through FNotes, and FillNotes rebuilds lstNotas from it.
 */
#include "NotesScreen.h"

#include "Document.h"
#include "Globals.h"
#include "Identity.h"
#include "Questions.h"
#include "Routines.h"
#include "SignInState.h"
#include "SmtpSettings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using quillo::AppTitle;
using quillo::Folders;
using quillo::SafeFileName;
using quillo::SignedInLogin;

namespace {
// Section of the notes document that holds one header per note title.
const QString kSection = QStringLiteral("Notas");
const QString kNotYet = QStringLiteral("Ainda não inserido");
const QString kInserted = QStringLiteral("Inserido.");
// How long "Inserido." and the check icon stay visible before the note form is reset.
constexpr int kResetDelayMs = 1000;
}  // namespace

TfrmNotes::TfrmNotes(TSMTPConfig* aSmtp, QWidget* aParent) : TformBasic(aParent), FSmtp(aSmtp) {
    setObjectName(QStringLiteral("frmNotes"));
    setWindowTitle(QStringLiteral("Anotações"));
    setTitleText(QStringLiteral("Tervia System BR - Anotações e ToDo List"));
    pgcMain = new QTabWidget(body());
    pgcMain->setAccessibleName(QStringLiteral("Anotações e ToDo List"));
    buildNotesPages();
    buildTodoPages();
    bodyLayout()->addWidget(pgcMain, 1);
    btnOK = new QPushButton(QStringLiteral("OK"), body());
    bodyLayout()->addWidget(btnOK, 0, Qt::AlignRight);
    // OK clicks the frame's close button, so closing follows the same path as the title bar.
    connect(btnOK, &QPushButton::clicked, frameTopBasic->btnCloseForm, &QToolButton::click);
}

TfrmNotes::~TfrmNotes() = default;

void TfrmNotes::buildNotesPages() {
    pgcNotas = new QTabWidget;
    pgcMain->addTab(pgcNotas, QStringLiteral("Anotações"));

    auto* create = new QWidget;
    auto* form = new QFormLayout(create);
    edtProjeto = new QLineEdit;
    edtUsuario = new QLineEdit;
    edtTitulo = new QLineEdit;
    mmoNota = new QPlainTextEdit;
    form->addRow(QStringLiteral("Projeto"), edtProjeto);
    form->addRow(QStringLiteral("Usuário"), edtUsuario);
    form->addRow(QStringLiteral("Título"), edtTitulo);
    form->addRow(QStringLiteral("Anotação"), mmoNota);
    mmoNota->setAccessibleName(QStringLiteral("Anotação"));
    auto* buttons = new QHBoxLayout;
    btnAdicionar = new QPushButton(QStringLiteral("Adicionar"));
    btnLimpar = new QPushButton(QStringLiteral("Limpar"));
    btnAtualizarUsuario = new QPushButton(QStringLiteral("Atualizar usuário"));
    imgCheck = new QLabel;
    imgCheck->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16));
    imgCheck->setAccessibleName(QStringLiteral("Inserido"));
    imgCheck->hide();
    lblStatus = new QLabel(kNotYet);
    for (QWidget* w : std::initializer_list<QWidget*>{btnAdicionar, btnLimpar, btnAtualizarUsuario,
                                                      imgCheck, lblStatus})
        buttons->addWidget(w);
    buttons->addStretch(1);
    form->addRow(buttons);
    pgcNotas->addTab(create, QStringLiteral("Criar anotação"));

    auto* list = new QWidget;
    auto* row = new QHBoxLayout(list);
    lstNotas = new QListWidget;
    lstNotas->setAccessibleName(QStringLiteral("Lista de anotações"));
    // The context menu is shown by the lambda below, at the click point mapped from viewport to
    // screen coordinates.
    lstNotas->setContextMenuPolicy(Qt::CustomContextMenu);
    mmoViewer = new QPlainTextEdit;
    mmoViewer->setReadOnly(true);
    mmoViewer->setAccessibleName(QStringLiteral("Anotação selecionada"));
    row->addWidget(lstNotas, 1);
    row->addWidget(mmoViewer, 2);
    pgcNotas->addTab(list, QStringLiteral("Lista de anotações"));
    popNotas = new QMenu(this);
    actEditarNota = popNotas->addAction(QStringLiteral("Editar anotação selecionada"));
    actApagarNota = popNotas->addAction(QStringLiteral("Apagar anotação selecionada"));

    connect(btnAdicionar, &QPushButton::clicked, this, &TfrmNotes::AdicionarNota);
    connect(btnLimpar, &QPushButton::clicked, this, &TfrmNotes::LimparNota);
    connect(btnAtualizarUsuario, &QPushButton::clicked, this, &TfrmNotes::AtualizarUsuario);
    // currentTextChanged also fires with an empty text when the list is cleared. NoteLines then
    // returns nothing and the viewer empties.
    connect(lstNotas, &QListWidget::currentTextChanged, this, &TfrmNotes::ShowNote);
    connect(lstNotas, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popNotas->popup(lstNotas->viewport()->mapToGlobal(p)); });
    connect(actEditarNota, &QAction::triggered, this, &TfrmNotes::EditarNota);
    connect(actApagarNota, &QAction::triggered, this, &TfrmNotes::ApagarNota);
}

// Stores path, project and user, fills both pages' project and user fields, and opens
// "<project>.Notes" in aPath. It then loads the project's to-do file. LoadTodoFile empties FItems
// first, so an unreadable file leaves the list empty. Calling it again switches everything to the
// new project.
void TfrmNotes::Inicializar(const QString& aPath, const QString& aProject, const QString& aUser) {
    FPath = aPath;
    FProject = aProject;
    FUser = aUser;
    FInitiated = true;
    edtProjeto->setText(aProject);
    edtTodoProjeto->setText(aProject);
    edtUsuario->setText(aUser);
    edtTodoUsuario->setText(aUser);
    // A project named like a path must not reach outside the folder.
    FNotes = std::make_unique<TIniManager>(aPath, SafeFileName(aProject.trimmed()),
                                           QStringLiteral(".Notes"));
    FItems.clear();
    quillo::LoadTodoFile(quillo::TodoFileName(FPath, FProject), FItems);
    FillTodo();
    FillNotes();
}

void TfrmNotes::ShowItem(const QString& aItem) {
    // The comparison is case-sensitive, so "notas" selects the to-do tab.
    pgcMain->setCurrentIndex(aItem == QLatin1String("Notas") ? 0 : 1);
}

// Writes the form as note title: Project, Usuario and the Nota lines. It asks before replacing a
// note with the same title that is not marked deleted. After a visible pause it refreshes the list
// and clears the form.
void TfrmNotes::AdicionarNota() {
    if (!FInitiated) return;
    const QString title = edtTitulo->text();
    if (title.trimmed().isEmpty()) {
        Questions::Inform(this, windowTitle(),
                          QStringLiteral("O título da anotação é obrigatório"));
        return;
    }
    // Another note of this title would be lost without a word.
    if (FNotes->GetSection(kSection) && FNotes->p_Section()->GetHeader(title) &&
        !FNotes->p_Section()->p_Header()->p_deleted() &&
        !Questions::AskYesNo(
            this, windowTitle(),
            QStringLiteral("Já existe uma anotação com o título \"%1\". Substituí-la?").arg(title)))
        return;
    FNotes->WriteKey(kSection, QStringLiteral("Project"), edtProjeto->text(), ktString, title);
    FNotes->WriteKey(kSection, QStringLiteral("Usuario"), edtUsuario->text(), ktString, title);
    FNotes->WriteMult(kSection, QStringLiteral("Nota"), mmoNota->toPlainText().split(u'\n'), title);
    // ApagarNota calls DelHeader with true. Here it is called with false after the keys are
    // written, and FillNotes lists only headers whose p_deleted() is false.
    FNotes->p_Section()->DelHeader(title, false);
    FNotes->Save(QStringLiteral("Anotações de projeto"));
    lblStatus->setText(kInserted);
    imgCheck->show();
    // With this as context, the delayed reset is dropped if the window is destroyed first.
    QTimer::singleShot(kResetDelayMs, this, [this] {
        FillNotes();
        LimparNota();
        edtTitulo->setFocus();
    });
}

void TfrmNotes::LimparNota() {
    edtTitulo->clear();
    mmoNota->clear();
    lblStatus->setText(kNotYet);
    imgCheck->hide();
}

// FSmtp is a QPointer, so it is null when no config was given or the config is gone. In that case
// only the copy to the to-do user field happens.
void TfrmNotes::AtualizarUsuario() {
    if (FSmtp) edtUsuario->setText(FSmtp->fields().Nome);
    edtTodoUsuario->setText(edtUsuario->text());
}

void TfrmNotes::FillNotes() {
    if (!FInitiated) return;
    lstNotas->clear();
    mmoViewer->clear();
    if (!FNotes->GetSection(kSection)) return;
    QSet<QString> seen;
    for (const auto& h : FNotes->p_Section()->headers()) {
        if (h->p_deleted()) continue;
        const QString key = h->p_Nome().toUpper();
        if (seen.contains(key)) continue;
        seen.insert(key);
        lstNotas->addItem(h->p_Nome());
    }
}

QStringList TfrmNotes::NoteLines(const QString& aTitle) const {
    if (!FInitiated || aTitle.isEmpty()) return {};
    auto text = [&](const QString& aKey) {
        return FNotes->ReadKey(kSection, aKey, aTitle, QString(), ktString)->AsString().trimmed();
    };
    QStringList lines{QStringLiteral("Projeto: ") + text(QStringLiteral("Project")),
                      QStringLiteral("Usuário: ") + text(QStringLiteral("Usuario")),
                      QStringLiteral("/*")};
    lines << FNotes->ReadMult(kSection, QStringLiteral("Nota"), aTitle);
    lines << QStringLiteral("*/");
    return lines;
}

void TfrmNotes::ShowNote(const QString& aTitle) {
    mmoViewer->setPlainText(NoteLines(aTitle).join(u'\n'));
}

QString TfrmNotes::selectedNote() const {
    const QListWidgetItem* item = lstNotas->currentItem();
    return item ? item->text() : QString();
}

// Loads the selected note into the "Criar anotação" tab and switches to it. Each line is trimmed,
// so leading indentation is lost. Adding it again under the same title triggers the replace
// question in AdicionarNota.
void TfrmNotes::EditarNota() {
    const QString title = selectedNote();
    if (!FInitiated || title.isEmpty()) return;
    QStringList lines = FNotes->ReadMult(kSection, QStringLiteral("Nota"), title);
    for (QString& l : lines) l = l.trimmed();
    edtTitulo->setText(title);
    mmoNota->setPlainText(lines.join(u'\n'));
    pgcNotas->setCurrentIndex(0);
}

// Marks the selected note's header deleted, saves and refreshes the list. FillNotes skips headers
// marked deleted.
void TfrmNotes::ApagarNota() {
    const QString title = selectedNote();
    if (!FInitiated || title.isEmpty() || !FNotes->GetSection(kSection)) return;
    FNotes->p_Section()->DelHeader(title, true);
    FNotes->Save(QStringLiteral("Anotações de projeto"));
    FillNotes();
}

void TfrmNotesA::InicializarDoPrograma() {
    // Uses the program's data folder, its title as project, and the signed-in login as user.
    Inicializar(Folders().DataFolder, AppTitle, SignedInLogin);
}
