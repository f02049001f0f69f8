// Attribute elements of a save: each value of an object's line, fill, text
// and marker records is compared with the value last written in the picture,
// and an element is written only when it changed. Lengths go to integer VDC
// through the save's factor; colours are indexes of the picture's colour map,
// or RGB in direct colour.
#include <cmath>
#include <cstring>

#include "cvt.h"
#include "nc_status.h"
#include "ni_msgstack.h"
#include "ngk_export.h"
#include "ngk_export_int.h"
#include "ni_int.h"

// Multiplies in double precision before rounding, so the float is widened first; for example, with
// an exact factor of 100 a world length of 2.5 becomes 250.0 and CVT_RoundVdc turns it into the
// integer 250.
int NI_WorldToVdc(float v)
{
    return CVT_RoundVdc(double(v) * ni_export.exact_factor);
}

int ngk_export_colour(CgmColour *out, const DidNamedColor *c)
{
    // Clearing the whole record first means an indexed result keeps mode 0 and zero in the two
    // unused channels, and a failed call leaves no stale values behind.
    memset(out, 0, sizeof *out);
    if (!c) {
        NcLastError = RTO_E_NO_FIT;
        return 0;
    }
    // In direct colour the named colour's channels are copied as they are; the colour map is not
    // consulted at all.
    if (ni_export.direct) {
        out->mode = 1;
        out->c[0] = uint32_t(c->red);
        out->c[1] = uint32_t(c->green);
        out->c[2] = uint32_t(c->blue);
        return 1;
    }
    // A negative index means the colour has no entry in the picture's colour map; this is reported
    // with the same error code as a missing colour.
    int index = NI_ColorMapIndex(c);
    if (index < 0) {
        NcLastError = RTO_E_NO_FIT;
        return 0;
    }
    out->c[0] = uint32_t(index);
    return 1;
}

namespace {

// Every writer in this file compares against this one shared record and updates it after a
// successful write, so an element is written again only when the new value differs from the one
// stored here.
NiExportAttributes &A = ni_export.attr;

// TRANSPARENCY and AUXILIARY COLOUR are left out of WebCGM and of version 1
// military files.
bool profile_allows_aux()
{
    const NiSaveOptions &o = ni_export.options;
    // For example, profile 2 with version 4 allows both elements, while profile 2 with version 1
    // and profile 3 with any version allow neither.
    return !(o.profile == 3 || (o.profile == 2 && o.version == 1));
}

// Returns true without writing when the colour is null, so the previous colour stays in effect.
// The match is on the pointer, not on the RGB value, so two distinct colour objects with equal
// channels each cause a write. On failure the remembered pointer is left as it was, and the next
// call tries again.
bool write_colour(uint32_t element, const DidNamedColor *c, DidNamedColor **remembered)
{
    if (!c || c == *remembered)
        return true;
    CgmColour v;
    if (!ngk_export_colour(&v, c) || RTO_WriteColor(element, &v))
        return false;
    *remembered = const_cast<DidNamedColor *>(c);
    return true;
}

// When the profile disallows these elements, nothing is written and both remembered values stay as
// they were. Transparency is compared by value and written first, then the auxiliary colour goes
// through the pointer test in write_colour.
bool write_aux(uint32_t transparency, const DidNamedColor *aux, uint32_t *rem_t,
               DidNamedColor **rem_aux)
{
    if (!profile_allows_aux())
        return true;
    if (transparency != *rem_t) {
        if (RTO_WriteOnOffElement(CGM_TRANSPARENCY, int32_t(transparency)))
            return false;
        *rem_t = transparency;
    }
    return write_colour(CGM_AUXCOLR, aux, rem_aux);
}

// A width of a line, edge or marker: converted to the output's mode, then to
// its parameter; a zero becomes the smallest visible value.
bool width_param(CgmSize *out, float width, uint32_t from_mode, int to_mode, int flag,
                 float factor)
{
    float w = width;
    // Any nonzero source mode counts as mode 1, so the size conversion runs only when that 0 or 1
    // differs from the output's mode; otherwise the model width passes through unchanged.
    if (int(from_mode != 0) != to_mode)
        CVT_SizeToCgm(width, int(from_mode != 0), to_mode, ni_export.drawing_size, &w);
    if (CVT_WidthToCgm(out, w, ni_export.vdc_type, to_mode, flag, factor) != CVT_OK)
        return false;
    // The zero guards depend on the output mode and representation: in mode 0 an integer zero
    // becomes 1 and a real zero becomes the factor; in any other mode a real zero becomes 1.0. For
    // example, a zero-width line with integer VDC in mode 0 is written with width 1.
    if (to_mode == 0 && out->rep == 0 && out->value.i == 0)
        out->value.i = 1;
    else if (to_mode == 0 && out->rep == 1 && out->value.r == 0)
        out->value.r = factor;
    else if (to_mode != 0 && out->value.r == 0)
        out->value.r = 1.0;
    return true;
}

// The comparison uses the model width before any conversion, and the remembered value is stored in
// model units only after the element was written.
bool write_width(uint32_t element, float width, uint32_t mode, int to_mode, float *remembered,
                 int flag, float factor)
{
    if (width == *remembered)
        return true;
    CgmSize size;
    if (!width_param(&size, width, mode, to_mode, flag, factor) ||
        RTO_WriteWidth(element, &size))
        return false;
    *remembered = width;
    return true;
}

uint32_t cgm_line_type(uint32_t t)
{
    // Types 2 to 15 pass through; 0, 1 and anything above 15 become 1.
    return t >= 2 && t <= 15 ? t : 1;
}

// The written element carries the mapped value, but the remembered value is the model's own. So
// two model values that map to the same output, such as interior styles 0 and 1, still cause a new
// write when one follows the other.
bool write_enum(uint32_t element, int32_t value, uint32_t *remembered, uint32_t model)
{
    if (model == *remembered)
        return true;
    if (RTO_WriteElement(element, &value))
        return false;
    *remembered = model;
    return true;
}

// The pattern of a pattern fill: a PATTERN TABLE entry on its first use in
// the file (indexes 1, 2, ... in that order), then its PATTERN INDEX.
bool write_pattern(const QlFillProps *fill)
{
    const DidNamedPattern *p = fill->pattern;
    // A pattern fill whose pattern is null or has no image writes nothing and counts as success.
    if (!p || !p->pattern.image)
        return true;
    int32_t index = 0;
    // The lookup matches the pattern pointer only, without comparing the colour stored with the
    // entry. The loop does not stop early, so the last matching entry wins.
    for (const NiExportPattern &e : ni_export.patterns)
        if (e.pattern == p)
            index = e.index;
    if (!index) {
        // patterns of two colours take the fill colour, as they are drawn
        std::vector<uint8_t> cells;
        ImgImage *img = p->pattern.image;
        // Fails only when memory for the cells runs out. The cells are 8 bits each and follow the
        // picture's direct or indexed mode, which is why the table's mode is set the same way
        // below.
        if (!ngk_image_cells(img, fill->color, ni_export.background, cells))
            return false;
        index = int32_t(ni_export.patterns.size()) + 1;
        CgmPatternTableArgs t{};
        t.mode = ni_export.direct ? 1 : 0;
        t.index = index;
        t.nx = int32_t(IMG_GetWidth(img));
        t.ny = int32_t(IMG_GetHeight(img));
        t.bits = 8;
        t.size = uint32_t(cells.size());
        t.data = cells.data();
        if (RTO_WritePatternTable(&t))
            return false;
        // The entry is recorded only after its table element was written, so a failed write is
        // tried again on the next use.
        ni_export.patterns.push_back(
            NiExportPattern{const_cast<DidNamedPattern *>(p), fill->color, index});
    }
    // PATTERN INDEX is shared state in A, so it is written only when it differs from the last
    // index written, whether that index came from a new entry or an existing one.
    if (index != A.pattern_index) {
        if (RTO_WriteElement(CGM_PATINDEX, &index))
            return false;
        A.pattern_index = index;
    }
    return true;
}

} // namespace

// Writes, in this order, transparency and auxiliary colour, line type, line colour and line width.
// It returns 0 at the first failure; elements written before that point are already in the file
// and remembered.
int NI_WriteLineAttributes(NiSheet *, const QlLineProps *line, const QlFillProps *, int flag,
                           float factor)
{
    if (!line)
        return 0;
    if (!write_aux(line->transparency, line->aux_color, &A.transparency, &A.aux))
        return 0;
    uint32_t type = cgm_line_type(line->line_type);
    // Only in version 1 with the line-style option on are these five types forced to solid, since
    // write_polyline then writes such lines as DISJOINT LINE.
    if (NI_GetCatLineStyles() && ni_export.options.version == 1 &&
        (line->line_type == 2 || line->line_type == 4 || line->line_type == 5 ||
         line->line_type == 9 || line->line_type == 12))
        type = 1;   // the dashes are written as segments
    if (!write_enum(CGM_LINETYPE, int32_t(type), &A.line_type, type))
        return 0;
    if (!write_colour(CGM_LINECOLR, line->color, &A.line_colour))
        return 0;
    return write_width(CGM_LINEWIDTH, line->width, line->width_mode, ni_export.line_width_mode,
                       &A.line_width, flag, factor)
               ? 1
               : 0;
}

// Needs both the edge and the fill records. Interior style comes first, then fill colour, hatch or
// pattern, and then edge width, type, colour and visibility, each written only when changed.
int NI_WriteFillEdgeAttributes(NiSheet *, const QlLineProps *edge, const QlFillProps *fill,
                               int flag, float factor)
{
    if (!edge || !fill)
        return 0;
    if (!write_aux(fill->transparency, fill->aux_color, &A.transparency, &A.aux))
        return 0;
    // model style: 0/1 hollow, 2 solid, 3 pattern, 4 hatch, 5/6 empty, 7 solid in the background
    static const int32_t cgm_style[8] = {0, 0, 1, 2, 3, 4, 4, 1};
    uint32_t style = fill->interior_style;
    // Any style outside 0 to 7 is written as 4.
    int32_t cgm = style < 8 ? cgm_style[style] : 4;
    if (!write_enum(CGM_INTSTYLE, cgm, &A.interior_style, style))
        return 0;
    const DidNamedColor *fc = fill->color;
    // Style 7 takes the record's background, or the export background when the record has none.
    // Without a record, the object's own fill colour is used.
    if (style == 7 && ni_export.record)
        fc = ni_export.record->attr.background ? ni_export.record->attr.background
                                               : ni_export.background;
    if (!write_colour(CGM_FILLCOLR, fc, &A.fill_colour))
        return 0;
    // The hatch index is written only for style 4, so the remembered index can be older than the
    // current one while other styles are drawn.
    if (style == 4 && int64_t(fill->hatch_index) != A.hatch_index) {
        int32_t h = int32_t(fill->hatch_index);
        if (RTO_WriteElement(CGM_HATCHINDEX, &h))
            return 0;
        A.hatch_index = fill->hatch_index;
    }
    if (style == 3 && !write_pattern(fill))
        return 0;
    if (!write_width(CGM_EDGEWIDTH, edge->width, edge->width_mode, ni_export.edge_width_mode,
                     &A.edge_width, flag, factor))
        return 0;
    uint32_t type = cgm_line_type(edge->line_type);
    if (!write_enum(CGM_EDGETYPE, int32_t(type), &A.edge_type, type))
        return 0;
    if (!write_colour(CGM_EDGECOLR, edge->color, &A.edge_colour))
        return 0;
    // Any nonzero visibility flag is reduced to 1, so different nonzero model values are not
    // written twice.
    uint32_t vis = fill->edge_visible ? 1 : 0;
    if (vis != A.edge_visible) {
        if (RTO_WriteOnOffElement(CGM_EDGEVIS, int32_t(vis)))
            return 0;
        A.edge_visible = vis;
    }
    return 1;
}

int NI_WriteTextAttributes(NiSheet *, const QlTextProps *t, int flag, float factor)
{
    if (!t)
        return 0;
    const NiSaveOptions &o = ni_export.options;
    if (!write_aux(t->transparency, t->aux_color, &A.transparency, &A.aux))
        return 0;
    // RESTRICTED TEXT TYPE is written only outside version 1. Any option value other than 3 is
    // written as 2.
    if (o.version != 1) {
        int32_t rt = o.restricted_type == 3 ? 3 : 2;
        if (rt != A.restricted_type) {
            if (RTO_WriteElement(CGM_RESTRTEXTTYPE, &rt))
                return 0;
            A.restricted_type = rt;
        }
    }
    if (!write_colour(CGM_TEXTCOLR, t->color, &A.text_colour))
        return 0;
    // A text with neither font field keeps whatever font index was last written.
    if (t->font || t->font_entry) {
        int32_t font = NI_FontIndex(t);
        if (font < 0) {
            NcLastError = RTO_E_NO_FIT;
            return 0;
        }
        if (font != A.font) {
            if (RTO_WriteElement(CGM_TEXTFONTINDEX, &font))
                return 0;
            A.font = font;
        }
    }
    // The up and base vectors are scaled by 10000 and rounded. For example, up (0, 1) and base (1,
    // 0) become {0, 10000, 10000, 0}, and the four integers are compared as a whole against the
    // remembered copy.
    int32_t ori[4] = {CVT_RoundVdc(t->up_x * 10000.0), CVT_RoundVdc(t->up_y * 10000.0),
                      CVT_RoundVdc(t->base_x * 10000.0), CVT_RoundVdc(t->base_y * 10000.0)};
    if (memcmp(ori, A.orientation, sizeof ori) != 0) {
        CgmPoint p[2]{};
        p[0].x.i = ori[0], p[0].y.i = ori[1], p[1].x.i = ori[2], p[1].y.i = ori[3];
        if (RTO_WriteElement(CGM_CHARORI, p))
            return 0;
        memcpy(A.orientation, ori, sizeof ori);
    }
    // Out-of-range alignments are written as 0, a horizontal value above 4 or a vertical value
    // above 6, but the raw model values are remembered.
    if (t->halign != A.halign || t->valign != A.valign || t->cont_halign != A.cont_halign ||
        t->cont_valign != A.cont_valign) {
        // both alignments as themselves: top and bottom are kept
        CgmTextAlignArgs a{t->halign <= 4 ? int32_t(t->halign) : 0,
                           t->valign <= 6 ? int32_t(t->valign) : 0, t->cont_halign,
                           t->cont_valign};
        if (RTO_WriteTextAlignment(&a))
            return 0;
        A.halign = t->halign, A.valign = t->valign;
        A.cont_halign = t->cont_halign, A.cont_valign = t->cont_valign;
    }
    // model path: 0 right, 1 left, 2 down, 3 up
    static const int32_t cgm_path[4] = {0, 1, 3, 2};
    if (!write_enum(CGM_TEXTPATH, t->path < 4 ? cgm_path[t->path] : 0, &A.text_path, t->path))
        return 0;
    // Model precisions 1 to 3 become CGM 0 to 2, and any other value becomes 0. The model value is
    // what gets remembered.
    int32_t prec = t->precision >= 1 && t->precision <= 3 ? int32_t(t->precision) - 1 : 0;
    if (!write_enum(CGM_TEXTPREC, prec, &A.text_precision, t->precision))
        return 0;
    if (t->expansion != A.expansion) {
        double e = t->expansion;
        if (RTO_WriteElement(CGM_CHAREXPAN, &e))
            return 0;
        A.expansion = t->expansion;
    }
    CgmSize h;
    // The height always goes through mode 0, and anything under one unit is raised to 1, so a
    // zero-height text still gets a positive CHARACTER HEIGHT.
    if (CVT_WidthToCgm(&h, t->height, ni_export.vdc_type, 0, flag, factor) != CVT_OK)
        return 0;
    int32_t height = h.value.i < 1 ? 1 : h.value.i;
    if (height != A.char_height) {
        CgmVdc v{};
        v.i = height;
        if (RTO_WriteCharHeight(v))
            return 0;
        A.char_height = height;
    }
    return 1;
}

int NI_WriteMarkerAttributes(NiSheet *, const QlMarkerProps *m, int flag, float factor)
{
    if (!m)
        return 0;
    // Markers keep their own transparency and auxiliary-colour records, separate from the ones
    // shared by line, fill and text.
    if (!write_aux(m->transparency, m->aux_color, &A.marker_transparency, &A.marker_aux))
        return 0;
    // Types 1 to 5 pass through; any other type becomes 1.
    int32_t type = m->type >= 1 && m->type <= 5 ? int32_t(m->type) : 1;
    if (type != A.marker_type) {
        if (RTO_WriteElement(CGM_MARKERTYPE, &type))
            return 0;
        A.marker_type = type;
    }
    if (!write_width(CGM_MARKERSIZE, m->size, m->size_mode, ni_export.marker_size_mode,
                     &A.marker_size, flag, factor))
        return 0;
    return write_colour(CGM_MARKERCOLR, m->color, &A.marker_colour) ? 1 : 0;
}

int NI_WriteSheetDefaultAttributes(NiSheet *sheet, const NiSaveOptions *, int flag,
                                   float factor)
{
    if (!sheet)
        return 0;
    // The sheet's line defaults also serve as the edge of the fill defaults. The && chain stops at
    // the first writer that fails, and no marker defaults are written.
    return NI_WriteLineAttributes(sheet, &sheet->line_defaults, &sheet->fill_defaults, flag,
                                  factor) &&
                   NI_WriteFillEdgeAttributes(sheet, &sheet->line_defaults,
                                              &sheet->fill_defaults, flag, factor) &&
                   NI_WriteTextAttributes(sheet, &sheet->text_defaults, flag, factor)
               ? 1
               : 0;
}

// Returns 1 only for the two centre-arc elements whose centre lies strictly outside the sheet
// extent; a centre on the border counts as inside. write_arc passes this result on to
// CVT_ArcToCgm.
int NI_ArcCentreOutside(NiSheet *sheet, const QlArcBody *arc, uint32_t element)
{
    if (!sheet || !arc || (element != CGM_ARCCTR && element != CGM_ARCCTRCLOSE))
        return 0;
    const QlBox &e = sheet->extent;
    return arc->cx < e.xmin || arc->cx > e.xmax || arc->cy < e.ymin || arc->cy > e.ymax ? 1 : 0;
}
