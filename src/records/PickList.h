// A short pick list the user maintains (thing types, contact types, address kinds, person
// categories), kept in a text file of the data folder, with entries that cannot go away.
#pragma once

#include <QString>
#include <QStringList>

class TPickList {
  public:
    // aFile is the list's file; aDefaults are the entries used when it is missing, and the
    // only ones that can never be deleted.
    TPickList(QString aFile, QStringList aDefaults);

    // The file's lines when it exists, the defaults otherwise.
    void load();
    // Appends aText unless it is empty or an entry equal to it ignoring case is there
    // already (blanks count: the text is not trimmed). True when appended.
    bool add(const QString& aText);
    // Removes the entry at aIndex unless it equals one of the defaults exactly. True when
    // removed.
    bool removeAt(int aIndex);
    bool isDefault(const QString& aEntry) const { return FDefaults.contains(aEntry); }
    // Writes the entries, one per line; the old file stays whole when writing fails.
    bool save(QString* aError = nullptr) const;

    const QStringList& entries() const { return FEntries; }
    const QStringList& defaults() const { return FDefaults; }
    const QString& file() const { return FFile; }

  private:
    QString FFile;
    QStringList FDefaults;
    QStringList FEntries;
};

namespace quillo {

// The lines of a pick-list file; aFallback when the file is missing or unreadable.
QStringList ReadPickList(const QString& aFile, const QStringList& aFallback);

}  // namespace quillo
