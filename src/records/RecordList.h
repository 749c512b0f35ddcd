#pragma once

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
