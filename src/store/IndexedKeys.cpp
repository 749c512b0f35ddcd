/*
 * Keeps keys in a vector with a NameIndex beside it; append feeds both, and a key renamed through
 * p_Nome raises FRenamed so the next lookup rebuilds the index.
 */
#include "IndexedKeys.h"

void IndexedKeys::refresh() {
    // Only a rename makes the index stale; appends keep it current themselves.
    if (!FRenamed) return;
    FNames.clear();
    for (int i = 0; i < size(); ++i) FNames.add(FKeys[size_t(i)]->p_Nome(), i);
    FRenamed = false;
}

int IndexedKeys::first(QStringView aNome) {
    refresh();
    return FNames.first(aNome);
}

int IndexedKeys::last(QStringView aNome) {
    refresh();
    return FNames.last(aNome);
}

TIniKey* IndexedKeys::append(const QString& aNome, TKeyType aTipo) {
    if (FKeys.empty()) FKeys.reserve(8);  // a record holds a handful of keys
    auto key = std::make_unique<TIniKey>(aTipo);
    key->set_p_Nome(aNome);
    key->setRenameFlag(&FRenamed);
    key->setChangeFlag(FChangeFlag);
    if (FChangeFlag) *FChangeFlag = true;
    // Added before push_back, so the position given equals the new key's index.
    FNames.add(aNome, size());
    FKeys.push_back(std::move(key));
    return FKeys.back().get();
}

void IndexedKeys::snapshot(TKeyList& aOwn, TKeyList* aExtra) const {
    if (FKeys.empty()) return;
    aOwn.clear();
    if (aExtra) aExtra->clear();
    for (const auto& key : FKeys) {
        TKeyListEntry entry{key->p_Nome(), TManagerKey::snapshot(*key)};
        aOwn.push_back(entry);
        if (aExtra) aExtra->push_back(entry);
    }
}

void IndexedKeys::appendBody(QString& aOut) const {
    for (const auto& key : FKeys) {
        // Deleted keys keep their place, so index positions stay valid.
        if (!key->p_Deleted()) key->AppendBody(aOut);
    }
}
