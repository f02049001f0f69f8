// A drawing painted into a core window: a line from (10, 20) to (30, 40) on a
// sheet of extent (0, 0)-(100, 100) lands where the view matrix predicts, and
// moves as predicted when the view zooms in; a page a picture carried draws
// its border where the page lies.
#include <cmath>

#include "nc_page.h"
#include "nc_view.h"
#include "ni_int.h"
#include "ni_prefs.h"
#include "ql_object.h"

#include "ncw_fixture.h"

namespace {

class NcwPaint : public NcwTest {
protected:
    // The model line on a new sheet of the window; black, one pixel wide.
    void line(NI_Handle window)
    {
        NiSheetProps sp{};
        sp.type = NI_SHEET_BASE;
        sp.name = const_cast<char *>("drawing");
        sp.scale = 1.0f;
        sp.visible = 1;
        NiSheet *s = nullptr;
        ASSERT_EQ(NI_CreateSheet(static_cast<NiWindow *>(window), nullptr, &sp, &s), 0);
        QlPolyline r{};
        const float xy[] = {10, 20, 30, 40};
        QL_PointsFrom2D(&r.body.points, 2, xy);
        r.body.count = 2;
        r.line.line_type = 1;
        r.line.width_mode = 0;
        r.line.width = 1.0f;
        r.fill.edge_visible = 1;
        DID_FindColorByName(s->colors, "black", &r.line.color);
        NiObject *o = nullptr;
        ASSERT_EQ(NI_CreateObject(&o, 0, ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_POLYLINE,
                                  s->objects.last, 0, &r, 0, 1, 0),
                  0);
        const QlBox vdc = {0, 0, 100, 100};   // the drawing's VDC extent
        ASSERT_EQ(NI_GrowSheetExtent(s, &vdc), 0);
    }
    void set_size(NI_Handle window, int w, int h)
    {
        NiWindowProps p = {};
        p.pixel_width = w;
        p.pixel_height = h;
        ASSERT_EQ(NI_PutWindowProperties(static_cast<NiWindow *>(window), &p,
                                         NI_WIN_PIXEL_WIDTH | NI_WIN_PIXEL_HEIGHT),
                  0);
    }
};

TEST_F(NcwPaint, LineLandsWhereTheMatrixPredicts)
{
    HWND h = native(200, 200);
    NI_Handle w = core(h);
    set_size(w, 200, 200);
    line(w);
    struct Case { const char *name; std::vector<DidPoint> on; };
    const Case cases[] = {
        {"fitted", {{10, 20}, {20, 30}, {30, 40}}},
        // zoomed in about the centre: only the line's upper end stays in view
        {"zoomed in", {{28, 38}, {30, 40}}},
    };
    float fitted = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (fitted == 0) {
            ASSERT_EQ(NC_ZoomToFit(w, 0), 1);
            fitted = zoom_width(w);
        } else {
            ASSERT_EQ(NC_ZoomInOut(w, 0), 1);
            EXPECT_FLOAT_EQ(zoom_width(w), fitted / NC_GetZoomIncrement());
        }
        pump();
        for (const DidPoint &p : c.on) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            EXPECT_TRUE(dark_near(h, predict(w, p.x, p.y)));
        }
        EXPECT_FALSE(dark_near(h, predict(w, 40, 30)));   // off the line
        EXPECT_EQ(NCW_RecordOf(w)->ready, 1);
    }
}

TEST_F(NcwPaint, PageBorderDrawsWhereThePageLies)
{
    HWND h = native(200, 200);
    NI_Handle w = core(h);
    set_size(w, 200, 200);
    line(w);
    NiPageSetup page = {215.9f, 279.4f, {4, 4, 96, 96}, {12, 12, 88, 88}, 0, 1};
    ASSERT_EQ(NC_SetPageFromPicture(w, &page), 1);
    ASSERT_EQ(NC_ZoomToFit(w, 0), 1);
    // The border is drawn in the selection colour, red.
    auto red_near = [&](float x, float y) {
        POINT p = predict(w, x, y);
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                DWORD v = pixel(h, p.x + dx, p.y + dy);
                if ((v >> 16 & 0xFF) > 0xC0 && (v >> 8 & 0xFF) < 0x40 && (v & 0xFF) < 0x40)
                    return true;
            }
        return false;
    };
    // The printable box is dashed: some of its pixels along an edge are red.
    auto dashed_edge = [&]() {
        int on = 0;
        for (float y = 20; y <= 80; y += 1)
            on += red_near(12, y);
        return on;
    };
    for (int visible : {1, 0}) {
        SCOPED_TRACE(visible ? "page visible" : "page hidden");
        NC_SetPageVisible(visible);
        NC_InvalidateWindow(w, 1, nullptr, nullptr, 0);
        pump();
        const DidPoint corners[] = {{4, 4}, {96, 4}, {96, 96}, {4, 96}, {50, 4}, {4, 50}};
        for (const DidPoint &c : corners) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
            EXPECT_EQ(red_near(c.x, c.y), visible == 1);
        }
        EXPECT_FALSE(red_near(50, 50)) << "inside the page";
        EXPECT_FALSE(red_near(8, 50)) << "between the border and the printable box";
        if (visible)
            EXPECT_GT(dashed_edge(), 10);
        else
            EXPECT_EQ(dashed_edge(), 0);
        EXPECT_TRUE(dark_near(h, predict(w, 20, 30))) << "the drawing under the page";
    }
}

}  // namespace
