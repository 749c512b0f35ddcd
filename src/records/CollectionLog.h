// The collection log of a loan: per collection date, whether the reminder went out and
// which phone call was logged.
#pragma once

#include "Document.h"
#include "RecordList.h"
#include "SharedFolder.h"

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
    // The day's contacts as they happened (see LoanContacts.h), a line each.
    QStringList& p_Contatos() { return FContatos; }
    const QStringList& p_Contatos() const { return FContatos; }
    // Anything to keep: a mail, a call or a contact line.
    bool hasEvent() const { return FEmailEnviado || FFonemaRegistrado || !FContatos.isEmpty(); }
    // The log's hook for a changed date (the old date).
    void watchKey(KeyChange a) { FOnKeyChange = std::move(a); }

  private:
    KeyChange FOnKeyChange;
    QString FData;
    QString FHora;
    bool FEmailEnviado = false;
    bool FFonemaRegistrado = false;
    TFonema FFonema;
    QStringList FContatos;
};

// When a collection log reads its document: at once, or on first use (a register of many
// loans opens quickly and reads only the logs something looks at).
enum class TLogLoading { Eager, Lazy };

// The collection log of one loan: the document "<identifier>.Cobra" in the data folder
// (the identifier made safe as a file name; inside the document it stays as it is).
class TCobrancaManager {
  public:
    // aPath defaults to the data folder of the run. A lazy log reads its document the first
    // time anything asks it for its entries, its file or to save.
    explicit TCobrancaManager(const QString& aFileName, const QString& aPath = {},
                              TLogLoading aLoading = TLogLoading::Eager);
    // The document of the log of loan aFileName in folder aPath (the data folder when empty).
    static QString DocumentFileNameOf(const QString& aFileName, const QString& aPath = {});
    TCobrancaManager(const TCobrancaManager&) = delete;
    TCobrancaManager& operator=(const TCobrancaManager&) = delete;

    int p_Count() const { return loaded().FCobrancas.size(); }
    TCobranca* p_CobrancaAtu() const { return loaded().FCobrancas.current(); }
    const std::vector<std::unique_ptr<TCobranca>>& cobrancas() const {
        return loaded().FCobrancas.items();
    }
    QString documentFileName() const { return loaded().FManager->FileName(); }
    // Whether the document has been read.
    bool p_Loaded() const { return FManager != nullptr; }
    // Whether saving would write something other than what was read or last saved. A log
    // that was never read has not changed.
    bool p_Modified() const;

    void CobrancaIns(const QString& aData);
    int CobrancaFind(const QString& aData);
    int CobrancaFind(int aIndex);
    void CobrancaUPD() {}
    void CobrancaDel(bool) {}  // entries are never removed
    bool Save();

  private:
    // Reads the document when it has not been read yet.
    const TCobrancaManager& loaded() const;
    void open();
    void load();
    // What Save writes into the document, field by field.
    QStringList savedContent() const;
    // Takes in the entries another writer added since this log was read or saved.
    void mergeFromDisk();

    QString FFileName;
    QString FFolder;
    RecordList<TCobranca> FCobrancas;
    std::unique_ptr<TIniManager> FManager;
    KeyIndex FByDate;
    // Per entry, the header it has in the document (empty when not there): an entry whose
    // date or time changed leaves its old header, or it would come back twice.
    std::vector<QString> FStoredHeaders;
    // savedContent() when the document was read or last saved.
    QStringList FSavedContent;
    quillo::TFileStamp FStamp;  // the file then
};
