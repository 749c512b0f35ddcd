// Where the main window stands and how wide its left panel is, kept in "AppPrinc.iniEx".
#pragma once

#include <QRect>

class QDockWidget;
class QMainWindow;
class TIniManager;

class WindowPlace {
  public:
    WindowPlace(QMainWindow& aWindow, QDockWidget& aUtils) : FWindow(aWindow), FUtils(aUtils) {}

    // At start: the left panel's width as laid out, no custom widths yet.
    void Reset(int aDockUtilWidthMin);
    // Section "Principal": the stored place, raised to the minimums and kept on the screen,
    // becomes the window's and the remembered one; a custom panel width is applied.
    void Read(TIniManager& aIni);
    // The place (unless the window was maximised this session) and the panel widths; false
    // when the document could not be saved.
    bool Write(TIniManager& aIni);
    // The minimums of a stored place, kept on the screen.
    QRect Clamped(QRect aGeometry) const;
    // F10 and Ctrl+F10: the window goes back to the remembered place.
    void RestoreLastPosition();
    // When first shown: the remembered place within the minimums.
    void AjustePosAndDim();
    void setMaximized() { FMaximized = true; }

    bool p_Maximized() const { return FMaximized; }
    QRect remembered() const { return FRemembered; }
    int p_DockUtilWidthMin() const { return FDockUtilWidthMin; }
    int p_DockUtilWidthCustom() const { return FDockUtilWidthCustom; }
    int p_NavSplitWidthMin() const { return FNavSplitWidthMin; }
    int p_NavSplitWidthCustom() const { return FNavSplitWidthCustom; }

  private:
    void Apply(const QRect& aGeometry);

    QMainWindow& FWindow;
    QDockWidget& FUtils;
    bool FMaximized = false;
    int FNavSplitWidthCustom = 0, FNavSplitWidthMin = 0, FDockUtilWidthCustom = 0,
        FDockUtilWidthMin = 0;
    QRect FRemembered;
};
