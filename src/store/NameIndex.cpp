/*
 * Holds up to kSmall names in a vector scanned linearly, then moves them into an open-addressing
 * table whose one slot per name records its first and last position. Every lookup checks
 * FSlots.empty() to tell which form is live; names hash and compare with ASCII letters folded, so
 * abc and ABC share a slot.
 */
#include "NameIndex.h"

namespace quillo {

namespace {
inline char16_t fold(char16_t c) {
    // Subtracting 32 maps a to z onto A to Z, e.g. q to Q; every other unit is left as it is.
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

size_t foldedHash(QStringView name) {
    size_t h = 1469598103934665603ull;  // FNV-1a over the folded UTF-16 units
    for (QChar c : name) {
        h ^= fold(c.unicode());
        h *= 1099511628211ull;
    }
    // The shift mixes high bits into the low bits that hash & mask uses to pick a slot.
    return h ^ (h >> 29);
}
}  // namespace

bool SameName(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    const QChar* x = a.data();
    const QChar* y = b.data();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (fold(x[i].unicode()) != fold(y[i].unicode())) return false;
    }
    return true;
}

const NameIndex::Slot* NameIndex::find(QStringView name, size_t hash) const {
    const size_t mask = FSlots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = FSlots[i];
        // A free slot ends the probe; insert keeps at least half the slots free, so one always
        // exists.
        if (s.first < 0) return nullptr;
        if (s.hash == hash && SameName(s.name, name)) return &s;
    }
}

void NameIndex::insert(const QString& name, size_t hash, int position) {
    // With 32 slots and 16 used, (16+1)*2 = 34 > 32 doubles the table to 64 before inserting.
    if ((FUsed + 1) * 2 > FSlots.size()) grow();
    const size_t mask = FSlots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& s = FSlots[i];
        if (s.first < 0) {
            s = Slot{name, hash, position, position};
            ++FUsed;
            return;
        }
        if (s.hash == hash && SameName(s.name, name)) {
            if (position < s.first) s.first = position;
            if (position > s.last) s.last = position;
            return;
        }
    }
}

void NameIndex::grow() {
    std::vector<Slot> old = std::move(FSlots);
    FSlots.assign(old.empty() ? 32 : old.size() * 2, Slot{});
    FUsed = 0;
    const size_t mask = FSlots.size() - 1;
    for (Slot& s : old) {
        if (s.first < 0) continue;
        size_t i = s.hash & mask;
        while (FSlots[i].first >= 0) i = (i + 1) & mask;
        FSlots[i] = std::move(s);
        ++FUsed;
    }
}

void NameIndex::add(const QString& name, int position) {
    if (FSlots.empty()) {
        // Only names added in order at positions 0, 1, 2 and on stay in the vector; a ninth name
        // or a skipped position moves them all into the table.
        if (size_t(position) == FSmall.size() && FSmall.size() < kSmall) {
            if (FSmall.empty()) FSmall.reserve(kSmall);
            FSmall.push_back(name);
            return;
        }
        for (size_t i = 0; i < FSmall.size(); ++i) insert(FSmall[i], foldedHash(FSmall[i]), int(i));
        FSmall.clear();
        if (FSlots.empty()) grow();
    }
    insert(name, foldedHash(name), position);
}

int NameIndex::first(QStringView name) const {
    if (FSlots.empty()) {
        for (size_t i = 0; i < FSmall.size(); ++i) {
            if (SameName(FSmall[i], name)) return int(i);
        }
        return -1;
    }
    const Slot* s = find(name, foldedHash(name));
    // -1 when the name was never added.
    return s ? s->first : -1;
}

int NameIndex::last(QStringView name) const {
    if (FSlots.empty()) {
        for (size_t i = FSmall.size(); i-- > 0;) {
            if (SameName(FSmall[i], name)) return int(i);
        }
        return -1;
    }
    const Slot* s = find(name, foldedHash(name));
    return s ? s->last : -1;
}

int NameIndex::firstOrAdd(const QString& name, int position) {
    if (FSlots.empty()) {
        const int found = first(name);
        if (found < 0) add(name, position);
        return found;
    }
    const size_t hash = foldedHash(name);
    if (const Slot* s = find(name, hash)) return s->first;
    insert(name, hash, position);
    // -1 tells the caller the name was new; its position is now recorded.
    return -1;
}

void NameIndex::clear() {
    FSmall.clear();
    FSlots.clear();
    FUsed = 0;
}

}  // namespace quillo
