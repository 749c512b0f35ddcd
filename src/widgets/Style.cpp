/*
 * Derives colours and a style sheet from a palette, judging a theme dark by the lightness of its
 * window colour. The alert and reassuring text colours, and the amber of the placeholder label,
 * switch on that judgement. ContrastRatio gives the relative-luminance ratio that can be used to
 * check such colours against a window colour. Mark writes into a widget's own palette and font, so
 * only that widget changes. The sheet is computed from the palette at the moment it is applied, so
 * a later palette change needs another call before the amber switches.
 */
#include "Style.h"

#include <QApplication>
#include <QWidget>

#include <cmath>

namespace quillo {

namespace {
// Each channel in 0..1 is linearised (a straight division below 0.03928, a power 2.4 curve above
// it), then weighted with green heaviest; white gives 1 and black gives 0.
double Luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
}  // namespace

double ContrastRatio(const QColor& aA, const QColor& aB) {
    const double a = Luminance(aA), b = Luminance(aB);
    // The lighter colour always goes on top, so the result is at least 1: white against black
    // gives 1.05 / 0.05 = 21, and equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

bool IsDarkPalette(const QPalette& aPalette) {
    // A lightness of exactly 0.5 counts as light.
    return aPalette.color(QPalette::Window).lightnessF() < 0.5;
}

QColor AlertColor(const QPalette& aPalette) {
    return IsDarkPalette(aPalette) ? QColor(0xff, 0x8a, 0x80) : QColor(0xb0, 0x00, 0x00);
}

QColor OkColor(const QPalette& aPalette) {
    return IsDarkPalette(aPalette) ? QColor(0x7d, 0xd8, 0x7d) : QColor(0x12, 0x66, 0x24);
}

namespace {
void Mark(QWidget* aWidget, const QColor& aColor, bool aBold) {
    QPalette p = aWidget->palette();
    // Both roles are set so the colour shows whether the widget draws with WindowText (labels) or
    // Text (edits and views).
    p.setColor(QPalette::WindowText, aColor);
    p.setColor(QPalette::Text, aColor);
    aWidget->setPalette(p);
    QFont f = aWidget->font();
    // Bold is set in both directions so MarkAsOk undoes the bold left by an earlier MarkAsAlert.
    f.setBold(aBold);
    aWidget->setFont(f);
}
}  // namespace

void MarkAsAlert(QWidget* aWidget) {
    // Mark leaves the Window colour alone, so repeated marks keep judging the theme from the same
    // background.
    Mark(aWidget, AlertColor(aWidget->palette()), true);
}

void MarkAsOk(QWidget* aWidget) {
    Mark(aWidget, OkColor(aWidget->palette()), false);
}

QString QuilloStyleSheet(const QPalette& aPalette) {
    // Surfaces are the palette's own; the branded bars are dark blue with white text in both
    // kinds of theme; the stand-in's amber is darker or lighter as the window is light or dark.
    const bool dark = IsDarkPalette(aPalette);
    // Entries written as palette(...) follow the palette in force, while the hex colours stay the
    // same in both themes; the single %1 receives the label colour chosen by the arg() call below.
    return QStringLiteral(R"(
QMainWindow, QDialog { background: palette(window); }
#DockPanelWorks { background: palette(window); }
#DockPanelMenu { background: #24415f; border: none; padding: 4px; spacing: 6px; }
#DockPanelMenu QToolButton { color: white; padding: 6px 10px; border-radius: 4px; }
#DockPanelMenu QToolButton:hover { background: #34597f; }
#WinControlStrip { background: palette(alternate-base); border-top: 1px solid palette(mid); }
#SessionBar::tab { background: palette(button); color: palette(button-text); padding: 4px 14px; margin-right: 2px;
                   border-top-left-radius: 5px; border-top-right-radius: 5px; }
#SessionBar::tab:selected { background: #24415f; color: white; }
#ButtonBar { background: transparent; border: none; spacing: 4px; }
#ButtonBar QToolButton { background: palette(button); color: palette(button-text); border: 1px solid palette(mid); border-radius: 4px; padding: 3px 10px; }
#ButtonBar QToolButton:hover { background: palette(midlight); border-color: #4f7fae; }
#frameTopBasic { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #24415f, stop:1 #4f7fae); }
#FrameTopTitle { color: white; font-weight: bold; font-size: 11pt; }
#btnCloseForm { color: white; font-weight: bold; border: none; padding: 2px 8px; }
#btnCloseForm:hover { background: #c0392b; border-radius: 3px; }
#basicBody, #standIn { background: palette(window); }
#lblStandIn { color: %1; font-size: 14pt; font-weight: bold; }
#formSplash { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #24415f, stop:1 #4f7fae); }
#formSplash QLabel { color: white; }
QPushButton#link { color: palette(link); text-align: left; border: none; text-decoration: underline; }
QPushButton#link:disabled { color: palette(mid); text-decoration: none; }
)")
        .arg(dark ? QStringLiteral("#f0b24a") : QStringLiteral("#8a5a00"));
}

void ApplyQuilloStyle(QApplication& aApp) {
    aApp.setStyleSheet(QuilloStyleSheet(aApp.palette()));
}

}  // namespace quillo
