// TIniKey, one key of a document: a name, a declared type and a value, with the value conversions
// that rendering and typed reading share.
#pragma once

#include "StoreTypes.h"

#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

// The scalar value is held as the caller gave it (integer, text, boolean or float) and
// converted to the declared type only when it is rendered or read through a typed accessor.
class TIniKey {
  public:
    explicit TIniKey(TKeyType aType = ktUnknow);
    ~TIniKey();
    TIniKey(const TIniKey&) = delete;
    TIniKey& operator=(const TIniKey&) = delete;

    const QString& p_Nome() const { return FNome; }
    void set_p_Nome(const QString& aNome);
    const QVariant& p_Value() const { return FValue; }
    void set_p_Value(const QVariant& aValue);
    const QStringList& p_ValueMult() const { return FValueMult; }
    void set_p_ValueMult(const QStringList& aLines) {
        FValueMult = aLines;
        changed();
    }
    const QStringList& p_Body() const { return FBody; }
    void set_p_Body(const QStringList& aBody) { FBody = aBody; }
    TKeyType p_Type() const { return FType; }
    void set_p_Type(TKeyType aType) {
        FType = aType;
        changed();
    }
    bool p_Deleted() const { return FDeleted; }
    void set_p_Deleted(bool aDeleted) {
        FDeleted = aDeleted;
        changed();
    }

    // The scalar value, or the text "Vazio" for multi-line and unknown keys.
    QVariant GetValue() const;
    // The key's own line list: changing it changes the document (so the key counts as
    // changed once it is handed out).
    QStringList& GetValueMult();

    QString AsString() const;
    bool AsBool() const;
    int AsInt() const;
    double AsFloat() const;

    void GetBody();
    void DelKey(bool aDel) { set_p_Deleted(aDel); }

    // Appends the key's text lines, each ended by CR LF, to aOut; false (and one log
    // line) when the value does not convert to the declared type, in which case nothing
    // is appended.
    bool AppendBody(QString& aOut) const;

    // A value that did not convert when the document was read: it is kept as read and
    // written back unchanged, until the key gets a new value.
    bool p_KeepsUnconverted() const { return FUnconverted; }
    void keepUnconverted(const QString& aRawText);

    // The owner's index must be rebuilt when a key in it is renamed.
    void setRenameFlag(bool* aFlag) { FRenameFlag = aFlag; }
    // Set whenever the key's text may change: its section renders again at the next save.
    void setChangeFlag(bool* aFlag) { FChangeFlag = aFlag; }

  private:
    void changed() {
        if (FChangeFlag) *FChangeFlag = true;
    }

    QString FNome;
    QVariant FValue;
    QStringList FValueMult;
    QStringList FBody;
    TKeyType FType;
    bool FDeleted = false;
    bool FUnconverted = false;
    bool* FRenameFlag = nullptr;
    bool* FChangeFlag = nullptr;
};

// A detached snapshot of one key, taken by the key-list operations.
class TManagerKey {
  public:
    TManagerKey(const QString& aNome, const QString& aValue, TKeyType aTipo, TIniKey* aMyKey)
        : FKey(aNome), FValue(aValue), FTipo(aTipo), FMyKey(aMyKey) {}
    static std::shared_ptr<TManagerKey> snapshot(TIniKey& aKey);

    const QString& p_Nome() const { return FKey; }
    const QString& p_Value() const { return FValue; }
    TKeyType p_Tipo() const { return FTipo; }
    TIniKey* p_MyKey() const { return FMyKey; }

  private:
    QString FKey;
    QString FValue;
    TKeyType FTipo;
    TIniKey* FMyKey;
};

// A list of names, each with its snapshot attached (both key lists share the snapshots).
struct TKeyListEntry {
    QString name;
    std::shared_ptr<TManagerKey> key;
};
using TKeyList = std::vector<TKeyListEntry>;

// Value conversions shared by rendering and the typed readings.
namespace quillo {
QString VariantToText(const QVariant& aValue);
std::optional<int> VariantToInt(const QVariant& aValue);
std::optional<bool> VariantToBool(const QVariant& aValue);
std::optional<double> VariantToFloat(const QVariant& aValue);
// Blanks and control characters (codes up to 32) removed at both ends; other spaces, such
// as the no-break space, stay.
QString TrimBlanks(const QString& aText);
QStringView TrimBlanks(QStringView aText);
// The lines of a rendered text (CR LF after every line).
QStringList BodyLines(const QString& aText);
}  // namespace quillo
