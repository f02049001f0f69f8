// Sheet and view lists of a window, view-relative values, changing a view,
// the clip limit, rotating a window and the sheet entries' order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "did.h"
#include "nc.h"
#include "nc_content.h"
#include "nc_view.h"
#include "ni.h"
#include "ni_draw.h"
#include "ni_int.h"
#include "nc_window_fixture.h"
#include "../../../did/draw/tests/did_recording.h"
#include "../../../winsys/tests/ws_recorder.h"

namespace {

// Each test gets a recording device hung on the window record and a 400 by 400 pixel window; the
// clip-limit test's pixel arithmetic depends on those 400 pixels.
class Content : public CoreWindowTest {
protected:
    DidDevice *device = nullptr;
    // Collects the device calls made after DID_RecordingOpen, so tests can count and inspect them
    // through rec.calls.
    DidRecorder rec;
    void SetUp() override
    {
        CoreWindowTest::SetUp();
        // DID_Init reports success with 1, and the device is needed by every later step.
        ASSERT_EQ(DID_Init(&device), 1);
        DID_RecordingOpen(device, &rec);
        // The content functions reach the device through the record, which is how
        // NC_UpdateClipLimit's result can be read back with DID_GetClipLimit(device).
        record->device = device;
        NI_SetWindowPixelSize(window, 400, 400);
    }
    void TearDown() override
    {
        // Frees the sheet list, view list and title copy that the tested functions leave on the
        // record.
        NC_FreeSheetInfo(record->sheetInfo);
        free(record->viewInfo);
        free(record->title);
        // Cleared before DID_Term so the record does not keep pointing at a terminated device.
        record->device = nullptr;
        DID_Term(device);
        CoreWindowTest::TearDown();
    }
    // A sheet placed with scale and offsets.
    NiSheet *Placed(const char *name, float scale, int type)
    {
        NiSheet *s = TypedSheet(name, type);
        // Value-initialised, so only the scale is set and both offsets stay 0.
        NiSheetProps p{};
        p.scale = scale;
        NI_PutSheetProperties(s, &p, NI_SHEET_PLACEMENT);
        return s;
    }
};

TEST(Rounding, SignificantDigits)
{
    struct { float in; int digits; float out; } rows[] = {
        {1.23456789f, 6, 1.23457f}, {1234567, 6, 1234570}, {-0.000123456f, 3, -0.000123f},
        {2.5f, 0, 2.5f},
    };
    for (auto &r : rows) {
        float v = r.in;
        NC_RoundToDigits(&v, r.digits);
        EXPECT_FLOAT_EQ(v, r.out) << r.in;
    }
    // A null value pointer must be accepted without a crash.
    NC_RoundToDigits(nullptr, 6);
}

// The view gets scale 4 and offsets 2 and 4, and the sheet has scale 2 and offsets 10 and 20, so
// the expected list values fit 2/4 = 0.5, (10-2)/4 = 2 and (20-4)/4 = 4.
TEST_F(Content, SheetListHoldsViewRelativeValues)
{
    NiView *view = nullptr;
    ASSERT_EQ(NI_CreateView(window, "detail", &view), 0);
    ASSERT_EQ(NI_PutView(view, 4, 2, 4), 0);
    NiSheet *placed = TypedSheet("placed", NI_SHEET_OVERLAY, view);
    NiSheetProps p{};
    p.scale = 2, p.x_offset = 10, p.y_offset = 20;
    ASSERT_EQ(NI_PutSheetProperties(placed, &p, NI_SHEET_PLACEMENT), 0);
    // A 300-character name, which the list cuts to its first 256 characters.
    std::string long_name(300, 'n');
    // Its scale is expected back as 1.23457, rounded to six significant digits as in the Rounding
    // test.
    Placed(long_name.c_str(), 1.23456789f, NI_SHEET_REDLINE);

    ASSERT_EQ(NC_RefreshWindowLists(window), 1);
    NcSheetInfo *e = record->sheetInfo;
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e[0].name, "placed");
    EXPECT_STREQ(e[0].kindName, "overlay");
    EXPECT_FLOAT_EQ(e[0].scale, 0.5f);
    EXPECT_FLOAT_EQ(e[0].xOffset, 2);
    EXPECT_FLOAT_EQ(e[0].yOffset, 4);
    EXPECT_EQ(e[0].visible, 1);
    EXPECT_EQ(std::string(e[1].name), long_name.substr(0, 256));
    EXPECT_STREQ(e[1].kindName, "redline");
    EXPECT_FLOAT_EQ(e[1].scale, 1.23457f);
    // An entry with a null sheet ends the list after the two sheets.
    EXPECT_EQ(e[2].sheet, nullptr);

    NcViewInfo *v = record->viewInfo;
    ASSERT_NE(v, nullptr);
    int n = 0;
    // The view list also ends at an entry with a null view, which stops this search.
    while (v[n].view && std::string(v[n].name) != "detail")
        ++n;
    ASSERT_NE(v[n].view, nullptr);
    EXPECT_FLOAT_EQ(v[n].scale, 4);
    EXPECT_FLOAT_EQ(v[n].yOffset, 4);
}

TEST_F(Content, ChangingAViewKeepsWhatIsNotGiven)
{
    NiView *view = nullptr;
    ASSERT_EQ(NI_CreateView(window, "v", &view), 0);
    ASSERT_EQ(NI_PutView(view, 2, 5, 6), 0);
    TypedSheet("in view", NI_SHEET_OVERLAY, view);
    const float scale = 3, zero = 0;
    // Only the scale pointer is given, so the view's offsets 5 and 6 must survive while its scale
    // becomes 3.
    ASSERT_EQ(NC_TransformView(window, "v", 0, &scale, nullptr, nullptr), 1);
    float s = 0, x = 0, y = 0;
    NI_GetView(view, &s, &x, &y);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    ASSERT_NE(record->viewInfo, nullptr);
    const NcViewInfo *e = record->viewInfo;
    while (e->view && e->view != view)
        ++e;
    // The view list on the record is rebuilt by the change, not only the view itself.
    EXPECT_FLOAT_EQ(e->scale, 3) << "the list follows";
    // A zero scale, an unknown view name and a null name each return 0.
    EXPECT_EQ(NC_TransformView(window, "v", 0, &zero, nullptr, nullptr), 0) << "scale 0 refused";
    EXPECT_EQ(NC_TransformView(window, "none", 0, &scale, nullptr, nullptr), 0);
    EXPECT_EQ(NC_TransformView(window, nullptr, 1, nullptr, nullptr, nullptr), 0);
}

TEST_F(Content, TitleCopyAndSheetEntryOrder)
{
    NI_SetName(window, "Drawing 7");
    NiSheet *a = Sheet("a");
    NiSheet *b = Sheet("b");
    // The window name is copied into record->title.
    ASSERT_EQ(NC_UpdateWindowTitle(window), 1);
    EXPECT_STREQ(record->title, "Drawing 7");
    EXPECT_EQ(NC_MoveSheetEntry(a, 0), 0) << "nothing before the first";
    // Direction 1 moves a one place later, past b, and the swap shows in the sheet list.
    EXPECT_EQ(NC_MoveSheetEntry(a, 1), 1);
    EXPECT_EQ(record->sheetInfo[0].sheet, b);
    EXPECT_EQ(record->sheetInfo[1].sheet, a);
    EXPECT_EQ(NC_MoveSheetEntry(a, 1), 0) << "nothing after the last";
}

// A sheet without a picture extent adds nothing to the limit, and when no sheet has one, no limit
// is set.
TEST_F(Content, ClipLimitIsTheUnionOfPictureExtents)
{
    NiSheet *a = Sheet("a");
    NiSheet *b = Sheet("b");
    Sheet("without extent");
    DidBox box{};
    ASSERT_EQ(NC_UpdateClipLimit(window), 1);
    EXPECT_EQ(DID_GetClipLimit(device, &box), 0) << "no picture extent: no limit";
    // eb's corners come in no order (x 200 then 150, y 80 then -10), so the union takes minima and
    // maxima over all corners: x 0..200 and y -10..80.
    const float ea[4] = {0, 0, 100, 50}, eb[4] = {200, 80, 150, -10};
    NI_SetPictureExtent(a, ea);
    NI_SetPictureExtent(b, eb);
    ASSERT_EQ(NC_UpdateClipLimit(window), 1);
    ASSERT_EQ(DID_GetClipLimit(device, &box), 1);
    EXPECT_EQ(box.xmin, 0);
    EXPECT_EQ(box.ymin, -10);
    EXPECT_EQ(box.xmax, 200);
    EXPECT_EQ(box.ymax, 80);

    // The device cuts the window's clip rectangle at the limit: world x 0..200
    // is device x 160..240 in a view 1000 wide about x 100 on 400 pixels.
    DidPoint c{100, 25};
    DID_SetWindow(device, 1000, &c, 400, 400, nullptr, 1);
    // Cleared so that only calls made by the following DID_SetTransform are counted.
    rec.calls.clear();
    DID_SetTransform(device, nullptr, nullptr, 1);
    ASSERT_EQ(rec.count(40), 1);
    const DidBox &r = rec.calls.back().rects.at(0);
    // fmin and fmax are used because the rectangle's corners may come in either order.
    EXPECT_NEAR(std::fmin(r.xmin, r.xmax), 160, 0.01);
    EXPECT_NEAR(std::fmax(r.xmin, r.xmax), 240, 0.01);
}

TEST_F(Content, DoubleClickEndsAnEntry)
{
    Sheet("s");
    NiWindowProps p{};
    // With one unit per pixel, the coincidence tolerance below is measured in pixels.
    p.zoom_width = 400;   // one world unit per pixel
    NI_PutWindowProperties(window, &p, NI_WIN_ZOOM_WIDTH);
    const float close[] = {0, 0, 10, 10, 12, 11}, apart[] = {0, 0, 10, 10, 13, 10};
    // Last points (10,10) and (12,11) count as one place, while (10,10) and (13,10) do not; with a
    // single point there is no pair and the answer is 0.
    EXPECT_EQ(NC_LastPointsCoincide(window, close, 3), 1);
    EXPECT_EQ(NC_LastPointsCoincide(window, apart, 3), 0);
    EXPECT_EQ(NC_LastPointsCoincide(window, close, 1), 0);
}

TEST_F(Content, DeletingAListRedrawsItsBoxesOnce)
{
    NiSheet *s = Sheet("s");
    NiWindowProps p{};
    p.zoom_width = 400;   // one world unit per pixel
    NI_PutWindowProperties(window, &p, NI_WIN_ZOOM_WIDTH);
    NiObject *a = Line(s, 0, 0, 10, 0), *b = Line(s, 20, 5, 30, 5), *kept = Line(s, 50, 50, 60, 60);

    // Seeded with 9, which the first call (flag 0) must replace: high[1] ends at 6, below 9, so
    // the seed was dropped, not merged.
    float low[2] = {9, 9}, high[2] = {9, 9};
    int redraw = 0;
    ASSERT_EQ(NC_GetObjectBoxWithMargin(a, 0, low, high, 1, &redraw), 1);
    // Flag 1 grows the box by b; a's x 0 becomes -1, b's x 30 becomes 31 and its y 5 becomes 6,
    // one unit out on each side.
    ASSERT_EQ(NC_GetObjectBoxWithMargin(b, 1, low, high, 1, &redraw), 1);
    EXPECT_EQ(low[0], -1);
    EXPECT_EQ(high[0], 31);
    EXPECT_EQ(high[1], 6);
    EXPECT_EQ(redraw, 1);

    WsRecorder ws;
    // The null between a and b is skipped, and only kept remains on the sheet.
    NI_Handle list[] = {a, nullptr, b};
    ASSERT_EQ(NC_DeleteObjectList(window, -3, list, 1), 1);
    EXPECT_EQ(s->objects.first, kept);
    EXPECT_EQ(s->objects.last, kept);
    ASSERT_EQ(ws.Count(52), 1) << "one invalidation for the list";
    // A null window returns 0.
    EXPECT_EQ(NC_DeleteObjectList(nullptr, 1, list, 1), 0);
}

TEST_F(Content, RotatingAWindowTurnsItsDrawing)
{
    NiSheet *s = Sheet("s");
    NiObject *line = Line(s, 0, 0, 10, 0);
    const float extent[4] = {0, 0, 10, 2};
    NI_SetPictureExtent(s, extent);
    // The rows run in turn on the same drawing, so each turn starts from the previous row's
    // result: 450 acts as 90 and takes the end (10,0) to (5,5), -90 brings it back, and 180 takes
    // it to (0,0).
    struct { float degrees; float x1, y1; } rows[] = {
        {450, 5, 5},      // 90
        {-90, 10, 0},     // back
        {180, 0, 0},
    };
    for (auto &r : rows) {
        ASSERT_EQ(NC_RotateWindow(window, r.degrees), 1) << r.degrees;
        const QlPoint &end = line->body.polyline.body.points[1];
        EXPECT_NEAR(end.x, r.x1, 1e-3) << r.degrees;
        EXPECT_NEAR(end.y, r.y1, 1e-3) << r.degrees;
    }
    float e[4];
    ASSERT_EQ(NI_GetPictureExtent(s, e), 1);
    // After a total turn of 180 degrees, the extent is still 10 wide.
    EXPECT_NEAR(e[2] - e[0], 10, 1e-3) << "the picture extent turns along";
    EXPECT_EQ(NC_RotateWindow(nullptr, 90), 0);
}

} // namespace
