// What every register keeps its records in: an owned list in order with a cursor on the current
// record, and an index of their positions by key.
#pragma once

#include <QHash>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// The records of a register with its cursor: the register owns them, keeps their order,
// and selects one as current (index -1 and no current record when none is selected).
template <class T>
class RecordList {
  public:
    const std::vector<std::unique_ptr<T>>& items() const { return FItems; }
    int size() const { return int(FItems.size()); }
    bool empty() const { return FItems.empty(); }
    T* current() const { return FCurrent; }
    int index() const { return FIndex; }
    T* at(int aIndex) const { return FItems[size_t(aIndex)].get(); }

    // Appends a new record and selects it.
    T* add() {
        FItems.push_back(std::make_unique<T>());
        FIndex = size() - 1;
        FCurrent = FItems.back().get();
        return FCurrent;
    }
    // Selects the record at aIndex; -1, with the cursor unchanged, outside the list.
    int select(int aIndex) {
        if (aIndex < 0 || aIndex >= size()) return -1;
        FIndex = aIndex;
        FCurrent = FItems[size_t(aIndex)].get();
        return aIndex;
    }
    // Takes the record at aIndex out of the list; no record is current afterwards.
    void removeAt(int aIndex) {
        if (aIndex < 0 || aIndex >= size()) return;
        FItems.erase(FItems.begin() + aIndex);
        FCurrent = nullptr;
        FIndex = -1;
    }
    void clear() {
        FItems.clear();
        FCurrent = nullptr;
        FIndex = -1;
    }

  private:
    std::vector<std::unique_ptr<T>> FItems;
    T* FCurrent = nullptr;
    int FIndex = -1;
};

// What a record tells its register when a field that names it changes: the old value (or
// the old values of a two-field name).
using KeyChange = std::function<void(const QString& aOld)>;
using KeyPairChange = std::function<void(const QString& aOldFirst, const QString& aOldSecond)>;

// Positions of a register's records by a key (a name, an identity), kept in step with the
// records' current values: the register moves a record whenever a field of its key
// changes, so a record renamed through the cursor is found, saved and never doubled under
// its new name. Several records may share a key; a lookup gives the first of them.
class KeyIndex {
  public:
    void clear() { FPositions.clear(); }
    void add(const QString& aKey, int aPos) {
        std::vector<int>& at = FPositions[aKey];
        at.insert(std::upper_bound(at.begin(), at.end(), aPos), aPos);
    }
    void remove(const QString& aKey, int aPos) {
        const auto it = FPositions.find(aKey);
        if (it == FPositions.end()) return;
        const auto p = std::lower_bound(it->begin(), it->end(), aPos);
        if (p != it->end() && *p == aPos) it->erase(p);
        if (it->empty()) FPositions.erase(it);
    }
    void move(const QString& aFrom, const QString& aTo, int aPos) {
        if (aFrom == aTo) return;
        remove(aFrom, aPos);
        add(aTo, aPos);
    }
    // The first position with this key, or -1.
    int first(const QString& aKey) const {
        const auto it = FPositions.constFind(aKey);
        return it == FPositions.constEnd() ? -1 : it->front();
    }
    // The first position after aPos with this key, or -1.
    int firstAfter(const QString& aKey, int aPos) const {
        const auto it = FPositions.constFind(aKey);
        if (it == FPositions.constEnd()) return -1;
        const auto p = std::upper_bound(it->begin(), it->end(), aPos);
        return p == it->end() ? -1 : *p;
    }

  private:
    QHash<QString, std::vector<int>> FPositions;
};
