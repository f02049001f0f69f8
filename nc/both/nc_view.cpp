// Views of core windows: a display width and centre in world coordinates,
// stored in the model's window properties (which derive the world-to-device
// matrix). Boxes become views, views are clamped to the clip limit and to
// 0.0002..500000 of the sheets' extent, and windows are redrawn only by
// invalidation through the window system.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "nc.h"
#include "nc_view.h"
#include "nc_ws.h"
#include "ni.h"
#include "ni_group.h"
#include "ni_iterate.h"

namespace {

// Upper bound on the display width in world units. NC_SetDisplayWidth applies it after the
// sheet-relative lower bound, so it wins when the two conflict: an extent 3e9 wide asks for at
// least 600000, and the width is still cut to 500000.
constexpr float kMaxWidth = 500000.0f;

// Converts the opaque handle into the window pointer that the NI_ window calls take.
NiWindow *win(NI_Handle h)
{
    return static_cast<NiWindow *>(h);
}

// Falls back to 400 by 400 unless the window system succeeds and reports a positive size. Callers
// can therefore divide by either pixel dimension without a zero check.
void pixel_size(NI_Handle window, int *pw, int *ph)
{
    *pw = 400, *ph = 400;
    int w = 0, h = 0;
    if (NI_GetWindowPixelSize(win(window), &w, &h) == 0 && w > 0 && h > 0)
        *pw = w, *ph = h;
}

// Only the prompt's anchor point is used; the two integers it also reports are dropped. The
// offsets are pixels subtracted from the window size to get the area the view may use. With no
// record, a null prompt is passed.
void origin_offsets(NcWindowRecord *record, int *ox, int *oy)
{
    NcDevicePoint p = {0, 0};
    int a = 0, b = 0;
    NC_WsGetPointerAnchor(record ? record->prompt : nullptr, &p, &a, &b);
    *ox = p.x, *oy = p.y;
}

// The clip limit grown by the page box; false when the window has none.
bool clip_limit(NI_Handle window, NcWindowRecord *record, DidBox *box)
{
    // A zero result from DID_GetClipLimit means there is no limit, so clamping is skipped.
    if (!record || !record->device || !DID_GetClipLimit(record->device, box))
        return false;
    // Growing the limit by the page box lets clamped views and centres still reach a page outline
    // that lies outside the clip limit.
    NC_IncludePageBox(window, &box->xmin, &box->ymin, &box->xmax, &box->ymax);
    return true;
}

// Reads only the zoom width and the centre, and frees the properties with the same mask. On
// failure the outputs are left untouched and false is returned.
bool read_view(NI_Handle window, float *width, float *cx, float *cy)
{
    NiWindowProps *p = nullptr;
    if (NI_GetWindowProperties(win(window), &p, NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER) != 0)
        return false;
    *width = p->zoom_width, *cx = p->cx, *cy = p->cy;
    NI_FreeWindowProperties(p, NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER);
    return true;
}

// Applies the 2x3 inverse matrix column-wise. For example, m = {2,0,0,-2,10,20} maps device (1,1)
// to world (12,18).
void device_to_world(NI_Handle window, float x, float y, float out[2])
{
    float m[6];
    NI_GetWindowInverseTransform(win(window), m);
    out[0] = m[0] * x + m[2] * y + m[4];
    out[1] = m[1] * x + m[3] * y + m[5];
}

} // namespace

// Widens the box in place so it contains the page box. Entries 0 and 1 of pageBox are taken as the
// lower corner and 2 and 3 as the upper one. Returns 0 only for a missing record or output
// pointer; an undefined page still returns 1 with the box unchanged.
int NC_IncludePageBox(NI_Handle window, float *x0, float *y0, float *x1, float *y1)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record || !x0 || !y0 || !x1 || !y1)
        return 0;
    const NcPageSetup &page = record->page;
    if (page.defined) {
        *x0 = std::fmin(*x0, page.pageBox[0]);
        *y0 = std::fmin(*y0, page.pageBox[1]);
        *x1 = std::fmax(*x1, page.pageBox[2]);
        *y1 = std::fmax(*y1, page.pageBox[3]);
    }
    return 1;
}

// Finds the width and centre that fit the box into the usable pixel area. Example: 800x600 pixels
// with no offsets and box 0..100 by 0..100. Then h/uh = 0.167 is at least w/uw = 0.125, so the
// width is 100*800/600 = 133.3 and the centre is (50,50).
int NC_BoxToView(NI_Handle window, float x0, float y0, float x1, float y1, int clamp,
                 float *width, float *cx, float *cy)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    int pw, ph, ox, oy;
    pixel_size(window, &pw, &ph);
    origin_offsets(record, &ox, &oy);
    // W is the full pixel width; uw and uh are the pixel area left after the anchor offsets.
    float W = float(pw), uw = float(pw - ox), uh = float(ph - oy);
    // A window smaller than its offsets still gets a usable area of one pixel, so the divisions
    // below never see zero or a negative size.
    if (uw <= 0)
        uw = 1;
    if (uh <= 0)
        uh = 1;
    DidBox limit;
    // Only clamp == 1 clips the box; every other value leaves it as given.
    if (clamp == 1 && clip_limit(window, record, &limit)) {
        x0 = std::fmax(x0, limit.xmin);
        y0 = std::fmax(y0, limit.ymin);
        x1 = std::fmin(x1, limit.xmax);
        y1 = std::fmin(y1, limit.ymax);
    }
    // fabs lets the corners come in either order.
    float w = std::fabs(x0 - x1), h = std::fabs(y0 - y1);
    // When height is the tighter fit, the height is turned into a width through the usable aspect
    // ratio; otherwise the box width is used as is.
    float result = (h / uh >= w / uw) ? h * uw / uh : w;
    // The stored width spans the whole window, so a width fitted to the usable part is scaled up.
    // For example, 700 over uw = 700 with pw = 800 becomes 800.
    if (ox != 0)
        result = result * W / uw;
    float x = (x0 + x1) * 0.5f, y = (y0 + y1) * 0.5f;
    // Moves the centre by half the offset, in world units, so the box sits in the middle of the
    // usable part. Example: width 800, ox 100, W 800 gives x -= 50.
    if (ox != 0)
        x -= result * 0.5f * float(ox) / W;
    // The vertical offset also divides by W, because one pixel covers the same world length on
    // both axes. The sign is opposite because device y grows downwards.
    if (oy != 0)
        y += result * 0.5f * float(oy) / W;
    if (width)
        *width = result;
    if (cx)
        *cx = x;
    if (cy)
        *cy = y;
    // Returns 0 in every case; each output pointer is optional.
    return 0;
}

// Succeeds only when at least one sheet is visible. The sheet list is only counted and is freed on
// both paths. The corners returned are the window's extent, clipped to the clip limit but not
// grown by the page box.
int NC_GetSheetExtents(NI_Handle window, float corner0[2], float corner1[2])
{
    NiSheet **sheets = nullptr;
    int n = 0;
    if (!corner0 || !corner1)
        return 0;
    if (NI_GetVisibleSheets(win(window), &sheets, &n) != 0 || n == 0) {
        free(sheets);
        return 0;
    }
    free(sheets);
    if (NI_GetWindowExtent(win(window), corner0, corner1) != 0)
        return 0;
    NcWindowRecord *record = NC_GetWindowData(window);
    DidBox limit;
    if (record && record->device && DID_GetClipLimit(record->device, &limit)) {
        corner0[0] = std::fmax(corner0[0], limit.xmin);
        corner0[1] = std::fmax(corner0[1], limit.ymin);
        corner1[0] = std::fmin(corner1[0], limit.xmax);
        corner1[1] = std::fmin(corner1[1], limit.ymax);
    }
    return 1;
}

// Maps device bottom-left (0,ph) and top-right (pw,0) to world coordinates, then intersects them
// with the sheet extents. The extent corners are min/max-ordered first, since their order is not
// assumed. Fails without visible sheets.
int NC_GetVisibleDrawingBox(NI_Handle window, float corner0[2], float corner1[2])
{
    float e0[2], e1[2];
    if (!corner0 || !corner1 || !NC_GetSheetExtents(window, e0, e1))
        return 0;
    int pw, ph;
    pixel_size(window, &pw, &ph);
    device_to_world(window, 0, float(ph), corner0);
    device_to_world(window, float(pw), 0, corner1);
    corner0[0] = std::fmax(corner0[0], std::fmin(e0[0], e1[0]));
    corner0[1] = std::fmax(corner0[1], std::fmin(e0[1], e1[1]));
    corner1[0] = std::fmin(corner1[0], std::fmax(e0[0], e1[0]));
    corner1[1] = std::fmin(corner1[1], std::fmax(e0[1], e1[1]));
    return 1;
}

// Caches the world rectangle of the usable pixel area in record->viewBox: entries 0 and 1 come
// from device (ox-1, ph) and entries 2 and 3 from (pw, oy-1). The width and centre setters call it
// after each change so the cache follows the matrix.
int NC_UpdateViewBox(NI_Handle window)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record)
        return 0;
    int pw, ph, ox, oy;
    pixel_size(window, &pw, &ph);
    origin_offsets(record, &ox, &oy);
    device_to_world(window, float(ox - 1), float(ph), &record->viewBox[0]);
    device_to_world(window, float(pw), float(oy - 1), &record->viewBox[2]);
    return 1;
}

// Clamps the width in place, stores it and reports the final value back through the pointer.
// Returns 0 for a null or NaN width, for no visible sheets, or when a store fails.
int NC_SetDisplayWidth(NI_Handle window, float *width, int clamp)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    // Only NaN compares unequal to itself.
    if (!width || !(*width == *width))
        return 0;
    int pw, ph;
    pixel_size(window, &pw, &ph);
    DidBox limit;
    // With clamp == 1, the width is capped at 1.1 times the clip limit's width, or at its height
    // turned into a width by the window aspect, whichever is larger. Example: limit 100x200 in
    // 800x400 pixels gives 110 against 440, so the cap is 440.
    if (clamp == 1 && clip_limit(window, record, &limit)) {
        float lw = std::fabs(limit.xmax - limit.xmin) * 1.1f;
        float lh = std::fabs(limit.ymax - limit.ymin) * 1.1f;
        float most = std::fmax(lw, lh * float(pw) / float(ph));
        if (*width > most)
            *width = most;
    }
    float c0[2], c1[2];
    // Without visible sheets nothing is stored, even though *width may already be capped.
    if (!NC_GetSheetExtents(window, c0, c1))
        return 0;
    float d = std::fabs(c1[0] - c0[0]);
    // Lower bound of 0.0002 of the extent width; an extent 10000 wide cannot show less than 2
    // units.
    if (*width < d * 0.0002f)
        *width = d * 0.0002f;
    if (*width > kMaxWidth)
        *width = kMaxWidth;
    // A zero width has no matrix; the smallest view of an empty extent stays visible.
    if (*width <= 0)
        *width = 1e-6f;
    // farZoom is 1 when the width is under 2% of the extent width. For example, extent 10000 with
    // width 150 falls below 200.
    if (record)
        record->farZoom = d * 0.02f > *width ? 1 : 0;
    // Only the zoom width is written; the mask keeps the zeroed centre from being stored.
    NiWindowProps props = {};
    props.zoom_width = *width;
    if (NI_PutWindowProperties(win(window), &props, NI_WIN_ZOOM_WIDTH) != 0)
        return 0;
    // A raster shown below one cell per pixel widens the view to its own scale.
    float w, cx, cy, zoom = 1.0f;
    // The raster zoom is taken at the new centre. A zoom between 0 and 1 divides the width, so 0.5
    // doubles it, and the widened width is stored a second time.
    if (read_view(window, &w, &cx, &cy) && NI_GetRasterZoom(win(window), cx, cy, &zoom) == 0 &&
        zoom > 0.0f && zoom < 1.0f) {
        *width /= zoom;
        props.zoom_width = *width;
        if (NI_PutWindowProperties(win(window), &props, NI_WIN_ZOOM_WIDTH) != 0)
            return 0;
    }
    // Done after the final store so the cached box matches the width actually in effect.
    NC_UpdateViewBox(window);
    return 1;
}

// A null coordinate keeps the current one, and the resulting coordinates are written back through
// the pointers that were given. With clamp == 1 the centre is pinned inside the clip limit grown
// by the page box.
int NC_SetDisplayCenter(NI_Handle window, float *cx, float *cy, int clamp)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    float width, x, y;
    if (!read_view(window, &width, &x, &y))
        return 0;
    if (cx)
        x = *cx;
    if (cy)
        y = *cy;
    DidBox limit;
    if (clamp == 1 && clip_limit(window, record, &limit)) {
        // The fmin of the fmax pins each coordinate into [min, max] of the limit.
        x = std::fmin(std::fmax(x, limit.xmin), limit.xmax);
        y = std::fmin(std::fmax(y, limit.ymin), limit.ymax);
    }
    // Checked after clamping, and before anything is stored or written back.
    if (!std::isfinite(x) || !std::isfinite(y))   // no matrix exists for it
        return 0;
    if (cx)
        *cx = x;
    if (cy)
        *cy = y;
    NiWindowProps props = {};
    props.cx = x, props.cy = y;
    NI_PutWindowProperties(win(window), &props, NI_WIN_CENTER);
    NC_UpdateViewBox(window);
    return 0;
}

// Always clamps, and works on copies so the caller's values stay const. The width is set before
// the centre, and a missing centre coordinate keeps its current value.
int NC_SetDisplayView(NI_Handle window, const float *width, const float *cx, const float *cy)
{
    if (width) {
        float w = *width;
        NC_SetDisplayWidth(window, &w, 1);
    }
    if (cx || cy) {
        // The zero defaults are never used, because an absent coordinate is passed on as null.
        float x = cx ? *cx : 0, y = cy ? *cy : 0;
        NC_SetDisplayCenter(window, cx ? &x : nullptr, cy ? &y : nullptr, 1);
    }
    return 0;
}

// margin == 1 adds 2% to the width and redisplay == 1 invalidates the whole window.
// NC_AfterViewChange runs in either case. Returns 1 even when a setter fails.
int NC_ZoomToBox(NI_Handle window, float x0, float y0, float x1, float y1, int margin,
                 int redisplay, int clamp)
{
    float width, cx, cy;
    // With clamp set, the box is cut to the clip limit before it is fitted, and both setters clamp
    // again.
    NC_BoxToView(window, x0, y0, x1, y1, clamp, &width, &cx, &cy);
    if (margin == 1)
        width *= 1.02f;
    NC_SetDisplayWidth(window, &width, clamp);
    NC_SetDisplayCenter(window, &cx, &cy, clamp);
    if (redisplay == 1)
        NC_InvalidateWindow(window, 1, nullptr, nullptr, 0);
    NC_AfterViewChange(window);
    return 1;
}

// A margin is added only when noMargin is zero. Fails without visible sheets.
int NC_ZoomToFit(NI_Handle window, int noMargin)
{
    float c0[2], c1[2];
    if (!NC_GetSheetExtents(window, c0, c1))
        return 0;
    return NC_ZoomToBox(window, c0[0], c0[1], c1[0], c1[1], noMargin == 0, 1, 1);
}

// Needs page.defined to be exactly 1. Clamping is off so the whole page can be shown even beyond
// the clip limit.
int NC_ZoomToPage(NI_Handle window)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record || record->page.defined != 1)
        return 0;
    const float *b = record->page.pageBox;
    return NC_ZoomToBox(window, b[0], b[1], b[2], b[3], 1, 1, 0);
}

// Without a name, the window's target sheet is used. A failing lookup or extent returns 0 before
// any view change.
int NC_ZoomToSheet(NI_Handle window, const char *sheetName)
{
    NiSheet *sheet = nullptr;
    if (sheetName) {
        if (NI_FindSheetByName(win(window), sheetName, &sheet) != 0)
            return 0;
    } else if (NI_GetTargetSheet(win(window), &sheet) != 0) {
        return 0;
    }
    float a[2], b[2];
    if (!sheet || NI_GetWorldExtent(sheet, a, b) != 0)
        return 0;
    return NC_ZoomToBox(window, a[0], a[1], b[0], b[1], 1, 1, 1);
}

// A null or empty name is rejected; the stored view is fitted without a margin.
int NC_ZoomToView(NI_Handle window, const char *viewName)
{
    float a[2], b[2];
    if (!viewName || !*viewName || NI_GetWindowView(win(window), viewName, a, b) != 0)
        return 0;
    return NC_ZoomToBox(window, a[0], a[1], b[0], b[1], 0, 1, 1);
}

// An explicit value is stored as given. Otherwise the window system is asked, and a zero answer
// keeps the old increment and returns 0.
int NC_SetZoomIncrement(NI_Handle window, const float *value)
{
    if (value) {
        NC_StoreZoomIncrement(*value);
        return 1;
    }
    float asked = 0.0f;
    NC_WsGetZoomFactor(window, &asked);
    if (asked == 0.0f)
        return 0;
    NC_StoreZoomIncrement(asked);
    return 1;
}

// The increment must exceed 1 so that zooming in shrinks the width. With 2.0, a width of 100
// becomes 50 inward or 200 outward, then it is clamped.
int NC_ZoomInOut(NI_Handle window, int outward)
{
    float width, cx, cy;
    float increment = NC_GetZoomIncrement();
    if (increment <= 1.0f || !read_view(window, &width, &cx, &cy))
        return 0;
    width = outward ? width * increment : width / increment;
    NC_SetDisplayWidth(window, &width, 1);
    NC_InvalidateWindow(window, 1, nullptr, nullptr, 0);
    NC_AfterViewChange(window);
    return 1;
}

// A partial box is only sent when both corners are given; otherwise the whole window is meant. The
// redisplay is immediate when direct is set or double buffering is 1. Bit 4 of redisplayBits is
// set whatever the result.
int NC_InvalidateWindow(NI_Handle window, int erase, const float *corner1, const float *corner2,
                        int direct)
{
    DidPoint c1 = {0, 0}, c2 = {0, 0};
    bool box = corner1 && corner2;
    if (box)
        c1 = {corner1[0], corner1[1]}, c2 = {corner2[0], corner2[1]};
    int immediate = (direct || NC_GetDoubleBuffer() == 1) ? 1 : 0;
    int result = NC_WsRedisplayWindow(window, erase, box ? &c1 : nullptr, box ? &c2 : nullptr,
                                      immediate);
    if (NcWindowRecord *record = NC_GetWindowData(window))
        record->redisplayBits |= 4;
    return result;
}

// Every listed window except the main window is invalidated with erase; the list is freed
// afterwards.
int NC_InvalidateAllWindows()
{
    NiWindow **windows = nullptr;
    int n = 0;
    if (NI_GetWindowList(&windows, &n) != 0)
        return 0;
    for (int i = 0; i < n; ++i)
        if (windows[i] != NC_GetMainWindow())
            NC_InvalidateWindow(windows[i], 1, nullptr, nullptr, 0);
    free(windows);
    return 1;
}

// The four trailing values pass through unchanged. Bit 4 is set on the sheet's owner window, which
// may differ from the window argument.
int NC_RedisplaySheet(NI_Handle window, NI_Handle sheet, intptr_t a, intptr_t b, intptr_t c,
                      int d)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    int result = NC_WsRedisplaySheet(record ? record->device : nullptr, sheet, a, b, c, d);
    NiWindow *owner = nullptr;
    if (NI_GetOwnerWindow(sheet, &owner) == 0)
        if (NcWindowRecord *r = NC_GetWindowData(owner))
            r->redisplayBits |= 4;
    return result;
}

// Hover is refreshed even without a record. The auxiliary view is shown or hidden to match
// record->auxView, and updated while it is wanted.
int NC_AfterViewChange(NI_Handle window)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    NC_WsRefreshHover(window);
    if (!record)
        return 0;
    if (record->auxView) {
        if (!NC_WsIsAuxViewShown(window))
            NC_WsShowAuxView(window, 1);
        NC_WsUpdateAuxView(window);
    } else if (NC_WsIsAuxViewShown(window)) {
        NC_WsShowAuxView(window, 0);
    }
    return 1;
}

// While redisplay is suppressed, nothing is updated and 1 is still returned. The second argument
// picks the bar: 1 is horizontal, 0 vertical.
int NC_UpdateScrollBars(NI_Handle window, int horizontal, int vertical)
{
    if (NC_IsRedisplaySuppressed())
        return 1;
    if (horizontal)
        NC_WsUpdateScrollBars(window, 1, 0);
    if (vertical)
        NC_WsUpdateScrollBars(window, 0, 0);
    return 1;
}

int NC_BusyCursor(NI_Handle window)
{
    return NC_WsBusyCursor(window);
}

int NC_NormalCursor(NI_Handle window)
{
    return NC_WsNormalCursor(window);
}

// Re-asserts the busy cursor during drawing polls when busy mode is on; always returns 0.
int NC_DrawPollCallback()
{
    if (NC_GetBusyCursorMode())
        NC_WsRestoreBusyCursor();
    return 0;
}

// Flips the flag and pushes it to the device when there is one; returns 1 even without a record.
int NC_ToggleBoxVisible(NI_Handle window)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record)
        return 1;
    record->boxVisible = !record->boxVisible;
    if (record->device)
        DID_SetBoxVisible(record->device, record->boxVisible);
    return 1;
}

// True only when the count succeeds and is positive.
int NC_WindowHasSheets(NI_Handle window)
{
    int n = 0;
    return NI_GetSheetCount(win(window), &n) == 0 && n > 0;
}

// groupIds is a null-terminated list, and any unknown id fails the whole call. A group's view
// context is preferred; the margin is only added when an extent is used instead. Returns 0 when no
// box was gathered.
int NC_ZoomToGroups(NI_Handle window, const char *sheetName, const char *const *groupIds,
                    int redisplay)
{
    NiSheet *sheet = nullptr;
    if (sheetName) {
        if (NI_FindSheetByName(win(window), sheetName, &sheet) != 0)
            return 0;
    } else {
        // The lookup result is not checked here; a null sheet is caught just below.
        NI_GetTargetSheet(win(window), &sheet);
    }
    if (!sheet)
        return 0;
    float low[2] = {0, 0}, high[2] = {0, 0};
    int margin = 0;
    bool any = false;
    // The first box seeds the bounds and later ones widen them. Each box is taken as a lower and
    // an upper corner.
    auto grow = [&](const float a[2], const float b[2]) {
        if (!any) {
            low[0] = a[0], low[1] = a[1], high[0] = b[0], high[1] = b[1];
            any = true;
            return;
        }
        low[0] = std::fmin(low[0], a[0]), low[1] = std::fmin(low[1], a[1]);
        high[0] = std::fmax(high[0], b[0]), high[1] = std::fmax(high[1], b[1]);
    };
    if (groupIds) {
        for (int i = 0; groupIds[i]; ++i) {
            NiGroup *group = NI_LookupGroup(sheet, groupIds[i]);
            if (!group)
                return 0;
            float a[2], b[2];
            if (NC_GetGroupViewContext(group, a, b)) {
                grow(a, b);
            } else if (NI_GetWorldExtent(group, a, b) == 0) {
                grow(a, b);
                margin = 1;
            }
        }
    } else {
        // Without a list, the sheet's target group is used. Its view context is consulted only in
        // the author host on a non-core window, and the margin is always added.
        NI_Handle group = NC_GetSheetTargetGroup(sheet);
        if (!group)
            return 0;
        float a[2], b[2];
        NcWindowRecord *record = NC_GetWindowData(window);
        bool author_window = NC_GetHostKind() == NC_HOST_AUTHOR && record && !record->coreWindow;
        if (author_window && NC_GetGroupViewContext(group, a, b))
            grow(a, b);
        else if (NI_GetWorldExtent(group, a, b) == 0)
            grow(a, b);
        margin = 1;
    }
    if (!any)
        return 0;
    return NC_ZoomToBox(window, low[0], low[1], high[0], high[1], margin, redisplay, 1);
}

// Unions the extents of the window's target objects, skipping those whose extent fails. The list
// is freed even when empty, and nothing changes when no extent was found.
int NC_ZoomToSelection(NI_Handle window)
{
    NI_Handle *objects = nullptr;
    int n = NC_GetTargetObjects(window, 0, &objects);
    float low[2] = {0, 0}, high[2] = {0, 0};
    bool any = false;
    for (int i = 0; i < n; ++i) {
        float a[2], b[2];
        if (NI_GetWorldExtent(objects[i], a, b) != 0)
            continue;
        if (!any) {
            low[0] = a[0], low[1] = a[1], high[0] = b[0], high[1] = b[1];
            any = true;
        } else {
            low[0] = std::fmin(low[0], a[0]), low[1] = std::fmin(low[1], a[1]);
            high[0] = std::fmax(high[0], b[0]), high[1] = std::fmax(high[1], b[1]);
        }
    }
    free(objects);
    if (!any)
        return 0;
    return NC_ZoomToBox(window, low[0], low[1], high[0], high[1], 1, 1, 1);
}

// Keeps the world point under the same device pixel. Its device position is taken before and after
// the width change, and the pixel difference, turned into world lengths, shifts the centre. Mode 1
// divides the width by the increment, mode 0 multiplies it, and other modes only re-centre.
int NC_ZoomAboutPoint(NI_Handle window, int mode, const float point[2])
{
    float width, cx, cy;
    if (!point || !read_view(window, &width, &cx, &cy))
        return 0;
    float p0[2], p1[2];
    NC_SheetToDevicePoint(window, 1, p0, point);
    float increment = NC_GetZoomIncrement();
    if (mode == 1 && increment > 0)
        width /= increment;
    else if (mode == 0)
        width *= increment;
    NC_SetDisplayWidth(window, &width, 1);
    NC_SheetToDevicePoint(window, 1, p1, point);
    float dx = 0, dy = 0;
    NC_DeviceToSheetLength(window, 1, &dx, p1[0] - p0[0]);
    NC_DeviceToSheetLength(window, 1, &dy, p1[1] - p0[1]);
    cx += dx;
    cy -= dy;   // device y grows downwards
    NC_SetDisplayCenter(window, &cx, &cy, 1);
    NC_InvalidateWindow(window, 1, nullptr, nullptr, 0);
    NC_AfterViewChange(window);
    return 1;
}

// Each side is pushed out by 1% of the larger side; a 200x100 box gains 2 on every side.
int NC_GetVisibleDrawingBoxWithMargin(NI_Handle window, float corner0[2], float corner1[2])
{
    if (!NC_GetVisibleDrawingBox(window, corner0, corner1))
        return 0;
    float m = 0.01f * std::fmax(corner1[0] - corner0[0], corner1[1] - corner0[1]);
    corner0[0] -= m, corner0[1] -= m;
    corner1[0] += m, corner1[1] += m;
    return 1;
}

// h and v are percentages with 50 at the centre of the fitted extent. Example: fitted width 1000,
// centre x 0, h 75 gives cx = 250. The vertical position uses the same width and is inverted.
// Returns 1 when either axis was asked for.
int NC_ScrollToPosition(NI_Handle window, int useH, int useV, float h, float v)
{
    float width, cx, cy, c0[2], c1[2];
    if (!read_view(window, &width, &cx, &cy) || !NC_GetSheetExtents(window, c0, c1))
        return 0;
    float wx = 0, ex = 0, ey = 0;
    NC_BoxToView(window, c0[0], c0[1], c1[0], c1[1], 1, &wx, &ex, &ey);
    if (useH)
        cx = (h - 50) * wx * 0.01f + ex;
    if (useV)
        cy = (50 - v) * wx * 0.01f + ey;
    NC_SetDisplayView(window, nullptr, useH ? &cx : nullptr, useV ? &cy : nullptr);
    return useH || useV ? 1 : 0;
}

// ---- Interactive zoom and pan ---------------------------------------------------------------

namespace {

// One interactive zoom at a time in the process.
struct ZoomTrack {
    // Inverse matrix captured when tracking starts.
    float                              inverse[6];
    // Pointer at the start; auto_pan measures its step from here.
    int                                startX, startY;
    float                              pointerX, pointerY;
    // Product of all zoom factors since the start; the width shown is startWidth / scale.
    float                              scale;
    // Device position where the world point that started at the window centre now lies.
    float                              movingX, movingY;   // device
    float                              refX, refY;         // pw / 2, ph / 2
    float                              refWorld[2];
    float                              box[4];             // sheet extents, device x0 y0 x1 y1
    float                              startWidth;
    int                                pw, ph;
    std::vector<std::vector<DidPoint>> feedback;           // device polylines
    bool                               backward;           // order of the next send
};
// A single shared state, so tracking in a second window overwrites the first.
ZoomTrack track;

// NaN becomes 0 and other values are clamped to plus or minus 1e6 before the int conversion,
// keeping it in range.
int pixel(float v)
{
    return std::isnan(v) ? 0 : int(std::clamp(v, -1e6f, 1e6f));
}

// Each send is bracketed by calls with a null list and counts -1 and -2. Flag 0 adds crosshair
// arms of 8 pixels and a square of 3. Outlines are cut to 500 points, and their order alternates
// on each send.
void send_feedback(NcWindowRecord *record, const DidPoint &pointer, int flag)
{
    NcPromptRecord *prompt = record ? record->prompt : nullptr;
    NC_WsFeedbackZoomBox(prompt, nullptr, -1);
    if (!flag) {   // a small crosshair with a square at the pointer
        int x = int(pointer.x), y = int(pointer.y);
        NcDevicePoint h[2] = {{x - 8, y}, {x + 8, y}}, v[2] = {{x, y - 8}, {x, y + 8}};
        NcDevicePoint square[5] = {{x - 3, y - 3}, {x + 3, y - 3}, {x + 3, y + 3},
                                   {x - 3, y + 3}, {x - 3, y - 3}};
        NC_WsFeedbackZoomBox(prompt, h, 2);
        NC_WsFeedbackZoomBox(prompt, v, 2);
        NC_WsFeedbackZoomBox(prompt, square, 5);
    }
    size_t n = track.feedback.size();
    for (size_t k = 0; k < n; ++k) {
        const std::vector<DidPoint> &line = track.feedback[track.backward ? n - 1 - k : k];
        NcDevicePoint pts[500];
        int count = int(std::min<size_t>(line.size(), 500));
        for (int i = 0; i < count; ++i)
            pts[i] = {pixel(line[size_t(i)].x), pixel(line[size_t(i)].y)};
        NC_WsFeedbackZoomBox(prompt, pts, count);
    }
    track.backward = !track.backward;
    NC_WsFeedbackZoomBox(prompt, nullptr, -2);
}

// Moves every tracked device point: p becomes (p - about) x factor + about + shift.
void transform_tracked(float factor, float aboutX, float aboutY, float shiftX, float shiftY)
{
    // Example: factor 1.25 about (100,100) moves (120,100) to (125,100).
    auto map = [&](float &x, float &y) {
        x = (x - aboutX) * factor + aboutX + shiftX;
        y = (y - aboutY) * factor + aboutY + shiftY;
    };
    for (std::vector<DidPoint> &line : track.feedback)
        for (DidPoint &p : line)
            map(p.x, p.y);
    // The reference point and the box move with the outlines, so the view and the auto-pan limits
    // follow the feedback.
    map(track.movingX, track.movingY);
    map(track.box[0], track.box[1]);
    map(track.box[2], track.box[3]);
}

// Example: startWidth 1000 and scale 1.25 give a width of 800. The centre is the reference world
// point minus its device offset from the window centre, times world units per pixel. The offset
// uses pw on both axes and has an opposite sign in y. The width is set first so the centre uses
// the clamped width.
void apply_tracked_view(NI_Handle window)
{
    float width = track.startWidth / track.scale;
    NC_SetDisplayWidth(window, &width, 1);
    float cx = track.refWorld[0] - (track.movingX - track.refX) * width / float(track.pw);
    float cy = track.refWorld[1] + (track.movingY - track.refY) * width / float(track.pw);
    NC_SetDisplayCenter(window, &cx, &cy, 1);
    NC_UpdateViewBox(window);
    NC_UpdateScrollBars(window, 1, 1);
}

// Snapshots the view, stores the visible sheets' outlines in device coordinates, sets pointer
// state 1 (which NC_TrackZoomPan reads as tracking) and cursor 6, and draws the first feedback.
// The box stays zero when there are no visible sheets.
void start_tracking(NI_Handle window, NcWindowRecord *record, const DidPoint &pointer, int flag)
{
    float cx, cy;
    NI_GetWindowInverseTransform(win(window), track.inverse);
    track.startX = int(pointer.x), track.startY = int(pointer.y);
    track.pointerX = pointer.x, track.pointerY = pointer.y;
    track.scale = 1.0f;
    if (!read_view(window, &track.startWidth, &cx, &cy))
        track.startWidth = 0;
    pixel_size(window, &track.pw, &track.ph);
    track.refX = float(track.pw) / 2, track.refY = float(track.ph) / 2;
    device_to_world(window, track.refX, track.refY, track.refWorld);
    track.movingX = track.refX, track.movingY = track.refY;
    // the outlines of the visible sheets
    track.feedback.clear();
    NiSheet **sheets = nullptr;
    int n = 0;
    if (NI_GetWindowSheets(win(window), &sheets, &n) == 0) {
        for (int i = 0; i < n; ++i) {
            float lo[2], hi[2];
            // Hidden sheets and sheets whose extent fails get no outline.
            if (!sheets[i]->props.visible || NI_GetWorldExtent(sheets[i], lo, hi) != 0)
                continue;
            const float corners[5][2] = {{lo[0], lo[1]}, {hi[0], lo[1]}, {hi[0], hi[1]},
                                         {lo[0], hi[1]}, {lo[0], lo[1]}};
            std::vector<DidPoint> line;
            for (const auto &c : corners) {
                float d[2];
                NC_SheetToDevicePoint(window, 1, d, c);
                line.push_back({d[0], d[1]});
            }
            track.feedback.push_back(std::move(line));
        }
        free(sheets);
    }
    NC_SetPointerState(1);
    NC_SetCursorKind(window, 6);
    send_feedback(record, pointer, flag);
    float e0[2], e1[2], d0[2] = {0, 0}, d1[2] = {0, 0};
    if (NC_GetSheetExtents(window, e0, e1)) {
        NC_SheetToDevicePoint(window, 1, d0, e0);
        NC_SheetToDevicePoint(window, 1, d1, e1);
    }
    track.box[0] = d0[0], track.box[1] = d0[1], track.box[2] = d1[0], track.box[3] = d1[1];
}

// Clears the outlines and pointer state, applies the tracked view a last time, redraws, and
// restores the window's own cursor.
void finish_tracking(NI_Handle window, NcWindowRecord *record)
{
    track.feedback.clear();
    NC_SetPointerState(0);
    apply_tracked_view(window);
    NC_InvalidateWindow(window, 1, nullptr, nullptr, 0);
    NC_AfterViewChange(window);
    if (record)
        NC_SetCursorKind(window, record->cursorKind);
}

void auto_pan(NI_Handle window, NcWindowRecord *record, const DidPoint &pointer, int flag)
{
    // The step is -0.2 of the pointer's offset from the start; a pointer 50 pixels right pans 10
    // pixels per step to the left.
    float dx = (pointer.x - float(track.startX)) * -0.2f;
    float dy = (pointer.y - float(track.startY)) * -0.2f;
    if (std::fabs(dx) < 1.0f && std::fabs(dy) < 1.0f)
        return;
    // Only a pending mouse event ends the panning: without the operation there is none.
    if (!NC_WsTable.mouse_event_pending)
        return;
    // Repeats until a mouse event is pending. Each shift is limited so the sheets' device box
    // keeps at least 20 pixels inside the window on each axis.
    while (!NC_WsMouseEventPending(window)) {
        double begun = 0, ended = 0;
        NC_GetClockSeconds(&begun);
        float sx = std::fmin(dx, float(track.pw) - 20 - track.box[0]);
        sx = std::fmax(sx, 20 - track.box[2]);
        float sy = std::fmax(dy, 20 - track.box[1]);
        sy = std::fmin(sy, float(track.ph) - 20 - track.box[3]);
        transform_tracked(1.0f, 0, 0, sx, sy);
        send_feedback(record, pointer, flag);
        apply_tracked_view(window);
        NC_GetClockSeconds(&ended);
        double spent = ended - begun;
        // Steps are paced to 0.15 s. A slower step speeds up by 10% when flag is 1.
        if (spent < 0.15)
            NC_WsSleep(0.15 - spent);
        else if (flag == 1)
            dx *= 1.1f, dy *= 1.1f;
    }
}

} // namespace

int NC_TrackZoomPan(NI_Handle window, int step, const NcDevicePoint *point, int flag)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!point)
        return 0;
    DidPoint pointer = {float(point->x), float(point->y)};
    bool tracking = NC_GetPointerState() == 1;
    switch (step) {
    case 0:
        if (tracking)
            finish_tracking(window, record);
        else
            start_tracking(window, record, pointer, flag);
        return 1;
    case 2:
    case 3: {
        float factor = step == 2 ? 1.25f : 0.8f;
        if (!tracking) {
            float world[2], device[2] = {pointer.x, pointer.y};
            NC_DeviceToSheetPoint(window, 1, world, device);
            return NC_ZoomAboutPoint(window, step == 2 ? 1 : 0, world);
        }
        track.pointerX = pointer.x, track.pointerY = pointer.y;
        // Factors multiply: two zoom-in steps give a scale of 1.5625, so the width becomes
        // startWidth / 1.5625.
        transform_tracked(factor, pointer.x, pointer.y, 0, 0);
        track.scale *= factor;
        send_feedback(record, pointer, flag);
        apply_tracked_view(window);
        return 1;
    }
    case 4:
        if (tracking) {
            track.pointerX = pointer.x, track.pointerY = pointer.y;
            auto_pan(window, record, pointer, flag);
        }
        return 1;
    default:
        return 1;
    }
}

// ---- Page border --------------------------------------------------------------------------

namespace {

// A closed five-point outline with a min/max-normalized bounding box, no interior and a visible
// edge, in the given line type and colour.
void draw_box_outline(DidDevice *dev, const float box[4], uint32_t lineType, DidNamedColor *colour)
{
    QlPoint pts[5] = {{box[0], box[1], 0}, {box[2], box[1], 0}, {box[2], box[3], 0},
                      {box[0], box[3], 0}, {box[0], box[1], 0}};
    QlPolyline r{};
    r.body.shape = 2;
    r.body.count = 5;
    r.body.points = pts;
    r.box = QlBox{std::fmin(box[0], box[2]), std::fmin(box[1], box[3]),
                  std::fmax(box[0], box[2]), std::fmax(box[1], box[3])};
    r.line.line_type = lineType;
    r.line.width_mode = 1;   // one pixel at every zoom
    r.line.width = 1;
    r.line.color = colour;
    r.fill.interior_style = 0;
    r.fill.edge_visible = 1;
    DID_DrawAreaObject(dev, &r, 1, 3, 1, 0);
}

} // namespace

// A clip limit is lifted for the drawing and the clip rectangle widened to the whole window, so
// the border shows beyond the limit. Both are restored afterwards. The page box uses line type 1
// and the printable box type 2, drawn only for a defined page with sheets and page visibility 1.
int NC_DrawPageBorder(NI_Handle window)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record || !record->device)
        return 0;
    DidDevice *dev = record->device;
    DidBox limit;
    DidPoint c1{}, c2{};
    bool limited = DID_GetClipLimit(dev, &limit) == 1;
    if (limited) {   // the whole window for the time of the drawing
        DID_GetClipRect(dev, &c1, &c2);
        DID_SetClipLimit(dev, nullptr);
        int pw, ph;
        pixel_size(window, &pw, &ph);
        float a[2], b[2];
        device_to_world(window, 0, float(ph), a);
        device_to_world(window, float(pw), 0, b);
        DID_SetClipRect(dev, std::fmin(a[0], b[0]), std::fmin(a[1], b[1]), std::fmax(a[0], b[0]),
                        std::fmax(a[1], b[1]));
    }
    const NcPageSetup &page = record->page;
    if (page.defined && NC_WindowHasSheets(window) && NC_GetPageVisible() == 1) {
        DidNamedColor *colour = nullptr;
        NI_GetSelectColor(win(window), &colour);
        draw_box_outline(dev, page.pageBox, 1, colour);
        draw_box_outline(dev, page.printableBox, 2, colour);
    }
    if (limited) {
        DID_SetClipLimit(dev, &limit);
        DID_SetClipRect(dev, c1.x, c1.y, c2.x, c2.y);
    }
    return 1;
}

// ---- Drag scrolling ---------------------------------------------------------------------------

namespace {

// One drag at a time: the offsets since its first step and the device's margins.
struct DragScroll {
    // Total shift since the drag's first step, in pixels.
    int dx, dy;
    // The device's overhang margins, read when the drag starts.
    int left, right, top, bottom;
};
DragScroll drag;

// Clears a device rectangle to the background and has the window system redraw it.
void redraw_strip(NI_Handle window, DidDevice *dev, float x0, float y0, float x1, float y1)
{
    // Clamps the strip to one pixel beyond the window. The device bottom-left is mapped to the
    // world lower corner before clearing and asking for a redraw.
    int pw, ph;
    pixel_size(window, &pw, &ph);
    x0 = std::clamp(x0, -1.0f, float(pw + 1)), x1 = std::clamp(x1, -1.0f, float(pw + 1));
    y0 = std::clamp(y0, -1.0f, float(ph + 1)), y1 = std::clamp(y1, -1.0f, float(ph + 1));
    float a[2], b[2];
    device_to_world(window, x0, y1, a);
    device_to_world(window, x1, y0, b);
    DidPoint c1 = {a[0], a[1]}, c2 = {b[0], b[1]};
    DID_ClearRect(dev, &c1, &c2, 1);
    NC_WsRedrawArea(window, 0, &c1, &c2, 0);
}

} // namespace

// A *started of 0 resets the drag, restarts the backing store from the screen, reads the margins
// and sets *started to 1. Every call then adds the step, blits the store by the total shift, moves
// the centre, redraws the uncovered strips and resets the clip rectangle.
void NC_DragScroll(NI_Handle window, int horizontal, int vertical, int *started)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record) {
        printf("[NC_DragScroll] *** Can't get window data **\n");
        return;
    }
    DidDevice *dev = record->device;
    // Without the flag pointer nothing happens.
    if (!started)
        return;
    if (*started == 0) {
        drag = {};
        NC_WsBeginDraw(window, 0);
        DID_EndBackingStore(dev);
        DID_BeginBackingStore(dev, 1);   // the screen is copied into it
        DID_GetWindowOverhang(dev, &drag.left, &drag.right, &drag.top, &drag.bottom);
        *started = 1;
    }
    NC_WsBeginDraw(window, 0);
    drag.dx += horizontal;
    drag.dy += vertical;
    DID_BlitBackingStore(dev, drag.dx, drag.dy);

    // The centre moves against the step.
    float width, cx, cy;
    if (read_view(window, &width, &cx, &cy)) {
        float world[2] = {cx, cy}, device[2];
        NC_SheetToDevicePoint(window, 1, device, world);
        // The centre's device point moves against the step: a step of +5 moves it 5 pixels left,
        // so the content follows the pointer.
        device[0] -= float(horizontal);
        device[1] -= float(vertical);
        NC_DeviceToSheetPoint(window, 1, world, device);
        NC_SetDisplayView(window, nullptr, &world[0], &world[1]);
    }

    // The strips the shift uncovered, with the device's margins.
    int pw, ph;
    pixel_size(window, &pw, &ph);
    const float w = float(pw), h = float(ph), top = -1, bottom = h + 1, lhs = -1, rhs = w + 1;
    // A positive total shift uncovers the left side. With dx 30, left 2 and right 3, x from -2 to
    // 33 is redrawn.
    if (drag.dx > 0)
        redraw_strip(window, dev, -float(drag.left), top, float(drag.dx + drag.right), bottom);
    else if (drag.dx < 0)
        redraw_strip(window, dev, w + float(drag.dx - drag.left), top, w + float(drag.right),
                     bottom);
    else if (drag.left || drag.right) {
        if (drag.left)
            redraw_strip(window, dev, lhs, top, float(drag.left), bottom);
        if (drag.right)
            redraw_strip(window, dev, w - float(drag.right), top, rhs, bottom);
    }
    // The vertical strips follow the same rule, with top and bottom margins.
    if (drag.dy > 0)
        redraw_strip(window, dev, lhs, -float(drag.top), rhs, float(drag.dy + drag.bottom));
    else if (drag.dy < 0)
        redraw_strip(window, dev, lhs, h + float(drag.dy - drag.top), rhs, h + float(drag.bottom));
    else if (drag.top || drag.bottom) {
        if (drag.top)
            redraw_strip(window, dev, lhs, -1, rhs, float(drag.top));
        if (drag.bottom)
            redraw_strip(window, dev, lhs, h - float(drag.bottom), rhs, bottom);
    }

    NC_WsEndDraw(window, 0);
    // The clip rectangle is reset to the whole visible window for the drawing that follows.
    float a[2], b[2];
    device_to_world(window, 0, h, a);
    device_to_world(window, w, 0, b);
    DID_SetClipRect(dev, std::fmin(a[0], b[0]), std::fmin(a[1], b[1]), std::fmax(a[0], b[0]),
                    std::fmax(a[1], b[1]));
}
