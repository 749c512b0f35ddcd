/*
 * Points the folder set's postal-code folder into the user store and, on first use, seeds it from
 * the shipped tables.
 */
#include "PostalCodeSeed.h"

#include "Exceptions.h"
#include "Globals.h"
#include "Routines.h"
#include "WindowUtil.h"

#include <QFile>

#include <stdexcept>

namespace quillo {

void SeedPostalCodes(QWidget* aParent) {
    try {
        FolderSet& f = Folders();
        f.CepFolder = f.UserStoreFolder + QStringLiteral("/cep");
        if (!ForceFolders(f.CepFolder)) throw std::runtime_error("cep");
        // The presence of ac.cep alone marks the tables as copied; without it the whole folder is
        // copied again.
        if (!QFile::exists(f.CepFolder + QStringLiteral("/ac.cep"))) {
            const QStringList copied = CopyFilesWithWindow(
                f.ShareFolder + QStringLiteral("cep"), f.CepFolder, QStringLiteral("*.*"), aParent);
            // A copy line starting with "Erro" becomes the logged failure. The catch takes every
            // exception, so the caller never sees one.
            for (const QString& line : copied)
                if (line.startsWith(QLatin1String("Erro"))) throw std::runtime_error("cep");
        }
    } catch (...) {
        ExceptionHandler().set_iLogString(QStringLiteral("Exceção ao mover arquivos de cep"));
    }
}

}  // namespace quillo
