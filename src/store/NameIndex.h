#pragma once

#include <QString>
#include <QStringView>

#include <unordered_map>
#include <vector>

namespace quillo {

// Names compare after upper-casing the ASCII letters a to z only; accented letters compare
// exactly.
QString AsciiUpper(const QString& name);
bool SameName(QStringView a, QStringView b);

// Hash index of element names for a container that only ever appends: for each name it
// keeps the first and the last position, so that both the first-match and the last-match
// lookup rules take constant time. Lookups hash the name as given, folding ASCII case on
// the fly, so a lookup allocates nothing.
class NameIndex {
public:
    void add(const QString& name, int position);
    int first(QStringView name) const;
    int last(QStringView name) const;
    void clear() {
        FSmall.clear();
        FMap.clear();
    }

private:
    // Most records hold a handful of keys: below this many names a scan beats hashing and
    // allocates less.
    static constexpr size_t kSmall = 8;
    std::vector<QString> FSmall;

    struct Span {
        int first;
        int last;
    };
    struct FoldedHash {
        using is_transparent = void;
        size_t operator()(QStringView name) const noexcept;
    };
    struct FoldedEqual {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return SameName(a, b); }
    };
    std::unordered_map<QString, Span, FoldedHash, FoldedEqual> FMap;
};

}  // namespace quillo
