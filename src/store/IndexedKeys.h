// IndexedKeys, the keys of a header or the own keys of a section: owned, in insertion order, and
// indexed by name.
#pragma once

#include "DocumentKey.h"
#include "NameIndex.h"

#include <memory>
#include <vector>

using TIniKeys = std::vector<std::unique_ptr<TIniKey>>;

// A key renamed through its p_Nome is found under its new name.
class IndexedKeys {
  public:
    IndexedKeys() = default;
    IndexedKeys(const IndexedKeys&) = delete;  // the keys point back at FRenamed
    IndexedKeys& operator=(const IndexedKeys&) = delete;

    const TIniKeys& all() const { return FKeys; }
    bool empty() const { return FKeys.empty(); }
    int size() const { return int(FKeys.size()); }
    TIniKey* at(int aIndex) const { return FKeys[size_t(aIndex)].get(); }

    int first(QStringView aNome);
    int last(QStringView aNome);
    TIniKey* append(const QString& aNome, TKeyType aTipo);
    // The owner's flag that its text changed: set by a new key and by every change of a key.
    void setChangeFlag(bool* aFlag) { FChangeFlag = aFlag; }

    // Fills aOwn, and aExtra when given, with a snapshot of every key; nothing at all
    // happens when there are no keys.
    void snapshot(TKeyList& aOwn, TKeyList* aExtra) const;
    // The text of the keys that are not deleted.
    void appendBody(QString& aOut) const;

  private:
    void refresh();

    TIniKeys FKeys;
    quillo::NameIndex FNames;
    bool FRenamed = false;
    bool* FChangeFlag = nullptr;
};
