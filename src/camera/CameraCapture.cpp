/*
 * A modal dialog that shows the live picture of a TFrameSource and saves the current frame as a
 * JPEG under a base folder and base name. Each saved photo is listed as a thumbnail, and on OK the
 * number selected is checked against FQtdFotos. The camera runs only between Ligar and Desligar:
 * FCamStarted gates the frames kept in FFrame and the buttons that showCameraState enables, and
 * every way of closing the dialog calls Desligar. The chosen camera row is stored through
 * CameraChoice, which Ligar reads back.
 */
#include "CameraCapture.h"

#include "Exceptions.h"
#include "FrameSource.h"
#include "Globals.h"
#include "Identity.h"
#include "PhotoFiles.h"
#include "Questions.h"
#include "Routines.h"
#include "ScreenFit.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>

using quillo::ExceptionHandler;
using quillo::FitToScreen;

namespace {
const QString kCaption = QStringLiteral("Tervia System BR - Captura de imagem e video");
const QString kNenhum = QStringLiteral("Nenhum");
const QString kSemCamera = QStringLiteral("Nenhuma câmera encontrada");
const QString kDesligada = QStringLiteral("Câmera desligada. Clique em \"Ligar\".");

void Log(const QString& aText) {
    ExceptionHandler().set_iLogString(QStringLiteral("Captura de imagem: ") + aText);
}
}  // namespace

// A source given by the caller is used as it stands; without one, MakeFrameSource supplies the
// default.
TfrmCamCap::TfrmCamCap(QWidget* aParent, std::unique_ptr<TFrameSource> aSource)
    : QDialog(aParent), FSource(aSource ? std::move(aSource) : quillo::MakeFrameSource()) {
    setObjectName(QStringLiteral("frmCamCap"));
    setWindowTitle(kCaption);
    setModal(true);
    buildForm();
    // No button becomes an automatic default, so pressing Enter in a text field clicks none of
    // them.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    wire();
    // The setters fill both the fields and the edits. "Nenhum" is the name TirarFoto refuses until
    // the user types another.
    set_p_NomeBase(kNenhum);
    set_p_PathBase(quillo::Folders().ProgramFolder);
    set_p_Mutavel(true);
    set_p_QtdFotos(qfMult);
    set_p_QtdVideos(qvNone);
    pgcInferior->setCurrentWidget(tabFotos);
    pgcCamera->setCurrentWidget(tabCamera);
    // fillCameras sets FHasCameras, which showCameraState needs, so it runs first.
    fillCameras();
    showCameraState();
    // Room for the live picture beside four columns of thumbnails, as far as the screen allows.
    FitToScreen(this, QSize(1180, 660));
}

// Stops the source before FSource is destroyed along with the dialog.
TfrmCamCap::~TfrmCamCap() {
    Desligar();
}

void TfrmCamCap::wire() {
    connect(btnLigar, &QPushButton::clicked, this, &TfrmCamCap::Ligar);
    connect(btnDesligar, &QPushButton::clicked, this, &TfrmCamCap::Desligar);
    connect(btnTirarFoto, &QPushButton::clicked, this, &TfrmCamCap::TirarFoto);
    connect(btnOK, &QPushButton::clicked, this, &TfrmCamCap::OK);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmCamCap::Cancelar);
    connect(btnMudarPasta, &QPushButton::clicked, this, &TfrmCamCap::MudarPasta);
    connect(actSelecionarTodas, &QAction::triggered, this, &TfrmCamCap::SelecionarTodas);
    connect(actDeselecionarTodas, &QAction::triggered, this, &TfrmCamCap::DeselecionarTodas);
    connect(actInverterSelecao, &QAction::triggered, this, &TfrmCamCap::InverterSelecao);
    // textEdited fires only for user edits, so the setters' setText calls do not echo back here.
    connect(edtPathBase, &QLineEdit::textEdited, this, [this](const QString& a) { FPathBase = a; });
    connect(edtNomeBase, &QLineEdit::textEdited, this, [this](const QString& a) { FNomeBase = a; });
    // Clicking a row, even the current one, calls EscolherCamera, which switches a running camera
    // off.
    connect(lstCameras, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* aItem) { EscolherCamera(lstCameras->row(aItem)); });
    connect(lstCameras, &QListWidget::currentRowChanged, this, &TfrmCamCap::EscolherCamera);
    // Frames arriving while the camera is off are dropped; FFrame keeps only the latest frame for
    // TirarFoto.
    connect(FSource.get(), &TFrameSource::frameReady, this, [this](const QImage& aFrame) {
        if (!FCamStarted) return;
        FFrame = aFrame;
        imgCamera->setFrame(aFrame);
    });
    // Clears the running state and the frame, so TirarFoto stops at its first check and Ligar
    // becomes available again.
    connect(FSource.get(), &TFrameSource::failed, this, [this](const QString& aWhy) {
        Log(QStringLiteral("a câmera parou: ") + aWhy);
        FCamStarted = false;
        FFrame = QImage();
        imgCamera->setMessage(QStringLiteral("A câmera parou: ") + aWhy);
        showCameraState();
    });
}

void TfrmCamCap::fillCameras() {
    // The list is blocked so that refilling it does not reach EscolherCamera through
    // currentRowChanged and overwrite the stored choice.
    const QSignalBlocker quiet(lstCameras);
    lstCameras->clear();
    const QStringList names = FSource->cameras();
    FHasCameras = !names.isEmpty();
    if (!FHasCameras) {
        auto* none = new QListWidgetItem(kSemCamera, lstCameras);
        // With no flags, the placeholder row cannot be selected.
        none->setFlags(Qt::NoItemFlags);
        imgCamera->setMessage(kSemCamera);
        return;
    }
    lstCameras->addItems(names);
    // Selects the row CameraChoice gives for this many cameras, which is the same row Ligar opens.
    lstCameras->setCurrentRow(quillo::CameraChoice().usable(int(names.size())));
    imgCamera->setMessage(kDesligada);
}

void TfrmCamCap::showCameraState() {
    // Without a camera nothing can be switched on or taken; that is no error.
    btnLigar->setEnabled(FHasCameras && !FCamStarted);
    btnDesligar->setEnabled(FCamStarted);
    // Taking a photo stays enabled while the camera is off; TirarFoto then returns without doing
    // anything.
    btnTirarFoto->setEnabled(FHasCameras);
}

void TfrmCamCap::set_p_PathBase(const QString& a) {
    FPathBase = a;
    edtPathBase->setText(a);
}

void TfrmCamCap::set_p_NomeBase(const QString& a) {
    FNomeBase = a;
    edtNomeBase->setText(a);
}

void TfrmCamCap::set_p_Mutavel(bool a) {
    FMutavel = a;
    edtPathBase->setEnabled(a);
    edtNomeBase->setEnabled(a);
    btnMudarPasta->setEnabled(a);
}

void TfrmCamCap::set_p_QtdFotos(TQtdFotos a) {
    FQtdFotos = a;
    // qfOne shows "01 foto"; any other value shows "N fotos".
    lblRetornoFotos->setText(a == qfOne ? QStringLiteral("01 foto") : QStringLiteral("N fotos"));
}

void TfrmCamCap::set_p_QtdVideos(TQtdVideos a) {
    // Recording is not offered: whatever the caller expects, no video comes back.
    FQtdVideos = a;
}

void TfrmCamCap::Ligar() {
    if (FCamStarted || !FHasCameras) return;
    const int index = quillo::CameraChoice().usable(lstCameras->count());
    // Set before start() so that a frame delivered while start() runs passes the frameReady check;
    // it is reset when start() fails.
    FCamStarted = true;
    if (!FSource->start(index)) {
        FCamStarted = false;
        const QString name = lstCameras->item(index)->text();
        Log(QStringLiteral("não foi possível ligar a câmera ") + name);
        imgCamera->setMessage(QStringLiteral("Não foi possível ligar a câmera ") + name + u'.');
    }
    showCameraState();
}

void TfrmCamCap::Desligar() {
    // Does nothing when the camera is off, so the destructor, done, OK and Cancelar may each call
    // it.
    if (!FCamStarted) return;
    FSource->stop();
    FCamStarted = false;
    FFrame = QImage();
    imgCamera->setMessage(kDesligada);
    showCameraState();
}

void TfrmCamCap::EscolherCamera(int aRow) {
    // Rejects -1 (no current row) and the placeholder row shown when there are no cameras.
    if (!FHasCameras || aRow < 0 || aRow >= lstCameras->count()) return;
    // The camera is switched off before the new index is stored, so the next Ligar opens the newly
    // chosen camera.
    Desligar();
    quillo::CameraChoice().setIndex(aRow);
}

void TfrmCamCap::TirarFoto() {
    btnTirarFoto->setEnabled(false);
    // Enabled again whatever happens below.
    const auto enableAgain = qScopeGuard([this] { showCameraState(); });
    if (!FCamStarted) return;
    // A blank name or the default "Nenhum" counts as unidentified, and the settings tab is shown
    // so the name can be typed.
    if (FNomeBase.trimmed().isEmpty() || FNomeBase == kNenhum) {
        Questions::Inform(this, kCaption,
                          QStringLiteral("Por favor! Identifique a coisa antes de tirar fotos. "
                                         "Obrigado!"));
        pgcInferior->setCurrentWidget(tabConfiguracoes);
        return;
    }
    if (FFrame.isNull()) {
        Log(QStringLiteral("a câmera ainda não mandou nenhuma imagem"));
        return;
    }
    quillo::ForceFolders(FPathBase);
    // An empty path means FreePhotoPath found no free name; the message then counts
    // kLastPhotoCounter + 1 photos.
    const QString path = quillo::FreePhotoPath(FPathBase, FNomeBase);
    if (path.isEmpty()) {
        const QString text =
            QStringLiteral(
                "Já existem %1 fotos com o nome base \"%2\" nesta pasta. A foto não "
                "foi gravada.")
                .arg(quillo::kLastPhotoCounter + 1)
                .arg(FNomeBase);
        Log(text);
        Questions::Inform(this, kCaption, text, QMessageBox::Warning);
        return;
    }
    QString error;
    if (!quillo::WriteJpeg(FFrame, path, &error)) {
        Log(QStringLiteral("foto não gravada em %1: %2").arg(path, error));
        Questions::Inform(this, kCaption,
                          QStringLiteral("Não foi possível gravar a foto %1: %2").arg(path, error),
                          QMessageBox::Warning);
        return;
    }
    // Only a photo written without error is listed.
    addPhoto(path, FFrame);
}

void TfrmCamCap::addPhoto(const QString& aFile, const QImage& aFrame) {
    // The thumbnail keeps the frame's proportions inside the list's icon size. The full path goes
    // in UserRole, where photoFiles and selectedPhotoFiles read it.
    const QImage thumb =
        aFrame.scaled(lstFotos->iconSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(thumb)), QFileInfo(aFile).fileName(),
                                     lstFotos);
    item->setData(Qt::UserRole, aFile);
    item->setToolTip(aFile);
    lstFotos->scrollToItem(item);
    pgcInferior->setCurrentWidget(tabFotos);
}

QList<QListWidgetItem*> TfrmCamCap::photoItems() const {
    QList<QListWidgetItem*> items;
    for (int i = 0; i < lstFotos->count(); ++i) items << lstFotos->item(i);
    return items;
}

QStringList TfrmCamCap::photoFiles() const {
    QStringList files;
    for (const QListWidgetItem* item : photoItems()) files << item->data(Qt::UserRole).toString();
    return files;
}

QStringList TfrmCamCap::selectedPhotoFiles() const {
    QStringList files;
    for (const QListWidgetItem* item : photoItems())
        if (item->isSelected()) files << item->data(Qt::UserRole).toString();
    return files;
}

void TfrmCamCap::SelecionarTodas() {
    for (QListWidgetItem* item : photoItems()) item->setSelected(true);
}

void TfrmCamCap::DeselecionarTodas() {
    lstFotos->clearSelection();
}

void TfrmCamCap::InverterSelecao() {
    for (QListWidgetItem* item : photoItems()) item->setSelected(!item->isSelected());
}

void TfrmCamCap::MudarPasta() {
    if (!FMutavel) return;
    const QString folder =
        Questions::ChooseFolder(this, QStringLiteral("Escolha a pasta"), QDir::rootPath());
    if (!folder.isEmpty()) set_p_PathBase(folder);
}

void TfrmCamCap::OK() {
    // A refused OK returns with FResult still at 2.
    FResult = 2;
    // Without any photo, the selection is not checked and OK is accepted at once.
    if (lstFotos->count() > 0) {
        const qsizetype selected = selectedPhotoFiles().size();
        // qfOne needs exactly one selected photo and qfMult at least one. For example, three
        // photos with two selected are refused under qfOne and accepted under qfMult.
        if (FQtdFotos == qfOne && selected != 1) {
            Questions::Inform(this, kCaption,
                              QStringLiteral("Por favor! Selecione apenas uma foto."));
            return;
        }
        if (FQtdFotos == qfMult && selected < 1) {
            Questions::Inform(this, kCaption,
                              QStringLiteral("Por favor! Selecione pelo menos uma foto."));
            return;
        }
    }
    // When the box is checked, unselected photos are deleted from disk. A file that cannot be
    // removed is logged, and the others are still tried.
    if (chkApagarFotos->isChecked())
        for (const QListWidgetItem* item : photoItems())
            if (!item->isSelected()) {
                const QString file = item->data(Qt::UserRole).toString();
                if (QFile::exists(file) && !QFile::remove(file))
                    Log(QStringLiteral("foto não selecionada não apagada: ") + file);
            }
    FResult = 1;
    Desligar();
    // Calls the base done directly, so the override below is skipped; Desligar has already run
    // just before.
    QDialog::done(QDialog::Accepted);
}

void TfrmCamCap::Cancelar() {
    // The question is asked only when photos were taken; answering yes deletes all of them,
    // selected or not.
    if (lstFotos->count() > 0 &&
        Questions::AskYesNo(this, kCaption, QStringLiteral("Deseja apagar fotos tiradas?")))
        for (const QString& file : photoFiles())
            if (QFile::exists(file) && !QFile::remove(file))
                Log(QStringLiteral("foto não apagada: ") + file);
    FResult = 2;
    Desligar();
    QDialog::done(QDialog::Rejected);
}

// Unlike Cancelar, this asks nothing and deletes no photo, so the files taken stay on disk.
void TfrmCamCap::reject() {
    // Escape and the window frame close without "OK" or "Cancelar": the result stays 0.
    done(QDialog::Rejected);
}

// Every close that reaches this override, including reject, switches the camera off first.
void TfrmCamCap::done(int aResult) {
    Desligar();
    QDialog::done(aResult);
}
