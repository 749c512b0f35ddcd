// TDockArea, the work area of the main window, where the screens are docked over a background
// picture.
#pragma once

#include <QWidget>

class QLabel;

// Every screen docked here fills it; the one in front is the last raised.
// Behind them all lies the background picture.
class TDockArea : public QWidget {
    Q_OBJECT
  public:
    explicit TDockArea(QWidget* aParent = nullptr);
    // An empty or unreadable picture leaves the area plain.
    bool setBackground(const QString& aFile);
    QLabel* IMGBasicBacgroud;

  protected:
    void resizeEvent(QResizeEvent* aEvent) override;
    void childEvent(QChildEvent* aEvent) override;
};

namespace quillo {

// Reparents aScreen into aContainer, filling it (a TDockArea keeps it filled on resizes;
// other containers get a layout).
void DockInto(QWidget* aScreen, QWidget* aContainer);

}  // namespace quillo
