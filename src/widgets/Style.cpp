#include "Style.h"

#include <QApplication>

namespace quillo {

void ApplyQuilloStyle(QApplication& aApp) {
    aApp.setStyleSheet(QStringLiteral(R"(
QMainWindow, QDialog { background: #eef2f7; }
#DockPanelWorks { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f7f9fc, stop:1 #dfe6ef); }
#DockPanelMenu { background: #24415f; border: none; padding: 4px; spacing: 6px; }
#DockPanelMenu QToolButton { color: white; padding: 6px 10px; border-radius: 4px; }
#DockPanelMenu QToolButton:hover { background: #34597f; }
#WinControlStrip { background: #dfe6ef; border-top: 1px solid #b8c4d2; }
#SessionBar::tab { background: #c9d4e1; color: #1d3550; padding: 4px 14px; margin-right: 2px;
                   border-top-left-radius: 5px; border-top-right-radius: 5px; }
#SessionBar::tab:selected { background: #24415f; color: white; }
#ButtonBar { background: transparent; border: none; spacing: 4px; }
#ButtonBar QToolButton { background: #f7f9fc; border: 1px solid #b8c4d2; border-radius: 4px; padding: 3px 10px; }
#ButtonBar QToolButton:hover { background: #ffffff; border-color: #34597f; }
#frameTopBasic { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #24415f, stop:1 #4f7fae); }
#FrameTopTitle { color: white; font-weight: bold; font-size: 11pt; }
#btnCloseForm { color: white; font-weight: bold; border: none; padding: 2px 8px; }
#btnCloseForm:hover { background: #c0392b; border-radius: 3px; }
#basicBody, #standIn { background: #fbfcfe; }
#lblStandIn { color: #8a5a00; font-size: 14pt; font-weight: bold; }
#formSplash { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #24415f, stop:1 #4f7fae); }
#formSplash QLabel { color: white; }
#SplashlblProject { font-size: 26pt; font-weight: bold; }
QPushButton#link { color: #1f5fa0; text-align: left; border: none; text-decoration: underline; }
QPushButton#link:disabled { color: #9aa5b1; text-decoration: none; }
)"));
}

}  // namespace quillo
