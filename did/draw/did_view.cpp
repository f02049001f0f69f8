// View matrix, object transform and clip state of a drawing device. World
// points reach the device through *current = view composed with the object
// transform; device points go back through the inverse view only. Clip
// rectangles live in fixed arrays of DID_MAX_CLIP_RECTS inside the device.
#include <algorithm>
#include <cmath>

#include "did_int.h"

// Rounds to the nearest whole value with halves going toward zero: 2.6 gives 3 and 2.5 gives 2,
// while -2.6 gives -3 and -2.5 gives -2. A NaN input comes back as NaN.
float DID_Round(float v)
{
    float t = std::trunc(v);
    if (v > 0)
        return v + 0.5f > t + 1 ? t + 1 : t;
    return v - 0.5f < t - 1 ? t - 1 : t;
}

// Answers 1 in every case, but writes *out only for a positive zoom_width, a non-zero dw and
// non-null pointers. For zoom_width 100, dw 800, dh 600 and centre (10,20), a is 8 and the matrix
// is (8,0,0,-8,320,460), which maps the centre to (400,300). The negative d turns world y-up into
// device y-down.
int DID_ComputeViewMatrix(float zoom_width, const DidPoint *centre, float dw, float dh,
                          DidMatrix *out)
{
    // Writing !(zoom_width > 0) also rejects a NaN zoom.
    if (!(zoom_width > 0) || dw == 0 || !centre || !out)
        return 1;
    float a = dw / zoom_width;
    *out = DidMatrix{a, 0, 0, -a, dw / 2 - a * centre->x, dh / 2 + a * centre->y};
    return 1;
}

// Leaves *inv alone when m cannot be inverted.
static void invert(const DidMatrix &m, DidMatrix *inv)
{
    float det = m.a * m.d - m.b * m.c;
    // The absolute threshold also rejects a NaN determinant. For a view matrix the determinant is
    // -a², so a zoom_width more than about 3162 times dw leaves the previous inverse in place.
    if (!(std::fabs(det) >= 1e-7f))
        return;
    *inv = DidMatrix{m.d / det, -m.b / det, -m.c / det, m.a / det,
                     (m.c * m.f - m.d * m.e) / det, (m.b * m.e - m.a * m.f) / det};
}

// Gives the matrix of v applied after m, so the object transform acts first and the view second.
static DidMatrix compose(const DidMatrix &v, const DidMatrix &m)
{
    return DidMatrix{v.a * m.a + v.c * m.b, v.b * m.a + v.d * m.b,
                     v.a * m.c + v.c * m.d, v.b * m.c + v.d * m.d,
                     v.a * m.e + v.c * m.f + v.e, v.b * m.e + v.d * m.f + v.f};
}

static bool offscreen(const DidDevice *dev)
{
    return dev->drawable_kind == DID_DRAW_OFFSCREEN;
}

// These are the stored world-space clip rectangles of whichever drawable is active.
static DidBox *source_clip(DidDevice *dev)
{
    return offscreen(dev) ? dev->offscreen_clip : dev->window_clip;
}

// Resets only the matrix pointer and the active clip array. active_clip_count and the back end are
// left as they were.
static void back_to_window(DidDevice *dev)
{
    dev->drawable_kind = DID_DRAW_WINDOW;
    dev->current = &dev->window_matrix;
    dev->active_clip = dev->window_clip;
}

static float guard(float v)
{
    // NaN is the only value not equal to itself, and it becomes 0.
    if (!(v == v))
        return 0;
    return std::clamp(v, -DID_DEVICE_LIMIT, DID_DEVICE_LIMIT);
}

// The parameters are stored even when they give no usable view. clip_flag 1 replaces the clip with
// a single rectangle but does not pass it to the back end.
int DID_SetWindow(DidDevice *dev, float zoom_width, const DidPoint *centre, float dw, float dh,
                  const DidBox *clip, int clip_flag)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    DidPoint c = centre ? *centre : DidPoint{0, 0};
    dev->zoom_width = zoom_width;
    dev->centre_x = c.x;
    dev->centre_y = c.y;
    dev->device_width = dw;
    dev->device_height = dh;
    if (clip_flag == 1) {
        DidBox r;
        if (clip) {
            r = *clip;
        } else {
            // Without a clip, the rectangle is the visible world area. With zoom_width 100, dw
            // 800, dh 600 and centre (10,20), h is 37.5 and the box is (-40,-17.5,60,57.5). The
            // drawable size is recorded only on this path.
            float h = dw != 0 ? zoom_width * dh / dw / 2 : 0;
            r = DidBox{c.x - zoom_width / 2, c.y - h, c.x + zoom_width / 2, c.y + h};
            dev->drawable_width = did_to_int(dw);
            dev->drawable_height = did_to_int(dh);
        }
        DidBox *src = source_clip(dev);
        src[0] = r;
        dev->active_clip = src;
        dev->active_clip_count = 1;
    }
    // This is the same condition DID_ComputeViewMatrix checks. When it fails, the old matrices
    // stay but current is still repointed.
    bool has_view = zoom_width > 0 && dw != 0;
    if (offscreen(dev)) {
        if (has_view) {
            DID_ComputeViewMatrix(zoom_width, &c, dw, dh, &dev->offscreen_view);
            dev->offscreen_matrix = dev->offscreen_view;
        }
        dev->current = &dev->offscreen_matrix;
    } else {
        if (has_view) {
            DID_ComputeViewMatrix(zoom_width, &c, dw, dh, &dev->window_view);
            // Resetting the composed matrix to the bare view drops any object transform set
            // earlier.
            dev->window_matrix = dev->window_view;
            // Only the window view gets an inverse, so device-to-world conversion always goes
            // through the window view.
            invert(dev->window_view, &dev->inverse_view);
        }
        dev->current = &dev->window_matrix;
    }
    return 1;
}

// The object matrix is composed onto the active drawable's view. It does this even when clip_flag
// is 0, in which case the call answers 0 after updating the matrix.
int DID_SetTransform(DidDevice *dev, const DidMatrix *m, const DidMatrix *inverse, int clip_flag)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    DidMatrix obj = m ? *m : did_identity();
    if (offscreen(dev))
        dev->offscreen_matrix = compose(dev->offscreen_view, obj);
    else
        dev->window_matrix = compose(dev->window_view, obj);
    if (!clip_flag)
        return 0;
    // The stored clip corners are mapped through the caller's inverse, so that current maps them
    // back to where they were in device space. Only two corners are mapped, so under rotation or a
    // flip the result is a corner pair rather than a bounding box.
    DidMatrix inv = inverse ? *inverse : did_identity();
    DidBox *src = source_clip(dev);
    DidBox *xf = offscreen(dev) ? dev->offscreen_clip_xf : dev->window_clip_xf;
    // When n is 0, DID_ApplyClipRects answers 0 and the back end is not called.
    int n = std::clamp(dev->active_clip_count, 0, int(DID_MAX_CLIP_RECTS));
    for (int i = 0; i < n; i++) {
        DidPoint lo = did_map(inv, DidPoint{src[i].xmin, src[i].ymin});
        DidPoint hi = did_map(inv, DidPoint{src[i].xmax, src[i].ymax});
        xf[i] = DidBox{lo.x, lo.y, hi.x, hi.y};
    }
    // From here on DID_BoxVisible tests boxes against these object-space rectangles.
    dev->active_clip = xf;
    return DID_ApplyClipRects(dev, xf, n);
}

int DID_WorldToDevice(DidDevice *dev, DidPoint *p)
{
    return DID_WorldPointsToDevice(dev, p, 1);
}

int DID_DeviceToWorld(DidDevice *dev, DidPoint *p)
{
    return DID_DevicePointsToWorld(dev, p, 1);
}

int DID_WorldPointsToDevice(DidDevice *dev, DidPoint *pts, int n)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // A null pts or an n of 0 or less converts nothing and still answers 1.
    for (int i = 0; pts && i < n; i++) {
        DidPoint d = did_map(*dev->current, pts[i]);
        pts[i] = DidPoint{DID_Round(d.x), DID_Round(d.y)};
    }
    return 1;
}

int DID_DevicePointsToWorld(DidDevice *dev, DidPoint *pts, int n)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // Only the inverse view is used, so the object transform and any offscreen view are ignored
    // and results are not rounded.
    for (int i = 0; pts && i < n; i++)
        pts[i] = did_map(dev->inverse_view, pts[i]);
    return 1;
}

int DID_WorldToDeviceLength(DidDevice *dev, float *length)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (length) {
        const DidMatrix &m = *dev->current;
        *length = DID_Round(std::hypot(m.a * *length, m.b * *length));
    }
    return 1;
}

int DID_DeviceToWorldLength(DidDevice *dev, float *length)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (length) {
        const DidMatrix &m = dev->inverse_view;
        *length = std::hypot(m.a * *length, m.b * *length);
    }
    return 1;
}

int DID_CentreForCorner(float zoom_width, const DidPoint *centre, float dw, float dh,
                        const DidPoint *left, const DidPoint *top, DidPoint *out)
{
    (void)centre;
    // centre is ignored. dw must exceed 0.000001, otherwise 0 is answered and *out is untouched.
    if (!(dw - 0.000001f > 0) || !left || !top || !out)
        return 0;
    *out = DidPoint{left->x + zoom_width / 2, top->y - (zoom_width / 2) * dh / dw};
    return 1;
}

int DID_SetClipRect(DidDevice *dev, float xmin, float ymin, float xmax, float ymax)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    DidBox *src = source_clip(dev);
    // The corners are stored as given, with no reordering.
    src[0] = DidBox{xmin, ymin, xmax, ymax};
    dev->active_clip = src;
    dev->active_clip_count = 1;
    return DID_ApplyClipRects(dev, src, 1);
}

int DID_SetClipRects(DidDevice *dev, const DidBox *rects, int n)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (n <= 0 || !rects)
        return 0;
    // Rectangles beyond DID_MAX_CLIP_RECTS are dropped.
    n = std::min(n, int(DID_MAX_CLIP_RECTS));
    DidBox *src = source_clip(dev);
    std::copy(rects, rects + n, src);
    dev->active_clip = src;
    dev->active_clip_count = n;
    return DID_ApplyClipRects(dev, src, n);
}

int DID_ApplyClipRects(DidDevice *dev, DidBox *rects, int n)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // The rectangles are clamped to the clip limit in place, so the caller's stored world
    // rectangles change too. Without a set_clip_rects operation, 1 is answered before any
    // clamping.
    if (n < 1 || !rects)
        return 0;
    n = std::min(n, int(DID_MAX_CLIP_RECTS));
    if (!dev->ops->set_clip_rects)
        return 1;
    DidBox device[DID_MAX_CLIP_RECTS];
    for (int i = 0; i < n; i++) {
        DID_ClampToClipLimit(dev, &rects[i]);
        DidPoint p0 = did_map(*dev->current, DidPoint{rects[i].xmin, rects[i].ymin});
        DidPoint p1 = did_map(*dev->current, DidPoint{rects[i].xmax, rects[i].ymax});
        // For a window, device corners are kept at or beyond the clip origin.
        if (!offscreen(dev)) {
            p0.x = std::max(p0.x, dev->clip_origin_x);
            p1.x = std::max(p1.x, dev->clip_origin_x);
            p0.y = std::max(p0.y, dev->clip_origin_y);
            p1.y = std::max(p1.y, dev->clip_origin_y);
        }
        // Cutting an axis-aligned device rectangle at the guard is exact, so a
        // deep zoom cannot wrap the back end's 16-bit coordinates.
        device[i] = DidBox{guard(p0.x), guard(p0.y), guard(p1.x), guard(p1.y)};
    }
    return dev->ops->set_clip_rects(dev, device, n);
}

int DID_GetClipRect(DidDevice *dev, DidPoint *c1, DidPoint *c2)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (c1)
        *c1 = DidPoint{dev->window_clip[0].xmin, dev->window_clip[0].ymin};
    if (c2)
        *c2 = DidPoint{dev->window_clip[0].xmax, dev->window_clip[0].ymax};
    return 1;
}

int DID_SetClipLimit(DidDevice *dev, const DidBox *box)
{
    if (!dev)
        return 0;
    // A null box turns the limit off but keeps the old box stored.
    if (!box) {
        dev->clip_limit_on = 0;
        return 1;
    }
    dev->clip_limit_on = 1;
    // The limit is stored normalized, so min is at most max on both axes.
    dev->clip_limit = DidBox{std::min(box->xmin, box->xmax), std::min(box->ymin, box->ymax),
                             std::max(box->xmin, box->xmax), std::max(box->ymin, box->ymax)};
    return 1;
}

int DID_GetClipLimit(DidDevice *dev, DidBox *box)
{
    if (!dev || !dev->clip_limit_on)
        return 0;
    if (box)
        *box = dev->clip_limit;
    return 1;
}

int DID_ClampToClipLimit(DidDevice *dev, DidBox *rect)
{
    if (!dev || !rect)
        return 0;
    if (dev->clip_limit_on) {
        const DidBox &l = dev->clip_limit;
        // A rectangle entirely outside the limit collapses onto its edge. With a limit of x 0..10,
        // a rect spanning x 20..30 becomes 10..10.
        rect->xmin = std::clamp(rect->xmin, l.xmin, l.xmax);
        rect->xmax = std::clamp(rect->xmax, l.xmin, l.xmax);
        rect->ymin = std::clamp(rect->ymin, l.ymin, l.ymax);
        rect->ymax = std::clamp(rect->ymax, l.ymin, l.ymax);
    }
    return 1;
}

int DID_BoxVisible(DidDevice *dev, const DidBox *box)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // The test uses the currently active array, which may be the transformed set made by
    // DID_SetTransform.
    return DID_BoxIntersectsAny(box, dev->active_clip, dev->active_clip_count);
}

int DID_BoxIntersectsAny(const DidBox *box, const DidBox *rects, int n)
{
    if (!box || !rects)
        return 0;
    for (int i = 0; i < n; i++) {
        const DidBox &r = rects[i];
        // Edges that touch count as intersecting. The test assumes min is at most max in both
        // boxes, and n of 0 or less answers 0.
        if (box->xmin <= r.xmax && box->ymin <= r.ymax && box->xmax >= r.xmin &&
            box->ymax >= r.ymin)
            return 1;
    }
    return 0;
}

int DID_BeginOffscreen(DidDevice *dev, const DidPoint *c1, const DidPoint *c2, float factor)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // An area is rejected only when both spans are below 0.001. A zero width with a real height
    // passes.
    if (!c1 || !c2 ||
        (std::fabs(c2->x - c1->x) < 0.001f && std::fabs(c2->y - c1->y) < 0.001f))
        return DID_FAIL(DID_E_OFFSCREEN_AREA);
    if (!(factor > 0))
        return DID_FAIL(DID_E_RESOLUTION);
    // Without a back-end operation nothing switches, yet 1 is answered.
    if (!dev->ops->begin_offscreen)
        return 1;
    float w = c2->x - c1->x;
    DidPoint centre{(c1->x + c2->x) / 2, (c1->y + c2->y) / 2};
    // The corners go through the window view, not current, so any object transform is ignored.
    DidPoint p1 = did_map(dev->window_view, *c1);
    DidPoint p2 = did_map(dev->window_view, *c2);
    p1 = DidPoint{DID_Round(p1.x), DID_Round(p1.y)};
    p2 = DidPoint{DID_Round(p2.x), DID_Round(p2.y)};
    float dw = (p2.x - p1.x) * factor;
    // Device y runs opposite to world y, so a lower-left c1 and an upper-right c2 give a positive
    // dh. With a = 8, c1 (0,0), c2 (10,5) and factor 2, dw is 160 and dh is 80.
    float dh = (p1.y - p2.y) * factor;
    // The kind must be set before DID_SetWindow so that it writes the offscreen view, matrix and
    // clip.
    dev->drawable_kind = DID_DRAW_OFFSCREEN;
    int rc = DID_SetWindow(dev, w, &centre, dw, dh, nullptr, 1);
    if (rc == 1)
        rc = dev->ops->begin_offscreen(dev, c1, c2, factor, dw, dh);
    // On failure the device returns to the window, so current never points at a half-made
    // offscreen state.
    if (rc != 1)
        back_to_window(dev);
    return rc;
}

int DID_EndOffscreen(DidDevice *dev)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    int was = dev->drawable_kind;
    // The device is switched back to the window even when it was not offscreen, and only then is
    // the failure reported.
    back_to_window(dev);
    if (was == DID_DRAW_WINDOW)
        return DID_FAIL(DID_E_NOT_OFFSCREEN);
    return dev->ops->end_offscreen ? dev->ops->end_offscreen(dev) : 1;
}

int DID_FreeOffscreen(DidDevice *dev)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    back_to_window(dev);
    return dev->ops->free_offscreen ? dev->ops->free_offscreen(dev) : 1;
}

int DID_CopyOffscreen(DidDevice *source, DidDevice *target, const DidPoint *world, float width,
                      float height)
{
    if (!source || !target)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // Only the source's operation is called, after the source has been returned to its window
    // state.
    back_to_window(source);
    if (!source->ops->copy_offscreen)
        return 1;
    return source->ops->copy_offscreen(source, target, world, width, height);
}

int DID_ClearRect(DidDevice *dev, const DidPoint *c1, const DidPoint *c2, int world_flag)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!c1 || !c2)
        return 0;
    DidPoint p[2] = {*c1, *c2};
    for (DidPoint &q : p) {
        // A world_flag of 1 maps the corners through current and rounds them. Any other value
        // takes them as device points and raises negatives to 0. Both paths guard the result.
        if (world_flag == 1) {
            q = did_map(*dev->current, q);
            q = DidPoint{DID_Round(q.x), DID_Round(q.y)};
        } else {
            q = DidPoint{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
        }
        q = DidPoint{guard(q.x), guard(q.y)};
    }
    return dev->ops->clear_rect ? dev->ops->clear_rect(dev, &p[0], &p[1]) : 1;
}
