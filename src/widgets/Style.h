// The program's one look: a style sheet over the platform style.
#pragma once

class QApplication;

void ApplyQuilloStyle(QApplication& aApp);
