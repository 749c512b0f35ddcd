/*
 * Declares a thing record with plain getters and setters, and the register that owns the things
 * through RecordList and reads and writes them through a TIniManager. The register finds things
 * through two hash indexes that store positions in FCoisas: one keyed by upper-cased
 * identification and type together, the other by upper-cased identification alone, listing all its
 * positions in ascending order. The current thing and its index are those RecordList reports.
 */
#pragma once

#include "RecordList.h"
#include "UDefs.h"
#include "uManager.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

// One thing the user owns and may lend.
class TCoisa {
public:
    const QString& p_Tipo() const { return FTipo; }
    // Only assigns the value. Nothing in this class updates the register's FByIdentity or FByID
    // keys when a thing's type changes.
    void set_p_Tipo(const QString& a) { FTipo = a; }
    const QString& p_ID() const { return FID; }
    // Only assigns the value, so the register's identification index keeps the old key.
    void set_p_ID(const QString& a) { FID = a; }
    // These non-const accessors return references that callers edit in place.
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
    // Only sets a flag. The thing stays in the list and keeps its positions in both indexes.
    void Delete(bool aDel) { FDeleted = aDel; }

private:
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
    explicit TCoisaManager(const QString& aPath);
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
    bool save();

private:
    void load();

    QString FPath;
    // Owns the things. The positions stored in both hashes are indexes into this list, so they
    // stay valid only while its order does not change.
    RecordList<TCoisa> FCoisas;
    TOnSave FOnSave;
    std::unique_ptr<TIniManager> FManager;
    // identity (upper-cased identification, TAB, upper-cased type) -> position
    QHash<QString, int> FByIdentity;
    // upper-cased identification -> positions in ascending order
    QHash<QString, std::vector<int>> FByID;
};
