#pragma once

class QApplication;

// The program's one look: a style sheet over the platform style.
void ApplyQuilloStyle(QApplication& aApp);
