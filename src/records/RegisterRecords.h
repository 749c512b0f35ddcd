// The records of a register, whichever it is, as the conflicts window compares and chooses them:
// the program's own register, a sync tool's conflict copy beside it, or the other version a
// merge kept aside.
#pragma once

#include "SharedFolder.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class Registers;

namespace quillo {

enum class TRegisterKind { Loans, Things, People, Messages };

// The register a file holds, by its extension.
std::optional<TRegisterKind> RegisterKindOfFile(const QString& aFileName);

class TRecordSet {
  public:
    virtual ~TRecordSet() = default;
    virtual TRegisterKind kind() const = 0;
    virtual TRecordDigests digests() = 0;
    // What the user calls the record ("Livro A, com Ana").
    virtual QString title(const QString& aKey) = 0;
    // The record as lines a person reads; empty when there is no such record.
    virtual QStringList fields(const QString& aKey) = 0;
    // Makes this set's record aKey the one aFrom (of the same kind) holds.
    virtual void take(TRecordSet& aFrom, const QString& aKey) = 0;
    // Loans only: adds aFrom's record as a record of its own beside this set's.
    virtual bool keepsBoth() const { return false; }
    virtual void addBoth(TRecordSet& aFrom, const QString& aKey);
    virtual bool save() = 0;
};

// The register of this kind that the program holds (not owned).
std::unique_ptr<TRecordSet> LiveRecordSet(Registers& aRegisters, TRegisterKind aKind);
// A register read from aFolder/aFileName (its extension included).
std::unique_ptr<TRecordSet> FileRecordSet(const QString& aFolder, const QString& aFileName);

// A copy a sync tool (Syncthing, Nextcloud, Dropbox) left beside a register when both
// computers changed it.
struct TConflictCopy {
    QString fileName;      // the copy, in the folder
    QString registerFile;  // the register it is a copy of ("Emprestimos.empst")
    TRegisterKind kind;
};
std::vector<TConflictCopy> FindConflictCopies(const QString& aFolder);

// A record that differs between two versions of a register.
struct TRecordDifference {
    QString key;
    QString title;
    QStringList ours;    // empty: not in ours
    QStringList theirs;  // empty: not in theirs
};
std::vector<TRecordDifference> Differences(TRecordSet& aOurs, TRecordSet& aTheirs);

}  // namespace quillo
