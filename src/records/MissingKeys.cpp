/*
 * Gathers the keys that records lack while loading and logs one entry per missing key through the
 * exception handler. Gatherers form a per-thread stack: the constructor pushes onto tLatest and
 * the destructor logs and pops, so they must be destroyed in reverse order of creation, as scoped
 * locals are. A gatherer that finds an outermost one for the same record names forwards every add
 * to it and itself logs nothing.
 */
#include "MissingKeys.h"

#include "Exceptions.h"

#include <algorithm>

using quillo::ExceptionHandler;

namespace {
// The innermost gatherer alive on this thread; each links to the one made before it.
thread_local TMissingKeys* tLatest = nullptr;
}  // namespace

TMissingKeys::TMissingKeys(QString aWhere, QString aOne, QString aMany, QString aOutcome)
    : FWhere(std::move(aWhere)),
      FOne(std::move(aOne)),
      FMany(std::move(aMany)),
      FOutcome(std::move(aOutcome)),
      FPrevious(tLatest) {
    // Only a gatherer without an outer of its own is taken, so every nested one of a kind forwards
    // straight to the outermost.
    for (TMissingKeys* g = tLatest; g; g = g->FPrevious) {
        if (g->FOne == FOne && g->FMany == FMany && !g->FOuter) {
            FOuter = g;
            break;
        }
    }
    tLatest = this;
}

TMissingKeys::~TMissingKeys() {
    log();
    tLatest = FPrevious;
}

void TMissingKeys::add(const QString& aRecord, const QString& aKey) {
    if (FOuter) {
        FOuter->add(aRecord, aKey);
        return;
    }
    auto it =
        std::find_if(FKeys.begin(), FKeys.end(), [&](const Key& k) { return k.name == aKey; });
    if (it == FKeys.end()) it = FKeys.insert(FKeys.end(), Key{aKey, 0, {}});
    ++it->count;
    if (it->records.size() < kNamesShown) it->records << aRecord;
}

void TMissingKeys::add(const QString& aRecord, const QStringList& aKeys) {
    for (const QString& key : aKeys) add(aRecord, key);
}

void TMissingKeys::log() {
    for (const Key& k : FKeys) {
        QStringList names;
        for (const QString& r : k.records) names << u'"' + r + u'"';
        QString text = QStringLiteral("%1: %2 %3 sem a chave %4")
                           .arg(FWhere)
                           .arg(k.count)
                           .arg(k.count == 1 ? FOne : FMany, k.name);
        if (!FOutcome.isEmpty()) text += QStringLiteral(" (%1)").arg(FOutcome);
        text += QStringLiteral(": ") + names.join(QStringLiteral(", "));
        // With kNamesShown 5 and count 7, five quoted names are followed by " e mais 2".
        if (k.count > k.records.size())
            text += QStringLiteral(" e mais %1").arg(k.count - k.records.size());
        ExceptionHandler().set_iLogString(text);
    }
    FKeys.clear();
}
