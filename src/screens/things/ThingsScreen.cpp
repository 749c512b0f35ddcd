/*
 * Runs the things screen. A menu page leads to two pages: a cadastro page that creates or edits
 * one thing (ID, type, items, state, photos, video), and a pesquisa page that lists things in a
 * filtered grid and shows the chosen one beside it. Records live in the TCoisaManager of the
 * shared Registers. Salvar copies media into the photos folder, writes the record, saves the
 * register and resets the form for a new thing. FEditMode and FEditModified record whether the
 * form holds an existing record and whether it has unsaved changes. FFilling stops fills made by
 * code from counting as edits, and the search selection is kept as type and ID and looked up again
 * on each use.
 */
#include "ThingsScreen.h"

#include "CameraCapture.h"
#include "Exceptions.h"
#include "Globals.h"
#include "Identity.h"
#include "ListEditor.h"
#include "Loans.h"
#include "MediaFiles.h"
#include "PhotoStrip.h"
#include "Questions.h"
#include "Registers.h"
#include "Routines.h"
#include "Things.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

using quillo::CompanyCaption;
using quillo::ExceptionHandler;
using quillo::Folders;
using quillo::FolderSet;

namespace {
// This first filter entry lists every type. PreencherGrade compares it without letter case, so
// typing "tudo" also shows everything.
const QString kTudo = QStringLiteral("TUDO");
const QString kAbandonar = QStringLiteral("Edição em andamento. deseja abandonar?");
const QString kTitulo = QStringLiteral("Coisas");

// Clicks on a caption label.
class ClickFilter : public QObject {
  public:
    ClickFilter(QObject* aParent, std::function<void()> aOnClick)
        : QObject(aParent), FOnClick(std::move(aOnClick)) {}
    // The release of any mouse button counts, not only the left one. The base eventFilter returns
    // false, so the label still receives the event.
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override {
        if (aEvent->type() == QEvent::MouseButtonRelease) FOnClick();
        return QObject::eventFilter(aWatched, aEvent);
    }

  private:
    std::function<void()> FOnClick;
};

// LinesText and TextLines convert between memo text and a record's list of lines. An empty memo
// gives an empty list instead of split's single empty string: "a\nb" gives {"a","b"}, while ""
// gives {}.
QString LinesText(const QStringList& aLines) {
    return aLines.join(u'\n');
}
QStringList TextLines(const QPlainTextEdit* aMemo) {
    const QString text = aMemo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}
}  // namespace

// The built-in types are passed to PickListEntries together with the data folder. The static list
// is built once, on the first call.
const QStringList& TfrmCoisas::BuiltInTypes() {
    static const QStringList types{
        QStringLiteral("Ferramenta"), QStringLiteral("kit de ferramentas"),
        QStringLiteral("Livro"),      QStringLiteral("Equipamento eletrônico"),
        QStringLiteral("CD"),         QStringLiteral("DVD"),
        QStringLiteral("Pen drive"),  QStringLiteral("Roupa"),
        QStringLiteral("Outro")};
    return types;
}

// Order matters here. The widgets must exist before wire() connects them and before openPlayerIni
// fills edtPlayer. loadTypeLists must fill cbxFiltro before PreencherGrade reads it.
TfrmCoisas::TfrmCoisas(Registers& aRegisters, QWidget* aParent)
    : TformBasic(aParent), FRegisters(aRegisters) {
    setObjectName(QStringLiteral("frmCoisas"));
    setWindowTitle(kTitulo);
    // FOpenUrl hands a URL to the desktop's default handler. Play uses it when chkPlayerPadrao is
    // checked, and VerVideo always uses it.
    FOpenUrl = [](const QUrl& aUrl) { return QDesktopServices::openUrl(aUrl); };
    buildForm();
    wire();
    openPlayerIni();
    FEditMode = modeIns;
    FEditModified = emNotModified;
    FVoltarParaEmprestimo = false;
    // The screen starts on the menu page, in insert mode, with the Coisa tab chosen and the grid
    // already filled from the register.
    ShowMenu();
    setTitleText(CompanyCaption + QStringLiteral(" - ") + kTitulo);
    loadTypeLists();
    pgcCadastro->setCurrentIndex(0);
    PreencherGrade();
    set_p_BasicFrmStatus(aOK);
}

TfrmCoisas::~TfrmCoisas() = default;

void TfrmCoisas::wire() {
    connect(btnMenuCadastro, &QPushButton::clicked, this, &TfrmCoisas::ShowCadastro);
    connect(btnMenuPesquisa, &QPushButton::clicked, this, &TfrmCoisas::ShowPesquisa);
    connect(lnkMenuCadastro, &QPushButton::clicked, this, &TfrmCoisas::ShowMenu);
    connect(lnkMenuPesquisa, &QPushButton::clicked, this, &TfrmCoisas::ShowMenu);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmCoisas::Salvar);
    connect(btnNovo, &QPushButton::clicked, this, &TfrmCoisas::Novo);
    connect(btnAdicionarFoto, &QPushButton::clicked, this, &TfrmCoisas::AdicionarFoto);
    connect(actRemoverFoto, &QAction::triggered, this, &TfrmCoisas::RemoverFotos);
    connect(lnkAbrirCamera, &QPushButton::clicked, this, &TfrmCoisas::AbrirCamera);
    connect(btnCarregar, &QPushButton::clicked, this, &TfrmCoisas::CarregarVideo);
    connect(btnLimpar, &QPushButton::clicked, this, &TfrmCoisas::LimparVideo);
    connect(btnPlay, &QPushButton::clicked, this, &TfrmCoisas::Play);
    connect(btnPlayer, &QPushButton::clicked, this, &TfrmCoisas::EscolherPlayer);
    connect(chkPlayerPadrao, &QCheckBox::clicked, this, &TfrmCoisas::UsarPlayerPadrao);
    connect(btnTipos, &QToolButton::clicked, this, &TfrmCoisas::EditarTipos);
    // Clicking lblTipo or lblFiltro opens the type editor. Each filter is parented to its label,
    // so it is deleted together with the label.
    lblTipo->installEventFilter(new ClickFilter(lblTipo, [this] { EditarTipos(); }));
    lblFiltro->installEventFilter(new ClickFilter(lblFiltro, [this] { EditarTipos(); }));

    // The ID uses textEdited, which setText and clear do not emit. The memos use textChanged,
    // which code changes do emit, so for those markModified depends on FFilling being set.
    connect(edtID, &QLineEdit::textEdited, this, &TfrmCoisas::markModified);
    connect(memItens, &QPlainTextEdit::textChanged, this, &TfrmCoisas::markModified);
    connect(memEstado, &QPlainTextEdit::textChanged, this, &TfrmCoisas::markModified);

    // Each change to either filter input refills the grid, one keystroke at a time.
    connect(cbxFiltro, &QComboBox::currentTextChanged, this, &TfrmCoisas::PreencherGrade);
    connect(edtProcurar, &QLineEdit::textChanged, this, &TfrmCoisas::PreencherGrade);
    // The lambdas take the new row, the first argument of both signals. cellClicked also covers a
    // click on the row that is already current, where currentCellChanged does not fire.
    connect(grdCoisas, &QTableWidget::currentCellChanged, this,
            [this](int aRow) { SelecionarLinha(aRow); });
    connect(grdCoisas, &QTableWidget::cellClicked, this,
            [this](int aRow) { SelecionarLinha(aRow); });
    connect(grdCoisas, &QTableWidget::cellDoubleClicked, this, [this] { Editar(); });
    connect(actEditar, &QAction::triggered, this, &TfrmCoisas::Editar);
    connect(actExcluir, &QAction::triggered, this, &TfrmCoisas::Excluir);
    connect(btnFotoAnt, &QPushButton::clicked, this, &TfrmCoisas::FotoAnterior);
    connect(btnFotoProx, &QPushButton::clicked, this, &TfrmCoisas::ProximaFoto);
    connect(btnVerVideo, &QPushButton::clicked, this, &TfrmCoisas::VerVideo);

    // Enter in the grid edits the thing; the grid keeps its arrows.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* enter = new QShortcut(key, grdCoisas, nullptr, nullptr, Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, &TfrmCoisas::Editar);
    }
    // Ctrl+S works anywhere in the screen, but it saves only while the cadastro page is shown.
    auto* save =
        new QShortcut(QKeySequence::Save, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        if (pgcPaginas->currentWidget() == tabCadastro) Salvar();
    });
    auto* novo =
        new QShortcut(QKeySequence::New, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // Novo asks only when an existing record is being edited. If the user keeps that edit,
    // FEditMode stays modeEdit and the page is not switched.
    connect(novo, &QShortcut::activated, this, [this] {
        Novo();
        if (FEditMode == modeIns) ShowCadastro();
    });
}

// Player settings live in player.ini in AppFolder. A missing or empty FullPath falls back to
// ProgramFolder joined directly with "Reelbox", with no separator added. Padrao defaults to false;
// UsarPlayerPadrao stores 1 or 0, which toBool reads back as true or false.
void TfrmCoisas::openPlayerIni() {
    const FolderSet& f = Folders();
    FIni = std::make_unique<QSettings>(QDir(f.AppFolder).filePath(QStringLiteral("player.ini")),
                                       QSettings::IniFormat);
    const QString player = FIni->value(QStringLiteral("Player/FullPath")).toString();
    edtPlayer->setText(player.isEmpty() ? f.ProgramFolder + QStringLiteral("Reelbox") : player);
    chkPlayerPadrao->setChecked(FIni->value(QStringLiteral("Player/Padrao"), false).toBool());
}

// Rebuilds both type combos and keeps the previous choice where the new list still has it. If the
// filter's old type is gone, the filter falls back to "TUDO" at index 0. cbxFiltro's signals are
// blocked, so the rebuild does not refill the grid through currentTextChanged; the callers call
// PreencherGrade themselves.
void TfrmCoisas::loadTypeLists() {
    const QString tipo = cbxTipo->currentText();
    const QString filtro = cbxFiltro->currentText();
    const QStringList types =
        PickListEntries(TfrmGereCoisaTipo::kind(), Folders().DataFolder, BuiltInTypes());
    cbxTipo->clear();
    cbxTipo->addItems(types);
    if (const int at = cbxTipo->findText(tipo); at >= 0) cbxTipo->setCurrentIndex(at);
    const QSignalBlocker quiet(cbxFiltro);
    cbxFiltro->clear();
    cbxFiltro->addItem(kTudo);
    cbxFiltro->addItems(types);
    const int at = cbxFiltro->findText(filtro);
    cbxFiltro->setCurrentIndex(at >= 0 ? at : 0);
}

void TfrmCoisas::ShowMenu() {
    pgcPaginas->setCurrentWidget(tabMenu);
}

// Focus goes to the ID field only when the Coisa tab is showing; on any other tab the field is
// hidden.
void TfrmCoisas::ShowCadastro() {
    pgcPaginas->setCurrentWidget(tabCadastro);
    if (pgcCadastro->currentIndex() == 0) edtID->setFocus();
}

void TfrmCoisas::ShowPesquisa() {
    pgcPaginas->setCurrentWidget(tabPesquisa);
    edtProcurar->setFocus();
}

// When the flag is set, Salvar calls aBack once with the saved type and ID and then clears the
// flag.
void TfrmCoisas::set_p_VoltarParaEmprestimo(bool a, BackToLoan aBack) {
    FVoltarParaEmprestimo = a;
    FVoltar = std::move(aBack);
}

// Does nothing while FFilling is set, so clearing or loading the form is not counted as an edit.
void TfrmCoisas::markModified() {
    if (FFilling) return;
    FEditModified = emModified;
    set_p_BasicFrmStatus(aModified);
}

// FFilling covers every clear here, including the memos' textChanged signals. Focus is moved only
// after the flag is lowered.
void TfrmCoisas::clearForm() {
    FFilling = true;
    pgcCadastro->setCurrentIndex(0);
    edtID->clear();
    memItens->clear();
    memEstado->clear();
    lstFotos->clearPhotos();
    FFilling = false;
    edtID->setFocus();
}

// True when nothing has changed; otherwise the answer to the yes/no question decides.
bool TfrmCoisas::mayAbandonEdit() {
    return FEditModified != emModified || Questions::AskYesNo(this, kTitulo, kAbandonar);
}

// Asks only when an existing record is being edited; an unsaved new thing is dropped without
// asking. Also forgets the ID, type and media remembered by Editar, which Salvar and Excluir
// compare against.
void TfrmCoisas::Novo() {
    if (FEditMode == modeEdit && !mayAbandonEdit()) return;
    clearForm();
    FEditMode = modeIns;
    FEditModified = emNotModified;
    FEditID.clear();
    FEditTipo.clear();
    FEditMedia.clear();
    set_p_BasicFrmStatus(aOK);
}

// The OnSave callback advances pbSalvar while the manager saves and is removed as soon as save
// returns. EndProgress runs whether the save worked or not, and only a failure is reported to the
// user.
bool TfrmCoisas::saveRegister() {
    TCoisaManager& coisas = FRegisters.coisas();
    coisas.set_p_OnSave(
        [this](int aIndex, int aMax) { quillo::StepProgress(pbSalvar, aIndex, aMax); });
    const bool saved = coisas.save();
    coisas.set_p_OnSave({});
    quillo::EndProgress(pbSalvar);
    if (!saved)
        Questions::Inform(this, kTitulo,
                          QStringLiteral("As coisas não puderam ser gravadas. Veja o log."),
                          QMessageBox::Warning);
    return saved;
}

// The enabled check stops the method from running again, for example from a Ctrl+S, until
// saveRegister has returned and the button is enabled again. An empty ID does nothing and gives no
// message.
void TfrmCoisas::Salvar() {
    if (!btnSalvar->isEnabled()) return;
    const QString id = edtID->text();
    if (id.isEmpty()) return;
    btnSalvar->setEnabled(false);
    const QString fotos = Folders().FotosFolder;
    TCoisaManager& coisas = FRegisters.coisas();
    const QString tipoSaved = cbxTipo->currentText();
    // The record to fill is whatever thing the manager holds as current after coisaIns.
    coisas.coisaIns(id, tipoSaved);
    TCoisa* coisa = coisas.p_coisaAtu();
    coisa->set_p_Tipo(cbxTipo->currentText());

    // Copies never overwrite, and never point at another record's file of the same name.
    const auto keep = [&](const QString& aFile, const QString& aName) {
        const quillo::MediaCopy copy = quillo::CopyMediaInto(aFile, fotos, aName);
        if (!copy.error.isEmpty())
            ExceptionHandler().set_iLogString(
                QStringLiteral("Coisas: arquivo mantido fora da pasta de fotos, ") + copy.error);
        return copy.path;
    };
    const QString video = edtVideo->text();
    // Only an existing file is copied; an empty path, or a path to a file that is missing, is
    // stored as it stands.
    coisa->set_p_Video(!video.isEmpty() && QFileInfo(video).isFile() ? keep(video, {}) : video);
    coisa->set_p_ID(id);
    coisa->p_Itens() = TextLines(memItens);
    coisa->p_Estado() = TextLines(memEstado);
    // The photo list is rebuilt from the strip in its current order, each photo passed through
    // keep with its caption as the name.
    coisa->p_Fotos().clear();
    for (const TPhotoStrip::Photo& photo : lstFotos->photos())
        coisa->p_Fotos() << keep(photo.file, photo.caption);
    coisas.coisaUpdate(id, cbxTipo->currentText());

    // What the edited thing had and no longer has goes, unless another record uses it.
    if (FEditMode == modeEdit && !FEditMedia.isEmpty()) {
        quillo::MediaUsage used;
        used.addThings(coisas);
        used.addPeople(FRegisters.pessoas());
        quillo::DeleteUnsharedMedia(FEditMedia, fotos, used);
    }
    const bool saved = saveRegister();
    btnSalvar->setEnabled(true);
    if (!saved) return;
    showStatus(QStringLiteral("Coisa salva: %1 %2").arg(tipoSaved, id));
    PreencherGrade();
    FEditModified = emNotModified;
    // With the form unmodified and in insert mode, Novo clears it without asking.
    FEditMode = modeIns;  // so that clearing asks nothing
    Novo();
    if (FVoltarParaEmprestimo && FVoltar) {
        // After the key or click that saved is done with: a Ctrl+S still being delivered
        // must not reach the loan form and save it half filled.
        QTimer::singleShot(0, this, [back = FVoltar, tipo = tipoSaved, id] { back(tipo, id); });
        FVoltarParaEmprestimo = false;
    }
}

// Each chosen file becomes a photo captioned with its file name. If no file is chosen, nothing is
// added and the form is not marked modified.
void TfrmCoisas::AdicionarFoto() {
    const QStringList files = Questions::ChooseFiles(
        this, QStringLiteral("Escolha uma foto"), QDir::homePath(),
        QStringLiteral("Jpeg, jpg, png (*.jpg *.jpeg *.png);;Outros (*.bmp *.tif)"));
    QList<TPhotoStrip::Photo> photos;
    for (const QString& file : files)
        if (!file.isEmpty()) photos.append({file, QFileInfo(file).fileName()});
    if (photos.isEmpty()) return;
    lstFotos->addPhotos(photos);
    markModified();
}

// The camera dialog is modal. It saves into the photos folder under the current ID as base name,
// allows several photos and no video. A p_Result() of 2 leaves the form unchanged, and files that
// no longer exist are skipped.
void TfrmCoisas::AbrirCamera() {
    TfrmCamCap camera(this);
    camera.set_p_PathBase(Folders().FotosFolder);
    camera.set_p_NomeBase(edtID->text());
    camera.set_p_Mutavel(false);
    camera.set_p_QtdFotos(qfMult);
    camera.set_p_QtdVideos(qvNone);
    camera.exec();
    if (camera.p_Result() == 2) return;
    // The photos not selected were deleted on "OK", or were not chosen.
    QList<TPhotoStrip::Photo> photos;
    for (const QString& file : camera.selectedPhotoFiles())
        if (QFileInfo(file).isFile()) photos.append({file, QFileInfo(file).fileName()});
    if (photos.isEmpty()) return;
    lstFotos->addPhotos(photos);
    markModified();
}

// The form is marked modified only when at least one photo was actually removed.
void TfrmCoisas::RemoverFotos() {
    // Files go only when the edit is saved, and only those no other record uses: an
    // abandoned edit keeps its pictures.
    if (!lstFotos->removeSelected().isEmpty()) markModified();
}

// A new video first clears the old one, which marks the form modified if there was one. A
// std::exception thrown while choosing is logged and not shown to the user.
void TfrmCoisas::CarregarVideo() {
    try {
        const QString file = Questions::ChooseFile(
            this, QStringLiteral("Escolha um video"), QDir::homePath(),
            QStringLiteral(
                "Vídeos (*.mp4 *.avi *.mkv *.webm *.mov *.wmv *.mpg *.mpeg *.3gp *.ogv);;"
                "Todos (*)"));
        if (file.isEmpty()) return;
        LimparVideo();
        edtVideo->setText(file);
        markModified();
    } catch (const std::exception& e) {
        ExceptionHandler().set_iLogString(QStringLiteral("Erro ao tentar carregar video ") +
                                          QString::fromLocal8Bit(e.what()));
    }
}

// The form is marked modified only when there was a path to clear.
void TfrmCoisas::LimparVideo() {
    // In edit mode the file goes with the save, as a removed photo does.
    if (!edtVideo->text().isEmpty()) markModified();
    edtVideo->clear();
}

// An empty path, or a file that is missing, does nothing. With chkPlayerPadrao checked the desktop
// handler opens the file; otherwise edtPlayer is started detached, with the video's folder as
// working directory. A failure message names the player that was tried.
void TfrmCoisas::Play() {
    const QString video = edtVideo->text();
    if (video.isEmpty() || !QFileInfo(video).isFile()) return;
    bool started = false;
    if (chkPlayerPadrao->isChecked()) {
        started = FOpenUrl(QUrl::fromLocalFile(video));
    } else {
        // The path is one argument of the player, whatever blanks it holds.
        started =
            QProcess::startDetached(edtPlayer->text(), {video}, QFileInfo(video).absolutePath());
    }
    if (!started)
        Questions::Inform(this, kTitulo,
                          QStringLiteral("O vídeo não pôde ser aberto com %1.")
                              .arg(chkPlayerPadrao->isChecked() ? QStringLiteral("o player padrão")
                                                                : edtPlayer->text()),
                          QMessageBox::Warning);
}

// The chosen player is shown and written to player.ini at once. Cancelling leaves both the field
// and the file unchanged.
void TfrmCoisas::EscolherPlayer() {
    const QString player = Questions::ChooseFile(this, QStringLiteral("Escolha o player"),
                                                 Folders().ProgramFolder, QString());
    if (player.isEmpty()) return;
    edtPlayer->setText(player);
    FIni->setValue(QStringLiteral("Player/FullPath"), player);
    FIni->sync();
}

// The choice is written and synced at once, so it survives the screen being closed.
void TfrmCoisas::UsarPlayerPadrao(bool aOn) {
    FIni->setValue(QStringLiteral("Player/Padrao"), aOn ? 1 : 0);
    FIni->sync();
}

// The editor may change the type list. Both combos are reloaded and the grid refilled, because the
// filter's type may no longer exist.
void TfrmCoisas::EditarTipos() {
    KeptListEditor<TfrmGereCoisaTipo>(this)->Abrir();
    loadTypeLists();
    PreencherGrade();
}

// Returns the type and ID of each row as currently shown, after filtering, in grid order.
QList<QPair<QString, QString>> TfrmCoisas::gridRows() const {
    QList<QPair<QString, QString>> rows;
    for (int r = 0; r < grdCoisas->rowCount(); ++r)
        rows.append({grdCoisas->item(r, 1)->text(), grdCoisas->item(r, 2)->text()});
    return rows;
}

// Lists each thing that passes both tests, in register order. The type must equal the filter in
// any letter case, unless the filter is TUDO. If the trimmed search text is not empty, the ID or
// the type must contain it in any case: search "ana" with filter TUDO lists ID "Ana" and type
// "Banana". Grid signals are blocked while rows change, so no row is selected halfway through the
// fill.
void TfrmCoisas::PreencherGrade() {
    const QString filtro = cbxFiltro->currentText();
    const bool tudo = filtro.compare(kTudo, Qt::CaseInsensitive) == 0;
    const QString procura = edtProcurar->text().trimmed();
    int keep = -1;
    {
        const QSignalBlocker quiet(grdCoisas);
        grdCoisas->setRowCount(0);
        for (const auto& coisa : FRegisters.coisas().p_coisas()) {
            if (!tudo && coisa->p_Tipo().compare(filtro, Qt::CaseInsensitive) != 0) continue;
            if (!procura.isEmpty() && !coisa->p_ID().contains(procura, Qt::CaseInsensitive) &&
                !coisa->p_Tipo().contains(procura, Qt::CaseInsensitive))
                continue;
            const int row = grdCoisas->rowCount();
            grdCoisas->insertRow(row);
            grdCoisas->setItem(row, 0, new QTableWidgetItem());
            grdCoisas->setItem(row, 1, new QTableWidgetItem(coisa->p_Tipo()));
            grdCoisas->setItem(row, 2, new QTableWidgetItem(coisa->p_ID()));
            // Keeps the first row whose type and ID match the remembered selection exactly, letter
            // case included.
            if (coisa->p_Tipo() == FSelTipo && coisa->p_ID() == FSelID && keep < 0) keep = row;
        }
        // The thing shown beside the grid stays when it is still listed.
        if (keep >= 0) grdCoisas->setCurrentCell(keep, 2);
    }
    // If the thing is filtered out or gone, the details panel is cleared.
    if (keep >= 0)
        SelecionarLinha(keep);  // shown again: a save may have changed it
    else
        clearSelection();
}

// With FFotoCount at 0 and FSelID empty, showSelectedPhoto shows no file and disables all three
// buttons.
void TfrmCoisas::clearSelection() {
    FSelID.clear();
    FSelTipo.clear();
    lblTipoSel->clear();
    lblIDSel->clear();
    memItensSel->clear();
    memEstadoSel->clear();
    FFotoIndex = 0;
    FFotoCount = 0;
    showSelectedPhoto();
}

// Looks the thing up by type and ID on every call instead of keeping a pointer. This relies on a
// successful coisaFind making the found thing the manager's current one. Returns null when nothing
// is selected or the thing has been removed.
TCoisa* TfrmCoisas::selected() const {
    if (FSelID.isEmpty()) return nullptr;
    TCoisaManager& coisas = FRegisters.coisas();
    return coisas.coisaFind(FSelID, FSelTipo) >= 0 ? coisas.p_coisaAtu() : nullptr;
}

// Out-of-range rows and rows with an empty ID are ignored, and the previous selection stays. Photo
// browsing starts again at the first photo.
void TfrmCoisas::SelecionarLinha(int aRow) {
    if (aRow < 0 || aRow >= grdCoisas->rowCount() || grdCoisas->item(aRow, 2)->text().isEmpty())
        return;
    FSelTipo = grdCoisas->item(aRow, 1)->text();
    FSelID = grdCoisas->item(aRow, 2)->text();
    const TCoisa* coisa = selected();
    if (!coisa) {
        clearSelection();
        return;
    }
    lblTipoSel->setText(coisa->p_Tipo());
    lblIDSel->setText(coisa->p_ID());
    memItensSel->setPlainText(LinesText(coisa->p_Itens()));
    memEstadoSel->setPlainText(LinesText(coisa->p_Estado()));
    FFotoIndex = 0;
    FFotoCount = int(coisa->p_Fotos().size());
    showSelectedPhoto();
}

// The index is checked against FFotoCount, which was counted at selection. With 3 photos at index
// 2, "<<" is enabled and ">>" is disabled. The video button needs only a non-empty path; VerVideo
// checks that the file exists.
void TfrmCoisas::showSelectedPhoto() {
    const TCoisa* coisa = selected();
    const QString file =
        coisa && FFotoIndex < FFotoCount ? coisa->p_Fotos().at(FFotoIndex).trimmed() : QString();
    imgFotoSel->setFile(file);
    btnFotoAnt->setEnabled(FFotoIndex > 0 && FFotoCount > 0);
    btnFotoProx->setEnabled(FFotoIndex + 1 < FFotoCount);
    btnVerVideo->setEnabled(coisa && !coisa->p_Video().isEmpty());
}

void TfrmCoisas::FotoAnterior() {
    if (FFotoIndex <= 0) return;
    --FFotoIndex;
    showSelectedPhoto();
}

void TfrmCoisas::ProximaFoto() {
    if (FFotoIndex + 1 >= FFotoCount) return;
    ++FFotoIndex;
    showSelectedPhoto();
}

void TfrmCoisas::VerVideo() {
    const TCoisa* coisa = selected();
    if (!coisa || !QFileInfo(coisa->p_Video()).isFile()) return;
    FOpenUrl(QUrl::fromLocalFile(coisa->p_Video()));
}

// Does nothing without a selection, or when the user keeps a modified edit. Fields are filled with
// FFilling set. A type missing from the list is added to cbxTipo so it can still be shown. Blank
// photo entries are skipped. FEditID, FEditTipo and FEditMedia remember the record as loaded, for
// use by Salvar and Excluir.
void TfrmCoisas::Editar() {
    const TCoisa* coisa = selected();
    if (!coisa) return;
    if (!mayAbandonEdit()) return;
    pgcPaginas->setCurrentWidget(tabCadastro);
    clearForm();
    FEditMode = modeEdit;
    FFilling = true;
    edtID->setText(coisa->p_ID());
    if (cbxTipo->findText(coisa->p_Tipo()) < 0) cbxTipo->addItem(coisa->p_Tipo());
    cbxTipo->setCurrentIndex(cbxTipo->findText(coisa->p_Tipo()));
    memItens->setPlainText(LinesText(coisa->p_Itens()));
    memEstado->setPlainText(LinesText(coisa->p_Estado()));
    edtVideo->setText(coisa->p_Video());
    QList<TPhotoStrip::Photo> photos;
    for (const QString& foto : coisa->p_Fotos()) {
        const QString file = foto.trimmed();
        if (!file.isEmpty()) photos.append({file, QFileInfo(file).fileName()});
    }
    lstFotos->addPhotos(photos);
    FFilling = false;
    FEditID = coisa->p_ID();
    FEditTipo = coisa->p_Tipo();
    FEditMedia = coisa->p_Fotos();
    FEditMedia << coisa->p_Video();
    FEditModified = emNotModified;
    set_p_BasicFrmStatus(aOK);
    edtID->setFocus();
}

// A thing is lent when its own flag is set, or when any loan that is neither returned nor deleted
// has an OQ of type, tab, ID matching in any letter case, for example "Livro\tDom Casmurro".
bool TfrmCoisas::isLent(const TCoisa& aThing) const {
    if (aThing.p_Emprestado()) return true;
    const QString oq = aThing.p_Tipo() + u'\t' + aThing.p_ID();
    for (const auto& loan : FRegisters.emprestimos().p_Emprestimos())
        if (!loan->p_Devolvido() && !loan->p_Deleted() &&
            loan->p_OQ().compare(oq, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A lent thing is refused with a warning. After confirmation, the photo and video paths are
// collected before the record is removed, and then the register is saved.
void TfrmCoisas::Excluir() {
    TCoisa* coisa = selected();
    if (!coisa) return;
    if (isLent(*coisa)) {
        Questions::Inform(this, kTitulo, QStringLiteral("Esta coisa está emprestada."),
                          QMessageBox::Warning);
        return;
    }
    const QString id = coisa->p_ID(), tipo = coisa->p_Tipo();
    if (!Questions::AskYesNo(this, kTitulo,
                             QStringLiteral("Excluir a coisa \"%1\" (%2)?").arg(id, tipo)))
        return;
    QStringList media = coisa->p_Fotos();
    media << coisa->p_Video();
    const QString fotos = Folders().FotosFolder;
    TCoisaManager& coisas = FRegisters.coisas();
    coisas.coisaRemove(id, tipo);
    if (!saveRegister()) {
        // The register on disk still has it: keep it on screen too until a save works.
        PreencherGrade();
        return;
    }
    // The form no longer edits a thing that is gone.
    if (FEditMode == modeEdit && FEditID.compare(id, Qt::CaseInsensitive) == 0 &&
        FEditTipo.compare(tipo, Qt::CaseInsensitive) == 0) {
        FEditModified = emNotModified;
        Novo();
    }
    clearSelection();
    PreencherGrade();
    // Offers to delete files only if at least one exists inside the photos folder; files outside
    // it are never touched. Usage is counted after the removal, so the deleted thing's own
    // references do not keep its files.
    const bool hasMedia = std::any_of(media.begin(), media.end(), [&](const QString& aFile) {
        return quillo::LiesIn(aFile, fotos) && QFileInfo(aFile.trimmed()).isFile();
    });
    if (hasMedia &&
        Questions::AskYesNo(this, kTitulo,
                            QStringLiteral("Apagar também as fotos e o vídeo desta coisa na "
                                           "pasta de fotos? Arquivos usados por outros "
                                           "registros ficam."))) {
        quillo::MediaUsage used;
        used.addThings(coisas);
        used.addPeople(FRegisters.pessoas());
        quillo::DeleteUnsharedMedia(media, fotos, used);
    }
}
