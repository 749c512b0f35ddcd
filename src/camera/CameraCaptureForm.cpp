// The controls of the capture window and how they are laid out.
#include "CameraCapture.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Sets the object name and hands back the same pointer, so each widget can be created, named and
// stored in one expression.
template <class W>
W* Named(W* aWidget, const char* aName) {
    aWidget->setObjectName(QLatin1String(aName));
    return aWidget;
}
// kThumb is the thumbnail edge in pixels, and kColumns is the number of thumbnail columns lstFotos
// is sized to show side by side.
constexpr int kThumb = 128;
constexpr int kColumns = 4;
}  // namespace

TLiveView::TLiveView(QWidget* aParent) : QWidget(aParent) {
    setMinimumSize(320, 240);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Imagem da câmera"));
}

// A frame and a message are never kept together: setting either one clears the other, and
// paintEvent draws the frame whenever there is one.
void TLiveView::setFrame(const QImage& aFrame) {
    FFrame = aFrame;
    FMessage.clear();
    update();
}

void TLiveView::setMessage(const QString& aText) {
    FFrame = QImage();
    FMessage = aText;
    // The message also becomes the accessible description, so assistive tools report why there is
    // no picture.
    setAccessibleDescription(aText);
    update();
}

void TLiveView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(32, 32, 32));
    if (!FFrame.isNull()) {
        // The frame is fitted inside the widget with its proportions kept and is then centred. For
        // example, a 640x480 frame in an 800x400 view scales to 533x400 and starts at x = (800 -
        // 533) / 2 = 133, leaving dark bars at the sides.
        const QSize size = FFrame.size().scaled(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2),
                           size);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, FFrame);
        return;
    }
    p.setPen(Qt::white);
    // Without a frame, the message is drawn centred and word-wrapped inside a 12-pixel margin; an
    // empty message leaves only the dark background.
    p.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, FMessage);
}

void TfrmCamCap::buildForm() {
    // The dialog is one column: the two tab widgets side by side on top, and the expected-return
    // label with OK and Cancelar below.
    auto* column = new QVBoxLayout(this);

    // The picture area: "Camera" takes photos. Videos are not recorded, so the page "Video"
    // and its controls are left out.
    pgcCamera = Named(new QTabWidget(this), "pgcCamera");
    tabCamera = new QWidget(pgcCamera);
    auto* cameraColumn = new QVBoxLayout(tabCamera);
    imgCamera = Named(new TLiveView(tabCamera), "imgCamera");
    cameraColumn->addWidget(imgCamera, 1);
    auto* cameraButtons = new QHBoxLayout;
    btnLigar = Named(new QPushButton(QStringLiteral("Ligar"), tabCamera), "btnLigar");
    btnDesligar = Named(new QPushButton(QStringLiteral("Desligar"), tabCamera), "btnDesligar");
    btnTirarFoto = Named(new QPushButton(QStringLiteral("Tirar foto"), tabCamera), "btnTirarFoto");
    for (QPushButton* b : {btnLigar, btnDesligar, btnTirarFoto}) cameraButtons->addWidget(b);
    cameraButtons->addStretch(1);
    cameraColumn->addLayout(cameraButtons);
    pgcCamera->addTab(tabCamera, QStringLiteral("Camera"));

    // The lower pages: the photos, the names, the camera.
    pgcInferior = Named(new QTabWidget(this), "pgcInferior");
    tabFotos = new QWidget(pgcInferior);
    auto* fotosColumn = new QVBoxLayout(tabFotos);
    lstFotos = Named(new QListWidget(tabFotos), "lstFotos");
    lstFotos->setAccessibleName(QStringLiteral("Fotos tiradas"));
    lstFotos->setViewMode(QListView::IconMode);
    lstFotos->setIconSize(QSize(kThumb, kThumb));
    // Each grid cell adds 16 pixels of width and 28 of height around the 128-pixel icon, which
    // leaves room for the item's text under it.
    lstFotos->setGridSize(QSize(kThumb + 16, kThumb + 28));
    lstFotos->setResizeMode(QListView::Adjust);
    // Static movement keeps thumbnails from being dragged around, and Adjust re-flows them
    // whenever the list is resized.
    lstFotos->setMovement(QListView::Static);
    lstFotos->setWrapping(true);
    lstFotos->setWordWrap(true);
    // With MultiSelection, each click toggles a photo without Ctrl, and the select-all,
    // deselect-all and invert actions act on that same selection.
    lstFotos->setSelectionMode(QAbstractItemView::MultiSelection);
    // The width fits exactly kColumns grid cells plus the scroll bar, both frame sides and 8
    // pixels of slack. For example, with 144-pixel cells, a 16-pixel scroll bar and a 1-pixel
    // frame, it is 576 + 16 + 2 + 8 = 602.
    lstFotos->setFixedWidth(kColumns * lstFotos->gridSize().width() +
                            lstFotos->verticalScrollBar()->sizeHint().width() +
                            2 * lstFotos->frameWidth() + 8);
    // At least one full row of thumbnails stays visible.
    lstFotos->setMinimumHeight(lstFotos->gridSize().height() + 8);
    // The three actions added below become the list's right-click menu.
    lstFotos->setContextMenuPolicy(Qt::ActionsContextMenu);
    actSelecionarTodas = new QAction(QStringLiteral("Selecionar todas"), lstFotos);
    actDeselecionarTodas = new QAction(QStringLiteral("Deselecionar todas"), lstFotos);
    actInverterSelecao = new QAction(QStringLiteral("Inverter seleção"), lstFotos);
    lstFotos->addActions({actSelecionarTodas, actDeselecionarTodas, actInverterSelecao});
    // AlignLeft keeps the fixed-width list at the left of its page instead of centred.
    fotosColumn->addWidget(lstFotos, 1, Qt::AlignLeft);
    pgcInferior->addTab(tabFotos, QStringLiteral("Fotos"));

    tabConfiguracoes = new QWidget(pgcInferior);
    auto* config = new QGridLayout(tabConfiguracoes);
    edtPathBase = Named(new QLineEdit(tabConfiguracoes), "edtPathBase");
    edtNomeBase = Named(new QLineEdit(tabConfiguracoes), "edtNomeBase");
    btnMudarPasta =
        Named(new QPushButton(QStringLiteral("Mudar pasta"), tabConfiguracoes), "btnMudarPasta");
    auto* lblPasta =
        new QLabel(QStringLiteral("Pasta onde serão gravados os arquivos"), tabConfiguracoes);
    lblPasta->setBuddy(edtPathBase);
    auto* lblNome = new QLabel(QStringLiteral("Nome base para os arquivos"), tabConfiguracoes);
    lblNome->setBuddy(edtNomeBase);
    chkApagarFotos = Named(
        new QCheckBox(QStringLiteral("Ao sair apagar fotos não selecionadas"), tabConfiguracoes),
        "chkApagarFotos");
    chkApagarVideos =
        Named(new QCheckBox(QStringLiteral("Ao sair apagar videos não marcados"), tabConfiguracoes),
              "chkApagarVideos");
    // Both delete-on-exit options start checked.
    chkApagarFotos->setChecked(true);
    chkApagarVideos->setChecked(true);
    // No video is ever recorded here: the option would do nothing.
    chkApagarVideos->setVisible(false);
    config->addWidget(lblPasta, 0, 0);
    config->addWidget(edtPathBase, 1, 0);
    config->addWidget(btnMudarPasta, 1, 1);
    config->addWidget(lblNome, 2, 0);
    config->addWidget(edtNomeBase, 3, 0);
    config->addWidget(chkApagarFotos, 4, 0);
    config->addWidget(chkApagarVideos, 5, 0);
    // The empty row 6 takes the spare height, so the fields stay packed at the top. Column 0 takes
    // the spare width, so the fields widen while the button keeps its size.
    config->setRowStretch(6, 1);
    config->setColumnStretch(0, 1);
    pgcInferior->addTab(tabConfiguracoes, QStringLiteral("Configurações"));

    tabEscolha = new QWidget(pgcInferior);
    auto* escolhaColumn = new QVBoxLayout(tabEscolha);
    auto* lblEscolha = new QLabel(QStringLiteral("Escolha sua camera"), tabEscolha);
    lstCameras = Named(new QListWidget(tabEscolha), "lstCameras");
    // The buddy ties the label to the list, and the list takes the label's text as its accessible
    // name.
    lblEscolha->setBuddy(lstCameras);
    lstCameras->setAccessibleName(lblEscolha->text());
    escolhaColumn->addWidget(lblEscolha);
    escolhaColumn->addWidget(lstCameras, 1);
    pgcInferior->addTab(tabEscolha, QStringLiteral("Escolha a camera"));

    auto* top = new QHBoxLayout;
    // Only the camera pages grow with the window; the lower pages keep the width their contents
    // ask for, set mainly by the fixed-width photo list.
    top->addWidget(pgcCamera, 1);
    top->addWidget(pgcInferior, 0);
    column->addLayout(top, 1);

    auto* bottom = new QHBoxLayout;
    auto* lblRetorno = new QLabel(QStringLiteral("Retorno esperado:"), this);
    lblRetornoFotos = Named(new QLabel(this), "lblRetornoFotos");
    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnCancelar = Named(new QPushButton(QStringLiteral("Cancelar"), this), "btnCancelar");
    // Enter in a field must not close the window.
    btnOK->setAutoDefault(false);
    btnCancelar->setAutoDefault(false);
    bottom->addWidget(lblRetorno);
    bottom->addWidget(lblRetornoFotos);
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancelar);
    column->addLayout(bottom);
}
