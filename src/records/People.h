// TPessFile, the people register: each person the user lends to or borrows from, with photo,
// addresses and contacts, kept in a ".pess" document and found by name and alias.
#pragma once

#include "Document.h"
#include "RecordList.h"
#include "RecordTypes.h"
#include "SharedFolder.h"

#include <QCollator>
#include <QHash>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

// One contact of a person; its type identifies it within the person.
class TPessFContato {
  public:
    const QString& p_Tipo() const { return FTipo; }
    void set_p_Tipo(const QString& a) {
        const QString old = std::exchange(FTipo, a);
        if (FOnKeyChange) FOnKeyChange(old);
    }
    const QString& p_ID() const { return FID; }
    void set_p_ID(const QString& a) { FID = a; }
    QStringList& p_Obs() { return FObs; }
    const QStringList& p_Obs() const { return FObs; }
    bool p_Deleted() const { return FDel; }
    void Clear();
    void Delete(bool aDel) { FDel = aDel; }
    // The person's hook for a changed type (the old type).
    void watchKey(KeyChange a) { FOnKeyChange = std::move(a); }

  private:
    KeyChange FOnKeyChange;
    QString FTipo, FID;
    QStringList FObs;
    bool FDel = false;
};

// One address of a person; its kind ("Casa", "Trabalho"...) identifies it within the person.
class TPessEnder {
  public:
    const QString& p_EnderDe() const { return FEnderDe; }
    void set_p_EnderDe(const QString& a) {
        const QString old = std::exchange(FEnderDe, a);
        if (FOnKeyChange) FOnKeyChange(old);
    }
    const QString& p_Tipo() const { return FTipo; }
    void set_p_Tipo(const QString& a) { FTipo = a; }
    const QString& p_Rua() const { return FRua; }
    void set_p_Rua(const QString& a) { FRua = a; }
    const QString& p_Num() const { return FNum; }
    void set_p_Num(const QString& a) { FNum = a; }
    const QString& p_Bairro() const { return FBairro; }
    void set_p_Bairro(const QString& a) { FBairro = a; }
    const QString& p_Cidade() const { return FCidade; }
    void set_p_Cidade(const QString& a) { FCidade = a; }
    const QString& p_FUF() const { return FUF; }
    void set_p_FUF(const QString& a) { FUF = a; }
    const QString& p_UFExt() const { return FUFExt; }
    void set_p_UFExt(const QString& a) { FUFExt = a; }
    const QString& p_CEP() const { return FCEP; }
    void set_p_CEP(const QString& a) { FCEP = a; }
    bool p_deleted() const { return FDel; }
    void Clear();
    void Delete(bool aDel) { FDel = aDel; }
    // The person's hook for a changed kind (the old kind).
    void watchKey(KeyChange a) { FOnKeyChange = std::move(a); }

  private:
    KeyChange FOnKeyChange;
    QString FEnderDe, FTipo, FRua, FNum, FBairro, FCidade, FUF, FUFExt, FCEP;
    bool FDel = false;
};

// One person, with addresses and contacts, each list with a cursor.
class TPessData {
  public:
    TPessData() = default;
    TPessData(const TPessData&) = delete;
    TPessData& operator=(const TPessData&) = delete;

    const QString& p_Nome() const { return FNome; }
    void set_p_Nome(const QString& a) {
        const QString old = std::exchange(FNome, a);
        if (FOnKeyChange) FOnKeyChange(old, FApelido);
    }
    const QString& p_Apelido() const { return FApelido; }
    void set_p_Apelido(const QString& a) {
        const QString old = std::exchange(FApelido, a);
        if (FOnKeyChange) FOnKeyChange(FNome, old);
    }
    const QString& p_DataNasc() const { return FDataNasc; }
    void set_p_DataNasc(const QString& a) { FDataNasc = a; }
    const QString& p_Foto() const { return FFoto; }
    void set_p_Foto(const QString& a) { FFoto = a; }
    const QString& p_Sexo() const { return FSexo; }
    void set_p_Sexo(const QString& a) { FSexo = a; }
    const QString& p_Cat() const { return FCat; }
    void set_p_Cat(const QString& a) { FCat = a; }
    const QString& p_Email() const { return FEmail; }
    void set_p_Email(const QString& a) { FEmail = a; }
    bool p_Deleted() const { return FDel; }
    void Delete(bool aDel) { FDel = aDel; }

    const std::vector<std::unique_ptr<TPessFContato>>& contatos() const {
        return FContatos.items();
    }
    TPessFContato* p_ContatoAtu() const { return FContatos.current(); }
    int p_ContatoIndex() const { return FContatos.index(); }
    int p_ContatoCount() const { return FContatos.size(); }
    const std::vector<std::unique_ptr<TPessEnder>>& enders() const { return FEnders.items(); }
    TPessEnder* p_EnderAtu() const { return FEnders.current(); }
    int p_EnderIndex() const { return FEnders.index(); }
    int p_EnderCount() const { return FEnders.size(); }

    void EnderInsert(const QString& aEnderDe);
    int EnderFind(const QString& aEnderDe);
    int EnderFind(int aIndex);
    void EnderRemove(const QString& aEnderDe, bool aDel);
    void EnderUpdate() {}
    void ContatoInsert(const QString& aNome);
    int ContatoFind(const QString& aNome);
    int ContatoFind(int aIndex);
    void ContatoRemove(const QString& aNome, bool aDel);
    void ContatoUpdate() {}
    // The register's hook for a changed name or alias (old name, old alias).
    void watchKey(KeyPairChange a) { FOnKeyChange = std::move(a); }

  private:
    KeyPairChange FOnKeyChange;
    QString FNome, FApelido, FDataNasc, FFoto, FSexo, FCat, FEmail;
    RecordList<TPessFContato> FContatos;
    RecordList<TPessEnder> FEnders;
    KeyIndex FContatoByTipo;  // upper-cased type
    KeyIndex FEnderByKind;    // upper-cased address kind
    bool FDel = false;
};

using TOnFindByCat = std::function<void(const QString& aLine)>;

// The people registry, backed by "<name>.pess". A person is identified by name and alias,
// both ignoring case; the sorted name list (name, TAB, alias) decides what is saved.
class TPessFile {
  public:
    TPessFile(const QString& aPath, const QString& aFileName);
    TPessFile(const TPessFile&) = delete;
    TPessFile& operator=(const TPessFile&) = delete;

    const QString& p_FileName() const { return FFileName; }
    bool p_Modified() const { return FModified; }
    TPessData* p_Pessoa() const { return FPessoas.current(); }
    int p_PessIndex() const { return FPessoas.index(); }
    int p_PessCount() const { return FPessoas.size(); }
    const std::vector<std::unique_ptr<TPessData>>& pessoas() const { return FPessoas.items(); }
    TPessData* p_ME() const { return FME; }
    TPessData* p_PQuem() const { return FPQuem; }
    TPessData* p_DeQuem() const { return FDQuem; }
    const QStringList& p_Names() const { return FPessNames; }
    void set_p_onPessSave(TOnPessSave a) { FOnPessSave = std::move(a); }
    void set_p_onFindByCat(TOnFindByCat a) { FOnFindByCat = std::move(a); }
    // Lets the window repaint between people while saving.
    void set_p_ProcessMessages(std::function<void()> a) { FProcessMessages = std::move(a); }

    void pessInsert(const QString& aNome, const QString& aApelido);
    int pessFind(const QString& aNome, const QString& aApelido);
    int pessFind(const QString& aApelido);
    int pessFindME(const QString& aApelido);
    int pessFindPQuem(const QString& aApelido);
    int pessFindPQuem(const QString& aNome, const QString& aApelido);
    int pessFindDQuem(const QString& aApelido);
    void PessFindByCat(const QString& aCat);
    void pessRemove(const QString& aNome, const QString& aApelido, bool aDel);
    // Takes the person out of the register for good: no lookup, listing or save finds it
    // again (the named cursors that pointed at it are cleared). False when no person has
    // this identity.
    bool pessDelete(const QString& aNome, const QString& aApelido);
    void pessUpdate() {}
    void GetAdress(int aIndex);
    void GetContato(int aIndex);
    void includeNameOnPessNames(const QString& aName, const QString& aAlias);
    void removeNameFromPessNames(const QString& aName, const QString& aAlias);
    bool save();

    // What a save compares with another writer's version: the person as lines a person reads.
    static QStringList FieldsOf(const TPessData& aPessoa);
    static QString KeyOf(const QString& aNome, const QString& aApelido);
    quillo::TRecordDigests digests();
    const TPessData* byKey(const QString& aKey) const;
    // Makes this register's person aKey the one aFrom holds (added when missing here).
    void takeFrom(const TPessFile& aFrom, const QString& aKey);
    // Another writer replaced the file since this register read or wrote it.
    bool changedOnDisk() const;
    void reload();
    QString fileName() const { return FFile->FileName(); }

  private:
    void load();
    void writeRecord(TIniManager& aDoc, const QString& aLine, const TPessData& aPessoa);
    void mergeFromDisk();
    int indexOfIdentity(const QString& aNome, const QString& aApelido) const;
    int indexOfAlias(const QString& aApelido) const;
    // Appends a person without touching the name list.
    void appendPerson(const QString& aNome, const QString& aApelido);
    // Keeps the person at aPos indexed through renames.
    void watch(int aPos);
    void sortNames();

    QString FFileName, FFilePath;
    std::unique_ptr<TIniManager> FFile;
    bool FModified = false;
    RecordList<TPessData> FPessoas;
    TPessData *FME = nullptr, *FPQuem = nullptr, *FDQuem = nullptr;
    QStringList FPessNames;
    QCollator FCollator;
    TOnPessSave FOnPessSave;
    TOnFindByCat FOnFindByCat;
    std::function<void()> FProcessMessages;
    KeyIndex FByIdentity;          // upper name, TAB, upper alias
    KeyIndex FByAlias;             // upper alias
    quillo::TFileStamp FStamp;     // the file as this register last read or wrote it
    quillo::TRecordDigests FBase;  // its people then
};
