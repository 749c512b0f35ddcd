#include "NameIndex.h"

namespace quillo {

QString AsciiUpper(const QString& name) {
    const QChar* d = name.constData();
    const qsizetype n = name.size();
    qsizetype i = 0;
    while (i < n && !(d[i] >= u'a' && d[i] <= u'z')) ++i;
    if (i == n) return name;  // shares the data, no copy
    QString out = name;
    QChar* o = out.data();
    for (; i < n; ++i) {
        if (o[i] >= u'a' && o[i] <= u'z') o[i] = QChar(char16_t(o[i].unicode() - 32));
    }
    return out;
}

bool SameName(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'a' && x <= u'z') x -= 32;
        if (y >= u'a' && y <= u'z') y -= 32;
        if (x != y) return false;
    }
    return true;
}

void NameIndex::add(const QString& name, int position) {
    auto it = FMap.find(AsciiUpper(name));
    if (it == FMap.end()) {
        FMap.insert(AsciiUpper(name), Span{position, position});
    } else {
        if (position < it->first) it->first = position;
        if (position > it->last) it->last = position;
    }
}

int NameIndex::first(const QString& name) const {
    auto it = FMap.constFind(AsciiUpper(name));
    return it == FMap.constEnd() ? -1 : it->first;
}

int NameIndex::last(const QString& name) const {
    auto it = FMap.constFind(AsciiUpper(name));
    return it == FMap.constEnd() ? -1 : it->last;
}

}  // namespace quillo
