// Drawing into windows: binding device contexts to a window's drawing device,
// turning redisplay requests into native invalidation, painting a window or
// the box of a partial redisplay, drawing into a caller's context, clearing to
// the background and the author grid. A context taken here with GetDC is
// released by the next bind or unbind; a caller's context is only forgotten.
#include <cmath>
#include <cstdlib>

#include "ncw.h"
#include "ncw_int.h"

#include "did.h"
#include "nc.h"
#include "nc_start.h"
#include "nc_view.h"
#include "nc_window.h"
#include "ni.h"
#include "ni_draw.h"

// The busy flag reaches the drawing walk as its hook: it re-asserts the busy cursor.
static void busy_hook()
{
    NC_WsRestoreBusyCursor();
}

static NiDrawHook hook_for(int busy)
{
    // Only a busy draw passes a hook to the drawing walk; an idle one passes null.
    return busy ? busy_hook : nullptr;
}

static DidDevice *device_of(NI_Handle window)
{
    // A null window, or one without core data, gives a null device, and each caller here checks
    // for that before drawing.
    NcWindowRecord *record = window ? NC_GetWindowData(window) : nullptr;
    return record ? record->device : nullptr;
}

int NCW_RoundPixel(float v)
{
    // Adding a half and taking the floor rounds halves up, and the next line pulls positive halves
    // back: 2.5 gives floor(3.0) = 3, then 2; -2.5 gives floor(-2.0) = -2, already towards zero;
    // 2.4 gives 2.
    float r = std::floor(v + 0.5f);
    if (r - v == 0.5f && v > 0)   // an exact half goes towards zero
        r -= 1.0f;
    return int(r);
}

int NCW_GetVisibleBox(NI_Handle window, float box[4])
{
    if (!window || !NI_IsWindow(window))
        return 0;
    NiWindowProps *props = nullptr;
    if (NI_GetWindowProperties(static_cast<NiWindow *>(window), &props, NI_WIN_VIEW_FIELDS) != 0 ||
        !props)
        return 0;
    // A window that reports no pixel size is measured as 400 by 400, the same fallback the grid
    // uses.
    float w = props->pixel_width > 0 ? float(props->pixel_width) : 400.0f;
    float h = props->pixel_height > 0 ? float(props->pixel_height) : 400.0f;
    const DidMatrix &m = props->d2w;
    // The device corners (0, h) and (w, 0) go through the affine d2w matrix, and sorting them
    // below gives min x, min y, max x, max y whatever the axes' directions: with a = d = 1, the
    // rest 0 and w = h = 400, they map to (0, 400) and (400, 0) and the box is 0, 0, 400, 400.
    float x0 = m.a * 0 + m.c * h + m.e, y0 = m.b * 0 + m.d * h + m.f;
    float x1 = m.a * w + m.c * 0 + m.e, y1 = m.b * w + m.d * 0 + m.f;
    NI_FreeWindowProperties(props, NI_WIN_VIEW_FIELDS);
    box[0] = std::fmin(x0, x1);
    box[1] = std::fmin(y0, y1);
    box[2] = std::fmax(x0, x1);
    box[3] = std::fmax(y0, y1);
    return 1;
}

// ---- Binding contexts -----------------------------------------------------------------------

void NCW_BindDC(NI_Handle window, HDC dc, int drawable)
{
    NcWindowRecord *record = window ? NC_GetWindowData(window) : nullptr;
    if (!record)
        return;
    // The device takes the new context even when the window has no native record, in which case
    // nothing is released.
    DID_SetDeviceDC(record->device, DidNativeId(dc), drawable);
    NcwWindowRecord *native = record->native;
    if (!native)
        return;
    // Binding the same context again keeps it, while a different or null one releases the
    // previous, so a null bind is how a context taken with GetDC is given back.
    if (native->boundDC && native->boundDC != dc)
        ReleaseDC(native->drawingWindow, native->boundDC);
    native->boundDC = dc;
}

void NCW_SetDrawingContext(NI_Handle window, NcDcId dc, int drawable)
{
    NCW_BindDC(window, static_cast<HDC>(dc), drawable);
}

void NCW_BeginDraw(NI_Handle window, int drawable)
{
    NcwWindowRecord *native = NCW_RecordOf(window);
    if (!native || !native->drawingWindow)
        return;
    // The alternate drawable gets no window context: binding null there only releases any context
    // still bound.
    HDC dc = drawable == NCW_DRAWABLE_ALTERNATE ? nullptr : GetDC(native->drawingWindow);
    NCW_BindDC(window, dc, drawable);
}

void NCW_EndDraw(NI_Handle window, int drawable)
{
    NCW_BindDC(window, nullptr, drawable);
}

int NCW_GetDrawable(NcwWindowRef *out, NcwWindowRecord *native)
{
    if (!out || !native)
        return 0;
    out->value = native->drawingWindow;
    return 1;
}

// ---- Redisplay and paint ------------------------------------------------------------------------

int NCW_RedisplayWindow(NI_Handle window, int erase, const DidPoint *c1, const DidPoint *c2,
                        int immediate)
{
    NcWindowRecord *record = window ? NC_GetWindowData(window) : nullptr;
    NcwWindowRecord *native = record ? record->native : nullptr;
    if (!native)
        return 0;
    // Without a drawing window, only the no-window mode redraws, at once and without erasing;
    // otherwise nothing is done and 0 is returned.
    if (!native->drawingWindow) {
        if (!NC_IsNoWindow())
            return 0;
        NCW_RedrawWindowArea(window, 0, c1, c2, immediate);
        return 1;
    }
    HWND hwnd = native->drawingWindow;
    RECT rect = {};
    bool box = c1 && c2;
    // A whole-window request invalidates the client rectangle and drops any box recorded earlier.
    if (!box) {
        NcRect r = {};
        if (NC_AppWindowOps.get_client_rect)
            NC_AppWindowOps.get_client_rect(hwnd, &r);
        rect = RECT{r.left, r.top, r.right, r.bottom};
        native->pendingBoxValid = 0;
    } else {
        native->pendingBox[0] = c1->x;
        native->pendingBox[1] = c1->y;
        native->pendingBox[2] = c2->x;
        native->pendingBox[3] = c2->y;
        native->pendingBoxValid = 1;
        // The world corners become device pixels, top from c2 and bottom from c1, and one is added
        // to right and bottom since a RECT excludes them: p1 = (10.4, 50.6), p2 = (30.5, 20.2)
        // give left 10, top 20, right 30 + 1 = 31, bottom 51 + 1 = 52.
        DidPoint p1 = *c1, p2 = *c2;
        DID_WorldToDevice(record->device, &p1);
        DID_WorldToDevice(record->device, &p2);
        rect.left = NCW_RoundPixel(p1.x);
        rect.top = NCW_RoundPixel(p2.y);
        rect.right = NCW_RoundPixel(p2.x) + 1;
        rect.bottom = NCW_RoundPixel(p1.y) + 1;
    }
    // Only an immediate request with a box paints now, through the box just recorded; any other
    // request waits for the system's paint.
    if (!immediate || !box) {
        InvalidateRect(hwnd, &rect, erase ? TRUE : FALSE);
        native->ready = 0;
    } else {
        native->ready = 0;
        // The paint's unbind releases this context.
        HDC dc = GetDC(hwnd);
        NCW_PaintWindow(hwnd, dc, 1, 1);
    }
    // UpdateWindow runs any waiting paint while the box is still recorded; it is cleared only
    // afterwards, so later paints see no box.
    UpdateWindow(hwnd);
    native->pendingBoxValid = 0;
    return 1;
}

void NCW_PaintWindow(HWND hwnd, HDC dc, int usePendingBox, int release)
{
    NI_Handle window = NCW_HwndToWindow(hwnd, 0);
    NcwWindowRecord *native = NCW_RecordOf(window);
    if (!native)
        return;
    // The given context is bound for the drawing; the unbind at the end decides whether it is
    // released.
    NCW_BindDC(window, dc, NCW_DRAWABLE_WINDOW);
    // A flag of 1 with a recorded box redraws only that box; any other case redraws the whole
    // window and passes the flag on as its busy flag.
    if (usePendingBox == 1 && native->pendingBoxValid) {
        DidPoint c1 = {native->pendingBox[0], native->pendingBox[1]};
        DidPoint c2 = {native->pendingBox[2], native->pendingBox[3]};
        NCW_RedrawWindowArea(window, 1, &c1, &c2, 1);
    } else {
        NCW_RedrawWindowArea(window, 1, nullptr, nullptr, usePendingBox);
    }
    // With release 0 the context belongs to the caller: clearing boundDC first makes the unbind
    // below forget it instead of handing it to ReleaseDC.
    if (!release)
        native->boundDC = nullptr;
    NCW_EndDraw(window, NCW_DRAWABLE_WINDOW);
    // ready returns to 1 only once the paint is done; both redisplay paths set it to 0 first.
    native->ready = 1;
}

int NCW_RedrawArea(NI_Handle window, int erase, const DidPoint *c1, const DidPoint *c2, int busy)
{
    NcWindowRecord *record = window ? NC_GetWindowData(window) : nullptr;
    if (!record)
        return 0;
    DidDevice *dev = record->device;
    float vis[4] = {};
    bool haveVis = NCW_GetVisibleBox(window, vis);
    record->redisplayBits |= 4;
    // The flag is reset before drawing so that afterwards it shows whether this draw asked for a
    // highlight, which starts the timer below.
    NI_SetFlashPending(0);
    // Erasing does not wait for an idle window: a paint (busy) that skipped it
    // left the pixels of the previous view wherever the new one draws nothing.
    if (!c1 || !c2) {
        if (erase)
            NCW_ClearWindow(window);
        if (busy)
            NC_BusyCursor(window);
        NI_DrawObject(dev, window, 0, 0, 1, hook_for(busy), 0);
        // Grid and page border come after the objects so the objects do not paint over them.
        NCW_DrawGrid(window, nullptr, nullptr);
        NC_DrawPageBorder(window);
        if (busy)
            NC_NormalCursor(window);
    } else {
        DidPoint b1 = *c1, b2 = *c2;
        if (haveVis) {
            // c1 is taken as the minimum corner and c2 as the maximum, in world units; a box
            // wholly outside the view draws nothing and still counts as done. With view 0, 0, 100,
            // 100, c1 = (-20, 50) and c2 = (40, 150) clip to (0, 50) and (40, 100).
            if (c2->x < vis[0] || c2->y < vis[1] || c1->x > vis[2] || c1->y > vis[3])
                return 1;
            b1 = DidPoint{std::fmax(c1->x, vis[0]), std::fmax(c1->y, vis[1])};
            b2 = DidPoint{std::fmin(c2->x, vis[2]), std::fmin(c2->y, vis[3])};
        }
        if (erase) {
            NI_EndDraw(dev);
            NCW_ClearBoxClipped(window, &b1, &b2);
        }
        NI_DrawRegion(dev, window, 0, 0, &b1.x, &b2.x, hook_for(busy), 0);
        NCW_DrawGrid(window, &b1, &b2);
        NC_DrawPageBorder(window);
    }
    if (NI_GetFlashPending())
        NC_StartHighlightTimer(0, 0, 0, reinterpret_cast<intptr_t>(window));
    // A box wholly outside the view returns before this, leaving the scroll bars as they are.
    NC_UpdateScrollBars(window, 1, 1);
    return 1;
}

int NCW_RedrawWindowArea(NI_Handle window, int erase, const DidPoint *c1, const DidPoint *c2,
                         int busy)
{
    // Both the paint and the no-window redisplay come through here; a window without core data
    // gives 0.
    if (!window || !NC_GetWindowData(window))
        return 0;
    return NCW_RedrawArea(window, erase, c1, c2, busy);
}

// A long drawing for a container stops when the core asks it to.
static int draw_poll(void *)
{
    return NC_DrawPollCallback();
}

void NCW_DrawIntoDC(NI_Handle window, HDC dc, int clear, const RECT *rect)
{
    NcWindowRecord *record = window ? NC_GetWindowData(window) : nullptr;
    if (!record)
        return;
    NCW_BindDC(window, dc, NCW_DRAWABLE_WINDOW);
    // The rectangle's pixel values go to DID_ClearRect unconverted, unlike NCW_ClearWindow, which
    // maps its client rectangle to world units first.
    if (clear && rect) {
        DidPoint c1 = {float(rect->left), float(rect->bottom)};
        DidPoint c2 = {float(rect->right), float(rect->top)};
        DID_ClearRect(record->device, &c1, &c2, 1);
    }
    // The poll is set only for this one drawing and removed straight after it.
    NI_SetWindowPoll(static_cast<NiWindow *>(window), draw_poll, nullptr, 1);
    NI_DrawObject(record->device, window, 0, 0, 1, nullptr, 0);
    NI_SetWindowPoll(static_cast<NiWindow *>(window), nullptr, nullptr, 0);
    // The caller's context is only forgotten: the device is unbound and boundDC cleared without
    // ReleaseDC.
    DID_SetDeviceDC(record->device, 0, NCW_DRAWABLE_WINDOW);
    if (record->native)
        record->native->boundDC = nullptr;
}

int NCW_RedisplaySheet(DidDevice *device, NI_Handle sheet, intptr_t w1, intptr_t w2,
                       intptr_t unused, int busy)
{
    NiWindow *owner = nullptr;
    // A sheet without an owner window that has core data returns 1 without drawing; a drawn sheet
    // returns 0.
    if (!sheet || NI_GetOwnerWindow(sheet, &owner) != 0 || !owner || !NC_GetWindowData(owner))
        return 1;
    // The sheet draws to the alternate drawable, and the device is set back to the window drawable
    // once the walk ends.
    NCW_BeginDraw(owner, NCW_DRAWABLE_ALTERNATE);
    DID_SetDrawable(device, 0, NCW_DRAWABLE_ALTERNATE);
    NI_SetFlashPending(0);
    NI_DrawObject(device, sheet, 0, 0, 1, hook_for(busy), 0);
    DID_SetDrawable(device, 0, NCW_DRAWABLE_WINDOW);
    NI_EndDraw(device);
    if (NI_GetFlashPending())
        NC_StartHighlightTimer(0, 0, 0, reinterpret_cast<intptr_t>(owner));
    return 0;
}

// ---- Clearing ------------------------------------------------------------------------------------

int NCW_SetBackgroundColor(NI_Handle window, NcRgb colour)
{
    DidDevice *dev = device_of(window);
    if (!dev)
        return 0;
    int32_t rgb[3] = {};
    DID_GetBackgroundColor(dev, rgb);
    // An unchanged colour returns at once; a change is made with a window context bound, which the
    // end of drawing gives back. Both paths return 0.
    if (rgb[0] == colour.red && rgb[1] == colour.green && rgb[2] == colour.blue)
        return 0;
    NCW_BeginDraw(window, NCW_DRAWABLE_WINDOW);
    DID_SetBackgroundColor(dev, colour.red, colour.green, colour.blue);
    NCW_EndDraw(window, NCW_DRAWABLE_WINDOW);
    return 0;
}

void NCW_ClearWindow(NI_Handle window)
{
    DidDevice *dev = device_of(window);
    NcwWindowRecord *native = NCW_RecordOf(window);
    if (!dev || !native)
        return;
    NcRect r = {};
    // When the application has no client-rectangle operation, r stays all zero and both corners
    // map to one world point.
    if (NC_AppWindowOps.get_client_rect)
        NC_AppWindowOps.get_client_rect(native->drawingWindow, &r);
    DidPoint c1 = {float(r.left), float(r.bottom)};
    DidPoint c2 = {float(r.right), float(r.top)};
    DID_DeviceToWorld(dev, &c1);
    DID_DeviceToWorld(dev, &c2);
    DID_ClearRect(dev, &c1, &c2, 1);
}

void NCW_ClearBoxClipped(NI_Handle window, const DidPoint *c1, const DidPoint *c2)
{
    DidDevice *dev = device_of(window);
    float vis[4];
    if (!dev || !NCW_GetVisibleBox(window, vis))
        return;
    // With no corners the whole visible box is cleared; with corners it is clipped as in
    // NCW_RedrawArea, and a box outside the view clears nothing.
    DidPoint a = {vis[0], vis[1]}, b = {vis[2], vis[3]};
    if (c1 && c2) {
        if (c2->x < vis[0] || c2->y < vis[1] || c1->x > vis[2] || c1->y > vis[3])
            return;
        a = DidPoint{std::fmax(c1->x, vis[0]), std::fmax(c1->y, vis[1])};
        b = DidPoint{std::fmin(c2->x, vis[2]), std::fmin(c2->y, vis[3])};
    }
    DID_ClearRect(dev, &a, &b, 1);
}

void NCW_EraseBox(NI_Handle window, const DidPoint *c1, const DidPoint *c2)
{
    // Binding a window context around the clear lets this run outside a paint.
    NCW_BeginDraw(window, NCW_DRAWABLE_WINDOW);
    NCW_ClearBoxClipped(window, c1, c2);
    NCW_EndDraw(window, NCW_DRAWABLE_WINDOW);
}

int NCW_WindowChanged(NI_Handle window, int invalidate)
{
    // Invalidation is optional; the redisplay always follows and its result is returned.
    if (invalidate)
        NC_InvalidateWindow(window, 1, nullptr, nullptr, 0);
    return NC_RedisplayWindow(window);
}

// ---- Grid ----------------------------------------------------------------------------------------

void NCW_DrawGridCrosses(HDC dc, COLORREF colour, float x1, float y1, float x2, float y2,
                         float sx, float sy)
{
    // The negated tests also turn away NaN spacings, which would otherwise set the loop counts.
    if (!dc || !(sx > 0) || !(sy > 0))
        return;
    HPEN pen = CreatePen(PS_SOLID, 0, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    // Counts include both ends, rounded: x1 = 0, x2 = 100, sx = 25 give 100 / 25 + 1.5 = 5.5, so 5
    // crosses at 0, 25, 50, 75 and 100, each with arms of two pixels.
    int ni = int((x2 - x1) / sx + 1.5f), nj = int((y2 - y1) / sy + 1.5f);
    for (int i = 0; i < ni; i++) {
        for (int j = 0; j < nj; j++) {
            int x = int(i * sx + x1 + 0.5f), y = int(j * sy + y1 + 0.5f);
            MoveToEx(dc, x, y - 2, nullptr);
            LineTo(dc, x, y + 2);
            MoveToEx(dc, x - 2, y, nullptr);
            LineTo(dc, x + 2, y);
        }
    }
    // The old pen goes back before the new one is deleted, as GDI does not delete an object still
    // selected.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The nearest grid line, halves towards zero.
static float snap(float v, float origin, float spacing)
{
    // v = 37, origin 0, spacing 25: 1.48 rounds to 1, giving 25; v = 12.5 is an exact half, rounds
    // to 0, giving 0.
    return origin + float(NCW_RoundPixel((v - origin) / spacing)) * spacing;
}

void NCW_DrawGrid(NI_Handle window, const DidPoint *c1, const DidPoint *c2)
{
    NcWindowRecord *record = window ? NC_GetWindowData(window) : nullptr;
    // Only author windows draw a grid, and only while the grid is shown.
    if (!record || record->windowKind != NC_WINDOW_AUTHOR || !NC_GetGridVisible())
        return;
    NcwWindowRecord *native = record->native;
    DidDevice *dev = record->device;
    if (!native || !native->drawingWindow || !dev)
        return;
    float sx = NC_GetGridXSpace(), sy = NC_GetGridYSpace();
    float ox = NC_GetGridXOrigin(), oy = NC_GetGridYOrigin();
    if (!(sx > 0) || !(sy > 0))
        return;
    DidPoint a, b;
    if (c1 && c2) {
        a = *c1;
        b = *c2;
    } else {
        // Without a box the whole device is used, 400 by 400 pixels when its size is unknown, with
        // its corners taken back to world units.
        int w = DID_GetDeviceWidth(dev), h = DID_GetDeviceHeight(dev);
        if (w <= 0 || h <= 0)
            w = h = 400;
        a = DidPoint{0, float(h)};
        b = DidPoint{float(w), 0};
        DID_DeviceToWorld(dev, &a);
        DID_DeviceToWorld(dev, &b);
    }
    // Snapping both ends to grid lines makes every cross fall on a line of the grid.
    a = DidPoint{snap(a.x, ox, sx), snap(a.y, oy, sy)};
    b = DidPoint{snap(b.x, ox, sx), snap(b.y, oy, sy)};
    DidPoint da = a, db = b;
    DID_WorldToDevice(dev, &da);
    DID_WorldToDevice(dev, &db);
    float dsx = sx, dsy = sy;
    DID_WorldToDeviceLength(dev, &dsx);
    DID_WorldToDeviceLength(dev, &dsy);
    dsx = std::fabs(dsx);
    dsy = std::fabs(dsy);
    // Lines closer than 10 device pixels draw no grid at all, e.g. 25 world units shown at 0.3
    // pixels each give 7.5.
    if (dsx < 10 || dsy < 10)
        return;
    // Crosses take the window's select colour when it can be read, black otherwise.
    COLORREF colour = RGB(0, 0, 0);
    DidNamedColor *select = nullptr;
    if (NI_GetSelectColor(static_cast<NiWindow *>(window), &select) == 0 && select)
        colour = RGB(select->red, select->green, select->blue);
    // The grid takes its own context from the drawing window and releases it at once, apart from
    // the context bound to the device.
    HDC dc = GetDC(native->drawingWindow);
    NCW_DrawGridCrosses(dc, colour, std::fmin(da.x, db.x), std::fmin(da.y, db.y),
                        std::fmax(da.x, db.x), std::fmax(da.y, db.y), dsx, dsy);
    ReleaseDC(native->drawingWindow, dc);
}

// ---- Drawing defaults --------------------------------------------------------------------------

int NC_SetDrawingDefaults(const char *const texts[2])
{
    if (!texts)
        return 0;
    int ok = 1;
    const char *thickness = texts[0], *height = texts[1];
    // A missing text reads as 0 and so is out of range; the negated tests also reject NaN.
    float h = height ? strtof(height, nullptr) : 0;
    if (!(h >= 0.0001f && h <= 10000.0f)) {
        NC_WsMessageBox(nullptr, "Height out of range, ignored", "Error", 0);
        ok = 0;
    } else {
        QlTextProps text = {};
        text.height = h;
        NI_PutTextAttributes(NI_GetDefaultSheet(), &text, 0x2);
    }
    // Each value is checked and applied alone: a bad height still lets a good thickness through,
    // but either rejection makes the result 0.
    float t = thickness ? strtof(thickness, nullptr) : 0;
    if (!(t >= 0.00001f && t <= 100.0f)) {
        NC_WsMessageBox(nullptr, "Thickness out of range, ignored", "Error", 0);
        ok = 0;
    } else {
        QlLineProps line = {};
        line.width = t;
        NI_PutLineAttributes(NI_GetDefaultSheet(), &line, 0x2);
    }
    return ok;
}
