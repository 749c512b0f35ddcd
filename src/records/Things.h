// TCoisaManager, the things register "Coisas.coisa": each thing the user owns and may lend, with
// its parts, condition, photos and video.
#pragma once

#include "Document.h"
#include "RecordList.h"
#include "RecordTypes.h"
#include "SharedFolder.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

// One thing the user owns and may lend.
class TCoisa {
  public:
    const QString& p_Tipo() const { return FTipo; }
    void set_p_Tipo(const QString& a) {
        const QString old = std::exchange(FTipo, a);
        if (FOnKeyChange) FOnKeyChange(FID, old);
    }
    const QString& p_ID() const { return FID; }
    void set_p_ID(const QString& a) {
        const QString old = std::exchange(FID, a);
        if (FOnKeyChange) FOnKeyChange(old, FTipo);
    }
    QStringList& p_Itens() { return FItens; }
    QStringList& p_Estado() { return FEstado; }
    QStringList& p_Fotos() { return FFotos; }
    const QStringList& p_Itens() const { return FItens; }
    const QStringList& p_Estado() const { return FEstado; }
    const QStringList& p_Fotos() const { return FFotos; }
    const QString& p_Video() const { return FVideo; }
    void set_p_Video(const QString& a) { FVideo = a; }
    bool p_Deleted() const { return FDeleted; }
    bool p_Emprestado() const { return FEmprestado; }
    void set_p_Emprestado(bool a) { FEmprestado = a; }
    void Delete(bool aDel) { FDeleted = aDel; }
    // The register's hook for a changed identification or type (old identification, old type).
    void watchKey(KeyPairChange a) { FOnKeyChange = std::move(a); }

  private:
    KeyPairChange FOnKeyChange;
    QString FTipo;
    QString FID;
    QStringList FItens;
    QStringList FEstado;
    QStringList FFotos;
    QString FVideo;
    bool FDeleted = false;
    bool FEmprestado = false;
};

// The things registry, backed by "Coisas.coisa". A thing is identified by its
// identification and type, both ignoring case.
class TCoisaManager {
  public:
    // aFileName: the register's name without ".coisa" (a sync tool's copy has another).
    explicit TCoisaManager(const QString& aPath,
                           const QString& aFileName = QStringLiteral("Coisas"));
    TCoisaManager(const TCoisaManager&) = delete;
    TCoisaManager& operator=(const TCoisaManager&) = delete;

    const std::vector<std::unique_ptr<TCoisa>>& p_coisas() const { return FCoisas.items(); }
    TCoisa* p_coisaAtu() const { return FCoisas.current(); }
    int p_Index() const { return FCoisas.index(); }
    int p_Count() const { return FCoisas.size(); }
    const TOnSave& p_OnSave() const { return FOnSave; }
    void set_p_OnSave(TOnSave a) { FOnSave = std::move(a); }

    void coisaIns(const QString& aID, const QString& aTipo);
    int coisaFind(const QString& aID, const QString& aTipo);
    int coisaFind(int aIndex);
    int coisaFindNext(const QString& aID);
    void coisaUpdate(const QString& aID, const QString& aTipo);
    void coisaDelete(const QString& aID, const QString& aTipo, bool aDel);
    // Takes the thing out of the register for good: the next save leaves it out. False when
    // there is no such thing. No thing is current afterwards.
    bool coisaRemove(const QString& aID, const QString& aTipo);
    bool save();

    // What a save compares with another writer's version: the thing as lines a person reads.
    static QStringList FieldsOf(const TCoisa& aCoisa);
    static QString KeyOf(const TCoisa& aCoisa);
    quillo::TRecordDigests digests() const;
    const TCoisa* byKey(const QString& aKey) const;
    // Makes this register's thing aKey the one aFrom holds (added when missing here).
    void takeFrom(const TCoisaManager& aFrom, const QString& aKey);
    // Another writer replaced the file since this register read or wrote it.
    bool changedOnDisk() const;
    void reload();
    QString fileName() const { return FManager->FileName(); }

  private:
    void load();
    // Indexes the thing at aPos and keeps it indexed through renames.
    void index(int aPos);
    static void writeRecord(TIniManager& aDoc, const TCoisa& aCoisa);
    void mergeFromDisk();

    QString FPath;
    QString FFileName;
    RecordList<TCoisa> FCoisas;
    TOnSave FOnSave;
    std::unique_ptr<TIniManager> FManager;
    KeyIndex FByIdentity;          // upper-cased identification, TAB, upper-cased type
    KeyIndex FByID;                // upper-cased identification
    quillo::TFileStamp FStamp;     // the file as this register last read or wrote it
    quillo::TRecordDigests FBase;  // its things then
};
