// Outlines, compound figures, hatch lines and callouts.
#include "ni_draw_fixture.h"
#include "rti.h"

namespace {

class NiRenderTest : public NiDrawTest {};

} // namespace

TEST_F(NiRenderTest, OutlineCountsInObjectOrder)
{
    polyline({0, 0, 1, 1});
    polyline({0, 0, 2, 2, 3, 0});
    NiObject *t = text(u"abc", 0, 0);
    EXPECT_EQ(NI_CountOutlines(t), 3);
    QlPolylineBody *out = nullptr;
    int n = 0;
    ASSERT_EQ(NI_SheetOutlines(nullptr, s, &out, &n), 0);   // no device: no glyph outlines
    ASSERT_EQ(n, 2);
    EXPECT_EQ(out[0].count, 2);
    EXPECT_EQ(out[1].count, 3);
    EXPECT_EQ(out[1].points[1].x, 2);
    NI_FreeOutlines(out, n);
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
    ASSERT_EQ(NI_PutSheetProperties(s, &p, NI_SHEET_PLACEHOLDER), 0);
    QlPolylineBody *out = nullptr;
    int n = 0;
    ASSERT_EQ(NI_SheetOutlines(nullptr, s, &out, &n), 0);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(out[0].count, 5);
    EXPECT_EQ(out[0].points[0].x, s->extent.xmin);
    EXPECT_EQ(out[0].points[2].y, s->extent.ymax);
    EXPECT_EQ(out[0].points[4].x, out[0].points[0].x);
    NI_FreeOutlines(out, n);
}

TEST_F(NiRenderTest, SelectedObjectsFlagEveryPoint)
{
    NiObject *a = polyline({0, 0, 1, 1, 2, 0});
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
    a->figure_mark = 1;
    b->figure_mark = 2;
    c->figure_mark = 2;
    a->body.polyline.fill.interior_style = 2;
    NI_DrawObject(dev, w, 0, 0, 0, nullptr, 0);
    ASSERT_EQ(draws(), 1);
    const DidCall *call = rec.last(32);
    EXPECT_EQ(call->args[0], 6);      // three lists of two points, already closed
    EXPECT_EQ(call->args[2], 2);      // the head's interior style
}

TEST_F(NiRenderTest, HatchLinesStayInsideTheCache)
{
    // A file's hatch definition asking for 20 lines: more than the cache holds.
    CgmHatchStyleArgs def{};
    def.index = -1;
    def.style = 1;          // cross-hatching
    def.first.x.i = 1;      // first direction (1, 0)
    def.second.y.i = 1;     // second direction (0, 1)
    def.duty_cycle.i = 1;
    def.lines = 20;
    for (int k = 0; k < CGM_HATCH_LINES; k++) {
        def.gaps[k] = 1;
        def.line_types[k] = 1;
    }
    NiObject *o = polyline({0, 0, 4, 0, 4, 4, 0, 4, 0, 0});
    QlPolyline &r = o->body.polyline;
    ASSERT_EQ(NI_BuildHatchLines(&r, &def, 0, 1.0f), 0);
    ASSERT_NE(r.hatch, nullptr);
    int used = 0;
    for (int i = 0; i < NI_HATCH_SLOTS; i++)
        used += r.hatch->counts[i] > 0;
    EXPECT_GT(used, 0);
    EXPECT_LE(used, NI_HATCH_SLOTS);
    float *kept = r.hatch->segments[0];
    ASSERT_EQ(NI_BuildHatchLines(&r, &def, 0, 1.0f), 0);   // same outline: cache kept
    EXPECT_EQ(r.hatch->segments[0], kept);
    NI_PrepareDevice(dev, s);
    EXPECT_EQ(NI_DrawHatchLines(dev, &r, 1), 1);
    EXPECT_GT(draws(), 0);
}

TEST_F(NiRenderTest, CalloutWithoutLabelDrawsItsLeader)
{
    auto *c = (QlCallout *)calloc(1, sizeof(QlCallout));
    QL_PointsFrom2D(&c->body.leader.points, 2, std::data({0.0f, 0.0f, 1.0f, 1.0f}));
    c->body.leader.count = 2;
    c->line.line_type = 1;
    ni_default_text(&c->text, s->colors);
    NiObject *o = nullptr;
    ASSERT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_CALLOUT,
                              s->objects.last, 0, c, 0, 1, 0), 0);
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
