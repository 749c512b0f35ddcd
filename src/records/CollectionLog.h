#pragma once

#include "Document.h"
#include "RecordList.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The note of one phone call made to collect a loan.
class TFonema {
  public:
    const QString& p_Fone() const { return FFone; }
    void set_p_Fone(const QString& a) { FFone = a; }
    QStringList& p_Obs() { return FOBS; }
    const QStringList& p_Obs() const { return FOBS; }
    bool p_Deleted() const { return FDelete; }
    void Delete(bool aDel) { FDelete = aDel; }

  private:
    QString FFone;
    QStringList FOBS;
    QString FData;  // never filled nor stored, as in the documents
    QString FHora;
    bool FDelete = false;
};

// One collection date of a loan: whether the reminder went out, whether a call was logged.
class TCobranca {
  public:
    const QString& p_Data() const { return FData; }
    void set_p_Data(const QString& a) {
        const QString old = std::exchange(FData, a);
        if (FOnKeyChange) FOnKeyChange(old);
    }
    const QString& p_Hora() const { return FHora; }
    void set_p_Hora(const QString& a) { FHora = a; }
    bool p_EmailEnviado() const { return FEmailEnviado; }
    void set_p_EmailEnviado(bool a) { FEmailEnviado = a; }
    bool p_FonemaRegistrado() const { return FFonemaRegistrado; }
    void set_p_FonemaRegistrado(bool a) { FFonemaRegistrado = a; }
    TFonema& p_Fonema() { return FFonema; }
    const TFonema& p_Fonema() const { return FFonema; }
    // The log's hook for a changed date (the old date).
    void watchKey(KeyChange a) { FOnKeyChange = std::move(a); }

  private:
    KeyChange FOnKeyChange;
    QString FData;
    QString FHora;
    bool FEmailEnviado = false;
    bool FFonemaRegistrado = false;
    TFonema FFonema;
};

// The collection log of one loan: the document "<identifier>.Cobra" in the data folder
// (the identifier made safe as a file name; inside the document it stays as it is).
class TCobrancaManager {
  public:
    // aPath defaults to the data folder of the run.
    explicit TCobrancaManager(const QString& aFileName, const QString& aPath = {});
    // The document of the log of loan aFileName in folder aPath (the data folder when empty).
    static QString DocumentFileNameOf(const QString& aFileName, const QString& aPath = {});
    TCobrancaManager(const TCobrancaManager&) = delete;
    TCobrancaManager& operator=(const TCobrancaManager&) = delete;

    int p_Count() const { return FCobrancas.size(); }
    TCobranca* p_CobrancaAtu() const { return FCobrancas.current(); }
    const std::vector<std::unique_ptr<TCobranca>>& cobrancas() const { return FCobrancas.items(); }
    QString documentFileName() const { return FManager->FileName(); }

    void CobrancaIns(const QString& aData);
    int CobrancaFind(const QString& aData);
    int CobrancaFind(int aIndex);
    void CobrancaUPD() {}
    void CobrancaDel(bool) {}  // entries are never removed
    bool Save();

  private:
    void load();

    QString FFileName;
    RecordList<TCobranca> FCobrancas;
    std::unique_ptr<TIniManager> FManager;
    KeyIndex FByDate;
    // Per entry, the header it has in the document (empty when not there): an entry whose
    // date or time changed leaves its old header, or it would come back twice.
    std::vector<QString> FStoredHeaders;
};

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

  private:
    void load();

    QString FFIleName;
    QString FPath;
    RecordList<TRecado> FRecados;
    TOnSendMail FOnSendMail;
    TOnFindAll FOnFindAll;
    std::unique_ptr<TIniManager> FManager;
    KeyIndex FByTitle;  // upper-cased title
};
