// Callbacks of the descriptor, picture-descriptor, control and attribute
// elements: they write the import record of the sheet being filled, or the
// metafile-defaults record between BEGIN and END METAFILE DEFAULTS REPLACEMENT.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvt.h"
#include "fnt_catalog.h"
#include "ngk_import.h"
#include "ni_int.h"
#include "ni_msgstack.h"

namespace {

// A sheet counts only when it is of sheet kind and has an import record. Without one, every
// callback below writes nothing.
NiSheet *sheet()
{
    NgkImportState *st = NGK_GetImportState();
    NiSheet *s = st ? st->sheet : nullptr;
    return s && s->kind == NI_KIND_SHEET && s->import_record ? s : nullptr;
}

// The record a callback writes, or null when there is no sheet.
NgkImportRecord *target()
{
    // NGK_Target chooses the record; this only adds the sheet check in front of it.
    return sheet() ? NGK_Target() : nullptr;
}

// Descriptor elements: the sheet's record only, refused in defaults mode.
NgkImportRecord *descriptor(int *result)
{
    *result = 1;
    NiSheet *s = sheet();
    if (!s)
        return nullptr;
    // With no sheet the callback writes nothing and returns 1. In defaults mode it writes nothing
    // and returns 0; otherwise the sheet's own record is written.
    if (NGK_InDefaults()) {
        *result = 0;
        return nullptr;
    }
    return s->import_record;
}

float metric(const NgkImportRecord *r)
{
    // Only scaling mode 1 applies the metric factor; any other mode leaves sizes as they are.
    return r->attr.scaling_mode == 1 ? r->attr.metric_factor : 1.0f;
}

double vdc(const NgkImportRecord *r, const CgmVdc &v)
{
    // The VDC type comes from the header, set by on_vdc_type. Type 1 reads the real member, and
    // any other type reads the integer one.
    return r->header.vdc_type == 1 ? v.r : (double)v.i;
}

void through_matrix(double x, double y, float *ox, float *oy)
{
    DidMatrix m;
    // The matrix is fetched on every call, so a change between elements applies at once.
    NGK_GetImportMatrix(&m);
    *ox = (float)(m.a * x + m.c * y + m.e);
    *oy = (float)(m.b * x + m.d * y + m.f);
}

// ---- descriptor ----

int on_vdc_type(CgmElementRecord *, int32_t v)
{
    int rc;
    if (NgkImportRecord *r = descriptor(&rc))
        r->header.vdc_type = v == 1 ? 1 : 0;
    return rc;
}

int on_integer_prec(CgmElementRecord *, int32_t a, int32_t b)
{
    int rc;
    if (NgkImportRecord *r = descriptor(&rc)) {
        r->header.int_min = a;
        r->header.int_max = b;
    }
    return rc;
}

int on_index_prec(CgmElementRecord *, int32_t a, int32_t b)
{
    int rc;
    if (NgkImportRecord *r = descriptor(&rc)) {
        r->header.index_min = a;
        r->header.index_max = b;
    }
    return rc;
}

int on_real_prec(CgmElementRecord *, double lo, double hi, int32_t digits)
{
    int rc;
    if (NgkImportRecord *r = descriptor(&rc)) {
        r->header.real_min = (float)lo;
        r->header.real_max = (float)hi;
        r->header.real_digits = digits;
    }
    return rc;
}

int on_colour_prec(CgmElementRecord *, int32_t v)
{
    int rc;
    if (NgkImportRecord *r = descriptor(&rc))
        r->header.colour_precision = v;
    return rc;
}

int on_colour_index_prec(CgmElementRecord *, int32_t v)
{
    int rc;
    if (NgkImportRecord *r = descriptor(&rc))
        r->header.colour_index_precision = v;
    return rc;
}

int on_max_colour_index(CgmElementRecord *, int32_t v)
{
    int rc;
    if (NgkImportRecord *r = descriptor(&rc)) {
        // bounded here, before any table is sized by it
        if (v < 0)
            v = 0;
        // A MAXCOLRINDEX beyond the table is stored as NGK_MAX_COLOUR_ENTRIES - 1, the last slot a
        // table of that size holds.
        if (v > NGK_MAX_COLOUR_ENTRIES - 1)
            v = NGK_MAX_COLOUR_ENTRIES - 1;
        r->header.max_colour_index = v;
    }
    return rc;
}

int on_char_coding(CgmElementRecord *, int32_t v)
{
    int rc;
    if (NgkImportRecord *r = descriptor(&rc))
        r->header.char_coding = v;
    return rc;
}

int on_colour_value_extent(CgmElementRecord *, const CgmRgb *lo, const CgmRgb *hi)
{
    int rc;
    NgkImportRecord *r = descriptor(&rc);
    if (!r || !lo || !hi)
        return rc;
    NgkImportHeader &h = r->header;
    h.cve_min[0] = (int32_t)lo->red;
    h.cve_min[1] = (int32_t)lo->green;
    h.cve_min[2] = (int32_t)lo->blue;
    h.cve_max[0] = (int32_t)hi->red;
    h.cve_max[1] = (int32_t)hi->green;
    h.cve_max[2] = (int32_t)hi->blue;
    // The scale maps the red extent onto 0..255, so an extent of 0..65535 gives 255/65535. Equal
    // minimum and maximum fall back to 255 instead of dividing by zero. Only the red channel sets
    // the scale and offset.
    h.direct_scale = h.cve_max[0] == h.cve_min[0]
                         ? 255.0f
                         : (float)(255.0 / ((double)h.cve_max[0] - h.cve_min[0]));
    h.direct_offset = (float)h.cve_min[0];
    return rc;
}

// The descriptor's lists, kept for the later pictures of the file.
char              **kept_fonts;
// These lists outlive a single picture. The list callbacks set them, NGK_CopyKeptLists copies them
// into later sheets, and NGK_FreeKeptLists releases them.
CgmCharSetListArgs *kept_charsets;
char              **kept_symbol_libraries;

// The names of a FONT LIST or SYMBOL LIBRARY LIST as a new null-terminated
// list: fonts through the input font map; an empty name becomes
// "EmptyName<position>". Null when a name cannot be converted or memory runs out.
char **name_list(const CgmStringListArgs *l, bool font_map)
{
    // count + 1 zeroed slots leave the last one null as the terminator. A list filled only in part
    // can then be freed on failure.
    char **names = (char **)calloc(size_t(l->count) + 1, sizeof(char *));
    if (!names)
        return nullptr;
    for (uint32_t i = 0; i < l->count; i++) {
        char *name = nullptr;
        if (CVT_CgmStringToText(&name, &l->names[i]) != CVT_OK || !name) {
            ngk_free_string_list(names);
            return nullptr;
        }
        // Only non-empty font names are looked up in the font map, and a mapped name replaces the
        // converted one.
        const char *mapped = font_map && name[0] ? FNT_LoadMapFiles(name, 0) : nullptr;
        if (mapped) {
            free(name);
            name = NC_StrDup(mapped);
        } else if (!name[0]) {
            free(name);
            char empty[32];
            // Positions count from 1, so an empty third name becomes "EmptyName3".
            snprintf(empty, sizeof empty, "EmptyName%u", i + 1);
            name = NC_StrDup(empty);
        }
        // A failed NC_StrDup leaves a null name, which is caught here.
        if (!(names[i] = name)) {
            ngk_free_string_list(names);
            return nullptr;
        }
    }
    return names;
}

// Replaces a kept list by a copy of list (null keeps none); false when memory runs out.
bool keep_names(char ***kept, char *const *list)
{
    // The copy is made before the old list is freed, so on failure the kept list stays as it was.
    char **copy = list ? ngk_copy_string_list(list) : nullptr;
    if (list && !copy)
        return false;
    ngk_free_string_list(*kept);
    *kept = copy;
    return true;
}

// Counts the names before the null terminator; a null list counts 0.
int32_t count_of(char *const *list)
{
    int32_t n = 0;
    while (list && list[n])
        n++;
    return n;
}

int on_font_list(CgmElementRecord *, const CgmStringListArgs *l)
{
    int rc;
    NgkImportRecord *r = descriptor(&rc);
    // An empty FONT LIST leaves the header's fonts untouched.
    if (!r || !l || l->count == 0)
        return rc;
    // The old fonts are dropped before the new list is built. A failure below leaves the header
    // with no fonts and returns 0.
    ngk_free_string_list(r->header.fonts);
    r->header.fonts = nullptr;
    r->header.font_count = 0;
    char **names = name_list(l, true);
    if (!names || !keep_names(&kept_fonts, names)) {
        ngk_free_string_list(names);
        return 0;
    }
    // The header owns names, while kept_fonts holds its own copy.
    r->header.fonts = names;
    r->header.font_count = int32_t(l->count);
    return rc;
}

int on_charset_list(CgmElementRecord *, const CgmCharSetListArgs *l)
{
    int rc;
    NgkImportRecord *r = descriptor(&rc);
    if (!r || !l)
        return rc;
    // Two copies are made, one for the header and one kept for later pictures, so each can be
    // freed on its own. Both are made before either old list is freed.
    CgmCharSetListArgs *copy = ngk_copy_charsets(l);
    CgmCharSetListArgs *kept = ngk_copy_charsets(l);
    if (!copy || !kept) {
        ngk_free_charsets(copy);
        ngk_free_charsets(kept);
        return 0;
    }
    ngk_free_charsets(r->header.charsets);
    r->header.charsets = copy;
    ngk_free_charsets(kept_charsets);
    kept_charsets = kept;
    return rc;
}

int on_symbol_library_list(CgmElementRecord *, const CgmStringListArgs *l)
{
    NiSheet *s = sheet();
    // Unlike the other descriptor callbacks, this one returns 1 in defaults mode and on failure,
    // and reports a failed read as a message.
    if (!s || !l || NGK_InDefaults())
        return 1;
    NgkImportRecord *r = s->import_record;
    ngk_free_string_list(r->header.symbol_libraries);
    r->header.symbol_libraries = nullptr;
    r->header.symbol_library_count = 0;
    // An empty list clears the header's libraries but keeps the previous kept list.
    if (l->count == 0)
        return 1;
    char **names = name_list(l, false);
    if (!names) {
        NC_PushMessage("the symbol library list could not be read", NC_SEVERITY_ERROR,
                       "ngk_attr", __LINE__);
        return 1;
    }
    // If the copy fails, the previous kept list stays, while the header still takes the new names.
    keep_names(&kept_symbol_libraries, names);
    r->header.symbol_libraries = names;
    r->header.symbol_library_count = int32_t(l->count);
    return 1;
}

// ---- picture descriptor and control ----

int on_scale_mode(CgmElementRecord *, int32_t mode, double factor)
{
    NgkImportRecord *r = target();
    if (!r)
        return 1;
    // A NaN factor, or a near-zero one in metric mode, becomes 1. Sizes multiplied by metric()
    // then stay finite and non-zero.
    if (std::isnan(factor))
        factor = 1.0;
    if (mode == 1 && std::fabs(factor) < 1e-9)
        factor = 1.0;
    r->attr.scaling_mode = mode == 1 ? 1 : 0;
    // The factor is stored in every mode, but metric() uses it only in mode 1.
    r->attr.metric_factor = (float)factor;
    return 1;
}

int on_colour_mode(CgmElementRecord *, int32_t mode)
{
    NgkImportRecord *r = target();
    if (!r)
        return 1;
    r->attr.colour_mode = mode == 1 ? 1 : 0;
    // The auxiliary colour is reset to match the mode. It is written on the sheet's own record
    // even when r is a different record.
    NgkImportRecord *own = sheet()->import_record;
    own->sheet_aux = r->attr.colour_mode == 1 ? CgmColour{1, {~0u, ~0u, ~0u}}
                                              : CgmColour{0, {0, 0, 0}};
    return 1;
}

// Shared by the three width and size mode callbacks. Any non-zero mode is stored as 1, and flag
// marks the mode as given.
int width_mode(int32_t v, int32_t NgkAttributes::*field, uint32_t flag)
{
    NgkImportRecord *r = target();
    if (!r)
        return 1;
    r->attr.*field = v == 0 ? 0 : 1;
    r->given |= flag;
    return 1;
}

int on_line_width_mode(CgmElementRecord *, int32_t v)
{
    return width_mode(v, &NgkAttributes::line_width_mode, NGK_GIVEN_LINE_WIDTH_MODE);
}
int on_marker_size_mode(CgmElementRecord *, int32_t v)
{
    return width_mode(v, &NgkAttributes::marker_size_mode, NGK_GIVEN_MARKER_SIZE_MODE);
}
int on_edge_width_mode(CgmElementRecord *, int32_t v)
{
    return width_mode(v, &NgkAttributes::edge_width_mode, NGK_GIVEN_EDGE_WIDTH_MODE);
}

int on_vdc_extent(CgmElementRecord *, const CgmPoint *p)
{
    NgkImportRecord *r = target();
    NiSheet *s = sheet();
    if (!r || !p)
        return 1;
    r->given |= NGK_GIVEN_VDC_EXTENT;
    float c[4];
    // Normalised for the sheet's VDC type, even when r is another record, then scaled by the
    // metric factor.
    NGK_NormalizeVdcExtent(s->import_record->header.vdc_type, p, c);
    float k = metric(r);
    for (float &v : c)
        v *= k;
    memcpy(r->attr.vdc_extent, c, sizeof c);
    // The sheet's extent is ordered by min and max, so an extent from (100,0) to (0,50) gives 0,0
    // to 100,50.
    s->extent = {std::fmin(c[0], c[2]), std::fmin(c[1], c[3]), std::fmax(c[0], c[2]),
                 std::fmax(c[1], c[3])};
    return 1;
}

int on_clip_rect(CgmElementRecord *, const CgmPoint *p)
{
    NgkImportState *st = NGK_GetImportState();
    NgkImportRecord *r = target();
    // The picture's extent is its first clip rectangle: later ones cut out
    // single primitives, and a window showing only the last of them would
    // hide the rest of the picture.
    if (!r || !p || st->options.clip != 1 || (r->given & NGK_GIVEN_CLIP_RECT))
        return 1;
    r->given |= NGK_GIVEN_CLIP_RECT;
    float k = metric(r);
    // Each corner goes through the import matrix first and then the metric factor.
    for (int i = 0; i < 2; i++) {
        through_matrix(vdc(r, p[i].x), vdc(r, p[i].y), &r->attr.clip[2 * i],
                       &r->attr.clip[2 * i + 1]);
        r->attr.clip[2 * i] *= k;
        r->attr.clip[2 * i + 1] *= k;
    }
    return 1;
}

int on_background(CgmElementRecord *, const CgmColour *c)
{
    NgkImportRecord *r = target();
    NiSheet *s = sheet();
    if (!r || !c)
        return 1;
    DidNamedColor *e = nullptr;
    // The background is set only when the colour resolves, and in colour mode 0 the sheet's
    // background entry is rewritten too. The given flag is set either way.
    if (NGK_ResolveColor(s, &e, c)) {
        r->attr.background = e;
        if (r->attr.colour_mode == 0)
            NGK_SetBackgroundEntry(s, e, c);
    }
    r->given |= NGK_GIVEN_BACKGROUND;
    return 1;
}

int on_aux_colour(CgmElementRecord *, const CgmColour *c)
{
    NiSheet *s = sheet();
    // Written on the sheet's own record, not the target, and not marked as given.
    if (s && c)
        s->import_record->sheet_aux = *c;
    return 1;
}

int on_transparency(CgmElementRecord *, int32_t v)
{
    if (NgkImportRecord *r = target())
        r->attr.transparency = v == 0 ? 0 : 1;
    return 1;
}

int on_transparent_cell(CgmElementRecord *, const CgmTranspCellColourArgs *a)
{
    NgkImportRecord *r = target();
    if (!r || !a)
        return 1;
    DidNamedColor *e = nullptr;
    if (NGK_ResolveColor(sheet(), &e, &a->colour))
        r->attr.transparent_cell = e;
    // The indicator is stored even when the colour does not resolve.
    r->attr.transparent_cell_on = a->indicator ? 1 : 0;
    return 1;
}

// ---- colours ----

int set_colour(const CgmColour *c, DidNamedColor *NgkAttributes::*field, uint32_t flag)
{
    NgkImportRecord *r = target();
    NiSheet *s = sheet();
    if (!r || !c)
        return 1;
    r->given |= flag;
    // If the sheet names a colour other than "native" that the default sheet knows, every colour
    // element uses it instead of c. It is found by value among the sheet's colours, or added when
    // missing.
    const char *name = s->props.color;
    NiSheet *d = NI_GetDefaultSheet();
    DidNamedColor *named = nullptr;
    if (name && *name && strcmp(name, "native") != 0 && d &&
        DID_FindColorByName(d->colors, name, &named)) {
        DidNamedColor *e = nullptr;
        if (DID_FindColorByValue(s->colors, named->red, named->green, named->blue, &e) ||
            DID_AddNamedColor(s->colors, named->red, named->green, named->blue, nullptr, &e))
            r->attr.*field = e;
        // Once the name matches, c is never used, even if finding or adding the entry fails.
        return 1;
    }
    DidNamedColor *e = nullptr;
    if (NGK_ResolveColor(s, &e, c))
        r->attr.*field = e;
    return 1;
}

int on_line_colour(CgmElementRecord *, const CgmColour *c)
{
    return set_colour(c, &NgkAttributes::line_colour, NGK_GIVEN_LINE_COLOUR);
}
int on_marker_colour(CgmElementRecord *, const CgmColour *c)
{
    return set_colour(c, &NgkAttributes::marker_colour, NGK_GIVEN_MARKER_COLOUR);
}
int on_text_colour(CgmElementRecord *, const CgmColour *c)
{
    return set_colour(c, &NgkAttributes::text_colour, NGK_GIVEN_TEXT_COLOUR);
}
int on_fill_colour(CgmElementRecord *, const CgmColour *c)
{
    return set_colour(c, &NgkAttributes::fill_colour, NGK_GIVEN_FILL_COLOUR);
}
int on_edge_colour(CgmElementRecord *, const CgmColour *c)
{
    return set_colour(c, &NgkAttributes::edge_colour, NGK_GIVEN_EDGE_COLOUR);
}
int on_symbol_colour(CgmElementRecord *, const CgmColour *c)
{
    return set_colour(c, &NgkAttributes::symbol_colour, NGK_GIVEN_SYMBOL_COLOUR);
}

int on_colour_table(CgmElementRecord *, const CgmColourTableArgs *a)
{
    NgkImportRecord *r = target();
    NiSheet *s = sheet();
    if (!r || !a)
        return 1;
    // Widened to 64 bits so that start + count cannot overflow in the check below.
    int64_t start = a->start, count = a->count;
    const CgmRgb *entries = a->entries;
    NgkImportRecord *shared = nullptr;
    NiSheet *d = NI_GetDefaultSheet();
    // When the table is shared and this is not the default sheet, the default sheet's range
    // replaces the element's, and entries come from the default sheet's table.
    if (s != d && d && d->import_record && NI_IsColorTableShared()) {
        shared = d->import_record;
        start = shared->table_start;
        count = shared->table_count;
        entries = nullptr;
    }
    // A negative range, or one outside 32 bits, is ignored.
    if (start < 0 || count < 0 || (int32_t)start != start || (int32_t)count != count)
        return 1;
    // A range running past the table is cut short: a table of 256 with start 250 and count 10
    // gives count 6. A start past the end drops the element.
    if (start + count > r->table_count) {
        fprintf(stderr, "[NGK_ColorTable] *** startindex %ld + number %ld beyond table size %ld\n",
                (long)start, (long)count, (long)r->table_count);
        if (start > r->table_count)
            return 1;
        count = r->table_count - start;
    }
    // Without a table nothing is written, even once the range passes.
    if (!r->table)
        return 1;
    for (int64_t i = 0; i < count; i++) {
        int32_t *e = r->table[start + i];
        if (shared) {
            // Shared entries beyond the default table's size are left unchanged.
            if (start + i < shared->table_count && shared->table)
                memcpy(e, shared->table[start + i], sizeof(NgkRgb));
        } else if (entries) {
            e[0] = (int32_t)entries[i].red;
            e[1] = (int32_t)entries[i].green;
            e[2] = (int32_t)entries[i].blue;
        }
    }
    // The cache is reset because the table changed, so colours are resolved again.
    NGK_ResetColorCache(s, r);
    // This applies when the element defines index 1 and all three of its components are non-zero.
    // Each of the six colour attributes not yet given is then set through its own callback with
    // colour one, which also marks it as given.
    bool defines_one = (start == 0 && count >= 2) || (start == 1 && count >= 1);
    if (defines_one && r->table_count > 1 && r->table[1][0] && r->table[1][1] &&
        r->table[1][2]) {
        CgmColour one{0, {1, 0, 0}};
        struct {
            uint32_t flag;
            int (*cb)(CgmElementRecord *, const CgmColour *);
        } const colours[] = {
            {NGK_GIVEN_LINE_COLOUR, on_line_colour},   {NGK_GIVEN_MARKER_COLOUR, on_marker_colour},
            {NGK_GIVEN_TEXT_COLOUR, on_text_colour},   {NGK_GIVEN_FILL_COLOUR, on_fill_colour},
            {NGK_GIVEN_EDGE_COLOUR, on_edge_colour},   {NGK_GIVEN_SYMBOL_COLOUR, on_symbol_colour},
        };
        for (const auto &c : colours)
            if (!(r->given & c.flag))
                c.cb(nullptr, &one);
    }
    return 1;
}

// ---- line, marker, edge ----

int on_line_type(CgmElementRecord *, int32_t v)
{
    if (NgkImportRecord *r = target())
        r->attr.line_type = v >= 1 && v <= 15 ? v : 1;
    return 1;
}

int on_edge_type(CgmElementRecord *, int32_t v)
{
    if (NgkImportRecord *r = target())
        r->attr.edge_type = v >= 1 && v <= 15 ? v : 1;
    return 1;
}

int on_marker_type(CgmElementRecord *, int32_t v)
{
    if (NgkImportRecord *r = target())
        r->attr.marker_type = v >= 1 && v <= 5 ? v : 1;
    return 1;
}

float size_value(const CgmSize *z)
{
    // Representation 1 reads the real member, and any other reads the integer one.
    return z->rep == 1 ? (float)z->value.r : (float)z->value.i;
}

// In mode 0 a width is truncated toward zero, then scaled: 2.7 with factor 0.5 gives 1.0. In other
// modes a width of 0 becomes 1. Non-finite results become 1.
float width_value(const NgkImportRecord *r, const CgmSize *z, int32_t mode)
{
    float w = size_value(z);
    if (mode == 0) {
        w = std::trunc(w);
        w *= metric(r);
    } else if (w == 0) {
        w = 1.0f;
    }
    return std::isfinite(w) ? w : 1.0f;
}

int on_line_width(CgmElementRecord *, const CgmSize *z)
{
    NgkImportRecord *r = target();
    if (!r || !z)
        return 1;
    r->attr.line_width = width_value(r, z, r->attr.line_width_mode);
    r->given |= NGK_GIVEN_LINE_WIDTH;
    return 1;
}

int on_edge_width(CgmElementRecord *, const CgmSize *z)
{
    NgkImportRecord *r = target();
    if (!r || !z)
        return 1;
    r->attr.edge_width = width_value(r, z, r->attr.edge_width_mode);
    r->given |= NGK_GIVEN_EDGE_WIDTH;
    return 1;
}

int on_marker_size(CgmElementRecord *, const CgmSize *z)
{
    NgkImportRecord *r = target();
    if (!r || !z)
        return 1;
    float v = size_value(z);
    // Only mode 0 sizes are scaled, and unlike widths they are not truncated. Non-finite sizes
    // become 1.
    if (r->attr.marker_size_mode == 0)
        v *= metric(r);
    r->attr.marker_size = std::isfinite(v) ? v : 1.0f;
    r->given |= NGK_GIVEN_MARKER_SIZE;
    return 1;
}

// ---- text ----

int on_font_index(CgmElementRecord *, int32_t v)
{
    if (NgkImportRecord *r = target())
        r->attr.font_index = v - 1 < 0 ? 0 : v - 1;
    return 1;
}

int on_text_prec(CgmElementRecord *, int32_t v)
{
    // Precisions 1 and 2 become 2 and 3; any other value, 0 included, becomes 1.
    if (NgkImportRecord *r = target())
        r->attr.text_precision = v == 1 ? 2 : v == 2 ? 3 : 1;
    return 1;
}

int on_char_expansion(CgmElementRecord *, double f)
{
    NgkImportRecord *r = target();
    if (!r)
        return 1;
    float k = NGK_GetImportState()->options.expansion_factor;
    // A zero option factor means no scaling. A result outside 0.1..10 is replaced by 1, so a
    // factor of 2 on an expansion of 6 gives 12 and stores 1.
    if (k != 0)
        f *= k;
    r->attr.expansion = f >= 0.1 && f <= 10 ? (float)f : 1.0f;
    return 1;
}

int on_char_spacing(CgmElementRecord *, double v)
{
    NgkImportRecord *r = target();
    if (!r)
        return 1;
    float k = NGK_GetImportState()->options.spacing_factor;
    if (k != 0)
        v *= k;
    // A result outside -2..2 stores 0.
    r->attr.spacing = v >= -2 && v <= 2 ? (float)v : 0.0f;
    return 1;
}

int on_char_height(CgmElementRecord *, const CgmVdc *h)
{
    NgkImportRecord *r = target();
    if (!r || !h)
        return 1;
    // The sheet's VDC type reads the height, then the option factor and the metric factor scale
    // it. A non-finite result stores 0.
    double v = vdc(sheet()->import_record, *h);
    float k = NGK_GetImportState()->options.height_factor;
    if (k != 0)
        v *= k;
    v *= metric(r);
    r->attr.char_height = std::isfinite(v) ? (float)v : 0.0f;
    r->given |= NGK_GIVEN_CHAR_HEIGHT;
    return 1;
}

int on_char_orientation(CgmElementRecord *, const CgmPoint *p)
{
    NgkImportRecord *r = target();
    if (!r || !p)
        return 1;
    // Both vectors go through the import matrix without the metric factor.
    const NgkImportRecord *h = sheet()->import_record;
    for (int i = 0; i < 2; i++)
        through_matrix(vdc(h, p[i].x), vdc(h, p[i].y), &r->attr.orientation[2 * i],
                       &r->attr.orientation[2 * i + 1]);
    return 1;
}

int on_text_path(CgmElementRecord *, int32_t v)
{
    if (NgkImportRecord *r = target())
        r->attr.text_path = v == 1 ? 1 : v == 2 ? 3 : v == 3 ? 2 : 0;
    return 1;
}

int on_text_align(CgmElementRecord *, const CgmTextAlignArgs *a)
{
    NgkImportRecord *r = target();
    if (!r || !a)
        return 1;
    // Out-of-range alignments store 0; the continuous values are kept as given.
    r->attr.halign = a->horizontal >= 0 && a->horizontal <= 4 ? a->horizontal : 0;
    r->attr.valign = a->vertical >= 0 && a->vertical <= 6 ? a->vertical : 0;
    r->attr.cont_halign = (float)a->cont_horizontal;
    r->attr.cont_valign = (float)a->cont_vertical;
    return 1;
}

int on_charset_index(CgmElementRecord *, int32_t v)
{
    if (NgkImportRecord *r = target())
        r->attr.charset_index = v;
    return 1;
}

int on_alt_charset_index(CgmElementRecord *, int32_t v)
{
    if (NgkImportRecord *r = target())
        r->attr.alt_charset_index = v;
    return 1;
}

int on_restricted_type(CgmElementRecord *, int32_t v)
{
    NgkImportRecord *r = target();
    if (!r)
        return 1;
    r->text_fit = v;
    r->given |= NGK_GIVEN_RESTRICTED_TYPE;
    return 1;
}

// ---- fill ----

int on_interior_style(CgmElementRecord *, int32_t v)
{
    // Styles 0..4 store 0, 2, 3, 4, 5, so style 1 stores 2. Any other value stores 0.
    static const int32_t map[] = {0, 2, 3, 4, 5};
    if (NgkImportRecord *r = target())
        r->attr.interior_style = v >= 0 && v <= 4 ? map[v] : 0;
    return 1;
}

int on_edge_visibility(CgmElementRecord *, int32_t v)
{
    // Values 0 and 2 store 0 (hidden); any other value stores 1.
    if (NgkImportRecord *r = target())
        r->attr.edge_visible = v == 0 || v == 2 ? 0 : 1;
    return 1;
}

int on_hatch_index(CgmElementRecord *, int32_t v)
{
    if (NgkImportRecord *r = target())
        r->attr.hatch_index = v;
    return 1;
}

int on_pattern_index(CgmElementRecord *, int32_t v)
{
    if (NgkImportRecord *r = target())
        r->attr.pattern_index = v;
    return 1;
}

int on_fill_ref(CgmElementRecord *, const CgmPoint *p)
{
    NgkImportRecord *r = target();
    if (!r || !p)
        return 1;
    const NgkImportRecord *h = sheet()->import_record;
    through_matrix(vdc(h, p->x), vdc(h, p->y), &r->attr.fill_ref[0], &r->attr.fill_ref[1]);
    // The matrix comes first, then the metric factor.
    r->attr.fill_ref[0] *= metric(r);
    r->attr.fill_ref[1] *= metric(r);
    return 1;
}

int on_pattern_size(CgmElementRecord *, const CgmPoint *p)
{
    NgkImportRecord *r = target();
    if (!r || !p)
        return 1;
    const NgkImportRecord *h = sheet()->import_record;
    for (int i = 0; i < 2; i++) {
        through_matrix(vdc(h, p[i].x), vdc(h, p[i].y), &r->attr.pattern_size[2 * i],
                       &r->attr.pattern_size[2 * i + 1]);
        r->attr.pattern_size[2 * i] *= metric(r);
        r->attr.pattern_size[2 * i + 1] *= metric(r);
    }
    r->given |= NGK_GIVEN_PATTERN_SIZE;
    return 1;
}

int on_hatch_style(CgmElementRecord *, const CgmHatchStyleArgs *a)
{
    NgkImportRecord *r = target();
    if (!r || !a)
        return 1;
    // The sign is dropped, so -3 and 3 both fill slot 2. Magnitudes outside 1..32 are ignored, and
    // the whole argument record is stored.
    int64_t i = a->index < 0 ? -(int64_t)a->index : a->index;
    if (i >= 1 && i <= 32)
        r->attr.hatch_styles[i - 1] = *a;
    return 1;
}

// ---- symbols ----

int on_symbol_library_index(CgmElementRecord *, int32_t v)
{
    if (NgkImportRecord *r = target())
        r->attr.symbol_library_index = v - 1 < 0 ? 0 : v - 1;
    return 1;
}

int on_symbol_size(CgmElementRecord *, const CgmSymbolSizeArgs *a)
{
    NgkImportRecord *r = target();
    if (!r || !a)
        return 1;
    const NgkImportRecord *h = sheet()->import_record;
    r->attr.symbol_size_mode = a->mode;
    // Both sizes are read by the sheet's VDC type and scaled by the metric factor, without the
    // matrix.
    r->attr.symbol_height = (float)(vdc(h, a->first) * metric(r));
    r->attr.symbol_width = (float)(vdc(h, a->second) * metric(r));
    return 1;
}

int on_symbol_orientation(CgmElementRecord *, const CgmPoint *p)
{
    NgkImportRecord *r = target();
    if (!r || !p)
        return 1;
    const NgkImportRecord *h = sheet()->import_record;
    for (int i = 0; i < 2; i++) {
        float x, y;
        through_matrix(vdc(h, p[i].x), vdc(h, p[i].y), &x, &y);
        x *= metric(r);
        y *= metric(r);
        // Each vector is made unit length after the matrix and the metric factor: (3,4) becomes
        // (0.6,0.8). A zero vector stays zero.
        double len = std::sqrt((double)x * x + (double)y * y);
        if (len > 0) {
            x = (float)(x / len);
            y = (float)(y / len);
        }
        r->attr.symbol_orientation[2 * i] = x;
        r->attr.symbol_orientation[2 * i + 1] = y;
    }
    return 1;
}

int on_begin_figure(CgmElementRecord *)
{
    if (NgkImportRecord *r = target())
        r->figure = 1;
    return 1;
}

int on_end_figure(CgmElementRecord *)
{
    if (NgkImportRecord *r = target())
        r->figure = 0;
    return 1;
}

} // namespace

// Sets each callback for file f, or clears it when on is 0. The results are ORed, so any nonzero
// result shows in the return value.
int NGK_RegisterAttributeCallbacks(int f, int on)
{
    struct Row {
        uint32_t           element;
        CgmElementCallback cb;
    };
    // NGK_PatternTable is the one callback in this table not defined in this file.
    const Row rows[] = {
        {CGM_VDCTYPE, RTI_Callback(on_vdc_type)},
        {CGM_INTEGERPREC, RTI_Callback(on_integer_prec)},
        {CGM_REALPREC, RTI_Callback(on_real_prec)},
        {CGM_INDEXPREC, RTI_Callback(on_index_prec)},
        {CGM_COLRPREC, RTI_Callback(on_colour_prec)},
        {CGM_COLRINDEXPREC, RTI_Callback(on_colour_index_prec)},
        {CGM_MAXCOLRINDEX, RTI_Callback(on_max_colour_index)},
        {CGM_COLRVALUEEXT, RTI_Callback(on_colour_value_extent)},
        {CGM_CHARCODING, RTI_Callback(on_char_coding)},
        {CGM_FONTLIST, RTI_Callback(on_font_list)},
        {CGM_CHARSETLIST, RTI_Callback(on_charset_list)},
        {CGM_SYMBOLLIBLIST, RTI_Callback(on_symbol_library_list)},
        {CGM_SCALEMODE, RTI_Callback(on_scale_mode)},
        {CGM_COLRMODE, RTI_Callback(on_colour_mode)},
        {CGM_LINEWIDTHMODE, RTI_Callback(on_line_width_mode)},
        {CGM_MARKERSIZEMODE, RTI_Callback(on_marker_size_mode)},
        {CGM_EDGEWIDTHMODE, RTI_Callback(on_edge_width_mode)},
        {CGM_VDCEXT, RTI_Callback(on_vdc_extent)},
        {CGM_BACKCOLR, RTI_Callback(on_background)},
        {CGM_AUXCOLR, RTI_Callback(on_aux_colour)},
        {CGM_TRANSPARENCY, RTI_Callback(on_transparency)},
        {CGM_CLIPRECT, RTI_Callback(on_clip_rect)},
        {CGM_LINETYPE, RTI_Callback(on_line_type)},
        {CGM_LINEWIDTH, RTI_Callback(on_line_width)},
        {CGM_LINECOLR, RTI_Callback(on_line_colour)},
        {CGM_MARKERTYPE, RTI_Callback(on_marker_type)},
        {CGM_MARKERSIZE, RTI_Callback(on_marker_size)},
        {CGM_MARKERCOLR, RTI_Callback(on_marker_colour)},
        {CGM_TEXTFONTINDEX, RTI_Callback(on_font_index)},
        {CGM_TEXTPREC, RTI_Callback(on_text_prec)},
        {CGM_CHAREXPAN, RTI_Callback(on_char_expansion)},
        {CGM_CHARSPACE, RTI_Callback(on_char_spacing)},
        {CGM_TEXTCOLR, RTI_Callback(on_text_colour)},
        {CGM_CHARHEIGHT, RTI_Callback(on_char_height)},
        {CGM_CHARORI, RTI_Callback(on_char_orientation)},
        {CGM_TEXTPATH, RTI_Callback(on_text_path)},
        {CGM_TEXTALIGN, RTI_Callback(on_text_align)},
        {CGM_CHARSETINDEX, RTI_Callback(on_charset_index)},
        {CGM_ALTCHARSETINDEX, RTI_Callback(on_alt_charset_index)},
        {CGM_RESTRTEXTTYPE, RTI_Callback(on_restricted_type)},
        {CGM_INTSTYLE, RTI_Callback(on_interior_style)},
        {CGM_FILLCOLR, RTI_Callback(on_fill_colour)},
        {CGM_HATCHINDEX, RTI_Callback(on_hatch_index)},
        {CGM_PATINDEX, RTI_Callback(on_pattern_index)},
        {CGM_EDGETYPE, RTI_Callback(on_edge_type)},
        {CGM_EDGEWIDTH, RTI_Callback(on_edge_width)},
        {CGM_EDGECOLR, RTI_Callback(on_edge_colour)},
        {CGM_EDGEVIS, RTI_Callback(on_edge_visibility)},
        {CGM_FILLREFPT, RTI_Callback(on_fill_ref)},
        {CGM_PATTABLE, RTI_Callback(NGK_PatternTable)},
        {CGM_PATSIZE, RTI_Callback(on_pattern_size)},
        {CGM_COLRTABLE, RTI_Callback(on_colour_table)},
        {CGM_HATCHSTYLEDEF, RTI_Callback(on_hatch_style)},
        {CGM_TRANSPCELLCOLR, RTI_Callback(on_transparent_cell)},
        {CGM_SYMBOLLIBINDEX, RTI_Callback(on_symbol_library_index)},
        {CGM_SYMBOLCOLR, RTI_Callback(on_symbol_colour)},
        {CGM_SYMBOLSIZE, RTI_Callback(on_symbol_size)},
        {CGM_SYMBOLORI, RTI_Callback(on_symbol_orientation)},
        {CGM_BEGFIGURE, RTI_Callback(on_begin_figure)},
        {CGM_ENDFIGURE, RTI_Callback(on_end_figure)},
    };
    int rc = 0;
    for (const Row &r : rows)
        rc |= RTI_SetElementCallback(f, (int)r.element, on ? r.cb : nullptr);
    return rc;
}

// Copies the kept fonts and charsets into s's record; each list replaces the old one only after
// its copy succeeds. It returns 0 with no record or on a failed copy, when the fonts may already
// be replaced. Symbol libraries are not copied.
int NGK_CopyKeptLists(NiSheet *s)
{
    NgkImportRecord *r = s ? s->import_record : nullptr;
    if (!r)
        return 0;
    if (kept_fonts) {
        char **copy = ngk_copy_string_list(kept_fonts);
        if (!copy)
            return 0;
        ngk_free_string_list(r->header.fonts);
        r->header.fonts = copy;
        r->header.font_count = count_of(copy);
    }
    if (kept_charsets) {
        CgmCharSetListArgs *copy = ngk_copy_charsets(kept_charsets);
        if (!copy)
            return 0;
        ngk_free_charsets(r->header.charsets);
        r->header.charsets = copy;
        r->given |= NGK_GIVEN_CHARSET_LIST;
    }
    return 1;
}

const char *const *NGK_KeptSymbolLibraries()
{
    const NgkImportState *st = NGK_GetImportState();
    // Libraries set in the import options come before those kept from a file's descriptor.
    if (st && st->options.symbol_libraries)
        return st->options.symbol_libraries;
    return kept_symbol_libraries;
}

void NGK_FreeKeptLists(int with_symbol_libraries)
{
    ngk_free_string_list(kept_fonts);
    kept_fonts = nullptr;
    ngk_free_charsets(kept_charsets);
    kept_charsets = nullptr;
    // Symbol libraries are freed only on request, so they can outlive the fonts and charsets.
    if (with_symbol_libraries) {
        ngk_free_string_list(kept_symbol_libraries);
        kept_symbol_libraries = nullptr;
    }
}
