// The program's one look: a style sheet over the platform style, whose surfaces take the
// palette's colours (so a dark theme reads as well as a light one) and whose few branded
// colours are chosen for enough contrast against the palette in force.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

namespace quillo {

void ApplyQuilloStyle(QApplication& aApp);
// The style sheet for a palette (what ApplyQuilloStyle sets).
QString QuilloStyleSheet(const QPalette& aPalette);

// A palette whose window is dark (a dark theme).
bool IsDarkPalette(const QPalette& aPalette);
// Text that warns (a pause, a conflict, a bounced address) and text that reassures, readable
// on the palette's window.
QColor AlertColor(const QPalette& aPalette);
QColor OkColor(const QPalette& aPalette);
// Gives a label the warning colour (bold) or the reassuring one, from its own palette.
void MarkAsAlert(QWidget* aWidget);
void MarkAsOk(QWidget* aWidget);
// The WCAG contrast ratio of two colours (1 to 21).
double ContrastRatio(const QColor& aA, const QColor& aB);

}  // namespace quillo
