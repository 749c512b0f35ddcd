// The first-run wizard's sequence: where each button leads from each page, and how it ends.
#include "ProfileStore.h"
#include "Questions.h"
#include "Secrets.h"
#include "SignInContext.h"
#include "SmtpSettings.h"
#include "WizardFlow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {
// Builds a wizard over a temporary store and mail settings, recording each hook; optionals stay
// empty while their hook has not run.
struct Flow {
    Flow() {
        Questions::setHeadless(true);
        Questions::clearShownTexts();
        smtp.Inicializar(dir.path());
        users.store = &store;
        WizardFlow::Hooks hooks;
        hooks.nameTaken = [this](const QString& aNome) { nameTaken = aNome; };
        hooks.ended = [this](bool aCancelled) { ended = aCancelled; };
        hooks.feedback = [this](const QString& aText) { feedback = aText; };
        flow = std::make_unique<WizardFlow>(users, smtp, hooks);
        flow->Start();
    }
    TfrmWizard& w() { return *flow->window(); }
    void next() { w().btnAvancar->click(); }
    void back() { w().btnRetroceder->click(); }
    // Welcome, then terms, then the user page: the terms must be accepted before the second press,
    // or Avançar stays off.
    void toUserPage() {
        next();
        flow->termsPage()->chkAceito->setChecked(true);
        next();
    }
    void fillUser(bool aProtect) {
        TfrmUserPage& page = *flow->userPage();
        page.edtNome->setText("Ana Souza");
        page.edtEmpresa->setText("CASA");
        page.edtEmail->setText("ana@teste.local");
        // Called directly, as leaving the e-mail field would.
        page.EmailLeft();
        page.chkProteger->setChecked(aProtect);
    }
    void passwords(const QString& aSenha, const QString& aConfirmacao) {
        flow->passPage()->edtSenha->setText(aSenha);
        flow->passPage()->edtConfirmacao->setText(aConfirmacao);
    }

    QTemporaryDir dir;
    TSMTPConfig smtp;
    // Declared after dir, so dir already exists when its path is read.
    TUserInfo store{dir.path()};
    TUserContext users;
    std::unique_ptr<WizardFlow> flow;
    QString nameTaken;
    std::optional<bool> ended;
    std::optional<QString> feedback;
};
}  // namespace

// Each case runs its steps on a fresh wizard; the levels traced are Welcome 0, terms 1, user page
// 2, password or closing page 3, and the closing page 4 after a password.
TEST(WizardFlow, EachButtonLeadsToItsPage) {
    const QString none;
    struct Case {
        const char* what;
        std::function<void(Flow&)> steps;
        QString alias;
        unsigned nivel;
        bool nextEnabled;
        QString shown;  // the message the last press showed
    };
    const Case cases[] = {
        {"the welcome page goes to the terms", [](Flow& f) { f.next(); }, "Info", 1, false, none},
        {"terms not accepted: Avançar stays off",
         [](Flow& f) {
             f.next();
             f.next();
         },
         "Info", 1, false, none},
        {"accepted terms go to the user page", [](Flow& f) { f.toUserPage(); }, "userInfo", 2, true,
         none},
        {"back from the terms is the welcome page",
         [](Flow& f) {
             f.next();
             f.back();
         },
         "Welcome", 0, true, none},
        {"an incomplete user page stays",
         [](Flow& f) {
             f.toUserPage();
             f.next();
         },
         "userInfo", 2, true, "Por favor! Preencha corretamente para prosseguir. Obrigado"},
        {"an unprotected program ends on the thanks at level 3",
         [](Flow& f) {
             f.toUserPage();
             f.fillUser(false);
             f.next();
         },
         "Final", 3, true, none},
        {"a protected program asks its password at level 3",
         [](Flow& f) {
             f.toUserPage();
             f.fillUser(true);
             f.next();
         },
         "userPass", 3, true, none},
        {"passwords that differ stay",
         [](Flow& f) {
             f.toUserPage();
             f.fillUser(true);
             f.next();
             f.passwords("abc", "abd");
             f.next();
         },
         "userPass", 3, true, "A senha e a confirmação não conferem."},
        {"confirmed passwords end on the thanks at level 4",
         [](Flow& f) {
             f.toUserPage();
             f.fillUser(true);
             f.next();
             f.passwords("abc", "abc");
             f.next();
         },
         "Final", 4, true, none},
        {"back from the closing page is the user page",
         [](Flow& f) {
             f.toUserPage();
             f.fillUser(false);
             f.next();
             f.back();
         },
         "userInfo", 2, true, none},
    };
    for (const Case& c : cases) {
        Flow f;
        c.steps(f);
        EXPECT_EQ(f.w().iPaginas().p_Alias(), c.alias) << c.what;
        EXPECT_EQ(f.w().iPaginas().p_Nivel(), c.nivel) << c.what;
        EXPECT_EQ(f.w().btnAvancar->isEnabled(), c.nextEnabled) << c.what;
        // value(0) gives an empty string when nothing was shown, matching none.
        EXPECT_EQ(Questions::shownTexts().value(0), c.shown) << c.what;
        EXPECT_FALSE(f.flow->p_Cancelar()) << c.what;
        EXPECT_FALSE(f.ended.has_value()) << c.what;
    }
}

// From the closing page two backs reach the terms page, where Cancelar is pressed; no profile for
// "ana" in "Quillo Algo" must be saved.
TEST(WizardFlow, CancellingEndsCancelledAndSavesNoProfile) {
    Flow f;
    f.toUserPage();
    f.fillUser(false);
    f.next();
    f.back();
    f.back();
    f.w().btnCancelar->click();
    EXPECT_TRUE(f.flow->p_Cancelar());
    ASSERT_TRUE(f.ended.has_value());
    EXPECT_TRUE(*f.ended);
    EXPECT_LT(f.store.GetUsersApps("ana", "Quillo Algo"), 0);
}

TEST(WizardFlow, FinishingSavesTheProfileWithTheConfirmedProgramPassword) {
    Flow f;
    f.toUserPage();
    f.fillUser(true);
    f.next();
    // The full name reaches nameTaken when the user page is passed.
    EXPECT_EQ(f.nameTaken, "Ana Souza");
    f.passwords("chave", "chave");
    f.next();
    f.w().btnFinaizar->click();
    ASSERT_TRUE(f.ended.has_value());
    EXPECT_FALSE(*f.ended);
    ASSERT_GE(f.store.GetUsersApps("ana", "Quillo Algo"), 0);
    const TRegUserapp& p = *f.store.UsersAppAtu();
    EXPECT_EQ(p.FUserEmail, "ana@teste.local");
    EXPECT_EQ(p.FUserEmpresa, "CASA");
    EXPECT_TRUE(quillo::SecretMatches(p.FAppPass, "chave"));
    EXPECT_EQ(f.users.currentApp.FUserLogin, "ana");
}

// Refusing the terms leads to the "Que pena!" sheet at level 2 with cancelling already set; Enviar
// hands over the whole text of mmoRetorno, not only the added line, and the wizard stays open.
TEST(WizardFlow, EnviarOfQuePenaHandsTheFeedbackToTheProgram) {
    Flow f;
    f.next();
    f.flow->termsPage()->chkNaoAceito->setChecked(true);
    f.next();
    ASSERT_EQ(f.flow->finalPage()->sheet(), "Que pena!");
    EXPECT_EQ(f.w().iPaginas().p_Nivel(), 2u);
    EXPECT_TRUE(f.flow->p_Cancelar());
    TfrmFinalPage& page = *f.flow->finalPage();
    EXPECT_TRUE(page.btnEnviar->isEnabled());
    page.mmoRetorno->appendPlainText("Achei caro");
    page.btnEnviar->click();
    ASSERT_TRUE(f.feedback.has_value());
    EXPECT_EQ(*f.feedback, page.mmoRetorno->toPlainText());
    EXPECT_TRUE(f.feedback->endsWith("Achei caro"));
    EXPECT_FALSE(f.ended.has_value());  // the wizard stays
}

TEST(WizardFlow, EnterAndEscapeInAnOpenListOnlyAnswerTheList) {
    // Enter picks the mail service from the open list and Escape closes the list: neither goes
    // on to the next page nor cancels. Enter in a field still goes on. Under X11 the list is a
    // window of its own that never takes the focus from the wizard's (the suite runs this
    // case under Xvfb as well).
    struct Case {
        const char* what;
        Qt::Key key;
        bool inList;
        QString alias;
        QString preset;  // the list's choice afterwards
    };
    // The list's text before any choice; Escape in the list and Enter in a field are expected to
    // keep it.
    const QString none =
        QStringLiteral("Por favor escolha seu email de envio antes de validar o email");
    const Case cases[] = {
        {"Enter in the open list", Qt::Key_Return, true, "userInfo", "GMail"},
        {"Escape in the open list", Qt::Key_Escape, true, "userInfo", none},
        {"Enter in a field", Qt::Key_Return, false, "Final", none},
    };
    for (const Case& c : cases) {
        Flow f;
        f.toUserPage();
        f.fillUser(false);
        // The wizard must be the active window so the key goes to the focused widget, field or
        // open list.
        f.w().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.w())) << c.what;
        TfrmUserPage& page = *f.flow->userPage();
        QWidget* target = page.edtNome;
        page.edtNome->setFocus();
        if (c.inList) {
            page.cbbPreset->setFocus();
            page.cbbPreset->showPopup();
            QAbstractItemView* list = page.cbbPreset->view();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window())) << c.what;
            list->setCurrentIndex(list->model()->index(3, 0));  // GMail
            target = list;
        }
        QTest::keyClick(target, c.key);
        // Lets events queued by the key press run before the checks.
        QCoreApplication::processEvents();
        EXPECT_EQ(f.w().iPaginas().p_Alias(), c.alias) << c.what;
        // Either way the list is expected to be closed afterwards.
        EXPECT_FALSE(page.cbbPreset->view()->isVisible()) << c.what;
        EXPECT_EQ(page.cbbPreset->currentText(), c.preset) << c.what;
        EXPECT_TRUE(Questions::shownTexts().isEmpty()) << c.what;
        EXPECT_FALSE(f.ended.has_value()) << c.what;
    }
}
