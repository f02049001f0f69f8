// The coordinate chain and transforms of stored geometry.
#include "ni_draw_fixture.h"

#include <cmath>

namespace {

class NiXformTest : public NiDrawTest {};

} // namespace

TEST_F(NiXformTest, PointsAndLengthsThroughTheChain)
{
    NiSheetProps p{};
    p.scale = 2;
    p.x_offset = 1;
    p.y_offset = -1;
    // With scale 2 and offsets (1, -1), sheet (1, 1) maps to world (2 * 1 + 1, 2 * 1 - 1) = (3,
    // 1).
    ASSERT_EQ(NI_PutSheetProperties(s, &p, NI_SHEET_PLACEMENT), 0);
    // The window maps world x -5..5 onto 0..200 pixels: 20 pixels per unit.
    struct Case {
        const char *name;
        int (*fn)(NI_Handle, float *, const float *);
        float in[2], want[2];
    };
    const Case cases[] = {
        {"sheet to world", NI_SheetToWorld, {1, 1}, {3, 1}},
        {"world to sheet", NI_WorldToSheet, {3, 1}, {1, 1}},
        {"world to device and back", nullptr, {1, 2}, {1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        float out[2] = {9, 9};
        if (c.fn) {
            ASSERT_EQ(c.fn(s, out, c.in), 0);
        } else {
            float dev_pt[2];
            ASSERT_EQ(NI_WorldToDevice(s, dev_pt, c.in), 0);
            ASSERT_EQ(NI_DeviceToWorld(s, out, dev_pt), 0);
        }
        EXPECT_NEAR(out[0], c.want[0], 1e-4);
        EXPECT_NEAR(out[1], c.want[1], 1e-4);
    }
    // Sheet to device and back must return the sheet origin.
    float sheet_pt[2] = {0, 0}, d[2], back[2];
    ASSERT_EQ(NI_SheetToDevice(s, d, sheet_pt), 0);
    ASSERT_EQ(NI_DeviceToSheet(s, back, d), 0);
    EXPECT_NEAR(back[0], 0, 1e-4);
    EXPECT_NEAR(back[1], 0, 1e-4);

    float len = 0;
    // Lengths are compared by size only, whatever the direction of the device axis. One world unit
    // is 20 pixels, and one sheet unit at scale 2 is 40 pixels; 40 pixels converts back to one
    // sheet unit.
    ASSERT_EQ(NI_WorldToDeviceLength(w, &len, 1), 0);
    EXPECT_NEAR(std::fabs(len), 20, 1e-3);
    ASSERT_EQ(NI_SheetToDeviceLength(s, &len, 1), 0);
    EXPECT_NEAR(std::fabs(len), 40, 1e-3);
    ASSERT_EQ(NI_DeviceToSheetLength(s, &len, 40), 0);
    EXPECT_NEAR(std::fabs(len), 1, 1e-4);
}

TEST_F(NiXformTest, WrongHandlesAndNullArguments)
{
    float len = 5, out[2] = {7, 7}, in[2] = {1, 1};
    // A window is not a sheet: the call fails with NI_E_BAD_HANDLE and sets len to 0.
    EXPECT_EQ(NI_SheetToWorldLength(w, &len, 1), 1);    // a window has no sheet
    EXPECT_ERROR(NI_E_BAD_HANDLE);
    EXPECT_EQ(len, 0);
    // A world-to-device length needs only the window, so this one works.
    EXPECT_EQ(NI_WorldToDeviceLength(w, &len, 1), 0);
    // A null input point fails and sets the output to 0.
    EXPECT_EQ(NI_WorldToDevice(w, out, nullptr), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);
    EXPECT_EQ(out[0], 0);
    NiObject *o = polyline({0, 0, 1, 1});
    // An object cast to a sheet is rejected.
    EXPECT_EQ(NI_SheetToDevice((NiSheet *)o, out, in), 1);   // sheets only
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiXformTest, IsometricPlanes)
{
    struct Case { int plane, flag; float a, b, c, d; };
    const Case cases[] = {
        {1, 0, 1.154701f, 0.577350f, 0, 1},   {1, 1, 0.866025f, -0.5f, 0, 1},
        {2, 0, 1.154701f, -0.577350f, 0, 1},  {4, 1, 0.866025f, 0.5f, 0, 1},
        {3, 0, 0.577350f, 0.577350f, -1, 1},  {5, 1, 0.866025f, -0.5f, 0.866025f, 0.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "plane " << c.plane << " flag " << c.flag);
        DidMatrix m{};
        // Success returns 1 here, not 0. Flag 0 and flag 1 give the forward and inverse matrices,
        // whose linear parts must match the table, and e and f are set so that the centre (3, 4)
        // stays fixed.
        ASSERT_EQ(NI_IsometricTransform(c.plane, 3, 4, c.flag, &m), 1);
        EXPECT_NEAR(m.a, c.a, 1e-5);
        EXPECT_NEAR(m.b, c.b, 1e-5);
        EXPECT_NEAR(m.c, c.c, 1e-5);
        EXPECT_NEAR(m.d, c.d, 1e-5);
        EXPECT_NEAR(m.a * 3 + m.c * 4 + m.e, 3, 1e-4);   // the centre stays put
        EXPECT_NEAR(m.b * 3 + m.d * 4 + m.f, 4, 1e-4);
        DidMatrix f, i;
        NI_IsometricTransform(c.plane, 3, 4, 0, &f);
        NI_IsometricTransform(c.plane, 3, 4, 1, &i);
        // Forward times inverse must give the first column of the identity: 1 and 0.
        EXPECT_NEAR(f.a * i.a + f.c * i.b, 1, 1e-4);      // inverses of each other
        EXPECT_NEAR(f.b * i.a + f.d * i.b, 0, 1e-4);
    }
    DidMatrix m{9, 9, 9, 9, 9, 9};
    // Plane 6 is refused with 0, and the matrix is left untouched.
    EXPECT_EQ(NI_IsometricTransform(6, 0, 0, 0, &m), 0);
    EXPECT_EQ(m.a, 9);
    // Flag 2: the forward construction with the positive angles.
    DidMatrix two, one;
    // Flag 2 gives the forward matrix with the sign of b flipped.
    NI_IsometricTransform(1, 0, 0, 2, &two);
    NI_IsometricTransform(1, 0, 0, 0, &one);
    EXPECT_NEAR(two.b, -one.b, 1e-5);
}

TEST_F(NiXformTest, ObjectTransforms)
{
    // Stretching x by 2 doubles the expansion and the x position, while the height stays 1 because
    // y is not scaled.
    NiObject *t = text(u"AB", 1, 1);
    t->body.text.text.expansion = 1;
    DidMatrix stretch{2, 0, 0, 1, 0, 0};
    ASSERT_EQ(NI_ApplyObjectTransform(t, &stretch), 0);
    EXPECT_FLOAT_EQ(t->body.text.text.height, 1);
    EXPECT_FLOAT_EQ(t->body.text.text.expansion, 2);
    EXPECT_FLOAT_EQ(t->body.text.body.x, 2);

    QlArc a{};
    a.body = QlArcBody{0, 0, 0, 0, 2, 1, 0, 2, 0, 0, -2, 0, 0};
    NiObject *arc = nullptr;
    ASSERT_EQ(NI_CreateObject(&arc, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_ARC,
                              s->objects.last, 0, &a, 1, 1, 0), 0);
    DidMatrix mirror{1, 0, 0, -1, 0, 0};
    // Mirroring in y flips r2 to a negative value.
    ASSERT_EQ(NI_ApplyObjectTransform(arc, &mirror), 0);
    EXPECT_LT(arc->body.arc.body.r2, 0);

    NiObject *p = polyline({0, 0, 1, 0});
    // The stale flag is cleared first, so the check below shows that the transform sets it.
    s->state &= ~NI_STATE_EXTENT_STALE;
    DidMatrix move{1, 0, 0, 1, 5, 5};
    // The point stays at x 1, but the sheet's extent is still flagged stale.
    ASSERT_EQ(NI_TransformObject(p, &move, 1, 1, 0, NI_XF_MOVE, 1), 0);   // nothing marked
    EXPECT_EQ(p->body.polyline.body.points[1].x, 1);
    EXPECT_TRUE(s->state & NI_STATE_EXTENT_STALE);

    NI_ApplySheetTransform(s, p);   // scale 1, offsets 0: untouched
    EXPECT_EQ(p->body.polyline.body.points[1].x, 1);

    // Zero, one and two full turns must leave the point exactly where it was, not just close to
    // it.
    const float angles[] = {0, 6.2831855f, 12.566371f};
    for (float ang : angles) {
        SCOPED_TRACE(ang);
        float c[2] = {0, 0};
        EXPECT_EQ(NI_RotateObject(p, c, ang), 0);
        EXPECT_EQ(p->body.polyline.body.points[1].x, 1);
        EXPECT_EQ(p->body.polyline.body.points[1].y, 0);
    }
    float c[2] = {0, 0};
    // A quarter turn about the origin takes (1, 0) to about (0, 1).
    ASSERT_EQ(NI_RotateObject(p, c, 1.5707964f), 0);
    EXPECT_NEAR(p->body.polyline.body.points[1].y, 1, 1e-5);
    EXPECT_EQ(NI_RotateObject(p, nullptr, 1), 1);
    EXPECT_ERROR(NI_E_NULL_ARG);
}

TEST_F(NiXformTest, SymbolMatrixAndDirection)
{
    QlSymbolBody b{};
    b.x = 5;
    b.y = 6;
    b.sx = 2;
    b.sy = 3;
    b.up_x = 0;
    b.up_y = 1;
    b.base_x = 1;
    b.base_y = 0;
    DidMatrix m;
    // In an unrotated frame, the diagonal holds the scales and the translation holds the position.
    ASSERT_EQ(NI_SymbolInstanceMatrix(&b, &m), 0);
    EXPECT_EQ(m.a, 2);
    EXPECT_EQ(m.d, 3);
    EXPECT_EQ(m.e, 5);
    EXPECT_EQ(m.f, 6);

    float v[2] = {3, 4}, len = 10;
    DidMatrix twice{2, 0, 0, 2, 0, 0};
    // The direction (3, 4) with length 10 under a doubling matrix gives length 20 and the unit
    // vector (0.6, 0.8).
    NI_TransformDirection(v, &len, &twice);
    EXPECT_NEAR(len, 20, 1e-4);
    EXPECT_NEAR(v[0], 0.6f, 1e-5);
    NiObject *p = polyline({0, 0, 1, 0});
    // A polyline is not a symbol instance, so it has no symbol matrix.
    EXPECT_EQ(NI_GetSymbolMatrix(p, &m), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiXformTest, CalloutLabelsFollowTheirLeader)
{
    // A leader from (0, 0) to (-10, 0), its label at the end.
    struct Case { const char *name; uint32_t attached; };
    for (const Case c : {Case{"detached", 0}, Case{"attached", 1}}) {
        SCOPED_TRACE(c.name);
        NiWindowProps p{};
        // The window's centre-text option decides whether the label stays attached to the leader
        // when the callout is moved up by 5.
        p.center_text = c.attached;
        ASSERT_EQ(NI_PutWindowProperties(w, &p, NI_WIN_CENTER_TEXT), 0);
        auto *r = (QlCallout *)calloc(1, sizeof(QlCallout));
        QL_PointsFrom2D(&r->body.leader.points, 2, std::data({0.0f, 0.0f, -10.0f, 0.0f}));
        r->body.leader.count = 2;
        r->body.label.x = -10;
        ni_default_text(&r->text, s->colors);
        r->text.height = 1;
        r->text.justification = 4;   // centred on the label, as attached
        r->text.halign = 2;
        r->text.valign = 3;
        NiObject *o = nullptr;
        ASSERT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_CALLOUT,
                                  s->objects.last, 0, r, 0, 1, 0), 0);
        DidMatrix move{1, 0, 0, 1, 0, 5};
        ASSERT_EQ(NI_TransformObject(o, &move, 1, 1, 0, NI_XF_MOVE, 0), 0);
        const QlCallout &k = *o->body.callout;
        if (c.attached) {
            // The label moved; the leader ends on the label's box again, short of its centre.
            EXPECT_FLOAT_EQ(k.body.label.y, 5);
            EXPECT_GT(k.body.leader.points[1].x, -10);
            EXPECT_EQ(k.text.justification, 4u);
        } else {
            // Re-anchored beyond the leader's end: right-aligned to its left.
            EXPECT_NEAR(k.body.label.x, -10.3f, 1e-4);
            // The label becomes right-aligned, with justification 7 and halign 3, while valign
            // stays 3.
            EXPECT_EQ(k.text.justification, 7u);
            EXPECT_EQ(k.text.halign, 3u);
            EXPECT_EQ(k.text.valign, 3u);
        }
        // Each callout is deleted so that the next case starts from a sheet without it.
        NI_DeleteObject(o);
    }
}

TEST_F(NiXformTest, TileArrayCornersMoveWithItsOrigin)
{
    auto *t = (QlTileArray *)calloc(1, sizeof(QlTileArray));
    t->path_dir = 0;
    t->line_dir = 270;
    const float corners[4][2] = {{0, 0}, {4, 0}, {4, -2}, {0, -2}};
    for (int i = 0; i < 4; i++) {
        t->corners[i][0] = corners[i][0];
        t->corners[i][1] = corners[i][1];
    }
    NiObject *o = nullptr;
    ASSERT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_TILEARRAY,
                              s->objects.last, 0, t, 0, 1, 0), 0);
    DidMatrix move{1, 0, 0, 1, 3, 1};
    // Moving by (3, 1) takes the origin from (0, 0) to (3, 1) and shifts all four corners by the
    // same amount.
    ASSERT_EQ(NI_TransformObject(o, &move, 1, 1, 0, NI_XF_MOVE, 0), 0);
    const QlTileArray &k = *o->body.tile;
    EXPECT_FLOAT_EQ(k.x, 3);
    EXPECT_FLOAT_EQ(k.y, 1);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(k.corners[i][0], corners[i][0] + 3);
        EXPECT_FLOAT_EQ(k.corners[i][1], corners[i][1] + 1);
    }
}
