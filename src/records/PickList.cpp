/*
 * Keeps a user pick list in memory: load fills it from the file or the defaults, add and removeAt
 * change only memory, and save writes the whole list back.
 */
#include "PickList.h"

#include "Exceptions.h"
#include "TextFile.h"

#include <QFileInfo>

#include <utility>

using quillo::ExceptionHandler;
using quillo::ReadPickList;

TPickList::TPickList(QString aFile, QStringList aDefaults)
    : FFile(std::move(aFile)), FDefaults(std::move(aDefaults)) {}

void TPickList::load() {
    FEntries = ReadPickList(FFile, FDefaults);
}

bool TPickList::add(const QString& aText) {
    // The duplicate test ignores case, so with "Casa" listed "casa" is refused, while removeAt
    // protects only exact matches of a default.
    if (aText.isEmpty() || FEntries.contains(aText, Qt::CaseInsensitive)) return false;
    FEntries << aText;
    return true;
}

bool TPickList::removeAt(int aIndex) {
    if (aIndex < 0 || aIndex >= FEntries.size() || isDefault(FEntries.at(aIndex))) return false;
    FEntries.removeAt(aIndex);
    return true;
}

bool TPickList::save(QString* aError) const {
    return quillo::WriteTextLines(FFile, FEntries, aError);
}

namespace quillo {

QStringList ReadPickList(const QString& aFile, const QStringList& aFallback) {
    if (!QFileInfo::exists(aFile)) return aFallback;
    QStringList lines;
    QString error;
    if (!quillo::ReadTextLines(aFile, lines, &error)) {
        ExceptionHandler().set_iLogString(
            QStringLiteral("Lista %1 não pôde ser lida: %2").arg(aFile, error));
        return aFallback;
    }
    // A file holding only blank lines therefore gives an empty list, not the fallback.
    lines.removeAll(QString());  // a blank line is no entry
    return lines;
}

}  // namespace quillo
