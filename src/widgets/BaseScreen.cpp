/*
 * Builds the parts every docked screen shares: the title strip TFrameTop, and TformBasic, which
 * stacks that strip above a body widget whose layout descendants fill. The strip's title follows
 * the window title until setTitleText fixes it. The status line is made lazily at the end of the
 * body. The free functions run a save's progress bar, and TformStandIn fills a TformBasic with a
 * centred caption and explanation.
 */
#include "BaseScreen.h"

#include "DockArea.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using quillo::DockInto;

TFrameTop::TFrameTop(QWidget* aParent) : QFrame(aParent) {
    setObjectName(QStringLiteral("frameTopBasic"));
    // A fixed height keeps the strip at 34 pixels while the body below it takes all the stretch.
    setFixedHeight(34);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 4, 2);
    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    // 22 pixels fits inside the strip's 34 less its 2 + 2 pixel vertical margins, which leaves 30.
    imgIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(22, 22));
    FrameTopTitle = new QLabel(this);
    FrameTopTitle->setObjectName(QStringLiteral("FrameTopTitle"));
    btnCloseForm = new QToolButton(this);
    btnCloseForm->setObjectName(QStringLiteral("btnCloseForm"));
    btnCloseForm->setText(QStringLiteral("X"));
    btnCloseForm->setToolTip(QStringLiteral("Fechar"));
    row->addWidget(imgIcon);
    // Stretch 1 on the title pushes the close box to the right edge.
    row->addWidget(FrameTopTitle, 1);
    row->addWidget(btnCloseForm);
}

TformBasic::TformBasic(QWidget* aParent) : QWidget(aParent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    frameTopBasic = new TFrameTop(this);
    column->addWidget(frameTopBasic);
    FBody = new QWidget(this);
    FBody->setObjectName(QStringLiteral("basicBody"));
    FBodyLayout = new QVBoxLayout(FBody);
    // With stretch 1 here and none on the strip, all extra height goes to the body.
    column->addWidget(FBody, 1);
}

void TformBasic::MostraDocked(QWidget* aControl) {
    DockInto(this, aControl);
    show();
}

void TformBasic::setTitleText(const QString& aText) {
    // From now on changeEvent no longer copies the window title into the strip.
    FCustomTitle = true;
    frameTopBasic->FrameTopTitle->setText(aText);
}

QLabel* TformBasic::statusLine() {
    // Made on the first call and appended to the body layout, so it sits below what the screen
    // added before; widgets added to the layout afterwards land below it.
    if (!FStatus) {
        FStatus = new QLabel(FBody);
        FStatus->setObjectName(QStringLiteral("lblStatus"));
        FStatus->setWordWrap(true);
        FStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
        FBodyLayout->addWidget(FStatus);
    }
    return FStatus;
}

void TformBasic::showStatus(const QString& aText) {
    QLabel* line = statusLine();
    line->setText(aText);
    line->setToolTip(aText);
}

QString TformBasic::statusText() const {
    // Before any status was shown this gives an empty string and does not create the line.
    return FStatus ? FStatus->text() : QString();
}

void quillo::StepProgress(QProgressBar* aBar, int aIndex, int aMax) {
    // Clamped to at least 1: with aMax 0 the range becomes 0..1 instead of 0..0, which
    // QProgressBar would draw as a busy indicator.
    aBar->setMaximum(std::max(aMax, 1));
    aBar->setValue(aIndex);
    // Shown only while its parent is visible; repaint draws it at once instead of waiting for the
    // event loop.
    if (!aBar->isVisible() && aBar->parentWidget() && aBar->parentWidget()->isVisible()) {
        aBar->show();
        aBar->repaint();
    }
}

void quillo::EndProgress(QProgressBar* aBar) {
    // Reset to 0 before hiding, so the next save's bar starts empty.
    aBar->setValue(0);
    aBar->hide();
}

void quillo::KeepPlaceWhenHidden(QWidget* aWidget) {
    QSizePolicy policy = aWidget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    aWidget->setSizePolicy(policy);
}

void TformBasic::changeEvent(QEvent* aEvent) {
    // The window title is mirrored into the strip only until setTitleText has set a text of its
    // own.
    if (aEvent->type() == QEvent::WindowTitleChange && !FCustomTitle)
        frameTopBasic->FrameTopTitle->setText(windowTitle());
    QWidget::changeEvent(aEvent);
}

TformStandIn::TformStandIn(const QString& aCaption, const QString& aWhat, QWidget* aParent)
    : TformBasic(aParent) {
    setObjectName(QStringLiteral("standIn"));
    setWindowTitle(aCaption);
    // Marked aOK, unlike the aModified every TformBasic starts with.
    set_p_BasicFrmStatus(aOK);
    // The caption is escaped because it goes inside rich text.
    auto* title = new QLabel(QStringLiteral("<h2>%1</h2>").arg(aCaption.toHtmlEscaped()), body());
    auto* text = new QLabel(QStringLiteral("Em construção"), body());
    text->setObjectName(QStringLiteral("lblStandIn"));
    auto* what = new QLabel(aWhat, body());
    what->setWordWrap(true);
    for (QLabel* l : {title, text, what}) l->setAlignment(Qt::AlignCenter);
    // Stretch 1 above and 2 below puts the labels about a third of the way down the free space.
    bodyLayout()->addStretch(1);
    bodyLayout()->addWidget(title);
    bodyLayout()->addWidget(text);
    bodyLayout()->addWidget(what);
    bodyLayout()->addStretch(2);
}
