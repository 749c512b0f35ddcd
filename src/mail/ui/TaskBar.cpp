/*
 * Measures the panel as the strip that the screen's full geometry has beyond its available
 * geometry, trying top, bottom, left and right in that order. It then files the strip as top, base
 * or column, and CenteredOn uses that result to place a window.
 */
#include "TaskBar.h"

#include <QGuiApplication>
#include <QScreen>

TTskBar::TTskBar() {
    Refresh();
}

TTskBar::TTskBar(const QRect& aScreen, const QRect& aAvailable) {
    measure(aScreen, aAvailable);
}

void TTskBar::Refresh() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) measure(screen->geometry(), screen->availableGeometry());
}

void TTskBar::measure(const QRect& s, const QRect& a) {
    if (a.top() > s.top())
        FRect = QRect(s.left(), s.top(), s.width(), a.top() - s.top());
    else if (a.bottom() < s.bottom())
        FRect = QRect(s.left(), a.bottom() + 1, s.width(), s.bottom() - a.bottom());
    else if (a.left() > s.left())
        FRect = QRect(s.left(), s.top(), a.left() - s.left(), s.height());
    else if (a.right() < s.right())
        FRect = QRect(a.right() + 1, s.top(), s.right() - a.right(), s.height());
    else
        FRect = QRect(s.left(), s.bottom() + 1, s.width(),
                      0);  // no panel: an empty strip at the bottom
    FWidth = FRect.width();
    FHeight = FRect.height();
    // Example: on a 1920x1080 screen with an available bottom of 1039, the strip starts at y 1040
    // with height 40, so it is tsBase. A left panel spans the full height, too tall for tsTopo, so
    // it is tsColuna.
    if (FRect.top() == s.top() && FHeight < s.height() / 2)
        FSide = tsTopo;
    else if (FRect.top() > s.top())
        FSide = tsBase;
    else
        FSide = tsColuna;
}

namespace quillo {

QPoint CenteredOn(const QRect& aMonitor, int aWidth, int aHeight, const TTskBar& aBar) {
    const int L = aMonitor.left(), T = aMonitor.top(), W = aMonitor.width(), H = aMonitor.height();
    int top = H / 2 - aHeight / 2;
    if (L < 0) top += T;
    int left = L + W / 2 - aWidth / 2;
    // Only a column panel shifts the window right, by half the panel's width.
    if (L >= 0 && aBar.Posicao() == tsColuna) left += aBar.width() / 2;
    return {left, top};
}

}  // namespace quillo
