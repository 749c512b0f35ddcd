/*
 * Builds and keeps the run's folder set and the process-wide flags, and reads the program's file
 * version once. ComputeFolders derives every path from three roots without touching the disk.
 * SetUpFolders stores that result in the shared set that Folders() returns, creates eleven of its
 * folders, and then narrows the permissions of the settings and data folders. DataFolderFor and
 * StoredDataFolder pick the data folder from the DocPath kept in BasicConfig.ini, falling back to
 * the default under the documents root.
 */
#include "Globals.h"

#include "Exceptions.h"
#include "Identity.h"
#include "Routines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace quillo {

std::atomic<bool> Creating{false};
std::atomic<bool> Suspended{false};
std::atomic<bool> Closing{false};
std::atomic<bool> CrashReportShown{false};
std::atomic<bool> SignedIn{false};

QString FileVersionText() {
    // Without an application object there is no program path, so an empty version info is asked
    // instead and nothing is cached; once the object exists, the first call reads the file and
    // later calls return that text.
    if (!QCoreApplication::instance())
        return VersionValue(QStringLiteral("FileVersion"), TVersionInfo());
    // The program file is searched for its version tag once per run.
    static const QString version = VersionValue(
        QStringLiteral("FileVersion"), ReadVersionInfo(QCoreApplication::applicationFilePath()));
    return version;
}

FolderSet& Folders() {
    // Built on the first call; every caller, tests included, shares this one instance and may
    // overwrite it.
    static FolderSet folders;
    return folders;
}

QString ShareFolderFor(const QString& aProgramFolder) {
    if (aProgramFolder.isEmpty()) return {};
    const QDir program(aProgramFolder);
    const QString installed = program.absoluteFilePath(QStringLiteral("../share/quillo"));
    // For a program in "/usr/bin/", dirName is "bin" and "/usr/bin/../share/quillo" cleans to
    // "/usr/share/quillo/", which is taken only when that folder exists; otherwise the result is
    // the program folder itself.
    if (program.dirName() == QLatin1String("bin") && QFileInfo(installed).isDir())
        return QDir::cleanPath(installed) + u'/';
    return FixTrailingChar(program.absolutePath(), u'/', true);
}

FolderSet ComputeFolders(const QString& aDocuments, const QString& aPublic,
                         const QString& aCommon) {
    const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString docs = aDocuments.isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                             : aDocuments;
    const QString pub = aPublic.isEmpty() ? generic + QStringLiteral("/Tervia Public") : aPublic;
    const QString common = aCommon.isEmpty() ? generic + QStringLiteral("/Tervia Common") : aCommon;

    FolderSet f;
    f.DocumentsFolder = docs;
    // Without an application object ProgramFolder stays empty, and ShareFolder does too, because
    // ShareFolderFor returns empty for it.
    f.ProgramFolder =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() + u'/' : QString();
    f.ShareFolder = ShareFolderFor(f.ProgramFolder);
    f.AppFolder = docs + QStringLiteral("/Tervia/Apps/") + AppTitle + u'/';
    f.DataFolder = docs + QStringLiteral("/Tervia/") + AppTitle;
    f.MessFolder = f.DataFolder + QStringLiteral("/Mess");
    f.EmailFolder = f.DataFolder + QStringLiteral("/Email");
    f.DataManagerFolder = docs + QStringLiteral("/Tervia/Data Manager");
    f.PublicFolder = pub + QStringLiteral("/Tervia");
    f.UserStoreFolder = f.PublicFolder + QStringLiteral("/Data Manager");
    f.CommonFolder = common + QStringLiteral("/Tervia");
    f.LocalesFolder = f.CommonFolder + QStringLiteral("/locales");
    f.CepFolder = f.UserStoreFolder + QStringLiteral("/cep");
    f.ControlFolder = f.DataFolder + QStringLiteral("/FControle");
    f.FotosFolder = f.DataFolder + QStringLiteral("/Fotos");
    return f;
}

namespace {

// The registers hold borrowers' names, addresses and phones, and the settings the mail
// account: folders of the user's alone, also when an earlier run or a copy left them wider.
// aExisted: found there before this run created it, so that a new folder is not reported.
void KeepPrivate(const QString& aFolder, bool aExisted) {
    constexpr QFile::Permissions kOwner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    const QFile::Permissions now = QFile::permissions(aFolder);
    // Nothing is done when no group or other bit is set; otherwise only the owner bits are kept,
    // so rwxr-xr-x becomes rwx------.
    if ((now & ~kOwner) == 0) return;
    if (QFile::setPermissions(aFolder, now & kOwner)) {
        // A folder this run just created is narrowed silently, one found from before is logged,
        // and a failure to narrow is logged in either case.
        if (aExisted)
            ExceptionHandler().set_iLogString(
                QStringLiteral(
                    "Pasta %1 podia ser lida por outros usuários: agora só pelo seu dono")
                    .arg(aFolder));
    } else {
        ExceptionHandler().set_iLogString(
            QStringLiteral("Pasta %1 pode ser lida por outros usuários e não foi possível "
                           "restringi-la")
                .arg(aFolder));
    }
}

}  // namespace

bool SetUpFolders(const QString& aDocuments, const QString& aPublic, const QString& aCommon,
                  QString* aFailed) {
    FolderSet& f = Folders();
    f = ComputeFolders(aDocuments, aPublic, aCommon);
    const QStringList privateFolders{FixTrailingChar(f.AppFolder, u'/', false),
                                     FixTrailingChar(f.DataFolder, u'/', false)};
    QList<bool> existed;
    // Existence is read before the loop below creates the folders, so that KeepPrivate can tell a
    // new folder from one an earlier run left.
    for (const QString& folder : privateFolders) existed << QFileInfo(folder).isDir();
    for (const QString& folder : {f.AppFolder, f.DataFolder, f.MessFolder, f.EmailFolder,
                                  f.DataManagerFolder, f.PublicFolder, f.UserStoreFolder,
                                  f.CommonFolder, f.LocalesFolder, f.CepFolder, f.ControlFolder}) {
        // Each folder goes to ForceFolders without its trailing slash. The first failure ends the
        // set-up with permissions untouched, while Folders() already holds the new paths.
        if (!ForceFolders(FixTrailingChar(folder, u'/', false))) {
            if (aFailed) *aFailed = folder;
            return false;
        }
    }
    for (qsizetype i = 0; i < privateFolders.size(); ++i)
        KeepPrivate(privateFolders.at(i), existed.at(i));
    return true;
}

QString DataFolderFor(const QString& aDocumentsFolder, const QString& aStored) {
    if (!aStored.isEmpty() && QFileInfo(aStored).isDir())
        return FixTrailingChar(aStored, u'/', false);
    return aDocumentsFolder + QStringLiteral("/Tervia/") + AppTitle;
}

QString StoredDataFolder(const FolderSet& aFolders) {
    // AppFolder already ends in "/", so the file name is joined directly; a missing file or key
    // reads as an empty string and yields the default folder.
    const QSettings ini(aFolders.AppFolder + QStringLiteral("BasicConfig.ini"),
                        QSettings::IniFormat);
    return DataFolderFor(aFolders.DocumentsFolder,
                         ini.value(QStringLiteral("BasicConfig/DocPath")).toString());
}

}  // namespace quillo
