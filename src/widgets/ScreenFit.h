// Windows that fit the screen they open on, and forms that start in their first field: shared by
// every window library and by Reelbox.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace quillo {

// The part of aWindow's screen (or the primary screen) that windows may use: the screen
// less the desktop's panels.
QRect AvailableArea(const QWidget* aWindow);
// aWanted, made small enough that aWindow with its title bar and borders fits the
// available area.
QSize FittedSize(const QWidget* aWindow, QSize aWanted);
// aPlace moved, and shrunk when it must, so that the window with its frame lies inside the
// available area. aPlace is what pos(), size() and move() speak of: the frame's top-left
// corner and the size of the window's inside.
QRect KeptOnScreen(const QWidget* aWindow, QRect aPlace);
// Resizes aWindow to aWanted as far as the screen allows and centres it on the available area.
void FitToScreen(QWidget* aWindow, QSize aWanted);

// Gives the focus to the first field of aForm (an edit, list, choice or check box, in the
// order Tab visits them); buttons, read-only texts and collapsed widgets are passed over.
// Returns the field, or nullptr when the form has none.
QWidget* FocusFirstField(QWidget* aForm);

}  // namespace quillo
