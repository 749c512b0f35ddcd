/*
 * Gives the status enumeration its names and its rules. Each status is one bit of a 64-bit word in
 * TStatusSet. Include and Remove touch a single bit. Add first clears the status's opposites and
 * any statuses the new one cancels, using the opposite-pair table and the per-kind removal lists,
 * and then sets its bit. Names, StatusName and KeyTypeName turn statuses and key types back into
 * their declared identifiers for messages.
 */
#include "IndexedTypes.h"

#include <QStringList>

namespace quillo::inx {

namespace {

// Indexed by status value, so the entries must stay in the exact order of TStatus; sizing the
// array by kStatusCount makes the compiler reject a list longer than the enum.
constexpr const char* kStatusNames[kStatusCount] = {"stCleaned",
                                                    "stCreating",
                                                    "stOK",
                                                    "stInvalid",
                                                    "stRemoved",
                                                    "stCreationFail",
                                                    "stCreationOK",
                                                    "stUpdateFail",
                                                    "stUpdateOK",
                                                    "stCommentFail",
                                                    "stCommentOK",
                                                    "stNoSections",
                                                    "stNoHeaders",
                                                    "stNoComment",
                                                    "stNoMults",
                                                    "stNoKeys",
                                                    "stHasSections",
                                                    "stHasComment",
                                                    "stHasMults",
                                                    "stHasHeaders",
                                                    "stHasKeys",
                                                    "stMultUpdateFail",
                                                    "stMultUpdateOK",
                                                    "stMultCreationFail",
                                                    "stMultCreationOK",
                                                    "stMultRemoved",
                                                    "stKeyUpdateFail",
                                                    "stKeyUpdateOK",
                                                    "stKeyCreationFail",
                                                    "stKeyCreationOK",
                                                    "stKeyRemoved",
                                                    "stHeaderUpdateFail",
                                                    "stHeaderUpdateOK",
                                                    "stHeaderCreationFail",
                                                    "stHeaderCreationOK",
                                                    "stHeaderRemoved",
                                                    "stSectionUpdateFail",
                                                    "stSectionUpdateOK",
                                                    "stSectionCreationFail",
                                                    "stSectionCreationOK",
                                                    "stSectionRemoved",
                                                    "stFileLoaded",
                                                    "stFileSaved",
                                                    "stFileSaveFail",
                                                    "stFileChanged",
                                                    "stFileLoadFail",
                                                    "stFileReadOnly",
                                                    "stCanSave"};

// Pairs of statuses that exclude each other: adding either removes the other.
constexpr TStatus kOpposites[][2] = {
    {stOK, stInvalid},
    {stUpdateFail, stUpdateOK},
    {stCommentFail, stCommentOK},
    {stNoSections, stHasSections},
    {stNoHeaders, stHasHeaders},
    {stNoComment, stHasComment},
    {stNoMults, stHasMults},
    {stNoKeys, stHasKeys},
    {stMultUpdateFail, stMultUpdateOK},
    {stMultCreationFail, stMultCreationOK},
    {stKeyUpdateFail, stKeyUpdateOK},
    {stKeyCreationFail, stKeyCreationOK},
    {stHeaderUpdateFail, stHeaderUpdateOK},
    {stHeaderCreationFail, stHeaderCreationOK},
    {stSectionUpdateFail, stSectionUpdateOK},
    {stSectionCreationFail, stSectionCreationOK},
    {stFileSaved, stFileSaveFail},
    {stFileLoaded, stFileLoadFail},
};

// The four update and creation statuses of one kind of element, which its removal clears.
constexpr TStatus kMultStates[] = {stMultUpdateFail, stMultUpdateOK, stMultCreationFail,
                                   stMultCreationOK};
constexpr TStatus kKeyStates[] = {stKeyUpdateFail, stKeyUpdateOK, stKeyCreationFail,
                                  stKeyCreationOK};
constexpr TStatus kHeaderStates[] = {stHeaderUpdateFail, stHeaderUpdateOK, stHeaderCreationFail,
                                     stHeaderCreationOK};
constexpr TStatus kSectionStates[] = {stSectionUpdateFail, stSectionUpdateOK, stSectionCreationFail,
                                      stSectionCreationOK};

}  // namespace

// Builds the set through Include, not Add, so the given statuses are taken as they are: {stOK,
// stInvalid} holds both.
TStatusSet::TStatusSet(std::initializer_list<TStatus> statuses) {
    for (TStatus s : statuses) Include(s);
}

// Sets the bit numbered by the status; every TStatus value lies below 64, so the shift stays
// defined.
TStatusSet& TStatusSet::Include(TStatus aStatus) {
    FBits |= std::uint64_t(1) << aStatus;
    return *this;
}

// Clears only that bit; removing a status that is not held leaves the set unchanged.
TStatusSet& TStatusSet::Remove(TStatus aStatus) {
    FBits &= ~(std::uint64_t(1) << aStatus);
    return *this;
}

// Scans every opposite pair, so a status in a pair drops its partner: adding stHasKeys to
// {stNoKeys, stOK} leaves {stOK, stHasKeys}.
TStatusSet& TStatusSet::Add(TStatus aStatus) {
    for (const auto& pair : kOpposites) {
        if (pair[0] == aStatus) Remove(pair[1]);
        if (pair[1] == aStatus) Remove(pair[0]);
    }
    // Each kind's list has exactly four entries, which the array-reference parameter requires.
    auto removeAll = [this](const TStatus(&list)[4]) {
        for (TStatus s : list) Remove(s);
    };
    switch (aStatus) {
        case stCleaned:
            // Goes through Add, so each "no ..." status also removes its "has ..." opposite:
            // {stHasKeys, stHasComment} becomes {stNoComment, stNoSections, stNoMults,
            // stNoHeaders, stNoKeys, stCleaned}.
            for (TStatus s : {stNoComment, stNoSections, stNoMults, stNoHeaders, stNoKeys}) Add(s);
            break;
        case stFileReadOnly:
            // Works in one direction only: adding stCanSave later does not remove stFileReadOnly.
            Remove(stCanSave);
            break;
        case stCreationOK:
            // stCreationOK has no entry in the opposite table, so its failure and the in-progress
            // status are cleared here.
            Remove(stCreationFail);
            Remove(stCreating);
            break;
        case stMultRemoved:
            // The removed status clears that kind's update and creation results; a later creation
            // or update status for that kind does not clear the removed status.
            removeAll(kMultStates);
            break;
        case stKeyRemoved:
            removeAll(kKeyStates);
            break;
        case stHeaderRemoved:
            removeAll(kHeaderStates);
            break;
        case stSectionRemoved:
            removeAll(kSectionStates);
            break;
        case stFileLoaded:
            // stFileLoadFail is already gone through the opposite table; a fresh load also forgets
            // earlier changes and a failed save.
            Remove(stFileChanged);
            Remove(stFileSaveFail);
            break;
        case stFileChanged:
            // A change makes an earlier save outdated, so both save results are dropped; adding
            // stFileSaved afterwards removes stFileSaveFail but not stFileChanged.
            Remove(stFileSaved);
            Remove(stFileSaveFail);
            break;
        default:
            break;
    }
    // The status itself is set last, after every rule above, so no rule can clear it.
    return Include(aStatus);
}

QString TStatusSet::Names() const {
    QStringList names;
    // Walks the statuses in declared order, so a set holding stHasKeys and stOK reads "stOK,
    // stHasKeys" whatever order they were added in; an empty set gives an empty string.
    for (int s = 0; s < kStatusCount; ++s)
        if (Has(TStatus(s))) names << QLatin1StringView(kStatusNames[s]);
    return names.join(QStringLiteral(", "));
}

QString StatusName(TStatus aStatus) {
    // Indexes the name table directly, so aStatus must lie between stCleaned and stCanSave.
    return QLatin1StringView(kStatusNames[aStatus]);
}

QString KeyTypeName(TKeyType aType) {
    // Entries follow the order of TKeyType, from kStr to kNone, and aType must be one of its
    // values.
    static constexpr const char* names[] = {"kStr",  "kBool",   "kInt", "kReal",
                                            "kMemo", "kRecord", "kNone"};
    return QLatin1StringView(names[aType]);
}

}  // namespace quillo::inx
