// Mends in Qt's accessibility that a screen reader (or the AT-SPI tests) would otherwise crash
// the program with.
#pragma once

namespace quillo {

// A screen reader asks a scroll area how many children it has in one call and for a child by
// index in another. Qt 6.4's interface for scroll areas does not check the index: a scroll bar
// that hides in between (a list that got shorter, a window resized) makes it read past the end
// of its list, and the program dies. Scroll areas get an interface that checks it. Once per
// program, after the application object exists.
void InstallAccessibilityGuards();

}  // namespace quillo
