// Views of core windows: a display width and centre in world coordinates,
// stored in the model's window properties (which derive the world-to-device
// matrix). Boxes become views, views are clamped to the clip limit and to
// 0.0002..500000 of the sheets' extent, and windows are redrawn only by
// invalidation through the window system.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "nc.h"
#include "nc_view.h"
#include "nc_ws.h"
#include "ni.h"

namespace {

constexpr float kMaxWidth = 500000.0f;

NiWindow *win(NI_Handle h)
{
    return static_cast<NiWindow *>(h);
}

void pixel_size(NI_Handle window, int *pw, int *ph)
{
    *pw = 400, *ph = 400;
    int w = 0, h = 0;
    if (NI_GetWindowPixelSize(win(window), &w, &h) == 0 && w > 0 && h > 0)
        *pw = w, *ph = h;
}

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
    if (!record || !record->device || !DID_GetClipLimit(record->device, box))
        return false;
    NC_IncludePageBox(window, &box->xmin, &box->ymin, &box->xmax, &box->ymax);
    return true;
}

bool read_view(NI_Handle window, float *width, float *cx, float *cy)
{
    NiWindowProps *p = nullptr;
    if (NI_GetWindowProperties(win(window), &p, NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER) != 0)
        return false;
    *width = p->zoom_width, *cx = p->cx, *cy = p->cy;
    NI_FreeWindowProperties(p, NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER);
    return true;
}

void device_to_world(NI_Handle window, float x, float y, float out[2])
{
    float m[6];
    NI_GetWindowInverseTransform(win(window), m);
    out[0] = m[0] * x + m[2] * y + m[4];
    out[1] = m[1] * x + m[3] * y + m[5];
}

} // namespace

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

int NC_BoxToView(NI_Handle window, float x0, float y0, float x1, float y1, int clamp,
                 float *width, float *cx, float *cy)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    int pw, ph, ox, oy;
    pixel_size(window, &pw, &ph);
    origin_offsets(record, &ox, &oy);
    float W = float(pw), uw = float(pw - ox), uh = float(ph - oy);
    if (uw <= 0)
        uw = 1;
    if (uh <= 0)
        uh = 1;
    DidBox limit;
    if (clamp == 1 && clip_limit(window, record, &limit)) {
        x0 = std::fmax(x0, limit.xmin);
        y0 = std::fmax(y0, limit.ymin);
        x1 = std::fmin(x1, limit.xmax);
        y1 = std::fmin(y1, limit.ymax);
    }
    float w = std::fabs(x0 - x1), h = std::fabs(y0 - y1);
    float result = (h / uh >= w / uw) ? h * uw / uh : w;
    if (ox != 0)
        result = result * W / uw;
    float x = (x0 + x1) * 0.5f, y = (y0 + y1) * 0.5f;
    if (ox != 0)
        x -= result * 0.5f * float(ox) / W;
    if (oy != 0)
        y += result * 0.5f * float(oy) / W;
    if (width)
        *width = result;
    if (cx)
        *cx = x;
    if (cy)
        *cy = y;
    return 0;
}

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

int NC_SetDisplayWidth(NI_Handle window, float *width, int clamp)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!width || !(*width == *width))
        return 0;
    int pw, ph;
    pixel_size(window, &pw, &ph);
    DidBox limit;
    if (clamp == 1 && clip_limit(window, record, &limit)) {
        float lw = std::fabs(limit.xmax - limit.xmin) * 1.1f;
        float lh = std::fabs(limit.ymax - limit.ymin) * 1.1f;
        float most = std::fmax(lw, lh * float(pw) / float(ph));
        if (*width > most)
            *width = most;
    }
    float c0[2], c1[2];
    if (!NC_GetSheetExtents(window, c0, c1))
        return 0;
    float d = std::fabs(c1[0] - c0[0]);
    if (*width < d * 0.0002f)
        *width = d * 0.0002f;
    if (*width > kMaxWidth)
        *width = kMaxWidth;
    // A zero width has no matrix; the smallest view of an empty extent stays visible.
    if (*width <= 0)
        *width = 1e-6f;
    if (record)
        record->farZoom = d * 0.02f > *width ? 1 : 0;
    NiWindowProps props = {};
    props.zoom_width = *width;
    if (NI_PutWindowProperties(win(window), &props, NI_WIN_ZOOM_WIDTH) != 0)
        return 0;
    NC_UpdateViewBox(window);
    return 1;
}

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
        x = std::fmin(std::fmax(x, limit.xmin), limit.xmax);
        y = std::fmin(std::fmax(y, limit.ymin), limit.ymax);
    }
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

int NC_SetDisplayView(NI_Handle window, const float *width, const float *cx, const float *cy)
{
    if (width) {
        float w = *width;
        NC_SetDisplayWidth(window, &w, 1);
    }
    if (cx || cy) {
        float x = cx ? *cx : 0, y = cy ? *cy : 0;
        NC_SetDisplayCenter(window, cx ? &x : nullptr, cy ? &y : nullptr, 1);
    }
    return 0;
}

int NC_ZoomToBox(NI_Handle window, float x0, float y0, float x1, float y1, int margin,
                 int redisplay, int clamp)
{
    float width, cx, cy;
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

int NC_ZoomToFit(NI_Handle window, int noMargin)
{
    float c0[2], c1[2];
    if (!NC_GetSheetExtents(window, c0, c1))
        return 0;
    return NC_ZoomToBox(window, c0[0], c0[1], c1[0], c1[1], noMargin == 0, 1, 1);
}

int NC_ZoomToPage(NI_Handle window)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record || record->page.defined != 1)
        return 0;
    const float *b = record->page.pageBox;
    return NC_ZoomToBox(window, b[0], b[1], b[2], b[3], 1, 1, 0);
}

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

int NC_ZoomToView(NI_Handle window, const char *viewName)
{
    float a[2], b[2];
    if (!viewName || !*viewName || NI_GetWindowView(win(window), viewName, a, b) != 0)
        return 0;
    return NC_ZoomToBox(window, a[0], a[1], b[0], b[1], 0, 1, 1);
}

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

int NC_DrawPollCallback()
{
    if (NC_GetBusyCursorMode())
        NC_WsRestoreBusyCursor();
    return 0;
}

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

int NC_WindowHasSheets(NI_Handle window)
{
    int n = 0;
    return NI_GetSheetCount(win(window), &n) == 0 && n > 0;
}

int NC_ZoomToGroups(NI_Handle window, const char *sheetName, const char *const *groupIds,
                    int redisplay)
{
    NiSheet *sheet = nullptr;
    if (sheetName) {
        if (NI_FindSheetByName(win(window), sheetName, &sheet) != 0)
            return 0;
    } else {
        NI_GetTargetSheet(win(window), &sheet);
    }
    if (!sheet)
        return 0;
    float low[2] = {0, 0}, high[2] = {0, 0};
    int margin = 0;
    bool any = false;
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
            NiGroup *group = nullptr;
            for (NiGroup *g = sheet->groups.first; g && !group; g = g->next)
                if (g->props.id && strcmp(g->props.id, groupIds[i]) == 0)
                    group = g;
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

int NC_GetVisibleDrawingBoxWithMargin(NI_Handle window, float corner0[2], float corner1[2])
{
    if (!NC_GetVisibleDrawingBox(window, corner0, corner1))
        return 0;
    float m = 0.01f * std::fmax(corner1[0] - corner0[0], corner1[1] - corner0[1]);
    corner0[0] -= m, corner0[1] -= m;
    corner1[0] += m, corner1[1] += m;
    return 1;
}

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
