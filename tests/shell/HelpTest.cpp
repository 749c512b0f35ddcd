// The help pages: every page the program names is shipped with its anchor, and F1 or "Ajuda"
// opens the page of the screen in use in the desktop's browser.
#include "Globals.h"
#include "HelpPages.h"
#include "LendingMainWindow.h"
#include "Questions.h"
#include "ShellMachine.h"
#include "ThingsScreen.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using quillo::SignedIn;

namespace {
const QString kHelp = QStringLiteral(QUILLO_SOURCE_DIR "/data/help/");

// Takes the place of the desktop's browser for file URLs.
class OpenedUrls : public QObject {
    Q_OBJECT
  public:
    OpenedUrls() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> urls;
  public Q_SLOTS:
    void open(const QUrl& aUrl) { urls << aUrl; }
};

struct SignedInFor {
    explicit SignedInFor(bool a) : FWas(SignedIn) { SignedIn = a; }
    ~SignedInFor() { SignedIn = FWas; }
    bool FWas;
};

// The help page opened, with its section: through the page that carries the section to the
// browser, as xdg-open would open it.
QString Opened(const OpenedUrls& aOpened) {
    if (aOpened.urls.isEmpty()) return QStringLiteral("(nada)");
    QUrl u = aOpened.urls.last();
    if (!u.toLocalFile().startsWith(kHelp)) {
        QFile redirect(u.toLocalFile());
        if (!redirect.open(QIODevice::ReadOnly)) return QStringLiteral("(ilegível)");
        const auto m = QRegularExpression(QStringLiteral("content=\"0; url=([^\"]+)\""))
                           .match(QString::fromUtf8(redirect.readAll()));
        if (!m.hasMatch()) return QStringLiteral("(sem destino)");
        u = QUrl(m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
        if (u.hasFragment() && u.toLocalFile().isEmpty()) return QStringLiteral("(endereço)");
    }
    QString page = u.toLocalFile().mid(kHelp.size());
    if (u.hasFragment()) page += u'#' + u.fragment();
    return page;
}
}  // namespace

TEST(Help, EveryPageTheProgramNamesIsShippedWithItsAnchorAndItsLinksLeadSomewhere) {
    for (const QString& name : quillo::HelpPageNames()) {
        const QString file = name.section(u'#', 0, 0), anchor = name.section(u'#', 1);
        QFile page(kHelp + file);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString html = QString::fromUtf8(page.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("<html lang=\"pt-BR\">"))) << name.toStdString();
        if (!anchor.isEmpty()) {
            EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(anchor)))
                << name.toStdString();
        }
    }
    // The pages' links among themselves all lead to a shipped page.
    const QRegularExpression href(QStringLiteral("href=\"([^\"#:]+)(#[^\"]*)?\""));
    for (const QString& file : QDir(kHelp).entryList({"*.html"})) {
        QFile page(kHelp + file);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        for (auto it = href.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(QFile::exists(kHelp + target))
                << file.toStdString() << " -> " << target.toStdString();
        }
    }
}

TEST(Help, F1AndAjudaOpenThePageOfTheScreenInUseAndSignInHelpIsOneOfThem) {
    Machine m;
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    w.LockApp(false);  // as after the first-run wizard
    quillo::Folders().ShareFolder = QStringLiteral(QUILLO_SOURCE_DIR "/data/");
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    OpenedUrls opened;
    auto* btnCoisas = w.findChild<QPushButton*>(QStringLiteral("btnCoisas"));
    ASSERT_TRUE(btnCoisas);

    // The dashboard.
    btnCoisas->setFocus();
    QTest::keyClick(btnCoisas, Qt::Key_F1);
    EXPECT_EQ(Opened(opened), "primeiros-passos.html#janela");

    // Nobody signed in: the dashboard's buttons offer the page on signing in.
    {
        SignedInFor nobody(false);
        Questions::setNextAnswer(true);
        btnCoisas->click();
        EXPECT_EQ(Opened(opened), "primeiros-passos.html#entrar");
        const qsizetype before = opened.urls.size();
        btnCoisas->click();  // answered No: no page
        EXPECT_EQ(opened.urls.size(), before);
    }

    // The things screen, by F1 in one of its fields and by "Ajuda" in the menu bar.
    SignedInFor someone(true);
    btnCoisas->click();
    auto* things = w.findChild<TfrmCoisas*>();
    ASSERT_TRUE(things);
    QWidget* field = things->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_F1);
    EXPECT_EQ(Opened(opened), "coisas-pessoas-emprestimos.html#coisas");
    auto* ajuda = w.findChild<QAction*>(QStringLiteral("actAjuda"));
    ASSERT_TRUE(ajuda);
    EXPECT_EQ(ajuda->text(), "Ajuda");
    opened.urls.clear();
    w.setFocus();  // the keyboard outside any screen: the screen on top of the work area
    ajuda->trigger();
    EXPECT_EQ(Opened(opened), "coisas-pessoas-emprestimos.html#coisas");

    // A program whose help folder is missing says so instead of opening nothing.
    QTemporaryDir empty;
    quillo::Folders().ShareFolder = empty.path() + u'/';
    Questions::clearShownTexts();
    opened.urls.clear();
    ajuda->trigger();
    EXPECT_TRUE(opened.urls.isEmpty());
    EXPECT_TRUE(Questions::shownTexts().join("|").contains(
        QString::fromUtf8("Página de ajuda não encontrada")));
}

// While the first-run wizard holds the window locked, help and "Fechar e Sair" still answer.
TEST(Help, WhileTheWindowIsLockedForTheWizardHelpAndQuitStillAnswer) {
    Machine m;
    TfrmPrincipalA w(m.options());
    w.FormCreate();
    w.LockApp(true);
    quillo::Folders().ShareFolder = QStringLiteral(QUILLO_SOURCE_DIR "/data/");
    auto* ajuda = w.findChild<QAction*>(QStringLiteral("actAjuda"));
    ASSERT_TRUE(ajuda);
    EXPECT_TRUE(ajuda->isEnabled());
    EXPECT_TRUE(w.actFecharSair->isEnabled());
    EXPECT_FALSE(w.actPainel->isEnabled());
    OpenedUrls opened;
    ajuda->trigger();
    EXPECT_EQ(Opened(opened), "index.html");  // no screen in use: the help's first page
    w.LockApp(false);
    EXPECT_TRUE(w.actPainel->isEnabled());
}

#include "HelpTest.moc"
