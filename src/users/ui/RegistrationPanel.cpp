/*
 * Builds the two left-bar panels, one for registering or editing a user and one for resetting a
 * password through the security question, plus the security-question list they share. In
 * TfrmRegLogin, Registrar validates the form and copies the fields into members. RegistrarA then
 * writes them to the store through the shared TUserContext, docks the Login screen and reloads the
 * TfrmLogin list. In "Editar" mode the form stays locked until a focus-out of the password field
 * finds the current user's old password, and showEvent locks it again on every show. TfrmRSenha
 * works on the user the sign-in list selected last and sets a new password once the stored answer
 * matches. Both panels put their messages newest-first in their Resultados box.
 */
#include "RegistrationPanel.h"

#include "Clock.h"
#include "Identity.h"
#include "Questions.h"
#include "Secrets.h"
#include "SignInContext.h"
#include "SignInPanel.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

using quillo::AppID;
using quillo::AppTitle;
using quillo::CheckedQuestion;
using quillo::CheckQuestion;
using quillo::NewQuestionList;

namespace {
// FollowSelectedUser and RegistrarA treat a row index and a TPergunta value as the same number, so
// this order pairs rows with that enum.
const QStringList& Questions5() {
    static const QStringList items{QStringLiteral("Filme predileto"),
                                   QStringLiteral("Música favorita"),
                                   QStringLiteral("Marca de carro favorita"),
                                   QStringLiteral("Frase favorita"), QStringLiteral("Outro")};
    return items;
}

// Puts aLine above the existing text and adds a newline only when the box already holds text, so
// the newest message is on top: a box holding "B" becomes "A\nB", and an empty one becomes just
// "A".
void InsertFirst(QPlainTextEdit* aBox, const QString& aLine) {
    QTextCursor cursor(aBox->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(aLine + (aBox->document()->isEmpty() ? QString() : QStringLiteral("\n")));
}

// The " Resultados " box at the bottom of a screen, where messages go in as the first line.
QPlainTextEdit* ResultsBox(QWidget* aScreen, QVBoxLayout* aColumn) {
    auto* results = new QGroupBox(QStringLiteral(" Resultados "), aScreen);
    auto* layout = new QVBoxLayout(results);
    auto* box = new QPlainTextEdit(results);
    box->setReadOnly(true);
    layout->addWidget(box);
    aColumn->addWidget(results, 1);
    return box;
}

// A line edit that hides what is typed, with aHint as its tooltip.
QLineEdit* Masked(QWidget* aParent, const QString& aHint) {
    auto* e = new QLineEdit(aParent);
    e->setEchoMode(QLineEdit::Password);
    e->setToolTip(aHint);
    return e;
}

// Shows aText through Questions::Inform under the program's title AppTitle.
void Message(QWidget* aParent, const QString& aText) {
    Questions::Inform(aParent, AppTitle, aText);
}
}  // namespace

namespace quillo {

// Every row is checkable and row 0 starts checked, which is also what CheckedQuestion reports when
// nothing is checked.
QListWidget* NewQuestionList(QWidget* aParent) {
    auto* list = new QListWidget(aParent);
    list->setAccessibleName(QStringLiteral("Pergunta Secreta"));
    for (const QString& q : Questions5()) {
        auto* item = new QListWidgetItem(q, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    // This is checked before the handler below is connected, so the handler does not run for it.
    list->item(0)->setCheckState(Qt::Checked);
    list->setMaximumHeight(110);
    // Checking one unchecks the others.
    QObject::connect(list, &QListWidget::itemChanged, list, [list](QListWidgetItem* aItem) {
        // Unchecking an item, including by the user, leaves the other rows as they are, so the
        // list can end with nothing checked.
        if (aItem->checkState() != Qt::Checked) return;
        // Blocking the list's signals keeps the unchecks below from re-entering this handler once
        // per row.
        const QSignalBlocker block(list);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i) != aItem) list->item(i)->setCheckState(Qt::Unchecked);
    });
    return list;
}

// Returns the first checked row, or 0 when none is checked, so an emptied list reads as the first
// question.
int CheckedQuestion(const QListWidget* aList) {
    for (int i = 0; i < aList->count(); ++i)
        if (aList->item(i)->checkState() == Qt::Checked) return i;
    return 0;
}

// Rows out of range are ignored. Signals stay on here, so the list's handler unchecks the row that
// was checked before.
void CheckQuestion(QListWidget* aList, int aRow) {
    if (aRow >= 0 && aRow < aList->count()) aList->item(aRow)->setCheckState(Qt::Checked);
}

}  // namespace quillo

// Builds the form and prefills it, first from the sign-in panel's fields and then from this
// program's profile.
TfrmRegLogin::TfrmRegLogin(TUserContext& aContext, TfrmLogin* aLogin, QWidget* aParent)
    : QWidget(aParent), FContext(aContext), FLogin(aLogin) {
    setObjectName(QStringLiteral("frmRegLogin"));
    auto* column = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral(" Formulário de Registro de Login"), this);
    auto* form = new QFormLayout(group);
    cxTextEditNomeCompleto = new QLineEdit(group);
    cxtxtdtNome = new QLineEdit(group);
    edtEmpresa = new QLineEdit(group);
    edtEMail = new QLineEdit(group);
    edtSenha = Masked(group, QStringLiteral("Digite sua senha"));
    edtRepitaSenha = Masked(group, QStringLiteral("Repita sua senha"));
    lstPergunta = NewQuestionList(group);
    edtResposta = new QLineEdit(group);
    form->addRow(QStringLiteral("Nome completo *"), cxTextEditNomeCompleto);
    form->addRow(QStringLiteral("Nome de login *"), cxtxtdtNome);
    form->addRow(QStringLiteral("Empresa *"), edtEmpresa);
    form->addRow(QStringLiteral("e-Mail *"), edtEMail);
    form->addRow(QStringLiteral("Senha *"), edtSenha);
    form->addRow(QStringLiteral("Repita a Senha *"), edtRepitaSenha);
    form->addRow(QStringLiteral("Pergunta Secreta *"), lstPergunta);
    form->addRow(QStringLiteral("Resposta *"), edtResposta);
    btnRegistrar = new QPushButton(QStringLiteral("Registrar"), group);
    lnkPorque = new QPushButton(QStringLiteral("Porque não consigo registrar-me"), group);
    lnkPorque->setFlat(true);
    lnkPorque->setObjectName(QStringLiteral("link"));
    form->addRow(btnRegistrar);
    form->addRow(lnkPorque);
    column->addWidget(group);
    mmoResultados = ResultsBox(this, column);

    connect(btnRegistrar, &QPushButton::clicked, this, &TfrmRegLogin::Registrar);
    connect(lnkPorque, &QPushButton::clicked, this, [this] {
        mmoResultados->appendPlainText(QStringLiteral("Erros ainda não especificados"));
    });
    // Watching the password field lets eventFilter catch its focus-out, which is what unlocks
    // editing.
    edtSenha->installEventFilter(this);

    // Copies what was already typed on the sign-in panel, field by field, skipping empty fields.
    if (FLogin) {
        if (!FLogin->edtLoginName->text().isEmpty())
            cxtxtdtNome->setText(FLogin->edtLoginName->text());
        if (!FLogin->edtLoginEmpresa->text().isEmpty())
            edtEmpresa->setText(FLogin->edtLoginEmpresa->text());
        if (!FLogin->edtLoginEMail->text().isEmpty())
            edtEMail->setText(FLogin->edtLoginEMail->text());
    }
    const TRegUserapp& app = FContext.currentApp;
    // A profile login that matches no store user means a first-run profile: all four fields come
    // from it and focus goes to the password.
    if (!app.FUserLogin.isEmpty() && !FContext.userByLogin(app.FUserLogin)) {
        // A profile from the first-run wizard, not registered yet.
        cxTextEditNomeCompleto->setText(app.FUserName);
        cxtxtdtNome->setText(app.FUserLogin);
        edtEmpresa->setText(app.FUserEmpresa);
        edtEMail->setText(app.FUserEmail);
        edtSenha->setFocus();
    } else if (edtEmpresa->text().isEmpty()) {
        cxTextEditNomeCompleto->setText(app.FUserName);
        edtEmpresa->setText(app.FUserEmpresa);
    }
}

void TfrmRegLogin::InsLog(const QString& aLog) {
    InsertFirst(mmoResultados, aLog);
}

// Sets the mode. An empty value or "Registro" opens the login field for a new user, "Editar" locks
// it and loads the current user, and any other value only stores FTipo.
void TfrmRegLogin::Inicializa(const QString& aTipo) {
    FTipo = aTipo;
    if (FTipo.isEmpty() || FTipo == QLatin1String("Registro")) {
        cxtxtdtNome->setReadOnly(false);
        return;
    }
    if (FTipo != QLatin1String("Editar")) return;
    cxtxtdtNome->setReadOnly(true);
    if (FLogin) {
        // The sign-in panel's values come first and are then overwritten by the current user's
        // record when someone is signed in.
        cxtxtdtNome->setText(FLogin->edtLoginName->text());
        edtEmpresa->setText(FLogin->edtLoginEmpresa->text());
        edtEMail->setText(FLogin->edtLoginEMail->text());
    }
    if (TRegUser* u = FContext.current()) {
        cxTextEditNomeCompleto->setText(u->FUserName);
        cxtxtdtNome->setText(u->FUserLogin);
        edtEmpresa->setText(u->FUserEmpresa);
        edtEMail->setText(u->FUserEmail);
    }
    // InsertFirst stacks these lines in reverse, so the box reads "Digite a senha antiga…" on top,
    // then "Por favor!", then "Edição desabilitada.".
    InsLog(QStringLiteral("Edição desabilitada."));
    InsLog(QStringLiteral("Por favor!"));
    InsLog(QStringLiteral("Digite a senha antiga no campo senha para habilitar a edição."));
}

// Every show locks editing again and reapplies the mode, so a form that was unlocked earlier needs
// the old password again.
void TfrmRegLogin::showEvent(QShowEvent* aEvent) {
    QWidget::showEvent(aEvent);
    FHabedit = false;
    Inicializa(FTipo);
}

bool TfrmRegLogin::eventFilter(QObject* aWatched, QEvent* aEvent) {
    // Any focus-out of the password field runs the old-password check, and the event is then
    // handled as usual.
    if (aWatched == edtSenha && aEvent->type() == QEvent::FocusOut) CheckOldPassword();
    return QWidget::eventFilter(aWatched, aEvent);
}

void TfrmRegLogin::CheckOldPassword() {
    // Runs only in "Editar" and only until the form is unlocked once; after that a focus-out
    // changes nothing.
    if (FTipo != QLatin1String("Editar") || FHabedit) return;
    TRegUser* u = FContext.current();
    // A match against the current user's stored secret unlocks the form and empties the field so
    // it can take the new password. Anything else, including having no current user, logs that
    // editing is blocked.
    if (u && quillo::SecretMatches(u->FUserPass, edtSenha->text())) {
        FHabedit = true;
        edtSenha->clear();
        mmoResultados->clear();
        InsLog(QStringLiteral("Edição habilitada"));
    } else {
        mmoResultados->clear();
        InsLog(QStringLiteral("Edição Bloqueada!"));
    }
}

// Empties the text fields; the full name and the question list keep their values.
void TfrmRegLogin::Clear() {
    for (QLineEdit* e : {cxtxtdtNome, edtEmpresa, edtEMail, edtSenha, edtRepitaSenha, edtResposta})
        e->clear();
}

// Validates the form, copies it into members and hands over to RegistrarA; p_ContinueOk then tells
// whether the checks passed.
void TfrmRegLogin::Registrar() {
    // Reset first so that every early return leaves p_ContinueOk false.
    FContinueOK = false;
    if (!FContext.basicPasswords()) return;
    if (FTipo == QLatin1String("Editar") && !FHabedit) {
        Message(this, QStringLiteral("Por favor! Digite a senha antiga no campo senha para "
                                     "habilitar a edição. Obrigado!"));
        InsLog(QStringLiteral(
            "Por favor! Digite a senha antiga no campo senha para habilitar a edição. Obrigado!"));
        return;
    }
    InsLog(QStringLiteral("Iniciando registro!"));
    // Fields are checked in this order and the first empty one aborts: with both company and
    // e-mail empty, only the company message is logged. The answer is not required.
    const struct {
        QLineEdit* field;
        const char* message;
    } required[] = {
        {cxTextEditNomeCompleto, "Nome completo não pode ser vazio. Processo abortado!"},
        {cxtxtdtNome, "Nome não pode ser vazio. Processo abortado!"},
        {edtEmpresa, "Empresa não pode ser vazia. Processo abortado!"},
        {edtEMail, "Email não pode ser vazio. Processo abortado!"},
        {edtSenha, "Senha não pode ser vazia. Processo abortado!"},
    };
    for (const auto& r : required)
        if (r.field->text().isEmpty()) {
            InsLog(QString::fromUtf8(r.message));
            return;
        }
    // The comparison is exact: "abc" against "abc " aborts.
    if (edtSenha->text() != edtRepitaSenha->text()) {
        InsLog(QStringLiteral(
            "Senha de conferência não é igual a senha digitada. Processo abortado!"));
        return;
    }
    FNome = cxTextEditNomeCompleto->text();
    FLoginText = cxtxtdtNome->text();
    FEmpresa = edtEmpresa->text();
    FEmail = edtEMail->text();
    FSenha = edtSenha->text();
    // This is the checked row, or 0 if none is checked, and it is later cast to TPergunta.
    FPergunta = CheckedQuestion(lstPergunta);
    FResposta = edtResposta->text();
    FContinueOK = true;
    RegistrarA();
}

// Writes the validated members to the store. In any mode but "Editar" a new user is added and
// linked to the apps; in "Editar" the record found by login is rewritten.
void TfrmRegLogin::RegistrarA() {
    TUserInfo& store = *FContext.store;
    // Fills every field of a record from the members, resets the memo to a single line and stamps
    // the change date with the current time.
    const auto fill = [this](TRegUser* u) {
        u->FUserName = FNome;
        u->FUserLogin = FLoginText;
        u->FUserEmpresa = FEmpresa;
        u->FUserEmail = FEmail;
        u->FUserPass = FSenha;
        u->FUserMemo = QStringList{QStringLiteral("Registro de usuário")};
        u->FPergunta = TPergunta(FPergunta);
        u->FResposta = FResposta;
        u->FChangeDate = quillo::Now();
    };
    // Runs after success: empties the form, docks the Login screen when the main window gave a
    // dock callback, and relists users on the sign-in panel so the new or changed entry shows.
    const auto done = [this] {
        Clear();
        if (FContext.dock) FContext.dock(QStringLiteral("Login"), QString());
        if (FLogin) FLogin->ReloadLogins();
    };
    if (FTipo != QLatin1String("Editar")) {
        // A login already used by a non-deleted user aborts, and the store status is marked as not
        // modified.
        if (FContext.userByLogin(FLoginText)) {
            InsLog(QStringLiteral("O Login já está cadastrado. Processo abortado"));
            store.setStatus({uisEditing, uisNotModified});
            return;
        }
        // The new record is looked up again by login after the add, and its fields are set before
        // UserRegUPD runs.
        store.UserRegAdd(FLoginText);
        TRegUser* u = FContext.userByLogin(FLoginText);
        fill(u);
        store.UserRegUPD();
        store.setStatus({uisEditing, uisModified});
        // Links the new user to every other non-deleted app in the store as regNone, which Logar
        // turns into regImportado at a first sign-in under that app's ID.
        for (const auto& a : store.myApps().items())
            if (!a->FDeleted && a->FAppID != AppID) store.UserAppAdd(a->FAppID, u->FID, regNone);
        // The program is registered and this program's profile is pointed at AppID and AppTitle
        // with an empty app password. Only then is this app's own link added as regInscrito, and
        // the store is saved.
        store.RegisterProgram();
        FContext.currentApp.FAppID = AppID;
        FContext.currentApp.FAppTitle = AppTitle;
        FContext.currentApp.FAppPass = QString();
        store.UserAppAdd(AppID, u->FID, regInscrito);
        store.save();
        mmoResultados->clear();
        // Newest-first, so the success line ends up above the double-click hint.
        InsLog(QStringLiteral("Dê um duplo clique na lista de logins."));
        InsLog(QStringLiteral("Processo de registro concluido com exito."));
        done();
        return;
    }
    // The lookup uses the read-only login that Inicializa loaded; when nothing matches, a message
    // is shown and logged.
    TRegUser* u = FContext.userByLogin(FLoginText);
    if (!u) {
        Message(this, QStringLiteral("Usuário não encontrado!"));
        InsLog(QStringLiteral("Usuário não encontrado!"));
        return;
    }
    // An edit changes only the user record and saves; the app links are left untouched.
    fill(u);
    store.UserRegUPD();
    store.setStatus({uisEditing, uisModified});
    store.save();
    mmoResultados->clear();
    InsLog(QStringLiteral("Processo de registro concluido com exito."));
    done();
}

// Builds the recovery form; the "Mostrar Senha" toggle switches the new-password field between
// hidden and plain text.
TfrmRSenha::TfrmRSenha(TUserContext& aContext, QWidget* aParent)
    : QWidget(aParent), FContext(aContext) {
    setObjectName(QStringLiteral("frmRSenha"));
    auto* column = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral(" Recuperação "), this);
    auto* form = new QFormLayout(group);
    cxtxtdtEmail = new QLineEdit(group);
    lstPergunta = NewQuestionList(group);
    edtResposta = new QLineEdit(group);
    edtSenha = Masked(group, QString());
    chkMostrar = new QPushButton(QStringLiteral("Mostrar Senha"), group);
    chkMostrar->setCheckable(true);
    btnRecuperar = new QPushButton(QStringLiteral("Recuperar"), group);
    form->addRow(QStringLiteral("Nome de login *"), cxtxtdtEmail);
    form->addRow(QStringLiteral("Pergunta"), lstPergunta);
    form->addRow(QStringLiteral("Resposta"), edtResposta);
    form->addRow(QStringLiteral("Senha *"), edtSenha);
    form->addRow(chkMostrar);
    form->addRow(btnRecuperar);
    column->addWidget(group);
    mmoResultados = ResultsBox(this, column);

    connect(chkMostrar, &QPushButton::toggled, this,
            [this](bool a) { edtSenha->setEchoMode(a ? QLineEdit::Normal : QLineEdit::Password); });
    connect(btnRecuperar, &QPushButton::clicked, this, &TfrmRSenha::Recuperar);
    // Takes the selected user right away so the form is filled even before the first show.
    FollowSelectedUser();
}

// Loads the login and question of the user selected in the sign-in list. The same user as last
// time returns early, so a half-typed answer survives the panel being shown again; a different
// user clears the answer and the password.
void TfrmRSenha::FollowSelectedUser() {
    TRegUser* u = FContext.selected();
    if (!u || u->FID == FUserID) return;
    FUserID = u->FID;
    cxtxtdtEmail->setText(u->FUserLogin);
    // The TPergunta value is used as the row, and tpNone shows as the "Outro" row.
    CheckQuestion(lstPergunta, u->FPergunta == tpNone ? int(tpOutro) : int(u->FPergunta));
    edtResposta->clear();
    edtSenha->clear();
}

void TfrmRSenha::showEvent(QShowEvent* aEvent) {
    // Runs before the base showEvent so the fields are current when the panel appears.
    FollowSelectedUser();
    QWidget::showEvent(aEvent);
}

void TfrmRSenha::InsLog(const QString& aLog) {
    InsertFirst(mmoResultados, aLog);
}

// Resets the password of the user FollowSelectedUser took, found by FUserID and not by the login
// field. This happens only when SecretMatches finds the typed answer and a new password is given;
// otherwise it logs invalid information.
void TfrmRSenha::Recuperar() {
    if (!FContext.basicPasswords()) return;
    InsLog(QStringLiteral("Iniciando leitura."));
    InsLog(QStringLiteral("Conferência..."));
    TRegUser* u = FContext.user(FUserID);
    if (u && quillo::SecretMatches(u->FResposta, edtResposta->text()) &&
        !edtSenha->text().isEmpty()) {
        u->FUserPass = edtSenha->text();
        u->FChangeDate = quillo::Now();
        FContext.store->UserRegUPD();
        FContext.store->setStatus({uisEditing, uisModified});
        FContext.store->save();
        // The new password leaves the field once it is saved.
        edtSenha->clear();
        mmoResultados->clear();
        InsLog(QStringLiteral("Senha recuperada com sucesso."));
        return;
    }
    InsLog(QStringLiteral("Informações inválidas."));
}
