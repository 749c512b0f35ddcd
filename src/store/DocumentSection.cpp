/*
 * Keeps a section's own keys and its headers, and routes each read, write and delete by header
 * name. NoHeader goes to the section's own keys, and any other name goes to the header of that
 * name. Calls leave a current header (FHeader, FHeaderIndex) and a current key (FKey, FKeyIndex,
 * FKeyOf) behind for later calls to reuse. FChanged is shared with the own keys and every header,
 * so KeptText re-renders only after something changed or the header order differs.
 */
#include "DocumentSection.h"

#include "LogFile.h"

using quillo::IsNoHeader;
using quillo::OrderedElements;
using quillo::SetLogContext;

namespace {
constexpr char16_t kUnit[] = u"uSections";
}

TIniSection::TIniSection(const QString& aNome) : FNome(aNome) {
    SetLogContext(kUnit, u"Create iniSection");
    // Own keys raise FChanged when they change, which makes the cached text stale.
    FKeys.setChangeFlag(&FChanged);
}

TIniSection::~TIniSection() {
    SetLogContext(kUnit, u"destroy section", u"Limpeza de variaveis");
}

bool TIniSection::GetHeader(const QString& aNome) {
    SetLogContext(kUnit, u"GetHeader", u"Section get header");
    // FKeyOf becomes koHeader even when the lookup misses. A miss leaves FHeader null and
    // FHeaderIndex negative.
    FKeyOf = koHeader;
    // Records are written key after key into the same header: headers are unique by name,
    // so a current header of that name is the first match.
    if (FHeader && quillo::SameName(FHeader->p_Nome(), aNome)) return true;
    FHeader = nullptr;
    FHeaderIndex = FHeaderNames.first(aNome);
    if (FHeaderIndex < 0) return false;
    FHeader = FHeaders[size_t(FHeaderIndex)].get();
    return true;
}

void TIniSection::GetHeaderList() {
    SetLogContext(kUnit, u"GetHeaderList", u"Section get header list");
    FHeaderList.clear();
    FHeaderList.reserve(qsizetype(FHeaders.size()));
    for (const auto& h : FHeaders) FHeaderList.append(h->p_Nome());
    if (!FHeaders.empty()) {
        // The last header becomes current. With no headers, the current header is left as it was.
        FHeaderIndex = int(FHeaders.size()) - 1;
        FHeader = FHeaders.back().get();
    }
}

void TIniSection::InsertHeader(const QString& aNome) {
    SetLogContext(kUnit, u"InsertHeader", u"Section header insert");
    FKeyOf = koHeader;
    if (FHeader && quillo::SameName(FHeader->p_Nome(), aNome)) return;  // see GetHeader
    // firstOrAdd gives the index of an existing name. For a new name, it records the name under
    // the index the new header is about to get and gives a negative number.
    const int existing = FHeaderNames.firstOrAdd(aNome, int(FHeaders.size()));
    if (existing >= 0) {
        FHeaderIndex = existing;
        FHeader = FHeaders[size_t(existing)].get();
        return;
    }
    FHeaderIndex = int(FHeaders.size());
    FHeaders.push_back(std::make_unique<TIniHeader>(aNome));
    FHeader = FHeaders.back().get();
    // A new header shares the section's change flag, and the section counts as changed, so the
    // cache is rebuilt.
    FHeader->setChangeFlag(&FChanged);
    FChanged = true;
}

bool TIniSection::GetKey(const QString& aNome, const QString& aHeader) {
    SetLogContext(kUnit, u"GetKey", u"Section get key");
    FKeyHeader = aHeader;
    // Own keys take the last match, unlike header keys, which take the first. A miss leaves FKey
    // and FKeyIndex as they were.
    const int i = FKeys.last(aNome);
    if (i < 0) return false;
    FKeyIndex = i;
    FKey = FKeys.at(i);
    FKeyOf = koSection;
    return true;
}

TIniKey* TIniSection::InsertKey(const QString& aNome, TKeyType aTipo) {
    FKeyIndex = FKeys.size();
    FKey = FKeys.append(aNome, aTipo);
    FKeyOf = koSection;
    return FKey;
}

TIniKey* TIniSection::ReadKey(const QString& aNome, const QString& aHeader) {
    SetLogContext(kUnit, u"ReadKey", u"Section key read");
    if (!IsNoHeader(aHeader)) return GetHeader(aHeader) ? FHeader->ReadKey(aNome) : nullptr;
    return GetKey(aNome, aHeader) ? FKey : nullptr;
}

QStringList* TIniSection::ReadMult(const QString& aNome, const QString& aHeader) {
    SetLogContext(kUnit, u"ReadMult", u"Section mult read");
    TIniKey* key = ReadKey(aNome, aHeader);
    // Handing out the line list marks the key changed, even when it is only read.
    return key ? &key->GetValueMult() : nullptr;
}

void TIniSection::WriteKey(const QString& aNome, const QVariant& aValue, TKeyType aTipo,
                           const QString& aHeader) {
    SetLogContext(kUnit, u"WriteKey", u"Section key write");
    // The own-key lookup also runs before the header branch, and InsertHeader then resets FKeyOf
    // to koHeader.
    const bool ownKeyExists = GetKey(aNome, aHeader);
    if (!IsNoHeader(aHeader)) {
        // Header keys and own keys are separate name spaces.
        InsertHeader(aHeader);
        if (FKeyOf == koHeader && FHeader && quillo::SameName(FHeader->p_Nome(), aHeader))
            FHeader->WriteKey(aNome, aValue, aTipo);
        return;
    }
    if (!ownKeyExists) {
        SetLogContext(kUnit, u"InsertKey", u"Section key insert");
        InsertKey(aNome, aTipo)->set_p_Value(aValue);
        return;
    }
    // An own key keeps its declared type, its stored name and its deleted mark: only the
    // value changes.
    FKey->set_p_Value(aValue);
}

void TIniSection::WriteMult(const QString& aNome, const QStringList& aValue, TKeyType aTipo,
                            const QString& aHeader) {
    SetLogContext(kUnit, u"WriteMult", u"Section mult write");
    if (!IsNoHeader(aHeader)) {
        InsertHeader(aHeader);
        FHeader->WriteMult(aNome, aValue, aTipo);
        return;
    }
    if (!GetKey(aNome, aHeader)) {
        SetLogContext(kUnit, u"InsertMult", u"Section mult insert");
        InsertKey(aNome, aTipo)->set_p_ValueMult(aValue);
        return;
    }
    // An existing own key gets the new lines whatever its declared type, and aTipo is used only
    // for a new key. The header path replaces lines only when aTipo is ktMult.
    FKey->set_p_ValueMult(aValue);
}

void TIniSection::DelHeader(const QString& aHeader, bool aValue) {
    SetLogContext(kUnit, u"DelHeader", u"Section del header");
    // The header stays in the list and is only skipped when rendering.
    if (GetHeader(aHeader)) FHeader->set_p_deleted(aValue);
}

void TIniSection::DelKey(const QString& aNome, bool aValue, const QString& aHeader) {
    SetLogContext(kUnit, u"DelKey", u"Section del key");
    if (IsNoHeader(aHeader)) {
        if (GetKey(aNome, aHeader)) FKey->DelKey(aValue);
        return;
    }
    // A key inside a header: the key of that name in the named header.
    if (GetHeader(aHeader)) FHeader->DelKey(aNome, aValue);
}

void TIniSection::GetKeyList(TKeyList* aList) {
    SetLogContext(kUnit, u"GetKeyList", u"Section get key list");
    FKeys.snapshot(FKeyList, aList);
}

void TIniSection::AppendBody(quillo::TextSink& aSink, TTagOrd aHeadOrd, bool aKeep) const {
    // aKeep reuses the cached text from KeptText instead of rendering the keys and headers again.
    if (aKeep) {
        aSink.buffer() += KeptText(aHeadOrd);
        aSink.flushIfLarge();
        return;
    }
    QString& aOut = aSink.buffer();
    aOut += u"<Section Nome=\"";
    aOut += FNome;
    aOut += u"\">\r\n";
    FKeys.appendBody(aOut);
    auto appendHeader = [&](const TIniHeader* h) {
        if (h->p_deleted()) return;
        h->AppendBody(aOut);
        // flushIfLarge runs only between whole headers, never inside one.
        aSink.flushIfLarge();
    };
    if (aHeadOrd == toNone) {
        for (const auto& h : FHeaders) appendHeader(h.get());
    } else {
        for (const TIniHeader* h : OrderedElements(FHeaders, aHeadOrd)) appendHeader(h);
    }
    aOut += u"</Section>\r\n";
}

const QString& TIniSection::KeptText(TTagOrd aHeadOrd) const {
    // The cache is rebuilt when something changed, when the header order differs from the last
    // rendering, or when nothing has been rendered yet.
    if (FChanged || FRenderedOrd != aHeadOrd || FRendered.isNull()) {
        quillo::TextSink whole;
        AppendBody(whole, aHeadOrd);
        FRendered = std::move(whole.buffer());
        // squeeze drops the spare capacity left by the growing buffer, since this text is kept.
        FRendered.squeeze();
        FRenderedOrd = aHeadOrd;
        FChanged = false;
    }
    return FRendered;
}

void TIniSection::GetBody(TTagOrd aHeadOrd) {
    SetLogContext(kUnit, u"GetBody", u"Section get body");
    // Renders the section in full without using the cache, and records the header order used.
    FHeaderOrd = aHeadOrd;
    quillo::TextSink sink;
    AppendBody(sink, aHeadOrd);
    FBody = quillo::BodyLines(sink.buffer());
}
