// Views and zoom, sheet records and depth order, sheet visibility, name
// lists, unique names and the readability check, over a live model with the
// window system recorded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "cfg.h"
#include "nc.h"
#include "nc_open.h"
#include "nc_view.h"
#include "ni.h"
#include "ni_msgstack.h"
#include "../../../did/draw/tests/did_recording.h"
#include "../../../winsys/tests/ws_recorder.h"
#include "nc_window_fixture.h"

namespace {

// View adds nothing to CoreWindowTest; the tests use its window, record, Sheet, Width and Order.
class View : public CoreWindowTest {};

TEST_F(View, BoxToViewTakesTheLimitingSide)
{
    // The width is the larger side of the box: 200 by 100 and 100 by 200 both give 200. Reversed
    // corners give the same width, with the centre still at the midpoint (0, 0).
    struct Case {
        const char *name;
        float x0, y0, x1, y1, width;
    } cases[] = {
        {"twice as wide as tall", 0, 0, 200, 100, 200},
        {"twice as tall as wide", 0, 0, 100, 200, 200},
        {"corners reversed", 100, 50, -100, -50, 200},
    };
    WsRecorder ws;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // cx and cy start at 1, so the midpoint checks prove the call wrote them.
        float w = 0, cx = 1, cy = 1;
        EXPECT_EQ(NC_BoxToView(window, c.x0, c.y0, c.x1, c.y1, 1, &w, &cx, &cy), 0);
        EXPECT_FLOAT_EQ(w, c.width);
        EXPECT_FLOAT_EQ(cx, (c.x0 + c.x1) / 2);
        EXPECT_FLOAT_EQ(cy, (c.y0 + c.y1) / 2);
    }
}

TEST_F(View, WidthIsClampedToTheSheetsExtent)
{
    WsRecorder ws;
    float w = 10;
    EXPECT_EQ(NC_SetDisplayWidth(window, &w, 1), 0) << "no sheets, nothing stored";
    Sheet("a");   // an empty sheet spans -210..210
    // The empty sheet's extent is 420. Asked widths above the maximum become 500000; below 0.0002
    // of the extent the width is raised to 420 x 0.0002 = 0.084 and farZoom is set; a width in
    // range is kept, and farZoom reads 0 again.
    struct Case {
        const char *name;
        float asked, stored;
        int far;
    } cases[] = {
        {"above the maximum", 1000000.0f, 500000.0f, 0},
        {"below 0.0002 of the extent", 0.0001f, 420 * 0.0002f, 1},
        {"inside", 300.0f, 300.0f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        float v = c.asked;
        EXPECT_EQ(NC_SetDisplayWidth(window, &v, 1), 1);
        EXPECT_FLOAT_EQ(Width(), c.stored);
        EXPECT_EQ(record->farZoom, c.far);
    }
}

TEST_F(View, ZoomStepDividesByTheIncrementAndInvalidates)
{
    Sheet("a");
    WsRecorder ws;
    // With increment 2, step 0 turns 400 into 200 and step 1 turns it back into 400; the step
    // makes one slot 52 call and sets redisplay bit 4. With increment 1 the step returns 0 and the
    // width stays.
    float w = 400;
    ASSERT_EQ(NC_SetDisplayWidth(window, &w, 1), 1);
    NC_StoreZoomIncrement(2.0f);
    EXPECT_EQ(NC_ZoomInOut(window, 0), 1);
    EXPECT_FLOAT_EQ(Width(), 200);
    EXPECT_EQ(ws.Count(52), 1);
    EXPECT_TRUE(record->redisplayBits & 4);
    EXPECT_EQ(NC_ZoomInOut(window, 1), 1);
    EXPECT_FLOAT_EQ(Width(), 400);
    NC_StoreZoomIncrement(1.0f);
    EXPECT_EQ(NC_ZoomInOut(window, 0), 0);
    EXPECT_FLOAT_EQ(Width(), 400);
}

TEST_F(View, FitTakesTheExtentsWithTheMargin)
{
    WsRecorder ws;
    EXPECT_EQ(NC_ZoomToFit(window, 0), 0) << "no visible sheets";
    Sheet("a");   // -210..210
    // Mode 0 adds a 2% margin, 420 x 1.02 = 428.4; mode 1 fits the extent exactly, 420.
    EXPECT_EQ(NC_ZoomToFit(window, 0), 1);
    EXPECT_NEAR(Width(), 420 * 1.02f, 0.01);
    EXPECT_EQ(NC_ZoomToFit(window, 1), 1);
    EXPECT_NEAR(Width(), 420, 0.01);
    // The view box holds the drawing area's corners in world coordinates.
    EXPECT_NEAR(record->viewBox[2] - record->viewBox[0], 420, 2.5);
}

TEST_F(View, PageZoomOnlyWithADefinedPage)
{
    Sheet("a");
    WsRecorder ws;
    // Only page.defined equal to 1 allows page zoom, so 2 is refused; the 100-wide page box then
    // gets the same 2% margin, giving 102.
    record->page.defined = 2;
    EXPECT_EQ(NC_ZoomToPage(window), 0);
    record->page.defined = 1;
    const float box[4] = {0, 0, 100, 50};
    memcpy(record->page.pageBox, box, sizeof box);
    EXPECT_EQ(NC_ZoomToPage(window), 1);
    EXPECT_NEAR(Width(), 102, 0.01);
}

TEST_F(View, PageBoxWidensOnlyOutwards)
{
    record->page.defined = 1;
    const float page[4] = {0, 0, 100, 300};
    memcpy(record->page.pageBox, page, sizeof page);
    float x0 = -10, y0 = -10, x1 = 200, y1 = 200;
    // The page box 0,0..100,300 is merged into -10,-10..200,200 by keeping the outer edge on each
    // side, so only y1 grows, to 300.
    EXPECT_EQ(NC_IncludePageBox(window, &x0, &y0, &x1, &y1), 1);
    EXPECT_FLOAT_EQ(x0, -10);
    EXPECT_FLOAT_EQ(y0, -10);
    EXPECT_FLOAT_EQ(x1, 200);
    EXPECT_FLOAT_EQ(y1, 300);
}

TEST_F(View, InvalidationHandsTheBoxAndDirectFlag)
{
    WsRecorder ws;
    const float a[2] = {1, 2}, b[2] = {3, 4};
    NC_InvalidateWindow(window, 1, a, b, 0);
    NC_SetDoubleBuffer(1);
    NC_InvalidateWindow(window, 0, nullptr, nullptr, 0);
    // Pointers are recorded as "ptr" or "null". The last argument follows the double-buffer
    // setting, 0 then 1, although both calls pass 0 there; the second argument is the caller's 1
    // or 0.
    ASSERT_EQ(ws.calls.size(), 2u);
    EXPECT_EQ(ws.calls[0].args, (std::vector<std::string>{"ptr", "1", "ptr", "ptr", "0"}));
    EXPECT_EQ(ws.calls[1].args, (std::vector<std::string>{"ptr", "0", "null", "null", "1"}));
}

TEST_F(View, SheetsKeepTheirDepthOrder)
{
    // Insertion keeps depths ascending: -1, 1, 3, 3, 5.
    Sheet("low", 1);
    Sheet("high", 5);
    Sheet("mid", 3);
    Sheet("mid2", 3);   // equal depth goes behind
    Sheet("bottom", -1);
    EXPECT_EQ(Order(), "bottom low mid mid2 high");
}

TEST_F(View, VisibilityListStopsAtAMissingName)
{
    NiSheet *a = Sheet("a");
    NiSheet *b = Sheet("b");
    // The list ends at the null entry, but processing stops at "nosuch" and returns 0. By then a
    // is hidden and marked as placeholder; b comes after the bad name and stays visible.
    const char *names[] = {"a", "nosuch", "b", nullptr};
    EXPECT_EQ(NC_SetSheetVisibility(window, 1, 2, names, 0), 0);
    EXPECT_EQ(a->props.visible, 0u);
    EXPECT_EQ(a->props.placeholder, 1u);
    EXPECT_EQ(b->props.visible, 1u);
    // With these arguments and a null list, a is shown again and its placeholder mark is cleared.
    EXPECT_EQ(NC_SetSheetVisibility(window, 0, 1, nullptr, 0), 1);
    EXPECT_EQ(a->props.visible, 1u);
    EXPECT_EQ(a->props.placeholder, 0u);
}

TEST_F(View, HidingTheTargetSheetDependsOnTheHost)
{
    NiSheet *a = Sheet("a");
    ASSERT_EQ(NI_SetTargetSheet(a), 0);
    struct Case {
        int host, result;
    } cases[] = {{0, 0}, {1, 1}, {3, 1}, {4, 1}};
    // a is the target sheet: host 0 refuses to hide it, returning 0 and leaving it visible, while
    // hosts 1, 3 and 4 hide it; visible is reset to 1 before each case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        NC_SetHostKind(c.host);
        a->props.visible = 1;
        EXPECT_EQ(NC_SetSheetVisibilityByName(window, "a", 1, 0), c.result);
        EXPECT_EQ(a->props.visible, c.result ? 0u : 1u);
    }
}

TEST_F(View, ListMembershipIsByWholeItem)
{
    // Items are compared whole between separators: "ab" is found in "x\nab\nabc" and "abc\nab",
    // but not at the end of "xab" or in an empty list.
    struct Case {
        const char *list, *name;
        int found;
    } cases[] = {
        {"abc", "abc", 1},
        {"x\nabc", "ab", 0},   // a name that only begins a listed name is not listed
        {"x\nab\nabc", "ab", 1},
        {"abc\nab", "ab", 1},
        {"xab", "ab", 0},
        {"", "ab", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(NC_ContainsListItem(c.list, "\n", 1, c.name), c.found);
    }
}

TEST_F(View, JoinedNamesDropRepeats)
{
    NiSheet *a = Sheet("a"), *b = Sheet("b"), *a2 = Sheet("c");
    NiSheetProps p{};
    // Sheet c is renamed "a" through the name mask, so two handles share one name. The join puts
    // the separator after every name and keeps only the first "a"; the caller frees the text, and
    // a count of 0 returns 0.
    p.name = const_cast<char *>("a");
    NI_PutSheetProperties(a2, &p, NI_SHEET_NAME);
    NI_Handle handles[] = {a, b, a2};
    char *text = nullptr;
    ASSERT_EQ(NC_JoinObjectNames(handles, 3, &text), 1);
    EXPECT_STREQ(text, "a\nb\n");
    free(text);
    EXPECT_EQ(NC_JoinObjectNames(handles, 0, &text), 0);
}

TEST_F(View, UniqueNamesAvoidTakenAndReservedNames)
{
    WsRecorder ws;
    NC_SetHostKind(1);
    char name[NC_TEXT_MAX + 1] = "sheet";
    // "sheet" becomes "sheet1" before any sheet exists. With a and a1 taken, "a" becomes "a2", and
    // under host 0 one slot 150 call carries the rename text; host 4 posts nothing. A null window
    // is accepted.
    NC_MakeUniqueName(window, name, 1);
    EXPECT_STREQ(name, "sheet1");
    Sheet("a");
    Sheet("a1");
    strcpy(name, "a");
    NC_SetHostKind(0);
    NC_MakeUniqueName(window, name, 1);
    EXPECT_STREQ(name, "a2");
    ASSERT_EQ(ws.Count(150), 1);
    EXPECT_EQ(ws.calls.back().args[1], "Sheet name changed to:  a2");
    strcpy(name, "window");
    NC_SetHostKind(4);
    NC_MakeUniqueName(nullptr, name, 1);
    EXPECT_STREQ(name, "window1");
    EXPECT_EQ(ws.Count(150), 1) << "only the author host tells";
}

TEST_F(View, ReadabilityCheckNamesTheFault)
{
    char dir[] = "/tmp/vt_view_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The file's only content is BEGMF 'x';, which is enough for NC_DetectFileFormat to report CGM
    // below. The cases are the directory, this file, and a name that does not exist.
    std::string file = std::string(dir) + "/a.cgm";
    FILE *f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("BEGMF 'x';", f);
    fclose(f);
    struct Case {
        std::string path, message;
        int result;
    } cases[] = {
        {dir, std::string("Unable to open CGM file '") + dir + "', it is a directory", 0},
        {file, "", 1},
        {file + "x", "Unable to open CGM file '" + file + "x'.\nThe file does not exist.", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Messages are cleared per case, so a failure leaves exactly one entry from NC_Utilities
        // and a success leaves none.
        NC_ClearMessages();
        EXPECT_EQ(NC_CheckCgmFileReadable(c.path.c_str()), c.result);
        const NcMessageEntry *m = nullptr;
        int n = 0;
        NC_GetMessages(&m, &n);
        ASSERT_EQ(n, c.result ? 0 : 1);
        if (n) {
            EXPECT_EQ(std::string(m[0].text), c.message);
            EXPECT_STREQ(m[0].source, "NC_Utilities");
        }
    }
    int format = 0;
    EXPECT_EQ(NC_DetectFileFormat(file.c_str(), &format), 1);
    EXPECT_EQ(format, NC_FORMAT_CGM);
    unlink(file.c_str());
    rmdir(dir);
}

TEST_F(View, ClosingAsksOnlyForModifiedWritableSheets)
{
    WsRecorder ws;
    NiSheet *a = Sheet("a");
    NiSheet *b = Sheet("b");
    NI_SetSheetModified(a, 1);
    a->props.writable = 0;   // not writable: closes without a question
    EXPECT_EQ(NC_CloseSheetByName(window, "a", 0), 1);
    EXPECT_EQ(ws.Count(126), 0);
    EXPECT_EQ(Order(), "b");

    // Modified and writable, so a question naming the sheet is asked: answer 6 leaves b open and
    // returns 0, answer 2 closes it without saving and returns 1.
    NI_SetSheetModified(b, 1);
    b->props.writable = 1;
    ws.Answer(126, 6);   // cancel
    EXPECT_EQ(NC_CloseSheetByName(window, "b", 0), 0);
    EXPECT_EQ(Order(), "b");
    EXPECT_EQ(ws.calls.back().args[1], "Sheet:   b   modified. \n\nSave it before closing it?");
    ws.Answer(126, 2);   // no: closes unsaved
    EXPECT_EQ(NC_CloseSheetByName(window, "b", 0), 1);
    EXPECT_EQ(Order(), "");
}

TEST_F(View, ClosingEverySheetResetsTheOpenCount)
{
    WsRecorder ws;
    Sheet("a");
    Sheet("b");
    // openCount is set to 2 by hand, and closing all sheets must bring it back to 0.
    record->openCount = 2;
    EXPECT_EQ(NC_CloseSheets(window, 1, 1), 1);
    EXPECT_EQ(record->openCount, 0);
    EXPECT_EQ(NC_WindowHasSheets(window), 0);
}

} // namespace

namespace {

TEST_F(View, ConversionsBySpace)
{
    Sheet("a");
    float w = 400;
    ASSERT_EQ(NC_SetDisplayWidth(window, &w, 1), 1);   // one world unit per pixel
    // len starts at 7, so the check shows that space 2 writes 0 instead of leaving the value.
    float len = 7;
    NC_DeviceToSheetLength(window, 2, &len, 10);
    EXPECT_FLOAT_EQ(len, 0.0f) << "other spaces leave the output cleared";
    NC_DeviceToSheetLength(window, 1, &len, 10);
    EXPECT_NEAR(len, 10, 1e-4);
    float none = 0;
    NC_DeviceToSheetLength(window, 0, &none, 10);
    EXPECT_FLOAT_EQ(none, len) << "without a target sheet space 0 is world";

    // This target sheet halves lengths: 10 pixels give 5. Sheet x 4 becomes 8 in space 1, window y
    // 6 becomes 3, and a sheet, device, sheet round trip returns (4, 6) within 0.001.
    NiSheet *s = Sheet("scaled", 0, 2.0f);
    ASSERT_EQ(NI_SetTargetSheet(s), 0);
    NC_DeviceToSheetLength(window, 0, &len, 10);
    EXPECT_NEAR(len, 5, 1e-4);
    const float p[2] = {4, 6};
    float out[2];
    NC_SheetToWindowPoint(window, 1, out, p);
    EXPECT_NEAR(out[0], 8, 1e-4);
    NC_SheetToWindowPoint(window, 0, out, p);
    EXPECT_FLOAT_EQ(out[0], 4) << "space 0 copies";
    NC_WindowToSheetPoint(window, 1, out, p);
    EXPECT_NEAR(out[1], 3, 1e-4);
    float back[2];
    NC_SheetToDevicePoint(window, 1, out, p);
    NC_DeviceToSheetPoint(window, 1, back, out);
    EXPECT_NEAR(back[0], 4, 1e-3);
    EXPECT_NEAR(back[1], 6, 1e-3);
}

TEST_F(View, UserUnitsFollowThePage)
{
    float p[2] = {3, 4};
    NC_ConvertUserUnitsPoint(window, p, 0);
    EXPECT_FLOAT_EQ(p[0], 3) << "world units leave points";
    record->page.defined = 1;
    record->page.paperWidth = 210;
    const float box[4] = {100, 50, 2100, 1000};
    memcpy(record->page.pageBox, box, sizeof box);
    // Units 0 leaves points unchanged even with a defined page.
    NC_SetUnits(0);
    NC_ConvertUserUnitsPoint(window, p, 0);
    EXPECT_FLOAT_EQ(p[0], 3);
    // With units 1 and origin 0, the scale is the page box width over the paper width, times 25.4:
    // 2000 / 210 x 25.4, about 241.9. The origin is the box's left edge, 100. Direction 0 maps x 3
    // to 3s + 100 and direction 1 maps it back; lengths scale without the origin.
    NC_SetUnits(1);
    NC_SetOrigin(0);
    float s = 0, o[2];
    NC_GetUserCoordinateSystem(window, &s, o);
    EXPECT_FLOAT_EQ(s, 2000.0f / 210.0f * 25.4f);
    EXPECT_FLOAT_EQ(o[0], 100);
    NC_ConvertUserUnitsPoint(window, p, 0);
    EXPECT_FLOAT_EQ(p[0], s * 3 + 100);
    NC_ConvertUserUnitsPoint(window, p, 1);
    EXPECT_NEAR(p[0], 3, 1e-3);
    float len = 2;
    NC_ConvertUserUnitsLength(window, &len, 0);
    EXPECT_FLOAT_EQ(len, 2 * s);
}

TEST_F(View, ZoomAboutAPointKeepsItsPixel)
{
    Sheet("a");
    WsRecorder ws;
    float w = 400;
    ASSERT_EQ(NC_SetDisplayWidth(window, &w, 1), 1);
    // Mode 1 halves the width, 400 to 200, about (50, 30), so that point's device position moves
    // by less than 0.6 pixel.
    const float p[2] = {50, 30};
    float before[2], after[2];
    NC_SheetToDevicePoint(window, 1, before, p);
    EXPECT_EQ(NC_ZoomAboutPoint(window, 1, p), 1);
    EXPECT_FLOAT_EQ(Width(), 200);
    NC_SheetToDevicePoint(window, 1, after, p);
    EXPECT_NEAR(after[0], before[0], 0.6);
    EXPECT_NEAR(after[1], before[1], 0.6);
}

} // namespace

namespace {

TEST_F(View, ScrollPositionsInTheMiddleCentreTheExtents)
{
    Sheet("a", 0, 1.0f);
    NiSheet *b = Sheet("b");
    const float dx = 100;
    // a spans -210..210 and b moves 100 to the right, so the extents run -210..310 with midpoint x
    // 50; positions 50, 50 in mode 1 put the view centre on that midpoint, and the call with all
    // zeros returns 0.
    NC_PlaceSheet(b, nullptr, &dx, nullptr, nullptr, nullptr);   // extents -210..310 across
    float w = 100;
    ASSERT_EQ(NC_SetDisplayWidth(window, &w, 1), 1);
    EXPECT_EQ(NC_ScrollToPosition(window, 1, 1, 50, 50), 1);
    NiWindowProps *p = nullptr;
    ASSERT_EQ(NI_GetWindowProperties(window, &p, NI_WIN_CENTER), 0);
    float c0[2], c1[2];
    ASSERT_EQ(NC_GetSheetExtents(window, c0, c1), 1);
    EXPECT_NEAR(p->cx, (c0[0] + c1[0]) / 2, 1e-3);
    EXPECT_NEAR(p->cy, (c0[1] + c1[1]) / 2, 1e-3);
    NI_FreeWindowProperties(p, NI_WIN_CENTER);
    EXPECT_EQ(NC_ScrollToPosition(window, 0, 0, 0, 0), 0);
}

} // namespace

namespace {

TEST_F(View, TrackedZoomAndPan)
{
    Sheet("a");   // -210..210
    ASSERT_EQ(NI_SetWindowPixelSize(window, 400, 400), 0);
    WsRecorder ws;
    auto centre_x = [this] {
        NiWindowProps *p = nullptr;
        EXPECT_EQ(NI_GetWindowProperties(window, &p, NI_WIN_CENTER), 0);
        float x = p ? p->cx : 0;
        NI_FreeWindowProperties(p, NI_WIN_CENTER);
        return x;
    };
    // 400 pixels over a width of 400 centred at 0 give one world unit per pixel: pixel 200 is
    // world 0 and pixel 300 is world 100.
    float w = 400, x = 0, y = 0;
    ASSERT_EQ(NC_SetDisplayWidth(window, &w, 1), 1);
    NC_SetDisplayCenter(window, &x, &y, 1);
    NC_StoreZoomIncrement(2.0f);
    NcDevicePoint middle = {200, 200}, right = {300, 200}, ahead = {250, 200};

    EXPECT_EQ(NC_TrackZoomPan(window, 2, &middle, 0), 1) << "a wheel step outside tracking";
    EXPECT_FLOAT_EQ(Width(), 200);
    // The width goes back to 400 after the wheel step halved it.
    ASSERT_EQ(NC_SetDisplayWidth(window, &w, 1), 1);

    // Event 0 outside tracking starts it and sets pointer state 1.
    EXPECT_EQ(NC_TrackZoomPan(window, 0, &middle, 0), 1);
    EXPECT_EQ(NC_GetPointerState(), 1);
    // begin, crosshair (two lines and a square), the sheet's outline, end
    ASSERT_EQ(ws.Count(67), 6);
    EXPECT_EQ(ws.calls.back().args.back(), "-2");

    // 1.25 about pixel 300 (world x 100): the centre moves to 100 - 100 / 1.25
    EXPECT_EQ(NC_TrackZoomPan(window, 2, &right, 0), 1);
    EXPECT_NEAR(Width(), 320, 0.01);
    EXPECT_NEAR(centre_x(), 20, 0.01);

    // one automatic pan step of 0.2 x 50 pixels, then a mouse event ends it
    ws.Answer(95, 0);
    ws.Answer(95, 1);
    EXPECT_EQ(NC_TrackZoomPan(window, 4, &ahead, 0), 1);
    EXPECT_EQ(ws.Count(95), 2);
    EXPECT_NEAR(centre_x(), 20 + 10 * 320.0f / 400, 0.01);

    int invalidated = ws.Count(52);
    // A second event 0 ends tracking with one invalidation and leaves width 320 and centre 28 as
    // they were.
    EXPECT_EQ(NC_TrackZoomPan(window, 0, &ahead, 0), 1);
    EXPECT_EQ(NC_GetPointerState(), 0);
    EXPECT_EQ(ws.Count(52), invalidated + 1);
    EXPECT_NEAR(Width(), 320, 0.01);
    EXPECT_NEAR(centre_x(), 28, 0.01);
}

TEST_F(View, PageBorderOnlyWithAVisiblePage)
{
    DidDevice *device = nullptr;
    ASSERT_EQ(DID_Init(&device), 1);
    DidRecorder rec;
    DID_RecordingOpen(device, &rec);
    record->device = device;
    ASSERT_EQ(NI_SetWindowPixelSize(window, 400, 400), 0);
    record->page.defined = 1;
    const float page[4] = {0, 0, 100, 50}, printable[4] = {10, 10, 90, 40};
    memcpy(record->page.pageBox, page, sizeof page);
    memcpy(record->page.printableBox, printable, sizeof printable);
    // The clip limit is set before drawing, so every case can check that it comes back afterwards.
    const DidBox limit = {-5, -5, 5, 5};
    DID_SetClipLimit(device, &limit);

    // Every draw returns 1; slot 32 polygons appear only with a sheet and a visible page, one for
    // the page box and one for the printable box.
    struct Case {
        const char *name;
        bool sheet;
        int visible, polygons;
    } cases[] = {
        {"no sheet", false, 1, 0},
        {"page hidden", true, 0, 0},
        {"page and printable box", true, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Sheet a is made at the first case that needs one and stays for the next.
        if (c.sheet && !NC_WindowHasSheets(window))
            Sheet("a");
        NC_SetPageVisible(c.visible);
        rec.calls.clear();
        EXPECT_EQ(NC_DrawPageBorder(window), 1);
        EXPECT_EQ(rec.count(32), c.polygons);
        DidBox kept{};
        ASSERT_EQ(DID_GetClipLimit(device, &kept), 1) << "the clip limit comes back";
        EXPECT_EQ(kept.xmax, 5);
    }
    record->device = nullptr;
    DID_Term(device);
}

TEST_F(View, PlacingSheetsByNameOrAll)
{
    NiSheet *a = Sheet("a");
    NiSheet *b = Sheet("b");
    WsRecorder ws;
    const float scale = 2, x = 5, dy = 3;
    // Named form: only a gets scale 2 and x 5, with one slot 70 call and two slot 52 calls. An
    // empty name applies dy 3 to both sheets with one more slot 52 call; an unknown name returns
    // 0.
    EXPECT_EQ(NC_PlaceSheets(window, "a", 0, &scale, &x, nullptr, nullptr, nullptr, 1), 1);
    EXPECT_EQ(a->props.scale, 2);
    EXPECT_EQ(a->props.x_offset, 5);
    EXPECT_EQ(b->props.scale, 1);
    EXPECT_EQ(ws.Count(70), 1) << "the old box is erased";
    EXPECT_EQ(ws.Count(52), 2) << "old and new boxes";
    EXPECT_EQ(NC_PlaceSheets(window, "", 0, nullptr, nullptr, nullptr, nullptr, &dy, 1), 1);
    EXPECT_EQ(a->props.y_offset, 3);
    EXPECT_EQ(b->props.y_offset, 3);
    EXPECT_EQ(ws.Count(52), 3);
    EXPECT_EQ(NC_PlaceSheets(window, "nosuch", 0, &scale, nullptr, nullptr, nullptr, nullptr, 1),
              0);
    NC_SetHostKind(NC_HOST_AUTHOR);
    // Under the author host the form with argument 1 returns 0 and leaves b's scale at 1.
    EXPECT_EQ(NC_PlaceSheets(window, "b", 1, &scale, nullptr, nullptr, nullptr, nullptr, 1), 0);
    EXPECT_EQ(b->props.scale, 1) << "the dialog form moves nothing";
}

TEST_F(View, ThinningKeepsTheCornersOfStraightRuns)
{
    Sheet("a");
    ASSERT_EQ(NI_SetWindowPixelSize(window, 400, 400), 0);
    float w = 400;
    ASSERT_EQ(NC_SetDisplayWidth(window, &w, 1), 1);   // one world unit per pixel
    // Seven points run along x to (40, 0) and then down. With argument 2, the inner points of each
    // straight run are dropped and the three corners stay, each within 1 unit.
    float pts[] = {0, 0, 10, 0, 20, 0, 30, 0, 40, 0, 40, -10, 40, -20};
    int n = 7;
    EXPECT_EQ(NC_ThinPolylinePoints(window, pts, &n, 2), 1);
    ASSERT_EQ(n, 3);
    const float kept[] = {0, 0, 40, 0, 40, -20};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(pts[i], kept[i], 1) << i;
    // Without user data the call returns 0 and leaves n at 7; the record is put back before the
    // test ends.
    NI_SetWindowUserData(window, nullptr);
    n = 7;
    EXPECT_EQ(NC_ThinPolylinePoints(window, pts, &n, 2), 0) << "no window record";
    EXPECT_EQ(n, 7);
    NI_SetWindowUserData(window, record);
}

TEST_F(View, ProfileDescriptionAddsOnlyMissingItems)
{
    struct Case {
        const char *profile;
        const char *starts;
        int dates;
    } cases[] = {
        {nullptr, "\"ProfileId:Vectoview\" \"ProfileEd:3.0\" \"Source:Halyx Vectoview ", 1},
        {"\"ProfileId:X\" \"Date:20200101\"", "\"ProfileId:X\" \"Date:20200101\" \"Source:", 1},
        {"\"Source:me\" \"Date:1\" \"ColourClass:mono\"",
         "\"Source:me\" \"Date:1\" \"ColourClass:mono\"", 1},
    };
    // Each case checks a prefix by rfind at 0, exactly one Date item and a ColourClass item. Items
    // already in the stored profile stay first, in their order, and are not repeated; items it
    // lacks are appended; a null profile gives the default items.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile ? c.profile : "none");
        NC_StoreProfileName(c.profile);
        char *text = nullptr;
        int kind = -1;
        ASSERT_EQ(NC_BuildProfileDescription(&text, &kind), 1);
        std::string s = text;
        free(text);
        EXPECT_EQ(kind, NC_GetProfileKind());
        EXPECT_EQ(s.rfind(c.starts, 0), 0u) << s;
        int dates = 0;
        for (size_t at = s.find("Date:"); at != std::string::npos; at = s.find("Date:", at + 1))
            ++dates;
        EXPECT_EQ(dates, c.dates) << s;
        EXPECT_NE(s.find("ColourClass:"), std::string::npos);
    }
    // With no profile stored and null outputs, the call returns 0.
    NC_StoreProfileName(nullptr);
    EXPECT_EQ(NC_BuildProfileDescription(nullptr, nullptr), 0);
}

} // namespace

namespace {

// Two steps of 5 pixels: the saved image is blitted at 5, then at 10, the
// view centre moves 10 world units against the drag, and each step clears
// and redraws the uncovered strip on the left.
TEST_F(View, DragScrollingBlitsAndRedrawsTheOpenedStrip)
{
    Sheet("a");
    ASSERT_EQ(NI_SetWindowPixelSize(window, 400, 400), 0);
    DidDevice *device = nullptr;
    ASSERT_EQ(DID_Init(&device), 1);
    DidRecorder rec;
    DID_RecordingOpen(device, &rec);
    record->device = device;
    // 400 pixels over width 400 at centre 0 give one world unit per pixel, so the left edge starts
    // at world -200.
    float w = 400, x = 0, y = 0;
    ASSERT_EQ(NC_SetDisplayWidth(window, &w, 1), 1);   // one world unit per pixel
    NC_SetDisplayCenter(window, &x, &y, 1);
    WsRecorder ws;
    int started = 0;
    // The first call sets started to 1, and the backing store begun then is reused by the second
    // call.
    NC_DragScroll(window, 5, 0, &started);
    EXPECT_EQ(started, 1);
    NC_DragScroll(window, 5, 0, &started);
    ASSERT_EQ(rec.count(13), 2);
    EXPECT_EQ(rec.last(13)->args, (std::vector<double>{10, 0}));
    EXPECT_EQ(rec.count(50), 1) << "the backing store begins once";
    NiWindowProps *p = nullptr;
    ASSERT_EQ(NI_GetWindowProperties(window, &p, NI_WIN_CENTER), 0);
    EXPECT_NEAR(p->cx, -10, 0.01);
    EXPECT_NEAR(p->cy, 0, 0.01);
    NI_FreeWindowProperties(p, NI_WIN_CENTER);
    ASSERT_EQ(ws.Count(3), 2);
    ASSERT_EQ(rec.count(23), 2) << "each strip is cleared first";
    // After the drag the centre is -10, and minus half the width, 200, the left edge is at -210,
    // where the cleared strip starts.
    const DidCall *clear = rec.last(23);
    ASSERT_GE(clear->args.size(), 4u);
    EXPECT_NEAR(clear->args[2] - clear->args[0], 10, 0.5) << "a 10-pixel strip";
    // the device keeps the identity matrix: the slot sees world units, the
    // window's left edge after the drag
    EXPECT_NEAR(clear->args[0], -210, 0.5) << "on the left, where the drag opened";
    EXPECT_EQ(ws.Count(81), 3);
    EXPECT_EQ(ws.Count(21), 2);
    record->device = nullptr;
    DID_Term(device);

    // With the user data removed, the call prints this diagnostic to standard output instead of
    // scrolling; the record is restored afterwards.
    NI_SetWindowUserData(window, nullptr);
    testing::internal::CaptureStdout();
    NC_DragScroll(window, 5, 0, &started);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[NC_DragScroll] *** Can't get window data **\n");
    NI_SetWindowUserData(window, record);
}

} // namespace
