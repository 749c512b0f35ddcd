/*
 * Builds the program's settings and data folder paths under the user's Documents folder, both
 * below a Tervia folder and named by AppTitle.
 */
#include "Folders.h"

#include "Identity.h"

#include <QStandardPaths>

namespace quillo {
namespace {
QString documents() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
}  // namespace

QString AppFolderPath() {
    return documents() + QStringLiteral("/Tervia/Apps/") + AppTitle + u'/';
}

QString DataFolderPath() {
    return documents() + QStringLiteral("/Tervia/") + AppTitle;
}

}  // namespace quillo
