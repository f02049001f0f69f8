// The window's target sheet, the container its edits go to, and the sheet's
// pick list filled by scans.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "nc.h"
#include "nc_command.h"
#include "nc_view.h"
#include "ni.h"
#include "ni_int.h"
#include "ni_iterate.h"

namespace {

class Target : public ::testing::Test {
protected:
    // Every test starts from a freshly initialised model and ends by terminating it.
    void SetUp() override { ASSERT_EQ(NI_Init(NI_MODE_DEFAULT, 0), 0); }
    void TearDown() override { NI_Term(); }
    NiSheet *sheet(NiWindow *w, const char *name)
    {
        // Each sheet is a visible base sheet at scale 1 with the given name.
        NiSheetProps p{};
        p.type = NI_SHEET_BASE;
        p.name = const_cast<char *>(name);
        p.scale = 1.0f;
        p.visible = 1;
        NiSheet *s = nullptr;
        EXPECT_EQ(NI_CreateSheet(w, nullptr, &p, &s), 0);
        return s;
    }
};

TEST_F(Target, ContainerIsTheEditTargetElseTheTargetSheet)
{
    NiWindow *w = nullptr;
    ASSERT_EQ(NI_CreateWindow(&w), 0);
    // got starts as a non-null value pointing at itself, so the checks below show the call really
    // wrote nullptr for a null window.
    NI_Handle got = &got;
    EXPECT_EQ(NC_GetTargetContainer(nullptr, &got), 1);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(NC_TargetSheetOf(nullptr), nullptr);

    NiSheet *a = sheet(w, "a"), *b = sheet(w, "b");
    ASSERT_EQ(NI_SetTargetSheet(b), 0);
    EXPECT_EQ(NC_TargetSheetOf(w), b);
    EXPECT_EQ(NC_GetTargetContainer(w, &got), 1);
    EXPECT_EQ(got, b);

    b->edit_target = a;   // the model has no setter for the edit target yet
    EXPECT_EQ(NC_GetTargetContainer(w, &got), 1);
    EXPECT_EQ(got, a);
    // A null output pointer is accepted, and the call still reports success.
    EXPECT_EQ(NC_GetTargetContainer(w, nullptr), 1);
}

} // namespace

namespace {

// A target window whose target sheet holds five objects: texts t0..t2 and
// arcs a0, a1, with selection states given per test.
class Picks : public Target {
protected:
    // The five objects are created in the order t0, a0, t1, a1, t2, which is the order the scans
    // visit and store them.
    NiWindow *w = nullptr;
    NiSheet  *s = nullptr;
    NiObject *t[3] = {}, *a[2] = {};
    NcSheetRecord *r = nullptr;

    void SetUp() override
    {
        Target::SetUp();
        NC_SetDefaultPreferences();
        ASSERT_EQ(NI_CreateWindow(&w), 0);
        s = sheet(w, "plan");
        ASSERT_EQ(NI_SetTargetSheet(s), 0);
        // The sheet record holds the pick state the tests read: the pick array, its length, the
        // current candidate and the current index.
        ASSERT_EQ(NC_AttachSheetRecord(s), 1);
        r = NC_GetSheetRecord(s);
        NC_SetCommandContext(NC_CTX_MENU);
        NC_SetTargetWindow(w);
        t[0] = add(NI_KIND_TEXT);
        a[0] = add(NI_KIND_ARC);
        t[1] = add(NI_KIND_TEXT);
        a[1] = add(NI_KIND_ARC);
        t[2] = add(NI_KIND_TEXT);
    }
    void TearDown() override
    {
        // The sheet record is freed before the model shuts down, so its picks are released while
        // their objects still exist.
        NC_FreeSheetRecord(s);   // releases what the picks hold
        NC_FreeCoreState();
        Target::TearDown();
    }
    NiObject *add(uint32_t kind)
    {
        NiObjectBody body;
        memset(&body, 0, sizeof body);
        NiObject *o = nullptr;
        EXPECT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, kind,
                                  s->objects.last, 0, &body, 1, 0, 0), 0);
        return o;
    }
    // Stores every candidate of the scan from index 0 on; answers how many.
    int store_all()
    {
        // Each call stores the scan's current candidate at slot n and moves on; the cap of 10,
        // twice the five objects, bounds the loop should pickCurrent never clear.
        int n = 0;
        while (r->pickCurrent && n < 10)
            EXPECT_EQ(NC_StorePick(n++), 1);
        return n;
    }
    // The words are passed as a null-terminated array with a separate count, and the call may
    // change that count.
    int apply(std::vector<const char *> words)
    {
        std::vector<char *> v;
        for (const char *word : words)
            v.push_back(const_cast<char *>(word));
        int count = static_cast<int>(v.size());
        v.push_back(nullptr);
        return NC_ApplyTargetOption(w, &count, v.data());
    }
};

TEST_F(Picks, ScanModesChooseBySelectionState)
{
    t[0]->state = NI_STATE_SELECTED;
    t[1]->state = NI_STATE_MARKED;
    a[1]->state = NI_STATE_SELECTED;
    struct Row {
        int                     mode;
        uint32_t                mask;
        std::vector<NiObject *> picked;
    } rows[] = {
        {0, NI_CLASS_ALL, {t[0], a[1]}},
        {1, NI_CLASS_ALL, {t[1]}},
        {2, NI_CLASS_TEXT, {t[0], t[1]}},
        {3, NI_CLASS_ALL, {a[0], t[2]}},
        {4, NI_CLASS_ARC, {a[0], a[1]}},
        {4, 0, {}},
        {7, NI_CLASS_ALL, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.mode);
        // Every row starts a fresh scan, so the stored picks reflect that row only.
        ASSERT_EQ(NC_BeginPickScan(row.mode, static_cast<int>(row.mask)), 1);
        int n = store_all();
        NI_Handle *valid = nullptr;
        ASSERT_EQ(NC_GetValidPicks(r, &valid), static_cast<int>(row.picked.size()));
        for (int i = 0; i < n; i++)
            EXPECT_EQ(valid[i], row.picked[static_cast<size_t>(i)]);
        free(valid);
    }
    // The last row's scan stored nothing, and no scan is active any more.
    EXPECT_EQ(NC_StorePick(0), 0);   // the scan is over
}

TEST_F(Picks, TargetOptionChoosesTheCurrentPick)
{
    ASSERT_EQ(NC_BeginPickScan(4, NI_CLASS_TEXT), 1);
    // The text-only scan stores t0, t1 and t2 at indices 0 to 2.
    ASSERT_EQ(store_all(), 3);
    struct Row {
        std::vector<const char *> words;
        int                       result, index;
    } rows[] = {
        {{"queryobject", "-target", "2"}, 1, 2},
        {{"queryobject", "-target", "0.9"}, 1, 0},
        {{"queryobject", "-target", "5"}, 1, -1},
        {{"queryobject", "-target", "-1"}, 1, -1},
        {{"queryobject", "-target", "all"}, 1, -2},
        {{"queryobject", "-target", "1", "-name", "all"}, 1, -2},
        {{"queryobject", "-targ", "1"}, 0, 7},
        {{"queryobject", "-target", "one"}, 0, 7},
        {{"queryobject"}, 0, 7},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.words.size() > 2 ? row.words[2] : "none");
        // 7 is preset before each row so that refused options visibly leave the index alone.
        r->pickIndex = 7;
        EXPECT_EQ(apply(row.words), row.result);
        EXPECT_EQ(r->pickIndex, row.index);
    }
}

TEST_F(Picks, PicksOfRemovedObjectsAreStale)
{
    ASSERT_EQ(NC_BeginPickScan(4, NI_CLASS_ALL), 1);
    ASSERT_EQ(store_all(), 5);
    // t1 was stored at index 2, between a0 and a1.
    ASSERT_EQ(NI_DeleteObject(t[1]), 0);          // the pick keeps it alive
    NI_Handle *valid = nullptr;
    EXPECT_EQ(NC_GetValidPicks(r, &valid), 4);
    free(valid);
    EXPECT_EQ(NC_SetCurrentPick(w, 2), 0);        // released and emptied
    EXPECT_EQ(r->pickObjects[2], nullptr);
    EXPECT_EQ(r->pickIndex, -1);
    EXPECT_EQ(NC_SetCurrentPick(w, 3), 1);
    EXPECT_EQ(r->pickIndex, 3);
    // Index 9 lies beyond the five stored picks and is refused, while -2 is accepted.
    EXPECT_EQ(NC_SetCurrentPick(w, 9), 0);
    EXPECT_EQ(NC_SetCurrentPick(w, -2), 1);
    EXPECT_EQ(r->pickIndex, -2);

    // A new scan keeps the array length but empties every slot, and no array is handed out when no
    // pick is valid.
    ASSERT_EQ(NC_BeginPickScan(4, NI_CLASS_ARC), 1);
    EXPECT_EQ(r->pickCurrent, a[0]);
    EXPECT_EQ(r->pickCount, 5);                   // emptied, same length
    EXPECT_EQ(NC_GetValidPicks(r, &valid), 0);
    EXPECT_EQ(valid, nullptr);
    ASSERT_EQ(NI_DeleteObject(a[0]), 0);          // the candidate left its sheet
    // Storing fails once the current candidate is no longer on the sheet, and the scan ends.
    EXPECT_EQ(NC_StorePick(0), 0);
    EXPECT_EQ(r->pickCurrent, nullptr);
}

TEST_F(Picks, ReleasedSelectionStartsAFreshArray)
{
    ASSERT_EQ(NC_BeginPickScan(4, NI_CLASS_ALL), 1);
    // Storing at index 3 in a fresh array grows it to four slots.
    ASSERT_EQ(NC_StorePick(3), 1);
    EXPECT_EQ(r->pickCount, 4);
    NC_ReleaseSheetSelection(s);
    EXPECT_EQ(r->pickCount, 0);
    EXPECT_EQ(r->pickObjects, nullptr);
    EXPECT_EQ(r->pickCurrent, nullptr);
    ASSERT_EQ(NC_BeginPickScan(4, NI_CLASS_ALL), 1);
    // After the release the array starts again from one slot, holding the first candidate, t0.
    ASSERT_EQ(NC_StorePick(0), 1);
    EXPECT_EQ(r->pickCount, 1);
    EXPECT_EQ(r->pickObjects[0], t[0]);
    EXPECT_EQ(NC_StorePick(-1), 0);
    // Negative and huge indices are both refused, and the array length stays at 1.
    EXPECT_EQ(NC_StorePick(2000000000), 0);       // refused, nothing allocated
    EXPECT_EQ(r->pickCount, 1);
}

} // namespace
