// Clipping of the GDI device: device-pixel rectangles become the clip region
// of the current DC, shifted by the viewport origin; the first rectangle is
// kept as the dirty rectangle of the backing store. Also the viewport
// origin, the copy of the current matrix and the window overhang query.
#include <cmath>
#include <initializer_list>

#include "didw_int.h"

static int to16(double v)
{
    if (!(v == v))
        return 0;
    if (v > 32767)
        return 32767;
    if (v < -32767)
        return -32767;
    return int(v);
}

// Device rectangle {x0, y0, x1, y1} to integers. On the saved window DC the
// edges are rounded; elsewhere right and bottom go up to the next integer
// and one beyond, so that everything the rectangle touches stays visible.
static RECT convert_rect(const DidwPrivate *p, float x0, float y0, float x1, float y1)
{
    float top = y0 < y1 ? y0 : y1;
    float bottom = y0 < y1 ? y1 : y0;
    RECT r;
    if (p->current_dc && p->current_dc == p->saved_window_dc) {
        r.left = to16(std::trunc(double(x0) + 0.5));
        r.top = to16(std::trunc(double(top) + 0.5));
        r.right = to16(std::trunc(double(x1) + 0.5));
        r.bottom = to16(std::trunc(double(bottom) + 0.5));
    } else {
        r.left = to16(std::trunc(double(x0)));
        r.top = to16(std::trunc(double(top)));
        r.right = to16(std::ceil(double(x1)) + 1);
        r.bottom = to16(std::ceil(double(bottom)) + 1);
    }
    if (r.right < r.left + 1)
        r.right = r.left + 1;
    if (r.bottom < r.top + 1)
        r.bottom = r.top + 1;
    return r;
}

static DidwPrivate *clip_private(DidDevice *dev)
{
    DidwPrivate *p = didw_private(dev);
    if (p && !p->current_dc) {
        DID_FAIL(DID_E_NO_BACKEND);
        return nullptr;
    }
    return p;
}

int didw_set_clip_rect(DidDevice *dev, float x0, float y0, float x1, float y1)
{
    DidwPrivate *p = clip_private(dev);
    if (!p)
        return 0;
    RECT r = convert_rect(p, x0, y0, x1, y1);
    p->clip = r;
    HRGN rgn = CreateRectRgn(r.left + p->viewport.x, r.top + p->viewport.y,
                             r.right + p->viewport.x, r.bottom + p->viewport.y);
    if (!rgn)
        return 0;   // the previous clip region stays
    SelectClipRgn(p->current_dc, rgn);
    DeleteObject(rgn);
    return 1;
}

int didw_set_clip_rects(DidDevice *dev, const DidBox *rects, int n)
{
    DidwPrivate *p = clip_private(dev);
    if (!p)
        return 0;
    if (!rects || n <= 0)
        return 0;
    if (n > DID_MAX_CLIP_RECTS)
        n = DID_MAX_CLIP_RECTS;
    POINT pts[DID_MAX_CLIP_RECTS * 4];
    INT counts[DID_MAX_CLIP_RECTS];
    for (int i = 0; i < n; i++) {
        RECT r = convert_rect(p, rects[i].xmin, rects[i].ymin, rects[i].xmax, rects[i].ymax);
        if (i == 0)
            p->clip = r;
        LONG vx = p->viewport.x, vy = p->viewport.y;
        pts[4 * i + 0] = POINT{r.left + vx, r.top + vy};
        pts[4 * i + 1] = POINT{r.right + vx, r.top + vy};
        pts[4 * i + 2] = POINT{r.right + vx, r.bottom + vy};
        pts[4 * i + 3] = POINT{r.left + vx, r.bottom + vy};
        counts[i] = 4;
    }
    // All rectangles turn the same way: under WINDING their overlaps stay inside,
    // so the region is the union (ALTERNATE would cut the overlaps out).
    HRGN rgn = CreatePolyPolygonRgn(pts, counts, n, WINDING);
    if (!rgn)
        return 0;
    SelectClipRgn(p->current_dc, rgn);
    DeleteObject(rgn);
    return 1;
}

int didw_set_viewport_origin(DidDevice *dev, int x, int y)
{
    DidwPrivate *p = clip_private(dev);
    if (!p)
        return 0;
    p->viewport = POINT{x, y};
    POINT cur = {0, 0};
    OffsetViewportOrgEx(p->current_dc, 0, 0, &cur);
    OffsetViewportOrgEx(p->current_dc, x - cur.x, y - cur.y, nullptr);
    return 1;
}

int didw_get_matrix(DidDevice *dev, DidMatrix *out)
{
    if (!didw_private(dev) || !out)
        return 0;
    *out = *dev->current;
    return 1;
}

int didw_get_window_overhang(DidDevice *dev, int *left, int *right, int *top, int *bottom)
{
    int l = 0, r = 0, t = 0, b = 0;
    if (left)
        *left = 0;
    if (right)
        *right = 0;
    if (top)
        *top = 0;
    if (bottom)
        *bottom = 0;
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    if (!p->window)
        return 1;
    RECT w;
    if (!GetWindowRect(p->window, &w))
        return 1;
    int sw = p->current_dc ? GetDeviceCaps(p->current_dc, HORZRES) : 0;
    int sh = p->current_dc ? GetDeviceCaps(p->current_dc, VERTRES) : 0;
    if (w.left < 0)
        l = -w.left;
    if (w.right - sw > 0)
        r = w.right - sw;
    if (w.top < 0)
        t = -w.top;
    if (w.bottom - sh > 0)
        b = w.bottom - sh;

    RECT client;
    if (GetClientRect(p->window, &client)) {
        if (float(client.right + 1) < dev->device_width)
            r += int(dev->device_width - float(client.right));
        if (float(client.bottom + 1) < dev->device_height)
            b += int(dev->device_height - float(client.bottom));
    }

    HWND parent = GetParent(p->window);
    RECT pr;
    if (parent && GetWindowRect(parent, &pr)) {
        if (pr.top > w.top)
            t += pr.top - w.top;
        if (w.bottom > pr.bottom)
            b += w.bottom - pr.bottom;
        if (pr.left > w.left)
            l += pr.left - w.left;
        if (w.right > pr.right)
            r += w.right - pr.right;
    }

    for (int *v : {&l, &r, &t, &b})
        if (*v > 0)
            *v += 20;

    RECT s;
    if (p->saved_window && GetWindowRect(p->saved_window, &s) && s.left < w.right &&
        s.right > w.left && s.top < w.bottom && s.bottom > w.top) {
        if (s.left < w.left)
            l = s.right - w.left + 20;
        if (s.right > w.right)
            r = w.right - s.left + 20;
        if (s.top < w.top)
            t = s.bottom - w.top + 20;
        if (s.bottom > w.bottom)
            b = w.bottom - s.top + 20;
    }
    if (left)
        *left = l;
    if (right)
        *right = r;
    if (top)
        *top = t;
    if (bottom)
        *bottom = b;
    return 1;
}
