// The indexed store's own enumerations, its status set with the rules that keep opposite statuses
// apart, and its progress notification; apart from the document store's names of the same kind.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>

namespace quillo::inx {

enum TObjType {
    oKey,
    oMult,
    oHeader,
    oSection,
    oComment,
    oKeyPoint,
    oHeaderPoint,
    oPoint,
    oNone,
    oEnd
};
enum TKeyType { kStr, kBool, kInt, kReal, kMemo, kRecord, kNone };
enum TMultSite { msBegin, msMidle, msEnd, msSpecific };
enum TInsPos { ipBegin, ipEnd };
enum TStatus {
    stCleaned,
    stCreating,
    stOK,
    stInvalid,
    stRemoved,
    stCreationFail,
    stCreationOK,
    stUpdateFail,
    stUpdateOK,
    stCommentFail,
    stCommentOK,
    stNoSections,
    stNoHeaders,
    stNoComment,
    stNoMults,
    stNoKeys,
    stHasSections,
    stHasComment,
    stHasMults,
    stHasHeaders,
    stHasKeys,
    stMultUpdateFail,
    stMultUpdateOK,
    stMultCreationFail,
    stMultCreationOK,
    stMultRemoved,
    stKeyUpdateFail,
    stKeyUpdateOK,
    stKeyCreationFail,
    stKeyCreationOK,
    stKeyRemoved,
    stHeaderUpdateFail,
    stHeaderUpdateOK,
    stHeaderCreationFail,
    stHeaderCreationOK,
    stHeaderRemoved,
    stSectionUpdateFail,
    stSectionUpdateOK,
    stSectionCreationFail,
    stSectionCreationOK,
    stSectionRemoved,
    stFileLoaded,
    stFileSaved,
    stFileSaveFail,
    stFileChanged,
    stFileLoadFail,
    stFileReadOnly,
    stCanSave
};
constexpr int kStatusCount = stCanSave + 1;

// The statuses an element or document holds. Add applies the rules: a status added removes
// its opposites (and stCleaned brings the "no ..." statuses with it); Include adds a status
// alone, without its rules.
class TStatusSet {
  public:
    TStatusSet() = default;
    TStatusSet(std::initializer_list<TStatus> statuses);

    TStatusSet& Add(TStatus aStatus);
    TStatusSet& Include(TStatus aStatus);
    TStatusSet& Remove(TStatus aStatus);
    bool Has(TStatus aStatus) const { return (FBits >> aStatus) & 1u; }
    bool IsEmpty() const { return FBits == 0; }
    bool operator==(const TStatusSet&) const = default;
    // The statuses held, by name, in their declared order (for messages and tests).
    QString Names() const;

  private:
    std::uint64_t FBits = 0;
};

QString StatusName(TStatus aStatus);
QString KeyTypeName(TKeyType aType);

// Progress of a load, a save or a mult update: the step, the number of steps, what is done.
using TProgressEvent = std::function<void(int aProgress, int aMax, const QString& aID)>;

}  // namespace quillo::inx
