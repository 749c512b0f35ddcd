/*
 * Computes window sizes and positions that fit the usable area of a window's screen, and picks the
 * first editable field of a form for the keyboard focus. AvailableArea falls back from the
 * window's screen to the primary screen, and gives an invalid rectangle when there is none;
 * FittedSize and KeptOnScreen then return their input unchanged. Placement works on the outer
 * rectangle (inside size plus the frame from FrameOf) and converts back to frame corner plus
 * inside size, as move() and resize() expect. FitToScreen chains them: fit the size, centre the
 * outer rectangle, then clamp it.
 */
#include "ScreenFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>

namespace quillo {

namespace {
// Title bar and borders of a window that has not been shown yet; once shown, the real
// frame is measured. Generous enough for the usual desktops.
constexpr QSize kFrameGuess(12, 40);

// A shown window whose frame differs from its geometry gives the measured difference, e.g. frame
// 812x640 around 800x600 gives 12x40; otherwise kFrameGuess is used.
QSize FrameOf(const QWidget* aWindow) {
    if (aWindow->isVisible() && aWindow->frameGeometry() != aWindow->geometry())
        return aWindow->frameGeometry().size() - aWindow->geometry().size();
    return kFrameGuess;
}

// Buttons count only when they are check or radio boxes, so push and tool buttons are skipped;
// read-only edits are skipped; any other widget type counts as a field.
bool IsField(const QWidget* aWidget) {
    if (auto* b = qobject_cast<const QAbstractButton*>(aWidget))
        return qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b);
    if (auto* e = qobject_cast<const QLineEdit*>(aWidget)) return !e->isReadOnly();
    if (auto* t = qobject_cast<const QTextEdit*>(aWidget)) return !t->isReadOnly();
    if (auto* t = qobject_cast<const QPlainTextEdit*>(aWidget)) return !t->isReadOnly();
    return true;
}
}  // namespace

QRect AvailableArea(const QWidget* aWindow) {
    QScreen* screen = aWindow ? aWindow->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize FittedSize(const QWidget* aWindow, QSize aWanted) {
    const QRect area = AvailableArea(aWindow);
    if (!area.isValid()) return aWanted;
    // Example: area 1280x900 with the 12x40 guess bounds the inside to 1268x860, so a wanted
    // 1400x700 becomes 1268x700.
    return aWanted.boundedTo(area.size() - FrameOf(aWindow));
}

QRect KeptOnScreen(const QWidget* aWindow, QRect aPlace) {
    const QRect area = AvailableArea(aWindow);
    if (!area.isValid()) return aPlace;
    const QSize frame = FrameOf(aWindow);
    const QSize inside = aPlace.size().boundedTo(area.size() - frame);
    QRect outer(aPlace.topLeft(), inside + frame);
    // Right and bottom are pulled in first, then left and top, so the top-left corner wins.
    // Example: area 0,0 1280x900, place at 1000,100 sized 500x300 with a 12x40 frame: the outer
    // right is 1511, so the rectangle moves to x 768.
    if (outer.right() > area.right()) outer.moveRight(area.right());
    if (outer.bottom() > area.bottom()) outer.moveBottom(area.bottom());
    if (outer.left() < area.left()) outer.moveLeft(area.left());
    if (outer.top() < area.top()) outer.moveTop(area.top());
    return QRect(outer.topLeft(), inside);
}

void FitToScreen(QWidget* aWindow, QSize aWanted) {
    const QRect area = AvailableArea(aWindow);
    // The outer rectangle is centred, then its corner is paired again with the inside size for
    // KeptOnScreen; without a valid area it stays at the origin.
    QRect place(QPoint(), FittedSize(aWindow, aWanted) + FrameOf(aWindow));
    if (area.isValid()) place.moveCenter(area.center());
    place = KeptOnScreen(aWindow, QRect(place.topLeft(), FittedSize(aWindow, aWanted)));
    aWindow->resize(place.size());
    aWindow->move(place.topLeft());
}

QWidget* FocusFirstField(QWidget* aForm) {
    if (!aForm) return nullptr;
    // Walks the focus chain from the widget after aForm until it wraps back to aForm; widgets
    // outside the form, without Tab focus, disabled, hidden or with a zero maximum size are passed
    // over.
    for (QWidget* w = aForm->nextInFocusChain(); w && w != aForm; w = w->nextInFocusChain()) {
        if (!aForm->isAncestorOf(w)) continue;
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(aForm))
            continue;
        if (w->maximumHeight() == 0 || w->maximumWidth() == 0 || !IsField(w)) continue;
        w->setFocus(Qt::TabFocusReason);
        return w;
    }
    return nullptr;
}

}  // namespace quillo
