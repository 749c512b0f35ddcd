// The postal-code tables shipped with the program, copied once into the user's folder, where the
// lookups read them.
#pragma once

class QWidget;

namespace quillo {
// Sets the folder set's CepFolder and fills it from the program's "cep" folder when it has no
// tables yet (with a copy window over aParent). A failure is logged; the start goes on.
void SeedPostalCodes(QWidget* aParent);
}  // namespace quillo
