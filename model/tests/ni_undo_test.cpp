// Undo steps of a window: recording, grouping, taking steps back and the
// redo list that keeps what undo removed.
#include "ni_create.h"
#include "ni_fixture.h"
#include "ni_select.h"
#include "ql_object.h"

#include <vector>

namespace {

// Every test works on the one sheet s of window w. After each test, grouping is switched off with
// a null window argument, so a test that fails with grouping on does not leave it on for the next.
class NiUndoTest : public NiOneSheetTest {
protected:
    void TearDown() override
    {
        NI_SetUndoGrouping(nullptr, 0);
        NiOneSheetTest::TearDown();
    }

    NiObject *line(float x)
    {
        QlPolyline r = polyline_record({x, 0, x + 1, 1});
        NiObject *o = nullptr;
        EXPECT_EQ(NI_CreatePolyline(s, &r, &o), 0);
        QL_DestroyPolyline(&r, 0);
        return o;
    }

    // Walks the sheet's object list from front to back, so the order after an undo can be compared
    // whole.
    std::vector<NiObject *> order()
    {
        std::vector<NiObject *> v;
        for (NiObject *o = s->objects.first; o; o = o->next)
            v.push_back(o);
        return v;
    }

    // The corner box that NI_Undo returns goes into scratch arrays and is ignored.
    int undo()
    {
        float c1[2], c2[2];
        return NI_Undo(w, c1, c2, nullptr);
    }
};

} // namespace

TEST_F(NiUndoTest, TenStepsAreKept)
{
    NiObject *o = line(0);
    // Eleven records each start a step, and only ten steps are kept. Ten undos empty the list, and
    // the eleventh returns 1.
    for (int i = 0; i < 11; i++)
        ASSERT_EQ(NI_RecordUndo(o, 3, 1), 0);
    EXPECT_EQ(w->undo[0].count, 10u);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(undo(), 0);
    EXPECT_EQ(NI_IsUndoEmpty(w), 1);
    EXPECT_EQ(undo(), 1);
}

TEST_F(NiUndoTest, GroupedDeletionsComeBackInTheirPlaces)
{
    NiObject *a = line(0), *b = line(1), *c = line(2), *d = line(3), *e = line(4);
    // While grouping is on, the three deletion records join a single step.
    ASSERT_EQ(NI_SetUndoGrouping(w, 1), 0);
    for (NiObject *o : {b, c, d}) {   // each recorded just before it goes
        ASSERT_EQ(NI_RecordUndo(o, 2, 1), 0);
        NI_DeleteObject(o);
    }
    NI_SetUndoGrouping(w, 0);
    EXPECT_EQ(w->undo[0].count, 1u);
    EXPECT_EQ(w->undo[0].first->count, 3);
    EXPECT_EQ(order(), (std::vector<NiObject *>{a, e}));
    float c1[2] = {9, 9}, c2[2] = {9, 9};
    ASSERT_EQ(NI_Undo(w, c1, c2, nullptr), 0);
    EXPECT_EQ(order(), (std::vector<NiObject *>{a, b, c, d, e}));
    EXPECT_LE(c1[0], 1.0f);   // the box of the three, grown by 6 device units
    EXPECT_GE(c2[0], 4.0f);
    // The undone step moves to the redo list.
    EXPECT_EQ(NI_IsRedoEmpty(w), 0);
}

TEST_F(NiUndoTest, RecordsMadeBeforeAllDeletionsRestoreTheOrderToo)
{
    NiObject *a = line(0), *b = line(1), *c = line(2), *d = line(3);
    ASSERT_EQ(NI_RecordUndo(b, 2, 1), 0);
    // Both records are made before either deletion, and c's goes into the same step as b's through
    // the last argument 2. The order still comes back whole.
    ASSERT_EQ(NI_RecordUndo(c, 2, 2), 0);
    NI_DeleteObject(b);
    NI_DeleteObject(c);
    ASSERT_EQ(undo(), 0);
    EXPECT_EQ(order(), (std::vector<NiObject *>{a, b, c, d}));
}

TEST_F(NiUndoTest, UndoingACreationKeepsTheObjectForRedo)
{
    NiObject *a = line(0);
    // Kind 1 records the creation. Undoing it takes a off the sheet, and the redo list then holds
    // a kind 2 record that keeps the object alive with one reference.
    ASSERT_EQ(NI_RecordUndo(a, 1, 1), 0);
    ASSERT_EQ(undo(), 0);
    EXPECT_EQ(s->objects.count, 0);
    ASSERT_EQ(w->undo[1].count, 1u);
    EXPECT_EQ(w->undo[1].first->first->kind, 2u);
    EXPECT_EQ(w->undo[1].first->first->object, a);   // alive: the redo record holds it
    EXPECT_EQ(REFPOOL_RefCount(a->ref), 1);
    NI_ClearUndo(w);                                  // frees it
    EXPECT_EQ(NI_IsRedoEmpty(w), 1);
}

TEST_F(NiUndoTest, ChangesComeBackWithTheirMarks)
{
    QlPolyline r = polyline_record({0, 0, 1, 0, 1, 1, 0, 1});
    NiObject *o = nullptr;
    ASSERT_EQ(NI_CreatePolyline(s, &r, &o), 0);
    QL_DestroyPolyline(&r, 0);
    // Points 0 and 2 are marked before the first record, so that snapshot includes the marks.
    NI_MarkPoint(o, 0, 1);
    NI_MarkPoint(o, 2, 1);
    ASSERT_EQ(NI_RecordUndo(o, 3, 1), 0);
    // The selection is made after the snapshot, so after undo the object is marked but not
    // selected.
    NI_SelectObject(o);
    ASSERT_EQ(NI_MoveObject(o, 5, 5), 0);
    ASSERT_EQ(NI_RecordUndo(o, 3, 2), 0);     // a second change in the same step
    ASSERT_EQ(NI_MoveObject(o, 1, 1), 0);
    ASSERT_EQ(undo(), 0);
    // Point 2 started at x 1, then moved by 5 and by 1; undo brings back the first snapshot, not
    // the one after the first move.
    EXPECT_EQ(o->body.polyline.body.points[2].x, 1.0f);   // the oldest state
    EXPECT_EQ(o->state & (NI_STATE_SELECTED | NI_STATE_MARKED), uint32_t(NI_STATE_MARKED));
}

TEST_F(NiUndoTest, MovesInTheListAreTakenBack)
{
    NiObject *a = line(0), *b = line(1), *c = line(2);
    // Kind 5 records a's place in the list before it is moved behind c.
    ASSERT_EQ(NI_RecordUndo(a, 5, 1), 0);
    NI_MoveObjectAfter(c, a);
    NiObject **objs = nullptr;
    int n = 0;
    // The objects named by the newest step come back in a new array that the caller frees.
    ASSERT_EQ(NI_UndoObjects(w, &objs, &n), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(objs[0], a);
    free(objs);
    ASSERT_EQ(undo(), 0);
    EXPECT_EQ(order(), (std::vector<NiObject *>{a, b, c}));
}

TEST_F(NiUndoTest, BadRecordsFailAndStillDisarmGrouping)
{
    NiObject *a = line(0);
    NI_SetUndoGrouping(w, 1);
    // Kind 4 is rejected with NI_E_UNDO_KIND.
    EXPECT_EQ(NI_RecordUndo(a, 4, 1), 1);
    EXPECT_ERROR(NI_E_UNDO_KIND);
    EXPECT_EQ(NI_RecordUndo(a, 3, 1), 1);   // grouping is on: no newest step to join
    EXPECT_ERROR(NI_E_NO_MEMORY);
    EXPECT_EQ(NI_IsUndoEmpty(w), 1);
    NI_SetUndoGrouping(w, 0);
    // A third argument of 7 is rejected with NI_E_UNDO_LIST.
    EXPECT_EQ(NI_RecordUndo(a, 3, 7), 1);
    EXPECT_ERROR(NI_E_UNDO_LIST);
    // A sheet passed as an object, or as a window, is rejected as a bad handle.
    EXPECT_EQ(NI_RecordUndo((NiObject *)s, 3, 1), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
    EXPECT_EQ(NI_IsUndoEmpty((NiWindow *)s), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiUndoTest, DeletingASheetDropsTheStepsThatNameItsObjects)
{
    NiObject *a = line(0);
    ASSERT_EQ(NI_RecordUndo(a, 2, 1), 0);
    NI_DeleteObject(a);
    // Deleting the sheet also drops the undo step whose record names a.
    ASSERT_EQ(NI_DeleteObject(s), 0);
    EXPECT_EQ(NI_IsUndoEmpty(w), 1);
    EXPECT_EQ(undo(), 1);   // nothing left that would reinsert into a freed sheet
}
