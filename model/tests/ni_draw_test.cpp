// Drawing windows, sheets and objects into the recording back end.
#include "ni_draw_fixture.h"

#include <cstring>

namespace {

class NiDrawWalkTest : public NiDrawTest {};

// Counts poll calls and asks to stop on the call numbered stop_at.
struct PollCounter {
    int calls = 0;
    int stop_at = 0;
};

// Returns 1 only on the stop_at call. calls is 1 on the first call, so a stop_at of 0 never stops.
int count_poll(void *arg)
{
    auto *p = static_cast<PollCounter *>(arg);
    return ++p->calls == p->stop_at ? 1 : 0;
}

} // namespace

TEST_F(NiDrawWalkTest, NullDeviceHiddenWindowAndEmptyWindow)
{
    polyline({0, 0, 1, 1});
    // A null device draws nothing and still returns 0.
    EXPECT_EQ(NI_DrawObject(nullptr, w, 0, 0, 1, nullptr, 0), 0);
    ASSERT_EQ(NI_SetWindowHidden(w, 1), 0);
    // A hidden window completes its pass without drawing anything.
    EXPECT_EQ(NI_DrawDispatch(dev, w, 0, 0, nullptr, nullptr, nullptr, nullptr, 0xFFFFFFFFu,
                              nullptr, nullptr, nullptr), NI_DRAW_DONE);
    EXPECT_EQ(draws(), 0);
    NI_SetWindowHidden(w, 0);
    // Once visible, the line produces one polygon call and the device is flushed once (slot 24). A
    // null window fails with NI_E_BAD_HANDLE.
    EXPECT_EQ(NI_DrawObject(dev, w, 0, 0, 1, nullptr, 0), 0);
    EXPECT_EQ(draws(), 1);
    EXPECT_EQ(rec.count(24), 1);   // flushed
    EXPECT_EQ(NI_DrawObject(dev, nullptr, 0, 0, 0, nullptr, 0), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiDrawWalkTest, PollStopsThePass)
{
    for (int i = 0; i < 6; i++)
        polyline({0, 0, 1, float(i)});
    PollCounter pc{0, 2};
    // With a poll interval of 3, the second poll, before the fourth object, stops the pass, so
    // only the first three objects are drawn.
    ASSERT_EQ(NI_SetWindowPoll(w, count_poll, &pc, 3), 0);
    EXPECT_EQ(NI_DrawDispatch(dev, w, 0, 0, nullptr, nullptr, count_poll, &pc, 0xFFFFFFFFu,
                              nullptr, nullptr, nullptr), NI_DRAW_STOPPED);
    EXPECT_EQ(draws(), 3);        // polls before objects 1 and 4
    EXPECT_EQ(pc.calls, 2);

    NiSheet *second = sheet(w, NI_SHEET_OVERLAY, "second");
    polyline({0, 0, 2, 2}, second);
    pc = PollCounter{0, 2};
    rec.calls.clear();
    // The stop ends the whole window pass, so the new overlay sheet is never reached.
    // NI_DrawObject still returns 0 and the device is still flushed.
    EXPECT_EQ(NI_DrawObject(dev, w, 0, 0, 1, nullptr, 0), 0);
    EXPECT_EQ(draws(), 3);        // the stop reaches the window: no later sheet is drawn
    EXPECT_EQ(rec.count(24), 1);  // still flushed
}

TEST_F(NiDrawWalkTest, ViewAppliedOnceAndNotInModeTwo)
{
    polyline({0, 0, 1, 1});
    NI_SetViewStale(w, 1);
    dev->zoom_width = 77;
    // Mode 2 neither applies the stale view nor clears its flag, so the device zoom keeps 77. Mode
    // 0 applies the view, setting zoom width 10 for the window's x -5..5, and clears the flag.
    NI_DrawObject(dev, w, 2, 0, 0, nullptr, 0);
    EXPECT_EQ(dev->zoom_width, 77);
    EXPECT_TRUE(w->state & NI_STATE_VIEW_STALE);
    NI_DrawObject(dev, w, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(dev->zoom_width, 10);
    EXPECT_FALSE(w->state & NI_STATE_VIEW_STALE);
}

TEST_F(NiDrawWalkTest, SheetColourOverride)
{
    polyline({0, 0, 1, 1});
    struct Case { const char *name; const char *sheet_colour; const char *target; int mode; };
    const Case cases[] = {
        {"native", "native", nullptr, 0},
        {"named", "blue", nullptr, 16},
        {"target wins", "blue", "red", 16},
        {"unknown name", "nosuchcolour", nullptr, 0},
    };
    // A sheet colour of "native" or an unknown name gives no override (mode 0), and a named colour
    // gives mode 16. With a window target colour and s as the target sheet, the override is red,
    // 255 with blue 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NiSheetProps p{};
        p.color = (char *)c.sheet_colour;
        ASSERT_EQ(NI_PutSheetProperties(s, &p, NI_SHEET_COLOR), 0);
        NiWindowProps wp{};
        wp.target_color = (char *)c.target;
        NI_PutWindowProperties(w, &wp, NI_WIN_TARGET_COLOR);
        NI_SetTargetSheet(s);
        ASSERT_EQ(NI_PrepareDevice(dev, s), 0);
        int mode = -1;
        int32_t rgb[3];
        DID_GetColorOverride(dev, &mode, rgb);
        EXPECT_EQ(mode, c.mode);
        if (c.target && c.mode) {
            EXPECT_EQ(rgb[0], 255);
            EXPECT_EQ(rgb[2], 0);
        }
    }
}

TEST_F(NiDrawWalkTest, FlashModesAndPhase)
{
    NiObject *o = polyline({0, 0, 1, 1});
    o->flash_mode = 2;
    struct Case { int phase; int drawn; };
    const Case cases[] = {{0, 1}, {1, 1}, {2, 0}};
    // With flash mode 2 the object is drawn in phases 0 and 1 but not in phase 2, and every pass
    // sets flash pending.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.phase);
        NiWindowProps p{};
        p.highlight = (uint32_t)c.phase;
        NI_PutWindowProperties(w, &p, NI_WIN_HIGHLIGHT);
        NI_SetFlashPending(0);
        rec.calls.clear();
        NI_DrawObject(dev, w, 0, 0, 0, nullptr, 0);
        EXPECT_EQ(draws(), c.drawn);
        EXPECT_EQ(NI_GetFlashPending(), 1);
    }
    // With flash mode back to 0 and the phase still 2 from the last case, nothing is drawn.
    o->flash_mode = 0;
    rec.calls.clear();
    NI_DrawObject(dev, w, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(draws(), 0);
}

TEST_F(NiDrawWalkTest, TwoColourDashes)
{
    NiObject *o = polyline({0, 0, 1, 1});
    QlLineProps &l = o->body.polyline.line;
    l.line_type = 2;
    l.color = colour("black");
    struct Case { const char *name; const char *aux; int draws; };
    const Case cases[] = {{"same colour", "black", 1}, {"other colour", "red", 2}};
    // Line type 2 takes one pass when the auxiliary colour equals the line colour and two when it
    // differs. The line type and colour are put back after each draw.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        l.aux_color = colour(c.aux);
        rec.calls.clear();
        NI_DrawObject(dev, w, 0, 0, 0, nullptr, 0);
        EXPECT_EQ(draws(), c.draws);
        EXPECT_EQ(l.line_type, 2u);          // put back
        EXPECT_EQ(l.color, colour("black"));
    }
}

TEST_F(NiDrawWalkTest, SelectionDisplayModes)
{
    NiObject *o = polyline({0, 0, 1, 1});
    o->state |= NI_STATE_SELECTED;
    o->body.polyline.body.points[0].flag = 1;
    o->body.polyline.body.points[1].flag = 1;
    o->body.polyline.fill.interior_style = 7;
    NiGroup g{};
    g.kind = NI_KIND_GROUP;
    g.sheet = s;
    g.props.visibility = 1;
    g.props.color = (char *)"blue";     // selection colour wins over the group's
    o->body.polyline.group = &g;
    struct Case { const char *name; uint32_t flags; int draws; int style; };
    // The object is selected, has flagged points and interior style 7, and sits in a visible group
    // coloured blue. In all three display modes the first slot-48 call carries style 2.
    const Case cases[] = {
        {"outline after", 0, 2, 2},      // group-recoloured: mask drawn solid
        {"recoloured", 0x80, 1, 2},
        {"unchanged", 0x800, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NI_SetSelectionDisplay(c.flags);
        rec.calls.clear();
        NI_DrawObject(dev, w, 0, 0, 0, nullptr, 0);
        EXPECT_EQ(draws(), c.draws);
        bool found = false;
        for (const DidCall &call : rec.calls)
            if (call.slot == 48 && !found) {
                found = true;
                EXPECT_EQ(call.args[2], c.style);
            }
        // The object's own fill style stays 7, and the colour override is cleared after every
        // pass.
        EXPECT_EQ(o->body.polyline.fill.interior_style, 7u);
        int mode = -1;
        int32_t rgb[3];
        DID_GetColorOverride(dev, &mode, rgb);
        EXPECT_EQ(mode, 0);                  // restored after the object
    }
    // A marked object is outlined in every mode, giving two draws even with display 0x800.
    o->state |= NI_STATE_MARKED;             // the outline in every mode
    NI_SetSelectionDisplay(0x800);
    rec.calls.clear();
    NI_DrawObject(dev, w, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(draws(), 2);
    g.props.color = nullptr;                 // no recolouring: the mask stays a mask
    o->state &= ~(NI_STATE_SELECTED | NI_STATE_MARKED);
    rec.calls.clear();
    NI_DrawObject(dev, w, 0, 0, 0, nullptr, 0);
    // With no group colour and no selection, the recorded style is the object's own 7.
    ASSERT_NE(rec.last(48), nullptr);
    EXPECT_EQ(rec.last(48)->args[2], 7);
    // g lives on the stack, so the object's pointer to it is cleared before the test ends.
    o->body.polyline.group = nullptr;
}

TEST_F(NiDrawWalkTest, OptionWordClipsAndFiltersKinds)
{
    polyline({0, 0, 1, 1});
    polyline({3, 0, 4, 1});
    float c1[2] = {-1, -1}, c2[2] = {2, 2};
    // The corners do not limit the sheet walk, so both lines are drawn.
    EXPECT_EQ(NI_DrawWithOptions(dev, s, 0, 0, c1, c2, 0xFFFFFFFFu, nullptr), NI_DRAW_DONE);
    EXPECT_EQ(draws(), 2);   // the sheet walk ignores corners; each object is drawn
    rec.calls.clear();
    // An option word without the polyline bit draws nothing and reports NI_DRAW_FAILED.
    EXPECT_EQ(NI_DrawWithOptions(dev, s, 0, 0, c1, c2, ~NI_DRAW_POLYLINE, nullptr), NI_DRAW_FAILED);
    EXPECT_EQ(draws(), 0);
    rec.calls.clear();
    // The second line spans x 3..4, outside the corners -1..2.
    EXPECT_EQ(NI_DrawRegion(dev, s->objects.last, 0, 0, c1, c2, nullptr, 0), NI_DRAW_FAILED);
    EXPECT_EQ(draws(), 0);   // outside the region's clip
}

TEST_F(NiDrawWalkTest, SheetRangeAndGroups)
{
    NiObject *a = polyline({0, 0, 1, 1});
    NiObject *b = polyline({0, 0, 1, 2});
    polyline({0, 0, 1, 3});
    EXPECT_EQ(NI_DrawSheetRange(dev, s, b, a), 0);   // first after last: to the end
    EXPECT_EQ(draws(), 2);
    // A null sheet fails with NI_E_NULL_ARG.
    EXPECT_EQ(NI_DrawSheetRange(dev, nullptr, nullptr, nullptr), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);

    NiGroup g{};
    g.kind = NI_KIND_GROUP;
    g.sheet = s;
    g.props.visibility = 1;
    a->body.polyline.group = &g;
    rec.calls.clear();
    // Dispatching the group draws only its one member, a.
    EXPECT_EQ(NI_DrawDispatch(dev, &g, 0, 0, nullptr, nullptr, nullptr, nullptr, 0xFFFFFFFFu,
                              nullptr, nullptr, nullptr), NI_DRAW_DONE);
    EXPECT_EQ(draws(), 1);
    g.props.visibility = 0;   // flash mode 0: the group's members are not drawn
    rec.calls.clear();
    // With the group's visibility at 0, the window pass draws the two lines outside it.
    NI_DrawObject(dev, w, 0, 0, 0, nullptr, 0);
    EXPECT_EQ(draws(), 2);
    a->body.polyline.group = nullptr;
}

TEST_F(NiDrawWalkTest, SymbolInstances)
{
    NiSheetProps dp{};
    dp.type = NI_SHEET_OVERLAY;
    dp.name = (char *)"sym";
    dp.scale = 1;
    dp.visible = 1;
    NiSheet *def = nullptr;
    // The symbol definition is an overlay sheet holding two lines.
    ASSERT_EQ(NI_CreateSheet(w, nullptr, &dp, &def), 0);
    polyline({0, 0, 0.5f, 0.5f}, def);
    polyline({0, 0, 0.5f, -0.5f}, def);
    QlSymbolInstance si{};
    si.body.symbol = def;
    si.body.sx = si.body.sy = 1;
    si.body.up_y = si.body.base_x = 1;
    si.attr.visibility = 1;
    NiObject *inst = nullptr;
    ASSERT_EQ(NI_CreateObject(&inst, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_SYMBOL,
                              s->objects.last, 0, &si, 1, 1, 0), 0);
    NI_PrepareDevice(dev, s);
    rec.calls.clear();
    // With the instance's visibility at 1 nothing is drawn, and with 0 both definition lines are
    // drawn. After each call inside_symbol is back at 0, and after the second symbol_colour is
    // null.
    EXPECT_EQ(NI_DrawSymbolInstance(dev, inst, nullptr, nullptr, 0xFFFFFFFFu, nullptr, nullptr,
                                    nullptr, 0), NI_DRAW_DONE);
    EXPECT_EQ(draws(), 0);
    EXPECT_EQ(ni_draw.inside_symbol, 0);
    inst->body.symbol.attr.visibility = 0;
    EXPECT_EQ(NI_DrawSymbolInstance(dev, inst, nullptr, nullptr, 0xFFFFFFFFu, nullptr, nullptr,
                                    nullptr, 0), NI_DRAW_DONE);
    EXPECT_EQ(draws(), 2);
    EXPECT_EQ(ni_draw.inside_symbol, 0);
    EXPECT_EQ(ni_draw.symbol_colour, nullptr);
}

TEST_F(NiDrawWalkTest, StateFlagOperations)
{
    int on = 7;
    EXPECT_EQ(NI_SetSavePending(s, 1), 0);
    EXPECT_EQ(NI_IsSavePending(s, &on), 0);
    EXPECT_EQ(on, 1);
    NiGroup g{};
    g.kind = NI_KIND_GROUP;
    EXPECT_EQ(NI_ChangeStateFlag(&g, 0x2, 1), 1);
    EXPECT_EQ(NI_TestStateFlag(nullptr, 0x2, &on), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);
    EXPECT_EQ(NI_EndDraw(nullptr), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);
    NI_SetTextHalos(5);
    EXPECT_EQ(NI_GetTextHalos(), 1);
}

TEST_F(NiDrawWalkTest, CellArraysWaitForTheRasterDrawers)
{
    auto *cell = (QlCellArray *)calloc(1, sizeof(QlCellArray));
    cell->q[0] = cell->q[1] = 1;
    cell->r[0] = 1;
    cell->s[1] = 1;
    NiObject *o = nullptr;
    ASSERT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_CELLARRAY,
                              s->objects.last, 0, cell, 0, 1, 0), 0);
    // Dispatching a cell array reports NI_DRAW_FAILED.
    EXPECT_EQ(NI_DrawDispatch(dev, o, 0, 0, nullptr, nullptr, nullptr, nullptr, 0xFFFFFFFFu,
                              nullptr, nullptr, nullptr), NI_DRAW_FAILED);
}

TEST_F(NiDrawWalkTest, NestedInstancesAreClippedWhereTheyLand)
{
    // "outer" holds a line at (20, 0) and an instance of "inner" (one line at
    // its origin); "outer" is placed at (-20, 0), so its line lands at (0, 0).
    auto place = [&](NiSheet *owner, NiSheet *def, float x, float y) {
        QlSymbolInstance si{};
        si.body.symbol = def;
        si.body.x = x;
        si.body.y = y;
        si.body.sx = si.body.sy = 1;
        si.body.up_y = si.body.base_x = 1;
        NiObject *o = nullptr;
        EXPECT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, owner,
                                  NI_KIND_SYMBOL, owner->objects.last, 0, &si, 1, 1, 0),
                  0);
        return o;
    };
    NiSheet *inner = sheet(w, NI_SHEET_OVERLAY, "inner");
    NiSheet *outer = sheet(w, NI_SHEET_OVERLAY, "outer");
    polyline({0, 0, 0.5f, 0.5f}, inner);
    polyline({20, 0, 20.5f, 0.5f}, outer);
    // The window shows x -5..5, y -2.5..2.5.
    struct Case { const char *name; float inner_y; int draws; };
    const Case cases[] = {
        {"the inner line lands at (0, 1)", 1, 2},
        {"the inner line lands at (0, 10), out of view", 10, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The nested instance sits at (20, inner_y) inside outer, and outer is placed at (-20, 0),
        // so the inner line lands at (0, inner_y). At y 1 it is inside the view's -2.5..2.5 and
        // both lines draw; at y 10 only outer's line draws.
        NiObject *nested = place(outer, inner, 20, c.inner_y);
        NiObject *inst = place(s, outer, -20, 0);
        NI_PrepareDevice(dev, s);
        rec.calls.clear();
        EXPECT_EQ(NI_DrawDispatch(dev, inst, 0, 1, nullptr, nullptr, nullptr, nullptr,
                                  0xFFFFFFFFu, nullptr, nullptr, nullptr),
                  NI_DRAW_DONE);
        EXPECT_EQ(draws(), c.draws);
        // Both instances are deleted, so the next case starts with neither in its sheet.
        NI_DeleteObject(inst);
        NI_DeleteObject(nested);
    }
}
