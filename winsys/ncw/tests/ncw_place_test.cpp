// Placing new windows: the computed geometry, the request to the start-up
// window, and the viewer window that answers it.
#include "ncw_fixture.h"

#include "nc_state.h"

namespace {

using NcwPlace = NcwTest;

// Builds resizable, decorated viewer settings; -1 in any field means the value was not given.
NcWindowSettings settings_of(int x, int y, int width, int height)
{
    NcWindowSettings s{};
    s.x = x;
    s.y = y;
    s.width = width;
    s.height = height;
    s.decorations = 1;
    s.resizable = 1;
    s.windowKind = NC_WINDOW_VIEWER;
    return s;
}

TEST(NcwPlacement, DefaultsAndLimitsInTheWorkArea)
{
    struct Case {
        const char *name;
        int W, H;
        int x, y, width, height;           // given (-1: not given)
        int wantX, wantY, wantW, wantH;
    };
    // Rules from the cases: a width wider than W becomes W at x 0; a height above H becomes H at y
    // 0; x 900 plus width 670 passes 1280, so x becomes 0; width and height 0 count as not given.
    // With no geometry on 1280 by 1000, the result is 320, 166, 670, 666.
    const Case cases[] = {
        {"no geometry", 1280, 1000, -1, -1, -1, -1, 320, 166, 670, 666},
        {"too wide: full width at x 0", 1280, 1000, -1, -1, 2000, -1, 0, 166, 1280, 666},
        {"too high: full height at y 0", 1280, 1000, -1, -1, -1, 1500, 320, 0, 670, 1000},
        {"given values kept", 1280, 1000, 10, 20, 300, 200, 10, 20, 300, 200},
        {"past the right edge: x 0", 1280, 1000, 900, 50, 670, -1, 0, 50, 670, 666},
        {"zero size is not given", 1024, 768, -1, -1, 0, 0, 256, 128, 542, 512},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NcWindowSettings s = settings_of(c.x, c.y, c.width, c.height);
        NcwPlacementBlock b{};
        NCW_ComputePlacement(c.W, c.H, &s, &b);
        EXPECT_EQ(b.x, c.wantX);
        EXPECT_EQ(b.y, c.wantY);
        EXPECT_EQ(b.width, c.wantW);
        EXPECT_EQ(b.height, c.wantH);
    }
}

TEST_F(NcwPlace, RequestGoesToTheStartupWindowExceptInControlHosts)
{
    HWND startup = native(10, 10, false);
    NCW_SetStartupWindow(startup);
    NiWindow *current = nullptr;
    ASSERT_EQ(NI_CreateWindow(&current), 0);
    NC_SetCommandContext(NC_CTX_HOST);
    NC_SetTargetWindow(current);
    RECT work = {};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    NcwPlacementBlock want{};
    NcWindowSettings s = settings_of(-1, -1, -1, -1);
    // The expected block uses the same work area size, so it must match the block the core sends.
    NCW_ComputePlacement(work.right - work.left, work.bottom - work.top, &s, &want);

    char name[] = "w2";
    struct Case { int host; bool sent; };
    // Host kinds 1 and 0 send the request to the start-up window; kinds 3 and 4 send nothing, and
    // the out value is still filled.
    for (const Case &c : {Case{1, true}, Case{0, true}, Case{3, false}, Case{4, false}}) {
        SCOPED_TRACE(c.host);
        NC_SetHostKind(c.host);
        ncw_seen.clear();
        intptr_t out = 0;
        EXPECT_EQ(NC_WsPlaceWindow(reinterpret_cast<intptr_t>(name), 0, &out, &s),
                  reinterpret_cast<intptr_t>(&out));
        // The recorder makes no window, so out falls back to the current target.
        EXPECT_EQ(out, reinterpret_cast<intptr_t>(current));   // nobody made a window
        if (!c.sent) {
            EXPECT_TRUE(ncw_seen.empty());
            continue;
        }
        ASSERT_EQ(ncw_seen.size(), 1u);
        const NcwSeen &m = ncw_seen[0];
        EXPECT_EQ(m.msg, UINT(NCW_MSG_PLACE_WINDOW));
        // The settings go by address, and the block carries the request pointer and the start-up
        // HWND alongside the computed geometry.
        EXPECT_EQ(m.wParam, 1u);
        EXPECT_EQ(m.settings, &s);
        EXPECT_EQ(m.block.request, reinterpret_cast<intptr_t>(name));
        EXPECT_EQ(m.block.startup, startup);
        EXPECT_EQ(m.block.x, want.x);
        EXPECT_EQ(m.block.y, want.y);
        EXPECT_EQ(m.block.width, want.width);
        EXPECT_EQ(m.block.height, want.height);
    }
    // Cleared so that later tests start with no start-up window.
    NCW_SetStartupWindow(nullptr);
}

// The answer to a placement: a visible viewer window at the placement, bound
// to a new model window with records (the active host), closed through the core.
TEST_F(NcwPlace, ViewerWindowIsMadeAttachedAndClosed)
{
    NC_SetHostKind(1);
    NcWindowSettings s = settings_of(-1, -1, -1, -1);
    char title[] = "Vectoview Runtime";
    s.title = title;
    NcwPlacementBlock b{};
    b.x = 30;
    b.y = 40;
    b.width = 300;
    b.height = 200;
    char name[] = "viewer";
    b.request = reinterpret_cast<intptr_t>(name);
    NcwPlacementRequest place = {&s, &b};
    NC_SetCommandContext(NC_CTX_HOST);

    NiWindow *before = nullptr;
    ASSERT_EQ(NI_CreateWindow(&before), 0);
    NC_SetTargetWindow(before);
    // Makes the viewer from the block's geometry, with a null first argument; the handle returned
    // is the new core window.
    NI_Handle w = NCW_OnPlaceRequest(nullptr, &place);
    ASSERT_NE(w, nullptr);
    NI_Handle target = nullptr;
    NC_GetTargetWindow(&target, nullptr);
    EXPECT_EQ(target, before);   // the command that asked decides the target
    // The new window becomes the active host even though the target stays put.
    EXPECT_EQ(NC_GetActiveHost(), w);
    HWND h = NCW_WindowToHwnd(w);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(NCW_GetDrawingHwnd(w), h);
    EXPECT_EQ(NCW_IsWindowMapped(w), 1);
    EXPECT_TRUE(IsWindowVisible(h));
    RECT r = {};
    GetWindowRect(h, &r);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 200);
    char text[128] = "";
    GetWindowTextA(h, text, sizeof text);
    // The caption joins the settings title and the request name with " - ".
    EXPECT_STREQ(text, "Vectoview Runtime - viewer");
    NcWindowRecord *record = NC_GetWindowData(w);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->windowKind, NC_WINDOW_VIEWER);
    EXPECT_NE(record->device, nullptr);

    // A placement without a block makes nothing.
    NcwPlacementRequest empty = {&s, nullptr};
    // Both a null block and a null request make no window.
    EXPECT_EQ(NCW_OnPlaceRequest(nullptr, &empty), nullptr);
    EXPECT_EQ(NCW_OnPlaceRequest(nullptr, nullptr), nullptr);

    // Closing the HWND destroys the core window with it.
    SendMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(NI_IsWindow(w));
}

}  // namespace
