/*
 * Keeps one header's keys, found by name or by position, and renders them as a Header element.
 * Each lookup goes through GetKey, which leaves the match in FKey and FIndex as the current key.
 * WriteKey, WriteMult, ReadKey and DelKey then act on that key, or on the key appendKey has just
 * added.
 */
#include "DocumentHeader.h"

#include "LogFile.h"

using quillo::SetLogContext;

namespace {
constexpr char16_t kUnit[] = u"uHeaders";
}

TIniHeader::TIniHeader(const QString& aNome) : FNome(aNome) {
    SetLogContext(kUnit, u"Create");
}

TIniHeader::~TIniHeader() {
    SetLogContext(kUnit, u"Destroy", u"Limpa keys");
}

bool TIniHeader::GetKey(const QString& aNome) {
    SetLogContext(kUnit, u"GetKey", u"header get key");
    // FIndex stays -1 after a miss. On a hit, FIndex and FKey point at the first key of that name.
    FIndex = -1;
    const int i = FKeys.first(aNome);
    if (i < 0) {
        if (!FKeys.empty()) FKey = nullptr;
        return false;
    }
    FIndex = i;
    FKey = FKeys.at(i);
    return true;
}

bool TIniHeader::GetKey(int aIndex) {
    SetLogContext(kUnit, u"GetKey", u"Header get key");
    FIndex = -1;
    // Valid positions run from 0 to size-1. For a header of 3 keys, both 3 and -1 are misses.
    if (aIndex < 0 || aIndex >= FKeys.size()) {
        if (!FKeys.empty()) FKey = nullptr;
        return false;
    }
    FIndex = aIndex;
    FKey = FKeys.at(aIndex);
    return true;
}

TIniKey* TIniHeader::ReadKey(const QString& aNome) {
    SetLogContext(kUnit, u"ReadKey", u"Header read key");
    return GetKey(aNome) ? FKey : nullptr;
}

TIniKey* TIniHeader::appendKey(const QString& aNome, TKeyType aTipo) {
    // The size taken before the append is the new key's index: a header with 3 keys gives the new
    // key index 3.
    FIndex = FKeys.size();
    FKey = FKeys.append(aNome, aTipo);
    return FKey;
}

void TIniHeader::WriteKey(const QString& aNome, const QVariant& aValue, TKeyType aTipo) {
    SetLogContext(kUnit, u"WriteKey", u"Header write key");
    // An existing key takes the caller's spelling of the name, the new type and the new value, and
    // writing it clears its deleted mark.
    if (GetKey(aNome)) {
        FKey->set_p_Nome(aNome);
        FKey->set_p_Value(aValue);
        FKey->set_p_Type(aTipo);
        FKey->set_p_Deleted(false);
        return;
    }
    SetLogContext(kUnit, u"InsertKey", u"header insert key");
    appendKey(aNome, aTipo)->set_p_Value(aValue);
}

void TIniHeader::WriteMult(const QString& aNome, const QStringList& aValue, TKeyType aTipo) {
    SetLogContext(kUnit, u"WriteMult", u"Header write mult");
    if (GetKey(aNome)) {
        // The lines of an existing key change only when aTipo is ktMult, and its type is never
        // changed here, though the key is always undeleted.
        if (aTipo == ktMult) FKey->set_p_ValueMult(aValue);
        FKey->set_p_Deleted(false);
        return;
    }
    SetLogContext(kUnit, u"InsertMult", u"header insert mult");
    appendKey(aNome, aTipo)->set_p_ValueMult(aValue);
}

void TIniHeader::DelKey(const QString& aNome, bool aValue) {
    SetLogContext(kUnit, u"DelKey", u"Delete key");
    if (GetKey(aNome)) FKey->DelKey(aValue);
}

void TIniHeader::GetKeyList(TKeyList* aList) {
    SetLogContext(u"uSections", u"GetKeyList", u"Header get key list");
    FKeys.snapshot(FKeyList, aList);
}

void TIniHeader::AppendBody(QString& aOut) const {
    aOut += u"  <Header Nome=\"";
    aOut += FNome;
    aOut += u"\">\r\n";
    FKeys.appendBody(aOut);
    aOut += u"  </Header>\r\n";
}

void TIniHeader::GetBody() {
    SetLogContext(kUnit, u"GetBody", u"Header get body");
    QString text;
    AppendBody(text);
    FBody = quillo::BodyLines(text);
}
