// Model windows: the window list of the context, the window record and its
// properties, and the world-to-device matrix with its inverse. The matrices
// are recomputed whenever a put changes zoom width, centre or pixel size;
// a view that cannot be computed or inverted keeps the old matrices.
#include "ni_int.h"
#include "ni_int.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Used for both matrices when no view matrix can be built.
static const DidMatrix identity = {1, 0, 0, 1, 0, 0};

// The view matrix of the properties; false when no view results.
static bool view_matrix(const NiWindowProps &p, DidMatrix *m)
{
    *m = DidMatrix{};
    // m is zeroed first, so a failed compute leaves no stale values. Success needs both a nonzero
    // return from DID_ComputeViewMatrix and a nonzero a coefficient.
    DidPoint c = {p.cx, p.cy};
    int rc = DID_ComputeViewMatrix(p.zoom_width, &c, (float)p.pixel_width,
                                   (float)p.pixel_height, m);
    return rc != 0 && m->a != 0;
}

static bool invert(const DidMatrix &m, DidMatrix *inv)
{
    float det = m.a * m.d - m.b * m.c;
    // Written as !(>=) so that a NaN determinant is refused along with any whose magnitude is
    // below 1e-7.
    if (!(std::fabs(det) >= 1e-7f))
        return false;
    *inv = DidMatrix{m.d / det, -m.b / det, -m.c / det, m.a / det,
                     (m.c * m.f - m.d * m.e) / det, (m.b * m.e - m.a * m.f) / det};
    return true;
}

// Resets every property to its default and fits the default sheet's extent into a 400 x 400 pixel
// view, zoom_width being the world width shown across the window. Example: an extent 800 wide and
// 200 tall gives H/ph = 0.5 < W/pw = 2, so zoom_width = 800. An extent 100 wide and 400 tall gives
// 1 >= 0.25, so zoom_width = 400 * 400 / 400 = 400, making the height fit. Returns 1 only for a
// null window.
int NI_InitWindowView(NiWindow *w)
{
    if (!w)
        return 1;
    w->props = NiWindowProps{};
    w->props.pixel_width = 400;
    w->props.pixel_height = 400;
    w->props.zoom_increment = 2.0f;
    w->props.arrows = 1;
    NiSheet *d = ni_ctx ? ni_ctx->default_sheet : nullptr;
    if (d) {
        // The extent must be current before it is read.
        if (d->state & NI_STATE_EXTENT_STALE)
            NI_ComputeSheetExtent(d);
        const QlBox &e = d->extent;
        float W = std::fabs(e.xmax - e.xmin), H = std::fabs(e.ymax - e.ymin);
        float pw = (float)w->props.pixel_width, ph = (float)w->props.pixel_height;
        w->props.zoom_width = (H / ph < W / pw) ? W : H * pw / ph;
        w->props.cx = (e.xmin + e.xmax) * 0.5f;
        w->props.cy = (e.ymin + e.ymax) * 0.5f;
    } else {
        // Without a context or default sheet, the view is 420 wide and centred at the origin.
        w->props.zoom_width = 420.0f;
    }
    DidMatrix m;
    if (!view_matrix(w->props, &m)) {
        w->props.w2d = w->props.d2w = identity;
        return 0;
    }
    w->props.w2d = m;
    invert(m, &w->props.d2w);
    return 0;
}

// Builds a window record that is not linked into the context's window list. The "default" view is
// appended first, so it is always views.first, the view NI_DeleteView refuses to delete. The two
// undo lists get depths 10 and 1. Any failure after the view is linked goes through NI_FreeWindow,
// which releases whatever was built. With own_colors 0, colors stays null and background puts then
// store null.
NiWindow *NI_NewWindowRecord(int own_colors)
{
    NiWindow *w = (NiWindow *)calloc(1, sizeof(NiWindow));
    if (!w)
        return nullptr;
    w->kind = NI_KIND_WINDOW;
    NiView *v = ni_new_view(w, "default");
    if (!v) {
        free(w);
        return nullptr;
    }
    ni_list_append(w->views, v);
    if (NI_InitUndoList(&w->undo[0], 10) != 0 || NI_InitUndoList(&w->undo[1], 1) != 0) {
        NI_FreeWindow(w);
        return nullptr;
    }
    if (own_colors && !(w->colors = NI_NewColorTable())) {
        ni_fail(NI_E_NO_MEMORY);
        NI_FreeWindow(w);
        return nullptr;
    }
    NI_InitWindowView(w);
    w->options = 31;
    w->state = NI_STATE_VIEW_STALE;
    return w;
}

int NI_CreateWindow(NiWindow **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    // No context returns 1 without setting an error code.
    if (!ni_ctx)
        return 1;
    NiWindow *w = NI_NewWindowRecord(1);
    if (!w)
        return ni_fail(NI_E_NO_MEMORY);
    // Only windows created here join the context list; a bare NI_NewWindowRecord does not.
    ni_list_append(ni_ctx->windows, w);
    *out = w;
    return 0;
}

// Releases the record without unlinking it from the context list; NI_DestroyWindow does both.
// Library sheets go first, then each sheet has its view pointer cleared before it is destroyed.
// Views are freed only after every sheet is gone.
int NI_FreeWindow(NiWindow *w)
{
    if (!w || w->kind != NI_KIND_WINDOW)
        return 1;
    ni_free_library_sheets(w);
    while (NiSheet *s = w->sheets.first) {
        ni_list_unlink(w->sheets, s);
        s->view = nullptr;
        NI_DestroySheet(s);
    }
    while (NiView *v = w->views.first) {
        ni_list_unlink(w->views, v);
        free(v->name);
        free(v);
    }
    NI_FreeUndoList(&w->undo[0]);
    NI_FreeUndoList(&w->undo[1]);
    DID_FreeColorTable(w->colors);
    free(w->props.name);
    free(w->props.target_color);
    free(w);
    return 0;
}

int NI_DestroyWindow(NiWindow *w)
{
    if (!w || w->kind != NI_KIND_WINDOW)
        return 1;
    // The unlink is conditional, so an unlisted record is freed the same way.
    if (ni_ctx && ni_list_contains(ni_ctx->windows, w))
        ni_list_unlink(ni_ctx->windows, w);
    return NI_FreeWindow(w);
}

bool ni_is_window(const void *h)
{
    // Membership first: a stale pointer is compared, never read.
    return h && ni_ctx && ni_list_contains(ni_ctx->windows, (const NiWindow *)h) &&
           ni_kind(h) == NI_KIND_WINDOW;
}

int NI_IsWindow(NI_Handle h)
{
    return ni_is_window(h) ? 1 : 0;
}

// Copies the fields of mask in the order the put uses; *changed notes a
// different zoom width, centre or pixel size. 1 when a string copy fails.
static int copy_window_props(NiWindowProps *dst, const NiWindowProps *src, uint32_t mask,
                             bool *changed)
{
    // ch covers only zoom width, centre and pixel sizes, the inputs of view_matrix; zoom
    // increment, magnifier and the rest never trigger a recompute.
    bool ch = false;
    if (mask & NI_WIN_ZOOM_INC)
        dst->zoom_increment = src->zoom_increment;
    if (mask & NI_WIN_ZOOM_WIDTH) {
        ch |= dst->zoom_width != src->zoom_width;
        dst->zoom_width = src->zoom_width;
    }
    if (mask & NI_WIN_CENTER) {
        ch |= dst->cx != src->cx || dst->cy != src->cy;
        dst->cx = src->cx;
        dst->cy = src->cy;
    }
    if (mask & NI_WIN_MAGNIFIER)
        dst->magnifier = src->magnifier;
    if (mask & NI_WIN_SPARE)
        dst->spare = src->spare;
    if (mask & NI_WIN_PIXEL_WIDTH) {
        ch |= dst->pixel_width != src->pixel_width;
        dst->pixel_width = src->pixel_width;
    }
    if (mask & NI_WIN_PIXEL_HEIGHT) {
        ch |= dst->pixel_height != src->pixel_height;
        dst->pixel_height = src->pixel_height;
    }
    // *changed is reported before the string copies. A failing name or target colour copy returns
    // 1 with the fields above already written and the later ones untouched.
    if (changed)
        *changed = ch;
    if ((mask & NI_WIN_NAME) && !NC_ReplaceString(&dst->name, src->name))
        return 1;
    if ((mask & NI_WIN_TARGET_COLOR) && !NC_ReplaceString(&dst->target_color, src->target_color))
        return 1;
    if (mask & NI_WIN_HALOS)
        dst->halos = src->halos;
    if (mask & NI_WIN_ARROWS)
        dst->arrows = src->arrows;
    if (mask & NI_WIN_CENTER_TEXT)
        dst->center_text = src->center_text;
    if (mask & NI_WIN_BACKGROUND)
        dst->background = src->background;
    if (mask & NI_WIN_HIGHLIGHT)
        dst->highlight = src->highlight;
    return 0;
}

static bool bad_window(const void *w)
{
    return !w || ni_kind(w) != NI_KIND_WINDOW;
}

int NI_GetWindowProperties(NiWindow *w, NiWindowProps **out, uint32_t mask)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    if (bad_window(w))
        return ni_fail(NI_E_BAD_HANDLE);
    // The copy starts zeroed, so fields outside mask read as zero or null. The caller releases it
    // with NI_FreeWindowProperties.
    NiWindowProps *p = (NiWindowProps *)calloc(1, sizeof(NiWindowProps));
    if (!p)
        return ni_fail(NI_E_NO_MEMORY);
    // The partial copy is released, including any name string already copied into it.
    if (copy_window_props(p, &w->props, mask, nullptr) != 0) {
        NI_FreeWindowProperties(p, mask);
        return ni_fail(NI_E_NO_MEMORY);
    }
    // Both matrices are copied whatever the mask holds.
    p->w2d = w->props.w2d;
    p->d2w = w->props.d2w;
    *out = p;
    return 0;
}

int NI_PutWindowProperties(NiWindow *w, const NiWindowProps *props, uint32_t mask)
{
    ni_ok();
    if (!props)
        return ni_fail(NI_E_NULL_ARG);
    if (bad_window(w))
        return ni_fail(NI_E_BAD_HANDLE);
    // The caller's colour pointer is never stored. It is defined in the window's colour table
    // below and the table's entry is kept instead, so the copy is made with background masked out
    // and cleared.
    DidNamedColor *background = props->background;
    NiWindowProps in = *props;
    in.background = nullptr;             // set below, as an entry of the window's table
    bool changed = false;
    // A failing string copy leaves the fields copied before it in place.
    if (copy_window_props(&w->props, &in, mask & ~NI_WIN_BACKGROUND, &changed) != 0)
        return ni_fail(NI_E_NO_MEMORY);
    if (mask & NI_WIN_BACKGROUND) {
        DidNamedColor *entry = nullptr;
        // A window without its own colour table, a null colour or a failed definition all leave
        // the background null.
        if (background && w->colors && NI_DefineColor(w->colors, &entry, background) == 0)
            w->props.background = entry;
        else
            w->props.background = nullptr;   // never keep a colour the table does not own
    }
    // A recompute happens only when a view field really changed and the mask named view fields.
    // The state bit is set either way. When the matrix cannot be built or inverted, the old w2d
    // and d2w stay; the failure shows in the error code, while the call still returns 0.
    if (changed && (mask & NI_WIN_VIEW_FIELDS)) {
        w->state |= NI_STATE_VIEW_STALE;
        DidMatrix m, inv;
        if (!view_matrix(w->props, &m)) {
            fprintf(stderr, "[NI_PutWindowProperties] Can't calculate transform!\n");
            ni_fail(NI_E_TRANSFORM);
        } else if (!invert(m, &inv)) {
            fprintf(stderr, "[NI_PutWindowProperties] Can't invert transform!\n");
            ni_fail(NI_E_TRANSFORM);
        } else {
            w->props.w2d = m;
            w->props.d2w = inv;
        }
    }
    return 0;
}

int NI_FreeWindowProperties(NiWindowProps *p, uint32_t)
{
    ni_ok();
    if (!p) {
        ni_fail(NI_E_NULL_ARG);
        return 1;
    }
    free(p->name);
    free(p->target_color);
    free(p);
    return 1;
}

// Fills m in a, b, c, d, e, f order. It is zeroed first, so a failing call leaves all six at 0.
int NI_GetWindowInverseTransform(NiWindow *w, float m[6])
{
    if (m)
        memset(m, 0, 6 * sizeof(float));
    if (bad_window(w) || !m)
        return 1;
    const DidMatrix &d = w->props.d2w;
    const float v[6] = {d.a, d.b, d.c, d.d, d.e, d.f};
    memcpy(m, v, sizeof v);
    return 0;
}

int NI_GetWindowPixelSize(NiWindow *w, int *width, int *height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (bad_window(w) || !width || !height)
        return 1;
    *width = w->props.pixel_width;
    *height = w->props.pixel_height;
    return 0;
}

int NI_SetWindowPixelSize(NiWindow *w, int width, int height)
{
    NiWindowProps p{};
    p.pixel_width = width;
    p.pixel_height = height;
    NI_PutWindowProperties(w, &p, NI_WIN_PIXEL_WIDTH | NI_WIN_PIXEL_HEIGHT);
    return 0;
}

// Reports the union of the world extents of visible, non-empty sheets, falling back to a 420 x 420
// box about the origin. The outputs get the default sheet's extent before the window is checked,
// so an invalid window returns 1 with those values filled in.
int NI_GetWindowExtent(NiWindow *w, float lower_left[2], float upper_right[2])
{
    if (!lower_left || !upper_right)
        return 1;
    QlBox box = {-210, -210, 210, 210};
    if (ni_ctx && ni_ctx->default_sheet)
        box = ni_ctx->default_sheet->extent;
    lower_left[0] = box.xmin;
    lower_left[1] = box.ymin;
    upper_right[0] = box.xmax;
    upper_right[1] = box.ymax;
    if (!ni_is_window(w))
        return 1;
    bool first = true;
    for (NiSheet *s = w->sheets.first; s; s = s->next) {
        if (!s->props.visible || s->objects.count < 1)
            continue;
        if (s->state & NI_STATE_EXTENT_STALE)
            NI_ComputeSheetExtent(s);
        float sc = s->props.scale;
        // Sheet extent to world: extent * scale + offset. Example: xmin 0 and xmax 10 at scale 2
        // with x offset 5 give 5 and 25. The fmin and fmax below keep the box ordered even for a
        // negative scale.
        float x1 = s->extent.xmin * sc + s->props.x_offset;
        float y1 = s->extent.ymin * sc + s->props.y_offset;
        float x2 = s->extent.xmax * sc + s->props.x_offset;
        float y2 = s->extent.ymax * sc + s->props.y_offset;
        QlBox b = {std::fmin(x1, x2), std::fmin(y1, y2), std::fmax(x1, x2), std::fmax(y1, y2)};
        if (first) {
            box = b;
            first = false;
        } else {
            box = {std::fmin(box.xmin, b.xmin), std::fmin(box.ymin, b.ymin),
                   std::fmax(box.xmax, b.xmax), std::fmax(box.ymax, b.ymax)};
        }
    }
    auto tiny = [](float v) { return std::fabs(v) < 1e-7f; };
    // A box collapsed onto the origin, with all four values within 1e-7 of 0, is treated as empty.
    if (tiny(box.xmin) && tiny(box.ymin) && tiny(box.xmax) && tiny(box.ymax))
        box = {-210, -210, 210, 210};
    lower_left[0] = box.xmin;
    lower_left[1] = box.ymin;
    upper_right[0] = box.xmax;
    upper_right[1] = box.ymax;
    return 0;
}

int NI_GetWindowList(NiWindow ***array, int *count)
{
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!array || !count || !ni_ctx)
        return 1;
    return ni_list_array(ni_ctx->windows, (NI_Handle **)array, count) ? 0 : 1;
}

int NI_GetWindowCount(int *count)
{
    if (count)
        *count = 0;
    if (!count || !ni_ctx)
        return 1;
    *count = ni_ctx->windows.count - 1;
    return 0;
}

// Linear scan in list order; the first equal name wins. Misses return 1 without setting an error
// code, which NI_FindWindowByName adds for null arguments.
int NI_LookupWindow(const char *name, NiWindow **out)
{
    if (out)
        *out = nullptr;
    if (!name || !out || !ni_ctx)
        return 1;
    for (NiWindow *w = ni_ctx->windows.first; w; w = w->next) {
        if (w->props.name && strcmp(w->props.name, name) == 0) {
            *out = w;
            return 0;
        }
    }
    return 1;
}

int NI_FindWindowByName(const char *name, NiWindow **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!name || !out)
        return ni_fail(NI_E_NULL_ARG);
    return NI_LookupWindow(name, out);
}

int NI_GetWindowUserData(NiWindow *w, void **client)
{
    if (client)
        *client = nullptr;
    if (!ni_is_window(w) || !client)
        return 1;
    *client = w->client;
    return 0;
}

int NI_SetWindowUserData(NiWindow *w, void *client)
{
    if (!ni_is_window(w))
        return 1;
    w->client = client;
    return 0;
}

// A window keeps one saved view: each call replaces the stored name, truncated to the buffer size,
// with a null name stored as empty. A null corner keeps its previously stored pair.
int NI_SetWindowView(NiWindow *w, const char *name, const float corner1[2],
                     const float corner2[2])
{
    if (!ni_is_window(w))
        return 1;
    snprintf(w->saved_view_name, sizeof w->saved_view_name, "%s", name ? name : "");
    if (corner1) {
        w->saved_view[0] = corner1[0];
        w->saved_view[1] = corner1[1];
    }
    if (corner2) {
        w->saved_view[2] = corner2[0];
        w->saved_view[3] = corner2[1];
    }
    return 0;
}

int NI_GetWindowView(NiWindow *w, const char *name, float corner1[2], float corner2[2])
{
    // Only the most recently stored name matches, compared exactly.
    if (!ni_is_window(w) || !name || strcmp(name, w->saved_view_name) != 0)
        return 1;
    if (corner1) {
        corner1[0] = w->saved_view[0];
        corner1[1] = w->saved_view[1];
    }
    if (corner2) {
        corner2[0] = w->saved_view[2];
        corner2[1] = w->saved_view[3];
    }
    return 0;
}

int NI_SetWindowPoll(NiWindow *w, NiPollFn poll, void *arg, int period)
{
    if (bad_window(w))
        return 1;
    w->poll = poll;
    w->poll_arg = arg;
    w->poll_period = period;
    return 0;
}

int NI_GetSelectionMode(NiWindow *w, int *on)
{
    ni_ok();
    if (on)
        *on = 0;
    if (bad_window(w))
        return ni_fail(NI_E_BAD_HANDLE);
    if (!on)
        return ni_fail(NI_E_NULL_ARG);
    *on = (ni_ctx && (ni_ctx->selection_display & 0x880)) ? 1 : 0;
    return 0;
}

int NI_SetSelectionColorShown(NiWindow *, int on)
{
    if (!ni_ctx)
        return 1;
    // The flag lives in the shared context, so it applies to every window; the window argument is
    // not read.
    if (on)
        ni_ctx->selection_display |= 0x80;
    else
        ni_ctx->selection_display &= ~0x80u;
    return 0;
}
