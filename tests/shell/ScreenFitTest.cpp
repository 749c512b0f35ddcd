// On a small screen (1366x768, also scaled by 1.5): the main window and the wizard fit with
// their buttons in view, the left bar's tabs and paths are not cut, forms start in their
// first field, and the signed-in user is named.
#include "BasicSettingsScreen.h"
#include "DashboardScreen.h"
#include "Globals.h"
#include "Identity.h"
#include "LendingMainWindow.h"
#include "LocalEndpoint.h"
#include "ProfileStore.h"
#include "Questions.h"
#include "ScreenFit.h"
#include "ShellMachine.h"
#include "SignInPanel.h"
#include "SignInState.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using quillo::AppID;
using quillo::SignedIn;
using quillo::SignedInLogin;

namespace {
QRect Global(const QWidget* aWidget) {
    return QRect(aWidget->mapToGlobal(QPoint()), aWidget->size());
}

// The shown buttons lie whole inside the wizard and the screen's available area.
void ExpectButtonsInView(const TfrmWizard& aWizard, const QRect& aArea, const char* aPage) {
    for (const QPushButton* b :
         {aWizard.btnCancelar, aWizard.btnRetroceder, aWizard.btnAvancar, aWizard.btnFinaizar}) {
        if (!b->isVisible()) continue;
        EXPECT_TRUE(aArea.contains(Global(b))) << aPage << " " << b->text().toStdString();
        EXPECT_TRUE(aWizard.geometry().contains(Global(b)))
            << aPage << " " << b->text().toStdString();
    }
}
}  // namespace

TEST(ScreenFit, MainWindowAndWizardFitWithTheirButtonsInView) {
    Machine m;
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    w.show();
    TfrmWizard* wizard = w.wizardWindow();
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard));
    const QRect area = w.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(w.frameGeometry())) << area.width() << "x" << area.height();
    EXPECT_TRUE(area.contains(wizard->frameGeometry()));

    ExpectButtonsInView(*wizard, area, "Welcome");
    // The terms start in "Aceito"; the user page, the tallest, scrolls inside the wizard.
    wizard->btnAvancar->click();
    EXPECT_EQ(wizard->focusWidget(), w.wizardFlow()->termsPage()->chkAceito);
    w.wizardFlow()->termsPage()->chkAceito->setChecked(true);
    ExpectButtonsInView(*wizard, area, "Info");
    wizard->btnAvancar->click();
    ASSERT_EQ(wizard->iPaginas().p_Alias(), "userInfo");
    EXPECT_EQ(wizard->focusWidget(), w.wizardFlow()->userPage()->edtNome);
    ExpectButtonsInView(*wizard, area, "userInfo");
    EXPECT_TRUE(area.contains(wizard->frameGeometry()));
    w.PrepareClose("Can");
}

TEST(ScreenFit, LeftBarTabsAndPathsAreNotCutAndATabStartsInItsFirstField) {
    Machine m;
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    w.WizardFinish();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TfrmLeftBar& bar = *w.leftBar();
    for (const char* name : {"Registro de usuário", "Recuperação de senha"}) bar.Docar(name, "");
    QTest::qWait(50);
    QTabBar* tabs = bar.pgcUtilities->tabBar();
    ASSERT_EQ(tabs->count(), 4);
    // No tab lies partly out of sight; on an unscaled 1366x768 each shows its whole caption.
    const bool unscaled = w.devicePixelRatio() == 1.0;
    for (int i = 0; i < tabs->count(); ++i) {
        const QRect r = tabs->tabRect(i);
        EXPECT_TRUE(tabs->rect().contains(r)) << tabs->tabText(i).toStdString();
        EXPECT_EQ(tabs->tabToolTip(i), tabs->tabText(i));
        if (unscaled) {
            // Tabs run down the side: the caption's length is the tab's height.
            EXPECT_GE(r.height(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)) + 8)
                << tabs->tabText(i).toStdString();
        }
    }

    auto* settings = qobject_cast<TfrmBasicConfig*>(bar.DockedForm("Configuração básica"));
    ASSERT_NE(settings, nullptr);
    bar.ShowTab("Configuração básica", true);
    QTest::qWait(50);
    // A usual folder shows whole; any longer one can be read in the field's tip.
    settings->edtDocumentFolder->setText("/home/maria/Documentos/Tervia/Quillo Algo");
    for (QLineEdit* path : {settings->edtDocumentFolder, settings->edtBD}) {
        EXPECT_EQ(path->toolTip(), path->text());
        EXPECT_TRUE(path->visibleRegion().boundingRect() == path->rect())
            << path->text().toStdString();
    }
    if (unscaled) {
        const QLineEdit* folder = settings->edtDocumentFolder;
        EXPECT_GE(folder->width() - 12, folder->fontMetrics().horizontalAdvance(folder->text()));
    }

    bar.ShowTab("Login", true);
    auto* login = qobject_cast<TfrmLogin*>(bar.DockedForm("Login"));
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(w.focusWidget(), login->cxLstBoxListaUsuario);
    w.PrepareClose("Can");
}

TEST(ScreenFit, TheSignedInUserIsNamedInTheMenuBar) {
    Machine m;
    const QString storeFolder = m.dir.filePath("pub/Tervia/Data Manager");
    QDir().mkpath(storeFolder);
    {
        TUserInfo store(storeFolder);
        store.UserRegAdd("rui");
        store.UserAtu()->FUserPass = "senha-rui";
        store.UserAppAdd(AppID, store.UserAtu()->FID, regInscrito);
        ASSERT_TRUE(store.save());
    }
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    w.WizardFinish();
    w.show();
    auto* login = qobject_cast<TfrmLogin*>(w.leftBar()->DockedForm("Login"));
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->cxLstBoxListaUsuario->count(), 1);
    EXPECT_FALSE(w.lblUsuario->isVisible());

    login->cxLstBoxListaUsuario->setCurrentRow(0);
    login->edtLoginSenha->setText("errada");
    login->btnLogar->click();
    EXPECT_EQ(login->lblResultado->text(), "Senha incorreta");
    EXPECT_FALSE(w.lblUsuario->isVisible());

    login->edtLoginSenha->setText("senha-rui");
    login->btnLogar->click();
    ASSERT_TRUE(SignedIn);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.lblUsuario->isVisible(); }, 1000));
    EXPECT_EQ(w.lblUsuario->text(), "Usuário: " + SignedInLogin);
    EXPECT_TRUE(w.lblUsuario->text().endsWith("rui"));

    login->btnLogar->click();  // "Sair"
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.lblUsuario->isVisible(); }, 1000));
    w.PrepareClose("Can");
}

// The dashboard's buttons keep their whole text: where the screen is too small for them
// (1366x768 scaled by 1.5 leaves 911x512), its side panel scrolls instead of squeezing them.
TEST(ScreenFit, TheDashboardsButtonsKeepTheirWholeText) {
    Machine m;
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    w.WizardFinish();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    TfrmApresentaA* dashboard = w.dashboard();
    ASSERT_NE(dashboard, nullptr);
    QTest::qWait(50);
    if (const QString shots = qEnvironmentVariable("QUILLO_SCREENSHOTS"); !shots.isEmpty())
        w.grab().save(shots + "/painel-" + QString::number(w.devicePixelRatio()) + ".png");
    const QWidget* panel = dashboard->findChild<QWidget*>("scrPainel");
    ASSERT_NE(panel, nullptr);
    const QList<QPushButton*> buttons = dashboard->findChildren<QPushButton*>();
    int seen = 0;
    for (const QPushButton* b : buttons) {
        if (!b->isVisibleTo(dashboard)) continue;
        ++seen;
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()))
            << b->text().toStdString();
        EXPECT_GE(b->height(), b->minimumSizeHint().height()) << b->text().toStdString();
        // Whole inside the panel's width: scrolled down to, it shows all of it.
        if (panel->isAncestorOf(b)) {
            const QRect inPanel(b->mapTo(panel, QPoint()), b->size());
            EXPECT_GE(inPanel.left(), 0) << b->text().toStdString();
            EXPECT_LE(inPanel.right(), panel->width()) << b->text().toStdString();
        }
    }
    // No caption of the panel is wider than the panel: the long ones wrap.
    for (const QLabel* l : panel->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(dashboard) || l->text().isEmpty()) continue;
        EXPECT_TRUE(l->wordWrap() || l->width() >= l->sizeHint().width())
            << l->text().toStdString();
    }
    EXPECT_GE(seen, 10);
    w.PrepareClose("Can");
}
