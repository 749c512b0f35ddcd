// How the store finds names: compared with the ASCII letters case-folded, and indexed so that the
// first and the last element of a name are found in constant time.
#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace quillo {

// Names compare after upper-casing the ASCII letters a to z only; accented letters compare
// exactly.
bool SameName(QStringView a, QStringView b);

// Index of element names for a container that only ever appends: for each name it keeps
// the first and the last position, so that both the first-match and the last-match lookup
// rules take constant time. Lookups fold ASCII case on the fly and allocate nothing.
class NameIndex {
  public:
    int first(QStringView name) const;
    int last(QStringView name) const;
    void add(const QString& name, int position);
    // The first position of name; when there is none, name is added at position and -1
    // is returned. One lookup for "find or append".
    int firstOrAdd(const QString& name, int position);
    void clear();

  private:
    struct Slot {
        QString name;
        size_t hash = 0;
        int first = -1;  // -1: the slot is free
        int last = -1;
    };
    // Most records hold a handful of keys: below this many names a scan beats hashing.
    static constexpr size_t kSmall = 8;

    const Slot* find(QStringView name, size_t hash) const;
    void insert(const QString& name, size_t hash, int position);
    void grow();

    std::vector<QString> FSmall;  // names by position, while there are few
    std::vector<Slot> FSlots;     // open addressing, power-of-two size
    size_t FUsed = 0;
};

}  // namespace quillo
