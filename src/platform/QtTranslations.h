// Qt's own texts (message box buttons, file dialogs, context menus) in Brazilian Portuguese, from
// the translations installed with Qt.
#pragma once

class QCoreApplication;
class QTranslator;

namespace quillo {

// The program speaks Portuguese whatever the desktop's language, so the catalogue is chosen by
// that, not by the user's locale. Returns the installed translator (owned by aApp), or nullptr
// when the catalogue is missing; the miss is logged and the program goes on with Qt's English
// texts.
QTranslator* InstallQtTranslations(QCoreApplication* aApp);

}  // namespace quillo
