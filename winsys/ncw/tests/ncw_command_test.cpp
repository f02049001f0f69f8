// The whole road through the command interpreter: "openwindow" asks the
// start-up window for a viewer window, "openfile" reads a drawing into it,
// fitted to the line, the paint puts it where the view matrix predicts, and
// "zoom -in" moves it as the new matrix predicts.
#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "bsh.h"
#include "nc_command.h"
#include "nc_options.h"
#include "nc_state.h"
#include "ngcmd.h"
#include "nc_view.h"
#include "net.h"
#include "img.h"
#include "ras.h"
#include "ni.h"

#include "ncw_fixture.h"

namespace {

// A LINE from (10, 20) to (30, 40) in a (0, 0)-(100, 100) VDC extent.
const char kDrawing[] = "BEGMF \"line\";\n"
                        "MFVERSION 1;\n"
                        "MFELEMLIST \"DRAWINGPLUS\";\n"
                        "VDCTYPE INTEGER;\n"
                        "BEGPIC \"p\";\n"
                        "VDCEXT (0,0) (100,100);\n"
                        "BEGPICBODY;\n"
                        "LINE (10,20) (30,40);\n"
                        "ENDPIC;\n"
                        "ENDMF;\n";

LRESULT CALLBACK startup_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == NCW_MSG_PLACE_WINDOW)
        return reinterpret_cast<LRESULT>(
            NCW_OnPlaceRequest(hwnd, reinterpret_cast<const NcwPlacementRequest *>(lp)));
    return DefWindowProcA(hwnd, msg, wp, lp);
}

class NcwCommands : public NcwTest {
protected:
    void SetUp() override
    {
        NcwTest::SetUp();
        NC_SetHostKind(NC_HOST_RUNTIME);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = startup_proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "NcwTestStartup";
        RegisterClassA(&wc);
        startup_ = CreateWindowExA(0, wc.lpszClassName, "start", WS_OVERLAPPED, 0, 0, 0, 0,
                                   nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(startup_, nullptr);
        NCW_SetStartupWindow(startup_);
        ASSERT_EQ(NI_CreateWindow(&main_), 0);
        NC_SetMainWindow(main_);
        ASSERT_EQ(NC_InitCommandInterp(NC_GetCommandTable(), 0), 1);
        NET_InitRemoteService(&service_);   // openfile reads local files through it too
        NC_SetRemoteService(&service_);
        NC_SetCommandContext(NC_CTX_HOST);
        NC_SetTargetWindow(main_);

        char tmpl[] = "/tmp/ncw_commandsXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/line.cgm";
        FILE *f = fopen(path_.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(kDrawing, f);
        fclose(f);
    }
    void TearDown() override
    {
        if (viewer_ && IsWindow(viewer_))
            SendMessageA(viewer_, WM_CLOSE, 0, 0);
        BSH_Destroy(NC_GetCommandInterp());
        NC_SetCommandInterp(nullptr);
        NC_SetRemoteService(nullptr);
        NCW_SetStartupWindow(nullptr);
        DestroyWindow(startup_);
        unlink(path_.c_str());
        rmdir(dir_.c_str());
        NcwTest::TearDown();
    }
    int run(const std::string &line)
    {
        return NC_ExecuteCommand(NC_GetCommandInterp(), line.c_str());
    }

    HWND        startup_ = nullptr;
    HWND        viewer_ = nullptr;
    NiWindow   *main_ = nullptr;
    NetRemoteService service_ = {};
    std::string dir_, path_;
};

TEST_F(NcwCommands, OpenWindowOpenFileAndZoomIn)
{
    ASSERT_EQ(run("openwindow -window drawing -cgm -f " + path_), 1);
    NI_Handle w = nullptr;
    ASSERT_EQ(NC_GetTargetWindow(&w, nullptr), NC_WINDOW_VIEWER);
    ASSERT_NE(w, main_);
    viewer_ = NCW_WindowToHwnd(w);
    ASSERT_NE(viewer_, nullptr);
    NiSheet **sheets = nullptr;
    int n = 0;
    ASSERT_EQ(NI_GetWindowSheets(static_cast<NiWindow *>(w), &sheets, &n), 0);
    free(sheets);
    ASSERT_EQ(n, 1) << "the drawing was not opened";

    // The line is y = x + 10; the off point lies well away from it, in view.
    struct Case { const char *command; std::vector<DidPoint> on; DidPoint off; };
    const Case cases[] = {
        {nullptr, {{10, 20}, {20, 30}, {30, 40}}, {25, 25}},   // as opened: fitted to the line
        // zoomed in about the centre (20, 30): the middle of the line stays in view
        {"zoom -in", {{18, 28}, {20, 30}, {22, 32}}, {22, 27}},
    };
    RECT client = {};
    GetClientRect(viewer_, &client);
    float fitted = zoom_width(w);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command ? c.command : "opened");
        if (c.command) {
            ASSERT_EQ(run(c.command), 1);
            EXPECT_FLOAT_EQ(zoom_width(w), fitted / NC_GetZoomIncrement());
        }
        UpdateWindow(viewer_);
        pump();
        for (const DidPoint &p : c.on) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            POINT d = predict(w, p.x, p.y);
            EXPECT_TRUE(PtInRect(&client, d));
            EXPECT_TRUE(dark_near(viewer_, d));
        }
        POINT off = predict(w, c.off.x, c.off.y);
        EXPECT_TRUE(PtInRect(&client, off));
        EXPECT_FALSE(dark_near(viewer_, off));
    }
}

TEST_F(NcwCommands, OpenFitsWithTheMarginOfAFitWithoutExact)
{
    ASSERT_EQ(run("openwindow -window drawing -cgm -f " + path_), 1);
    NI_Handle w = nullptr;
    ASSERT_EQ(NC_GetTargetWindow(&w, nullptr), NC_WINDOW_VIEWER);
    viewer_ = NCW_WindowToHwnd(w);
    const float opened = zoom_width(w);
    ASSERT_EQ(run("zoom -fit -exact"), 1);
    const float exact = zoom_width(w);
    EXPECT_FLOAT_EQ(opened, exact * 1.02f);   // a margin of 1 % on each side
    ASSERT_EQ(run("zoom -fit"), 1);
    EXPECT_FLOAT_EQ(zoom_width(w), opened);
}

TEST_F(NcwCommands, ZoomInRepaintsTheWholeWindow)
{
    ASSERT_EQ(run("openwindow -window drawing -cgm -f " + path_), 1);
    NI_Handle w = nullptr;
    ASSERT_EQ(NC_GetTargetWindow(&w, nullptr), NC_WINDOW_VIEWER);
    viewer_ = NCW_WindowToHwnd(w);
    ASSERT_NE(viewer_, nullptr);
    UpdateWindow(viewer_);
    pump();
    // Pixels no drawing of the new view puts there stand for the old view's.
    const COLORREF stale = RGB(0, 255, 0);
    fill(viewer_, stale);
    ASSERT_EQ(run("zoom -in"), 1);
    UpdateWindow(viewer_);
    pump();
    RECT client = {};
    GetClientRect(viewer_, &client);
    int left = 0;
    for (int y = client.top; y < client.bottom; y += 7)
        for (int x = client.left; x < client.right; x += 7)
            left += pixel(viewer_, x, y) == 0x00FF00;
    EXPECT_EQ(left, 0) << "pixels of the old view were left";
}

TEST_F(NcwCommands, NoTargetOpensTheWindowButLoadsNothing)
{
    ASSERT_EQ(run("openwindow -window side -notarget -cgm -f " + path_), 1);
    NI_Handle target = nullptr;
    NC_GetTargetWindow(&target, nullptr);
    EXPECT_EQ(target, main_);
    NiWindow *side = nullptr;
    ASSERT_EQ(NI_LookupWindow("side", &side), 0);
    ASSERT_NE(side, nullptr);
    viewer_ = NCW_WindowToHwnd(side);
    EXPECT_NE(viewer_, nullptr);
    NiSheet **sheets = nullptr;
    int n = -1;
    ASSERT_EQ(NI_GetWindowSheets(side, &sheets, &n), 0);
    free(sheets);
    EXPECT_EQ(n, 0);
}

TEST_F(NcwCommands, OpenWindowWithoutStartupWindowOpensNothing)
{
    NCW_SetStartupWindow(nullptr);
    EXPECT_EQ(run("openwindow -cgm -f " + path_), 1);   // the command still answers 1
    NI_Handle w = nullptr;
    NC_GetTargetWindow(&w, nullptr);
    EXPECT_EQ(w, main_);
}

}  // namespace

namespace {

// Colour distance small enough for a photograph drawn through stretching.
bool close_colour(DWORD a, DWORD b)
{
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(int(a >> 16 & 0xFF), int(b >> 16 & 0xFF)) < 48 &&
           d(int(a >> 8 & 0xFF), int(b >> 8 & 0xFF)) < 48 && d(int(a & 0xFF), int(b & 0xFF)) < 48;
}

// The colour of the raster's own pixel at a fraction (fx, fy) of its size.
DWORD raster_colour(const QlCellArray *cell, float fx, float fy)
{
    ImgImage *img = RAS_ToImage(cell->raster);
    if (!img)
        return 0xFFFFFFFF;
    int x = int(fx * float(IMG_GetWidth(img))), y = int(fy * float(IMG_GetHeight(img)));
    const uint8_t *p = IMG_PixelAddress(img, x, y, nullptr, nullptr, nullptr);
    DWORD c = p && IMG_GetFormatType(img) == IMG_FMT_RGB ? DWORD(p[0]) << 16 | p[1] << 8 | p[2]
                                                         : 0xFFFFFFFF;
    IMG_Free(img);
    return c;
}

}  // namespace

// Raster images open and draw where the view puts them: the tile arrays of a
// real illustration (photographs) and a raster image file opened as a sheet.
TEST_F(NcwCommands, RastersDrawWhereTheViewPutsThem)
{
    const std::string icn = std::string(VT_SOURCE_DIR) +
                            "/../shared/corpus/mihailcosmin-CGM/"
                            "ICN-AFGA08298XX-A-252001-A-D1131-00007-A-01-1.cgm";
    if (access(icn.c_str(), R_OK) != 0)
        GTEST_SKIP() << "no corpus";
    // A 40 x 20 image file: left half red, right half blue.
    ImgImage *img = nullptr;
    ASSERT_EQ(IMG_Create(&img, &IMG_FormatRGB, 40, 20, nullptr, 0), IMG_OK);
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 40; x++) {
            uint8_t *p = IMG_PixelAddress(img, x, y, nullptr, nullptr, nullptr);
            p[0] = x < 20 ? 255 : 0, p[1] = 0, p[2] = x < 20 ? 0 : 255;
        }
    RasterImage *r = RAS_CreateFromImage(img, 0);
    IMG_Free(img);
    const std::string png = dir_ + "/halves.png";
    ASSERT_EQ(RAS_Save(r, png.c_str(), 43, 0), 1);
    RAS_Release(r);

    for (const std::string &file : {icn, png}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(run("openwindow -window drawing -cgm -f " + file), 1);
        NI_Handle w = nullptr;
        ASSERT_EQ(NC_GetTargetWindow(&w, nullptr), NC_WINDOW_VIEWER);
        viewer_ = NCW_WindowToHwnd(w);
        UpdateWindow(viewer_);
        pump();
        NiSheet **sheets = nullptr;
        int n = 0;
        ASSERT_EQ(NI_GetWindowSheets(static_cast<NiWindow *>(w), &sheets, &n), 0);
        ASSERT_GE(n, 1);
        int rasters = 0;
        for (NiObject *o = sheets[0]->objects.first; o; o = o->next) {
            if (o->kind != NI_KIND_CELLARRAY)
                continue;
            const QlCellArray *cell = o->body.cell;
            rasters++;
            // Points at a quarter and three quarters across and down the raster.
            for (float f : {0.25f, 0.75f}) {
                SCOPED_TRACE(f);
                float x = cell->p[0] + f * (cell->q[0] - cell->p[0]);
                float y = cell->p[1] + f * (cell->q[1] - cell->p[1]);
                POINT d = predict(w, x, y);
                ASSERT_NE(raster_colour(cell, f, f), 0xFFFFFFFFu) << "not an RGB raster";
                EXPECT_NE(pixel(viewer_, d.x, d.y), 0xFFFFFFu) << "nothing drawn there";
                EXPECT_TRUE(close_colour(pixel(viewer_, d.x, d.y), raster_colour(cell, f, f)))
                    << std::hex << pixel(viewer_, d.x, d.y) << " vs " << raster_colour(cell, f, f);
            }
        }
        free(sheets);
        EXPECT_GE(rasters, 1);
        SendMessageA(viewer_, WM_CLOSE, 0, 0);
        pump();
        viewer_ = nullptr;
    }
    unlink(png.c_str());
}
