#include "NameIndex.h"

namespace quillo {

namespace {
inline char16_t fold(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }
}  // namespace

QString AsciiUpper(const QString& name) {
    QString out = name;
    for (QChar& c : out) c = QChar(fold(c.unicode()));
    return out;
}

bool SameName(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    const QChar* x = a.data();
    const QChar* y = b.data();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (fold(x[i].unicode()) != fold(y[i].unicode())) return false;
    }
    return true;
}

size_t NameIndex::FoldedHash::operator()(QStringView name) const noexcept {
    // FNV-1a over the folded UTF-16 units.
    size_t h = 1469598103934665603ull;
    for (QChar c : name) {
        h ^= fold(c.unicode());
        h *= 1099511628211ull;
    }
    return h;
}

void NameIndex::add(const QString& name, int position) {
    if (FMap.empty()) {
        if (size_t(position) == FSmall.size() && FSmall.size() < kSmall) {
            if (FSmall.empty()) FSmall.reserve(kSmall);
            FSmall.push_back(name);
            return;
        }
        for (size_t i = 0; i < FSmall.size(); ++i) FMap.try_emplace(FSmall[i], Span{int(i), int(i)});
        for (size_t i = 0; i < FSmall.size(); ++i) {
            auto& span = FMap.find(QStringView(FSmall[i]))->second;
            span.last = std::max(span.last, int(i));
        }
        FSmall.clear();
    }
    auto [it, inserted] = FMap.try_emplace(name, Span{position, position});
    if (!inserted) {
        if (position < it->second.first) it->second.first = position;
        if (position > it->second.last) it->second.last = position;
    }
}

int NameIndex::first(QStringView name) const {
    if (FMap.empty()) {
        for (size_t i = 0; i < FSmall.size(); ++i) {
            if (SameName(FSmall[i], name)) return int(i);
        }
        return -1;
    }
    auto it = FMap.find(name);
    return it == FMap.end() ? -1 : it->second.first;
}

int NameIndex::last(QStringView name) const {
    if (FMap.empty()) {
        for (size_t i = FSmall.size(); i-- > 0;) {
            if (SameName(FSmall[i], name)) return int(i);
        }
        return -1;
    }
    auto it = FMap.find(name);
    return it == FMap.end() ? -1 : it->second.last;
}

}  // namespace quillo
