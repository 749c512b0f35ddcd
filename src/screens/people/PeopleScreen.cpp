/*
 * Builds and drives the people screen: a menu page, a register page with person, address and
 * contact tabs, and a search page, all on one stacked widget. The constructor wires every button,
 * link, grid and shortcut to the slots here and in the addresses file, and loads the pick lists
 * from the data folder. Edit state lives in members: the mode, the modified flag, the old name and
 * alias, and the photo files. Novo resets it, and the grids collect addresses and contacts as rows
 * with a command cell. Salvar writes the form and those rows into the people register, saves it,
 * then carries a rename and corrected e-mail addresses to the loans.
 */
#include "PeopleScreen.h"

#include "AddressMarks.h"
#include "CameraCapture.h"
#include "Clock.h"
#include "Exceptions.h"
#include "ListEditor.h"
#include "LocaleText.h"
#include "MediaFiles.h"
#include "People.h"
#include "PeopleEditing.h"
#include "PhotoStrip.h"
#include "PostalCodeWeb.h"
#include "PostalCodes.h"
#include "Questions.h"
#include "Registers.h"
#include "Routines.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using quillo::ExceptionHandler;
using quillo::FixTrailingChar;
using quillo::Folders;
using quillo::ForceFolders;

namespace {
const QString kTitulo = QStringLiteral("Pessoas");
const QString kEmailPessoal = QStringLiteral("eMail pessoal");

// Replaces a combo's items, keeping the chosen text when it is still listed and falling back to
// the first item otherwise. An empty aItems leaves the combo untouched, and aFirst, when given,
// leads the list, as "TUDO" does for the filter.
void reloadCombo(QComboBox* aCombo, const QStringList& aItems, const QString& aFirst = {}) {
    if (aItems.isEmpty()) return;
    const QString current = aCombo->currentText();
    aCombo->clear();
    if (!aFirst.isEmpty()) aCombo->addItem(aFirst);
    aCombo->addItems(aItems);
    const int i = aCombo->findText(current);
    aCombo->setCurrentIndex(i >= 0 ? i : 0);
}
}  // namespace

// The pages are built first, since the lookup, the lists and every connection below name their
// widgets.
TfrmPessoas::TfrmPessoas(TPeopleScreenContext aContext, QWidget* aParent)
    : TformBasic(aParent), FCtx(std::move(aContext)) {
    setObjectName(QStringLiteral("frmPessoas"));
    setWindowTitle(kTitulo);
    setTitleText(QStringLiteral("Tervia System BR - Pessoas"));
    set_p_BasicFrmStatus(aOK);
    pgcPrincipal = new QStackedWidget(body());
    pgcPrincipal->setObjectName(QStringLiteral("pgcPrincipal"));
    bodyLayout()->addWidget(pgcPrincipal);
    BuildMenuPage();
    BuildCadastroPage();
    BuildPesquisaPage();
    pgcPrincipal->setCurrentWidget(tabMenu);
    pgcCadastro->setCurrentWidget(tabPessoa);

    FWeb = new TCepWebLookup(this);
    // Without a settings path, the lookup keeps its default settings.
    if (!FCtx.cepWebSettings.isEmpty())
        FWeb->settings() = TCepWebSettings::load(FCtx.cepWebSettings);
    connect(FWeb, &TCepWebLookup::finished, this, &TfrmPessoas::WebFinished);

    LoadLists();

    actSalvar = new QAction(QStringLiteral("Salvar registro"), this);
    actSalvar->setShortcut(QKeySequence::Save);
    actNovo = new QAction(QStringLiteral("Novo"), this);
    actNovo->setShortcut(QKeySequence::New);
    for (QAction* a : {actSalvar, actNovo}) {
        // WidgetWithChildrenShortcut keeps the Save and New keys active only while focus is inside
        // this screen. Save acts only on the register page, while New first switches to it.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    connect(actSalvar, &QAction::triggered, this, [this] {
        if (pgcPrincipal->currentWidget() == tabCadastro) Salvar();
    });
    connect(actNovo, &QAction::triggered, this, [this] {
        pgcPrincipal->setCurrentWidget(tabCadastro);
        Novo();
    });

    connect(btnMenuCadastro, &QPushButton::clicked, this,
            [this] { pgcPrincipal->setCurrentWidget(tabCadastro); });
    connect(btnMenuPesquisa, &QPushButton::clicked, this,
            [this] { pgcPrincipal->setCurrentWidget(tabPesquisa); });
    for (QLabel* l : {lnkMenuCadastro, lnkMenuPesquisa})
        connect(l, &QLabel::linkActivated, this,
                [this] { pgcPrincipal->setCurrentWidget(tabMenu); });
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmPessoas::Salvar);
    connect(btnNovo, &QPushButton::clicked, this, &TfrmPessoas::Novo);
    connect(btnMeRegistrar, &QPushButton::clicked, this, &TfrmPessoas::MeRegistrar);
    connect(btnCarregarFoto, &QPushButton::clicked, this, &TfrmPessoas::CarregarFoto);
    connect(lnkTirarFoto, &QLabel::linkActivated, this, &TfrmPessoas::TirarFoto);
    for (QLineEdit* e : {edtNome, edtApelido})
        connect(e, &QLineEdit::textEdited, this, &TfrmPessoas::Modified);
    connect(dteNascimento, &QDateEdit::dateChanged, this, &TfrmPessoas::Modified);
    connect(rbMasculino, &QRadioButton::clicked, this, &TfrmPessoas::Modified);
    connect(rbFeminino, &QRadioButton::clicked, this, &TfrmPessoas::Modified);
    connect(cbCategoria, &QComboBox::activated, this, &TfrmPessoas::Modified);

    connect(edtCEP, &QLineEdit::returnPressed, this, &TfrmPessoas::EncontrarCEP);
    connect(btnEncontrarCEP, &QPushButton::clicked, this, &TfrmPessoas::EncontrarCEP);
    connect(btnEncontrarWeb, &QPushButton::clicked, this, &TfrmPessoas::EncontrarNaWeb);
    connect(btnBandaRua, &QToolButton::toggled, this, [this](bool aOpen) {
        pnlBuscaRua->setVisible(aOpen);
        btnBandaRua->setArrowType(aOpen ? Qt::DownArrow : Qt::RightArrow);
    });
    connect(btnBandaEndereco, &QToolButton::toggled, this, [this](bool aOpen) {
        pnlEndereco->setVisible(aOpen);
        btnBandaEndereco->setArrowType(aOpen ? Qt::DownArrow : Qt::RightArrow);
    });
    connect(edtLogradouro, &QLineEdit::returnPressed, this, &TfrmPessoas::EncontrarRua);
    connect(btnEncontrarRua, &QPushButton::clicked, this, &TfrmPessoas::EncontrarRua);
    connect(btnPauseRua, &QPushButton::clicked, this, &TfrmPessoas::PausarRua);
    connect(btnPlayRua, &QPushButton::clicked, this, &TfrmPessoas::ContinuarRua);
    connect(btnStopRua, &QPushButton::clicked, this, &TfrmPessoas::PararRua);
    connect(grdRuas, &QTableWidget::cellDoubleClicked, this,
            [this](int aRow, int) { RuaEscolhida(aRow); });
    connect(btnAdicionarEndereco, &QPushButton::clicked, this, &TfrmPessoas::AdicionarEndereco);
    connect(btnAdicionarContato, &QPushButton::clicked, this, &TfrmPessoas::AdicionarContato);
    connect(grdEnderecos, &QTableWidget::cellDoubleClicked, this,
            [this](int aRow, int) { EnderecoEscolhido(aRow); });
    connect(grdContatos, &QTableWidget::cellDoubleClicked, this,
            [this](int aRow, int) { ContatoEscolhido(aRow); });

    connect(cbFiltro, &QComboBox::currentIndexChanged, this, &TfrmPessoas::FiltrarPesquisa);
    connect(edtProcurar, &QLineEdit::textChanged, this, &TfrmPessoas::FiltrarPesquisa);
    connect(grdPesquisa, &QTableWidget::currentCellChanged, this,
            [this](int aRow) { PessoaEscolhida(aRow); });
    connect(grdPesquisa, &QTableWidget::cellDoubleClicked, this, [this] { Editar(); });
    connect(actEditar, &QAction::triggered, this, &TfrmPessoas::Editar);
    connect(actExcluir, &QAction::triggered, this, &TfrmPessoas::Excluir);
    connect(btnEnderAnt, &QPushButton::clicked, this, &TfrmPessoas::EnderecoAnterior);
    connect(btnEnderProx, &QPushButton::clicked, this, &TfrmPessoas::EnderecoSeguinte);
    connect(btnContatoAnt, &QPushButton::clicked, this, &TfrmPessoas::ContatoAnterior);
    connect(btnContatoProx, &QPushButton::clicked, this, &TfrmPessoas::ContatoSeguinte);

    // The captions of the lists open their editors; the drop-downs follow what was saved.
    const auto editList = [this](QLabel* aLabel, auto aOpen) {
        // The editor is opened first, and LoadLists then rereads every list, so all the drop-downs
        // show what the editor saved.
        connect(aLabel, &QLabel::linkActivated, this, [this, aOpen] {
            aOpen()->Abrir();
            LoadLists();
        });
    };
    editList(lblCategoria, [this] { return KeptListEditor<TfrmGereCategoria>(this); });
    editList(lblFiltro, [this] { return KeptListEditor<TfrmGereCategoria>(this); });
    editList(lblEnderDe, [this] { return KeptListEditor<TfrmGereEnderDe>(this); });
    editList(lblTipoContato, [this] { return KeptListEditor<TfrmGereContato>(this); });

    // Tab order follows the form, page by page.
    setTabOrder(edtNome, edtApelido);
    setTabOrder(edtApelido, dteNascimento);
    setTabOrder(dteNascimento, rbMasculino);
    setTabOrder(rbMasculino, rbFeminino);
    setTabOrder(rbFeminino, cbCategoria);
    setTabOrder(cbCategoria, btnCarregarFoto);
    setTabOrder(edtCEP, btnEncontrarCEP);
    setTabOrder(btnEncontrarCEP, btnEncontrarWeb);
    setTabOrder(btnEncontrarWeb, btnBandaRua);
    setTabOrder(btnBandaRua, edtLogradouro);
    setTabOrder(edtLogradouro, cbUF);
    setTabOrder(cbUF, btnEncontrarRua);
    setTabOrder(btnEncontrarRua, grdRuas);
    setTabOrder(grdRuas, btnBandaEndereco);
    setTabOrder(btnBandaEndereco, cbEnderDe);
    setTabOrder(cbEnderDe, edtTipo);
    setTabOrder(edtTipo, edtRua);
    setTabOrder(edtRua, edtNumero);
    setTabOrder(edtNumero, edtBairro);
    setTabOrder(edtBairro, edtCidade);
    setTabOrder(edtCidade, edtUF);
    setTabOrder(edtUF, edtUFExt);
    setTabOrder(edtUFExt, btnAdicionarEndereco);
    setTabOrder(btnAdicionarEndereco, grdEnderecos);
    setTabOrder(cbTipoContato, edtContatoID);
    setTabOrder(edtContatoID, mmoObs);
    setTabOrder(mmoObs, btnAdicionarContato);
    setTabOrder(btnAdicionarContato, grdContatos);
    setTabOrder(cbFiltro, edtProcurar);
    setTabOrder(edtProcurar, chkVoltarEdicao);
    setTabOrder(chkVoltarEdicao, grdPesquisa);

    FillSearchGrid();
    ClearSearchDetails();
}

// Gathers what the screen needs from the registers. personRecord keeps a reference to aRegisters,
// which must outlive the context. signedIn and backToLoans are not set here.
TPeopleScreenContext TPeopleScreenContext::of(Registers& aRegisters) {
    TPeopleScreenContext c;
    c.people = &aRegisters.pessoas();
    c.cep = &aRegisters.cep();
    c.loans = &aRegisters.emprestimos();
    c.things = &aRegisters.coisas();
    c.personRecord = [&aRegisters](const QString& aAlias) {
        return quillo::PersonRecordOf(aRegisters.loanFacts(quillo::Today(), aAlias, true), aAlias);
    };
    c.dataFolder = Folders().DataFolder;
    c.photoFolder = Folders().FotosFolder;
    c.cepWebSettings =
        FixTrailingChar(Folders().AppFolder, u'/', true) + QStringLiteral("CepWeb.ini");
    return c;
}

TfrmPessoas::~TfrmPessoas() {
    // A street search waits in the window's messages: it must end before the screen goes.
    PararRua();
}

// Each list is read from the data folder with an empty default. The filter combo's signals are
// blocked during its reload so the search is not refiltered. The contact types end with
// EmailTypeFirst.
void TfrmPessoas::LoadLists() {
    const auto entries = [this](const TfrmListEditor::Kind& aKind) {
        return PickListEntries(aKind, FCtx.dataFolder, QStringList());
    };
    const QStringList categorias = entries(TfrmGereCategoria::kind());
    reloadCombo(cbCategoria, categorias);
    {
        const QSignalBlocker quiet(cbFiltro);
        reloadCombo(cbFiltro, categorias, QStringLiteral("TUDO"));
    }
    reloadCombo(cbEnderDe, entries(TfrmGereEnderDe::kind()));
    reloadCombo(cbTipoContato, entries(TfrmGereContato::kind()));
    EmailTypeFirst();
}

// Example: ["Telefone", "email pessoal"] with "Telefone" chosen becomes ["email pessoal",
// "Telefone"], and "Telefone" stays chosen. The match ignores case and keeps the list's own
// spelling. When no such item exists, kEmailPessoal is inserted.
void TfrmPessoas::EmailTypeFirst() {
    // The one contact a person must have leads the list, so a new person starts with it.
    const QSignalBlocker quiet(cbTipoContato);
    const QString current = cbTipoContato->currentText();
    const int at = cbTipoContato->findText(kEmailPessoal, Qt::MatchFixedString);
    const QString text = at >= 0 ? cbTipoContato->itemText(at) : kEmailPessoal;
    if (at >= 0) cbTipoContato->removeItem(at);
    cbTipoContato->insertItem(0, text);
    const int keep = cbTipoContato->findText(current);
    cbTipoContato->setCurrentIndex(keep >= 0 && !current.isEmpty() ? keep : 0);
}

// FLoading is set while the code itself fills the form, so those fills are not counted as user
// edits.
void TfrmPessoas::Modified() {
    if (!FLoading) FEditModified = emModified;
}

// Finds the stored person being edited by the old name and alias, ignoring case and skipping
// deleted entries. Outside edit mode it is null, which the grids read as "nothing stored yet".
TPessData* TfrmPessoas::EditedPerson() const {
    if (FEditMode != modeEdit || !FCtx.people) return nullptr;
    for (const auto& p : FCtx.people->pessoas())
        if (!p->p_Deleted() && p->p_Nome().compare(FOldName, Qt::CaseInsensitive) == 0 &&
            p->p_Apelido().compare(FOldAlias, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

// Only remembers the picked file and its future enciphered path; the image is written by Salvar.
// FFotoTirada false keeps the picked file from ever being deleted.
void TfrmPessoas::CarregarFoto() {
    const QString file = Questions::ChooseFile(
        this, QStringLiteral("Escolha uma foto"), QDir::rootPath(),
        QStringLiteral("Jpeg, jpg, png (*.jpg *.jpeg *.png);;Outros (*.bmp *.tif)"));
    if (file.isEmpty()) return;
    QImageReader reader(file);
    if (!reader.canRead()) {
        Questions::Inform(this, kTitulo,
                          QStringLiteral("Não foi possível abrir a imagem %1.").arg(file),
                          QMessageBox::Warning);
        return;
    }
    FFotoFile = file;
    FFotoTirada = false;
    FFotoFileEnc = people::PhotoStorePath(FCtx.photoFolder, file);
    imgFoto->setFile(file);
    FEditModified = emModified;
}

// The alias is the camera's base name, so it must be filled first. A camera result of 2, or
// anything but exactly one existing file, leaves the form as it was.
void TfrmPessoas::TirarFoto() {
    if (edtApelido->text().isEmpty()) {
        Questions::Inform(
            this, kTitulo,
            QStringLiteral("Por favor! Preencha o campo Apelido antes de tirar foto."));
        return;
    }
    TfrmCamCap camera(this);
    camera.set_p_PathBase(FCtx.photoFolder);
    camera.set_p_NomeBase(edtApelido->text());
    camera.set_p_Mutavel(false);
    camera.set_p_QtdFotos(qfOne);
    camera.set_p_QtdVideos(qvNone);
    camera.exec();
    if (camera.p_Result() == 2) return;
    const QStringList selected = camera.selectedPhotoFiles();
    if (selected.size() != 1 || !QFileInfo(selected.first()).isFile()) return;
    FFotoFile = selected.first();
    FFotoTirada = true;
    FFotoFileEnc = people::PhotoStorePath(FCtx.photoFolder, FFotoFile);
    imgFoto->setFile(FFotoFile);
    FEditModified = emModified;
}

// Reads the image with its orientation applied and re-encodes it as JPEG at quality 90. QSaveFile
// replaces aPath only on commit, so a failure leaves any earlier file whole. Failures are logged
// and return false.
bool TfrmPessoas::WritePhoto(const QString& aPath) {
    QImageReader reader(FFotoFile);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    ForceFolders(QFileInfo(aPath).absolutePath());
    QSaveFile out(aPath);
    if (image.isNull() || !out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        !image.save(&out, "JPG", 90) || !out.commit()) {
        ExceptionHandler().set_iLogString(
            QStringLiteral("Foto de pessoa não gravada: %1 → %2").arg(FFotoFile, aPath));
        return false;
    }
    return true;
}

// The file is checked against every thing and every live person except aOwner, so a photo that
// another record uses is kept. DeleteUnsharedMedia makes the final decision.
void TfrmPessoas::DeletePhotoFileIfUnused(const QString& aFile, const TPessData* aOwner) {
    if (aFile.isEmpty() || !QFile::exists(aFile)) return;
    quillo::MediaUsage others;
    if (FCtx.things) others.addThings(*FCtx.things);
    if (FCtx.people)
        for (const auto& p : FCtx.people->pessoas())
            if (p.get() != aOwner && !p->p_Deleted()) others.add(p->p_Foto());
    quillo::DeleteUnsharedMedia({aFile}, FCtx.photoFolder, others);
}

// Starts a record from the signed-in user: the alias is locked to the login, and the name and
// personal e-mail are filled in. The e-mail only fills the contact fields, and it must still be
// added to the grid before Salvar accepts the record.
void TfrmPessoas::MeRegistrar() {
    const TSignedInPerson me = FCtx.signedIn ? FCtx.signedIn() : TSignedInPerson();
    if (me.login.isEmpty()) {
        Questions::Inform(this, kTitulo, QStringLiteral("Nenhum usuário conectado."));
        return;
    }
    if (FCtx.people && FCtx.people->pessFind(me.login) >= 0) {
        Questions::Inform(this, kTitulo, QStringLiteral("Você já está registrado"));
        return;
    }
    FLoading = true;
    edtApelido->setText(me.login);
    edtApelido->setEnabled(false);
    edtNome->setText(me.name);
    // If the list lacks the personal e-mail type, it is added so that the ID field lines up with
    // it.
    cbTipoContato->setCurrentText(kEmailPessoal);
    if (cbTipoContato->currentText() != kEmailPessoal) {
        cbTipoContato->addItem(kEmailPessoal);
        cbTipoContato->setCurrentText(kEmailPessoal);
    }
    edtContatoID->setText(me.email);
    FLoading = false;
    FEditModified = emModified;
    pgcPrincipal->setCurrentWidget(tabCadastro);
    pgcCadastro->setCurrentWidget(tabPessoa);
    edtNome->setFocus();
}

// Empties every field and grid with FLoading set, so nothing counts as an edit. The minimum date
// stands for no birth date, which Salvar stores as empty.
void TfrmPessoas::ClearForm() {
    FLoading = true;
    for (QLineEdit* e : {edtNome, edtApelido, edtCEP, edtLogradouro, edtTipo, edtRua, edtNumero,
                         edtBairro, edtCidade, edtUF, edtUFExt, edtContatoID})
        e->clear();
    dteNascimento->setDate(dteNascimento->minimumDate());
    cbTipoContato->setCurrentIndex(0);  // "eMail pessoal", the one contact a person needs
    for (QRadioButton* r : {rbMasculino, rbFeminino}) {
        // An auto-exclusive radio button cannot be unchecked on its own, so exclusivity is
        // switched off around the reset.
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    mmoObs->clear();
    imgFoto->setFile({});
    for (QTableWidget* g : {grdEnderecos, grdContatos, grdRuas}) g->setRowCount(0);
    pnlCepNaoEncontrado->hide();
    lblCepMensagem->clear();
    edtApelido->setEnabled(true);
    cbEnderDe->setEnabled(true);
    cbTipoContato->setEnabled(true);
    FLoading = false;
}

// Pending edits must first be confirmed as abandoned. Then all edit state resets to insert mode:
// the old identity, the photo paths and the flags.
void TfrmPessoas::Novo() {
    edtApelido->setEnabled(true);
    if (FEditModified == emModified) {
        if (!Questions::AskYesNo(this, kTitulo, QStringLiteral("Edição em andamento. Abandonar?")))
            return;
        // A photo taken for this person and never saved is of no use to anybody; a file the
        // user picked elsewhere is theirs and stays.
        const bool ownPhoto = FFotoTirada && !FFotoFile.isEmpty();
        if (FEditMode == modeIns && ownPhoto &&
            Questions::AskYesNo(this, kTitulo, QStringLiteral("Apagar arquivo da foto?")))
            DeletePhotoFileIfUnused(FFotoFile, nullptr);
    }
    chkVoltarEdicao->setChecked(false);
    ClearForm();
    FOldName.clear();
    FOldAlias.clear();
    FOldFoto.clear();
    FFotoFile.clear();
    FFotoFileEnc.clear();
    FFotoTirada = false;
    FNovo = true;
    FEditMode = modeIns;
    FEditModified = emNotModified;
    pgcCadastro->setCurrentWidget(tabPessoa);
    edtNome->setFocus();
}

void TfrmPessoas::ShowCadastro() {
    pgcPrincipal->setCurrentWidget(tabCadastro);
}

// The button is disabled during a save, so this check also blocks a second save from the shortcut.
void TfrmPessoas::Salvar() {
    if (!FCtx.people || !btnSalvar->isEnabled()) return;
    const QString nome = edtNome->text().trimmed();
    const QString apelido = edtApelido->text().trimmed();
    QString message;
    // The checks run in order and the last failing one sets the message, so a missing personal
    // e-mail is reported over a missing name or alias.
    if (nome.isEmpty()) message = QStringLiteral("Nome não preenchido");
    if (apelido.isEmpty()) message = QStringLiteral("Apelido não preenchido");
    bool email = false;
    for (int r = 0; r < grdContatos->rowCount(); ++r)
        if (grdContatos->item(r, 0)->text().compare(kEmailPessoal, Qt::CaseInsensitive) == 0)
            email = true;
    if (!email) message = QStringLiteral("Email pessoal não incluido");
    TPessFile& reg = *FCtx.people;
    // A changed identity must not land on another person's: the name list keeps one line
    // per identity, so one of the two would be lost at the next save.
    if (message.isEmpty() && FEditMode == modeEdit &&
        (nome.compare(FOldName, Qt::CaseInsensitive) != 0 ||
         apelido.compare(FOldAlias, Qt::CaseInsensitive) != 0)) {
        for (const auto& p : reg.pessoas())
            if (!p->p_Deleted() && p->p_Nome().compare(nome, Qt::CaseInsensitive) == 0 &&
                p->p_Apelido().compare(apelido, Qt::CaseInsensitive) == 0)
                message = QStringLiteral("Já existe uma pessoa com este nome e apelido.");
    }
    if (!message.isEmpty()) {
        Questions::Inform(this, kTitulo, message, QMessageBox::Warning);
        if (!email) {
            // Straight to where it is missing, ready to type it.
            pgcCadastro->setCurrentWidget(tabContato);
            cbTipoContato->setCurrentIndex(
                cbTipoContato->findText(kEmailPessoal, Qt::MatchFixedString));
            edtContatoID->setFocus();
        }
        return;
    }
    btnSalvar->setEnabled(false);
    const bool edit = FEditMode == modeEdit;
    QStringList addressesBefore;
    if (!edit) {
        // pessInsert takes an identity, and p_Pessoa then gives the person it selects. Edit mode
        // passes the old identity and reads the person's addresses before any field changes.
        reg.pessInsert(nome, apelido);
    } else {
        reg.pessInsert(FOldName, FOldAlias);
        addressesBefore = people::PersonAddresses(*reg.p_Pessoa());
        if (nome.compare(FOldName, Qt::CaseInsensitive) != 0 ||
            apelido.compare(FOldAlias, Qt::CaseInsensitive) != 0) {
            // A changed identity replaces its line in the name list.
            reg.removeNameFromPessNames(FOldName, FOldAlias);
            reg.includeNameOnPessNames(nome, apelido);
        }
    }
    TPessData* p = reg.p_Pessoa();
    p->set_p_Nome(nome);
    p->set_p_Apelido(apelido);
    // The minimum date means no date and is stored as empty text.
    p->set_p_DataNasc(dteNascimento->date() == dteNascimento->minimumDate()
                          ? QString()
                          : quillo::ShortDateText(dteNascimento->date()));
    if (rbMasculino->isChecked()) p->set_p_Sexo(QStringLiteral("Masculino"));
    if (rbFeminino->isChecked()) p->set_p_Sexo(QStringLiteral("Feminino"));
    p->set_p_Cat(cbCategoria->currentText());
    if (!FFotoFileEnc.isEmpty()) {
        // If the write fails, nothing about the photo changes. On success, a replaced photo is
        // deleted when no other record uses it, and a camera photo's source file is deleted, since
        // its enciphered copy is kept.
        if (WritePhoto(FFotoFileEnc)) {
            if (edit && !FOldFoto.isEmpty() && FOldFoto != FFotoFileEnc)
                DeletePhotoFileIfUnused(FOldFoto, p);
            p->set_p_Foto(FFotoFileEnc);
            if (FFotoTirada) DeletePhotoFileIfUnused(FFotoFile, p);
        }
    } else if (!edit) {
        p->set_p_Foto(QString());
    }
    // Example: in insert mode only rows reading "Inserir" are written, and in edit mode
    // "Atualizar" rows are written too. Rows with any other command, or with an empty key, are
    // skipped.
    const auto writes = [edit](const QString& aCmd) {
        return aCmd == QLatin1StringView("Inserir") ||
               (edit && aCmd == QLatin1StringView("Atualizar"));
    };
    for (int r = 0; r < grdEnderecos->rowCount(); ++r) {
        const auto cell = [&](int c) { return grdEnderecos->item(r, c)->text(); };
        // Columns 0 to 9 follow AdicionarEndereco's order: kind, code, tipo, rua, número, bairro,
        // cidade, UF, UFExt, command.
        if (cell(0).isEmpty() || !writes(cell(9))) continue;
        p->EnderInsert(cell(0));
        TPessEnder* e = p->p_EnderAtu();
        e->set_p_EnderDe(cell(0));
        e->set_p_CEP(cell(1));
        e->set_p_Tipo(cell(2));
        e->set_p_Rua(cell(3));
        e->set_p_Num(cell(4));
        e->set_p_Bairro(cell(5));
        e->set_p_Cidade(cell(6));
        e->set_p_FUF(cell(7));
        e->set_p_UFExt(cell(8));
        p->EnderUpdate();
    }
    for (int r = 0; r < grdContatos->rowCount(); ++r) {
        const auto cell = [&](int c) { return grdContatos->item(r, c)->text(); };
        if (cell(0).isEmpty() || !writes(cell(3))) continue;
        p->ContatoInsert(cell(0));
        TPessFContato* c = p->p_ContatoAtu();
        c->set_p_Tipo(cell(0));
        c->set_p_ID(cell(1));
        c->p_Obs() = people::NotesLines(cell(2));
        // The personal e-mail contact also becomes the person's e-mail field, matched ignoring
        // case.
        if (cell(0).toUpper() == QLatin1StringView("EMAIL PESSOAL")) p->set_p_Email(cell(1));
        p->ContatoUpdate();
    }
    reg.pessUpdate();
    reg.set_p_onPessSave(
        [this](int aIndex, int aMax) { quillo::StepProgress(pbSalvar, aIndex, aMax); });
    // Events are pumped so the progress bar repaints, but user input is excluded so nothing can be
    // clicked during the save.
    reg.set_p_ProcessMessages(
        [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    const bool saved = reg.save();
    reg.set_p_onPessSave({});
    reg.set_p_ProcessMessages({});
    quillo::EndProgress(pbSalvar);
    btnSalvar->setEnabled(true);
    // A failed save is reported, and the loan updates below are skipped. The rename test below is
    // case-sensitive, so a change of letter case alone is carried to the loans too.
    if (!saved)
        Questions::Inform(this, kTitulo,
                          QStringLiteral("Não foi possível gravar o arquivo de pessoas."),
                          QMessageBox::Warning);
    // The loans name a person by alias and name: a rename follows them there.
    if (saved && edit && FCtx.loans && (nome != FOldName || apelido != FOldAlias) &&
        !people::RenameInLoans(*FCtx.loans, FCtx.dataFolder, FOldName, FOldAlias, nome, apelido))
        Questions::Inform(this, kTitulo,
                          QStringLiteral("Não foi possível gravar o novo nome nos empréstimos."),
                          QMessageBox::Warning);
    // An address that bounced and was replaced: its mark goes, and the open loans mail the new one.
    if (saved && edit && FCtx.loans) {
        // Runs after the rename, so the loans already carry the new alias this searches by. Both
        // address lists come lowercased from PersonAddresses.
        bool loansSaved = true;
        const QStringList corrected =
            people::CorrectBouncedAddresses(*FCtx.loans, FCtx.dataFolder, apelido, addressesBefore,
                                            people::PersonAddresses(*p), p->p_Email(), &loansSaved);
        if (!corrected.isEmpty())
            quillo::ExceptionHandler().set_iLogString(
                QStringLiteral("Endereço corrigido: %1 (%2)")
                    .arg(corrected.join(QStringLiteral(", ")), apelido));
        if (!loansSaved)
            Questions::Inform(
                this, kTitulo,
                QStringLiteral("Não foi possível gravar o novo e-mail nos empréstimos."),
                QMessageBox::Warning);
    }
    if (saved) showStatus(QStringLiteral("Pessoa salva: %1 (%2)").arg(nome, apelido));
    // The request to return to the loans screen is used once and then dropped.
    if (FVoltarParaEmprestimo && FCtx.backToLoans) {
        FCtx.backToLoans();
        FVoltarParaEmprestimo = false;
    }
    // Cleared before Novo so that it does not ask to abandon what was just saved.
    FEditModified = emNotModified;
    // With the box checked, the search page shows next, refilled below so it includes the saved
    // person.
    if (chkVoltarEdicao->isChecked()) pgcPrincipal->setCurrentWidget(tabPesquisa);
    Novo();
    edtApelido->setEnabled(true);
    FillSearchGrid();
}
