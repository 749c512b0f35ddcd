// The controls of the loans screen and their connections.
#include "Clock.h"
#include "LoansScreen.h"
#include "LocaleText.h"
#include "Questions.h"
#include "ReminderText.h"

#include <QAction>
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
#include <QListWidget>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Returns a label tied to the control and gives that control an accessible name taken from the
// label text. The control's earlier accessible name is replaced. For example, "&Procurar:" becomes
// "Procurar", while "Datas de cobrança" stays as it is.
QLabel* buddy(const QString& aText, QWidget* aFor) {
    auto* l = new QLabel(aText);
    l->setBuddy(aFor);
    QString name = aText;
    // The ampersand marks the mnemonic for QLabel, which moves focus to the buddy on Alt+letter.
    // It is removed here so the spoken name does not contain it.
    name.remove(u'&');
    // Only one trailing colon is chopped; trimmed() then removes the spaces left around the text.
    if (name.endsWith(u':')) name.chop(1);
    aFor->setAccessibleName(name.trimmed());
    return l;
}

// A flat push button styled to look like a hyperlink. It still emits clicked like any button, so
// callers connect to QPushButton::clicked.
QPushButton* link(const QString& aText) {
    auto* b = new QPushButton(aText);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // Left alignment makes the flat button read as inline text rather than as a centred button
    // caption.
    b->setStyleSheet(
        QStringLiteral("text-align: left; color: #1a4f9c; text-decoration: underline;"));
    return b;
}

// A combo box whose list shows columns (type, identification, state; alias, name).
QComboBox* columnCombo(int aColumns) {
    // The model is parented to the combo, so it is destroyed with it. It starts with no rows and a
    // fixed column count, and the fill code adds the rows.
    auto* c = new QComboBox;
    auto* model = new QStandardItemModel(0, aColumns, c);
    c->setModel(model);
    // A tree view lets each popup row show every model column side by side. setView hands the view
    // to the combo.
    auto* view = new QTreeView;
    // The rows are flat, so the root decoration is turned off to remove the empty expander indent,
    // and the header is hidden. Selecting rows highlights the whole line, not a single cell.
    view->setRootIsDecorated(false);
    view->setHeaderHidden(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAllColumnsShowFocus(true);
    c->setView(view);
    // Sets the minimum width to about 30 characters, so short current texts do not shrink the
    // combo.
    c->setMinimumContentsLength(30);
    return c;
}

// A band that opens and closes under its title.
QWidget* band(const QString& aTitle, QWidget* aContent, bool aOpen, QToolButton** aHeader) {
    // The header is a checkable tool button: checked means open. Its arrow points down when open
    // and right when closed. aHeader is an optional out-parameter; every call in this file passes
    // nullptr.
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    auto* header = new QToolButton;
    header->setText(aTitle);
    header->setCheckable(true);
    header->setChecked(aOpen);
    header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header->setArrowType(aOpen ? Qt::DownArrow : Qt::RightArrow);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    v->addWidget(header);
    v->addWidget(aContent);
    // The content's visibility and the arrow are set here by hand. The setChecked call above runs
    // before the connection exists, so the lambda does not set the starting state.
    aContent->setVisible(aOpen);
    // The connection's context is aContent, so it is dropped when the content widget is destroyed.
    QObject::connect(header, &QToolButton::toggled, aContent, [header, aContent](bool on) {
        aContent->setVisible(on);
        header->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
    });
    if (aHeader) *aHeader = header;
    return box;
}

QTableWidget* grid(const QStringList& aHeaders) {
    // The column count comes from the header list, and the table starts with zero rows. Rows are
    // selected one at a time, cells cannot be edited, row numbers are hidden and the last column
    // fills the remaining width.
    auto* g = new QTableWidget(0, int(aHeaders.size()));
    g->setHorizontalHeaderLabels(aHeaders);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setStretchLastSection(true);
    g->verticalHeader()->hide();
    return g;
}
}  // namespace

void TfrmEmprestimos::BuildForm() {
    // Builds the stacked pages in a fixed order: 0 menu, 1 Cadastro, 2 Pesquisa, 3 Cobranças. The
    // Ctrl+S shortcut tests for index 1, so reordering the addWidget calls below changes which
    // page can save.
    setObjectName(QStringLiteral("frmEmprestimos"));
    setWindowTitle(QStringLiteral("Emprestimos"));
    setTitleText(QStringLiteral("Tervia System BR - Empréstimos"));
    pgcMain = new QStackedWidget;
    pgcMain->setObjectName(QStringLiteral("pgcMain"));

    auto* menu = new QWidget;
    auto* mv = new QVBoxLayout(menu);
    btnMenuCadastro = new QPushButton(QStringLiteral("Cadastro"));
    btnMenuPesquisa = new QPushButton(QStringLiteral("Pesquisa"));
    btnMenuCobrancas = new QPushButton(QStringLiteral("Cobranças"));
    // Each menu button gets a minimum height of 48 pixels, so the three entries are large targets
    // on the menu page.
    for (QPushButton* b : {btnMenuCadastro, btnMenuPesquisa, btnMenuCobrancas}) {
        b->setMinimumHeight(48);
        mv->addWidget(b);
    }
    mv->addStretch();
    // Each menu button passes a page name to ShowPage. These strings must match the names ShowPage
    // accepts.
    connect(btnMenuCadastro, &QPushButton::clicked, this,
            [this] { ShowPage(QStringLiteral("Cadastro")); });
    connect(btnMenuPesquisa, &QPushButton::clicked, this,
            [this] { ShowPage(QStringLiteral("Pesquisa")); });
    connect(btnMenuCobrancas, &QPushButton::clicked, this,
            [this] { ShowPage(QStringLiteral("Cobranças")); });

    pgcMain->addWidget(menu);
    pgcMain->addWidget(BuildCadastro());
    pgcMain->addWidget(BuildPesquisa());
    pgcMain->addWidget(BuildCobrancas());
    bodyLayout()->addWidget(pgcMain);
    // This call must come after the page builders, because it attaches shortcuts to grdPesquisa
    // and grdCobrancas, which are created inside BuildPesquisa and BuildCobrancas.
    BuildShortcuts();
}

QWidget* TfrmEmprestimos::BuildCadastro() {
    // The back link sits on top, and the fields sit in a scroll area. The save row is added to the
    // outer layout after the scroll area, so Salvar and Novo stay visible however far the fields
    // are scrolled.
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    auto* back = link(QStringLiteral("Menu"));
    connect(back, &QPushButton::clicked, this, [this] { ShowPage(QStringLiteral("Menu")); });
    outer->addWidget(back);
    auto* scroll = new QScrollArea;
    // A resizable widget makes the inner page follow the scroll area's width, so only vertical
    // scrolling is needed.
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget;
    auto* v = new QVBoxLayout(inner);
    scroll->setWidget(inner);
    // The stretch factor 1 lets the scroll area take all the height left over by the link and the
    // button row.
    outer->addWidget(scroll, 1);

    auto* grp = new QGroupBox(QStringLiteral("Emprestimos"));
    auto* g = new QGridLayout(grp);
    lblEu = new QLabel;
    lblEu->setAccessibleName(QStringLiteral("Eu"));
    g->addWidget(new QLabel(QStringLiteral("Eu")), 0, 0);
    g->addWidget(lblEu, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Estou emprestando")), 0, 2);

    lnkCoisas = link(QStringLiteral("O que estou emprestando:"));
    // Three columns for things and, below, two for people. The popup shows all of them, and the
    // closed combo shows the first.
    cbbCoisas = columnCombo(3);
    cbbCoisas->setAccessibleName(QStringLiteral("O que estou emprestando"));
    // The refresh buttons refill only their own list, through FillCoisas and FillPessoas
    // (connected further down). The rest of the form keeps what was typed.
    btnRefreshCoisas = new QToolButton;
    btnRefreshCoisas->setText(QStringLiteral("↻"));
    btnRefreshCoisas->setAccessibleName(QStringLiteral("Atualizar coisas"));
    btnRefreshCoisas->setToolTip(QStringLiteral("Atualizar coisas"));
    lnkVerListaCoisas = link(QStringLiteral("Ver em lista"));
    lnkVerListaCoisas->setAccessibleName(QStringLiteral("Ver coisas em lista"));
    g->addWidget(lnkCoisas, 1, 0);
    g->addWidget(cbbCoisas, 1, 1);
    g->addWidget(btnRefreshCoisas, 1, 2);
    g->addWidget(lnkVerListaCoisas, 1, 3);

    lnkPessoas = link(QStringLiteral("Para quem (de quem) estou emprestando:"));
    cbbPessoas = columnCombo(2);
    cbbPessoas->setAccessibleName(QStringLiteral("Para quem (de quem) estou emprestando"));
    btnRefreshPessoas = new QToolButton;
    btnRefreshPessoas->setText(QStringLiteral("↻"));
    btnRefreshPessoas->setAccessibleName(QStringLiteral("Atualizar pessoas"));
    btnRefreshPessoas->setToolTip(QStringLiteral("Atualizar pessoas"));
    lnkVerListaPessoas = link(QStringLiteral("Ver em lista"));
    lnkVerListaPessoas->setAccessibleName(QStringLiteral("Ver pessoas em lista"));
    g->addWidget(lnkPessoas, 2, 0);
    g->addWidget(cbbPessoas, 2, 1);
    g->addWidget(btnRefreshPessoas, 2, 2);
    g->addWidget(lnkVerListaPessoas, 2, 3);
    // Before lending again: what the loans so far say of the person; the details on a click.
    btnFichaPessoa = new QPushButton;
    // The button starts hidden and spans columns 1 to 3 of row 3. Clicking it shows FFichaDetails,
    // one entry per line; an empty list gives an empty message.
    btnFichaPessoa->setObjectName(QStringLiteral("btnFichaPessoa"));
    btnFichaPessoa->setFlat(true);
    btnFichaPessoa->setStyleSheet(QStringLiteral("text-align: left;"));
    btnFichaPessoa->setToolTip(QStringLiteral("Os empréstimos desta pessoa até agora"));
    btnFichaPessoa->hide();
    g->addWidget(btnFichaPessoa, 3, 1, 1, 3);
    connect(btnFichaPessoa, &QPushButton::clicked, this, [this] {
        Questions::Inform(this, QStringLiteral("Ficha da pessoa"), FFichaDetails.join(u'\n'));
    });

    cbbParaDe = new QComboBox;
    // Index 0 is "Para" and index 1 is "De". The user's choice reaches ChangeDirection through
    // activated, which fires only on user interaction, not when the program sets the index.
    cbbParaDe->addItems({QStringLiteral("Para"), QStringLiteral("De")});
    edtID = new QLineEdit;
    // Made by the program, never typed: it reads as a label (greyed, out of the Tab order)
    // and says where it comes from.
    edtID->setReadOnly(true);
    // Read-only alone would still let the field take focus by Tab or click. NoFocus removes both.
    edtID->setFocusPolicy(Qt::NoFocus);
    edtID->setPlaceholderText(QStringLiteral("gerada ao salvar"));
    edtID->setToolTip(QStringLiteral(
        "Gerada pelo programa a partir de quem, para quem, da coisa e da hora do registro; "
        "não pode ser editada."));
    {
        // The Base and Text colours of the Disabled group are copied into the Active and Inactive
        // groups. The field then looks disabled in a focused or unfocused window while staying
        // enabled.
        QPalette greyed = edtID->palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive})
            for (const auto role : {QPalette::Base, QPalette::Text})
                greyed.setColor(group, role, greyed.color(QPalette::Disabled, role));
        edtID->setPalette(greyed);
    }
    // Each buddy label also gives the control its accessible name; for example, cbbParaDe becomes
    // "Para / De".
    g->addWidget(buddy(QStringLiteral("Para / De:"), cbbParaDe), 4, 0);
    g->addWidget(cbbParaDe, 4, 1);
    g->addWidget(buddy(QStringLiteral("Identificação do empréstimo:"), edtID), 5, 0);
    g->addWidget(edtID, 5, 1, 1, 3);
    v->addWidget(grp);

    // Conditions: term, collection, money.
    pgcCondicoes = new QTabWidget;
    auto* tempo = new QWidget;
    auto* tv = new QVBoxLayout(tempo);
    cbbTermo = new QComboBox;
    // The three items must stay in the same order as the three pgcTermo pages added below.
    // ShowTermPage receives the item's text, not its index.
    cbbTermo->addItems({QStringLiteral("Indeterminado"), QStringLiteral("Data de vencimento"),
                        QStringLiteral("Dias")});
    auto* th = new QHBoxLayout;
    th->addWidget(buddy(QStringLiteral("Prazo:"), cbbTermo));
    th->addWidget(cbbTermo, 1);
    tv->addLayout(th);
    // Pages are added as: no term, due date, days. This is the same order as the items in
    // cbbTermo.
    pgcTermo = new QStackedWidget;
    auto* pIndet = new QWidget;
    auto* iv = new QVBoxLayout(pIndet);
    iv->addWidget(new QLabel(QStringLiteral("Cobrança manual")));
    chkIndeterminado = new QCheckBox(QStringLiteral("Tempo Indeterminado"));
    iv->addWidget(chkIndeterminado);
    iv->addStretch();
    auto* pVenc = new QWidget;
    auto* vv = new QGridLayout(pVenc);
    dtpVencimento = new QDateTimeEdit;
    dtpVencimento->setCalendarPopup(true);
    // A date, in the user's own order (the time of day is the send time's, beside it).
    dtpVencimento->setDisplayFormat(quillo::DisplayDateFormat());
    dtpVencimento->setAccessibleName(QStringLiteral("Data de vencimento"));
    chkUsarVenc = new QCheckBox(QStringLiteral("Usar"));
    btnVerificarVenc = new QPushButton(QStringLiteral("Verificar disponibilidade"));
    mmoInfoVenc = new QPlainTextEdit;
    mmoInfoVenc->setReadOnly(true);
    mmoInfoVenc->setAccessibleName(QStringLiteral("Informações do vencimento"));
    vv->addWidget(buddy(QStringLiteral("Data de vencimento:"), dtpVencimento), 0, 0);
    vv->addWidget(dtpVencimento, 0, 1);
    vv->addWidget(chkUsarVenc, 0, 2);
    vv->addWidget(btnVerificarVenc, 1, 1);
    vv->addWidget(mmoInfoVenc, 2, 0, 1, 3);
    auto* pDias = new QWidget;
    auto* dv = new QGridLayout(pDias);
    spnDias = new QSpinBox;
    // From 0 to 3650 days. Each change writes today plus that many days into edtDataCalc; for
    // example, 30 on the 1st of a 31-day month shows the 31st.
    spnDias->setRange(0, 3650);
    chkUsarDias = new QCheckBox(QStringLiteral("Usar"));
    btnVerificarDias = new QPushButton(QStringLiteral("Verificar disponibilidade"));
    mmoInfoDias = new QPlainTextEdit;
    mmoInfoDias->setReadOnly(true);
    mmoInfoDias->setAccessibleName(QStringLiteral("Informações dos dias"));
    // Only a display of the date computed from spnDias. It is read-only, and its text is rewritten
    // by the spin box handlers below.
    edtDataCalc = new QLineEdit;
    edtDataCalc->setReadOnly(true);
    edtDataCalc->setPlaceholderText(QStringLiteral("a data aparecerá aqui"));
    edtDataCalc->setToolTip(QStringLiteral("a data aparecerá aqui"));
    dv->addWidget(buddy(QStringLiteral("Dias:"), spnDias), 0, 0);
    dv->addWidget(spnDias, 0, 1);
    dv->addWidget(chkUsarDias, 0, 2);
    dv->addWidget(buddy(QStringLiteral("Vencimento calculado:"), edtDataCalc), 1, 0);
    dv->addWidget(edtDataCalc, 1, 1);
    dv->addWidget(btnVerificarDias, 1, 2);
    dv->addWidget(mmoInfoDias, 2, 0, 1, 3);
    pgcTermo->addWidget(pIndet);
    pgcTermo->addWidget(pVenc);
    pgcTermo->addWidget(pDias);
    tv->addWidget(pgcTermo);
    pgcCondicoes->addTab(tempo, QStringLiteral("Tempo"));

    auto* cob = new QWidget;
    auto* cv = new QVBoxLayout(cob);
    auto* ch = new QHBoxLayout;
    tedHoraEnvio = new QTimeEdit;
    // The send time is shown with seconds. A time chosen in cbbHorasDisp reaches ChooseHour
    // through textActivated.
    tedHoraEnvio->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    cbbHorasDisp = new QComboBox;
    cbbHorasDisp->setToolTip(QStringLiteral("Horas disponíveis"));
    ch->addWidget(buddy(QStringLiteral("Hora do envio:"), tedHoraEnvio));
    ch->addWidget(tedHoraEnvio);
    ch->addWidget(buddy(QStringLiteral("Horas Disponíveis:"), cbbHorasDisp));
    ch->addWidget(cbbHorasDisp, 1);
    cv->addLayout(ch);
    chkCobrarAuto = new QCheckBox(QStringLiteral("Cobrar automaticamente"));
    cv->addWidget(chkCobrarAuto);

    auto* tipo = new QWidget;
    auto* tg = new QGridLayout(tipo);
    tg->addWidget(new QLabel(QStringLiteral("Cobrança por telefone \nsó abre um bloco de notas \n"
                                            "para observações da ligação")),
                  0, 0, 1, 2);
    chkPorEmail = new QCheckBox(QStringLiteral("Por email"));
    chkPorTelefone = new QCheckBox(QStringLiteral("Por Telefone"));
    lstEmails = new QListWidget;
    lstEmails->setAccessibleName(QStringLiteral("Emails para cobrança"));
    lstFones = new QListWidget;
    lstFones->setAccessibleName(QStringLiteral("Telefones para cobrança"));
    tg->addWidget(chkPorEmail, 1, 0);
    tg->addWidget(chkPorTelefone, 1, 1);
    tg->addWidget(lstEmails, 2, 0);
    tg->addWidget(lstFones, 2, 1);
    cbbLembrarAntes = new QComboBox;
    // The item index is the number of days before the due date, so the order of these items is
    // significant.
    cbbLembrarAntes->addItems({QStringLiteral("Não lembrar antes do vencimento"),
                               QStringLiteral("Lembrar 1 dia antes do vencimento"),
                               QStringLiteral("Lembrar 2 dias antes do vencimento")});
    cbbLembrarAntes->setAccessibleName(QStringLiteral("Lembrete antes do vencimento"));
    cbbLembrarAntes->setToolTip(
        QStringLiteral("Um e-mail de lembrete antes do vencimento, para empréstimos com prazo"));
    tg->addWidget(cbbLembrarAntes, 3, 0);
    // Only the "Tipo de cobrança" band opens at start; the specification and text bands start
    // closed.
    cv->addWidget(band(QStringLiteral("Tipo de cobrança"), tipo, true, nullptr));

    auto* spec = new QWidget;
    auto* sf = new QFormLayout(spec);
    spnVezes = new QSpinBox;
    // spnVezes accepts 0, which the label treats as no limit. spnIntervalo starts at 1, so the
    // interval between collections is never zero days.
    spnVezes->setRange(0, 999);
    spnIntervalo = new QSpinBox;
    spnIntervalo->setRange(1, 365);
    sf->addRow(buddy(QStringLiteral("Quantas vezes cobrar... deixe 0 para infinito"), spnVezes),
               spnVezes);
    sf->addRow(buddy(QStringLiteral("Intervalo entre cobrança em dias"), spnIntervalo),
               spnIntervalo);
    sf->addRow(
        new QLabel(QStringLiteral("O padrão para cobrança (Infinito) é \ncobrar a cada 3 "
                                  "dias até a devolução.\n\nLembre-se de dar baixa para a "
                                  "cobrança parar.")));
    cv->addWidget(band(QStringLiteral("Especificação de cobrança"), spec, false, nullptr));

    auto* texto = new QWidget;
    auto* xv = new QVBoxLayout(texto);
    mmoTexto = new QPlainTextEdit;
    mmoTexto->setAccessibleName(QStringLiteral("Texto para cobrança por email"));
    mmoTexto->setMinimumHeight(180);
    // The help text under the email body comes from quillo::ReminderPlaceholderHelp and wraps to
    // the band's width.
    lblPlaceholders = new QLabel(quillo::ReminderPlaceholderHelp());
    lblPlaceholders->setWordWrap(true);
    xv->addWidget(mmoTexto);
    xv->addWidget(lblPlaceholders);
    cv->addWidget(band(QStringLiteral("Texto para cobrança por email"), texto, false, nullptr));
    cv->addStretch();
    pgcCondicoes->addTab(cob, QStringLiteral("Cobrança"));
    auto* money = new QWidget;
    (new QVBoxLayout(money))
        ->addWidget(new QLabel(QStringLiteral("Em desenvolvimento para a próxima versão")));
    pgcCondicoes->addTab(money, QStringLiteral("Monetização"));
    auto* cond = new QGroupBox(QStringLiteral("Condições"));
    (new QVBoxLayout(cond))->addWidget(pgcCondicoes);
    v->addWidget(cond);

    // This row goes into the outer layout, not the scrolled page.
    auto* bh = new QHBoxLayout;
    btnSalvar = new QPushButton(QStringLiteral("Salvar registro"));
    btnSalvar->setToolTip(QStringLiteral("Salvar registro (Ctrl+S)"));
    btnNovo = new QPushButton(QStringLiteral("Novo"));
    btnNovo->setToolTip(QStringLiteral("Novo (Ctrl+N)"));
    prgSalvar = new QProgressBar;
    prgSalvar->setAccessibleName(QStringLiteral("Progresso da gravação"));
    quillo::KeepPlaceWhenHidden(prgSalvar);
    // prgSalvar starts hidden; a save is what shows it.
    prgSalvar->hide();  // shown only while a save moves it
    bh->addWidget(btnSalvar);
    bh->addWidget(btnNovo);
    bh->addWidget(prgSalvar, 1);
    outer->addLayout(bh);

    // Each hook may be empty, so each is called only when it has been set. An unset hook makes the
    // link do nothing.
    connect(lnkCoisas, &QPushButton::clicked, this, [this] {
        if (FHooks.openThings) FHooks.openThings();
    });
    connect(lnkPessoas, &QPushButton::clicked, this, [this] {
        if (FHooks.openPeople) FHooks.openPeople();
    });
    connect(btnRefreshCoisas, &QToolButton::clicked, this, [this] { FillCoisas(); });
    connect(btnRefreshPessoas, &QToolButton::clicked, this, [this] { FillPessoas(); });
    connect(lnkVerListaCoisas, &QPushButton::clicked, this, &TfrmEmprestimos::VerListaCoisas);
    connect(lnkVerListaPessoas, &QPushButton::clicked, this, &TfrmEmprestimos::VerListaPessoas);
    // activated passes the chosen row index and fires only for user choices. Programmatic fills do
    // not run SelectPerson or SelectThing.
    connect(cbbPessoas, &QComboBox::activated, this, &TfrmEmprestimos::SelectPerson);
    connect(cbbCoisas, &QComboBox::activated, this, &TfrmEmprestimos::SelectThing);
    connect(cbbParaDe, &QComboBox::activated, this, [this] { ChangeDirection(); });
    // currentTextChanged also fires when the program sets the term, so the FFilling guard stops a
    // loaded loan from switching the term page by itself.
    connect(cbbTermo, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!FFilling) ShowTermPage(t);
    });
    connect(chkPorEmail, &QCheckBox::toggled, this, [this] { PorEmailChanged(); });
    connect(chkPorTelefone, &QCheckBox::toggled, this, [this] { PorTelefoneChanged(); });
    // Every change handler calls Modified only when FFilling is false. Loading a loan into the
    // controls therefore does not mark the form as modified.
    connect(cbbLembrarAntes, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling) Modified();
    });
    connect(spnDias, &QSpinBox::valueChanged, this, [this](int d) {
        // The calculated date is written before the guard, so it also refreshes while the program
        // fills the form.
        edtDataCalc->setText(quillo::DisplayDateText(quillo::Today().addDays(d)));
        if (!FFilling) Modified();
    });
    // These two spin boxes also rewrite edtDataCalc, from spnDias's current value, before marking
    // the form modified.
    for (QSpinBox* s : {spnVezes, spnIntervalo})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            edtDataCalc->setText(
                quillo::DisplayDateText(quillo::Today().addDays(spnDias->value())));
            if (!FFilling) Modified();
        });
    connect(btnVerificarVenc, &QPushButton::clicked, this,
            &TfrmEmprestimos::VerificarDisponibilidade);
    connect(btnVerificarDias, &QPushButton::clicked, this,
            &TfrmEmprestimos::VerificarDisponibilidade);
    connect(cbbHorasDisp, &QComboBox::textActivated, this, &TfrmEmprestimos::ChooseHour);
    connect(mmoTexto, &QPlainTextEdit::textChanged, this, [this] {
        if (!FFilling) Modified();
    });
    // The braced list is typed as QWidget* because a QTimeEdit* and a QDateTimeEdit* cannot deduce
    // one element type. QTimeEdit derives from QDateTimeEdit, so both casts succeed and both
    // connect to dateTimeChanged.
    for (QWidget* w : std::initializer_list<QWidget*>{tedHoraEnvio, dtpVencimento})
        connect(qobject_cast<QDateTimeEdit*>(w), &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (!FFilling) Modified();
        });
    connect(chkCobrarAuto, &QCheckBox::toggled, this, [this] {
        if (!FFilling) Modified();
    });
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmEmprestimos::Salvar);
    connect(btnNovo, &QPushButton::clicked, this, &TfrmEmprestimos::Novo);
    return page;
}

QWidget* TfrmEmprestimos::BuildPesquisa() {
    // The ID column is index 5 (CMD, Quem, Para Quem, OQ, Data, ID, Status, Para/De, Vence em).
    // The timeline and extension actions below read it by that number.
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* back = link(QStringLiteral("Menu"));
    connect(back, &QPushButton::clicked, this, [this] { ShowPage(QStringLiteral("Menu")); });
    v->addWidget(back);
    mmoInfoPesquisa = new QPlainTextEdit;
    mmoInfoPesquisa->setReadOnly(true);
    mmoInfoPesquisa->setAccessibleName(QStringLiteral("Informações do empréstimo"));
    edtProcurar = new QLineEdit;
    edtProcurar->setPlaceholderText(QStringLiteral("Procurar por pessoa ou coisa"));
    edtProcurar->setClearButtonEnabled(true);
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(buddy(QStringLiteral("&Procurar:"), edtProcurar));
    findRow->addWidget(edtProcurar, 1);
    v->addLayout(findRow);
    grdPesquisa =
        grid({QStringLiteral("CMD"), QStringLiteral("Quem"), QStringLiteral("Para Quem"),
              QStringLiteral("OQ"), QStringLiteral("Data"), QStringLiteral("ID"),
              QStringLiteral("Status"), QStringLiteral("Para/De"), QStringLiteral("Vence em")});
    grdPesquisa->setAccessibleName(QStringLiteral("Empréstimos"));
    // Sorted only when the user asks, by a header click: the register's order first.
    grdPesquisa->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grdPesquisa->setSortingEnabled(true);
    grdPesquisa->horizontalHeader()->setSortIndicatorShown(true);
    // Right-clicking the grid lists its actions in the order they are added below, with the two
    // separator actions.
    grdPesquisa->setContextMenuPolicy(Qt::ActionsContextMenu);
    actDarBaixa = new QAction(QStringLiteral("Dar Baixa (Devolvido)"), grdPesquisa);
    auto* sep = new QAction(grdPesquisa);
    sep->setSeparator(true);
    actEditar = new QAction(QStringLiteral("Editar"), grdPesquisa);
    actProrrogar = new QAction(QStringLiteral("Prorrogar"), grdPesquisa);
    actExcluir = new QAction(QStringLiteral("Excluir"), grdPesquisa);
    auto* sep2 = new QAction(grdPesquisa);
    sep2->setSeparator(true);
    actHistorico = new QAction(QStringLiteral("Histórico dos devolvidos..."), grdPesquisa);
    actLinhaDoTempo = new QAction(QStringLiteral("Linha do tempo..."), grdPesquisa);
    // Ctrl+T is limited to the focused grid, so it does not clash with the same key on the
    // collections grid.
    actLinhaDoTempo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    actLinhaDoTempo->setShortcutContext(Qt::WidgetShortcut);
    grdPesquisa->addActions({actDarBaixa, sep, actEditar, actProrrogar, actExcluir, sep2,
                             actLinhaDoTempo, actHistorico});
    v->addWidget(grdPesquisa, 2);
    v->addWidget(mmoInfoPesquisa, 1);
    prgPesquisa = new QProgressBar;
    prgPesquisa->setAccessibleName(QStringLiteral("Progresso da baixa"));
    // prgPesquisa starts hidden.
    prgPesquisa->hide();
    v->addWidget(prgPesquisa);
    chkVoltarEdicao = new QCheckBox(QStringLiteral("Voltar da edição"));
    v->addWidget(chkVoltarEdicao);

    // Only the new row is used. It is -1 when the grid loses its current cell, for example after
    // being cleared.
    connect(grdPesquisa, &QTableWidget::currentCellChanged, this,
            [this](int row) { SelectSearchRow(row); });
    // The filter runs on every keystroke, including when the clear button empties the box.
    connect(edtProcurar, &QLineEdit::textChanged, this, &TfrmEmprestimos::FilterSearch);
    // Down from the search box goes to the loans it left.
    auto* toGrid = new QShortcut(QKeySequence(Qt::Key_Down), edtProcurar);
    toGrid->setContext(Qt::WidgetShortcut);
    connect(toGrid, &QShortcut::activated, this, [this] {
        for (int r = 0; r < grdPesquisa->rowCount(); ++r)
            if (!grdPesquisa->isRowHidden(r)) {
                grdPesquisa->setCurrentCell(r, 1);
                break;
            }
        grdPesquisa->setFocus();
    });
    // Double-click, the Editar action and Return or Enter all call Editar with the grid's current
    // row, which may be -1.
    connect(grdPesquisa, &QTableWidget::cellDoubleClicked, this, [this](int row) { Editar(row); });
    connect(actEditar, &QAction::triggered, this, [this] { Editar(grdPesquisa->currentRow()); });
    connect(actDarBaixa, &QAction::triggered, this,
            [this] { DarBaixa(grdPesquisa->currentRow()); });
    connect(actExcluir, &QAction::triggered, this, &TfrmEmprestimos::Excluir);
    connect(actLinhaDoTempo, &QAction::triggered, this, [this] { OpenTimeline(grdPesquisa, 5); });
    connect(actHistorico, &QAction::triggered, this, [this] {
        if (FHooks.openHistory) FHooks.openHistory();
    });
    connect(actProrrogar, &QAction::triggered, this, [this] {
        const int row = grdPesquisa->currentRow();
        // The row and the item are both checked before the ID text is read, so an empty selection
        // or cell does nothing.
        if (row >= 0 && grdPesquisa->item(row, 5)) Prorrogar(grdPesquisa->item(row, 5)->text());
    });
    return page;
}

QWidget* TfrmEmprestimos::BuildCobrancas() {
    // The ID column here is index 3 (Quando, Tempo, Oque, ID). The timeline, its Ctrl+T action and
    // the extension button read that number.
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    cbbDatasCobranca = new QComboBox;
    top->addWidget(buddy(QStringLiteral("Datas de cobrança"), cbbDatasCobranca));
    top->addWidget(cbbDatasCobranca, 1);
    auto* back = link(QStringLiteral("Menu"));
    connect(back, &QPushButton::clicked, this, [this] { ShowPage(QStringLiteral("Menu")); });
    top->addWidget(back);
    btnProrrogarCob = new QPushButton(QStringLiteral("Prorrogar"));
    top->addWidget(btnProrrogarCob);
    auto* timeline = new QPushButton(QStringLiteral("Linha do tempo..."));
    timeline->setObjectName(QStringLiteral("btnLinhaDoTempoCob"));
    timeline->setToolTip(QStringLiteral(
        "Todos os contatos do empréstimo selecionado; lembrar agora, registrar contato (Ctrl+T)"));
    connect(timeline, &QPushButton::clicked, this, [this] { OpenTimeline(grdCobrancas, 3); });
    top->addWidget(timeline);
    btnTerminei = new QPushButton(QStringLiteral("Terminei"));
    // btnTerminei starts hidden.
    btnTerminei->hide();
    top->addWidget(btnTerminei);
    v->addLayout(top);
    grdCobrancas = grid({QStringLiteral("Quando"), QStringLiteral("Tempo"), QStringLiteral("Oque"),
                         QStringLiteral("ID")});
    grdCobrancas->setAccessibleName(QStringLiteral("Empréstimos a cobrar"));
    grdCobrancas->setContextMenuPolicy(Qt::ActionsContextMenu);
    actLinhaDoTempoCob = new QAction(QStringLiteral("Linha do tempo..."), grdCobrancas);
    actLinhaDoTempoCob->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    actLinhaDoTempoCob->setShortcutContext(Qt::WidgetShortcut);
    grdCobrancas->addAction(actLinhaDoTempoCob);
    connect(actLinhaDoTempoCob, &QAction::triggered, this,
            [this] { OpenTimeline(grdCobrancas, 3); });
    v->addWidget(grdCobrancas, 1);

    pgcCobranca = new QTabWidget;
    tsEnvioEmail = new QWidget;
    auto* ev = new QVBoxLayout(tsEnvioEmail);
    ev->addWidget(new QLabel(QStringLiteral("Você configurou cobrança por email conforme abaixo")));
    mmoEmail = new QPlainTextEdit;
    mmoEmail->setReadOnly(true);
    mmoEmail->setAccessibleName(QStringLiteral("Texto do email"));
    ev->addWidget(mmoEmail);
    chkPorEmailAuto = new QCheckBox(QStringLiteral("Por email automaticamente"));
    ev->addWidget(chkPorEmailAuto);
    lstEmailsCob = new QListWidget;
    lstEmailsCob->setAccessibleName(QStringLiteral("Emails da cobrança"));
    ev->addWidget(lstEmailsCob);
    auto* eh = new QHBoxLayout;
    btnEnviarAgora = new QPushButton(QStringLiteral("Enviar agora..."));
    lblEnviando = new QLabel(QStringLiteral("Enviando..."));
    // lblEnviando starts hidden.
    lblEnviando->hide();
    eh->addWidget(btnEnviarAgora);
    eh->addWidget(lblEnviando, 1);
    ev->addLayout(eh);

    tsTelefone = new QWidget;
    auto* fv = new QVBoxLayout(tsTelefone);
    fv->addWidget(
        new QLabel(QStringLiteral("Você configurou cobrança por telefone conforme abaixo")));
    fv->addWidget(new QLabel(QStringLiteral(
        "Por favor!\nSelecione o telefone cuja ligação foi completada e para a qual você está "
        "anotando\no que foi dito no bloco de notas abaixo.\nSomente uma ligação é registrada.\n\n"
        "Obrigado!")));
    lstFonesCob = new QListWidget;
    lstFonesCob->setAccessibleName(QStringLiteral("Telefones da cobrança"));
    fv->addWidget(lstFonesCob);
    chkPorTelefoneAuto = new QCheckBox(QStringLiteral("Por Telefone automaticamente"));
    fv->addWidget(chkPorTelefoneAuto);
    mmoLigacao = new QPlainTextEdit;
    mmoLigacao->setAccessibleName(QStringLiteral("Anotações da ligação"));
    fv->addWidget(mmoLigacao);
    auto* ph = new QHBoxLayout;
    chkPrometeu = new QCheckBox(QStringLiteral("Prometeu devolver em"));
    dtpPrometeu = new QDateEdit;
    dtpPrometeu->setCalendarPopup(true);
    dtpPrometeu->setAccessibleName(QStringLiteral("Data prometida"));
    btnRegistrarLigacao = new QPushButton(QStringLiteral("Registrar ligação"));
    ph->addWidget(chkPrometeu);
    ph->addWidget(dtpPrometeu);
    ph->addStretch();
    ph->addWidget(btnRegistrarLigacao);
    fv->addLayout(ph);

    tsInfo = new QWidget;
    mmoInfoCob = new QPlainTextEdit;
    mmoInfoCob->setReadOnly(true);
    mmoInfoCob->setAccessibleName(QStringLiteral("Informações da cobrança"));
    (new QVBoxLayout(tsInfo))->addWidget(mmoInfoCob);
    // Tabs in order: email sending, phone collection, info.
    pgcCobranca->addTab(tsEnvioEmail, QStringLiteral("Envio de email"));
    pgcCobranca->addTab(tsTelefone, QStringLiteral("Cobrança por telefone"));
    pgcCobranca->addTab(tsInfo, QStringLiteral("Info"));
    v->addWidget(pgcCobranca, 1);

    // Changing the current row runs SelectCobrancaRow, while a double-click or Return/Enter runs
    // AbrirCobranca.
    connect(grdCobrancas, &QTableWidget::currentCellChanged, this,
            [this](int row) { SelectCobrancaRow(row); });
    connect(grdCobrancas, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { AbrirCobranca(row); });
    connect(btnEnviarAgora, &QPushButton::clicked, this, &TfrmEmprestimos::EnviarAgora);
    connect(btnRegistrarLigacao, &QPushButton::clicked, this, &TfrmEmprestimos::RegistrarLigacao);
    connect(btnTerminei, &QPushButton::clicked, this, &TfrmEmprestimos::Terminei);
    connect(btnProrrogarCob, &QPushButton::clicked, this, [this] {
        // The open collection's loan is used first. The selected row's ID is used only when no
        // collection is open, and nothing happens when neither gives an ID.
        QString id = FCobrancaID;
        const int row = grdCobrancas->currentRow();
        if (id.isEmpty() && row >= 0 && grdCobrancas->item(row, 3))
            id = grdCobrancas->item(row, 3)->text();
        if (!id.isEmpty()) Prorrogar(id);
    });
    // The "automatically" boxes of this page run the same action as on the form.
    connect(chkPorEmailAuto, &QCheckBox::toggled, this, [this](bool on) {
        // Forwarding to the form's box runs that box's own toggled handler. setChecked with the
        // same value emits nothing, and while FFilling is set nothing is forwarded.
        if (!FFilling) chkPorEmail->setChecked(on);
    });
    connect(chkPorTelefoneAuto, &QCheckBox::toggled, this, [this](bool on) {
        if (!FFilling) chkPorTelefone->setChecked(on);
    });
    return page;
}

void TfrmEmprestimos::BuildShortcuts() {
    // Active while focus is anywhere inside this form. Ctrl+S saves only on the Cadastro page
    // (index 1) and only while the save button is enabled.
    auto* save = new QShortcut(QKeySequence::Save, this);
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        if (pgcMain->currentIndex() == 1 && btnSalvar->isEnabled()) Salvar();
    });
    auto* novo = new QShortcut(QKeySequence::New, this);
    novo->setContext(Qt::WidgetWithChildrenShortcut);
    // Ctrl+N works from any page: it switches to Cadastro first, then clears the form for a new
    // loan.
    connect(novo, &QShortcut::activated, this, [this] {
        ShowPage(QStringLiteral("Cadastro"));
        Novo();
    });
    // Both the main Return key and the keypad Enter are bound. Each shortcut is limited to its own
    // grid's focus.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* edit = new QShortcut(QKeySequence(key), grdPesquisa);
        edit->setContext(Qt::WidgetShortcut);
        connect(edit, &QShortcut::activated, this, [this] { Editar(grdPesquisa->currentRow()); });
        auto* open = new QShortcut(QKeySequence(key), grdCobrancas);
        open->setContext(Qt::WidgetShortcut);
        connect(open, &QShortcut::activated, this,
                [this] { AbrirCobranca(grdCobrancas->currentRow()); });
    }
}

void TfrmEmprestimos::OpenTimeline(QTableWidget* aGrid, int aIdColumn) {
    // Reads the ID from the given column of the current row. It returns quietly when there is no
    // row, the cell has no item or text, or the hook is not set.
    const int row = aGrid->currentRow();
    const QTableWidgetItem* id = row >= 0 ? aGrid->item(row, aIdColumn) : nullptr;
    if (!id || id->text().isEmpty() || !FHooks.openTimeline) return;
    FHooks.openTimeline(id->text());
    // What was done there shows in the loan's description.
    if (aGrid == grdPesquisa)
        SelectSearchRow(row);
    else
        SelectCobrancaRow(row);
}
