// TCepManager, the postal-code (CEP) directory: finds the address of a code, or the codes of a
// street, in the per-state data files of the CEP folder.
#pragma once

#include "RecordTypes.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using TOnFindByCEP = std::function<void(const QString& aLine)>;
using TOnFindByLogra = TOnFindByCEP;
using TOnCEPSearch = std::function<void(int aIndex, int aMax)>;

namespace quillo {

// Reads a data file of the directory (Windows-1252, one record a line); a file that
// cannot be read is logged and gives no lines.
QStringList ReadCepFile(const QString& aFileName);
// Field n of a data line, with every apostrophe removed.
QString CepField(const QString& aLine, int aN);

}  // namespace quillo

// One state's code file: lines sorted by code, searched by halving.
class TCepFile {
  public:
    TCepFile(const QString& aPath, const QString& aUF);
    const QString& p_FileName() const { return FFileName; }
    const QStringList& content() const { return FContent; }
    const QString& p_Line() const { return FLine; }
    TFindRes p_FindRes() const { return FFindRes; }
    void set_p_OnFind(TOnFindByCEP a) { FOnFind = std::move(a); }
    void set_p_OnSearch(TOnCEPSearch a) { FOnSearch = std::move(a); }
    void findByCEP(const QString& aCEP);

  private:
    QString FFileName, FFilePath;
    QStringList FContent;
    QString FLine;
    TOnFindByCEP FOnFind;
    TOnCEPSearch FOnSearch;
    TFindRes FFindRes = frNone;
};

// One state's street file: searched line by line; the search can be paused and stopped
// through p_StatusPlay from the handlers or the window's messages.
class TRuaFile {
  public:
    TRuaFile(const QString& aPath, const QString& aUF);
    const QString& p_FileName() const { return FFileName; }
    const QStringList& content() const { return FContent; }
    TFindRes p_FindRes() const { return FFindRes; }
    TPlayStatus p_StatusPlay() const { return FStatus; }
    void set_p_StatusPlay(TPlayStatus a) { FStatus = a; }
    void set_p_OnFind(TOnFindByLogra a) { FOnFind = std::move(a); }
    void set_p_OnSearch(TOnCEPSearch a) { FOnSearch = std::move(a); }
    // Lets the window run its messages between lines (and while paused).
    void set_p_ProcessMessages(std::function<void()> a) { FProcessMessages = std::move(a); }
    void findByLogra(const QString& aRua);

  private:
    QString FFileName, FFilePath;
    QStringList FContent;
    TOnFindByLogra FOnFind;
    TOnCEPSearch FOnSearch;
    std::function<void()> FProcessMessages;
    TFindRes FFindRes = frNone;
    std::atomic<TPlayStatus> FStatus{plNone};
};

// The pair of files of one state, each read when first needed.
class TCEPFileX {
  public:
    TCEPFileX(const QString& aPath, const QString& aUF) : FFilePath(aPath), FUF(aUF) {}
    const QString& p_UF() const { return FUF; }
    TCepFile* p_CEP() const { return FCep.get(); }
    TRuaFile* p_Rua() const { return FRua.get(); }
    bool p_CEPLoaded() const { return FCep != nullptr; }
    bool p_RUALoaded() const { return FRua != nullptr; }
    void loadCEP();
    void loadRua();

  private:
    QString FFilePath, FUF;
    std::unique_ptr<TCepFile> FCep;
    std::unique_ptr<TRuaFile> FRua;
};

// The postal-code directory over the data files of the CEP folder.
class TCepManager {
  public:
    explicit TCepManager(const QString& aPath);
    TCepManager(const TCepManager&) = delete;
    TCepManager& operator=(const TCepManager&) = delete;

    TCEPFileX* p_CepFileX() const { return FCepFile; }
    int p_CepFileCount() const { return int(FCepFiles.size()); }
    const QString& p_UF() const { return FCepUF; }
    const QString& p_UFExt() const { return FCepUFExt; }
    TFindRes p_FindRes() const { return FFindRes; }

    void setUFbyCEP(const QString& aCEP);
    void setUFByLogra(const QString& aUF);
    void findByCEP(const QString& aCEP);
    void findByRua(const QString& aRua);

  private:
    void openState(const QString& aUF);

    QString FFilePath;
    QStringList FCepIndex, FCepUnicoIndex, FUFs;
    std::vector<std::unique_ptr<TCEPFileX>> FCepFiles;
    TCEPFileX* FCepFile = nullptr;
    int FCepFileIndex = -1;
    QString FCepUF;
    QString FCepUFExt;
    TFindRes FFindRes = frNone;
};
