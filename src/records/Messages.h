// The messages register: notes the user records for somebody, from somebody, with a
// priority, kept in "Recado Manager.Recado".
#pragma once

#include "Document.h"
#include "RecordList.h"
#include "SharedFolder.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

enum TRecadoTipoIns { riCadastro, riSimples, riMisto, riNone };

// A message the user records for somebody, from somebody, with a priority.
class TRecado {
  public:
    const QString& p_Title() const { return FTitle; }
    void set_p_Title(const QString& a) {
        const QString old = std::exchange(FTitle, a);
        if (FOnKeyChange) FOnKeyChange(old);
    }
    const QString& p_PQuem() const { return FPQuem; }
    void set_p_PQuem(const QString& a) { FPQuem = a; }
    const QString& p_DeQuem() const { return FDeQuem; }
    void set_p_DeQuem(const QString& a) { FDeQuem = a; }
    const QString& p_email() const { return FEmail; }
    void set_p_email(const QString& a) { FEmail = a; }
    const QString& p_priority() const { return FPrioridade; }
    void set_p_priority(const QString& a) { FPrioridade = a; }
    const QString& p_DataCad() const { return FDataCad; }
    void set_p_DataCad(const QString& a) { FDataCad = a; }
    const QString& p_HoraCad() const { return FHoraCad; }
    void set_p_HoraCad(const QString& a) { FHoraCad = a; }
    bool p_Lido() const { return FLido; }
    TRecadoTipoIns p_DoCadastro() const { return FDoCadastro; }
    void set_p_DoCadastro(TRecadoTipoIns a) { FDoCadastro = a; }
    QStringList& p_Recado() { return FRecado; }
    const QStringList& p_Recado() const { return FRecado; }
    bool p_Deleted() const { return FDeleted; }
    void Delete(bool aDel) { FDeleted = aDel; }
    void Lido(bool aLido) { FLido = aLido; }
    // The register's hook for a changed title (the old title).
    void watchKey(KeyChange a) { FOnKeyChange = std::move(a); }

  private:
    KeyChange FOnKeyChange;
    QString FTitle, FPQuem, FDeQuem, FEmail, FPrioridade, FDataCad, FHoraCad;
    bool FLido = false;
    TRecadoTipoIns FDoCadastro = riNone;
    QStringList FRecado;
    bool FDeleted = false;
};

using TOnSendMail = std::function<void(const QString& aTitle)>;
using TOnFindAll = std::function<void()>;

// The messages registry, backed by "<name>.Recado"; a message is identified by its title,
// ignoring case.
class TRecadoManager {
  public:
    // aPath defaults to the data folder of the run.
    explicit TRecadoManager(const QString& aFileName, const QString& aPath = {});
    TRecadoManager(const TRecadoManager&) = delete;
    TRecadoManager& operator=(const TRecadoManager&) = delete;

    TRecado* p_RecadoAtu() const { return FRecados.current(); }
    int p_Count() const { return FRecados.size(); }
    const std::vector<std::unique_ptr<TRecado>>& recados() const { return FRecados.items(); }
    void set_p_OnSendMail(TOnSendMail a) { FOnSendMail = std::move(a); }
    void set_p_OnFindAll(TOnFindAll a) { FOnFindAll = std::move(a); }

    void RecadoIns(const QString& aTitle);
    int RecadoFind(const QString& aTitle);
    void RecadoUpdate() {}
    void RecadoRead(const QString& aTitle);
    void RecadoDelete(const QString& aTitle, bool aDel);
    void RecadoSendMail(const QString& aTitle);
    void RecadoFindAll();
    void Clear();
    bool Save(bool aLidos);
    void reload();

    // What a save compares with another writer's version: the message as lines a person reads.
    static QStringList FieldsOf(const TRecado& aRecado);
    const TRecado* byKey(const QString& aKey) const;
    // The messages a save with aLidos writes.
    quillo::TRecordDigests digests(bool aLidos = true) const;
    // Makes this register's message aKey the one aFrom holds (added when missing here).
    void takeFrom(const TRecadoManager& aFrom, const QString& aKey);
    // Another writer replaced the file since this register read or wrote it.
    bool changedOnDisk() const;
    QString fileName() const { return FManager->FileName(); }

  private:
    void load();
    static void writeRecord(TIniManager& aDoc, const TRecado& aRecado);
    void mergeFromDisk(bool aLidos);

    QString FFIleName;
    QString FPath;
    RecordList<TRecado> FRecados;
    TOnSendMail FOnSendMail;
    TOnFindAll FOnFindAll;
    std::unique_ptr<TIniManager> FManager;
    KeyIndex FByTitle;             // upper-cased title
    quillo::TFileStamp FStamp;     // the file as this register last read or wrote it
    quillo::TRecordDigests FBase;  // its messages then
};
