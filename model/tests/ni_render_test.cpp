// Outlines, compound figures, hatch lines and callouts.
#include "ni_draw_fixture.h"
#include "rti.h"

namespace {

// An empty subclass that gives these tests their own suite name; every helper and member they use
// comes from NiDrawTest.
class NiRenderTest : public NiDrawTest {};

} // namespace

TEST_F(NiRenderTest, OutlineCountsInObjectOrder)
{
    polyline({0, 0, 1, 1});
    polyline({0, 0, 2, 2, 3, 0});
    NiObject *t = text(u"abc", 0, 0);
    // The text object counts outlines on its own, but the sheet query below leaves them out.
    EXPECT_EQ(NI_CountOutlines(t), 3);
    QlPolylineBody *out = nullptr;
    int n = 0;
    // The outlines come back in creation order, one array per polyline. Point counts are 2 and 3,
    // and point 1 of the second has x 2. The caller frees them with NI_FreeOutlines and the same
    // count.
    ASSERT_EQ(NI_SheetOutlines(nullptr, s, &out, &n), 0);   // no device: no glyph outlines
    ASSERT_EQ(n, 2);
    EXPECT_EQ(out[0].count, 2);
    EXPECT_EQ(out[1].count, 3);
    EXPECT_EQ(out[1].points[1].x, 2);
    NI_FreeOutlines(out, n);
    // A null out-pointer is refused with NI_E_NULL_ARG. An object cast to a sheet is refused with
    // NI_E_BAD_HANDLE, so the handle kind is checked when the call runs.
    EXPECT_EQ(NI_SheetOutlines(nullptr, s, nullptr, &n), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);
    EXPECT_EQ(NI_SheetOutlines(nullptr, (NiSheet *)t, &out, &n), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiRenderTest, PlaceholderSheetIsOneBox)
{
    polyline({0, 0, 1, 1});
    polyline({-2, -3, 4, 5});
    NiSheetProps p{};
    p.placeholder = 1;
    // Once the placeholder flag is set, the sheet's outline ignores its two polylines and becomes
    // one rectangle built from the sheet extent.
    ASSERT_EQ(NI_PutSheetProperties(s, &p, NI_SHEET_PLACEHOLDER), 0);
    QlPolylineBody *out = nullptr;
    int n = 0;
    ASSERT_EQ(NI_SheetOutlines(nullptr, s, &out, &n), 0);
    ASSERT_EQ(n, 1);
    // Five points close the rectangle by repeating the first corner. Point 0 starts at xmin and
    // point 2, the opposite corner, reaches ymax.
    ASSERT_EQ(out[0].count, 5);
    EXPECT_EQ(out[0].points[0].x, s->extent.xmin);
    EXPECT_EQ(out[0].points[2].y, s->extent.ymax);
    EXPECT_EQ(out[0].points[4].x, out[0].points[0].x);
    NI_FreeOutlines(out, n);
}

TEST_F(NiRenderTest, SelectedObjectsFlagEveryPoint)
{
    NiObject *a = polyline({0, 0, 1, 1, 2, 0});
    // Object a is selected and has its point flags set. Arc b is only marked. With the last
    // argument 1, both still come back with shape 0 and bit 1 set on every point.
    a->state |= NI_STATE_SELECTED;
    for (int i = 0; i < 3; i++)
        a->body.polyline.body.points[i].flag = 1;
    QlArc arc{};
    arc.body = QlArcBody{0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 0};
    NiObject *b = nullptr;
    ASSERT_EQ(NI_CreateObject(&b, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_ARC,
                              s->objects.last, 0, &arc, 1, 1, 0), 0);
    b->state |= NI_STATE_MARKED;
    NiObject *list[2] = {a, b};
    QlPolylineBody *out = nullptr;
    int n = 0;
    ASSERT_EQ(NI_ObjectListOutlines(nullptr, list, 2, &out, &n, 1), 0);
    ASSERT_EQ(n, 2);
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].shape, 0u);
        ASSERT_GT(out[i].count, 1);
        for (int j = 0; j < out[i].count; j++)
            EXPECT_EQ(out[i].points[j].flag & 1, 1);
    }
    EXPECT_NEAR(out[1].points[out[1].count - 1].y, 1, 1e-4);   // quarter arc ends at (0, 1)
    NI_FreeOutlines(out, n);
}

TEST_F(NiRenderTest, CompoundFigureDrawnOnceAsOneArea)
{
    NiObject *a = polyline({0, 0, 1, 0});
    NiObject *b = polyline({1, 0, 1, 1});
    NiObject *c = polyline({1, 1, 0, 0});
    // Mark 1 starts a compound figure and mark 2 adds the next two polylines to it, so a is the
    // head. Only the head carries a fill style.
    a->figure_mark = 1;
    b->figure_mark = 2;
    c->figure_mark = 2;
    a->body.polyline.fill.interior_style = 2;
    NI_DrawObject(dev, w, 0, 0, 0, nullptr, 0);
    // The three polylines produce one recorded draw, not three; rec.last(32) fetches that call.
    ASSERT_EQ(draws(), 1);
    const DidCall *call = rec.last(32);
    EXPECT_EQ(call->args[0], 6);      // three lists of two points, already closed
    EXPECT_EQ(call->args[2], 2);      // the head's interior style
}

TEST_F(NiRenderTest, HatchLinesStayInsideTheCache)
{
    // A file's hatch definition asking for 20 lines: more than the cache holds.
    CgmHatchStyleArgs def{};
    // def.lines asks for 20 lines, more than NI_HATCH_SLOTS. The build must still use only slots
    // the cache has.
    def.index = -1;
    def.style = 1;          // cross-hatching
    def.first.x.i = 1;      // first direction (1, 0)
    def.second.y.i = 1;     // second direction (0, 1)
    def.duty_cycle.i = 1;
    def.lines = 20;
    // All CGM_HATCH_LINES gaps and line types are set, so every entry is defined whichever count
    // the build reads.
    for (int k = 0; k < CGM_HATCH_LINES; k++) {
        def.gaps[k] = 1;
        def.line_types[k] = 1;
    }
    // A closed 4 × 4 square: the fifth point repeats the first.
    NiObject *o = polyline({0, 0, 4, 0, 4, 4, 0, 4, 0, 0});
    QlPolyline &r = o->body.polyline;
    ASSERT_EQ(NI_BuildHatchLines(&r, &def, 0, 1.0f), 0);
    ASSERT_NE(r.hatch, nullptr);
    int used = 0;
    // A slot counts as used when its count is positive.
    for (int i = 0; i < NI_HATCH_SLOTS; i++)
        used += r.hatch->counts[i] > 0;
    EXPECT_GT(used, 0);
    EXPECT_LE(used, NI_HATCH_SLOTS);
    // The address of the first segment array is kept so the rebuild on the next line can be shown
    // to reuse the cache rather than reallocate it.
    float *kept = r.hatch->segments[0];
    ASSERT_EQ(NI_BuildHatchLines(&r, &def, 0, 1.0f), 0);   // same outline: cache kept
    EXPECT_EQ(r.hatch->segments[0], kept);
    // The device is prepared for the sheet before the hatch draw. The draw returns 1 and records
    // at least one call.
    NI_PrepareDevice(dev, s);
    EXPECT_EQ(NI_DrawHatchLines(dev, &r, 1), 1);
    EXPECT_GT(draws(), 0);
}

TEST_F(NiRenderTest, CalloutWithoutLabelDrawsItsLeader)
{
    // calloc zeroes every field that is not set below, so the callout has no label text beyond
    // what ni_default_text supplies.
    auto *c = (QlCallout *)calloc(1, sizeof(QlCallout));
    QL_PointsFrom2D(&c->body.leader.points, 2, std::data({0.0f, 0.0f, 1.0f, 1.0f}));
    c->body.leader.count = 2;
    c->line.line_type = 1;
    ni_default_text(&c->text, s->colors);
    NiObject *o = nullptr;
    ASSERT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_CALLOUT,
                              s->objects.last, 0, c, 0, 1, 0), 0);
    // Each case sets the window's arrow and halo flags. Draw counts go from 1 (the leader) to 2
    // (leader and arrowhead) to 4 (each of the two drawn again for its halo).
    struct Case { uint32_t arrows, halos; int draws; };
    const Case cases[] = {
        {0, 0, 1},   // the leader
        {1, 0, 2},   // and its arrowhead
        {1, 1, 4},   // each behind its halo
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.arrows << k.halos);
        NiWindowProps p{};
        p.arrows = k.arrows;
        p.halos = k.halos;
        NI_PutWindowProperties(w, &p, NI_WIN_ARROWS | NI_WIN_HALOS);
        // The recorder is cleared each pass so draws() counts only this case.
        rec.calls.clear();
        NI_DrawObject(dev, w, 0, 0, 0, nullptr, 0);
        EXPECT_EQ(draws(), k.draws);
        EXPECT_EQ(o->body.callout->body.leader.points[0].x, 0);   // put back
    }
}

TEST_F(NiRenderTest, PlaceholderSheetDrawsItsFrame)
{
    polyline({0, 0, 1, 1});
    NiSheetProps p{};
    p.placeholder = 1;
    ASSERT_EQ(NI_PutSheetProperties(s, &p, NI_SHEET_PLACEHOLDER), 0);
    NI_DrawObject(dev, w, 0, 0, 0, nullptr, 0);
    ASSERT_GE(draws(), 1);
    bool frame = false;
    for (const DidCall &call : rec.calls)
        frame = frame || (call.slot == 32 && call.args[0] == 8);
    EXPECT_TRUE(frame);     // the extent with both diagonals
}

TEST_F(NiRenderTest, DecorationsSitOnTheLineEnds)
{
    NiSheet *lib = sheet(w, NI_SHEET_LIBRARY, "arrow");
    const float pi = 3.14159265f;
    struct Case {
        const char *name;
        std::vector<float> xy;
        uint32_t pos;
        bool start, end;
        float x0, y0, a0, x1, y1, a1;
    } cases[] = {
        {"both ends", {0, 0, 2, 0, 2, 3}, 3, true, true, 0, 0, pi, 2, 3, pi / 2},
        {"repeated first point", {1, 1, 1, 1, 1, 3}, 1, true, false, 1, 1, -pi / 2, 0, 0, 0},
        {"end only", {0, 0, -2, 0}, 2, false, true, 0, 0, 0, -2, 0, pi},
        {"closed: none", {0, 0, 2, 0, 2, 2, 0, 0}, 3, false, false, 0, 0, 0, 0, 0, 0},
        {"uniform: none", {0, 0, 2, 0}, 4, false, false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QlPolyline r{};
        int n = int(c.xy.size() / 2);
        QL_PointsFrom2D(&r.body.points, n, c.xy.data());
        r.body.count = n;
        r.line.decoration = lib;
        r.line.decoration_scale = 2.5f;
        r.line.decoration_pos = c.pos;
        r.line.color = colour("red");
        // A stack object wraps the record directly, with no sheet owning it. That is why the test
        // frees r.body.points itself at the end of each case.
        NiObject o{};
        o.kind = NI_KIND_POLYLINE;
        o.body.polyline = r;
        // start and end are left uninitialised, so the build must write a null symbol for an end
        // with no decoration before the checks read it.
        QlSymbolInstance start, end;
        EXPECT_EQ(NI_BuildDecorations(&o, &start, &end), 0);
        EXPECT_EQ(start.body.symbol != nullptr, c.start);
        EXPECT_EQ(end.body.symbol != nullptr, c.end);
        struct { const QlSymbolInstance &d; float x, y, a; } ends[] = {
            {start, c.x0, c.y0, c.a0}, {end, c.x1, c.y1, c.a1}};
        for (auto &e : ends) {
            if (!e.d.body.symbol)
                continue;
            EXPECT_EQ(e.d.body.symbol, lib);
            EXPECT_FLOAT_EQ(e.d.body.x, e.x);
            EXPECT_FLOAT_EQ(e.d.body.y, e.y);
            EXPECT_FLOAT_EQ(e.d.body.sx, 2.5f);
            // The base vector is (cos a, sin a) and the up vector is that vector turned a quarter
            // turn, (−sin a, cos a). sx carries decoration_scale 2.5, and the colour comes from
            // the line.
            EXPECT_NEAR(e.d.body.base_x, std::cos(e.a), 1e-6);
            EXPECT_NEAR(e.d.body.base_y, std::sin(e.a), 1e-6);
            EXPECT_NEAR(e.d.body.up_x, -std::sin(e.a), 1e-6);
            EXPECT_NEAR(e.d.body.up_y, std::cos(e.a), 1e-6);
            EXPECT_EQ(e.d.attr.color, colour("red"));
        }
        free(r.body.points);
    }
}

TEST_F(NiRenderTest, DecorationSymbolsAreDrawnAndTheTransformComesBack)
{
    NiSheet *lib = sheet(w, NI_SHEET_LIBRARY, "arrow");
    NiObject *head = polyline({0, 0, -1, 0.5f, -1, -0.5f, 0, 0}, lib);
    NiObject *line = polyline({-3, 0, 3, 0});
    QlLineProps deco{};
    deco.decoration = lib;
    deco.decoration_scale = 1;
    deco.decoration_pos = 3;
    // The decoration, its scale and its position are written together through one mask.
    ASSERT_EQ(NI_PutLineAttributes(line, &deco, 0x100 | 0x200 | 0x400), 0);
    ASSERT_EQ(NI_PrepareDraw(dev, s, 0, nullptr, nullptr, 0xFFFFFFFFu), 0);
    // The matrix is saved after NI_PrepareDraw, so the later comparison checks that drawing the
    // decorations leaves the device's current transform exactly as it started.
    DidMatrix before = *dev->current;
    rec.calls.clear();
    EXPECT_EQ(NI_DrawDispatch(dev, line, 0, 1, nullptr, nullptr, nullptr, nullptr, 0xFFFFFFFFu,
                              nullptr, nullptr, nullptr),
              NI_DRAW_DONE);
    int line_draws = 0, head_draws = 0;
    for (const DidCall &c : rec.calls) {
        // Calls are matched by the point array they were given. A head draw is therefore a call
        // that received the library polyline's own points.
        line_draws += c.slot == 32 && c.ptr == line->body.polyline.body.points;
        head_draws += c.slot == 32 && c.ptr == head->body.polyline.body.points;
    }
    EXPECT_EQ(line_draws, 1);
    EXPECT_EQ(head_draws, 2);   // one arrow head at each end
    // The line's box holds both heads: x from -3 - 0 to 3 + 0, y -0.5..0.5.
    NI_ComputeSheetExtent(lib);
    ASSERT_EQ(NI_UpdateExtent(line), 0);
    const QlBox &box = line->body.polyline.box;
    EXPECT_FLOAT_EQ(box.xmin, -3);
    EXPECT_FLOAT_EQ(box.xmax, 3);
    EXPECT_FLOAT_EQ(box.ymin, -0.5f);
    EXPECT_FLOAT_EQ(box.ymax, 0.5f);
    const DidMatrix &after = *dev->current;
    for (float DidMatrix::*f : {&DidMatrix::a, &DidMatrix::b, &DidMatrix::c, &DidMatrix::d,
                                &DidMatrix::e, &DidMatrix::f})
        EXPECT_FLOAT_EQ(after.*f, before.*f);
}

TEST_F(NiRenderTest, EmptyTextIsDrawnAsNothing)
{
    NiObject *t = text(u"", 0, 0);
    rec.calls.clear();
    EXPECT_EQ(NI_DrawDispatch(dev, t, 0, 0, nullptr, nullptr, nullptr, nullptr, 0xFFFFFFFFu,
                              nullptr, nullptr, nullptr),
              NI_DRAW_DONE);
    // The empty string produces no call in any of the three slots, yet dispatch still reports
    // NI_DRAW_DONE.
    EXPECT_EQ(rec.count(32) + rec.count(52) + rec.count(10), 0);
}
