/*
 * Shows the rain in a frameless, always-on-top window. A 15 ms tick asks the rain for what is due
 * and repaints only that region from its picture. A restart timer clears the rain and starts it
 * again from the top, and a message timer writes the time and the activity into the strip at the
 * bottom. Showing the window starts the timers and hiding it stops them through Parar. A key, or a
 * pointer move of more than two pixels, hides the window and emits userReturned.
 */
#include "MatrixScreen.h"

#include "Clock.h"
#include "Globals.h"
#include "LocaleText.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {
// How often the one timer looks for due columns: about a display frame, so that the columns
// of 30 ms fall evenly while the window wakes up far less often than once per character.
constexpr int kTickMs = 15;
// A pointer that moved less than this is taken as still (a window appearing under it can
// report a move to the same place).
constexpr int kStillPixels = 2;
}  // namespace

TfrmMatrix::TfrmMatrix(QWidget* aParent)
    : QWidget(aParent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmMatrix"));
    setWindowTitle(QStringLiteral("Tervia System Br - Tela de descanço Matrix theme"));
    // paintEvent copies every exposed rectangle from the picture, so the background need not be
    // cleared first. Mouse tracking sends moves without a button to mouseMoveEvent, and strong
    // focus lets keys reach keyPressEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::BlankCursor);
    setFocusPolicy(Qt::StrongFocus);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    FRain.setFont(MatrixFont());

    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setAlignment(Qt::AlignCenter);
    lblMensagem->setWordWrap(true);
    lblMensagem->setAutoFillBackground(true);
    // Moves over the strip still reach the window, so they count as the user being back too.
    lblMensagem->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette strip = lblMensagem->palette();
    strip.setColor(QPalette::Window, Qt::black);
    strip.setColor(QPalette::WindowText, MatrixRain::cor[2]);
    lblMensagem->setPalette(strip);
    QFont stripFont(QStringLiteral("monospace"));
    stripFont.setStyleHint(QFont::Monospace);
    stripFont.setPixelSize(16);
    lblMensagem->setFont(stripFont);
    lblMensagem->setText(QStringLiteral(
        "anônimo: Obstáculos são coisas que a pessoa vê quando tira os olhos dos objetivos"));
    lblMensagem->setAccessibleName(QStringLiteral("Mensagem"));

    popMatrix = new QMenu(this);
    actPausar = popMatrix->addAction(QStringLiteral("&Pausar"), this, &TfrmMatrix::PausarRodar);
    actPausar->setShortcut(Qt::Key_P);
    actLimparPonto = popMatrix->addAction(QStringLiteral("Limpar e &Reiniciar do ponto onde parou"),
                                          this, &TfrmMatrix::LimparPonto);
    actLimparPonto->setShortcut(Qt::Key_R);
    actLimparTopo = popMatrix->addAction(QStringLiteral("Limpar e Reiniciar do &Topo"), this,
                                         &TfrmMatrix::LimparTopo);
    actLimparTopo->setShortcut(Qt::Key_T);
    // The keys are the menu's own: a shortcut of a menu that belongs to no menu bar never
    // fires, and on the screen itself every key means the user is back.
    popMatrix->installEventFilter(this);

    tmrTick.setInterval(kTickMs);
    // The defaults clear every 15 s and show the message every 5 minutes; RestScreenWatch sets
    // both from the settings.
    tmrRestart.setInterval(15000);
    tmrMensagem.setInterval(5 * 60 * 1000);
    connect(&tmrTick, &QTimer::timeout, this, &TfrmMatrix::Tick);
    connect(&tmrRestart, &QTimer::timeout, this, &TfrmMatrix::RestartTick);
    connect(&tmrMensagem, &QTimer::timeout, this, &TfrmMatrix::MessageTick);
    // 125 of 255 is an opacity of about 0.49.
    set_p_Transparencia(125);
}

TfrmMatrix::~TfrmMatrix() {
    tmrTick.stop();
    tmrRestart.stop();
    tmrMensagem.stop();
}

QFont TfrmMatrix::MatrixFont() {
    const QString matrix = QStringLiteral("Matrix Code Font");
    if (QFontDatabase::hasFamily(matrix)) {
        QFont font(matrix);
        font.setPointSize(5);
        return font;
    }
    // The characters fill their 10 by 12 pixel cell.
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(11);
    return font;
}

void TfrmMatrix::set_p_IntervaloLimpeza(int aMs) {
    // An interval of 0 would fire on every pass of the event loop, so at least 1 ms is kept.
    tmrRestart.setInterval(qMax(1, aMs));
}

void TfrmMatrix::set_p_IntervaloMensagem(int aMs) {
    tmrMensagem.setInterval(qMax(1, aMs));
}

void TfrmMatrix::set_p_Transparencia(int aAlpha) {
    setWindowOpacity(qBound(0, aAlpha, 255) / 255.0);
}

void TfrmMatrix::Rodar() {
    FRain.Operation = toResume;
    actPausar->setText(QStringLiteral("&Pausar"));
    // While hidden, the timers wait for showEvent, which starts the column timer only if no pause
    // or Parar has changed the operation since.
    if (isVisible()) {
        FRain.StartTimer();
        tmrTick.start();
        tmrRestart.start();
    }
}

void TfrmMatrix::Parar() {
    // Terminate leaves the operation at toTerminate, so a later show starts no columns until Rodar
    // sets toResume. The message timer starts again only at the next restart tick.
    FRain.Terminate();
    tmrTick.stop();
    tmrRestart.stop();
    tmrMensagem.stop();
}

void TfrmMatrix::PausarRodar() {
    // A running start timer means the rain is running, so this call pauses it; otherwise it
    // resumes. The label then offers the opposite command.
    const bool pause = FRain.TimerActive();
    FRain.Pause(pause);
    actPausar->setText(pause ? QStringLiteral("&Rodar") : QStringLiteral("&Pausar"));
}

void TfrmMatrix::LimparPonto() {
    FRain.ClearPicture();
    update();
}

void TfrmMatrix::LimparTopo() {
    FRain.RestartFromTop();
    // RestartFromTop starts the timer even when the rain was paused, so the label goes back to
    // Pausar.
    actPausar->setText(QStringLiteral("&Pausar"));
    update();
}

void TfrmMatrix::RestartTick() {
    if (quillo::Suspended) return;
    LimparTopo();
    // The message timer starts only at the first clear. The strip therefore keeps its fixed
    // sentence for one restart interval plus one message interval.
    if (!tmrMensagem.isActive()) tmrMensagem.start();
}

void TfrmMatrix::MessageTick() {
    if (quillo::Suspended) return;
    lblMensagem->setText(quillo::DisplayTimeText(quillo::Now().time()) + u'\n' +
                         (FActivity ? FActivity() : QString()));
}

void TfrmMatrix::Tick() {
    const QRegion drawn = FRain.Advance();
    if (!drawn.isEmpty()) update(drawn);
}

void TfrmMatrix::paintEvent(QPaintEvent* aEvent) {
    QPainter painter(this);
    // The picture has the window's size, so each rectangle maps to the same place in both.
    for (const QRect& r : aEvent->region()) painter.drawImage(r, FRain.picture(), r);
}

void TfrmMatrix::resizeEvent(QResizeEvent* aEvent) {
    QWidget::resizeEvent(aEvent);
    const bool running = FRain.TimerActive();
    // Resize drops the columns and the picture but keeps the timer flag. Calling StartTimer again
    // moves the next start to 40 ms from now, so no burst of missed starts follows.
    FRain.Resize(size());
    if (running) FRain.StartTimer();
    // The strip takes the bottom 85 pixels, the same margin that StopLine leaves, so columns stop
    // just above it. At a height of 600 the strip starts at y 515.
    lblMensagem->setGeometry(0, height() - MatrixRain::kStopMargin, width(),
                             MatrixRain::kStopMargin);
}

void TfrmMatrix::showEvent(QShowEvent* aEvent) {
    QWidget::showEvent(aEvent);
    // The pointer's place at showing is the reference for mouseMoveEvent.
    FPointerAtShow = QCursor::pos();
    FPointerKnown = true;
    if (FRain.Operation != toSuspend && FRain.Operation != toTerminate) FRain.StartTimer();
    // The tick runs even while paused; Advance then draws nothing.
    tmrTick.start();
    tmrRestart.start();
    activateWindow();
    setFocus();
}

void TfrmMatrix::hideEvent(QHideEvent* aEvent) {
    QWidget::hideEvent(aEvent);
    FPointerKnown = false;
    Parar();
}

void TfrmMatrix::UserBack() {
    // A key and a move can both arrive; only the first one hides the window and emits the signal.
    if (!isVisible()) return;
    Parar();
    hide();
    Q_EMIT userReturned();
}

void TfrmMatrix::keyPressEvent(QKeyEvent*) {
    UserBack();
}

void TfrmMatrix::mouseMoveEvent(QMouseEvent* aEvent) {
    const QPoint at = aEvent->globalPosition().toPoint();
    // Shown with the pointer at (100, 100), a move to (101, 101) has length 2 and is ignored. A
    // move to (102, 101) has length 3 and means the user is back. Until a show has recorded the
    // pointer, any move counts.
    if (FPointerKnown && (at - FPointerAtShow).manhattanLength() <= kStillPixels) return;
    UserBack();
}

bool TfrmMatrix::eventFilter(QObject* aWatched, QEvent* aEvent) {
    if (aWatched == popMatrix && aEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(aEvent)->key();
        // Only the bare key is compared with each shortcut. The popup closes before the action
        // runs so that exec returns, and the key is consumed.
        for (QAction* action : {actPausar, actLimparPonto, actLimparTopo})
            if (action->shortcut() == QKeySequence(key)) {
                popMatrix->close();
                action->trigger();
                return true;
            }
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

void TfrmMatrix::contextMenuEvent(QContextMenuEvent* aEvent) {
    FMenuOpen = true;
    // exec blocks until the menu closes. FMenuOpen stays true meanwhile, so RestScreenWatch does
    // not treat choosing in the menu as the user returning.
    popMatrix->exec(aEvent->globalPos());
    FMenuOpen = false;
    // The pointer moved to reach the menu: what counts from now on is moving it again.
    FPointerAtShow = QCursor::pos();
    Q_EMIT menuClosed();
}
