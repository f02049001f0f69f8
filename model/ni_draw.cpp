// Drawing the model: prepares the device for a window, sheet, group, symbol
// instance or object (view, sheet transform, clip, sheet colour), walks the
// records in painter's order with polling, and hands each graphic object to
// the renderer. Drawing changes nothing in the model but the window's
// view-changed flag and, for the time of a symbol member, its group and
// selection marks.
#include "ni_draw.h"
#include "ni_int.h"
#include "did_text.h"

#include <cmath>
#include <cstring>

// The module-wide drawing state that every walk shares: whether drawing is inside a symbol, the
// symbol and sheet colour, the figure head, and the flash and halo settings. Every field starts at
// zero or null.
NiDrawState ni_draw = {0, 0, 0, nullptr, nullptr, 0, 0, 0.0f};

void ni_draw_reset()
{
    // Value-initialises every field, so this gives the same zero and null state as the initialiser
    // above.
    ni_draw = NiDrawState{};
}

static bool is_native(const char *name)
{
    // A null name, an empty name and "native" all mean no override colour, so only any other name
    // is looked up in a colour table.
    return !name || !*name || strcmp(name, "native") == 0;
}

int NI_SelectionDisplayMode()
{
    // Without a context the mode is 0. Bit 0x800 is tested before 0x80, so f = 0x880 gives 2, f =
    // 0x80 gives 1 and f = 0 gives 0.
    uint32_t f = ni_ctx ? ni_ctx->selection_display : 0;
    if (f & 0x800)
        return 2;
    return (f & 0x80) ? 1 : 0;
}

static DidNamedColor *selection_colour(NiWindow *w)
{
    // Stays null when there is no window or when NI_GetSelectColor sets nothing; callers pass the
    // null on to the renderer.
    DidNamedColor *c = nullptr;
    if (w)
        NI_GetSelectColor(w, &c);
    return c;
}

static DidNamedColor *background_entry(DidDevice *dev, NiWindow *w)
{
    // First looks for the window's table entry whose value equals the device's current background
    // RGB, then falls back to the entry named "white". The result is null when the window has no
    // table or neither lookup finds an entry.
    DidNamedColor *c = nullptr;
    if (!w || !w->colors)
        return nullptr;
    int32_t rgb[3] = {0, 0, 0};
    DID_GetBackgroundColor(dev, rgb);
    if (DID_FindColorByValue(w->colors, rgb[0], rgb[1], rgb[2], &c) && c)
        return c;
    c = nullptr;
    DID_FindColorByName(w->colors, "white", &c);
    return c;
}

static bool box_visible(DidDevice *dev, const QlBox &b)
{
    // DID_BoxVisible is asked about a copy in the device's box type; nonzero counts as visible.
    DidBox d{b.xmin, b.ymin, b.xmax, b.ymax};
    return DID_BoxVisible(dev, &d) != 0;
}

static void identity_transform(DidDevice *dev)
{
    // The same identity matrix serves as both the forward and the inverse matrix. The last
    // argument is 0 here, while the sheet transform passes 1.
    DidMatrix id{1, 0, 0, 1, 0, 0};
    DID_SetTransform(dev, &id, &id, 0);
}

// ---- Preparing the device --------------------------------------------------------------------

static int apply_window_view(DidDevice *dev, NiWindow *w, int draw_mode, uint32_t options)
{
    // Draw mode 2 never touches the view. Otherwise the device window is reset only while the
    // view-stale flag is set. The flag is cleared only after DID_SetWindow succeeds, so a failure
    // leaves it set and the next draw tries again.
    if (draw_mode == 2 || !(w->state & NI_STATE_VIEW_STALE))
        return 0;
    DidPoint c{w->props.cx, w->props.cy};
    if (!DID_SetWindow(dev, w->props.zoom_width, &c, (float)w->props.pixel_width,
                       (float)w->props.pixel_height, nullptr, (options & NI_DRAW_CLIP) ? 1 : 0))
        return 1;
    w->state &= ~NI_STATE_VIEW_STALE;
    return 0;
}

static void apply_sheet_transform(DidDevice *dev, NiSheet *s)
{
    // The forward map is x' = k·x + ox. Example: with k = 2 and ox = 10 the inverse is x = x'/2 −
    // 5. When k·k < 1e-7 (|k| below about 3.2e-4) the inverse stays the identity, which avoids
    // dividing by a near-zero scale.
    float k = s->props.scale, ox = s->props.x_offset, oy = s->props.y_offset;
    DidMatrix m{k, 0, 0, k, ox, oy};
    DidMatrix inv{1, 0, 0, 1, 0, 0};
    if (std::fabs(k * k) >= 1e-7f)
        inv = DidMatrix{1 / k, 0, 0, 1 / k, -ox / k, -oy / k};
    DID_SetTransform(dev, &m, &inv, 1);
}

static void apply_sheet_colour(DidDevice *dev, NiWindow *w, NiSheet *s)
{
    // On the window's target sheet a non-native target colour replaces the sheet's own colour.
    // When no override applies the device override is cleared, so one sheet's colour never carries
    // over to the next, and ni_draw.sheet_colour records which case holds.
    const char *name = s->props.color;
    if (s == w->target_sheet && !is_native(w->props.target_color))
        name = w->props.target_color;
    DidNamedColor *c = nullptr;
    if (!is_native(name) && w->colors && DID_FindColorByName(w->colors, name, &c) && c) {
        int32_t rgb[3] = {c->red, c->green, c->blue};
        DID_SetColorOverride(dev, 16, rgb);
        ni_draw.sheet_colour = 1;
    } else {
        DID_SetColorOverride(dev, 0, nullptr);
        ni_draw.sheet_colour = 0;
    }
}

int NI_PrepareDraw(DidDevice *dev, NI_Handle h, int draw_mode, const float *c1, const float *c2,
                   uint32_t options)
{
    // Returns 1 when the handle resolves to no window or the view fails. A handle with no sheet
    // gets only the view. Clip corners come in window coordinates and are taken back through the
    // sheet transform: with scale 2 and offset (10, 0), c1 = (20, 4) becomes (5, 2). The min/max
    // calls let the corners arrive in any order.
    NiWindow *w;
    NiSheet *s;
    ni_resolve(h, &w, &s);
    if (!w)
        return 1;
    if (apply_window_view(dev, w, draw_mode, options))
        return 1;
    if (!s)
        return 0;
    apply_sheet_transform(dev, s);
    if (c1 && c2 && (options & NI_DRAW_CLIP)) {
        float k = s->props.scale;
        float x1 = (c1[0] - s->props.x_offset) / k, y1 = (c1[1] - s->props.y_offset) / k;
        float x2 = (c2[0] - s->props.x_offset) / k, y2 = (c2[1] - s->props.y_offset) / k;
        DID_SetClipRect(dev, std::fmin(x1, x2), std::fmin(y1, y2), std::fmax(x1, x2),
                        std::fmax(y1, y2));
    }
    apply_sheet_colour(dev, w, s);
    return 0;
}

int NI_PrepareDevice(DidDevice *dev, NI_Handle h)
{
    // Clears the error first. A null device counts as success with nothing done. The options pass
    // every bit, the clip bit included, but there are no corners, so no clip rectangle is set.
    ni_ok();
    if (!dev)
        return 0;
    NiWindow *w;
    NiSheet *s;
    ni_resolve(h, &w, &s);
    if (!w)
        return ni_fail(NI_E_BAD_HANDLE);
    return NI_PrepareDraw(dev, h, 0, nullptr, nullptr, 0xFFFFFFFFu);
}

int NI_EndDraw(DidDevice *dev)
{
    if (!dev)
        return ni_fail(NI_E_NULL_ARG);
    // Drops the sheet transform so that device drawing after the model draw is not scaled or
    // offset by the last sheet.
    identity_transform(dev);
    return 0;
}

// ---- Selection outline ------------------------------------------------------------------------

enum { NI_OUTLINE_MAX_POINTS = 1000 };

int NI_SelectionOutline(DidDevice *dev, NiObject *o, DidNamedColor *colour)
{
    // Collects the points whose flag bit 1 is set from the object's own point list, up to 1000 of
    // them. A polygon contributes sides + 1 vertices. Other kinds contribute nothing and return 1,
    // as does a list with no marked points; otherwise the device's result is returned.
    const QlPoint *pts = nullptr;
    int n = 0;
    switch (o->kind) {
    case NI_KIND_POLYLINE:
        pts = o->body.polyline.body.points;
        n = o->body.polyline.body.count;
        break;
    case NI_KIND_POLYGON:
        pts = o->body.polygon.body.vertices;
        n = o->body.polygon.body.vertices ? o->body.polygon.body.sides + 1 : 0;
        break;
    case NI_KIND_POLYMARKER:
        if (o->body.marker) {
            pts = o->body.marker->body.points;
            n = o->body.marker->body.count;
        }
        break;
    case NI_KIND_CALLOUT:
        if (o->body.callout) {
            pts = o->body.callout->body.leader.points;
            n = o->body.callout->body.leader.count;
        }
        break;
    default:
        break;
    }
    // Static storage, so the buffer is shared by every call. The temporary record only borrows it
    // for the one DID_DrawAreaObject call.
    static QlPoint marked[NI_OUTLINE_MAX_POINTS];
    int m = 0;
    for (int i = 0; pts && i < n && m < NI_OUTLINE_MAX_POINTS; i++)
        if (pts[i].flag & 1)
            marked[m++] = pts[i];
    if (m == 0)
        return 1;
    QlPolyline r{};
    r.body.count = m;
    r.body.points = marked;
    r.line.line_type = 1;
    r.line.width = 0;
    r.line.color = colour;
    r.fill.interior_style = 0;
    r.fill.edge_visible = 1;
    // The extent covers only the marked points, not the whole object.
    QL_PointsBox(m, marked, &r.box.xmin, &r.box.xmax);
    return DID_DrawAreaObject(dev, &r, 1, 3, 1, 0);
}

// ---- Walks -------------------------------------------------------------------------------

struct Walk {
    // Built once per entry point and passed unchanged through every nested sheet, group and symbol
    // walk.
    DidDevice    *dev;
    NiPollFn      poll;
    void         *poll_arg;
    uint32_t      options;
    NiDrawFilter  filter;
    void         *filter_arg;
    NiDrawHook    hook;
    int           selection_mode;
    int           attribute_mode;   // handed to every object: 0 in draw mode 1, else 1
};

// Polls before the first object and every period-th after it; true: stop.
struct Poller {
    NiWindow *w;
    NiPollFn  poll;
    void     *arg;
    int       counter = 0;

    // The counter counts calls, not objects drawn. With a period of 3, calls 0, 3, 6 and so on
    // poll. A window without a positive period polls before every object. Only a return value of
    // exactly 1 from the callback stops the walk.
    bool stop()
    {
        if (!poll)
            return false;
        int period = w && w->poll_period >= 1 ? w->poll_period : 1;
        bool due = counter % period == 0;
        counter++;
        return due && poll(arg) == 1;
    }
};

// Declared ahead because draw_member and draw_symbol_members both recurse into nested instances.
static int draw_symbol_instance(const Walk &k, NiObject *inst);

static int draw_member(const Walk &k, NiObject *o, DidNamedColor *sel, NiObject *instance,
                       bool outline_symbols)
{
    // A symbol instance is outlined only after it has drawn completely and only in selection mode
    // 0. In the other modes its members carry the selected mark themselves.
    if (o->kind == NI_KIND_SYMBOL) {
        int r = draw_symbol_instance(k, o);
        if (r == NI_DRAW_DONE && outline_symbols && (o->state & NI_STATE_SELECTED) &&
            k.selection_mode == 0)
            NI_SelectionOutline(k.dev, o, sel);
        return r;
    }
    // Hotspots are skipped but count as drawn, so they never turn a walk into a failure.
    if (o->kind == NI_KIND_HOTSPOT)
        return NI_DRAW_DONE;
    return NI_DrawPrimitive(k.dev, o, k.attribute_mode, k.poll, k.poll_arg, k.options, k.filter,
                            k.filter_arg, k.hook, sel, k.selection_mode, instance);
}

static int draw_sheet(const Walk &k, NiSheet *s, int view_ready, int draw_mode)
{
    // An invisible or hidden sheet returns done without preparing the device.
    if (!s->props.visible || (s->state & NI_STATE_HIDDEN))
        return NI_DRAW_DONE;
    NiWindow *w = s->window;
    if (!view_ready && NI_PrepareDraw(k.dev, s, draw_mode, nullptr, nullptr, k.options))
        return NI_DRAW_FAILED;
    // A stale extent cannot be trusted for culling, so the visibility test runs only on a current
    // extent.
    if (!(s->state & NI_STATE_EXTENT_STALE) && !box_visible(k.dev, s->extent))
        return NI_DRAW_DONE;
    DidNamedColor *sel = selection_colour(w);
    DidNamedColor *bg = background_entry(k.dev, w);
    // A placeholder sheet draws only its frame, and no objects.
    if (s->props.placeholder)
        return NI_DrawSheetFrame(k.dev, w, s, bg, 1);
    Poller p{w, k.poll, k.poll_arg};
    int r = NI_DRAW_DONE;
    for (NiObject *o = s->objects.first; o; o = o->next) {
        if (p.stop())
            return NI_DRAW_STOPPED;
        r = draw_member(k, o, sel, nullptr, true);
        if (r == NI_DRAW_STOPPED)
            return r;
    }
    // r holds the result of the last drawn object, which decides between done and failed.
    return r == NI_DRAW_DONE ? NI_DRAW_DONE : NI_DRAW_FAILED;
}

static int draw_window(const Walk &k, NiWindow *w, int view_ready, int draw_mode)
{
    // An empty or hidden window succeeds without preparing the device.
    if (!w->sheets.first || (w->state & NI_STATE_HIDDEN))
        return NI_DRAW_DONE;
    if (!view_ready && NI_PrepareDraw(k.dev, w, draw_mode, nullptr, nullptr, k.options))
        return NI_DRAW_FAILED;
    int result = NI_DRAW_DONE;
    for (NiSheet *s = w->sheets.first; s; s = s->next) {
        // Each sheet prepares its own transform and colour (view_ready 0). A failing sheet does
        // not stop the later ones but makes the window's result failed; a stop ends the walk at
        // once.
        int r = draw_sheet(k, s, 0, draw_mode);
        if (r == NI_DRAW_STOPPED)
            return NI_DRAW_STOPPED;
        if (r == NI_DRAW_FAILED)
            result = NI_DRAW_FAILED;
    }
    return result;
}

static int draw_group(const Walk &k, NiGroup *g, int draw_mode)
{
    if (NI_PrepareDraw(k.dev, g, draw_mode, nullptr, nullptr, k.options))
        return NI_DRAW_FAILED;
    // A group keeps no member list, so its sheet's objects are scanned for this group's field. A
    // group without a sheet draws nothing after preparing. Symbol outlines are left out here
    // (false).
    NiSheet *s = g->sheet;
    NiWindow *w = s ? s->window : nullptr;
    DidNamedColor *sel = selection_colour(w);
    Poller p{w, k.poll, k.poll_arg};
    int r = NI_DRAW_DONE;
    // The members: the objects of the group's sheet whose group is this group.
    for (NiObject *o = s ? s->objects.first : nullptr; o; o = o->next) {
        if (o->kind == NI_KIND_HOTSPOT || NI_GetObjectGroupField(o) != g)
            continue;
        if (p.stop())
            return NI_DRAW_STOPPED;
        r = draw_member(k, o, sel, nullptr, false);
        if (r == NI_DRAW_STOPPED)
            return r;
    }
    return r == NI_DRAW_DONE ? NI_DRAW_DONE : NI_DRAW_FAILED;
}

static int draw_symbol_members(const Walk &k, NiObject *inst, NiSheet *def)
{
    QlSymbolInstance &si = inst->body.symbol;
    NiWindow *own = nullptr;
    NiSheet *own_sheet = nullptr;
    ni_resolve(inst, &own, &own_sheet);
    DidNamedColor *sel = selection_colour(own);
    // The instance extent is drawn first, only when the device asks for boxes, and before
    // NI_ApplySymbolTransform replaces the sheet transform.
    if (k.dev->box_visible)
        DID_DrawObjectExtent(k.dev, &si.box);
    if (NI_ApplySymbolTransform(k.dev, inst))
        return NI_DRAW_FAILED;
    if (def->props.placeholder)
        return NI_DrawSheetFrame(k.dev, def->window, def, background_entry(k.dev, def->window), 1);
    // Every member takes the instance's selected mark only when the selection mode is nonzero, and
    // is cleared of its own mark otherwise.
    bool selected = (inst->state & NI_STATE_SELECTED) && k.selection_mode != 0;
    Poller p{def->window, k.poll, k.poll_arg};
    int r = NI_DRAW_DONE;
    for (NiObject *o = def->objects.first; o; o = o->next) {
        if (o->kind == NI_KIND_HOTSPOT)
            continue;
        if (p.stop()) {
            r = NI_DRAW_STOPPED;
            break;
        }
        // The member's state, group field and the symbol colour are changed only for this one
        // draw. All three are restored below even after a stop, so the definition sheet is left as
        // it was.
        uint32_t saved_state = o->state;
        NiGroup *saved_group = NI_GetObjectGroupField(o);
        if (selected)
            o->state |= NI_STATE_SELECTED;
        else
            o->state &= ~NI_STATE_SELECTED;
        ni_draw.symbol_colour = si.attr.color;
        NI_SetObjectGroupField(o, si.group);
        if (o->kind == NI_KIND_SYMBOL)
            r = draw_symbol_instance(k, o);
        else
            r = NI_DrawPrimitive(k.dev, o, k.attribute_mode, k.poll, k.poll_arg, k.options,
                                 k.filter, k.filter_arg, k.hook, sel, k.selection_mode, inst);
        ni_draw.symbol_colour = nullptr;
        NI_SetObjectGroupField(o, saved_group);
        o->state = saved_state;
        if (r == NI_DRAW_STOPPED)
            break;
    }
    // Puts back the owning sheet's transform, replaced by the symbol transform, so that the
    // objects after the instance draw in sheet coordinates.
    if (own_sheet)
        apply_sheet_transform(k.dev, own_sheet);
    if (r == NI_DRAW_STOPPED)
        return r;
    return r == NI_DRAW_DONE ? NI_DRAW_DONE : NI_DRAW_FAILED;
}

// The box in the coordinates of the device's clip rectangles: inside another
// instance the device maps the definition's coordinates, so the box goes
// through that map and back through the view alone.
static QlBox clip_space_box(DidDevice *dev, const QlBox &b)
{
    // At the top level the box is already in clip coordinates and is returned unchanged.
    if (!ni_draw.inside_symbol)
        return b;
    DidPoint c[4] = {{b.xmin, b.ymin}, {b.xmax, b.ymin}, {b.xmax, b.ymax}, {b.xmin, b.ymax}};
    DID_WorldPointsToDevice(dev, c, 4);
    DID_DevicePointsToWorld(dev, c, 4);
    QlBox out{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const DidPoint &p : c) {
        out.xmin = std::fmin(out.xmin, p.x);
        out.ymin = std::fmin(out.ymin, p.y);
        out.xmax = std::fmax(out.xmax, p.x);
        out.ymax = std::fmax(out.ymax, p.y);
    }
    return out;
}

static int draw_symbol_instance(const Walk &k, NiObject *inst)
{
    DidDevice *dev = k.dev;
    // Returns done without drawing when the definition is missing or hidden, the box is off the
    // device, or the visibility is 1. A definition without a window is a failure.
    if (!dev || !inst || inst->kind != NI_KIND_SYMBOL)
        return NI_DRAW_FAILED;
    QlSymbolInstance &si = inst->body.symbol;
    NiSheet *def = si.body.symbol;
    if (!def || !def->props.visible || (def->state & NI_STATE_HIDDEN))
        return NI_DRAW_DONE;
    if (!box_visible(dev, clip_space_box(dev, si.box)))
        return NI_DRAW_DONE;
    if (si.attr.visibility == 1)
        return NI_DRAW_DONE;
    if (!def->window)
        return NI_DRAW_FAILED;
    // Saving the previous flag lets nested instances work: an inner instance puts back 1, and only
    // the outermost puts back 0.
    int was_inside = ni_draw.inside_symbol;
    ni_draw.inside_symbol = 1;
    DID_SetTextTransformOverride(si.body.up_x, si.body.up_y, si.body.base_x, si.body.base_y, 1);
    int r = draw_symbol_members(k, inst, def);
    DID_SetTextTransformOverride(0, 0, 0, 0, 0);
    ni_draw.inside_symbol = was_inside;
    return r;
}

int NI_DrawSymbolInstance(DidDevice *dev, NiObject *inst, NiPollFn poll, void *poll_arg,
                          uint32_t options, NiDrawFilter filter, void *filter_arg,
                          NiDrawHook hook, int selection_mode)
{
    // Drawn in attribute mode 1 whatever draw mode is in use.
    Walk k{dev, poll, poll_arg, options, filter, filter_arg, hook, selection_mode, 1};
    return draw_symbol_instance(k, inst);
}

// ---- Entry points ------------------------------------------------------------------------

int NI_DrawDispatch(DidDevice *dev, NI_Handle h, int draw_mode, int view_ready, const float *c1,
                    const float *c2, NiPollFn poll, void *poll_arg, uint32_t options,
                    NiDrawFilter filter, void *filter_arg, NiDrawHook hook)
{
    if (!dev || !h)
        return NI_DRAW_FAILED;
    // attribute_mode is 0 only for draw mode 1. The selection display mode is read once per
    // dispatch.
    Walk k{dev,  poll, poll_arg, options, filter, filter_arg, hook, NI_SelectionDisplayMode(),
           draw_mode != 1};
    uint32_t kind = ni_kind(h);
    int r;
    switch (kind) {
    case NI_KIND_WINDOW:
        // The window, sheet and group branches end with the identity transform; the symbol and
        // primitive branches leave the device transform as drawn.
        r = draw_window(k, (NiWindow *)h, view_ready, draw_mode);
        identity_transform(dev);
        return r;
    case NI_KIND_SHEET:
        r = draw_sheet(k, (NiSheet *)h, view_ready, draw_mode);
        identity_transform(dev);
        return r;
    case NI_KIND_GROUP:
        r = draw_group(k, (NiGroup *)h, draw_mode);
        identity_transform(dev);
        return r;
    case NI_KIND_SYMBOL: {
        NiObject *o = (NiObject *)h;
        r = draw_symbol_instance(k, o);
        NiWindow *w;
        NiSheet *s;
        ni_resolve(h, &w, &s);
        if (r == NI_DRAW_DONE && (o->state & NI_STATE_SELECTED) && k.selection_mode == 0)
            NI_SelectionOutline(dev, o, selection_colour(w));
        return r;
    }
    default:
        if (!NI_IsGraphicKind(kind))
            return NI_DRAW_FAILED;
        // Only a single primitive passes the corners to NI_PrepareDraw, so only this branch clips
        // to them. The containers prepare without corners.
        if (!view_ready && NI_PrepareDraw(dev, h, draw_mode, c1, c2, options))
            return NI_DRAW_FAILED;
        NiWindow *w;
        NiSheet *s;
        ni_resolve(h, &w, &s);
        return NI_DrawPrimitive(dev, (NiObject *)h, draw_mode != 1, poll, poll_arg, options,
                                filter, filter_arg, hook, selection_colour(w), k.selection_mode,
                                nullptr);
    }
}

static int window_of(NI_Handle h, NiWindow **w)
{
    NiSheet *s;
    ni_resolve(h, w, &s);
    // Sets the bad-handle error when the handle reaches no window.
    if (!*w)
        return ni_fail(NI_E_BAD_HANDLE);
    return 0;
}

int NI_DrawObject(DidDevice *dev, NI_Handle h, int draw_mode, int view_ready, int flush,
                  NiDrawHook hook, int offscreen)
{
    ni_ok();
    // figure_head is cleared on every entry, including the null-device early return.
    ni_draw.figure_head = nullptr;
    if (!dev)
        return 0;
    NiWindow *w;
    if (!h || window_of(h, &w))
        return ni_fail(NI_E_BAD_HANDLE);
    DidNativeId saved = 0;
    int saved_kind = 0;
    // In offscreen mode the view is prepared before the drawable is swapped. The current drawable
    // is saved, drawing goes to the backing store without the hook, and afterwards the drawable is
    // restored and the store is copied back.
    if (offscreen == 1) {
        if (!view_ready) {
            if (NI_PrepareDraw(dev, h, draw_mode, nullptr, nullptr, 0xFFFFFFFFu))
                return 1;
            view_ready = 1;
        }
        if (!DID_GetDrawable(dev, &saved, &saved_kind))
            return 1;
        DID_BeginBackingStore(dev, 0);
        hook = nullptr;
    }
    // The dispatch result is ignored, so this returns 0 once the handle resolves, even when
    // drawing failed.
    NI_DrawDispatch(dev, h, draw_mode, view_ready, nullptr, nullptr, w->poll, w->poll_arg,
                    0xFFFFFFFFu, nullptr, nullptr, hook);
    if (flush)
        DID_Flush(dev);
    if (offscreen == 1) {
        DID_SetDrawable(dev, saved, saved_kind);
        DID_BlitBackingStore(dev, -1, -1);
    }
    return 0;
}

int NI_DrawSheetRange(DidDevice *dev, NiSheet *s, NiObject *first, NiObject *last)
{
    ni_ok();
    ni_draw.figure_head = nullptr;
    if (!dev)
        return 0;
    if (!s)
        return ni_fail(NI_E_NULL_ARG);
    if (ni_kind(s) != NI_KIND_SHEET || !s->window ||
        (first && !NI_IsGraphicKind(first->kind)) || (last && !NI_IsGraphicKind(last->kind)))
        return ni_fail(NI_E_BAD_HANDLE);
    // Draws first through last inclusive, in list order. A null first starts at the head and a
    // null last runs to the end. If last comes before first, drawing runs from first to the end;
    // if first is not in the sheet, nothing is drawn.
    bool on = first == nullptr;
    for (NiObject *o = s->objects.first; o; o = o->next) {
        if (o == first)
            on = true;
        if (on && o->kind != NI_KIND_HOTSPOT) {
            // Each object is dispatched on its own with view_ready 0, so the device is prepared
            // for every object, and the device is flushed after each one.
            NI_DrawDispatch(dev, o, 0, 0, nullptr, nullptr, s->window->poll, s->window->poll_arg,
                            0xFFFFFFFFu, nullptr, nullptr, nullptr);
            DID_Flush(dev);
        }
        if (o == last)
            on = false;
    }
    return 0;
}

int NI_DrawRegion(DidDevice *dev, NI_Handle h, int draw_mode, int view_ready, const float *c1,
                  const float *c2, NiDrawHook hook, int offscreen)
{
    ni_ok();
    ni_draw.figure_head = nullptr;
    if (!dev || !c1 || !c2)
        return 0;
    NiWindow *w;
    if (!h || window_of(h, &w))
        return ni_fail(NI_E_BAD_HANDLE);
    DidPoint k1, k2;
    // The device's clip rectangle is saved so it can be restored after the region draw and the
    // blit change it.
    bool have_clip = DID_GetClipRect(dev, &k1, &k2) != 0;
    DidNativeId saved = 0;
    int saved_kind = 0;
    if (offscreen == 1) {
        if (!DID_GetDrawable(dev, &saved, &saved_kind))
            return 1;
        DID_BeginBackingStore(dev, 0);
        hook = nullptr;
    }
    int r = NI_DrawDispatch(dev, h, draw_mode, view_ready, c1, c2, w->poll, w->poll_arg,
                            0xFFFFFFFFu, nullptr, nullptr, hook);
    DID_Flush(dev);
    if (offscreen == 1) {
        DID_SetDrawable(dev, saved, saved_kind);
        // Before the blit the clip is narrowed to the region's corners, so only that area is
        // copied back. NI_DrawObject blits with −1, −1 instead.
        DID_SetClipRect(dev, std::fmin(c1[0], c2[0]), std::fmin(c1[1], c2[1]),
                        std::fmax(c1[0], c2[0]), std::fmax(c1[1], c2[1]));
        DID_BlitBackingStore(dev, 0, 0);
    }
    if (have_clip)
        DID_SetClipRect(dev, k1.x, k1.y, k2.x, k2.y);
    return r;
}

int NI_DrawWithOptions(DidDevice *dev, NI_Handle h, int draw_mode, int view_ready,
                       const float *c1, const float *c2, uint32_t options, NiDrawHook hook)
{
    ni_ok();
    ni_draw.figure_head = nullptr;
    if (!dev)
        return 0;
    NiWindow *w;
    if (!h || window_of(h, &w))
        return ni_fail(NI_E_BAD_HANDLE);
    DidPoint k1, k2;
    // The clip is saved only when the clip option is set, since only then can NI_PrepareDraw
    // change it.
    bool have_clip = (options & NI_DRAW_CLIP) && DID_GetClipRect(dev, &k1, &k2);
    int r = NI_DrawDispatch(dev, h, draw_mode, view_ready, c1, c2, w->poll, w->poll_arg, options,
                            nullptr, nullptr, hook);
    DID_Flush(dev);
    if (have_clip)
        DID_SetClipRect(dev, k1.x, k1.y, k2.x, k2.y);
    return r;
}

// ---- Small state -------------------------------------------------------------------------

int NI_GetFlashPending() { return ni_draw.flash_pending; }
int NI_SetFlashPending(int value)
{
    // Stores the value as given; only text_halos is normalised to 0 or 1.
    ni_draw.flash_pending = value;
    return 0;
}
int NI_SetTextHalos(int on)
{
    ni_draw.text_halos = on ? 1 : 0;
    return 0;
}
int NI_GetTextHalos() { return ni_draw.text_halos; }
int NI_SetHaloMargin(int mode, float margin)
{
    ni_draw.halo_mode = mode;
    ni_draw.halo_margin = margin;
    return 0;
}
int NI_GetHaloMargin(int *mode, float *margin)
{
    // Null out parameters are skipped, not reported.
    if (mode)
        *mode = ni_draw.halo_mode;
    if (margin)
        *margin = ni_draw.halo_margin;
    return 0;
}

static uint32_t *state_word(NI_Handle h)
{
    // A hotspot's flags live in its embedded object. Kinds other than these and the graphic kinds
    // give null, and the callers then return 1 without setting an error.
    uint32_t k = ni_kind(h);
    switch (k) {
    case NI_KIND_WINDOW:  return &((NiWindow *)h)->state;
    case NI_KIND_SHEET:   return &((NiSheet *)h)->state;
    case NI_KIND_HOTSPOT: return &((NiHotspot *)h)->obj.state;
    case NI_KIND_LINK:    return &((NiLink *)h)->state;
    default:
        return NI_IsGraphicKind(k) ? &((NiObject *)h)->state : nullptr;
    }
}

int NI_TestStateFlag(NI_Handle h, uint32_t bit, int *flag)
{
    ni_ok();
    // The flag is cleared before the checks, so a caller reads 0 after any failure.
    if (flag)
        *flag = 0;
    if (!h || !flag)
        return ni_fail(NI_E_NULL_ARG);
    uint32_t *s = state_word(h);
    if (!s)
        return 1;
    *flag = (*s & bit) ? 1 : 0;
    return 0;
}

int NI_ChangeStateFlag(NI_Handle h, uint32_t bit, int on)
{
    ni_ok();
    if (!h)
        return ni_fail(NI_E_NULL_ARG);
    uint32_t *s = state_word(h);
    if (!s)
        return 1;
    // Sets or clears every bit in the mask at once.
    if (on)
        *s |= bit;
    else
        *s &= ~bit;
    return 0;
}

// Thin wrappers; each keeps the error and return rules of the test or change operation above.
int NI_IsSavePending(NI_Handle h, int *flag) { return NI_TestStateFlag(h, NI_STATE_SAVE_PENDING, flag); }
int NI_SetSavePending(NI_Handle h, int on) { return NI_ChangeStateFlag(h, NI_STATE_SAVE_PENDING, on); }
int NI_SetWindowHidden(NiWindow *w, int on) { return NI_ChangeStateFlag(w, NI_STATE_HIDDEN, on); }
int NI_SetViewStale(NiWindow *w, int on) { return NI_ChangeStateFlag(w, NI_STATE_VIEW_STALE, on); }

// Drawing only the objects whose device region holds a point list needs the
// region operations, which are not built yet: "not available".
int NI_DrawContaining(DidDevice *dev, NI_Handle, int, int, uint32_t, const void *, NiDrawHook)
{
    // With a device this always fails with the not-found error; a null device returns success.
    ni_ok();
    if (!dev)
        return 0;
    return ni_fail(NI_E_NOT_FOUND);
}
