// TTskBar, where the desktop's panel lies on a screen and how thick it is, and where a window goes
// to stand centred on a monitor.
#pragma once

#include <QRect>

enum TTskBarSide { tsColuna, tsTopo, tsBase };

// The desktop's panel (taskbar) of a screen: the strip its full geometry has that its
// available geometry has not.
class TTskBar {
  public:
    TTskBar();  // the primary screen
    TTskBar(const QRect& aScreen, const QRect& aAvailable);
    void Refresh();

    TTskBarSide Posicao() const { return FSide; }
    const QRect& p_Rect() const { return FRect; }
    int width() const { return FWidth; }
    int Height() const { return FHeight; }

  private:
    void measure(const QRect& aScreen, const QRect& aAvailable);

    TTskBarSide FSide = tsBase;
    QRect FRect;
    int FWidth = 0;
    int FHeight = 0;
};

namespace quillo {

// Where a window of size aWidth x aHeight goes to stand centred on the monitor aMonitor.
QPoint CenteredOn(const QRect& aMonitor, int aWidth, int aHeight, const TTskBar& aBar);

}  // namespace quillo
