#pragma once

#include <QHash>
#include <QString>

namespace quillo {

// Names compare after upper-casing the ASCII letters a to z only; accented letters compare
// exactly.
QString AsciiUpper(const QString& name);
bool SameName(const QString& a, const QString& b);

// Hash index of element names for a container that only ever appends: for each name it
// keeps the first and the last position, so that both the first-match and the last-match
// lookup rules take constant time.
class NameIndex {
public:
    void add(const QString& name, int position);
    int first(const QString& name) const;
    int last(const QString& name) const;
    void clear() { FMap.clear(); }
    void reserve(qsizetype n) { FMap.reserve(n); }

private:
    struct Span {
        int first;
        int last;
    };
    QHash<QString, Span> FMap;
};

}  // namespace quillo
