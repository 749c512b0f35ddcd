// The things screen's pages, form, search and keyboard.
#include "ThingsFixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using quillo::Folders;

using Rows = QList<QPair<QString, QString>>;

// There are nine built-in types. The filter offers them plus TUDO first, which makes ten.
TEST_F(ThingsScreen, OpensOnTheMenuWithTheBuiltInTypesAndTheTitle) {
    EXPECT_EQ(screen->pgcPaginas->currentWidget(), screen->tabMenu);
    EXPECT_EQ(screen->frameTopBasic->FrameTopTitle->text(), "Tervia System BR - Coisas");
    EXPECT_EQ(screen->cbxTipo->count(), 9);
    EXPECT_EQ(screen->cbxTipo->itemText(2), "Livro");
    EXPECT_EQ(screen->cbxFiltro->itemText(0), "TUDO");
    EXPECT_EQ(screen->cbxFiltro->currentText(), "TUDO");
    EXPECT_EQ(screen->cbxFiltro->count(), 10);
    screen->btnMenuCadastro->click();
    EXPECT_EQ(screen->pgcPaginas->currentWidget(), screen->tabCadastro);
    screen->lnkMenuCadastro->click();
    screen->btnMenuPesquisa->click();
    EXPECT_EQ(screen->pgcPaginas->currentWidget(), screen->tabPesquisa);
    // The camera opens from its link.
    EXPECT_TRUE(screen->lnkAbrirCamera->isEnabled());
    EXPECT_FALSE(screen->lnkAbrirCamera->toolTip().isEmpty());
}

TEST_F(ThingsScreen, ATypeListFileReplacesTheBuiltInTypes) {
    // The type list file uses CRLF line ends and must exist before a screen is built, so a second
    // screen is made. Two types give a filter of three entries with TUDO.
    quillo::test::WriteBytes(Folders().DataFolder + "/tcoisa.txt", "Jogo\r\nLivro\r\n");
    TfrmCoisas withList(*registers);
    EXPECT_EQ(withList.cbxTipo->count(), 2);
    EXPECT_EQ(withList.cbxFiltro->count(), 3);
    EXPECT_EQ(withList.cbxFiltro->itemText(0), "TUDO");
}

TEST_F(ThingsScreen, SavingRegistersTheThingWithProgressAndClearsTheForm) {
    Register("Martelo", "Ferramenta");
    Register("Chave de fenda", "Ferramenta");
    QList<int> values;
    int maximum = 0;
    // The connection is made after the first two saves, so only the third save's progress is
    // recorded, together with the bar's maximum at each change.
    QObject::connect(screen->pbSalvar, &QProgressBar::valueChanged, [&](int v) {
        values << v;
        maximum = screen->pbSalvar->maximum();
    });
    screen->Novo();
    screen->edtID->setText("Dom Casmurro");
    screen->cbxTipo->setCurrentText("Livro");
    screen->memItens->setPlainText("capa\nmarcador");
    screen->memEstado->setPlainText("bom");
    screen->Salvar();
    EXPECT_EQ(values, (QList<int>{1, 2, 0}));  // from 0, through each thing, back to 0
    EXPECT_EQ(maximum, 2);
    // The lookup uses another case than what was typed, so finding the thing shows that coisaFind
    // ignores case.
    const TCoisa* coisa = Thing("dom casmurro", "LIVRO");
    ASSERT_TRUE(coisa);
    // Each line of the items box becomes one list entry.
    EXPECT_EQ(coisa->p_Itens(), (QStringList{"capa", "marcador"}));
    EXPECT_EQ(coisa->p_Estado(), QStringList{"bom"});
    EXPECT_TRUE(screen->edtID->text().isEmpty());
    EXPECT_TRUE(screen->memItens->toPlainText().isEmpty());
    EXPECT_EQ(screen->cbxTipo->currentText(), "Livro");  // the type stays
    EXPECT_EQ(screen->p_EditMode(), modeIns);
    // A manager reading the data folder afresh counts all three, so each save writes to disk.
    EXPECT_EQ(TCoisaManager(Folders().DataFolder).p_Count(), 3);
    // An empty identification saves nothing.
    screen->memItens->setPlainText("algo");
    screen->Salvar();
    EXPECT_EQ(registers->coisas().p_Count(), 3);
    EXPECT_EQ(screen->memItens->toPlainText(), "algo");
}

TEST_F(ThingsScreen, TheTypeFilterIgnoresCaseAndTudoListsEverything) {
    Register("Dom Casmurro", "Livro");
    Register("Martelo", "Ferramenta");
    Register("Iracema", "Livro");
    const struct {
        const char* filter;
        Rows rows;
    } cases[] = {
        {"TUDO", {{"Livro", "Dom Casmurro"}, {"Ferramenta", "Martelo"}, {"Livro", "Iracema"}}},
        {"tudo", {{"Livro", "Dom Casmurro"}, {"Ferramenta", "Martelo"}, {"Livro", "Iracema"}}},
        {"livro", {{"Livro", "Dom Casmurro"}, {"Livro", "Iracema"}}},
        {"Ferramenta", {{"Ferramenta", "Martelo"}}},
        {"CD", {}},
    };
    for (const auto& c : cases) {
        // Editing the filter's text refilters the grid, ignoring case. A type no thing has, such
        // as CD, leaves it empty.
        screen->cbxFiltro->setEditText(c.filter);
        EXPECT_EQ(screen->gridRows(), c.rows) << c.filter;
    }
}

TEST_F(ThingsScreen, FindAsYouTypeNarrowsTheGridTogetherWithTheTypeFilter) {
    Register("Furadeira de impacto", "Ferramenta");
    Register("Furadeira", "kit de ferramentas");
    Register("Fura-bolos", "Livro");
    Register("Serrote", "Ferramenta");
    // The search matches within the ID or the type, ignoring case: "ferramenta" finds the "kit de
    // ferramentas" thing. The type filter matches only a whole type: Ferramenta excludes that kit.
    const struct {
        const char* filter;
        const char* typed;
        QStringList ids;
    } cases[] = {
        {"TUDO", "fura", {"Furadeira de impacto", "Furadeira", "Fura-bolos"}},
        {"TUDO", "FURADEIRA ", {"Furadeira de impacto", "Furadeira"}},  // blanks around ignored
        {"Ferramenta", "fura", {"Furadeira de impacto"}},
        {"TUDO", "ferramenta", {"Furadeira de impacto", "Furadeira", "Serrote"}},  // by type
        {"Livro", "serr", {}},
        {"TUDO", "", {"Furadeira de impacto", "Furadeira", "Fura-bolos", "Serrote"}},
    };
    screen->ShowPesquisa();
    for (const auto& c : cases) {
        screen->cbxFiltro->setEditText(c.filter);
        // The box is cleared before typing, so each case starts empty. Typing through key clicks
        // drives the screen's handling of each change.
        screen->edtProcurar->clear();
        QTest::keyClicks(screen->edtProcurar, c.typed);
        QStringList ids;
        for (const auto& row : screen->gridRows()) ids << row.second;
        EXPECT_EQ(ids, c.ids) << c.filter << " / " << c.typed;
    }
}

TEST_F(ThingsScreen, SelectingARowShowsTheThingAndBrowsesItsPhotos) {
    const QString a = Picture(outside("a.png"), 1), b = Picture(outside("b.png"), 2);
    Register("Barraca", "Outro", {a, b});
    // Text in the form must not leak into the selected-thing panel.
    screen->memItens->setPlainText("x");  // a typed form is not the selection
    Select("Barraca");
    EXPECT_EQ(screen->lblIDSel->text(), "Barraca");
    EXPECT_EQ(screen->lblTipoSel->text(), "Outro");
    // The panel shows the copy in the photo folder. Back is disabled on the first photo and Next
    // on the last.
    EXPECT_EQ(screen->imgFotoSel->file(), fotos("a.png"));
    EXPECT_FALSE(screen->btnFotoAnt->isEnabled());
    EXPECT_TRUE(screen->btnFotoProx->isEnabled());
    screen->btnFotoProx->click();
    EXPECT_EQ(screen->imgFotoSel->file(), fotos("b.png"));
    EXPECT_TRUE(screen->btnFotoAnt->isEnabled());
    EXPECT_FALSE(screen->btnFotoProx->isEnabled());
    screen->btnFotoAnt->click();
    EXPECT_EQ(screen->imgFotoSel->file(), fotos("a.png"));
}

TEST_F(ThingsScreen, EditingFillsTheFormAndAbandoningAsks) {
    const QString a = Picture(outside("a.png"));
    QDir().mkpath(outside());
    quillo::test::WriteBytes(outside("v.webm"), "v");
    Register("Barraca", "Outro", {a}, outside("v.webm"));
    Registers& r = *registers;
    // coisaFind makes Barraca the current thing, so the next line sets its items directly in the
    // register, bypassing the form; Editar must read them from there.
    r.coisas().coisaFind("Barraca", "Outro");
    r.coisas().p_coisaAtu()->p_Itens() = QStringList{"estacas", "lona"};
    Select("Barraca");
    screen->Editar();
    EXPECT_EQ(screen->pgcPaginas->currentWidget(), screen->tabCadastro);
    EXPECT_EQ(screen->p_EditMode(), modeEdit);
    EXPECT_EQ(screen->p_EditModified(), emNotModified);
    EXPECT_EQ(screen->edtID->text(), "Barraca");
    EXPECT_EQ(screen->memItens->toPlainText(), "estacas\nlona");
    // The form shows the video's copy in the photo folder, not the outside file it was loaded
    // from.
    EXPECT_EQ(screen->edtVideo->text(), fotos("v.webm"));
    ASSERT_EQ(screen->lstFotos->photos().size(), 1);
    EXPECT_EQ(screen->lstFotos->photos()[0].caption, "a.png");
    // Nothing changed: "Novo" asks nothing.
    screen->Novo();
    EXPECT_TRUE(Questions::shownTexts().isEmpty());
    EXPECT_EQ(screen->p_EditMode(), modeIns);
    // Changed: "No" keeps the edit, "Yes" clears it.
    screen->Editar();
    // Typing through key clicks marks the form modified, which makes Novo ask before abandoning.
    QTest::keyClicks(screen->edtID, " grande");
    EXPECT_EQ(screen->p_EditModified(), emModified);
    Questions::setNextAnswer(false);
    screen->Novo();
    EXPECT_EQ(Questions::shownTexts(), QStringList{"Edição em andamento. deseja abandonar?"});
    EXPECT_EQ(screen->edtID->text(), "Barraca grande");
    EXPECT_EQ(screen->p_EditMode(), modeEdit);
    Questions::setNextAnswer(true);
    screen->Novo();
    EXPECT_TRUE(screen->edtID->text().isEmpty());
    EXPECT_EQ(screen->p_EditMode(), modeIns);
}

TEST_F(ThingsScreen, KeyboardSavesStartsNewRecordsEditsAndDeletes) {
    // The window must be shown and active for shortcuts and focus moves to reach it.
    screen->resize(1000, 700);
    screen->show();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    // Ctrl+N opens the record page with focus on the ID field.
    QTest::keyClick(screen.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(screen->pgcPaginas->currentWidget(), screen->tabCadastro);
    EXPECT_EQ(QApplication::focusWidget(), screen->edtID);
    QTest::keyClicks(screen->edtID, "Alicate");
    // The tab order follows the form.
    const QWidget* order[] = {screen->cbxTipo,   screen->btnTipos,  screen->memItens,
                              screen->memEstado, screen->btnSalvar, screen->btnNovo};
    // Each Tab is sent to whatever holds focus at that moment, so the walk stops at the first
    // widget out of order.
    for (const QWidget* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // Ctrl+S saves and clears the form; Alicate is found under Ferramenta.
    QTest::keyClick(screen->edtID, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(Thing("Alicate", "Ferramenta"));
    EXPECT_TRUE(screen->edtID->text().isEmpty());
    // Enter in the grid edits, Delete there asks and deletes.
    screen->ShowPesquisa();
    screen->grdCoisas->setFocus();
    // Row 0 is the only thing; Return on it opens it for editing.
    screen->grdCoisas->setCurrentCell(0, 2);
    QTest::keyClick(screen->grdCoisas, Qt::Key_Return);
    EXPECT_EQ(screen->pgcPaginas->currentWidget(), screen->tabCadastro);
    EXPECT_EQ(screen->edtID->text(), "Alicate");
    screen->ShowPesquisa();
    screen->grdCoisas->setFocus();
    // The yes is consumed by the confirmation that Delete in the grid asks.
    Questions::setNextAnswer(true);
    QTest::keyClick(screen->grdCoisas, Qt::Key_Delete);
    EXPECT_FALSE(Thing("Alicate", "Ferramenta"));
    EXPECT_EQ(Questions::shownTexts().value(0), "Excluir a coisa \"Alicate\" (Ferramenta)?");
}

TEST_F(ThingsScreen, EveryInputHasAName) {
    // The screen's own controls (Qt's inner parts of a control have no object name).
    int checked = 0;
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        const bool input = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractButton*>(w) ||
                           qobject_cast<QAbstractItemView*>(w);
        // Widgets that are not inputs, have no object name, or carry Qt's "qt_" inner-part names
        // are skipped.
        if (!input || w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
        ++checked;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
    // At least 30 controls must have been checked, so the loop cannot pass by finding none.
    EXPECT_GE(checked, 30);
}

TEST_F(ThingsScreen, TheSelectedThingShowsWhatItsLastSaveWrote) {
    Register("Barraca", "Outro");
    Select("Barraca");
    // The panel starts empty because Barraca was saved with no items.
    EXPECT_TRUE(screen->memItensSel->toPlainText().isEmpty());
    screen->Editar();
    screen->memItens->setPlainText("estacas");
    screen->Salvar();
    // After editing and saving, going back to search must show the newly saved items for the
    // still-selected Barraca.
    screen->ShowPesquisa();
    EXPECT_EQ(screen->lblIDSel->text(), "Barraca");
    EXPECT_EQ(screen->memItensSel->toPlainText(), "estacas");
}
