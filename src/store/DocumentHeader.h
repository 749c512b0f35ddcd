// TIniHeader, one header of a document section, which holds one record of a register: its keys in
// insertion order.
#pragma once

#include "IndexedKeys.h"

// Lookups by name take the first match.
class TIniHeader {
  public:
    explicit TIniHeader(const QString& aNome);
    ~TIniHeader();
    TIniHeader(const TIniHeader&) = delete;
    TIniHeader& operator=(const TIniHeader&) = delete;

    const QString& p_Nome() const { return FNome; }
    TIniKey* p_Key() const { return FKey; }
    int p_keyCount() const { return FKeys.size(); }
    int p_KeyIndex() const { return FIndex; }
    void set_p_KeyIndex(int aIndex) { FIndex = aIndex; }
    const QStringList& p_Body() const { return FBody; }
    void set_p_Body(const QStringList& aBody) { FBody = aBody; }
    bool p_deleted() const { return FDeleted; }
    void set_p_deleted(bool aDeleted) {
        FDeleted = aDeleted;
        if (FChangeFlag) *FChangeFlag = true;
    }
    const TKeyList& p_KeyList() const { return FKeyList; }
    const TIniKeys& keys() const { return FKeys.all(); }

    bool GetKey(const QString& aNome);
    bool GetKey(int aIndex);
    TIniKey* ReadKey(const QString& aNome);
    void WriteKey(const QString& aNome, const QVariant& aValue, TKeyType aTipo);
    void WriteMult(const QString& aNome, const QStringList& aValue, TKeyType aTipo);
    void DelKey(const QString& aNome, bool aValue);
    void KeyUpdate() {}
    void GetKeyList(TKeyList* aList);
    void GetBody();

    // Appends the header's text (header start, live keys, header end) to aOut.
    void AppendBody(QString& aOut) const;
    // The section's flag that its text changed (set by this header's changes too).
    void setChangeFlag(bool* aFlag) {
        FChangeFlag = aFlag;
        FKeys.setChangeFlag(aFlag);
    }

  private:
    TIniKey* appendKey(const QString& aNome, TKeyType aTipo);

    QString FNome;
    TIniKey* FKey = nullptr;
    IndexedKeys FKeys;
    int FIndex = -1;
    QStringList FBody;
    bool FDeleted = false;
    TKeyList FKeyList;
    bool* FChangeFlag = nullptr;
};
