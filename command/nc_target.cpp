// Where a window's commands act: its target sheet, the container new and
// edited objects go to (the target sheet's edit target when one is set, else
// the target sheet itself), and the sheet's pick list.
#include <cstdlib>
#include <cstring>

#include "nc.h"
#include "nc_command.h"
#include "nc_options.h"
#include "nc_view.h"
#include "ni.h"
#include "ni_iterate.h"

// Returns null both when window is null and when NI_GetTargetSheet reports a nonzero status;
// otherwise it returns whatever sheet that call stored, which starts out null.
NI_Handle NC_TargetSheetOf(NI_Handle window)
{
    NiSheet *sheet = nullptr;
    if (!window || NI_GetTargetSheet(static_cast<NiWindow *>(window), &sheet) != 0)
        return nullptr;
    return sheet;
}

// Returns 1 on every path, so success shows only in *result. It is cleared first and stays null
// when the window has no target sheet.
int NC_GetTargetContainer(NI_Handle window, NI_Handle *result)
{
    if (!result)
        return 1;
    *result = nullptr;
    auto *sheet = static_cast<NiSheet *>(NC_TargetSheetOf(window));
    if (!sheet)
        return 1;
    NiSheet *target = nullptr;
    // The edit target is used only when the lookup succeeds and also yields a non-null sheet; a
    // failed lookup falls back to the sheet itself.
    if (NI_GetSheetEditTarget(sheet, &target) == 0 && target)
        *result = target;
    else
        *result = sheet;
    return 1;
}

// ---- Pick lists ----------------------------------------------------------------------------
// A sheet's pick list holds objects a script picked, each with a model
// reference of its own; the scan candidate holds one too. Commands address
// the picks by number; an entry whose object left its owner is stale.

enum { PICK_MAX = 1 << 20 };   // a larger index is refused, not allocated

// Passing 1 drops one model reference; the pick code passes 0 where it takes one. A null handle is
// ignored, so empty pick slots can be released without checks.
static void release(NI_Handle object)
{
    if (object)
        NI_ReferenceObject(object, 1);
}

// Also hands back the sheet, which NC_NextPickCandidate needs; a window with no target sheet
// yields a null record.
static NcSheetRecord *target_pick_record(NI_Handle window, NI_Handle *sheet)
{
    *sheet = NC_TargetSheetOf(window);
    return *sheet ? NC_GetSheetRecord(*sheet) : nullptr;
}

// Maps the pick mode to the select states it accepts: 0 takes state 1, 1 takes 2, 2 takes 1 or 2,
// 3 takes 0, 4 takes any state. Any other mode, for example 7, accepts nothing, so a scan finds no
// candidate.
static bool mode_accepts(int mode, int state)
{
    switch (mode) {
    case 0:  return state == 1;
    case 1:  return state == 2;
    case 2:  return state == 1 || state == 2;
    case 3:  return state == 0;
    case 4:  return true;
    default: return false;
    }
}

// Continues the class walk from after (null starts at the beginning), using the record's
// pickFilter as the class mask. It skips objects whose select state cannot be read or is refused.
// The handle is returned without a reference; callers take one themselves.
NI_Handle NC_NextPickCandidate(NI_Handle sheet, NI_Handle after)
{
    NcSheetRecord *r = NC_GetSheetRecord(sheet);
    if (!r)
        return nullptr;
    NI_Handle cursor = after;
    while (NI_NextObjectOfClass(sheet, &cursor, static_cast<uint32_t>(r->pickFilter)) == 0 &&
           cursor) {
        int state = 0;
        if (NI_GetSelectState(cursor, &state) == 0 && mode_accepts(r->pickClass, state))
            return cursor;
    }
    return nullptr;
}

// Mode and mask must be stored before the first search, because NC_NextPickCandidate reads them
// from the record. The result is 1 even when no candidate is found.
int NC_BeginPickScan(int mode, int mask)
{
    NI_Handle window = nullptr, sheet = nullptr;
    NC_GetTargetWindow(&window, nullptr);
    NcSheetRecord *r = target_pick_record(window, &sheet);
    if (!r)
        return 0;
    // Slots are emptied but the array and pickCount are kept, so later stores into existing
    // indexes need no growth.
    for (int i = 0; i < r->pickCount; ++i) {
        release(r->pickObjects[i]);
        r->pickObjects[i] = nullptr;
    }
    r->pickClass = mode;
    r->pickFilter = mask;
    release(r->pickCurrent);
    r->pickCurrent = NC_NextPickCandidate(sheet, nullptr);
    if (r->pickCurrent)
        NI_ReferenceObject(r->pickCurrent, 0);
    return 1;
}

// A candidate that fails NI_CheckObjectLinks is dropped and the call answers 0. The index is
// checked only afterwards, so a bad index leaves a good candidate in place for the next call.
int NC_StorePick(int index)
{
    NI_Handle window = nullptr, sheet = nullptr;
    NC_GetTargetWindow(&window, nullptr);
    NcSheetRecord *r = target_pick_record(window, &sheet);
    if (!r)
        return 0;
    NI_Handle candidate = r->pickCurrent;
    if (NI_CheckObjectLinks(candidate) != 0) {
        release(candidate);
        r->pickCurrent = nullptr;
        return 0;
    }
    if (index < 0 || index >= PICK_MAX)
        return 0;
    // The array grows to exactly index+1 slots. For example, pickCount 2 and index 5 give 6 slots,
    // and calloc leaves slots 2 to 4 null.
    if (index >= r->pickCount) {
        auto *grown = static_cast<NI_Handle *>(calloc(static_cast<size_t>(index) + 1,
                                                      sizeof(NI_Handle)));
        if (!grown)
            return 0;
        for (int i = 0; i < r->pickCount; ++i)
            grown[i] = r->pickObjects[i];
        free(r->pickObjects);
        r->pickObjects = grown;
        r->pickCount = index + 1;
    }
    // The slot takes its own reference before the next search starts from the candidate. The scan
    // reference is dropped only after that, so the candidate is still referenced while it serves
    // as the cursor. In the end the slot holds one reference.
    release(r->pickObjects[index]);
    NI_ReferenceObject(candidate, 0);
    r->pickObjects[index] = candidate;
    NI_Handle next = NC_NextPickCandidate(sheet, candidate);
    if (next)
        NI_ReferenceObject(next, 0);
    release(candidate);                       // the candidate's own reference
    r->pickCurrent = next;
    return 1;
}

// Any negative index is stored as given, such as -2 from the "all" option. A non-negative index is
// accepted only for a non-null slot whose links still check.
int NC_SetCurrentPick(NI_Handle window, int index)
{
    NI_Handle sheet = nullptr;
    NcSheetRecord *r = target_pick_record(window, &sheet);
    if (!r)
        return 0;
    // Reset first so that every refusal below leaves the index at -1.
    r->pickIndex = -1;
    if (index < 0) {
        r->pickIndex = index;
        return 1;
    }
    if (index >= r->pickCount || !r->pickObjects[index])
        return 0;
    if (NI_CheckObjectLinks(r->pickObjects[index]) == 0) {
        r->pickIndex = index;
        return 1;
    }
    // A stale entry is released and emptied here, so later calls and NC_GetValidPicks skip it.
    release(r->pickObjects[index]);
    r->pickObjects[index] = nullptr;
    return 0;
}

// An "all" word anywhere after word 0 wins before any number is parsed, setting -2.
int NC_ApplyTargetOption(NI_Handle window, int *count, char **words)
{
    if (!count || !words || !NC_HasOption("target", 6, *count, words))
        return 0;
    NI_Handle sheet = nullptr;
    NcSheetRecord *r = target_pick_record(window, &sheet);
    if (!r)
        return 0;
    for (int i = 1; i < *count; ++i) {
        if (words[i] && strcmp(words[i], "all") == 0) {
            r->pickIndex = -2;
            return 1;
        }
    }
    float number = 0;
    if (NC_GetOptionValue("%f", "target", 6, &number, sizeof number, count, words) != 1)
        return 0;
    r->pickIndex = -1;
    // An out-of-range or NaN number leaves -1 but still answers 1. For example, with pickCount 3,
    // "target 5" gives -1. A fraction truncates, so 1.7 selects pick 1.
    if (!(number >= 0 && number <= static_cast<float>(r->pickCount - 1)))
        return 1;
    return NC_SetCurrentPick(window, static_cast<int>(number));
}

// Counts the valid picks, then copies them in a second pass into a calloc'd array the caller must
// free. The handles get no extra reference. With no valid picks, *array stays null and the result
// is 0.
int NC_GetValidPicks(NcSheetRecord *record, NI_Handle **array)
{
    if (array)
        *array = nullptr;
    if (!record || !array)
        return 0;
    int valid = 0;
    for (int i = 0; i < record->pickCount; ++i)
        if (record->pickObjects[i] && NI_CheckObjectLinks(record->pickObjects[i]) == 0)
            valid++;
    if (valid == 0)
        return 0;
    auto *out = static_cast<NI_Handle *>(calloc(static_cast<size_t>(valid), sizeof(NI_Handle)));
    if (!out)
        return 0;
    int n = 0;
    for (int i = 0; i < record->pickCount; ++i)
        if (record->pickObjects[i] && NI_CheckObjectLinks(record->pickObjects[i]) == 0)
            out[n++] = record->pickObjects[i];
    *array = out;
    return n;
}

// Drops every reference the record holds and frees the array. Count 0 and index -1 leave the
// record ready for a fresh scan.
void NC_ReleaseSheetSelection(NI_Handle sheet)
{
    NcSheetRecord *r = NC_GetSheetRecord(sheet);
    if (!r)
        return;
    release(r->pickCurrent);
    r->pickCurrent = nullptr;
    for (int i = 0; i < r->pickCount; ++i)
        release(r->pickObjects[i]);
    free(r->pickObjects);
    r->pickObjects = nullptr;
    r->pickCount = 0;
    r->pickIndex = -1;
}
