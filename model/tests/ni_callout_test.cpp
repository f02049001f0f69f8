/*
 * Checks callout geometry: the arrow head at the start of a leader, the bubble drawn around a
 * label, and where a label ends up relative to the leader's end.
 */
#include "ni_fixture.h"
#include "ql_object.h"

#include <cmath>

TEST(NiCallout, ArrowHead)
{
    QlPoint leader[2] = {{0, 0, 0}, {10, 0, 0}};
    QlPolylineBody body{};
    body.points = leader;
    body.count = 2;
    QlText label{};
    label.text.height = 1.1f;
    QlPoint pts[4];
    float base[2];
    // With label height 1.1, the arrow is 1 long and its base 0.5 wide. The fourth point closes
    // the outline on the first.
    ASSERT_EQ(NI_CalloutArrowHead(&body, &label, pts, base), 0);
    EXPECT_NEAR(base[0], 1.0f, 1e-5);              // arrow length 1
    EXPECT_NEAR(std::fabs(pts[1].y - pts[2].y), 0.5f, 1e-5);   // base width 0.5
    EXPECT_EQ(pts[3].x, pts[0].x);

    // A leader of 0.5 is shorter than the arrow, so the base and both side points collapse to
    // zero.
    leader[1] = QlPoint{0.5f, 0, 0};               // shorter than the arrow: degenerate
    ASSERT_EQ(NI_CalloutArrowHead(&body, &label, pts, base), 0);
    EXPECT_EQ(base[0], 0.0f);
    EXPECT_EQ(pts[1].x, 0.0f);
    EXPECT_EQ(pts[2].y, 0.0f);

    QlPolyline arrow{};
    DidNamedColor red = {"red", 255, 0, 0};
    // The arrow record keeps the caller's colour pointer and fills its shape with interior style
    // 2.
    ASSERT_EQ(NI_MakeArrowRecord(pts, &red, &arrow), 0);
    EXPECT_EQ(arrow.body.shape, 2u);
    EXPECT_EQ(arrow.fill.interior_style, 2u);
    EXPECT_EQ(arrow.fill.color, &red);
    QL_DestroyPolyline(&arrow, 0);
}

TEST(NiCallout, BubbleAndWriterScale)
{
    QlText label{};
    label.box = {0, 0, 2, 1};
    QlPolyline bubble{};
    // The bubble is the label box grown by the 0.1 margin on each side, so x from 0 to 2 becomes
    // -0.1 to 2.1. A fifth point closes the outline.
    ASSERT_EQ(NI_MakeBubbleRecord(nullptr, 2, 0.1f, &label, &bubble), 0);
    ASSERT_EQ(bubble.body.count, 5);
    const float want[4][2] = {{-0.1f, -0.1f}, {-0.1f, 1.1f}, {2.1f, 1.1f}, {2.1f, -0.1f}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(bubble.body.points[i].x, want[i][0]);
        EXPECT_FLOAT_EQ(bubble.body.points[i].y, want[i][1]);
    }
    EXPECT_EQ(bubble.fill.interior_style, 7u);
    EXPECT_EQ(NI_ClearPolylineRecord(0, &bubble), 1);   // the points are not heap: cleared only
    EXPECT_EQ(bubble.body.points, nullptr);
    EXPECT_EQ(NI_IsWriterScaledToWindow(), 0);
    EXPECT_EQ(NI_GetWriterScale(), 1.0f);
}

TEST(NiCallout, LabelBeyondTheLeader)
{
    QlPoint leader[2] = {{0, 0, 0}, {10, 0, 0}};
    QlCallout c{};
    c.body.leader.points = leader;
    c.body.leader.count = 2;
    c.body.label.x = 12;
    c.body.label.y = 0;
    c.text.height = 1;
    c.text.justification = 4;
    // Mode 0 moves the leader end to the label position (12, 0) and pushes the label 0.3 heights
    // further on: 12 + 0.3 × 1 = 12.3.
    ASSERT_EQ(NI_AttachCalloutText(&c, 0), 0);
    // The leader ends at the old location; the label sits 0.3 heights beyond it.
    EXPECT_EQ(leader[1].x, 12.0f);
    EXPECT_NEAR(c.body.label.x, 12.3f, 1e-5);
    EXPECT_EQ(c.text.justification, 1u);         // anchor code 2 becomes 1
    EXPECT_EQ(c.text.halign, 1u);
    EXPECT_EQ(c.text.valign, 3u);

    // Mode 1 restores justification 4 and horizontal alignment 2, and calling it again leaves the
    // leader unchanged.
    ASSERT_EQ(NI_AttachCalloutText(&c, 1), 0);
    EXPECT_EQ(c.text.justification, 4u);
    EXPECT_EQ(c.text.halign, 2u);
    float x = leader[1].x;
    ASSERT_EQ(NI_AttachCalloutText(&c, 1), 0);   // second call: nothing changes
    EXPECT_EQ(leader[1].x, x);
}
