// Rendering one graphic object: decides whether it is drawn (hidden flag,
// visibility box, filter, flash state), picks the colour override that wins
// (selection, group, flash, symbol; the sheet's is set by the walk), and
// draws the kind with what the model owns around it: two-colour dashes,
// hatch lines, compound figures, callouts, text halos and line-end symbols.
// Everything the renderer changes on a record for one drawing is put back.
#include "ni_draw.h"
#include "ni_int.h"
#include "did_text.h"
#include "geo.h"
#include "ngk_import.h"
#include "ql_object.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Fallback selection colour, used by NI_DrawPrimitive when the caller passes no selection colour.
static DidNamedColor builtin_red = {"red", 255, 0, 0};

// Looks a colour up by name in the sheet's colour table. Returns null when the name, sheet or
// table is missing or the lookup fails, so callers just skip that override.
static DidNamedColor *find_colour(NiSheet *s, const char *name)
{
    DidNamedColor *c = nullptr;
    if (!name || !s || !s->colors || !DID_FindColorByName(s->colors, name, &c))
        return nullptr;
    return c;
}

// Sets the device colour override from a named colour's RGB. The mode is passed through as given:
// this file uses 2 for background colours, 4 for selection, 8 for a group colour, 32 for a flash
// colour and 64 for a symbol colour.
static void set_override(DidDevice *dev, int mode, const DidNamedColor *c)
{
    int32_t rgb[3] = {c->red, c->green, c->blue};
    DID_SetColorOverride(dev, mode, rgb);
}

// Line attributes of the kinds that have them. A callout with a null body gives null, as does
// every other kind, so callers check before use.
static QlLineProps *line_props(NiObject *o)
{
    switch (o->kind) {
    case NI_KIND_ARC:      return &o->body.arc.line;
    case NI_KIND_POLYLINE: return &o->body.polyline.line;
    case NI_KIND_POLYGON:  return &o->body.polygon.line;
    case NI_KIND_BEZIER:   return &o->body.bezier.line;
    case NI_KIND_CALLOUT:  return o->body.callout ? &o->body.callout->line : nullptr;
    default:               return nullptr;
    }
}

// Fill attributes exist only for the four line kinds; callouts and all other kinds give null.
static QlFillProps *fill_props(NiObject *o)
{
    switch (o->kind) {
    case NI_KIND_ARC:      return &o->body.arc.fill;
    case NI_KIND_POLYLINE: return &o->body.polyline.fill;
    case NI_KIND_POLYGON:  return &o->body.polygon.fill;
    case NI_KIND_BEZIER:   return &o->body.bezier.fill;
    default:               return nullptr;
    }
}

// Maps an object kind to its bit in the caller's options mask. Kinds not listed give 0, so the
// options test in NI_DrawPrimitive skips them.
static uint32_t kind_bit(uint32_t kind)
{
    switch (kind) {
    case NI_KIND_ARC:        return NI_DRAW_ARC;
    case NI_KIND_CELLARRAY:  return NI_DRAW_CELLARRAY;
    case NI_KIND_TILEARRAY:  return NI_DRAW_TILEARRAY;
    case NI_KIND_CALLOUT:    return NI_DRAW_CALLOUT;
    case NI_KIND_TEXT:       return NI_DRAW_TEXT;
    case NI_KIND_POLYGON:    return NI_DRAW_POLYGON;
    case NI_KIND_POLYLINE:   return NI_DRAW_POLYLINE;
    case NI_KIND_POLYMARKER: return NI_DRAW_POLYMARKER;
    case NI_KIND_BEZIER:     return NI_DRAW_BEZIER;
    default:                 return 0;
    }
}

// ---- Decorations ----------------------------------------------------------------------------

int NI_GetDecoration(NiObject *o, NiSheet **decoration)
{
    if (decoration)
        *decoration = nullptr;
    if (!o)
        return 0;
    // Polygons never carry decorations, and positions 0 and 4 mean none. Bit 1 of the position is
    // the start end and bit 2 the end, as read in NI_BuildDecorations.
    QlLineProps *l = line_props(o);
    if (!l || o->kind == NI_KIND_POLYGON || !l->decoration || !l->decoration_pos ||
        l->decoration_pos == 4)
        return 0;
    // A closed polyline, where the first point equals the last, has no free ends, and neither does
    // one with fewer than two points. An arc whose start and end points coincide gets no
    // decoration either.
    if (o->kind == NI_KIND_POLYLINE) {
        const QlPolylineBody &b = o->body.polyline.body;
        if (b.count < 2 || (b.points[0].x == b.points[b.count - 1].x &&
                            b.points[0].y == b.points[b.count - 1].y))
            return 0;
    } else if (o->kind == NI_KIND_ARC) {
        const QlArcBody &b = o->body.arc.body;
        if (b.sx == b.ex && b.sy == b.ey)
            return 0;
    }
    // The output is set only after every check passes, so on a 0 result it stays null.
    if (decoration)
        *decoration = l->decoration;
    return 1;
}

// Builds a symbol instance at (x, y) turned by angle radians. The base vector is (cos, sin) and
// the up vector is that turned a quarter turn: angle 0 gives base (1,0) and up (0,1). Scale comes
// from the line's decoration scale and colour from the line colour, and the extent is computed
// before returning.
static QlSymbolInstance decoration_at(const QlLineProps &l, NiGroup *group, float x, float y,
                                      float angle)
{
    QlSymbolInstance r{};
    r.body.symbol = l.decoration;
    r.body.x = x;
    r.body.y = y;
    r.body.sx = r.body.sy = l.decoration_scale;
    float c = std::cos(angle), s = std::sin(angle);
    r.body.base_x = c;
    r.body.base_y = s;
    r.body.up_x = -s;
    r.body.up_y = c;
    r.attr.color = l.color;
    r.group = group;
    NI_UpdateSymbolExtent(&r);
    return r;
}

// Angles of the two ends of a point list; false when every point equals the end's.
static bool line_end_angles(const QlPoint *p, int n, float *start, float *end)
{
    // Skips points equal to the first, so a repeated start point does not give a zero-length
    // direction.
    int i = 1;
    while (i < n && p[i].x == p[0].x && p[i].y == p[0].y)
        i++;
    if (i >= n)
        return false;
    *start = std::atan2(p[0].y - p[i].y, p[0].x - p[i].x);
    // Does the same from the far end, walking back past copies of the last point. Example:
    // (0,0),(0,0),(10,0) gives i=2 and start=atan2(0,-10)=pi, pointing away from the line; then
    // j=1 and end=atan2(0,10)=0.
    int j = n - 2;
    while (j >= 0 && p[j].x == p[n - 1].x && p[j].y == p[n - 1].y)
        j--;
    *end = std::atan2(p[n - 1].y - p[j].y, p[n - 1].x - p[j].x);
    return true;
}

int NI_BuildDecorations(NiObject *o, QlSymbolInstance *start, QlSymbolInstance *end)
{
    // Both outputs are cleared first, so callers can test body.symbol to see which ends were
    // built.
    if (start)
        *start = QlSymbolInstance{};
    if (end)
        *end = QlSymbolInstance{};
    if (!start || !end || !NI_GetDecoration(o, nullptr))
        return 0;
    // line_props cannot give null here, because NI_GetDecoration only returns 1 after finding line
    // attributes.
    const QlLineProps &l = *line_props(o);
    NiGroup *group = NI_GetObjectGroupField(o);
    float x0, y0, x1, y1, a0, a1;
    switch (o->kind) {
    case NI_KIND_ARC: {
        const QlArcBody &b = o->body.arc.body;
        float t0, t1;
        // QL_EllipseArcAngles gives the angles of the start and end about the centre. Taking a
        // quarter turn (1.570795 radians) off the start and adding one to the end turns them into
        // tangent directions. The ellipse's rotation is then added back.
        QL_EllipseArcAngles(DidPoint{b.sx - b.cx, b.sy - b.cy}, DidPoint{b.ex - b.cx, b.ey - b.cy},
                            b.rotation, b.r1, b.r2, &t0, &t1);
        x0 = b.sx, y0 = b.sy, x1 = b.ex, y1 = b.ey;
        a0 = t0 - 1.570795f + b.rotation;
        a1 = t1 + 1.570795f + b.rotation;
        break;
    }
    case NI_KIND_BEZIER: {
        const QlBezierBody &b = o->body.bezier.body;
        if (!b.nodes || b.count < 1)
            return 0;
        const QlBezierNode &f = b.nodes[0], &e = b.nodes[b.count - 1];
        x0 = f.x, y0 = f.y, x1 = e.x, y1 = e.y;
        // Bezier end angles point from the control handle to the node, that is, away from the
        // curve at each end.
        a0 = std::atan2(f.y - f.out_y, f.x - f.out_x);
        a1 = std::atan2(e.y - e.in_y, e.x - e.in_x);
        break;
    }
    default: {
        // Callouts are decorated along their leader; a callout with a null body drops out at the
        // next check.
        const QlPolylineBody *b = o->kind == NI_KIND_CALLOUT
                                      ? (o->body.callout ? &o->body.callout->body.leader : nullptr)
                                      : &o->body.polyline.body;
        if (!b || !b->points || b->count < 2 || !line_end_angles(b->points, b->count, &a0, &a1))
            return 0;
        x0 = b->points[0].x, y0 = b->points[0].y;
        x1 = b->points[b->count - 1].x, y1 = b->points[b->count - 1].y;
        break;
    }
    }
    // Position 1 decorates only the start, 2 only the end and 3 both.
    if (l.decoration_pos & 1)
        *start = decoration_at(l, group, x0, y0, a0);
    if (l.decoration_pos & 2)
        *end = decoration_at(l, group, x1, y1, a1);
    // Returns 0 whether or not anything was built; the cleared outputs tell which ends exist.
    return 0;
}

// What the walk hands on to the symbols of line-end decorations.
struct DecorationWalk {
    NiPollFn     poll;
    void        *poll_arg;
    uint32_t     options;
    NiDrawFilter filter;
    void        *filter_arg;
    NiDrawHook   hook;
    int          selection_mode;
    NiObject    *instance;        // the symbol instance being drawn, or null
};

// Draws the decorations as temporary symbol instances of the object's sheet;
// 0 when one cannot be made.
static int draw_decorations(DidDevice *dev, NiObject *o, bool recoloured, const DecorationWalk &k)
{
    QlSymbolInstance ends[2];
    // An object with no decoration counts as success. Ends that were not built are skipped in the
    // loop by their null symbol.
    if (!NI_GetDecoration(o, nullptr) || NI_BuildDecorations(o, &ends[0], &ends[1]) != 0)
        return 1;
    NiSheet *s = ni_owner_sheet(o);
    if (!s || !ni_ctx)
        return 0;
    int r = 1;
    for (QlSymbolInstance &d : ends) {
        if (!d.body.symbol)
            continue;
        // Under an override, each decoration takes the override's colour if the window's colour
        // table has an entry with exactly that RGB, and null otherwise.
        if (recoloured) {
            int mode = 0;
            int32_t rgb[3] = {0, 0, 0};
            DID_GetColorOverride(dev, &mode, rgb);
            DidNamedColor *e = nullptr;
            NiColorTable *t = s->window ? s->window->colors : nullptr;
            d.attr.color = t && DID_FindColorByValue(t, rgb[0], rgb[1], rgb[2], &e) ? e : nullptr;
        }
        NiObject *tmp = nullptr;
        // A temporary symbol object is made from the instance, so the usual symbol drawing path
        // draws it with the caller's poll, filter, hook and selection mode. It is freed right
        // after drawing. A failed make returns 0 and leaves any remaining end undrawn.
        if (NI_MakeObject(ni_ctx->refpool, ni_ctx->objpool, s, NI_KIND_SYMBOL, &d, 1, &tmp) != 0) {
            r = 0;
            break;
        }
        tmp->owner = s;   // owned by the sheet, kept out of its list
        NI_DrawSymbolInstance(dev, tmp, k.poll, k.poll_arg, k.options, k.filter, k.filter_arg,
                              k.hook, k.selection_mode);
        NI_FreeObject(tmp);
    }
    if (k.instance) {   // back to the enclosing symbol's transform
        const QlSymbolBody &b = k.instance->body.symbol.body;
        NI_ApplySymbolTransform(dev, k.instance);
        DID_SetTextTransformOverride(b.up_x, b.up_y, b.base_x, b.base_y, 1);
    }
    return r;
}

// ---- Hatch lines -----------------------------------------------------------------------------

static float vdc_value(const CgmVdc &v, int vdc_type)
{
    // Reads a VDC value as real when the type is 1, otherwise as integer.
    return vdc_type == 1 ? (float)v.r : (float)v.i;
}

// Builds the hatch segments of a polyline from a CGM hatch style and caches them on r->hatch,
// reusing the cache while the outline is unchanged. Returns 0 on success or when nothing is to be
// drawn, 1 for bad arguments, and ni_fail's code when memory runs out.
int NI_BuildHatchLines(QlPolyline *r, const CgmHatchStyleArgs *def, int vdc_type, float scale)
{
    if (!r || !def || r->body.count < 3)
        return 1;
    QlHatchCache *c = r->hatch;
    int n = r->body.count;
    // The cached segments still fit only when the point count matches and every coordinate is
    // identical.
    if (c && c->outline_count == n) {
        bool same = true;
        for (int i = 0; same && i < n; i++)
            same = c->outline[2 * i] == r->body.points[i].x &&
                   c->outline[2 * i + 1] == r->body.points[i].y;
        if (same)
            return 0;
    }
    if (!c) {
        c = (QlHatchCache *)calloc(1, sizeof(QlHatchCache));
        if (!c)
            return ni_fail(NI_E_NO_MEMORY);
        r->hatch = c;
    }
    // Old segments are dropped and every field is reset before the cache is refilled.
    QL_FreeHatchCache(c, 0);
    *c = QlHatchCache{};
    c->outline = (float *)malloc(sizeof(float) * 2 * (size_t)n);
    if (!c->outline)
        return ni_fail(NI_E_NO_MEMORY);
    // This copy of the outline is what the next call compares against.
    for (int i = 0; i < n; i++) {
        c->outline[2 * i] = r->body.points[i].x;
        c->outline[2 * i + 1] = r->body.points[i].y;
    }
    c->outline_count = n;
    // A file may give any line count: more than 8 would run past the 16 slots.
    int lines = def->lines;
    if (lines < 0)
        lines = 0;
    if (lines > NI_HATCH_MAX_LINES)
        lines = NI_HATCH_MAX_LINES;
    // G is the sum of the gaps. The hatch line width is D/G scaled, or the polyline's own width
    // when the gaps sum to 0.
    float G = 0;
    for (int k = 0; k < lines; k++)
        G += (float)def->gaps[k];
    float D = vdc_value(def->duty_cycle, vdc_type);
    c->scale = G > 0 ? D / G * scale : r->line.width;
    // Style 1 draws a second set of lines along def->second as well as along def->first.
    int directions = def->style == 1 ? 2 : 1;
    // D scaled gives the repeat period. A zero, negative or NaN period gives no lines, so the
    // cache keeps only its outline and width.
    float period = D * scale;
    if (!(period > 0))
        return 0;
    DidPoint *outline = (DidPoint *)malloc(sizeof(DidPoint) * (size_t)n);
    if (!outline)
        return ni_fail(NI_E_NO_MEMORY);
    for (int d = 0; d < directions; d++) {
        const CgmPoint &dir = d ? def->second : def->first;
        // Turns the direction vector into an angle in degrees; 57.295776 is 180/pi.
        float angle = std::atan2(vdc_value(dir.y, vdc_type), vdc_value(dir.x, vdc_type)) *
                      57.295776f;
        float offset = 0;
        for (int k = 0; k < lines; k++) {
            if (k > 0 && G > 0)
                offset += (float)def->gaps[k - 1] / G * D * scale;
            // The outline is refilled before every GEO_HatchLines call.
            for (int i = 0; i < n; i++)
                outline[i] = DidPoint{r->body.points[i].x, r->body.points[i].y};
            DidPoint *segs = nullptr;
            int count = 0;
            // A failed or empty result leaves its slot empty, and drawing skips that slot.
            if (!GEO_HatchLines(outline, n, period, offset, angle, &segs, &count) || !segs)
                continue;
            // Direction 0 fills slots 0 to lines-1, and direction 1 fills lines to 2*lines-1.
            int slot = d * lines + k;
            c->segments[slot] = (float *)segs;     // x1, y1, x2, y2 per segment
            // GEO_HatchLines counts points, and every two points make one segment.
            c->counts[slot] = count / 2;
            c->line_types[slot] = (uint32_t)def->line_types[k];
        }
    }
    free(outline);
    return 0;
}

// Draws each cached segment as a two-point polyline with its slot's line type and the cache's
// width, interior style 0 and edges on. Returns 1 when there is no cache; otherwise it returns the
// result of the last segment drawn.
int NI_DrawHatchLines(DidDevice *dev, const QlPolyline *r, int attribute_mode)
{
    const QlHatchCache *c = r->hatch;
    int result = 1;
    if (!c)
        return result;
    for (int slot = 0; slot < NI_HATCH_SLOTS; slot++) {
        for (int i = 0; c->segments[slot] && i < c->counts[slot]; i++) {
            const float *s = c->segments[slot] + 4 * i;
            QlPoint pts[2] = {{s[0], s[1], 0}, {s[2], s[3], 0}};
            QlPolyline copy{};
            copy.line = r->line;
            copy.fill = r->fill;
            copy.group = r->group;
            copy.body.count = 2;
            copy.body.points = pts;
            copy.line.line_type = c->line_types[slot];
            copy.line.width = c->scale;
            copy.fill.edge_visible = 1;
            copy.fill.interior_style = 0;
            QL_PointsBox(2, pts, &copy.box.xmin, &copy.box.xmax);
            result = DID_DrawAreaObject(dev, &copy, 0, 3, attribute_mode, 0);
        }
    }
    return result;
}

// The hatch style definition of a negative hatch index, kept in the sheet's
// import record, with the record's VDC type and scaling factor.
static const CgmHatchStyleArgs *hatch_definition(NiSheet *s, int32_t index, int *vdc_type,
                                                 float *scale)
{
    // Only indices -1 to -32 are looked up: -1 maps to hatch_styles[0] and -32 to
    // hatch_styles[31]. An entry whose stored index differs gives null.
    const NgkImportRecord *r = s ? s->import_record : nullptr;
    if (!r || index >= 0 || index < -32)
        return nullptr;
    const CgmHatchStyleArgs *def = &r->attr.hatch_styles[-index - 1];
    if (def->index != index)
        return nullptr;
    *vdc_type = r->header.vdc_type;
    *scale = r->attr.metric_factor;
    return def;
}

// ---- Text ------------------------------------------------------------------------------------

static bool blank(const char16_t *s)
{
    // A null string, or one made only of spaces and newlines, counts as blank, so no halo box is
    // drawn for it.
    for (; s && *s; s++)
        if (*s != u' ' && *s != u'\n')
            return false;
    return true;
}

// Draws a text record, line by line when DID_SplitTextLines splits it. Returns 0 when everything
// drew, and 1 for empty text, a failed split or any failed line.
int NI_DrawText(DidDevice *dev, QlText *t, int attribute_mode, int halo, NiObject *o)
{
    (void)o;
    if (!t || !t->body.text || !t->body.text[0])
        return 1;
    NiExpandedText expanded(&t->body.text, t->group);
    QlText *lines = nullptr;
    int count = 0;
    // Inside a symbol no device is passed to the split.
    if (!DID_SplitTextLines(ni_draw.inside_symbol ? nullptr : dev, t, &lines, &count))
        return 1;
    // With halo 1, a box over the text's extent is filled and outlined in the window background
    // before the text is drawn. In halo mode 2 the box is grown by halo_margin on every side.
    // Without an owning window the colour is null.
    if (halo == 1 && !blank(t->body.text)) {
        QlBox b = t->box;
        if (ni_draw.halo_mode == 2)
            b = QlBox{b.xmin - ni_draw.halo_margin, b.ymin - ni_draw.halo_margin,
                      b.xmax + ni_draw.halo_margin, b.ymax + ni_draw.halo_margin};
        NiSheet *s = o ? ni_owner_sheet(o) : nullptr;
        NiWindow *w = s ? s->window : nullptr;
        DidNamedColor *bg = w ? w->props.background : nullptr;
        QlPoint pts[5] = {{b.xmin, b.ymin, 0}, {b.xmin, b.ymax, 0}, {b.xmax, b.ymax, 0},
                          {b.xmax, b.ymin, 0}, {b.xmin, b.ymin, 0}};
        QlPolyline box{};
        box.body.shape = 2;
        box.body.count = 5;
        box.body.points = pts;
        box.box = b;
        box.line.line_type = 1;
        box.line.color = bg;
        box.fill.interior_style = 2;
        box.fill.color = bg;
        DID_DrawAreaObject(dev, &box, 0, 3, attribute_mode, 0);
    }
    int ok = 1;
    // When the text was not split, it is drawn whole. Otherwise every line is tried even after one
    // fails, and then the lines are destroyed and freed.
    if (!lines) {
        ok = DID_DrawTextObject(dev, t, ni_draw.inside_symbol, 3, attribute_mode, 0);
    } else {
        for (int i = 0; i < count; i++)
            ok = DID_DrawTextObject(dev, &lines[i], ni_draw.inside_symbol, 3, attribute_mode, 0) &&
                 ok;
        for (int i = 0; i < count; i++)
            QL_DestroyText(&lines[i], 0);
        free(lines);
    }
    return ok ? 0 : 1;
}

// ---- Callouts --------------------------------------------------------------------------------

int NI_DrawCallout(DidDevice *dev, int recoloured, NiObject *o, int attribute_mode)
{
    (void)recoloured;
    // Draws the leader, an optional arrow head, the halos, then the label. Returns 1 when drawn or
    // empty, and 0 on failure or when there is no callout body.
    QlCallout *c = o ? o->body.callout : nullptr;
    if (!c)
        return 0;
    NiSheet *s = ni_owner_sheet(o);
    NiWindow *w = s ? s->window : nullptr;
    // center_text comes from the window, or 0 without one.
    NI_AttachCalloutText(c, w ? (int)w->props.center_text : 0);
    bool has_leader = c->body.leader.count >= 2 && c->body.leader.points;
    bool has_label = c->body.label.text && c->body.label.text[0];
    if (!has_leader && !has_label)
        return 1;
    QlPolyline leader{};
    if (has_leader) {
        leader.body = c->body.leader;
        leader.box = c->box;
        leader.line = c->line;
        leader.fill.interior_style = 0;
        leader.fill.edge_visible = 1;
    }
    QlText label{};
    if (has_label) {
        label.body = c->body.label;
        label.text = c->text;
    }
    NiExpandedText expanded(has_label ? &label.body.text : nullptr, c->group);
    if (has_label)
        QL_ComputeTextExtent(&label);
    // Arrow heads are drawn only when there is a leader, the window asks for arrows and no
    // line-end decoration takes their place.
    bool arrows = has_leader && w && w->props.arrows && !NI_GetDecoration(o, nullptr);
    QlPoint head[4] = {};
    float base[2] = {0, 0};
    QlPoint first = has_leader ? c->body.leader.points[0] : QlPoint{};
    // When the head is built, the leader's first point moves to the arrow base so the line stops
    // at the head. The original point, kept in first, is put back after drawing.
    if (arrows && NI_CalloutArrowHead(&c->body.leader, &label, head, base) == 0) {
        c->body.leader.points[0].x = base[0];
        c->body.leader.points[0].y = base[1];
    } else {
        arrows = false;
    }
    // Halos are drawn under override mode 2 in the window background, when there is one, and the
    // previous override is then restored.
    if (w && w->props.halos) {
        int mode = 0;
        int32_t rgb[3];
        DID_GetColorOverride(dev, &mode, rgb);
        if (w->props.background)
            set_override(dev, 2, w->props.background);
        if (has_leader) {
            QlPolyline halo{};
            if (NI_MakeHaloRecord(dev, s, w->props.background, &c->line, &leader, &halo) == 0) {
                DID_DrawAreaObject(dev, &halo, 0, 3, attribute_mode, 0);
                if (arrows) {
                    // The arrow's halo: the head with its base lengthened by half
                    // the halo's width at each end; the head itself keeps its size.
                    QlPoint wide[4];
                    memcpy(wide, head, sizeof wide);
                    if (NI_ExtendArrowBase(0, wide, &halo) == 0) {
                        // The halo's own points are swapped for the arrow's four only for this one
                        // draw. They are restored before the halo record is destroyed.
                        QlPoint *leader_points = halo.body.points;
                        int leader_count = halo.body.count;
                        halo.body.points = wide;
                        halo.body.count = 4;
                        QL_PolylineExtent(&halo);
                        DID_DrawAreaObject(dev, &halo, 0, 3, attribute_mode, 0);
                        halo.body.points = leader_points;
                        halo.body.count = leader_count;
                    }
                }
                QL_DestroyPolyline(&halo, 0);
            }
        }
        DID_SetColorOverride(dev, mode, rgb);
    }
    int r = 1;
    if (has_leader) {
        r = DID_DrawAreaObject(dev, &leader, 0, 3, attribute_mode, 0);
        if (r && arrows) {
            QlPolyline arrow{};
            // The arrow head is filled in the callout's line colour, and its points are freed
            // here.
            if (NI_MakeArrowRecord(head, c->line.color, &arrow) == 0) {
                r = DID_DrawAreaObject(dev, &arrow, 0, 3, attribute_mode, 0);
                free(arrow.body.points);
            }
        }
        // The leader's first point is restored whether the drawing worked or not.
        c->body.leader.points[0] = first;
        if (!r)
            return 0;
    }
    if (has_label) {
        label.body = c->body.label;
        int drew = NI_DrawText(dev, &label, attribute_mode, w ? (int)w->props.halos : 0, o) == 0;
        // A label that fails to draw does not fail a callout whose leader drew; without a leader,
        // the label's result decides.
        r = drew ? 1 : (has_leader ? r : 0);
    }
    return r;
}

// ---- Compound figures ------------------------------------------------------------------------

int NI_DrawFigure(DidDevice *dev, NiObject *o, int attribute_mode, int recoloured)
{
    // Members after the first are marked 2, so the walk goes back through prev to the figure's
    // first object.
    NiObject *head = o;
    while (head && head->figure_mark == 2)
        head = head->prev;
    // ni_draw.figure_head remembers the last figure drawn. Every later member of the same figure
    // returns here without drawing it again.
    if (!head || head == ni_draw.figure_head)
        return 1;
    ni_draw.figure_head = head;
    // Only arcs, polylines and beziers can head a figure; any other head is skipped and counted as
    // drawn.
    if (head->kind != NI_KIND_ARC && head->kind != NI_KIND_POLYLINE &&
        head->kind != NI_KIND_BEZIER)
        return 1;
    // Members are gathered from the head along next while they are marked 2, up to 4096 of them.
    NiObject *members[4096];
    int n = 0;
    members[n++] = head;
    for (NiObject *p = head->next; p && p->figure_mark == 2 && n < 4096; p = p->next)
        members[n++] = p;
    QlPolylineBody *outs = nullptr;
    int count = 0;
    if (NI_ObjectListOutlines(dev, members, n, &outs, &count, 0))
        return 0;
    int total = 0;
    for (int i = 0; i < count; i++)
        total += outs[i].count;
    // One slot more than the total leaves room for the closing point.
    QlPoint *pts = (QlPoint *)malloc(sizeof(QlPoint) * (size_t)(total + 1));
    if (!pts) {
        NI_FreeOutlines(outs, count);
        return 0;
    }
    int k = 0;
    for (int i = 0; i < count; i++)
        for (int j = 0; j < outs[i].count; j++)
            pts[k++] = outs[i].points[j];
    NI_FreeOutlines(outs, count);
    // Closes the figure when the joined outline ends away from where it began. Example: outlines
    // (0,0)-(5,0) and (5,0)-(5,5) join to 4 points, and (0,0) is appended as a fifth.
    if (k > 0 && (pts[0].x != pts[k - 1].x || pts[0].y != pts[k - 1].y))
        pts[k++] = pts[0];
    QlPolyline r{};
    r.body.count = k;
    r.body.points = pts;
    // The figure takes the head's line and fill. Interior style 7 becomes 2 when recoloured, as in
    // draw_lines.
    r.line = *line_props(head);
    r.fill = *fill_props(head);
    r.group = NI_GetObjectGroupField(head);
    if (recoloured && r.fill.interior_style == 7)
        r.fill.interior_style = 2;
    if (k > 0)
        QL_PointsBox(k, pts, &r.box.xmin, &r.box.xmax);
    // An empty figure counts as drawn.
    int ok = k > 0 ? DID_DrawAreaObject(dev, &r, 0, 3, attribute_mode, 0) : 1;
    free(pts);
    return ok;
}

// ---- Sheet frame -----------------------------------------------------------------------------

int NI_DrawSheetFrame(DidDevice *dev, NiWindow *w, NiSheet *s, DidNamedColor *bg,
                      int attribute_mode)
{
    // Draws the sheet's extent with both diagonals and the sheet's name centred on it; an empty
    // sheet draws nothing. Returns 0, or 1 when the default text cannot be made.
    if (!s || !s->objects.first)
        return 0;
    const QlBox &e = s->extent;
    // The first five points close the rectangle at (xmin,ymin). Then come the diagonal to
    // (xmax,ymax), the edge at ymax back to (xmin,ymax) and the other diagonal to (xmax,ymin).
    QlPoint pts[8] = {{e.xmin, e.ymin, 0}, {e.xmin, e.ymax, 0}, {e.xmax, e.ymax, 0},
                      {e.xmax, e.ymin, 0}, {e.xmin, e.ymin, 0}, {e.xmax, e.ymax, 0},
                      {e.xmin, e.ymax, 0}, {e.xmax, e.ymin, 0}};
    DidNamedColor *black = find_colour(s, "black");
    QlPolyline frame{};
    frame.body.count = 8;
    frame.body.points = pts;
    frame.box = e;
    frame.line.line_type = 1;
    frame.line.width = 1.0f;
    frame.line.color = black;
    frame.fill.interior_style = 0;
    frame.fill.edge_visible = 1;
    DID_DrawAreaObject(dev, &frame, 0, 3, attribute_mode, 0);

    QlText label{};
    if (ni_default_text(&label.text, s->colors))
        return 1;
    label.text.color = black;
    // The label is 10 device units high, converted to sheet units. A failed conversion or a
    // non-positive result falls back to 10 sheet units.
    float h = 10;
    if (NI_DeviceToSheetLength(s, &h, 10.0f) || !(h > 0))
        h = 10;
    label.text.height = h;
    label.text.halign = 2;
    label.text.valign = 3;
    const char *name = s->props.name && *s->props.name ? s->props.name : "NO NAME";
    size_t len = strlen(name);
    label.body.text = (char16_t *)calloc(len + 1, sizeof(char16_t));
    if (label.body.text) {
        // Each byte of the name becomes one char16_t.
        for (size_t i = 0; i < len; i++)
            label.body.text[i] = (unsigned char)name[i];
        label.body.x = (e.xmin + e.xmax) / 2;
        label.body.y = (e.ymin + e.ymax) / 2;
        QL_ComputeTextExtent(&label);
        // With a background colour, a filled box with a wide edge in that colour is drawn behind
        // the label under override mode 2. The previous override is then restored.
        if (bg) {
            int mode = 0;
            int32_t rgb[3];
            DID_GetColorOverride(dev, &mode, rgb);
            set_override(dev, 2, bg);
            const QlBox &b = label.box;
            QlPoint box[5] = {{b.xmin, b.ymin, 0}, {b.xmin, b.ymax, 0}, {b.xmax, b.ymax, 0},
                              {b.xmax, b.ymin, 0}, {b.xmin, b.ymin, 0}};
            QlPolyline back{};
            back.body.count = 5;
            back.body.points = box;
            back.box = b;
            back.line.line_type = 1;
            back.line.width = 10.0f;
            back.line.color = bg;
            back.fill.interior_style = 2;
            back.fill.color = bg;
            back.fill.edge_visible = 1;
            DID_DrawAreaObject(dev, &back, 0, 3, attribute_mode, 0);
            DID_SetColorOverride(dev, mode, rgb);
        }
        DID_DrawTextObject(dev, &label, 0, 3, attribute_mode, 0);
    }
    QL_DestroyText(&label, 0);
    (void)w;
    return 0;
}

// ---- One object ------------------------------------------------------------------------------

// Draws the line kinds; 1 drawn, 0 failed.
static int draw_lines(DidDevice *dev, NiObject *o, NiSheet *s, int mode, bool recoloured,
                      const DecorationWalk &k)
{
    // Figure members other than polygons are drawn through NI_DrawFigure, whose result is ignored.
    // Each member still draws its own decorations.
    if (o->figure_mark != 0 && o->kind != NI_KIND_POLYGON) {
        NI_DrawFigure(dev, o, mode, recoloured);
        return draw_decorations(dev, o, recoloured, k);
    }
    QlLineProps *l = line_props(o);
    QlFillProps *f = fill_props(o);
    // Interior style 7 is drawn as 2 while recoloured, and the stored style is put back after
    // drawing.
    uint32_t style = f->interior_style;
    if (recoloured && style == 7)
        f->interior_style = 2;
    int r = 1;
    auto draw = [&]() {
        switch (o->kind) {
        case NI_KIND_ARC:     return DID_DrawEllipticArcObject(dev, &o->body.arc, ni_draw.inside_symbol, 3, mode, 0);
        case NI_KIND_POLYLINE: return DID_DrawAreaObject(dev, &o->body.polyline, ni_draw.inside_symbol, 3, mode, 0);
        case NI_KIND_POLYGON: return DID_DrawPolygonObject(dev, &o->body.polygon, ni_draw.inside_symbol, 3, mode, 0);
        default:              return DID_DrawBezierObject(dev, &o->body.bezier, ni_draw.inside_symbol, 3, mode, 0);
        }
    };
    // For an opaque dashed line whose aux colour differs from its colour, a solid line in the aux
    // colour is drawn first. The dashed line in the main colour then goes over it, so the gaps
    // show the aux colour. Beziers are left out, and the type and colour are restored before the
    // second draw.
    if (o->kind != NI_KIND_BEZIER && l->transparency == 0 && l->line_type > 1 &&
        l->aux_color != l->color) {
        uint32_t type = l->line_type;
        DidNamedColor *colour = l->color;
        l->line_type = 1;
        l->color = l->aux_color;
        r = draw();
        l->line_type = type;
        l->color = colour;
    }
    if (r)
        r = draw();
    // Hatch lines are drawn only for polylines with a negative hatch index and interior style 4,
    // and only after the polyline itself drew.
    if (r && o->kind == NI_KIND_POLYLINE && (int32_t)f->hatch_index < 0 && f->interior_style == 4) {
        float scale = 1;
        int vdc_type = 0;
        const CgmHatchStyleArgs *def =
            hatch_definition(s, (int32_t)f->hatch_index, &vdc_type, &scale);
        if (def && NI_BuildHatchLines(&o->body.polyline, def, vdc_type, scale) == 0)
            NI_DrawHatchLines(dev, &o->body.polyline, mode);
    }
    f->interior_style = style;
    // Polygons never take decorations, and a failed draw skips them.
    if (o->kind == NI_KIND_POLYGON || !r)
        return r;
    return draw_decorations(dev, o, recoloured, k);
}

// Draws one object. Returns 0 when it drew, and 1 when it failed or was skipped. It is skipped for
// null arguments, non-graphic kinds, hidden objects, objects out of view or filtered out, no
// owning sheet, an invisible group, being flashed off, or a kind missing from options.
int NI_DrawPrimitive(DidDevice *dev, NiObject *o, int mode, NiPollFn poll, void *poll_arg,
                     uint32_t options, NiDrawFilter filter, void *filter_arg, NiDrawHook hook,
                     DidNamedColor *sel, int selection_mode, NiObject *instance)
{
    // The hook runs before any test, so it is called even for objects that are skipped.
    if (hook)
        hook();
    if (!dev || !o || !NI_IsGraphicKind(o->kind) || (o->state & NI_STATE_HIDDEN))
        return 1;
    // The visible-box test runs only outside symbols; failing to get an extent skips the object.
    if (!ni_draw.inside_symbol) {
        QlBox b;
        if (ni_object_extent(o, &b))
            return 1;
        DidBox d{b.xmin, b.ymin, b.xmax, b.ymax};
        if (!DID_BoxVisible(dev, &d))
            return 1;
    }
    if (filter && filter(o, filter_arg) == 0)
        return 1;
    if (!sel)
        sel = &builtin_red;
    // Inside a symbol, the sheet is the one that owns the instance.
    NiSheet *s = ni_owner_sheet(ni_draw.inside_symbol && instance ? instance : o);
    if (!s)
        return 1;
    NiWindow *w = s->window;
    // The window's highlight phase; in phase 2, flashing objects are hidden or take their flash
    // colour.
    int phase = w ? (int)w->props.highlight : 0;

    int saved_mode = 0;
    int32_t saved_rgb[3] = {0, 0, 0};
    // The override in force on entry is saved, and it is put back on every path after one may have
    // been set.
    DID_GetColorOverride(dev, &saved_mode, saved_rgb);
    bool recoloured = false, set = false;
    // Selection mode 1 recolours selected objects and wins over everything else. Otherwise group
    // and object settings below decide the colour.
    if (selection_mode == 1 && (o->state & NI_STATE_SELECTED)) {
        set_override(dev, 4, sel);
        recoloured = set = true;
    } else {
        NiGroup *g = NI_GetObjectGroupField(o);
        bool group_flash = false;
        if (g) {
            // Group visibility 0 hides its members. Values 2 and 3 flash: 2 hides the members in
            // phase 2, and 3 gives them the group's flash colour then, unless the group has its
            // own colour.
            uint32_t gf = g->props.visibility;
            if (gf == 0)
                return 1;
            if (gf == 2 || gf == 3) {
                // Set whenever a flashing group or object is met, even in a phase where it draws
                // normally.
                ni_draw.flash_pending = 1;
                group_flash = true;
            }
            if (gf == 2 && phase == 2)
                return 1;
            if (g->props.color) {
                if (DidNamedColor *c = find_colour(s, g->props.color)) {
                    set_override(dev, 8, c);
                    recoloured = set = true;
                }
            } else if (gf == 3 && phase == 2) {
                if (DidNamedColor *c = find_colour(s, g->props.flash_color)) {
                    set_override(dev, 32, c);
                    recoloured = set = true;
                }
            }
        }
        // The object's own flash_mode only acts when its group does not flash, using the same
        // values. A flash colour set here replaces a group colour set above.
        if (!group_flash) {
            uint32_t f = o->flash_mode;
            if (f == 0) {
                // A group colour may already be set, so the saved override is restored before
                // skipping.
                DID_SetColorOverride(dev, saved_mode, saved_rgb);
                return 1;
            }
            if (f == 2 || f == 3)
                ni_draw.flash_pending = 1;
            if (f == 2 && phase == 2) {
                DID_SetColorOverride(dev, saved_mode, saved_rgb);
                return 1;
            }
            if (f == 3 && phase == 2) {
                if (DidNamedColor *c = find_colour(s, o->flash_color)) {
                    set_override(dev, 32, c);
                    recoloured = set = true;
                }
            }
        }
        // The enclosing symbol's colour applies last, only when nothing above set an override and
        // no sheet colour is active.
        if (!ni_draw.sheet_colour && !set && ni_draw.inside_symbol && ni_draw.symbol_colour) {
            set_override(dev, 64, ni_draw.symbol_colour);
            recoloured = true;
        }
    }
    // Dash scaling follows the context's cat_line_styles, or 0 without a context.
    DID_SetDashScaleFlag(dev, ni_ctx ? (int)ni_ctx->cat_line_styles : 0);
    // The caller's options mask decides which kinds are drawn.
    if (!(options & kind_bit(o->kind))) {
        DID_SetColorOverride(dev, saved_mode, saved_rgb);
        return 1;
    }
    int inside = ni_draw.inside_symbol;
    const DecorationWalk walk{poll, poll_arg, options, filter, filter_arg,
                              hook, selection_mode, inside ? instance : nullptr};
    int r = 0;
    switch (o->kind) {
    case NI_KIND_CALLOUT:
        r = NI_DrawCallout(dev, recoloured, o, mode) ? draw_decorations(dev, o, recoloured, walk) : 0;
        break;
    case NI_KIND_CELLARRAY:
        r = o->body.cell ? DID_DrawCellArrayObject(dev, o->body.cell, inside, 3, mode, 0) : 0;
        break;
    case NI_KIND_TILEARRAY:
        r = o->body.tile ? DID_DrawTileArrayObject(dev, o->body.tile, inside, 3, mode, 0) : 0;
        break;
    case NI_KIND_POLYMARKER: {
        // The marker reference size is the larger side of the sheet extent: 200 for an extent 200
        // wide and 50 high.
        float ref = std::fmax(std::fabs(s->extent.xmax - s->extent.xmin),
                              std::fabs(s->extent.ymax - s->extent.ymin));
        r = o->body.marker ? DID_DrawPolymarkerObject(dev, o->body.marker, ref, inside, 3, mode, 0)
                           : 0;
        break;
    }
    case NI_KIND_TEXT:
        // An empty text has nothing to draw, which is no failure of the drawing.
        r = !o->body.text.body.text || !o->body.text.body.text[0] ||
            NI_DrawText(dev, &o->body.text, mode, ni_draw.text_halos, o) == 0;
        break;
    default:
        r = draw_lines(dev, o, s, mode, recoloured, walk);
        break;
    }
    // After a successful draw, an outline is added for selected objects when selection mode is 0,
    // and for marked objects.
    if (r && (((o->state & NI_STATE_SELECTED) && selection_mode == 0) ||
              (o->state & NI_STATE_MARKED)))
        NI_SelectionOutline(dev, o, sel);
    DID_SetColorOverride(dev, saved_mode, saved_rgb);
    return r ? 0 : 1;
}
