/*
 * Builds a fixed-size frameless splash whose project and version labels show from the start, while
 * the other widgets stay hidden until the Show* methods reveal them. A play, pause and stop state
 * drives the status label. Pausing runs a nested event loop in DoPause, so a DoPlay(btcPaused)
 * call returns only after another click changes the state or the window hides. AddInfo puts each
 * new line at the top of the memo, and Repaint forces a paint while long work blocks the event
 * loop. A left-button drag moves the window through the offset kept in FDragFrom.
 */
#include "Splash.h"

#include "Globals.h"
#include "Identity.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QVBoxLayout>

using quillo::AppTitle;
using quillo::FileVersionText;

TformSplash::TformSplash(QWidget* aParent)
    : QWidget(aParent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("formSplash"));
    setWindowTitle(QStringLiteral("SPLASH"));
    // The size is fixed at 712x460; the centring at the end of the constructor relies on rect()
    // having this size.
    setFixedSize(712, 460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 24, 28, 20);
    SplashlblProject = new QLabel(AppTitle, this);
    SplashlblProject->setObjectName(QStringLiteral("SplashlblProject"));
    SplashlblVersao = new QLabel(QStringLiteral("Versão ") + FileVersionText(), this);
    SplashlblVersao->setObjectName(QStringLiteral("SplashlblVersao"));
    SplashTitulo = new QLabel(QStringLiteral("Tervia System BR - Buscando o futuro"), this);
    SplashTitulo->setObjectName(QStringLiteral("SplashTitulo"));
    SplashProgress = new QProgressBar(this);
    SplashProgress->setRange(0, 100);
    // The bar starts half full; IncProgress sets an absolute value, not an increment.
    SplashProgress->setValue(50);
    SplashIcone = new QLabel(this);
    SplashWelcome = new QLabel(this);
    SplashMemo = new QPlainTextEdit(this);
    SplashMemo->setReadOnly(true);
    SplashPlayStatus = new QLabel(QStringLiteral("Trabalhando..."), this);
    btnPausePlay = new QPushButton(QStringLiteral("Pause/Play"), this);
    btnStop = new QPushButton(QStringLiteral("Stop"), this);

    column->addWidget(SplashlblProject);
    column->addWidget(SplashlblVersao);
    column->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(SplashIcone);
    middle->addWidget(SplashWelcome);
    middle->addWidget(SplashMemo, 1);
    column->addLayout(middle, 3);
    column->addWidget(SplashTitulo);
    column->addWidget(SplashProgress);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SplashPlayStatus, 1);
    buttons->addWidget(btnPausePlay);
    buttons->addWidget(btnStop);
    column->addLayout(buttons);

    // Only the project and version labels stay visible; every other widget waits for its Show*
    // call.
    for (QWidget* w : {static_cast<QWidget*>(SplashTitulo), static_cast<QWidget*>(SplashProgress),
                       static_cast<QWidget*>(SplashIcone), static_cast<QWidget*>(SplashWelcome),
                       static_cast<QWidget*>(SplashMemo), static_cast<QWidget*>(SplashPlayStatus),
                       static_cast<QWidget*>(btnPausePlay), static_cast<QWidget*>(btnStop)})
        w->hide();

    // Toggles between playing and paused; a stopped splash ignores the button. A click that pauses
    // enters DoPause, and the next click, handled inside that nested loop, sets playing and lets
    // the loop end.
    connect(btnPausePlay, &QPushButton::clicked, this, [this] {
        if (FButtonsControl == btcPlaying)
            DoPlay(btcPaused);
        else if (FButtonsControl == btcPaused)
            DoPlay(btcPlaying);
    });
    // Stopping changes the state before closing, so a DoPause loop in progress ends on either
    // test.
    connect(btnStop, &QPushButton::clicked, this, [this] {
        DoPlay(btcStoped);
        close();
    });
    // Centres the window on the primary screen's available area; with no screen the window stays
    // where Qt placed it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TformSplash::ShowButtons(bool aShow) {
    btnPausePlay->setVisible(aShow);
    btnStop->setVisible(aShow);
    SplashPlayStatus->setVisible(aShow);
}
void TformSplash::ShowProgress(bool aShow) {
    SplashTitulo->setVisible(aShow);
    SplashProgress->setVisible(aShow);
}
void TformSplash::ShowInfo(bool aShow) {
    SplashMemo->setVisible(aShow);
}
void TformSplash::ShowIcon(bool aShow) {
    SplashIcone->setVisible(aShow);
}
void TformSplash::ShowWelcome(bool aShow) {
    SplashWelcome->setVisible(aShow);
}

bool TformSplash::ChangeWelcome(const QString& aPath) {
    QPixmap p;
    // When the image cannot be loaded, the previous pixmap stays and false is returned.
    if (!p.load(aPath)) return false;
    SplashWelcome->setPixmap(p);
    return true;
}

void TformSplash::ChangeIcon(const QString& aPath) {
    QPixmap p;
    // A failed load is ignored and the old icon stays.
    if (p.load(aPath)) SplashIcone->setPixmap(p);
}

void TformSplash::AddInfo(const QString& aInfo) {
    // The newest line goes on top. The emptiness test runs before the insertion, so only a memo
    // that already holds text gets the separating newline: "A" followed by AddInfo("B") gives
    // "B\nA".
    QTextCursor cursor(SplashMemo->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(aInfo +
                      (SplashMemo->document()->isEmpty() ? QString() : QStringLiteral("\n")));
}

void TformSplash::IncProgress(int aValue) {
    // Values above 100 are ignored.
    if (aValue <= 100) SplashProgress->setValue(aValue);
}

void TformSplash::ChangeWorkInfo(const QString& aInfo) {
    SplashPlayStatus->setText(aInfo);
}

void TformSplash::DoPlay(TButtonsControl aBtControl) {
    FButtonsControl = aBtControl;
    switch (aBtControl) {
        case btcPlaying:
            SplashPlayStatus->setText(QStringLiteral("Trabalhando..."));
            break;
        case btcStoped:
            SplashPlayStatus->setText(QStringLiteral("Parado."));
            break;
        case btcPaused:
            SplashPlayStatus->setText(QStringLiteral("Pausado..."));
            // DoPause does not return until the pause ends, so neither does this call.
            DoPause();
            break;
    }
}

void TformSplash::DoPause() {
    // Each pass waits up to 50 ms for events, so the button clicks still reach their handlers. The
    // loop ends when the state leaves paused or the window is hidden or closed.
    while (FButtonsControl == btcPaused && isVisible())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
}

void TformSplash::Repaint() {
    // A hidden splash does nothing. Otherwise pending events run, but user input stays queued, so
    // clicks cannot act during the slow step.
    if (!isVisible()) return;
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TformSplash::mousePressEvent(QMouseEvent* aEvent) {
    // Keeps the pointer's offset from the window's top-left corner; mouseMoveEvent holds that
    // offset while the left button is down, so the window follows the pointer.
    if (aEvent->button() == Qt::LeftButton) FDragFrom = aEvent->globalPosition().toPoint() - pos();
}

void TformSplash::mouseMoveEvent(QMouseEvent* aEvent) {
    if (aEvent->buttons() & Qt::LeftButton) move(aEvent->globalPosition().toPoint() - FDragFrom);
}
