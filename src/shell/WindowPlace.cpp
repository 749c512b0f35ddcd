/*
 * Reads and writes the main window's geometry and the left dock's widths in the "Principal"
 * section of a TIniManager. Read clamps the stored rectangle and keeps it in FRemembered.
 * RestoreLastPosition and AjustePosAndDim reuse that rectangle, and Write falls back on it when
 * the window is maximised, minimised or hidden. FMaximized, set by setMaximized and cleared by
 * Reset, stops Write from storing the place.
 */
#include "WindowPlace.h"

#include "Document.h"
#include "ScreenFit.h"

#include <QDockWidget>
#include <QMainWindow>

using quillo::KeptOnScreen;

namespace {
constexpr int kMinWidth = 950;
constexpr int kMinHeight = 729;
const QString kPrincipal = QStringLiteral("Principal");
const QString kNone = QStringLiteral("None");
}  // namespace

void WindowPlace::Reset(int aDockUtilWidthMin) {
    FMaximized = false;
    FDockUtilWidthMin = aDockUtilWidthMin;
    FDockUtilWidthCustom = FNavSplitWidthCustom = FNavSplitWidthMin = 0;
}

void WindowPlace::Apply(const QRect& aGeometry) {
    FWindow.resize(aGeometry.size());
    FWindow.move(aGeometry.topLeft());
}

void WindowPlace::Read(TIniManager& aIni) {
    // Each key is read with "0" as its default. A key that comes back detached leaves the value
    // untouched, and text that is not a number gives 0.
    const auto read = [&](const char* aKey, auto aApply) {
        const TIniKeyRef key =
            aIni.ReadKey(kPrincipal, QLatin1String(aKey), kNone, QStringLiteral("0"), ktString);
        if (!key.isDetached()) aApply(key->p_Value().toString().toInt());
    };
    // The read starts from the current geometry, so keys that are not read keep the window's own
    // values.
    QRect g = FWindow.geometry();
    read("Width", [&](int v) { g.setWidth(v); });
    read("Height", [&](int v) { g.setHeight(v); });
    read("Top", [&](int v) { g.moveTop(v); });
    read("Left", [&](int v) { g.moveLeft(v); });
    read("DockUtilWidthMin", [&](int v) { FDockUtilWidthMin = v; });
    read("DockUtilWidthCustom", [&](int v) { FDockUtilWidthCustom = v; });
    read("NavSplitWidthMin", [&](int v) { FNavSplitWidthMin = v; });
    read("NavSplitWidthCustom", [&](int v) { FNavSplitWidthCustom = v; });
    // For example, a stored 800x600 at (-10, 20) becomes 950x729 at (0, 20) before KeptOnScreen
    // fits it to the screen.
    g = Clamped(g);
    FRemembered = g;
    Apply(g);
    // A custom width of zero means the panel keeps its laid-out width.
    if (FDockUtilWidthCustom != 0)
        FWindow.resizeDocks({&FUtils}, {FDockUtilWidthCustom}, Qt::Horizontal);
}

bool WindowPlace::Write(TIniManager& aIni) {
    if (FUtils.isVisible()) {
        const int w = FUtils.width();
        // A width equal to the minimum is stored as 0, so no custom width is applied on the next
        // start. With a minimum of 250, a width of 250 gives 0 and a width of 300 gives 300. A
        // hidden panel keeps the last custom width.
        FDockUtilWidthCustom = (w == FDockUtilWidthMin) ? 0 : w;
    }
    const auto write = [&](const char* aKey, int aValue) {
        aIni.WriteKey(kPrincipal, QLatin1String(aKey), aValue, ktInt, kNone);
    };
    if (!FMaximized) {
        // While the window is maximised, minimised or hidden, its live geometry is not its normal
        // place, so the remembered one is written when it is valid.
        const bool away = FWindow.isMaximized() || FWindow.isMinimized() || !FWindow.isVisible();
        const QRect g =
            away && FRemembered.isValid() ? FRemembered : QRect(FWindow.pos(), FWindow.size());
        write("Width", g.width());
        write("Height", g.height());
        write("Top", g.top());
        write("Left", g.left());
    }
    write("DockUtilWidthMin", FDockUtilWidthMin);
    write("DockUtilWidthCustom", FDockUtilWidthCustom);
    write("NavSplitWidthMin", FNavSplitWidthMin);
    write("NavSplitWidthCustom", FNavSplitWidthCustom);
    return aIni.Save(QStringLiteral("Form principal INI"));
}

QRect WindowPlace::Clamped(QRect g) const {
    g.setWidth(std::max(g.width(), kMinWidth));
    g.setHeight(std::max(g.height(), kMinHeight));
    if (g.top() < 0) g.moveTop(0);
    if (g.left() < 0) g.moveLeft(0);
    // The minimums above are for a roomy screen; on a smaller or scaled one the window
    // still fits whole, title bar and buttons included.
    return KeptOnScreen(&FWindow, g);
}

void WindowPlace::RestoreLastPosition() {
    if (!FRemembered.isValid()) return;
    if (FWindow.isMaximized() || FWindow.isMinimized()) FWindow.showNormal();
    Apply(FRemembered);
    // Records the geometry the window reports after the move, not the one requested.
    FRemembered = QRect(FWindow.pos(), FWindow.size());
}

void WindowPlace::AjustePosAndDim() {
    RestoreLastPosition();
    // The position is clamped again after the restore, and the result becomes the remembered
    // place.
    const QRect g = Clamped(QRect(FWindow.pos(), FWindow.size()));
    Apply(g);
    FRemembered = g;
}
