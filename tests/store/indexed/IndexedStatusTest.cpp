// The status set of the indexed store: each added status removes its opposites.
#include "IndexedTypes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace quillo::inx;

namespace {
// Checks the rule of TStatusSet::Add in the indexed store: adding a status removes the statuses
// that conflict with it and keeps every other one. Each StatusCase pairs a starting set and one
// added status with the set expected afterwards, and the loop compares the two as lists of names.
// The table shows that conflicts are not always mutual: stFileReadOnly removes stCanSave but not
// the reverse, and stCreationOK removes stCreating and stCreationFail while stCreationFail removes
// neither.
struct StatusCase {
    const char* name;
    TStatusSet before;
    TStatus added;
    TStatusSet after;
};

// stCleaned swaps each has-status for its no-status and keeps stOK; adding stHasKeys removes only
// stNoKeys, leaving stNoMults.
const StatusCase kCases[] = {
    {"cleaned brings the no-statuses and drops the has-statuses",
     {stHasComment, stHasSections, stHasMults, stHasHeaders, stHasKeys, stOK},
     stCleaned,
     {stCleaned, stNoComment, stNoSections, stNoMults, stNoHeaders, stNoKeys, stOK}},
    {"ok and invalid", {stOK}, stInvalid, {stInvalid}},
    {"invalid and ok", {stInvalid}, stOK, {stOK}},
    {"update fail and ok", {stUpdateFail}, stUpdateOK, {stUpdateOK}},
    {"comment ok and fail", {stCommentOK}, stCommentFail, {stCommentFail}},
    {"no sections and has sections", {stNoSections}, stHasSections, {stHasSections}},
    {"has headers and no headers", {stHasHeaders}, stNoHeaders, {stNoHeaders}},
    {"no comment and has comment", {stNoComment}, stHasComment, {stHasComment}},
    {"has mults and no mults", {stHasMults}, stNoMults, {stNoMults}},
    {"no keys and has keys", {stNoKeys, stNoMults}, stHasKeys, {stHasKeys, stNoMults}},
    {"mult update", {stMultUpdateFail}, stMultUpdateOK, {stMultUpdateOK}},
    {"mult creation", {stMultCreationOK}, stMultCreationFail, {stMultCreationFail}},
    {"key update", {stKeyUpdateOK}, stKeyUpdateFail, {stKeyUpdateFail}},
    {"key creation", {stKeyCreationFail}, stKeyCreationOK, {stKeyCreationOK}},
    {"header update", {stHeaderUpdateFail}, stHeaderUpdateOK, {stHeaderUpdateOK}},
    {"header creation", {stHeaderCreationOK}, stHeaderCreationFail, {stHeaderCreationFail}},
    {"section update", {stSectionUpdateOK}, stSectionUpdateFail, {stSectionUpdateFail}},
    {"section creation", {stSectionCreationFail}, stSectionCreationOK, {stSectionCreationOK}},
    {"saved and save fail", {stFileSaved}, stFileSaveFail, {stFileSaveFail}},
    {"save fail and saved", {stFileSaveFail}, stFileSaved, {stFileSaved}},
    {"loaded and load fail", {stFileLoaded}, stFileLoadFail, {stFileLoadFail}},
    {"read-only removes can-save", {stCanSave}, stFileReadOnly, {stFileReadOnly}},
    {"can-save removes nothing", {stFileReadOnly}, stCanSave, {stFileReadOnly, stCanSave}},
    {"creation ok ends creating and creation fail",
     {stCreating, stCreationFail, stOK},
     stCreationOK,
     {stCreationOK, stOK}},
    {"creation fail removes nothing",
     {stCreating, stCreationOK},
     stCreationFail,
     {stCreating, stCreationOK, stCreationFail}},
    {"creating removes nothing", {stCreationOK}, stCreating, {stCreationOK, stCreating}},
    {"removed removes nothing", {stOK, stHasKeys}, stRemoved, {stOK, stHasKeys, stRemoved}},
    {"mult removed clears the four mult statuses",
     {stMultUpdateOK, stMultUpdateFail, stMultCreationOK, stMultCreationFail, stKeyUpdateOK},
     stMultRemoved,
     {stMultRemoved, stKeyUpdateOK}},
    {"key removed clears the four key statuses",
     {stKeyUpdateOK, stKeyCreationFail, stMultUpdateOK},
     stKeyRemoved,
     {stKeyRemoved, stMultUpdateOK}},
    {"header removed clears the four header statuses",
     {stHeaderUpdateFail, stHeaderCreationOK, stSectionUpdateOK},
     stHeaderRemoved,
     {stHeaderRemoved, stSectionUpdateOK}},
    {"section removed clears the four section statuses",
     {stSectionUpdateOK, stSectionCreationFail, stHeaderCreationOK},
     stSectionRemoved,
     {stSectionRemoved, stHeaderCreationOK}},
    {"loaded also ends changed and save fail",
     {stFileChanged, stFileSaveFail, stFileLoadFail, stFileSaved},
     stFileLoaded,
     {stFileLoaded, stFileSaved}},
    {"changed ends saved and save fail",
     {stFileSaved, stFileSaveFail, stFileLoaded},
     stFileChanged,
     {stFileChanged, stFileLoaded}},
};
}  // namespace

// The removed status of mults, keys, headers and sections each clears that kind's four update and
// creation statuses and nothing else, while stRemoved clears nothing at all.
TEST(IndexedStatus, AddingAStatusRemovesItsOpposites) {
    for (const StatusCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Copied so that the shared table stays unchanged between cases.
        TStatusSet set = c.before;
        // stFileLoaded removes changed, save-fail and load-fail but keeps saved; stFileChanged
        // removes saved and save-fail but keeps loaded.
        set.Add(c.added);
        // Compared as name lists, so a mismatch shows which statuses differ.
        EXPECT_EQ(set.Names(), c.after.Names());
    }
}
