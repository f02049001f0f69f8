// Defining points and their marks, selection states, hit tests of each kind
// and the searches over a sheet. Regions come from a software back end.
#include "ni_create.h"
#include "ni_draw.h"
#include "ni_fixture.h"
#include "ni_iterate.h"
#include "ni_select.h"
#include "ql_object.h"
#include "tests/rgn_soft.h"

#include <cmath>
#include <vector>

namespace {

// A window of 200 x 100 pixels showing world x -5..5 (20 pixels a unit).
class NiSelectTest : public NiModelTest {
protected:
    NiWindow *w = nullptr;
    NiSheet *s = nullptr;

    // Software regions are installed before the window and sheet exist, and TearDown clears them
    // before the base fixture tears down.
    void SetUp() override
    {
        NiModelTest::SetUp();
        rgn_soft::install();
        w = viewed_window();
        s = sheet(w);
    }
    void TearDown() override
    {
        rgn_soft::clear();
        NiModelTest::TearDown();
    }

    // A polyline of the given width (sheet units) and interior style.
    NiObject *poly(std::initializer_list<float> xy, uint32_t interior = 0, float width = 0)
    {
        // The object is used after the local record is destroyed, so creation cannot depend on the
        // record's storage.
        QlPolyline r = polyline_record(xy);
        r.line.width_mode = 0;
        r.line.width = width;
        r.fill.interior_style = interior;
        NiObject *o = nullptr;
        EXPECT_EQ(NI_CreatePolyline(s, &r, &o), 0);
        QL_DestroyPolyline(&r, 0);
        return o;
    }

    NiObject *markers(std::initializer_list<float> xy)
    {
        QlPolymarker r{};
        QL_PointsFrom2D(&r.body.points, (int)xy.size() / 2, std::data(xy));
        r.body.count = (int)xy.size() / 2;
        // The extent is computed before creation, as circle() does with NI_UpdateArcExtent.
        QL_PolymarkerExtent(&r, 0);
        NiObject *o = nullptr;
        EXPECT_EQ(NI_CreatePolymarker(s, &r, &o), 0);
        QL_DestroyPolymarker(&r, 0);
        return o;
    }

    NiObject *circle(float cx, float cy, float radius, uint32_t interior)
    {
        QlArc r{};
        r.body.cx = cx, r.body.cy = cy;
        r.body.r1 = r.body.r2 = radius;
        // Start and end both sit at (cx + radius, cy), which makes a full circle.
        r.body.sx = r.body.ex = cx + radius;
        r.body.sy = r.body.ey = cy;
        r.fill.interior_style = interior;
        NI_UpdateArcExtent(&r);
        NiObject *o = nullptr;
        EXPECT_EQ(NI_CreateArc(s, &r, &o), 0);
        QL_DestroyArc(&r, 0);
        return o;
    }

    // Both box corners are taken to device coordinates one at a time through q. The hit test then
    // gets the sheet-to-device matrix, the device box and the sheet box together. In this window a
    // 0.2-unit box spans 4 pixels.
    int hit(NiObject *o, float x1, float y1, float x2, float y2, int mode = NI_HIT_MEETS)
    {
        const float box[4] = {x1, y1, x2, y2};
        DidMatrix m{};
        float dev[4], q[2];
        EXPECT_EQ(NI_SheetToDeviceMatrix(s, &w->props.w2d, &m), 0);
        NI_SheetToDevice(s, q, &box[0]);
        dev[0] = q[0], dev[1] = q[1];
        NI_SheetToDevice(s, q, &box[2]);
        dev[2] = q[0], dev[3] = q[1];
        return NI_HitTestObject(o, &m, dev, box, 1, mode, nullptr);
    }
};

} // namespace

TEST_F(NiSelectTest, DefiningPointsByKindAndIndex)
{
    NiObject *l = poly({0, 0, 1, 0, 2, 1});
    QlPoint p{};
    // Index −1 asks for the last point and −2 for the first. Index 3 is past the end of a 3-point
    // line and returns 1.
    ASSERT_EQ(NI_GetObjectPoint(l, -1, &p), 0);
    EXPECT_EQ(p.x, 2.0f);
    ASSERT_EQ(NI_GetObjectPoint(l, -2, &p), 0);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(NI_GetObjectPoint(l, 3, &p), 1);

    QlCallout c{};
    QL_PointsFrom2D(&c.body.leader.points, 2, std::data({1.0f, 1.0f, 3.0f, 3.0f}));
    c.body.leader.count = 2;
    c.body.label.x = 4, c.body.label.y = 4;
    NiObject *callout = nullptr;
    ASSERT_EQ(NI_CreateCallout(s, &c, &callout), 0);
    QL_DestroyCallout(&c, 0);
    int n = 0;
    ASSERT_EQ(NI_GetObjectPointCount(callout, &n), 0);
    // The callout counts its two leader points plus its label point. Index −1 fails, and −2 gives
    // the first leader point (1, 1).
    EXPECT_EQ(n, 3);
    EXPECT_EQ(NI_GetObjectPoint(callout, -1, &p), 1);   // no last point of a callout
    ASSERT_EQ(NI_GetObjectPoint(callout, -2, &p), 0);
    EXPECT_EQ(p.x, 1.0f);

    NiObject *arc = circle(0, 0, 1, 0);
    // For the full circle, the start is (1, 0) and index 0 is the centre (0, 0).
    ASSERT_EQ(NI_GetObjectPoint(arc, -2, &p), 0);   // start
    EXPECT_EQ(p.x, 1.0f);
    ASSERT_EQ(NI_GetObjectPoint(arc, 0, &p), 0);    // centre
    EXPECT_EQ(p.x, 0.0f);
}

TEST_F(NiSelectTest, SelectionMarksEveryPointAndToggles)
{
    NiObject *l = poly({0, 0, 1, 0, 2, 1});
    NiObject *arc = circle(0, 0, 1, 0);
    for (NiObject *o : {l, arc}) {
        ASSERT_EQ(NI_SelectObject(o), 0);
        int state = 0, marked = 0;
        NI_GetSelectState(o, &state);
        // Selecting gives state 1 and marks 3 points on both the polyline and the arc.
        // SelectAction 2 turns both off again.
        EXPECT_EQ(state, 1);
        NI_CountObjects(o, NI_CLASS_ALL, 0, &marked);
        EXPECT_EQ(marked, 3);
        EXPECT_EQ(NI_SelectAction(o, 2), 0);   // toggled off
        NI_CountObjects(o, NI_CLASS_ALL, 0, &marked);
        EXPECT_EQ(marked, 0);
        NI_GetSelectState(o, &state);
        EXPECT_EQ(state, 0);
    }
    ASSERT_EQ(NI_MarkPoint(l, 1, 1), 0);
    int state = 0;
    NI_GetSelectState(l, &state);
    // With one point marked, the line is outlined, not selected, and the two sheet-wide queries
    // tell these states apart.
    EXPECT_EQ(state, 2);   // some points: outlined
    int any = 0;
    ASSERT_EQ(NI_AnyOutlined(s, &any), 0);
    EXPECT_EQ(any, 1);
    ASSERT_EQ(NI_AnySelected(s, &any), 0);
    EXPECT_EQ(any, 0);

    NI_SelectObject(arc);
    NiObject **a = nullptr;
    int count = 0;
    // Argument 3 lists objects in either state, in sheet order, so l comes first. The polyline
    // query with 0 finds nothing and returns a null list, not an empty allocation.
    ASSERT_EQ(NI_ListObjects(s, NI_CLASS_ALL, 3, &a, &count), 0);   // either state
    ASSERT_EQ(count, 2);
    EXPECT_EQ(a[0], l);
    free(a);
    ASSERT_EQ(NI_ListObjects(s, NI_CLASS_POLYLINE, 0, &a, &count), 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(count, 0);
    // Selecting a sheet returns 0 but leaves NI_E_BAD_HANDLE as the error, so callers must check
    // the error, not the result.
    EXPECT_EQ(NI_SelectObject(s), 0);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiSelectTest, MarkedIndexesStopAtTheMaximum)
{
    NiObject *l = poly({0, 0, 1, 0, 2, 1, 3, 3});
    for (int i : {0, 2, 3})
        NI_MarkPoint(l, i, 1);
    int idx[3] = {7, 7, 7}, n = 0;
    // Points 0, 2 and 3 are marked, but a maximum of 2 returns only 0 and 2. The call still writes
    // −1 after them, so the buffer needs one more entry than the maximum.
    ASSERT_EQ(NI_GetMarkedPointIndexes(l, idx, &n, 2), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[1], 2);
    EXPECT_EQ(idx[2], -1);
    // A maximum of 0 fails and sets NI_E_BAD_HANDLE.
    EXPECT_EQ(NI_GetMarkedPointIndexes(l, idx, &n, 0), 1);
    EXPECT_ERROR(NI_E_BAD_HANDLE);
}

TEST_F(NiSelectTest, HitTestsByKind)
{
    NiObject *hollow = poly({0, 0, 4, 0, 4, 4, 0, 4, 0, 0});
    NiObject *solid = poly({10, 0, 14, 0, 14, 4, 10, 4, 10, 0}, 2);
    NiObject *wide = poly({-10, 0, -6, 0}, 0, 1.0f);
    NiObject *dots = markers({20, 20, 22, 22});
    NiObject *ring = circle(30, 0, 2, 0);
    NiObject *disc = circle(40, 0, 2, 2);
    struct Case {
        const char *what;
        NiObject *o;
        float x1, y1, x2, y2;
        int mode, hit;
    } cases[] = {
        {"hollow, box in the middle", hollow, 1.8f, 1.8f, 2.2f, 2.2f, 0, 0},
        {"hollow, box on an edge", hollow, 3.9f, 1.8f, 4.1f, 2.2f, 0, 1},
        {"hollow, box around it", hollow, -1, -1, 5, 5, 0, 1},
        {"hollow, containment of a part", hollow, 3.9f, 1.8f, 4.1f, 2.2f, 1, 0},
        {"solid, box in the middle", solid, 11.8f, 1.8f, 12.2f, 2.2f, 0, 1},
        {"wide line, within half its width", wide, -8.1f, 0.3f, -7.9f, 0.4f, 0, 1},
        {"wide line, beyond it", wide, -8.1f, 0.8f, -7.9f, 0.9f, 0, 0},
        {"marker on the box edge", dots, 22, 22, 23, 23, 0, 1},
        {"marker, segment mode", dots, 19, 19, 23, 23, 2, 0},
        {"ring, box in the middle", ring, 29.9f, -0.1f, 30.1f, 0.1f, 0, 0},
        {"ring, box on the outline", ring, 31.9f, -0.1f, 32.1f, 0.1f, 0, 1},
        {"disc, box in the middle", disc, 39.9f, -0.1f, 40.1f, 0.1f, 0, 1},
        {"segment across the hollow square", hollow, -1, 2, 2, 2, 2, 1},
        {"segment inside the hollow square", hollow, 1, 2, 3, 2, 2, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hit(c.o, c.x1, c.y1, c.x2, c.y2, c.mode), c.hit) << c.what;
}

TEST_F(NiSelectTest, FilledBezierHitsInsideItsFlattenedCurve)
{
    // A closed curve bulging to y = 3 over the chord from (0, 0) to (4, 0).
    QlBezierNode nodes[2] = {};
    // The handles (0,4) and (4,4) give y(t) = 12t(1 − t), which peaks at y = 3 when t = 0.5 (x =
    // 2). A box at y 1.4..1.6 above x = 2 therefore lies inside the filled area.
    nodes[0].x = 0, nodes[0].out_x = 0, nodes[0].out_y = 4;
    nodes[1].x = 4, nodes[1].in_x = 4, nodes[1].in_y = 4;
    QlBezier r{};
    r.body.continuity = 2;
    r.body.count = 2;
    r.body.nodes = nodes;
    r.fill.interior_style = 2;
    QL_BezierExtent(&r);
    NiObject *o = nullptr;
    ASSERT_EQ(NI_CreateBezier(s, &r, &o), 0);
    EXPECT_EQ(hit(o, 1.9f, 1.4f, 2.1f, 1.6f), 1);   // under the bulge, off the node handles
    // With the fill removed on the live object, only the outline counts and the same box misses.
    o->body.bezier.fill.interior_style = 0;
    EXPECT_EQ(hit(o, 1.9f, 1.4f, 2.1f, 1.6f), 0);
}

TEST_F(NiSelectTest, SearchesWalkTheSheet)
{
    NiObject *a = poly({0, 0, 4, 0});
    NiObject *b = poly({0, 0, 0, 4});
    poly({10, 10, 12, 12});
    const float box[4] = {-0.1f, -0.1f, 0.1f, 0.1f};
    NiObject *cursor = nullptr;
    std::vector<NiObject *> found;
    // The loop continues until the cursor comes back null. Only a and b touch the origin box, and
    // they are found in creation order.
    do {
        ASSERT_EQ(NI_FindNextObjectAt(s, nullptr, &cursor, box, NI_CLASS_ALL, 0), 0);
        if (cursor) {
            // The nested search runs between save and restore, and the outer cursor continues as
            // if it had not happened.
            void *saved = NI_SaveFindState();   // a nested search leaves this one intact
            NiObject *inner = nullptr;
            const float far[4] = {11, 11, 11.1f, 11.1f};
            NI_FindNextObjectAt(s, nullptr, &inner, far, NI_CLASS_ALL, 0);
            NI_RestoreFindState(saved);
            found.push_back(cursor);
        }
    } while (cursor);
    EXPECT_EQ(found, (std::vector<NiObject *>{a, b}));

    NiObject **sel = nullptr;
    int n = 0;
    // Mode 2 keeps only the topmost hit, b, the last one created. Mode 1 with a box around
    // everything returns all 3.
    ASSERT_EQ(NI_SelectInBox(s, nullptr, 0, box, &sel, &n, 2, nullptr, 0, NI_CLASS_ALL, nullptr),
              0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(sel[0], b);   // mode 2: the topmost only
    free(sel);
    const float all[4] = {-1, -1, 20, 20};
    ASSERT_EQ(NI_SelectInBox(s, nullptr, 0, all, &sel, &n, 1, nullptr, 0, NI_CLASS_ALL, nullptr),
              0);
    EXPECT_EQ(n, 3);
    free(sel);

    float pts[8];
    // The buffer room is given as 4 and n comes back as 2. A limit of 0 fails.
    ASSERT_EQ(NI_FindPointsInBox(s, nullptr, box, NI_CLASS_ALL, 0, pts, &n, 4), 0);
    EXPECT_EQ(n, 2);   // the first point of a and of b
    EXPECT_EQ(NI_FindPointsInBox(s, nullptr, box, NI_CLASS_ALL, 0, pts, &n, 0), 1);
}
