// The program's one look: a style sheet over the platform style.
#pragma once

class QApplication;

namespace quillo {

void ApplyQuilloStyle(QApplication& aApp);

}  // namespace quillo
