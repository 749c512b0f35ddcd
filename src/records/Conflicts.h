// The conflicts register "Conflitos.conflito": each record that this program and another writer
// changed differently since a common reading. The save keeps this program's version in the
// register and the other one here, with when and by which program, until the user chooses.
#pragma once

#include "Document.h"
#include "SharedFolder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace quillo {

struct TConflict {
    QString id;             // the conflict's own name in the register
    QString registro;       // the register's file name ("Emprestimos.empst")
    QString chave;          // the record, as the register names it
    QString quando;         // when the merge kept it, dd/MM/yyyy HH:mm:ss
    QString programa;       // the program that merged
    QString origem;         // where the other version came from: a save, or a sync tool's copy
    QStringList nosso;      // the version the register kept, one "Campo: valor" per line
    QStringList deles;      // the other version
    QStringList documento;  // the other version as a document of the register holding only it
};

class TConflictRegister {
  public:
    explicit TConflictRegister(const QString& aFolder);
    static QString FileNameIn(const QString& aFolder);
    std::vector<TConflict> list() const;
    // Under the folder's lock (taken again when the caller holds it).
    bool add(TConflict aConflict);
    bool remove(const QString& aId);

  private:
    QString FFolder;
};

// A record's fields as lines a person reads: "Campo: valor", and a list as "Campo:" followed by
// its lines, indented.
void AddField(QStringList& aOut, const QString& aName, const QString& aValue);
void AddField(QStringList& aOut, const QString& aName, const QStringList& aLines);

// How one register takes in another writer's records: the register knows its records, the
// merge what to do with each.
struct TMergeSides {
    QString folder;
    QString fileName;  // the register's file, for the log and the conflicts
    QString what;      // "Coisas", "Pessoas"... for the log
    std::function<void(const QString& aKey)> takeTheirs;  // adds it when missing here
    std::function<void(const QString& aKey)> removeOurs;
    std::function<QStringList(const QString& aKey)> oursFields;
    std::function<QStringList(const QString& aKey)> theirsFields;
    std::function<QStringList(const QString& aKey)> theirsDocument;
};
// One record as a document of its register holding only it: what aWrite puts in the document.
template <class Write>
QStringList RecordDocument(const QString& aName, const QString& aExt, Write&& aWrite) {
    TIniManager doc(QString(), QStringList(), aName, aExt);
    aWrite(doc);
    doc.GetBody(aName);
    return doc.p_Body();
}

// Carries out the plan, keeps each conflict in the conflicts register and logs what it did.
void ApplyMerge(const TMergePlan& aPlan, const TMergeSides& aSides);

}  // namespace quillo
