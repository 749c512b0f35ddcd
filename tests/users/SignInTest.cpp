// The sign-in, registration and recovery screens over a real store, and the start password.
#include "Globals.h"
#include "Identity.h"
#include "Questions.h"
#include "RegistrationPanel.h"
#include "Secrets.h"
#include "SignInContext.h"
#include "SignInPanel.h"
#include "SignInState.h"
#include "TestSupport.h"
#include "WizardPages.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using quillo::AppID;
using quillo::CheckedQuestion;
using quillo::CheckQuestion;
using quillo::SetUpFolders;
using quillo::SignedIn;
using quillo::SignedInEmail;
using quillo::SignedInLogin;
using quillo::UserFolder;

namespace {
// Each test gets a store file holding jo (regInscrito) and ana (regNone) for this program, saved
// and read back, with the context's dock and setLogado hooks recording into docked and logado.
class SignIn : public ::testing::Test {
  protected:
    void SetUp() override {
        // Headless questions are recorded in shownTexts; clearing them lets each test read only
        // what its own steps showed.
        Questions::setHeadless(true);
        Questions::clearShownTexts();
        SetUpFolders(dir.filePath("docs"), dir.filePath("pub"), dir.filePath("common"));
        QDir().mkpath(dir.filePath("store"));
        store = std::make_unique<TUserInfo>(dir.filePath("store"));
        store->RegisterProgram();
        for (auto [login, pass, type] :
             {std::tuple{"jo", "senha-jo", regInscrito}, {"ana", "senha-ana", regNone}}) {
            store->UserRegAdd(login);
            TRegUser* u = store->UserAtu();
            u->FUserName = QString(login).toUpper();
            u->FUserEmpresa = "Casa";
            u->FUserEmail = QString(login) + "@teste.local";
            u->FUserPass = pass;
            u->FPergunta = tpFrase;
            u->FResposta = "resposta de " + QString(login);
            // Ana's regNone is what the list shows as " - Desligado"; her first sign-in turns it
            // into regImportado.
            store->UserAppAdd(AppID, u->FID, type);
        }
        // Saving, clearing and loading again makes the screens see what the file gives back, not
        // what was just built in memory.
        ASSERT_TRUE(store->save());
        store->Clear();
        store->load();
        context.store = store.get();
        context.dock = [this](const QString& aName, const QString& aParam) {
            docked << aName + "|" + aParam;
        };
        context.setLogado = [this](bool a) { logado = a; };
    }
    // Matches "login - " at the start of an item so "jo" cannot match a longer login beginning
    // with it; returns -1 when no item matches.
    int row(TfrmLogin& aLogin, const QString& aLogin_) {
        for (int i = 0; i < aLogin.cxLstBoxListaUsuario->count(); ++i)
            if (aLogin.cxLstBoxListaUsuario->item(i)->text().startsWith(aLogin_ + " - ")) return i;
        return -1;
    }
    void pick(TfrmLogin& aLogin, const QString& aUser) {
        aLogin.cxLstBoxListaUsuario->setCurrentRow(row(aLogin, aUser));
    }
    quillo::ScopedSignIn signIn;  // the sign-ins of a test end with it
    quillo::ScopedFolders folders;
    QTemporaryDir dir;
    std::unique_ptr<TUserInfo> store;
    TUserContext context;
    QStringList docked;
    bool logado = false;
};
}  // namespace

// Picking a user fills the login and e-mail fields, but the typed login is what signs in.
TEST_F(SignIn, TheChosenOrTypedUserSignsInAndAFirstSignInImportsTheLink) {
    TfrmLogin login(context);
    ASSERT_EQ(login.cxLstBoxListaUsuario->count(), 2);
    EXPECT_GE(row(login, "jo"), 0);
    EXPECT_TRUE(
        login.cxLstBoxListaUsuario->item(row(login, "ana"))->text().endsWith(" - Desligado"));

    pick(login, "ana");
    EXPECT_EQ(login.edtLoginName->text(), "ana");
    EXPECT_EQ(login.edtLoginEMail->text(), "ana@teste.local");
    // A login typed over the chosen one is the one that signs in: one of nobody is refused.
    login.edtLoginName->setText("outro nome");
    login.edtLoginSenha->setText("senha-ana");
    login.btnLogar->click();
    EXPECT_FALSE(SignedIn);
    EXPECT_TRUE(login.lblResultado->text().startsWith(QString::fromUtf8("Usuário não encontrado")));
    EXPECT_TRUE(docked.isEmpty());
    // "ANA" signs in as "ana": the login lookup is expected to ignore case.
    login.edtLoginName->setText("ANA");
    login.edtLoginSenha->setText("senha-ana");
    login.btnLogar->click();
    EXPECT_TRUE(SignedIn);
    EXPECT_TRUE(logado);
    EXPECT_EQ(SignedInLogin, "ana");
    EXPECT_EQ(SignedInEmail, "ana@teste.local");
    EXPECT_EQ(context.currentUserID, context.userByLogin("ana")->FID);
    EXPECT_TRUE(UserFolder.endsWith("/ana")) << UserFolder.toStdString();
    EXPECT_EQ(login.btnLogar->text(), "Sair");
    EXPECT_EQ(login.lblResultado->text(), "Conectado como " + SignedInLogin);
    EXPECT_TRUE(login.lblEditarPerfil->isEnabled());
    // A successful sign-in empties the password field.
    EXPECT_TRUE(login.edtLoginSenha->text().isEmpty());
    EXPECT_TRUE(QDir(UserFolder).exists());
    // "Desligado" became "Importado", and the store was saved so.
    TUserInfo reloaded(dir.filePath("store"));
    const qint32 ana = context.userByLogin("ana")->FID;
    ASSERT_GE(reloaded.FindUserAppByID(AppID, ana), 0);
    EXPECT_EQ(reloaded.UserAppAtu()->FUserRegType, regImportado);

    // The same button signs out once its text is "Sair", clearing the result label.
    login.btnLogar->click();  // "Sair"
    EXPECT_FALSE(SignedIn);
    EXPECT_FALSE(logado);
    EXPECT_EQ(login.btnLogar->text(), "Logar");
    EXPECT_TRUE(login.lblResultado->text().isEmpty());
}

// The next test (or screen) must not find this one's user signed in.
TEST_F(SignIn, ASignInLastsOnlyAsLongAsItsGuard) {
    {
        // The guard ends at the closing brace; afterwards the sign-in globals are expected empty.
        quillo::ScopedSignIn guard;
        TfrmLogin login(context);
        pick(login, "jo");
        login.edtLoginSenha->setText("senha-jo");
        login.btnLogar->click();
        ASSERT_TRUE(SignedIn);
        EXPECT_EQ(SignedInLogin, "jo");
    }
    EXPECT_FALSE(SignedIn);
    EXPECT_EQ(SignedInLogin, "");
    EXPECT_EQ(SignedInEmail, "");
    EXPECT_EQ(UserFolder, "");
}

// With chkErrar3 checked, the third wrong password docks the recovery panel, resets the count to 0
// and disables lblEsqueciSenha; unchecked, the count reaches 3, nothing is docked and the link
// stays enabled.
TEST_F(SignIn, WrongPasswordsLeadToRecoveryOnlyWhenAsked) {
    struct Case {
        bool recoveryBox;
        QStringList docksAfterThree;
        bool forgotEnabled;
    };
    // The docked entry is the panel name, "|" and an empty parameter.
    for (const Case& c : {Case{true, {"Recuperação de senha|"}, false}, Case{false, {}, true}}) {
        docked.clear();
        TfrmLogin login(context);
        login.chkErrar3->setChecked(c.recoveryBox);
        pick(login, "jo");
        for (int i = 0; i < 3; ++i) {
            login.edtLoginSenha->setText("errada");
            login.btnLogar->click();
        }
        EXPECT_FALSE(SignedIn);
        EXPECT_EQ(login.lblResultado->text(), "Senha incorreta");
        EXPECT_EQ(docked, c.docksAfterThree);
        EXPECT_EQ(login.lblEsqueciSenha->isEnabled(), c.forgotEnabled);
        EXPECT_EQ(login.p_Tentativas(), c.recoveryBox ? 0 : 3);
    }
}

// People type their login and press Enter; nobody clicks the list first.
TEST_F(SignIn, ATypedLoginSelectsItsUserAndAnUnknownOneSaysSo) {
    struct Case {
        const char* typed;
        const char* password;
        const char* signedInAs;  // empty: refused
        const char* result;      // what the panel says (its start)
    };
    // " Ana " is trimmed and matched without case, so it signs in as "ana"; an empty login is
    // reported as an unknown user, not as a wrong password.
    const Case cases[] = {
        {"jo", "senha-jo", "jo", "Conectado como jo"},
        {" Ana ", "senha-ana", "ana", "Conectado como ana"},
        {"jo", "errada", "", "Senha incorreta"},
        {"maria", "senha-jo", "", "Usuário não encontrado"},
        {"", "senha-jo", "", "Usuário não encontrado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A guard per case keeps one case's sign-in from carrying into the next.
        quillo::ScopedSignIn guard;
        docked.clear();
        TfrmLogin login(context);
        login.show();
        login.edtLoginName->setText(QString::fromUtf8(c.typed));
        login.edtLoginSenha->setText(QString::fromUtf8(c.password));
        // Return in the password field is expected to sign in just as the button does.
        QTest::keyClick(login.edtLoginSenha, Qt::Key_Return);
        EXPECT_EQ(SignedIn, *c.signedInAs != 0);
        EXPECT_EQ(SignedInLogin, QString::fromUtf8(c.signedInAs));
        EXPECT_TRUE(login.lblResultado->text().startsWith(QString::fromUtf8(c.result)))
            << login.lblResultado->text().toStdString();
        if (*c.signedInAs) {
            // Signing in by a typed login also moves the list's current item to that user.
            EXPECT_EQ(login.cxLstBoxListaUsuario->currentItem()->text().section(" - ", 0, 0),
                      QString::fromUtf8(c.signedInAs));
        }
        // The registration is offered, not forced on the panel.
        EXPECT_TRUE(docked.isEmpty());
    }
}

// Each step fills every field, so the first line of mmoResultados shows the first check that
// failed: full name, login, password, confirmation, then an existing login ("jo"); none of them
// adds a user.
TEST_F(SignIn, RegistrationChecksRefusesAnExistingLoginAndRegisters) {
    TfrmLogin login(context);
    TfrmRegLogin reg(context, &login);
    // An empty type opens the panel for a new registration; "Editar" is used for an edit.
    reg.set_iTipo("");
    struct Step {
        const char *nome, *login, *senha, *repita;
        QString message;
    };
    const Step steps[] = {
        {"", "bia", "s", "s", "Nome completo não pode ser vazio. Processo abortado!"},
        {"Bia", "", "s", "s", "Nome não pode ser vazio. Processo abortado!"},
        {"Bia", "bia", "", "", "Senha não pode ser vazia. Processo abortado!"},
        {"Bia", "bia", "s1", "s2",
         "Senha de conferência não é igual a senha digitada. Processo abortado!"},
        {"Jo", "jo", "s", "s", "O Login já está cadastrado. Processo abortado"},
    };
    for (const Step& st : steps) {
        reg.cxTextEditNomeCompleto->setText(st.nome);
        reg.cxtxtdtNome->setText(st.login);
        reg.edtEmpresa->setText("Casa");
        reg.edtEMail->setText("b@teste.local");
        reg.edtSenha->setText(st.senha);
        reg.edtRepitaSenha->setText(st.repita);
        reg.btnRegistrar->click();
        EXPECT_EQ(reg.mmoResultados->toPlainText().section('\n', 0, 0), st.message);
    }
    EXPECT_EQ(store->users().size(), 2);

    reg.cxtxtdtNome->setText("bia");
    reg.edtSenha->setText("senha-bia");
    reg.edtRepitaSenha->setText("senha-bia");
    // Checking the question at index 2 is expected to be stored as tpMCarro.
    CheckQuestion(reg.lstPergunta, 2);
    reg.edtResposta->setText("Fusca");
    reg.btnRegistrar->click();
    EXPECT_EQ(reg.mmoResultados->toPlainText(),
              "Processo de registro concluido com exito.\nDê um duplo clique na lista de logins.");
    // Success empties the login field.
    EXPECT_TRUE(reg.cxtxtdtNome->text().isEmpty());
    TUserInfo reloaded(dir.filePath("store"));
    ASSERT_GE(reloaded.GetUserIDByLogin("bia"), 0);
    const TRegUser bia = *reloaded.UserAtu();
    EXPECT_EQ(bia.FPergunta, tpMCarro);
    EXPECT_TRUE(quillo::SecretMatches(bia.FUserPass, "senha-bia"));
    ASSERT_GE(reloaded.FindUserAppByID(AppID, bia.FID), 0);
    // A new registration is recorded for this program as regInscrito.
    EXPECT_EQ(reloaded.UserAppAtu()->FUserRegType, regInscrito);
    // The login panel passed to the registration panel is reloaded, so the new user appears.
    EXPECT_GE(row(login, "bia"), 0);  // the list was reloaded
}

// Edit mode needs a signed-in user, shows the login read-only with the stored full name, and
// refuses Registrar until the old password is confirmed.
TEST_F(SignIn, AnEditNeedsTheOldPasswordFirst) {
    TfrmLogin login(context);
    pick(login, "jo");
    login.edtLoginSenha->setText("senha-jo");
    login.btnLogar->click();
    ASSERT_TRUE(SignedIn);
    TfrmRegLogin reg(context, &login);
    reg.set_iTipo("Editar");
    EXPECT_TRUE(reg.cxtxtdtNome->isReadOnly());
    EXPECT_EQ(reg.cxTextEditNomeCompleto->text(), "JO");
    EXPECT_TRUE(reg.mmoResultados->toPlainText().startsWith(
        "Digite a senha antiga no campo senha para habilitar a edição."));
    reg.btnRegistrar->click();
    EXPECT_EQ(
        Questions::shownTexts(),
        QStringList{
            "Por favor! Digite a senha antiga no campo senha para habilitar a edição. Obrigado!"});
    reg.edtSenha->setText("errada");
    // CheckOldPassword is called directly; a wrong password keeps the edit blocked.
    reg.CheckOldPassword();
    EXPECT_EQ(reg.mmoResultados->toPlainText(), "Edição Bloqueada!");
    reg.edtSenha->setText("senha-jo");
    reg.CheckOldPassword();
    EXPECT_TRUE(reg.editUnlocked());
    EXPECT_EQ(reg.mmoResultados->toPlainText(), "Edição habilitada");
    reg.cxTextEditNomeCompleto->setText("Jo Silva");
    reg.edtSenha->setText("nova-jo");
    reg.edtRepitaSenha->setText("nova-jo");
    reg.btnRegistrar->click();
    // An edit ends with the success line alone, without the double-click hint of a new
    // registration.
    EXPECT_EQ(reg.mmoResultados->toPlainText(), "Processo de registro concluido com exito.");
    TUserInfo reloaded(dir.filePath("store"));
    ASSERT_GE(reloaded.GetUserIDByLogin("jo"), 0);
    EXPECT_EQ(reloaded.UserAtu()->FUserName, "Jo Silva");
    EXPECT_TRUE(quillo::SecretMatches(reloaded.UserAtu()->FUserPass, "nova-jo"));
}

// The failed sign-in makes ana the selected user, and the recovery panel reads that selection for
// its login and question; it needs both the right answer and a non-empty new password.
TEST_F(SignIn, RecoveryNeedsTheRightAnswerAndANewPassword) {
    TfrmLogin login(context);
    pick(login, "ana");
    login.edtLoginSenha->setText("errada");
    login.btnLogar->click();  // ana becomes the selected user
    TfrmRSenha recovery(context);
    EXPECT_EQ(recovery.cxtxtdtEmail->text(), "ana");
    EXPECT_EQ(CheckedQuestion(recovery.lstPergunta), int(tpFrase));
    recovery.edtResposta->setText("outra coisa");
    recovery.edtSenha->setText("nova-ana");
    recovery.btnRecuperar->click();
    EXPECT_EQ(recovery.mmoResultados->toPlainText().section('\n', 0, 0), "Informações inválidas.");
    recovery.edtResposta->setText("resposta de ana");
    recovery.edtSenha->clear();
    recovery.btnRecuperar->click();
    EXPECT_EQ(recovery.mmoResultados->toPlainText().section('\n', 0, 0), "Informações inválidas.");
    recovery.edtSenha->setText("nova-ana");
    recovery.btnRecuperar->click();
    EXPECT_EQ(recovery.mmoResultados->toPlainText(), "Senha recuperada com sucesso.");
    // The new password signs in.
    pick(login, "ana");
    login.edtLoginSenha->setText("nova-ana");
    login.btnLogar->click();
    EXPECT_TRUE(SignedIn);
    // Signs out again through "Sair".
    login.btnLogar->click();
}

// A wrong password selects the user but leaves currentUserID at 0.
TEST_F(SignIn, AWrongPasswordMakesNobodyCurrentAndReloadingReadsTheFile) {
    TfrmLogin login(context);
    pick(login, "jo");
    login.edtLoginSenha->setText("errada");
    login.btnLogar->click();
    EXPECT_EQ(context.currentUserID, 0);
    EXPECT_EQ(context.selectedUserID, context.userByLogin("jo")->FID);

    // Another program of the family registers a user and saves the file.
    {
        // A second store over the same folder plays another program of the family saving its own
        // change.
        TUserInfo other(dir.filePath("store"));
        other.UserRegAdd("bia");
        other.UserAppAdd(AppID, other.UserAtu()->FID, regNone);
        ASSERT_TRUE(other.save());
    }
    login.ReloadLogins();
    EXPECT_GE(row(login, "bia"), 0);
    // After the reload the store in memory holds bia too, so saving it keeps her in the file.
    ASSERT_TRUE(store->save());
    EXPECT_GE(TUserInfo(dir.filePath("store")).GetUserIDByLogin("bia"), 0);

    // A file that cannot be read again leaves the list and the store as they were.
    quillo::test::WriteBytes(dir.filePath("store/UserInfo.iniEx"), "");
    quillo::test::LogCapture log;
    login.ReloadLogins();
    EXPECT_EQ(login.cxLstBoxListaUsuario->count(), 3);
    EXPECT_EQ(log.count("não pôde ser relido"), 1);
}

TEST_F(SignIn, WithAnotherPasswordSystemNothingActs) {
    // When basic passwords are not in use, the list stays empty and the button neither signs in
    // nor docks.
    context.basicPasswords = [] { return false; };
    TfrmLogin login(context);
    EXPECT_EQ(login.cxLstBoxListaUsuario->count(), 0);
    login.edtLoginSenha->setText("senha-jo");
    login.btnLogar->click();
    EXPECT_FALSE(SignedIn);
    EXPECT_TRUE(docked.isEmpty());
}

TEST(StartPassword, FourWrongTriesCloseTheDialog) {
    // Each wrong try shows its number; the fourth is expected to reject the dialog, so the right
    // password is tried in a new one.
    TfrmStartPassword dialog(quillo::HashSecret("certa"));
    dialog.show();
    for (int i = 1; i <= 4; ++i) {
        dialog.edtSenha->setText("errada");
        dialog.btnEntrar->click();
        EXPECT_EQ(dialog.lblTentativas->text(), QString::number(i));
    }
    EXPECT_FALSE(dialog.granted());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    TfrmStartPassword again(quillo::HashSecret("certa"));
    again.show();
    again.edtSenha->setText("certa");
    again.btnEntrar->click();
    EXPECT_TRUE(again.granted());
}
