// Pens, brushes and raster operations of the GDI device. Each attribute call
// makes new GDI objects, selects them into the current DC and deletes what
// they replace; nothing is cached. The pen-active and brush-active flags tell
// the primitives whether outlines and interiors are drawn.
#include <cmath>

#include "didw_int.h"
#include "ni_records.h"

// Selects obj into dc and deletes the object it replaces (a stock object
// ignores the delete). A null obj leaves the DC as it is.
static void select_replacing(HDC dc, HGDIOBJ obj)
{
    if (!obj)
        return;
    // SelectObject returns null or HGDI_ERROR on failure, and then nothing is deleted. When obj is
    // already selected it comes back as old, and the old != obj test keeps it from being deleted
    // while in use.
    HGDIOBJ old = SelectObject(dc, obj);
    if (old && old != HGDI_ERROR && old != obj)
        DeleteObject(old);
}

// Builds a width-0 geometric solid pen so that the given join and cap styles apply. If
// ExtCreatePen fails, it makes a plain zero-width solid pen without join or cap styles instead.
// The caller owns the result, which may be null.
HPEN didw_thin_pen(COLORREF color, DWORD join, DWORD cap)
{
    LOGBRUSH lb = {BS_SOLID, color, 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | join | cap, 0, &lb, 0, nullptr);
    if (!pen)
        pen = CreatePen(PS_SOLID, 0, color);
    return pen;
}

// Allocates DIDW_HATCHES entries, each pairing a style from styles with its own 8x8 checkerboard
// bitmap. Returns 1 on success and 0 when the allocation fails; when any bitmap fails, it calls
// didw_free_hatches and then returns 0.
int didw_create_hatches(DidwPrivate *p)
{
    static const int styles[DIDW_HATCHES] = {HS_HORIZONTAL, HS_VERTICAL, HS_BDIAGONAL,
                                             HS_FDIAGONAL,  HS_CROSS,    HS_DIAGCROSS, 7};
    // 8x8 monochrome, rows padded to 16 bits: a 50 % checkerboard.
    static const WORD checker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    p->hatches = static_cast<DidwHatchEntry *>(DID_ALLOC(DIDW_HATCHES * sizeof(DidwHatchEntry)));
    if (!p->hatches)
        return 0;
    for (int i = 0; i < DIDW_HATCHES; i++) {
        p->hatches[i].style = styles[i];
        // Only hatch index 7 is drawn from its bitmap in didw_set_attributes; the other entries
        // are drawn from their style through CreateHatchBrush.
        p->hatches[i].bitmap = CreateBitmap(8, 8, 1, 1, checker);
        if (!p->hatches[i].bitmap) {
            didw_free_hatches(p);
            return 0;
        }
    }
    return 1;
}

void didw_free_hatches(DidwPrivate *p)
{
    // Returns at once when there is no table. Clearing p->hatches afterwards makes a repeated call
    // do nothing and lets didw_set_attributes see that no table exists.
    if (!p->hatches)
        return;
    for (int i = 0; i < DIDW_HATCHES; i++)
        if (p->hatches[i].bitmap)
            DeleteObject(p->hatches[i].bitmap);
    DID_FREE(p->hatches);
    p->hatches = nullptr;
}

// Changes only slot 1 of end_caps: flat when on is exactly 1, round for any other value.
// didw_set_attributes indexes end_caps by line->cap, so only lines with cap 1 are affected,
// starting with the next pen it builds.
int didw_set_butt_caps(DidDevice *dev, int on)
{
    if (!dev)
        return 0;
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    p->end_caps[1] = on == 1 ? PS_ENDCAP_FLAT : PS_ENDCAP_ROUND;
    return 1;
}

// A null pen leaves both pen and brush untouched. Otherwise the null brush replaces the current
// brush, so the region and Polygon fills that follow draw no interior.
static void select_pen_null_brush(DidwPrivate *p, HPEN pen)
{
    if (!pen)
        return;
    select_replacing(p->current_dc, pen);
    select_replacing(p->current_dc, GetStockObject(NULL_BRUSH));
}

int didw_set_line_color(DidDevice *dev, const DidColor *color, int)
{
    DidwPrivate *p = didw_private(dev);
    if (!p || !p->current_dc)
        return 0;
    // A null colour gives black. Unlike didw_set_outline_color, this uses didw_convert_color
    // rather than the override path, and it leaves brush_active as it was.
    COLORREF c = color ? didw_convert_color(p, color->red, color->green, color->blue)
                       : didw_convert_color(p, 0, 0, 0);
    select_pen_null_brush(p, didw_thin_pen(c, PS_JOIN_BEVEL, PS_ENDCAP_FLAT));
    p->pen_active = 1;
    return 1;
}

int didw_set_outline_color(DidDevice *dev, const DidNamedColor *entry)
{
    DidwPrivate *p = didw_private(dev);
    if (!p || !p->current_dc)
        return 0;
    COLORREF c = entry ? didw_color_with_override(dev, p, entry->red, entry->green, entry->blue)
                       : didw_color_with_override(dev, p, 0, 0, 0);
    // didw_state.major_version is valid only after didw_read_version. Below major version 4 a
    // plain CreatePen pen is used, which has no join or cap style.
    didw_read_version();
    HPEN pen = didw_state.major_version >= 4 ? didw_thin_pen(c, PS_JOIN_BEVEL, PS_ENDCAP_FLAT)
                                             : CreatePen(PS_SOLID, 0, c);
    select_pen_null_brush(p, pen);
    p->pen_active = 1;
    p->brush_active = 1;
    return 1;
}

// Drawing function codes to SetROP2 modes; 16 and above pass unchanged.
static int rop_for(int function)
{
    static const int rops[16] = {
        R2_BLACK,      R2_MASKPEN,    R2_MASKPENNOT, R2_COPYPEN,
        R2_MASKNOTPEN, R2_NOP,        R2_XORPEN,     R2_MERGEPEN,
        R2_NOTMASKPEN, R2_NOTXORPEN,  R2_NOT,        R2_MERGEPENNOT,
        R2_NOTCOPYPEN, R2_MERGENOTPEN, 14,           R2_WHITE,
    };
    return function >= 0 && function < 16 ? rops[function] : function;
}

// Dash rows by edge type: plain, scaled A (dash-scale width 0), scaled B.
struct DashRow {
    int type;
    int pen_style;               // style without user dashes
    int n;
    int plain[6], scaled_a[6], scaled_b[6];
};
static const DashRow dash_rows[6] = {
    {2,  PS_DASH,       2, {5, 2},                {1, 1},                {1, 1}},
    {3,  PS_DOT,        2, {1, 2},                {1, 2},                {1, 2}},
    {4,  PS_DASHDOT,    4, {30, 2, 5, 2},         {13, 1, 2, 1},         {13, 1, 2, 1}},
    {5,  PS_DASHDOTDOT, 6, {30, 2, 5, 2, 5, 2},   {11, 1, 2, 1, 2, 1},   {12, 1, 2, 1, 2, 1}},
    {9,  PS_DASH,       2, {8, 8},                {12, 3},               {13, 3}},
    {12, PS_DASH,       2, {5, 4},                {6, 2},                {7, 1}},
};

// Fills didw_state.dash_styles once, with one value per dash_rows entry in the same order: the
// row's built-in pen style on nt351, and PS_USERSTYLE elsewhere so that the row's lengths are
// used. Later calls stop at the dash_styles_read test.
static void read_dash_styles()
{
    if (didw_state.dash_styles_read)
        return;
    didw_read_version();
    for (int i = 0; i < 6; i++)
        didw_state.dash_styles[i] = didw_state.nt351 ? DWORD(dash_rows[i].pen_style)
                                                     : DWORD(PS_USERSTYLE);
    didw_state.dash_styles_read = 1;
}

static const DashRow *dash_row_for(uint32_t type)
{
    for (const DashRow &r : dash_rows)
        if (uint32_t(r.type) == type)
            return &r;
    return nullptr;
}

static int color_of(const DidNamedColor *c, int which)
{
    if (!c)
        return 0;
    return which == 0 ? c->red : which == 1 ? c->green : c->blue;
}

// Pen width in pixels for an edge: truncated, below 2 is 0, at most 200.
static int edge_width(DidDevice *dev, const QlLineProps *line, bool emphasise)
{
    float w = 0;
    // Only backend_word 0 takes the line's width; otherwise the width starts at 0 and only
    // emphasis can raise it. With width_mode 0 the width is converted from world to device length,
    // while other modes use it as given.
    if (dev->backend_word == 0) {
        w = line->width;
        if (line->width_mode == 0)
            DID_WorldToDeviceLength(dev, &w);
    }
    if (!(w >= 2.0f))   // also NaN
        w = 0;
    // Emphasis lifts any width under 4 to 4, including one zeroed above: 1.5 becomes 0 and then 4.
    if (emphasise && w < 4.0f)
        w = 4.0f;
    if (w > 200.0f)
        w = 200.0f;
    return int(w);
}

static HBRUSH printer_pattern_brush(HDC dc, const DidwPixmap *pm)
{
    // Printers get a copy of the pattern: the top-left 8x8 pixels of the pixmap's DC are blitted
    // through a memory DC into a fresh monochrome bitmap, and the brush is made from that bitmap.
    // Returns null when the memory DC cannot be made or no brush results.
    HDC mem = CreateCompatibleDC(dc);
    if (!mem)
        return nullptr;
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, nullptr);
    HBRUSH brush = nullptr;
    if (mono) {
        HGDIOBJ old = SelectObject(mem, mono);
        BitBlt(mem, 0, 0, 8, 8, pm->rec->dc, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        brush = CreatePatternBrush(mono);
        DeleteObject(mono);   // the brush keeps its own copy
    }
    DeleteDC(mem);
    return brush;
}

// Rebuilds the brush and pen from one set of fill and line properties plus a raster operation
// code. Both active flags are cleared first, then set again by the interior-style case and by the
// edge branch. Both objects are selected at the end through select_replacing. Returns 0 only when
// there is no private block or no current DC.
int didw_set_attributes(DidDevice *dev, const QlLineProps *line, const QlFillProps *fill,
                        int function, DidPixmap pattern)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    HDC dc = p->current_dc;
    if (!dc)
        return 0;
    read_dash_styles();
    p->pen_active = 0;
    p->brush_active = 0;
    SetPolyFillMode(dc, ALTERNATE);
    SetROP2(dc, rop_for(function));

    // Without a fill record the style is 0, which takes the default branch: the null brush, with
    // both flags clear.
    uint32_t style = fill ? fill->interior_style : 0;
    // This requires edge_visible to be exactly 1 and a line record to exist, so line is non-null
    // wherever the edge branch below reads it. emphasise is set only when this holds.
    bool edge_visible = fill && fill->edge_visible == 1 && line;
    const DidNamedColor *fc = fill ? fill->color : nullptr;
    int fr = color_of(fc, 0), fg = color_of(fc, 1), fb = color_of(fc, 2);
    bool emphasise = false;
    HGDIOBJ brush = nullptr;   // null: the selected brush stays

    if (style == 4 && fill->hatch_index <= 0)
        style = 1;   // hatch without an index draws like hollow
    switch (style) {
    case 1:
        p->pen_active = 1;
        if (!edge_visible)
            didw_color_with_override(dev, p, fr, fg, fb);
        brush = GetStockObject(NULL_BRUSH);
        break;
    case 2:
        p->brush_active = 1;
        // With override_mode 8 and a visible edge, the interior takes the plain converted fill
        // colour instead of the override, and emphasise widens the edge to at least 4 pixels.
        if (dev->override_mode == 8 && edge_visible) {
            emphasise = true;
            brush = CreateSolidBrush(didw_convert_color(p, fr, fg, fb));
        } else {
            brush = CreateSolidBrush(didw_color_with_override(dev, p, fr, fg, fb));
        }
        break;
    case 3: {
        p->brush_active = 1;
        auto *pm = reinterpret_cast<const DidwPixmap *>(pattern);
        // Without a pixmap or its record, the interior falls back to a solid background fill, and
        // current_color follows the background.
        if (!pm || !pm->rec) {
            p->current_color = p->background;
            brush = CreateSolidBrush(p->background);
        } else {
            // Only raster displays and raster printers get a pattern brush. For other technologies
            // brush stays null, and the brush already selected remains.
            int tech = GetDeviceCaps(dc, TECHNOLOGY);
            if (tech == DT_RASDISPLAY)
                brush = CreatePatternBrush(pm->rec->bitmap);
            else if (tech == DT_RASPRINTER)
                brush = printer_pattern_brush(dc, pm);
        }
        break;
    }
    case 4: {
        p->brush_active = 1;
        COLORREF c = didw_color_with_override(dev, p, fr, fg, fb);
        uint32_t idx = fill->hatch_index;
        // Hatch indices are 1-based: index 3 takes entry 2, whose style is HS_BDIAGONAL.
        if (idx >= 1 && idx <= DIDW_HATCHES && p->hatches) {
            const DidwHatchEntry &h = p->hatches[idx - 1];
            if (idx == 7) {
                // A monochrome pattern paints its 0 bits in the text colour: the fill colour.
                SetTextColor(dc, c);
                brush = h.bitmap ? CreatePatternBrush(h.bitmap) : CreateHatchBrush(7, c);
            }
            else
                brush = CreateHatchBrush(h.style, c);
        } else {
            brush = GetStockObject(NULL_BRUSH);   // no table entry: nothing to fill with
            p->brush_active = 0;
        }
        break;
    }
    case 7:
        p->brush_active = 1;
        p->current_color = p->background;
        brush = CreateSolidBrush(p->background);
        break;
    default:
        brush = GetStockObject(NULL_BRUSH);
        break;
    }

    HPEN pen = nullptr;
    if (!edge_visible && !emphasise) {
        pen = CreatePen(PS_NULL, 0, p->current_color);
    } else {
        p->pen_active = 1;
        int width = edge_width(dev, line, emphasise);
        const DidNamedColor *ec = line->color;
        COLORREF c = didw_color_with_override(dev, p, color_of(ec, 0), color_of(ec, 1),
                                              color_of(ec, 2));
        uint32_t cap = line->cap <= 2 ? line->cap : 0;
        uint32_t join = line->join <= 4 ? line->join : 0;
        DWORD pstyle = PS_GEOMETRIC | p->joins[join] | p->end_caps[cap];
        // Transparent lines leave dash gaps unpainted. Opaque lines fill the gaps with aux_color,
        // each component cut to its low byte.
        if (line->transparency) {
            SetBkMode(dc, TRANSPARENT);
            SetBkColor(dc, p->background);
        } else {
            SetBkMode(dc, OPAQUE);
            const DidNamedColor *bg = line->aux_color;
            SetBkColor(dc, RGB(color_of(bg, 0) & 0xFF, color_of(bg, 1) & 0xFF,
                               color_of(bg, 2) & 0xFF));
        }
        uint32_t type = line->line_type <= 12 ? line->line_type : 0;
        const DashRow *row = dash_row_for(type);
        LOGBRUSH lb = {BS_SOLID, c, 0};
        if (row) {
            int ri = int(row - dash_rows);
            // The plain lengths are used without dash scaling. With dash scaling, scaled_a is used
            // when dash_scale_width is 0 and scaled_b otherwise.
            const int *vals = !dev->dash_scale_flag        ? row->plain
                              : dev->dash_scale_width == 0 ? row->scaled_a
                                                           : row->scaled_b;
            // Widths 0 to 2 multiply by 3: the first row's plain {5, 2} gives {15, 6} at width 0
            // and {20, 8} at width 4.
            int mult = width > 2 ? width : 3;
            DWORD elems[6];
            for (int i = 0; i < row->n; i++) {
                // A positive dash_scale_width replaces the width multiplier and the product is
                // truncated: 13 times 2.5 gives 32. Products of 1e6 or more are held at 1000000.
                if (dev->dash_scale_width > 0) {
                    float e = float(vals[i]) * dev->dash_scale_width;
                    elems[i] = e >= 1e6f ? 1000000u : DWORD(e);
                } else {
                    elems[i] = DWORD(vals[i] * mult);
                }
            }
            // On nt351 the row's built-in style is used, and the computed lengths are not passed.
            DWORD dash = didw_state.dash_styles[ri];
            pen = ExtCreatePen(pstyle | dash, DWORD(width), &lb,
                               dash == PS_USERSTYLE ? DWORD(row->n) : 0,
                               dash == PS_USERSTYLE ? elems : nullptr);
            if (!pen)
                pen = CreatePen(row->pen_style, 0, c);
        } else {
            pen = ExtCreatePen(pstyle | PS_SOLID, DWORD(width), &lb, 0, nullptr);
            if (!pen)
                pen = CreatePen(PS_SOLID, width, c);
        }
    }

    select_replacing(dc, brush);
    select_replacing(dc, pen);
    return 1;
}

int didw_create_memory_dc(DidDevice *dev)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    // Without a window DC nothing changes. Otherwise any earlier memory DC is released first so
    // that its handle is not lost.
    if (p->window_dc) {
        didw_release_draw_objects(dev);   // the memory DC before, if any
        p->memory_dc = CreateCompatibleDC(p->window_dc);
    }
    return 0;
}

int didw_release_draw_objects(DidDevice *dev)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    // The memory DC goes through didw_release_dc_objects before DeleteDC. Clearing the handle
    // makes a repeated call do nothing. Returns 1 whenever a private block exists.
    if (p->memory_dc) {
        didw_release_dc_objects(p->memory_dc);
        DeleteDC(p->memory_dc);
        p->memory_dc = nullptr;
    }
    return 1;
}
