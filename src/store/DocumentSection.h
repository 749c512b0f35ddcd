// TIniSection, one section of a document: its own keys and its headers, each in insertion order.
#pragma once

#include "DocumentHeader.h"
#include "TextFile.h"

#include <QCollator>

#include <algorithm>

using TIniHeaders = std::vector<std::unique_ptr<TIniHeader>>;

// Header lookups take the first match; own-key lookups take the LAST match.
class TIniSection {
  public:
    explicit TIniSection(const QString& aNome);
    ~TIniSection();
    TIniSection(const TIniSection&) = delete;
    TIniSection& operator=(const TIniSection&) = delete;

    const QString& p_Nome() const { return FNome; }
    TIniKey* p_Key() const { return FKey; }
    TIniHeader* p_Header() const { return FHeader; }
    int p_HeaderCount() const { return int(FHeaders.size()); }
    TTagOrd p_HeaderOrd() const { return FHeaderOrd; }
    void set_p_HeaderOrd(TTagOrd aOrd) { FHeaderOrd = aOrd; }
    bool p_Deleted() const { return FDeleted; }
    void set_p_Deleted(bool aDeleted) { FDeleted = aDeleted; }
    const QStringList& p_Body() const { return FBody; }
    void set_p_Body(const QStringList& aBody) { FBody = aBody; }
    const QStringList& p_HeaderList() const { return FHeaderList; }
    const TKeyList& p_KeyList() const { return FKeyList; }
    TKeyOf p_KeyOf() const { return FKeyOf; }
    const TIniKeys& keys() const { return FKeys.all(); }
    const TIniHeaders& headers() const { return FHeaders; }

    bool GetHeader(const QString& aNome);
    void GetHeaderList();
    void InsertHeader(const QString& aNome);
    TIniKey* ReadKey(const QString& aNome, const QString& aHeader);
    QStringList* ReadMult(const QString& aNome, const QString& aHeader);
    void WriteKey(const QString& aNome, const QVariant& aValue, TKeyType aTipo,
                  const QString& aHeader);
    void WriteMult(const QString& aNome, const QStringList& aValue, TKeyType aTipo,
                   const QString& aHeader);
    void DelHeader(const QString& aHeader, bool aValue);
    void DelKey(const QString& aNome, bool aValue, const QString& aHeader);
    void GetKeyList(TKeyList* aList);
    void GetBody(TTagOrd aHeadOrd);

    // Appends the section's text to the sink, letting it write out after each header. With
    // aKeep the text is also kept, and appended again as it is while nothing in the section
    // changes: a document of thousands of records, saved after one changed, renders one.
    void AppendBody(quillo::TextSink& aSink, TTagOrd aHeadOrd, bool aKeep = false) const;
    // The kept text, rendered first when the section changed since.
    const QString& KeptText(TTagOrd aHeadOrd) const;

  private:
    bool GetKey(const QString& aNome, const QString& aHeader);
    TIniKey* InsertKey(const QString& aNome, TKeyType aTipo);

    QString FNome;
    TIniKey* FKey = nullptr;
    IndexedKeys FKeys;
    int FKeyIndex = -1;
    QString FKeyHeader;
    TIniHeader* FHeader = nullptr;
    TIniHeaders FHeaders;
    int FHeaderIndex = -1;
    TTagOrd FHeaderOrd = toNone;
    bool FDeleted = false;
    QStringList FBody;
    QStringList FHeaderList;
    TKeyList FKeyList;
    TKeyOf FKeyOf = koNone;
    quillo::NameIndex FHeaderNames;
    // The text kept by the last render with aKeep, and whether anything changed since.
    mutable QString FRendered;
    mutable TTagOrd FRenderedOrd = toNone;
    mutable bool FChanged = true;
};

namespace quillo {

// Elements in the order of aOrd: as inserted, or by name ascending or descending with the
// locale's case-insensitive collation (stable, so equal names keep their order).
template <class Element>
std::vector<const Element*> OrderedElements(const std::vector<std::unique_ptr<Element>>& aElements,
                                            TTagOrd aOrd) {
    std::vector<const Element*> out;
    out.reserve(aElements.size());
    for (const auto& e : aElements) out.push_back(e.get());
    if (aOrd != toNone) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(out.begin(), out.end(), [&](const Element* a, const Element* b) {
            const int c = collator.compare(a->p_Nome(), b->p_Nome());
            return aOrd == toAsc ? c < 0 : c > 0;
        });
    }
    return out;
}

}  // namespace quillo
