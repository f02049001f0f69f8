// Pages of core windows: paper names and codes, margins, fitting, the page a
// picture carries and its paper-to-world mapping, removal, the page wizard.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "nc.h"
#include "nc_page.h"
#include "nc_view.h"
#include "ni.h"
#include "ni_int.h"
#include "ni_prefs.h"
#include "../../../winsys/tests/ws_recorder.h"
#include "nc_window_fixture.h"

namespace {

class Page : public CoreWindowTest {
protected:
    void SetUp() override
    {
        CoreWindowTest::SetUp();
        // Every test starts from a page reset on the fixture window's record.
        NC_InitPageSetup(&record->page);
    }
    // An A4 portrait page with 25.4 mm margins and no expansion.
    static NcPageSetup A4()
    {
        NcPageSetup page{};
        NC_InitPageSetup(&page);
        NC_GetPageSize("A4", &page);
        page.units = 1;
        page.expansion = 0;
        return page;
    }
};

TEST_F(Page, PaperNamesGiveSizesAndCodes)
{
    struct Case {
        const char *name;
        float width, height;
        int code;
    } cases[] = {
        {"a3", 297, 420, 1},     {"A3", 297, 420, 1},    {"A0", 841, 1189, 4},
        {"a", 215.9f, 279.4f, 5}, {"E", 863.6f, 1117.6f, 9}, {"Letter", 0, 0, 11},
        {"", 0, 0, 11},          {nullptr, 0, 0, 11},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        NcPageSetup page = A4();
        EXPECT_EQ(NC_GetPageSize(c.name, &page), 1);
        EXPECT_FLOAT_EQ(page.paperWidth, c.width);
        EXPECT_FLOAT_EQ(page.paperHeight, c.height);
        EXPECT_EQ(page.sizeCode, c.code);
    }
}

TEST_F(Page, PaperDimensionsGiveTheirCode)
{
    struct Case {
        float width, height;
        int orientation, code;
    } cases[] = {
        {297, 210, 1, 0},  {297, 210, 0, 10},       {210, 297, 0, 0},
        {215.9f, 279.4f, 0, 5}, {279.4f, 215.9f, 2, 5}, {100, 100, 0, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " " << c.orientation);
        int code = -1;
        EXPECT_EQ(NC_PaperSizeCode(c.width, c.height, c.orientation, &code), 1);
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(Page, MarginsMustLeaveRoomOnThePaper)
{
    struct Case {
        float left, right, top, bottom;
        int ok;
    } cases[] = {
        {100, 110.1f, 25.4f, 25.4f, 0}, {100, 109.9f, 25.4f, 25.4f, 1},
        {25.4f, 25.4f, 150, 147, 0},    {0, 0, 0, 0, 1},
        {-1, 25.4f, 25.4f, 25.4f, 0},   {NAN, 25.4f, 25.4f, 25.4f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.right << " " << c.top << " "
                                        << c.bottom);
        NcPageSetup page = A4();
        page.margins[0] = c.left, page.margins[1] = c.right;
        page.margins[2] = c.top, page.margins[3] = c.bottom;
        EXPECT_EQ(NC_CheckMargins(&page), c.ok);
    }
}

TEST_F(Page, FittingPlacesThePrintableBoxAroundTheDrawing)
{
    // The area inside the default 25.4 mm margins: 159.2 x 246.2 mm.
    const float pw = 210 - 50.8f, ph = 297 - 50.8f;
    struct Case {
        const char *name;
        float box[4];
        int units;
        float s, printable[4];
    } cases[] = {
        {"wide: by width", {0, 0, 200, 100}, 1, 200 / pw,
         {0, 50 - 200 / pw * ph / 2, 200, 50 + 200 / pw * ph / 2}},
        {"tall: by height", {0, 0, 10, 300}, 1, 300 / ph,
         {5 - 300 / ph * pw / 2, 0, 5 + 300 / ph * pw / 2, 300}},
        {"a line: by width", {-50, 7, 50, 7}, 0, 100 / pw,
         {-50, 7 - 100 / pw * ph / 2, 50, 7 + 100 / pw * ph / 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NcPageSetup page = A4();
        page.units = c.units;
        NiWindow *none = nullptr;
        ASSERT_EQ(NC_FitPageToExtents(none, &page, 1, c.box), 1);
        // A given box becomes the printable box; the page grows by the margins.
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(page.printableBox[i], c.box[i]);
        EXPECT_NEAR(page.pageBox[0], c.printable[0] - c.s * 25.4f, 1e-3);
        EXPECT_NEAR(page.pageBox[1], c.printable[1] - c.s * 25.4f, 1e-3);
        EXPECT_NEAR(page.pageBox[2], c.printable[2] + c.s * 25.4f, 1e-3);
        EXPECT_NEAR(page.pageBox[3], c.printable[3] + c.s * 25.4f, 1e-3);
        // With units 1 the scale is millimetres per world unit, 1 / s; with units 0 it is in
        // inches, 0.03937008 / s.
        EXPECT_FLOAT_EQ(page.scale, c.units ? 1 / c.s : 0.03937008f / c.s);
    }

    // The window's drawing with 2.5 % growth: the printable box is centred on it.
    NcPageSetup page = A4();
    page.expansion = 2.5f;
    // The window has no sheet, so there is nothing to fit.
    EXPECT_EQ(NC_FitPageToExtents(window, &page, 0, nullptr), 0) << "no sheet, nothing to fit";
    NiSheet *sheet = Sheet("a");
    QlPoint pts[2] = {{0, 0, 0}, {200, 100, 0}};
    QlPolyline body{};
    body.body.count = 2;
    body.body.points = pts;
    NiObject *line = nullptr;
    // A line from (0, 0) to (200, 100) gives the window an extent to fit.
    ASSERT_EQ(NI_CreateObject(&line, 0, ni_ctx->refpool, ni_ctx->objpool, sheet, NI_KIND_POLYLINE,
                              sheet->objects.last, 0, &body, 1, 1, 0), 0);
    ASSERT_EQ(NC_FitPageToExtents(window, &page, 0, nullptr), 1);
    float lo[2], hi[2];
    ASSERT_EQ(NI_GetWindowExtent(window, lo, hi), 0);
    // The printable width is the extent's width grown by 2.5 %, centred on the extent in both
    // directions.
    float bw = (hi[0] - lo[0]) * 1.025f;
    EXPECT_NEAR(page.printableBox[2] - page.printableBox[0], bw, 1e-3);
    EXPECT_NEAR(page.printableBox[0] + page.printableBox[2], lo[0] + hi[0], 1e-3);
    EXPECT_NEAR(page.printableBox[1] + page.printableBox[3], lo[1] + hi[1], 1e-3);
}

TEST_F(Page, BoxesThatCannotBeFitted)
{
    struct Case {
        const char *name;
        float box[4];
        float right_margin;
    } cases[] = {
        {"no width and no height", {5, 5, 5, 5}, 25.4f},
        {"not a number", {0, 0, NAN, 10}, 25.4f},
        {"infinite", {0, 0, INFINITY, 10}, 25.4f},
        {"margins wider than the paper", {0, 0, 10, 10}, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NcPageSetup page = A4();
        page.margins[1] = c.right_margin;
        // The copy taken before shows that a refused fit leaves the page box as it was.
        NcPageSetup before = page;
        EXPECT_EQ(NC_FitPageToExtents(window, &page, 1, c.box), 0);
        EXPECT_EQ(page.pageBox[2], before.pageBox[2]);
    }
}

TEST_F(Page, PrintableBoxFromMargins)
{
    NcPageSetup page = A4();
    // On the 210 mm paper, 21 units give 10 mm per unit, so margins of 10, 20, 30 and 40 mm become
    // 1, 2, 3 and 4 units: left 0 + 1, bottom 0 + 4, right 21 - 2, top 29.7 - 3.
    const float box[4] = {0, 0, 21, 29.7f};   // 10 mm per world unit
    std::copy(box, box + 4, page.pageBox);
    page.margins[0] = 10, page.margins[1] = 20, page.margins[2] = 30, page.margins[3] = 40;
    ASSERT_EQ(NC_SetPrintableFromMargins(&page), 1);
    EXPECT_FLOAT_EQ(page.printableBox[0], 1);
    EXPECT_FLOAT_EQ(page.printableBox[1], 4);
    EXPECT_FLOAT_EQ(page.printableBox[2], 19);
    EXPECT_FLOAT_EQ(page.printableBox[3], 26.7f);

    // With no paper width the call still returns 1 but leaves the printable box as it was.
    page.paperWidth = 0;   // no paper: nothing changes
    page.margins[0] = 0;
    ASSERT_EQ(NC_SetPrintableFromMargins(&page), 1);
    EXPECT_FLOAT_EQ(page.printableBox[0], 1);
}

TEST_F(Page, APicturesPageMapsItsPaperOntoTheDrawing)
{
    float c1[2], c2[2];
    EXPECT_EQ(NC_PaperRectToWorld(window, 0, 0, 10, 10, c1, c2), 0) << "no page yet";

    // The defaults of a file's page: letter paper over 8.5 x 11 inches of drawing.
    ASSERT_EQ(NI_InitPageSetup(), 0);
    // NI_InitPageSetup fills the page setup that NI_GetPageSetup then returns.
    NiPageSetup *picture = NI_GetPageSetup();
    ASSERT_EQ(NC_SetPageFromPicture(window, picture), 1);
    const NcPageSetup &page = record->page;
    EXPECT_EQ(page.defined, 1);
    EXPECT_EQ(page.placement, 1);
    EXPECT_EQ(page.sizeCode, 5);
    EXPECT_FLOAT_EQ(page.expansion, 2.5f);
    EXPECT_NEAR(page.scale, 1.0, 1e-5) << "25.4 mm per world unit, in inches";
    for (float m : page.margins)
        EXPECT_FLOAT_EQ(m, 12.7f);

    // The printable area on the paper is the print extent in the world.
    ASSERT_EQ(NC_PaperRectToWorld(window, 12.7f, 12.7f, 215.9f - 25.4f, 279.4f - 25.4f, c1, c2),
              1);
    EXPECT_NEAR(c1[0], 0.5, 1e-4);
    EXPECT_NEAR(c1[1], 0.5, 1e-4);
    EXPECT_NEAR(c2[0], 8.0, 1e-4);
    EXPECT_NEAR(c2[1], 10.5, 1e-4);

    // Millimetre units: the scale is millimetres per world unit; margins in
    // thousandths of a millimetre.
    NiPageSetup mm = *picture;
    // output_units 1 switches the page to millimetres.
    mm.output_units = 1;
    mm.print_extent[0] = 0.50001f;
    ASSERT_EQ(NC_SetPageFromPicture(window, &mm), 1);
    EXPECT_NEAR(page.scale, 25.4, 1e-4);
    EXPECT_FLOAT_EQ(page.margins[0], 12.7f);
    // The whole letter sheet maps to 0 to 8.5 by 0 to 11 world units.
    ASSERT_EQ(NC_PaperRectToWorld(window, 0, 0, 215.9f, 279.4f, c1, c2), 1);
    EXPECT_NEAR(c2[0], 8.5, 1e-4);
    EXPECT_NEAR(c2[1], 11.0, 1e-4);
}

TEST_F(Page, APictureWithoutAUsablePageLeavesTheWindowsPage)
{
    NiPageSetup good{210, 297, {0, 0, 21, 29.7f}, {1, 1, 20, 28.7f}, 0, 1};
    struct Case {
        const char *name;
        void (*spoil)(NiPageSetup &);
    } cases[] = {
        {"page of no width", [](NiPageSetup &p) { p.page_border[2] = p.page_border[0]; }},
        {"page turned round", [](NiPageSetup &p) { p.page_border[2] = -5; }},
        {"no paper", [](NiPageSetup &p) { p.paper_width = 0; }},
        {"paper not a number", [](NiPageSetup &p) { p.paper_height = NAN; }},
        {"extent infinite", [](NiPageSetup &p) { p.print_extent[3] = INFINITY; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset page, so a refusal must leave it undefined with the
        // default paper width of 215.9.
        NC_InitPageSetup(&record->page);
        NiPageSetup bad = good;
        c.spoil(bad);
        EXPECT_EQ(NC_SetPageFromPicture(window, &bad), 0);
        EXPECT_EQ(record->page.defined, 0);
        EXPECT_FLOAT_EQ(record->page.paperWidth, 215.9f);
    }
    // The unspoiled page is accepted and its 210 x 297 paper gives code 0.
    EXPECT_EQ(NC_SetPageFromPicture(window, &good), 1);
    EXPECT_EQ(record->page.sizeCode, 0);
}

TEST_F(Page, CopiedOutAndInAsAWhole)
{
    NcPageSetup page = A4();
    page.defined = 1;
    page.margins[2] = 7;
    // The flag 0 copies a page into the window and 1 copies it out whole; a null window returns 0.
    ASSERT_EQ(NC_AccessPageSetup(window, &page, 0), 1);
    NcPageSetup back{};
    ASSERT_EQ(NC_AccessPageSetup(window, &back, 1), 1);
    EXPECT_EQ(back.defined, 1);
    EXPECT_FLOAT_EQ(back.margins[2], 7);
    EXPECT_FLOAT_EQ(back.paperHeight, 297);
    EXPECT_EQ(NC_AccessPageSetup(nullptr, &back, 1), 0);
}

TEST_F(Page, RemovingThePageRedrawsTheWindow)
{
    WsRecorder ws;
    record->page.defined = 1;
    // The second argument decides whether the window is redrawn: no call in slot 52 with 0, one
    // with 1.
    ASSERT_EQ(NC_RemovePage(window, 0), 1);
    EXPECT_EQ(record->page.defined, 0);
    EXPECT_EQ(ws.Count(52), 0);
    record->page.defined = 1;
    ASSERT_EQ(NC_RemovePage(window, 1), 1);
    EXPECT_EQ(record->page.defined, 0);
    EXPECT_EQ(ws.Count(52), 1);
}

TEST_F(Page, PageWizardWithoutItsScriptSaysSo)
{
    WsRecorder ws;
    // Without its script the wizard returns 0, records one call in slot 100 with "Warning" as its
    // fourth argument, and leaves no dialog pending.
    EXPECT_EQ(NC_RunPageWizard(window), 0);
    ASSERT_EQ(ws.Count(100), 1);
    for (const WsCall &c : ws.calls) {
        if (c.slot == 100)
            EXPECT_EQ(c.args[3], "Warning");
    }
    EXPECT_STREQ(NC_GetPendingDialog(), "");
}

}  // namespace
