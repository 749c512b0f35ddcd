// The controls of the things screen, in the order of the form.
#include "PhotoStrip.h"
#include "ThingsScreen.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Makes a flat push button drawn as underlined text in the palette's link colour, with a hand
// cursor. It still emits clicked like any button, and that signal is what wire() connects for the
// two "Menu" links and the camera link.
QPushButton* Link(const QString& aText, QWidget* aParent) {
    auto* link = new QPushButton(aText, aParent);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("text-decoration: underline; color: palette(link);"));
    return link;
}
// Makes a label whose buddy is the given control, so focus and accessibility pair the caption with
// that control. The label is not stored anywhere unless the caller keeps the returned pointer, as
// buildCadastroPage does for lblTipo.
QLabel* Caption(const QString& aText, QWidget* aBuddy, QWidget* aParent) {
    auto* label = new QLabel(aText, aParent);
    label->setBuddy(aBuddy);
    return label;
}
// Tab moves focus instead of inserting a tab character, so the tab order set at the end of
// buildCadastroPage can pass through memItens and memEstado rather than getting stuck inside them.
QPlainTextEdit* Memo(const QString& aName, QWidget* aParent) {
    auto* memo = new QPlainTextEdit(aParent);
    memo->setObjectName(aName);
    memo->setTabChangesFocus(true);
    return memo;
}
}  // namespace

// Pages are added to the stack in the order menu, cadastro, pesquisa. The screen switches pages by
// widget, not by index. The constructor calls this before wire(), which connects the members
// created here.
void TfrmCoisas::buildForm() {
    pgcPaginas = new QStackedWidget(body());
    pgcPaginas->setObjectName(QStringLiteral("pgcPaginas"));
    bodyLayout()->addWidget(pgcPaginas);
    buildMenuPage();
    buildCadastroPage();
    buildPesquisaPage();
}

// Two large buttons are centred by a stretch on each side, with a 24-pixel gap between them.
void TfrmCoisas::buildMenuPage() {
    tabMenu = new QWidget(pgcPaginas);
    tabMenu->setObjectName(QStringLiteral("Menu"));
    auto* row = new QHBoxLayout(tabMenu);
    btnMenuCadastro = new QPushButton(QStringLiteral("Cadastro"), tabMenu);
    btnMenuPesquisa = new QPushButton(QStringLiteral("Pesquisa"), tabMenu);
    // Both buttons share one look: at least 220 by 140 pixels, and a bold font 1.6 times the
    // default size, so 9 pt becomes 14.4 pt.
    for (QPushButton* b : {btnMenuCadastro, btnMenuPesquisa}) {
        b->setMinimumSize(220, 140);
        QFont big = b->font();
        big.setPointSizeF(big.pointSizeF() * 1.6);
        big.setBold(true);
        b->setFont(big);
    }
    btnMenuCadastro->setObjectName(QStringLiteral("btnMenuCadastro"));
    btnMenuPesquisa->setObjectName(QStringLiteral("btnMenuPesquisa"));
    btnMenuCadastro->setToolTip(QStringLiteral("Registrar uma coisa nova ou editar (Ctrl+N)"));
    btnMenuPesquisa->setToolTip(QStringLiteral("Encontrar, editar e excluir coisas"));
    row->addStretch(1);
    row->addWidget(btnMenuCadastro);
    row->addSpacing(24);
    row->addWidget(btnMenuPesquisa);
    row->addStretch(1);
    pgcPaginas->addWidget(tabMenu);
}

// Top to bottom: a "Menu" link, a tab widget with the tabs Coisa, Fotos, Video and Captura, then a
// row with save, new and a progress bar. ShowCadastro and clearForm both rely on tab 0 being
// "Coisa", which holds edtID.
void TfrmCoisas::buildCadastroPage() {
    tabCadastro = new QWidget(pgcPaginas);
    tabCadastro->setObjectName(QStringLiteral("Cadastro"));
    auto* column = new QVBoxLayout(tabCadastro);
    lnkMenuCadastro = Link(QStringLiteral("Menu"), tabCadastro);
    lnkMenuCadastro->setObjectName(QStringLiteral("lnkMenuCadastro"));
    column->addWidget(lnkMenuCadastro, 0, Qt::AlignLeft);
    pgcCadastro = new QTabWidget(tabCadastro);
    pgcCadastro->setObjectName(QStringLiteral("pgcCadastro"));
    column->addWidget(pgcCadastro, 1);

    // "Coisa"
    auto* coisa = new QWidget(pgcCadastro);
    // Three grid columns: captions in column 0, editors in column 1 and the "…" button in column
    // 2. The ID field and both memos span columns 1 and 2, so they line up with the combo and its
    // button together.
    auto* form = new QGridLayout(coisa);
    edtID = new QLineEdit(coisa);
    edtID->setObjectName(QStringLiteral("edtID"));
    cbxTipo = new QComboBox(coisa);
    cbxTipo->setObjectName(QStringLiteral("cbxTipo"));
    // The caption is kept in lblTipo because wire() installs a click filter on it that opens the
    // type-list editor; the hand cursor and tooltip advertise that.
    lblTipo = Caption(QStringLiteral("Tipo "), cbxTipo, coisa);
    lblTipo->setObjectName(QStringLiteral("lblTipo"));
    lblTipo->setCursor(Qt::PointingHandCursor);
    lblTipo->setToolTip(QStringLiteral("Clique para editar a lista de tipos"));
    btnTipos = new QToolButton(coisa);
    btnTipos->setObjectName(QStringLiteral("btnTipos"));
    btnTipos->setText(QStringLiteral("…"));
    btnTipos->setToolTip(QStringLiteral("Editar a lista de tipos"));
    btnTipos->setAccessibleName(QStringLiteral("Editar a lista de tipos"));
    memItens = Memo(QStringLiteral("memItens"), coisa);
    memEstado = Memo(QStringLiteral("memEstado"), coisa);
    form->addWidget(Caption(QStringLiteral("Identificação"), edtID, coisa), 0, 0);
    form->addWidget(edtID, 0, 1, 1, 2);
    form->addWidget(lblTipo, 1, 0);
    form->addWidget(cbxTipo, 1, 1);
    form->addWidget(btnTipos, 1, 2);
    form->addWidget(Caption(QStringLiteral("Itens"), memItens, coisa), 2, 0, Qt::AlignTop);
    form->addWidget(memItens, 2, 1, 1, 2);
    form->addWidget(Caption(QStringLiteral("Estado"), memEstado, coisa), 3, 0, Qt::AlignTop);
    form->addWidget(memEstado, 3, 1, 1, 2);
    // Only the editor column grows with the window; the captions and the "…" button keep their
    // size.
    form->setColumnStretch(1, 1);
    pgcCadastro->addTab(coisa, QStringLiteral("Coisa"));

    // "Fotos"
    auto* fotos = new QWidget(pgcCadastro);
    auto* fotosColumn = new QVBoxLayout(fotos);
    lstFotos = new TPhotoStrip(fotos);
    lstFotos->setObjectName(QStringLiteral("lstFotos"));
    lstFotos->setAccessibleName(QStringLiteral("Fotos"));
    // With ActionsContextMenu, a right-click on the strip lists the strip's own actions, which
    // here is only "Remover".
    lstFotos->setContextMenuPolicy(Qt::ActionsContextMenu);
    actRemoverFoto = new QAction(QStringLiteral("Remover"), lstFotos);
    // The Delete key is bound to the strip widget alone, so pressing Delete inside a memo edits
    // the text instead of removing photos.
    actRemoverFoto->setShortcut(QKeySequence::Delete);
    actRemoverFoto->setShortcutContext(Qt::WidgetShortcut);
    lstFotos->addAction(actRemoverFoto);
    imgFoto = new TPhotoPreview(fotos);
    imgFoto->setObjectName(QStringLiteral("imgFoto"));
    imgFoto->setAccessibleName(QStringLiteral("Foto"));
    lstFotos->setPreview(imgFoto);
    btnAdicionarFoto = new QPushButton(QStringLiteral("Adicionar foto"), fotos);
    btnAdicionarFoto->setObjectName(QStringLiteral("btnAdicionarFoto"));
    fotosColumn->addWidget(btnAdicionarFoto, 0, Qt::AlignLeft);
    fotosColumn->addWidget(lstFotos);
    // The preview gets stretch factor 1, while the add button and the strip keep their natural
    // height.
    fotosColumn->addWidget(imgFoto, 1);
    pgcCadastro->addTab(fotos, QStringLiteral("Fotos"));

    // "Video"
    auto* video = new QWidget(pgcCadastro);
    auto* videoGrid = new QGridLayout(video);
    edtVideo = new QLineEdit(video);
    edtVideo->setObjectName(QStringLiteral("edtVideo"));
    // The field is read-only. The path is set in code by CarregarVideo and Editar and cleared by
    // LimparVideo; Salvar copies whatever path it holds.
    edtVideo->setReadOnly(true);
    btnCarregar = new QPushButton(QStringLiteral("Carregar"), video);
    btnPlay = new QPushButton(QStringLiteral("Play"), video);
    btnLimpar = new QPushButton(QStringLiteral("Limpar"), video);
    edtPlayer = new QLineEdit(video);
    edtPlayer->setObjectName(QStringLiteral("edtPlayer"));
    // The player path is also set only by code: openPlayerIni fills it at start-up and
    // EscolherPlayer changes it and stores it in player.ini.
    edtPlayer->setReadOnly(true);
    btnPlayer = new QPushButton(QStringLiteral("Player"), video);
    chkPlayerPadrao = new QCheckBox(QStringLiteral("Usar meu player padrão"), video);
    chkPlayerPadrao->setObjectName(QStringLiteral("chkPlayerPadrao"));
    btnCarregar->setObjectName(QStringLiteral("btnCarregar"));
    btnPlay->setObjectName(QStringLiteral("btnPlay"));
    btnLimpar->setObjectName(QStringLiteral("btnLimpar"));
    btnPlayer->setObjectName(QStringLiteral("btnPlayer"));
    btnPlayer->setToolTip(QStringLiteral("Escolher o programa que toca os vídeos"));
    // The three video buttons share one row in column 1, under the path, and a trailing stretch
    // pushes them left.
    auto* videoButtons = new QHBoxLayout;
    for (QPushButton* b : {btnCarregar, btnPlay, btnLimpar}) videoButtons->addWidget(b);
    videoButtons->addStretch(1);
    videoGrid->addWidget(Caption(QStringLiteral("Video"), edtVideo, video), 0, 0);
    videoGrid->addWidget(edtVideo, 0, 1);
    videoGrid->addLayout(videoButtons, 1, 1);
    videoGrid->addWidget(Caption(QStringLiteral("Player"), edtPlayer, video), 2, 0);
    videoGrid->addWidget(edtPlayer, 2, 1);
    videoGrid->addWidget(btnPlayer, 2, 2);
    videoGrid->addWidget(chkPlayerPadrao, 3, 1);
    // Empty row 4 absorbs extra height, so the video controls stay at the top of the tab.
    videoGrid->setRowStretch(4, 1);
    videoGrid->setColumnStretch(1, 1);
    pgcCadastro->addTab(video, QStringLiteral("Video"));

    // "Captura de imagem e video"
    auto* captura = new QWidget(pgcCadastro);
    auto* capturaColumn = new QVBoxLayout(captura);
    // Opens AbrirCamera; the photos taken there are added to lstFotos in the same way as chosen
    // files.
    lnkAbrirCamera = Link(QStringLiteral("Abrir Câmera"), captura);
    lnkAbrirCamera->setObjectName(QStringLiteral("lnkAbrirCamera"));
    lnkAbrirCamera->setToolTip(
        QStringLiteral("Tirar fotos desta coisa com a câmera; elas entram na lista de fotos."));
    capturaColumn->addWidget(lnkAbrirCamera, 0, Qt::AlignLeft);
    capturaColumn->addStretch(1);
    pgcCadastro->addTab(captura, QStringLiteral("Captura de imagem e video"));

    auto* bottom = new QHBoxLayout;
    btnSalvar = new QPushButton(QStringLiteral("Salvar registro"), tabCadastro);
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    btnSalvar->setToolTip(QStringLiteral("Salvar (Ctrl+S)"));
    btnNovo = new QPushButton(QStringLiteral("Novo"), tabCadastro);
    btnNovo->setObjectName(QStringLiteral("btnNovo"));
    btnNovo->setToolTip(QStringLiteral("Nova coisa (Ctrl+N)"));
    pbSalvar = new QProgressBar(tabCadastro);
    pbSalvar->setObjectName(QStringLiteral("pbSalvar"));
    pbSalvar->setAccessibleName(QStringLiteral("Progresso da gravação"));
    pbSalvar->setValue(0);
    quillo::KeepPlaceWhenHidden(pbSalvar);
    pbSalvar->hide();  // shown only while a save moves it
    bottom->addWidget(btnSalvar);
    bottom->addWidget(btnNovo);
    // The progress bar takes all the width left to the right of the two buttons.
    bottom->addWidget(pbSalvar, 1);
    column->addLayout(bottom);
    pgcPaginas->addWidget(tabCadastro);

    // The tab chain runs ID, type, "…", items, state, save, new. The photo and video tabs are not
    // part of this chain.
    setTabOrder(edtID, cbxTipo);
    setTabOrder(cbxTipo, btnTipos);
    setTabOrder(btnTipos, memItens);
    setTabOrder(memItens, memEstado);
    setTabOrder(memEstado, btnSalvar);
    setTabOrder(btnSalvar, btnNovo);
}

// Type filter and search box sit on top. Below them, the grid (stretch 3) and the details column
// (stretch 2) share the width in the ratio three to two.
void TfrmCoisas::buildPesquisaPage() {
    tabPesquisa = new QWidget(pgcPaginas);
    tabPesquisa->setObjectName(QStringLiteral("Pesquisa"));
    auto* column = new QVBoxLayout(tabPesquisa);
    lnkMenuPesquisa = Link(QStringLiteral("Menu"), tabPesquisa);
    lnkMenuPesquisa->setObjectName(QStringLiteral("lnkMenuPesquisa"));
    column->addWidget(lnkMenuPesquisa, 0, Qt::AlignLeft);

    auto* filters = new QHBoxLayout;
    cbxFiltro = new QComboBox(tabPesquisa);
    cbxFiltro->setObjectName(QStringLiteral("cbxFiltro"));
    // A type can be typed too, in any letter case.
    cbxFiltro->setEditable(true);
    // With NoInsert, text typed into the filter is used for matching in PreencherGrade but never
    // added as an entry. loadTypeLists alone decides the entries.
    cbxFiltro->setInsertPolicy(QComboBox::NoInsert);
    lblFiltro = Caption(QStringLiteral("Tipo "), cbxFiltro, tabPesquisa);
    lblFiltro->setObjectName(QStringLiteral("lblFiltro"));
    lblFiltro->setCursor(Qt::PointingHandCursor);
    lblFiltro->setToolTip(QStringLiteral("Clique para editar a lista de tipos"));
    edtProcurar = new QLineEdit(tabPesquisa);
    edtProcurar->setObjectName(QStringLiteral("edtProcurar"));
    edtProcurar->setPlaceholderText(QStringLiteral("parte do nome ou do tipo"));
    edtProcurar->setClearButtonEnabled(true);
    filters->addWidget(lblFiltro);
    filters->addWidget(cbxFiltro);
    filters->addSpacing(16);
    filters->addWidget(Caption(QStringLiteral("Procurar"), edtProcurar, tabPesquisa));
    filters->addWidget(edtProcurar, 1);
    column->addLayout(filters);

    auto* split = new QHBoxLayout;
    // Column 0 ("CMD") is left empty by PreencherGrade and fixed at 36 pixels. Column 1 holds the
    // type at 180 pixels, and column 2 holds the ID and stretches to the edge. SelecionarLinha and
    // gridRows read the type and ID from columns 1 and 2.
    grdCoisas = new QTableWidget(0, 3, tabPesquisa);
    grdCoisas->setObjectName(QStringLiteral("grdCoisas"));
    grdCoisas->setAccessibleName(QStringLiteral("Coisas"));
    grdCoisas->setHorizontalHeaderLabels(
        {QStringLiteral("CMD"), QStringLiteral("Tipo"), QStringLiteral("ID")});
    // Selection is one whole row at a time and cells cannot be edited in place: a row only picks a
    // thing, and all editing goes through the cadastro page.
    grdCoisas->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdCoisas->setSelectionMode(QAbstractItemView::SingleSelection);
    grdCoisas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCoisas->verticalHeader()->hide();
    grdCoisas->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    grdCoisas->setColumnWidth(0, 36);
    grdCoisas->horizontalHeader()->setStretchLastSection(true);
    grdCoisas->setColumnWidth(1, 180);
    grdCoisas->setContextMenuPolicy(Qt::ActionsContextMenu);
    actEditar = new QAction(QStringLiteral("Editar"), grdCoisas);
    actExcluir = new QAction(QStringLiteral("Excluir"), grdCoisas);
    // Delete is bound to the grid alone, so it triggers Excluir only while the grid has focus, not
    // while the search box does.
    actExcluir->setShortcut(QKeySequence::Delete);
    actExcluir->setShortcutContext(Qt::WidgetShortcut);
    grdCoisas->addAction(actEditar);
    grdCoisas->addAction(actExcluir);
    split->addWidget(grdCoisas, 3);

    auto* details = new QVBoxLayout;
    lblTipoSel = new QLabel(tabPesquisa);
    lblTipoSel->setObjectName(QStringLiteral("lblTipoSel"));
    lblIDSel = new QLabel(tabPesquisa);
    lblIDSel->setObjectName(QStringLiteral("lblIDSel"));
    QFont strong = lblIDSel->font();
    strong.setBold(true);
    lblIDSel->setFont(strong);
    memItensSel = Memo(QStringLiteral("memItensSel"), tabPesquisa);
    memEstadoSel = Memo(QStringLiteral("memEstadoSel"), tabPesquisa);
    // These memos only display the selected thing; they are never read back into a record.
    for (QPlainTextEdit* memo : {memItensSel, memEstadoSel}) memo->setReadOnly(true);
    imgFotoSel = new TPhotoPreview(tabPesquisa);
    imgFotoSel->setObjectName(QStringLiteral("imgFotoSel"));
    imgFotoSel->setAccessibleName(QStringLiteral("Foto da coisa"));
    // The photo browsing buttons are enabled and disabled by showSelectedPhoto according to the
    // current photo index.
    btnFotoAnt = new QPushButton(QStringLiteral("<<"), tabPesquisa);
    btnFotoAnt->setObjectName(QStringLiteral("btnFotoAnt"));
    btnFotoAnt->setAccessibleName(QStringLiteral("Foto anterior"));
    btnFotoProx = new QPushButton(QStringLiteral(">>"), tabPesquisa);
    btnFotoProx->setObjectName(QStringLiteral("btnFotoProx"));
    btnFotoProx->setAccessibleName(QStringLiteral("Próxima foto"));
    btnVerVideo = new QPushButton(QStringLiteral("Ver video"), tabPesquisa);
    btnVerVideo->setObjectName(QStringLiteral("btnVerVideo"));
    auto* labels = new QFormLayout;
    labels->addRow(Caption(QStringLiteral("Tipo:"), lblTipoSel, tabPesquisa), lblTipoSel);
    labels->addRow(Caption(QStringLiteral("Identificação:"), lblIDSel, tabPesquisa), lblIDSel);
    details->addLayout(labels);
    details->addWidget(Caption(QStringLiteral("Itens"), memItensSel, tabPesquisa));
    details->addWidget(memItensSel, 1);
    details->addWidget(Caption(QStringLiteral("Estado"), memEstadoSel, tabPesquisa));
    details->addWidget(memEstadoSel, 1);
    // The preview gets stretch 3 against 1 for each memo, so it takes three fifths of the height
    // they share.
    details->addWidget(imgFotoSel, 3);
    auto* browse = new QHBoxLayout;
    browse->addWidget(btnFotoAnt);
    browse->addWidget(btnFotoProx);
    browse->addStretch(1);
    browse->addWidget(btnVerVideo);
    details->addLayout(browse);
    split->addLayout(details, 2);
    column->addLayout(split, 1);
    pgcPaginas->addWidget(tabPesquisa);

    // Tab moves from the filter to the search box, then into the grid.
    setTabOrder(cbxFiltro, edtProcurar);
    setTabOrder(edtProcurar, grdCoisas);
}
