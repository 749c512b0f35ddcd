// What the whole run shares: the folders where settings, registers and pictures live, the program's
// version, and the flags that background work reads.
#pragma once

#include <QString>

#include <atomic>

namespace quillo {

// The folder set of the program. Paths are kept with a trailing "/" where the folder is
// joined with file names (AppFolder, ProgramFolder), as the stored paths always were.
struct FolderSet {
    QString DocumentsFolder;    // {Documents}
    QString ProgramFolder;      // the executable's folder; never created
    QString ShareFolder;        // what ships with the program (help, postal codes, phrases)
    QString AppFolder;          // {Documents}/Tervia/Apps/{AppTitle}/ : settings and the log
    QString DataFolder;         // {Documents}/Tervia, then {Documents}/Tervia/{AppTitle}
    QString MessFolder;         // {Documents}/Tervia/{AppTitle}/Mess
    QString EmailFolder;        // {Documents}/Tervia/{AppTitle}/Email
    QString DataManagerFolder;  // {Documents}/Tervia/Data Manager
    QString PublicFolder;       // {Public}/Tervia
    QString UserStoreFolder;    // {Public}/Tervia/Data Manager
    QString CommonFolder;       // {Common}/Tervia
    QString LocalesFolder;      // {Common}/Tervia/locales
    QString CepFolder;          // UserStoreFolder/cep
    QString ControlFolder;      // {Documents}/Tervia/{AppTitle}/FControle
    QString FotosFolder;        // DataFolder/Fotos: pictures of things and people
};

// Where the program's shipped data is for a program in aProgramFolder: "{prefix}/share/quillo/"
// when it runs installed in "{prefix}/bin", else the program's own folder (a build tree keeps
// the data beside the programs). With a trailing "/"; empty for an empty aProgramFolder.
QString ShareFolderFor(const QString& aProgramFolder);

// The folders of the run. Filled by SetUpFolders; tests point them at temporary folders.
FolderSet& Folders();

// The folder set for the three roots ({Documents}, {Public Documents} and {Common Files});
// empty roots take the platform's. Creates nothing.
FolderSet ComputeFolders(const QString& aDocuments = {}, const QString& aPublic = {},
                         const QString& aCommon = {});

// Sets the folders of the run from the three roots and creates those created at start
// (all but ProgramFolder; existing ones are left as they are). Returns false, with the
// folder that failed in aFailed, when one cannot be created.
bool SetUpFolders(const QString& aDocuments = {}, const QString& aPublic = {},
                  const QString& aCommon = {}, QString* aFailed = nullptr);

// Keeps the folders of the run and puts them back when the scope ends, so that a test that
// points them at its temporary folders leaves no dangling path to the next.
class ScopedFolders {
  public:
    ScopedFolders() : FSaved(Folders()) {}
    ~ScopedFolders() { Folders() = FSaved; }
    ScopedFolders(const ScopedFolders&) = delete;
    ScopedFolders& operator=(const ScopedFolders&) = delete;

  private:
    FolderSet FSaved;
};

// The data folder: aStored (the folder the basic settings keep as "DocPath") when it names
// an existing folder, else the program's own under aDocumentsFolder. Without a trailing "/".
QString DataFolderFor(const QString& aDocumentsFolder, const QString& aStored);
// The same for the settings folder's "BasicConfig.ini", read as it is on disk.
QString StoredDataFolder(const FolderSet& aFolders);

// The running program's "FileVersion"; "None" when it has none.
QString FileVersionText();

// Shared flags: written on the main thread, read by background work.
extern std::atomic<bool> Creating;
extern std::atomic<bool> Suspended;
extern std::atomic<bool> Closing;
extern std::atomic<bool> CrashReportShown;
extern std::atomic<bool> SignedIn;

}  // namespace quillo
