/*
 * Loads Qt's own pt_BR catalogue from Qt's translations folder and installs it on the application;
 * a load or install failure logs a warning and returns null.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quillo {

QTranslator* InstallQtTranslations(QCoreApplication* aApp) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(aApp);
    // "qt" gathers the catalogues of every Qt module that has one.
    if (!translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qt"),
                          QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        qWarning().noquote() << "Traduções do Qt (pt_BR) não encontradas em" << folder
                             << "- os textos do Qt ficam em inglês";
        // Deleted at once, or aApp would keep an unused translator until it ends.
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace quillo
