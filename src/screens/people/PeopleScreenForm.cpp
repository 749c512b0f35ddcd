// The controls of the people screen, their captions, buddies and tab order.
#include "PeopleScreen.h"

#include "AddressMarks.h"
#include "PeopleEditing.h"
#include "Questions.h"

#include "ListEditor.h"
#include "PhotoStrip.h"

#include "Routines.h"
#include "Style.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using quillo::StateCodes;

namespace {

// Sets the object name and hands back the same pointer with its own static type, so creating,
// naming and storing a widget in a typed member fit in one expression; the names are what
// findChild and style-sheet selectors can match.
template <class W>
W* named(W* aWidget, const char* aName) {
    // The names are plain C string literals, read as Latin-1 without a UTF-8 decode.
    aWidget->setObjectName(QLatin1StringView(aName));
    return aWidget;
}

// A named, empty line edit owned by the given parent; captions and limits are set by the caller.
QLineEdit* edit(QWidget* aParent, const char* aName) {
    return named(new QLineEdit(aParent), aName);
}

// A caption that opens something when clicked (a list editor, another page).
QLabel* link(const QString& aText, QWidget* aParent, const char* aName) {
    // The caption is HTML-escaped before it goes into the anchor, so a caption holding "&" or "<"
    // shows as text instead of breaking the rich text. The href "#" leads nowhere: what a click
    // does depends only on what is connected to the label's linkActivated signal.
    auto* l = named(
        new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(aText.toHtmlEscaped()), aParent),
        aName);
    // Lets the link react to the mouse and also be reached and activated from the keyboard, so
    // these captions are not mouse-only.
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Screen readers get the plain caption rather than the anchor markup.
    l->setAccessibleName(aText);
    return l;
}

// The column count comes from the header list, so {"CMD", "Apelido", "Nome"} gives three columns.
// Rows are read-only and selected whole, one at a time, so a selected row stands for exactly one
// record. Tab key navigation is off so Tab leaves the grid instead of walking its cells, and the
// last column stretches to fill the width.
QTableWidget* grid(QWidget* aParent, const char* aName, const QStringList& aHeaders) {
    auto* g = named(new QTableWidget(0, int(aHeaders.size()), aParent), aName);
    g->setHorizontalHeaderLabels(aHeaders);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    g->setTabKeyNavigation(false);
    return g;
}

// A thin 12-pixel bar with no percentage text, starting at 0 on Qt's default range of 0 to 100.
QProgressBar* progress(QWidget* aParent, const char* aName) {
    auto* p = named(new QProgressBar(aParent), aName);
    p->setTextVisible(false);
    p->setMaximumHeight(12);
    p->setValue(0);
    return p;
}

// The default entries of the category list editor's kind. The same list fills cbCategoria and,
// after "TUDO", cbFiltro, so filter index k is category index k - 1: with three defaults the
// filter holds four items.
const QStringList& builtInCategories() {
    return TfrmGereCategoria::kind().defaults;
}

}  // namespace

// Builds the start page with the two big buttons that lead to the "Cadastro" and "Pesquisa" pages;
// it takes whatever index pgcPrincipal has reached when this runs.
void TfrmPessoas::BuildMenuPage() {
    tabMenu = named(new QWidget(pgcPrincipal), "tabMenu");
    auto* column = new QVBoxLayout(tabMenu);
    btnMenuCadastro =
        named(new QPushButton(QStringLiteral("Cadastro"), tabMenu), "btnMenuCadastro");
    btnMenuPesquisa =
        named(new QPushButton(QStringLiteral("Pesquisa"), tabMenu), "btnMenuPesquisa");
    // Both buttons get at least 220 by 70 pixels and a font 1.4 times larger, for example 9 points
    // becoming 12.6. A font sized in pixels reports -1 points, and Qt ignores the resulting
    // negative size, leaving such a font unchanged.
    for (QPushButton* b : {btnMenuCadastro, btnMenuPesquisa}) {
        b->setMinimumSize(220, 70);
        QFont f = b->font();
        f.setPointSizeF(f.pointSizeF() * 1.4);
        b->setFont(f);
    }
    // One part of spare height above and two below puts the buttons a third of the way down the
    // page.
    column->addStretch(1);
    column->addWidget(btnMenuCadastro, 0, Qt::AlignHCenter);
    column->addWidget(btnMenuPesquisa, 0, Qt::AlignHCenter);
    column->addStretch(2);
    pgcPrincipal->addWidget(tabMenu);
}

// Builds the "Pessoa" tab: the personal fields in a form on the left and the photo column on the
// right.
QWidget* TfrmPessoas::BuildPessoaPage() {
    auto* page = named(new QWidget(pgcCadastro), "tabPessoa");
    auto* row = new QHBoxLayout(page);
    auto* group = named(new QGroupBox(QStringLiteral("Informações pessoais"), page), "grpPessoa");
    auto* form = new QFormLayout(group);
    edtNome = edit(group, "edtNome");
    edtApelido = edit(group, "edtApelido");
    dteNascimento = named(new QDateEdit(group), "dteNascimento");
    // The earliest date stands for "no date": a birth date is often unknown.
    dteNascimento->setMinimumDate(QDate(1800, 1, 1));
    // QDateEdit shows the special value text only while the date equals the minimum, so 1800-01-01
    // appears blank. An empty string would turn the special text off, hence the single space.
    dteNascimento->setSpecialValueText(QStringLiteral(" "));
    // A freshly built form therefore starts with no birth date.
    dteNascimento->setDate(dteNascimento->minimumDate());
    dteNascimento->setCalendarPopup(true);
    // Both radio buttons share the "Sexo" box as parent, so Qt makes them auto-exclusive; neither
    // is checked when built, so a person can be saved with no sex chosen unless other code sets
    // one.
    auto* sexo = named(new QGroupBox(QStringLiteral("Sexo"), group), "rgSexo");
    auto* sexoRow = new QHBoxLayout(sexo);
    rbMasculino = named(new QRadioButton(QStringLiteral("Masculino"), sexo), "rbMasculino");
    rbFeminino = named(new QRadioButton(QStringLiteral("Feminino"), sexo), "rbFeminino");
    sexoRow->addWidget(rbMasculino);
    sexoRow->addWidget(rbFeminino);
    sexoRow->addStretch(1);
    // Filled with the built-in categories only; the user's own list is not read here.
    cbCategoria = named(new QComboBox(group), "cbCategoria");
    cbCategoria->addItems(builtInCategories());
    cbCategoria->setAccessibleName(QStringLiteral("Categoria"));
    // A clickable caption replaces the plain form label; setting the buddy keeps it tied to the
    // combo it describes.
    lblCategoria = link(QStringLiteral("Categoria:"), group, "lblCategoria");
    lblCategoria->setBuddy(cbCategoria);
    lblCategoria->setToolTip(QStringLiteral("Clique para editar a lista de categorias"));
    // The "&" marks make Alt shortcuts: QFormLayout creates these labels and sets their buddies,
    // so Alt+N, Alt+A and Alt+D focus name, alias and birth date.
    form->addRow(QStringLiteral("&Nome"), edtNome);
    form->addRow(QStringLiteral("&Apelido"), edtApelido);
    form->addRow(QStringLiteral("&Data Nascimento"), dteNascimento);
    form->addRow(sexo);
    form->addRow(lblCategoria, cbCategoria);
    // Stretch 2 against the photo column's 1 gives the form two thirds of the spare width.
    row->addWidget(group, 2);

    auto* photo = new QVBoxLayout;
    imgFoto = named(new TPhotoPreview(page), "imgFoto");
    // A fixed 180 by 200 frame, so loading a photo never resizes the page.
    imgFoto->setFixedSize(180, 200);
    imgFoto->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    imgFoto->setFrameShape(QFrame::StyledPanel);
    imgFoto->setAlignment(Qt::AlignCenter);
    imgFoto->setAccessibleName(QStringLiteral("Foto"));
    btnCarregarFoto =
        named(new QPushButton(QStringLiteral("Carregar foto"), page), "btnCarregarFoto");
    lnkTirarFoto = link(QStringLiteral("Tirar foto"), page, "lnkTirarFoto");
    lnkTirarFoto->setToolTip(QStringLiteral("Tirar a foto desta pessoa com a câmera"));
    photo->addWidget(imgFoto);
    photo->addWidget(btnCarregarFoto);
    photo->addWidget(lnkTirarFoto);
    photo->addStretch(1);
    row->addLayout(photo, 1);
    return page;
}

// Builds the "Endereço" tab inside a scroll area, which is itself what goes into the tab. With
// setWidgetResizable the inner page follows the area's width and scrolls only vertically when the
// CEP, street-search and address parts do not fit.
QWidget* TfrmPessoas::BuildEnderecoPage() {
    auto* scroll = named(new QScrollArea(pgcCadastro), "tabEndereco");
    scroll->setWidgetResizable(true);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    auto* column = new QVBoxLayout(page);

    auto* cepRow = new QHBoxLayout;
    edtCEP = edit(page, "edtCEP");
    // Nine characters leave room for eight digits plus a hyphen.
    edtCEP->setMaxLength(9);
    edtCEP->setPlaceholderText(QStringLiteral("digite o cep sem o hífen"));
    edtCEP->setToolTip(QStringLiteral("digite o cep sem o hífen"));
    // The caption's "&" makes Alt+C focus the CEP field through its buddy.
    auto* cepLabel = new QLabel(QStringLiteral("&CEP"), page);
    cepLabel->setBuddy(edtCEP);
    btnEncontrarCEP = named(new QPushButton(QStringLiteral("Encontrar"), page), "btnEncontrarCEP");
    btnEncontrarCEP->setAccessibleName(QStringLiteral("Encontrar CEP"));
    pbCEP = progress(page, "pbCEP");
    cepRow->addWidget(cepLabel);
    cepRow->addWidget(edtCEP);
    cepRow->addWidget(btnEncontrarCEP);
    // Stretch 1 lets the progress bar take all the width left after the label, field and button.
    cepRow->addWidget(pbCEP, 1);
    column->addLayout(cepRow);
    // Starts empty and wraps, so a long lookup message grows downward instead of widening the
    // page.
    lblCepMensagem = named(new QLabel(page), "lblCepMensagem");
    lblCepMensagem->setWordWrap(true);
    column->addWidget(lblCepMensagem);

    pnlCepNaoEncontrado =
        named(new QGroupBox(QStringLiteral("CEP não encontrado"), page), "pnlCepNaoEncontrado");
    auto* notFound = new QVBoxLayout(pnlCepNaoEncontrado);
    mmoCepNaoEncontrado = named(new QPlainTextEdit(pnlCepNaoEncontrado), "mmoCepNaoEncontrado");
    mmoCepNaoEncontrado->setReadOnly(true);
    mmoCepNaoEncontrado->setAccessibleName(QStringLiteral("CEP não encontrado"));
    // Joining with newlines makes each of the twelve items a line of its own: the empty QStrings
    // give three blank lines, and "encontrar ", "na " and "WEB." end up on separate lines.
    mmoCepNaoEncontrado->setPlainText(QStringList{
        QStringLiteral("CEP não encontrado localmente."), QString(),
        QStringLiteral("Clique no botão abaixo para tentar "), QStringLiteral("encontrar "),
        QStringLiteral("na "), QStringLiteral("WEB."), QString(),
        QStringLiteral("Por favor! Verifique antes se o CEP foi "), QStringLiteral("digitado "),
        QStringLiteral("corretamente."), QString(), QStringLiteral("Obrigado!")}
                                          .join(u'\n'));
    // Caps the explanation at 130 pixels so the web button stays close below it.
    mmoCepNaoEncontrado->setMaximumHeight(130);
    btnEncontrarWeb =
        named(new QPushButton(QStringLiteral("Encontrar na WEB"), pnlCepNaoEncontrado),
              "btnEncontrarWeb");
    notFound->addWidget(mmoCepNaoEncontrado);
    notFound->addWidget(btnEncontrarWeb, 0, Qt::AlignLeft);
    // Hidden when built.
    pnlCepNaoEncontrado->hide();
    column->addWidget(pnlCepNaoEncontrado);

    // "Buscar CEP por rua", collapsed at first.
    btnBandaRua = named(new QToolButton(page), "btnBandaRua");
    // A checkable tool button with an arrow serves as the header of a collapsible band; unchecked
    // with a right arrow, it matches the search panel hidden below.
    btnBandaRua->setText(QStringLiteral("Buscar CEP por rua"));
    btnBandaRua->setCheckable(true);
    btnBandaRua->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnBandaRua->setArrowType(Qt::RightArrow);
    column->addWidget(btnBandaRua);
    pnlBuscaRua =
        named(new QGroupBox(QStringLiteral("Achar CEP pelo nome da rua"), page), "grpBuscaRua");
    auto* street = new QGridLayout(pnlBuscaRua);
    edtLogradouro = edit(pnlBuscaRua, "edtLogradouro");
    auto* logLabel =
        new QLabel(QStringLiteral("&Logradouro(rua) inteiro ou parte do nome"), pnlBuscaRua);
    logLabel->setBuddy(edtLogradouro);
    // The state-code list from StateCodes(), used to narrow the street search.
    cbUF = named(new QComboBox(pnlBuscaRua), "cbUF");
    cbUF->addItems(StateCodes());
    auto* ufLabel = new QLabel(QStringLiteral("&UF"), pnlBuscaRua);
    ufLabel->setBuddy(cbUF);
    btnEncontrarRua =
        named(new QPushButton(QStringLiteral("Encontrar"), pnlBuscaRua), "btnEncontrarRua");
    btnEncontrarRua->setAccessibleName(QStringLiteral("Encontrar rua"));
    pbRua = progress(pnlBuscaRua, "pbRua");
    // The buttons carry only the glyphs ">", "||" and "[ ]"; their accessible names give the
    // words, and the loop below reuses those names as tooltips.
    btnPlayRua = named(new QPushButton(QStringLiteral(">"), pnlBuscaRua), "btnPlayRua");
    btnPauseRua = named(new QPushButton(QStringLiteral("||"), pnlBuscaRua), "btnPauseRua");
    btnStopRua = named(new QPushButton(QStringLiteral("[ ]"), pnlBuscaRua), "btnStopRua");
    btnPlayRua->setAccessibleName(QStringLiteral("Continuar busca"));
    btnPauseRua->setAccessibleName(QStringLiteral("Pausar busca"));
    btnStopRua->setAccessibleName(QStringLiteral("Parar busca"));
    // Each of the three is at most 40 pixels wide and starts disabled, as no street search runs
    // yet.
    for (QPushButton* b : {btnPlayRua, btnPauseRua, btnStopRua}) {
        b->setMaximumWidth(40);
        b->setToolTip(b->accessibleName());
        b->setEnabled(false);
    }
    // Five columns: CEP, kind, street, district and city of each street found.
    grdRuas = grid(pnlBuscaRua, "grdRuas", {"CEP", "Tipo", "Rua", "Bairro", "Cidade"});
    grdRuas->setAccessibleName(QStringLiteral("Ruas encontradas"));
    grdRuas->setMinimumHeight(140);
    // Row 0 holds the two captions, the street caption spanning two columns; row 1 the street
    // field, the state combo and the search button; row 2 the progress bar with its controls and
    // row 3 the result grid, each spanning all four columns.
    street->addWidget(logLabel, 0, 0, 1, 2);
    street->addWidget(edtLogradouro, 1, 0);
    street->addWidget(ufLabel, 0, 2);
    street->addWidget(cbUF, 1, 2);
    street->addWidget(btnEncontrarRua, 1, 3);
    auto* controls = new QHBoxLayout;
    controls->addWidget(pbRua, 1);
    controls->addWidget(btnPlayRua);
    controls->addWidget(btnPauseRua);
    controls->addWidget(btnStopRua);
    street->addLayout(controls, 2, 0, 1, 4);
    street->addWidget(grdRuas, 3, 0, 1, 4);
    // Hidden to match the unchecked band above it.
    pnlBuscaRua->hide();
    column->addWidget(pnlBuscaRua);

    // "Endereço encontrado", expanded at first.
    btnBandaEndereco = named(new QToolButton(page), "btnBandaEndereco");
    btnBandaEndereco->setText(QStringLiteral("Endereço encontrado"));
    btnBandaEndereco->setCheckable(true);
    // Checked with a down arrow, matching the address panel, which is left visible.
    btnBandaEndereco->setChecked(true);
    btnBandaEndereco->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnBandaEndereco->setArrowType(Qt::DownArrow);
    column->addWidget(btnBandaEndereco);
    pnlEndereco = named(new QWidget(page), "pnlEndereco");
    auto* found = new QVBoxLayout(pnlEndereco);
    auto* fields = new QGridLayout;
    cbEnderDe = named(new QComboBox(pnlEndereco), "cbEnderDe");
    // Filled with the default address kinds of the address-kind list editor.
    cbEnderDe->addItems(TfrmGereEnderDe::kind().defaults);
    cbEnderDe->setAccessibleName(QStringLiteral("Endereço de"));
    lblEnderDe = link(QStringLiteral("Endereço de:"), pnlEndereco, "lblEnderDe");
    lblEnderDe->setBuddy(cbEnderDe);
    lblEnderDe->setToolTip(QStringLiteral("Clique para editar a lista de endereços"));
    edtTipo = edit(pnlEndereco, "edtTipo");
    edtRua = edit(pnlEndereco, "edtRua");
    edtNumero = edit(pnlEndereco, "edtNumero");
    edtBairro = edit(pnlEndereco, "edtBairro");
    edtCidade = edit(pnlEndereco, "edtCidade");
    edtUF = edit(pnlEndereco, "edtUF");
    // Two characters: the state abbreviation; the full name goes in edtUFExt.
    edtUF->setMaxLength(2);
    edtUFExt = edit(pnlEndereco, "edtUFExt");
    // Caption and field pairs laid out two per row; numbering starts at 1 because cell 0 holds the
    // "Endereço de" pair.
    const std::pair<const char*, QWidget*> cells[] = {
        {"Tip&o", edtTipo},     {"&Rua", edtRua}, {"N&umero", edtNumero},   {"&Bairro", edtBairro},
        {"C&idade", edtCidade}, {"UF", edtUF},    {"UF E&xtenso", edtUFExt}};
    fields->addWidget(lblEnderDe, 0, 0);
    fields->addWidget(cbEnderDe, 0, 1);
    int i = 1;
    for (const auto& [caption, field] : cells) {
        // Captions are decoded as UTF-8, and their "&" marks become Alt shortcuts for the buddy
        // fields.
        auto* l = new QLabel(QString::fromUtf8(caption), pnlEndereco);
        l->setBuddy(field);
        // Row is i / 2 and the column pair is (i % 2) * 2. Traced: Tipo (i=1) lands beside
        // "Endereço de" on row 0, Rua and Numero fill row 1, Bairro and Cidade row 2, and UF and
        // UF Extenso row 3.
        fields->addWidget(l, i / 2, (i % 2) * 2);
        fields->addWidget(field, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    btnAdicionarEndereco =
        named(new QPushButton(QStringLiteral("Adicionar"), pnlEndereco), "btnAdicionarEndereco");
    btnAdicionarEndereco->setAccessibleName(QStringLiteral("Adicionar endereço"));
    // Ten columns: the nine address parts plus "CMD".
    grdEnderecos = grid(pnlEndereco, "grdEnderecos",
                        {"Ender de", "CEP", "Tipo", "Logradouro", "Numero", "Bairro", "Cidade",
                         "UF", "UFExt", "CMD"});
    grdEnderecos->setAccessibleName(QStringLiteral("Endereços"));
    grdEnderecos->setMinimumHeight(120);
    found->addLayout(fields);
    found->addWidget(btnAdicionarEndereco, 0, Qt::AlignLeft);
    found->addWidget(grdEnderecos, 1);
    // Stretch 1 gives the address panel, and with it the address grid, the height left over in the
    // column.
    column->addWidget(pnlEndereco, 1);
    return scroll;
}

// Builds the "Contato" tab: the type, ID and notes form, the add button and the grid of contacts
// added.
QWidget* TfrmPessoas::BuildContatoPage() {
    auto* page = named(new QWidget(pgcCadastro), "tabContato");
    auto* column = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    cbTipoContato = named(new QComboBox(page), "cbTipoContato");
    cbTipoContato->addItems(TfrmGereContato::kind().defaults);
    cbTipoContato->setAccessibleName(QStringLiteral("Tipo de contato"));
    lblTipoContato = link(QStringLiteral("Tipo de contato"), page, "lblTipoContato");
    lblTipoContato->setBuddy(cbTipoContato);
    lblTipoContato->setToolTip(QStringLiteral("Clique para editar a lista de tipos de contato"));
    edtContatoID = edit(page, "edtContatoID");
    mmoObs = named(new QPlainTextEdit(page), "mmoObs");
    mmoObs->setMaximumHeight(90);
    // Tab moves focus to the next control instead of typing a tab character into the notes.
    mmoObs->setTabChangesFocus(true);
    form->addRow(lblTipoContato, cbTipoContato);
    form->addRow(QStringLiteral("I&D (Num, email...)"), edtContatoID);
    form->addRow(QStringLiteral("O&bs."), mmoObs);
    lblEmailObrigatorio = named(new QLabel(QStringLiteral("* eMail pessoal obrigatório"), page),
                                "lblEmailObrigatorio");
    form->addRow(lblEmailObrigatorio);
    btnAdicionarContato =
        named(new QPushButton(QStringLiteral("Adicionar"), page), "btnAdicionarContato");
    btnAdicionarContato->setAccessibleName(QStringLiteral("Adicionar contato"));
    auto* gridLabel = new QLabel(QStringLiteral("Contatos adicionados"), page);
    // Four columns: type, ID, notes and "CMD".
    grdContatos = grid(page, "grdContatos", {"Tipo", "ID", "Obs", "CMD"});
    gridLabel->setBuddy(grdContatos);
    grdContatos->setAccessibleName(QStringLiteral("Contatos adicionados"));
    column->addLayout(form);
    column->addWidget(btnAdicionarContato, 0, Qt::AlignLeft);
    column->addWidget(gridLabel);
    column->addWidget(grdContatos, 1);
    return page;
}

// Builds the "Cadastro" page: a link back to the menu, the three editing tabs and the save, "Me
// registrar" and new buttons with the save progress bar.
void TfrmPessoas::BuildCadastroPage() {
    tabCadastro = named(new QWidget(pgcPrincipal), "tabCadastro");
    auto* column = new QVBoxLayout(tabCadastro);
    lnkMenuCadastro = link(QStringLiteral("Menu"), tabCadastro, "lnkMenuCadastro");
    column->addWidget(lnkMenuCadastro, 0, Qt::AlignLeft);
    // Must be created before the three page builders run, because each one uses pgcCadastro as the
    // parent of its page.
    pgcCadastro = named(new QTabWidget(tabCadastro), "pgcCadastro");
    tabPessoa = BuildPessoaPage();
    tabEndereco = BuildEnderecoPage();
    tabContato = BuildContatoPage();
    // Tab order is fixed here: Pessoa 0, Endereço 1, Contato 2.
    pgcCadastro->addTab(tabPessoa, QStringLiteral("Pessoa"));
    pgcCadastro->addTab(tabEndereco, QStringLiteral("Endereço"));
    pgcCadastro->addTab(tabContato, QStringLiteral("Contato"));
    column->addWidget(pgcCadastro, 1);
    auto* buttons = new QHBoxLayout;
    btnSalvar = named(new QPushButton(QStringLiteral("Salvar registro"), tabCadastro), "btnSalvar");
    btnMeRegistrar =
        named(new QPushButton(QStringLiteral("Me registrar"), tabCadastro), "btnMeRegistrar");
    btnNovo = named(new QPushButton(QStringLiteral("Novo"), tabCadastro), "btnNovo");
    // The tooltips name the Ctrl+S and Ctrl+N shortcuts.
    btnSalvar->setToolTip(QStringLiteral("Salvar registro (Ctrl+S)"));
    btnNovo->setToolTip(QStringLiteral("Novo (Ctrl+N)"));
    pbSalvar = progress(tabCadastro, "pbSalvar");
    quillo::KeepPlaceWhenHidden(pbSalvar);
    pbSalvar->hide();  // shown only while a save moves it
    buttons->addWidget(btnSalvar);
    buttons->addWidget(btnMeRegistrar);
    buttons->addWidget(btnNovo);
    buttons->addWidget(pbSalvar, 1);
    column->addLayout(buttons);
    pgcPrincipal->addWidget(tabCadastro);
}

// Builds the "Pesquisa" page: category filter and search text on top, the people grid on the left
// and the selected person's details on the right.
void TfrmPessoas::BuildPesquisaPage() {
    tabPesquisa = named(new QWidget(pgcPrincipal), "tabPesquisa");
    auto* column = new QVBoxLayout(tabPesquisa);
    lnkMenuPesquisa = link(QStringLiteral("Menu"), tabPesquisa, "lnkMenuPesquisa");
    column->addWidget(lnkMenuPesquisa, 0, Qt::AlignLeft);
    auto* filters = new QHBoxLayout;
    cbFiltro = named(new QComboBox(tabPesquisa), "cbFiltro");
    // "TUDO" comes first, so index 0 means no category filter and index k is builtInCategories()[k
    // - 1].
    cbFiltro->addItem(QStringLiteral("TUDO"));
    cbFiltro->addItems(builtInCategories());
    cbFiltro->setAccessibleName(QStringLiteral("Filtro de categoria"));
    lblFiltro = link(QStringLiteral("Categoria:"), tabPesquisa, "lblFiltro");
    lblFiltro->setBuddy(cbFiltro);
    lblFiltro->setToolTip(QStringLiteral("Clique para editar a lista de categorias"));
    edtProcurar = edit(tabPesquisa, "edtProcurar");
    edtProcurar->setPlaceholderText(QStringLiteral("nome, apelido ou e-mail"));
    // The clear button empties the search text with one click.
    edtProcurar->setClearButtonEnabled(true);
    auto* procurarLabel = new QLabel(QStringLiteral("&Procurar"), tabPesquisa);
    procurarLabel->setBuddy(edtProcurar);
    chkVoltarEdicao =
        named(new QCheckBox(QStringLiteral("Voltar da edição"), tabPesquisa), "chkVoltarEdicao");
    filters->addWidget(lblFiltro);
    filters->addWidget(cbFiltro);
    filters->addWidget(procurarLabel);
    filters->addWidget(edtProcurar, 1);
    filters->addWidget(chkVoltarEdicao);
    column->addLayout(filters);

    auto* row = new QHBoxLayout;
    // "CMD" is kept to 40 pixels; alias and name take the rest, the name column stretching.
    grdPesquisa = grid(tabPesquisa, "grdPesquisa", {"CMD", "Apelido", "Nome"});
    grdPesquisa->setAccessibleName(QStringLiteral("Pessoas"));
    grdPesquisa->setColumnWidth(0, 40);
    // A right click on the grid shows the grid's own actions, Editar and Excluir, as its context
    // menu.
    grdPesquisa->setContextMenuPolicy(Qt::ActionsContextMenu);
    actEditar = new QAction(QStringLiteral("Editar"), grdPesquisa);
    // Both Return and the keypad Enter edit the selected person. With a widget shortcut context
    // they act only while the grid has focus, so Enter typed in the search field does not open an
    // edit.
    actEditar->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    actEditar->setShortcutContext(Qt::WidgetShortcut);
    actExcluir = new QAction(QStringLiteral("Excluir"), grdPesquisa);
    // Also limited to the grid, so Delete in the search field still erases text instead of
    // removing a person.
    actExcluir->setShortcut(QKeySequence::Delete);
    actExcluir->setShortcutContext(Qt::WidgetShortcut);
    grdPesquisa->addAction(actEditar);
    grdPesquisa->addAction(actExcluir);
    // Stretch 3 here against 2 for the details column splits the spare width 3:2.
    row->addWidget(grdPesquisa, 3);

    auto* details = new QVBoxLayout;
    lblPesqNome = named(new QLabel(tabPesquisa), "lblPesqNome");
    lblPesqApelido = named(new QLabel(tabPesquisa), "lblPesqApelido");
    lblPesqNascimento = named(new QLabel(tabPesquisa), "lblPesqNascimento");
    imgPesqFoto = named(new TPhotoPreview(tabPesquisa), "imgPesqFoto");
    // A smaller fixed 120 by 140 frame than the editing page's photo.
    imgPesqFoto->setFixedSize(120, 140);
    imgPesqFoto->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    imgPesqFoto->setFrameShape(QFrame::StyledPanel);
    imgPesqFoto->setAlignment(Qt::AlignCenter);
    imgPesqFoto->setAccessibleName(QStringLiteral("Foto da pessoa"));
    mmoPesqEndereco = named(new QPlainTextEdit(tabPesquisa), "mmoPesqEndereco");
    mmoPesqContato = named(new QPlainTextEdit(tabPesquisa), "mmoPesqContato");
    mmoPesqEndereco->setAccessibleName(QStringLiteral("Endereço"));
    mmoPesqContato->setAccessibleName(QStringLiteral("Contato"));
    // Both memos are display only, and Tab leaves them instead of inserting a tab.
    for (QPlainTextEdit* m : {mmoPesqEndereco, mmoPesqContato}) {
        m->setReadOnly(true);
        m->setTabChangesFocus(true);
    }
    // Arrow buttons step through the selected person's addresses and contacts, one shown at a time
    // in the memos.
    btnEnderAnt = named(new QPushButton(QStringLiteral("<<"), tabPesquisa), "btnEnderAnt");
    btnEnderProx = named(new QPushButton(QStringLiteral(">>"), tabPesquisa), "btnEnderProx");
    btnContatoAnt = named(new QPushButton(QStringLiteral("<<"), tabPesquisa), "btnContatoAnt");
    btnContatoProx = named(new QPushButton(QStringLiteral(">>"), tabPesquisa), "btnContatoProx");
    btnEnderAnt->setAccessibleName(QStringLiteral("Endereço anterior"));
    btnEnderProx->setAccessibleName(QStringLiteral("Próximo endereço"));
    btnContatoAnt->setAccessibleName(QStringLiteral("Contato anterior"));
    btnContatoProx->setAccessibleName(QStringLiteral("Próximo contato"));
    // Long names wrap instead of pushing the list aside.
    for (QLabel* l : {lblPesqNome, lblPesqApelido, lblPesqNascimento}) {
        l->setWordWrap(true);
        // An ignored horizontal policy lets a label shrink below its text width, down to 80
        // pixels, so long text wraps instead of widening the column.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setMinimumWidth(80);
    }
    grdPesquisa->setMinimumWidth(300);
    // Name, alias and birth date beside the photo; the address and the contact below.
    auto* top = new QHBoxLayout;
    auto* info = new QFormLayout;
    // When the page is narrow a row's value moves below its caption instead of being squeezed.
    info->setRowWrapPolicy(QFormLayout::WrapLongRows);
    info->addRow(QStringLiteral("Nome:"), lblPesqNome);
    info->addRow(QStringLiteral("Apelido:"), lblPesqApelido);
    info->addRow(QStringLiteral("Nascimento:"), lblPesqNascimento);
    // A flat, left-aligned button that reads like text; hidden when built, with no text yet.
    btnFicha = named(new QPushButton(tabPesquisa), "btnFicha");
    btnFicha->setFlat(true);
    btnFicha->setStyleSheet(QStringLiteral("text-align: left;"));
    btnFicha->setToolTip(QStringLiteral("Os empréstimos desta pessoa até agora"));
    btnFicha->hide();
    info->addRow(QStringLiteral("Empréstimos:"), btnFicha);
    // Reads FFichaDetails at click time, so the box shows whatever was last stored there, one
    // entry per line; an empty list gives an empty message.
    connect(btnFicha, &QPushButton::clicked, this, [this] {
        Questions::Inform(this, QStringLiteral("Ficha da pessoa"), FFichaDetails.join(u'\n'));
    });
    // Styled as an alert by MarkAsAlert and hidden when built, as is "Tentar de novo" below.
    lblRecusado = named(new QLabel(tabPesquisa), "lblRecusado");
    lblRecusado->setWordWrap(true);
    quillo::MarkAsAlert(lblRecusado);
    lblRecusado->hide();
    btnTentarDeNovo =
        named(new QPushButton(QStringLiteral("Tentar de novo"), tabPesquisa), "btnTentarDeNovo");
    btnTentarDeNovo->setToolTip(
        QStringLiteral("O endereço voltou a funcionar: os lembretes automáticos voltam a usá-lo"));
    btnTentarDeNovo->hide();
    info->addRow(lblRecusado);
    info->addRow(btnTentarDeNovo);
    connect(btnTentarDeNovo, &QPushButton::clicked, this, [this] {
        // Does nothing when no person is selected. Otherwise the marks are opened on the data
        // folder, each of the person's addresses has its mark cleared, and ShowBounced then
        // redraws the label and button from the marks as they now stand.
        if (const TPessData* p = SelectedSearchPerson()) {
            quillo::TAddressMarks marks(FCtx.dataFolder);
            for (const QString& a : people::PersonAddresses(*p)) marks.clear(a);
            ShowBounced(*p);
        }
    });
    // The info form takes the spare width while the photo stays at its fixed size, aligned to the
    // top.
    top->addLayout(info, 1);
    top->addWidget(imgPesqFoto, 0, Qt::AlignTop);
    details->addLayout(top);
    details->addWidget(mmoPesqEndereco);
    auto* enderButtons = new QHBoxLayout;
    enderButtons->addWidget(btnEnderAnt);
    enderButtons->addWidget(btnEnderProx);
    enderButtons->addStretch(1);
    details->addLayout(enderButtons);
    details->addWidget(mmoPesqContato);
    auto* contatoButtons = new QHBoxLayout;
    contatoButtons->addWidget(btnContatoAnt);
    contatoButtons->addWidget(btnContatoProx);
    contatoButtons->addStretch(1);
    details->addLayout(contatoButtons);
    row->addLayout(details, 2);
    column->addLayout(row, 1);
    pgcPrincipal->addWidget(tabPesquisa);
}
