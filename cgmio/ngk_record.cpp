// The import record of a sheet: its defaults, copies, the colour cache and the
// rules that turn CGM colours into entries of the sheet's colour table.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fnt_catalog.h"
#include "img.h"
#include "ngk_import.h"
#include "ni_int.h"

namespace {

// Record that stands as the import target while defaults are being read. NGK_DefaultsRecord hands
// out its address, NGK_ResetDefaultsRecord refills it, and NGK_ApplyImportOptions scales it
// together with the sheet's record.
NgkImportRecord defaults_record;

// Holds one resolved sheet colour per colour-table index, filled lazily by NGK_ResolveColor. It is
// valid only for the sheet stored in sheet, and each entry stays null until its index is first
// resolved.
struct ColourCache {
    // Array of count pointers into the sheet's colour list, indexed like the import record's
    // table. Only the array belongs to the cache; NGK_FreeColorCache frees it and leaves the
    // colours alone.
    DidNamedColor **entries = nullptr;
    int32_t         count = 0;
    NiSheet        *sheet = nullptr;
} cache;

// Node of a singly linked list of hatch indices with fill fractions. New nodes go at the tail, so
// a lookup finds the first entry added for an index.
struct Translucent {
    int32_t      index;
    // The percentage divided by 100, so 40 becomes 0.4.
    float        fraction;
    Translucent *next;
};
Translucent *translucent = nullptr;

// Seven colours cycled over the initial 256-entry table by index modulo 7, with entry 0 set to
// white separately. Index 8 gives 8 % 7 = 1, which is {0,0,0}, and index 7 gives {255,255,0}.
const int32_t default_rgb[7][3] = {
    {255, 255, 0}, {0, 0, 0},   {255, 0, 0},   {0, 255, 0},
    {0, 0, 255},   {0, 255, 255}, {255, 0, 255},
};

// Frees each string up to the terminating null, then the array itself. A null list does nothing.
void free_string_list(char **list)
{
    if (!list)
        return;
    for (char **p = list; *p; p++)
        free(*p);
    free(list);
}

// Frees the first count designation texts, then both arrays and the list. A copy that failed early
// has count 0 and possibly null arrays, and this releases it without touching unset entries.
void free_charsets(CgmCharSetListArgs *l)
{
    if (!l)
        return;
    for (uint32_t i = 0; i < l->count; i++)
        free((void *)l->designations[i].text);
    free((void *)l->designations);
    free((void *)l->types);
    free(l);
}

// Counts the entries first, then allocates n+1 zeroed slots. The array is therefore terminated
// even when a duplicate fails partway, and free_string_list can release exactly what was copied.
char **copy_string_list(char *const *list)
{
    if (!list)
        return nullptr;
    size_t n = 0;
    while (list[n])
        n++;
    char **out = (char **)calloc(n + 1, sizeof(char *));
    if (!out)
        return nullptr;
    for (size_t i = 0; i < n; i++) {
        out[i] = NC_StrDup(list[i]);
        if (!out[i]) {
            free_string_list(out);
            return nullptr;
        }
    }
    return out;
}

// c->count grows only after each designation is complete, so a failure partway lets free_charsets
// release exactly the strings already copied. Both arrays get one spare zeroed slot, so a count of
// 0 still allocates.
CgmCharSetListArgs *copy_charsets(const CgmCharSetListArgs *l)
{
    if (!l)
        return nullptr;
    auto *c = (CgmCharSetListArgs *)calloc(1, sizeof(CgmCharSetListArgs));
    if (!c)
        return nullptr;
    int32_t *types = (int32_t *)calloc(l->count + 1, sizeof(int32_t));
    CgmString *names = (CgmString *)calloc(l->count + 1, sizeof(CgmString));
    c->types = types;
    c->designations = names;
    if (!types || !names) {
        free_charsets(c);
        return nullptr;
    }
    for (uint32_t i = 0; i < l->count; i++) {
        types[i] = l->types[i];
        // The source text is length-counted, so the copy gets its own terminator. A length of 0
        // gives an empty string and never reads the source text.
        char *t = (char *)malloc(l->designations[i].length + 1);
        if (!t) {
            free_charsets(c);
            return nullptr;
        }
        if (l->designations[i].length)
            memcpy(t, l->designations[i].text, l->designations[i].length);
        t[l->designations[i].length] = 0;
        names[i] = {l->designations[i].length, t};
        c->count = i + 1;
    }
    return c;
}

// Turns a highest colour index into a table size in the range 1 to NGK_MAX_COLOUR_ENTRIES. For
// example, -5 gives 1 and 255 gives 256, and any index at or above the maximum gives the maximum
// itself.
int32_t bounded_entries(int32_t max_index)
{
    if (max_index < 0)
        return 1;
    if (max_index >= NGK_MAX_COLOUR_ENTRIES)
        return NGK_MAX_COLOUR_ENTRIES;
    return max_index + 1;
}

// Returns the sheet's colour with exactly this RGB, adding an unnamed one when none exists.
// Returns null when the sheet has no colour list or both the lookup and the add fail.
DidNamedColor *find_or_add(NiSheet *s, int r, int g, int b)
{
    if (!s || !s->colors)
        return nullptr;
    DidNamedColor *c = nullptr;
    if (DID_FindColorByValue(s->colors, r, g, b, &c))
        return c;
    if (DID_AddNamedColor(s->colors, r, g, b, nullptr, &c))
        return c;
    return nullptr;
}

// Scales a direct colour component to 0..255, truncating and clamping. Only the first channel's
// min and max are read, for every component. Without a record the extent is 0..255, and an extent
// of 0..0 is read as 0..255. With 0..1023, c=512 gives 512*255/1023 = 127.6, truncated to 127, and
// c=1023 gives 255.
int32_t map_direct(const NgkImportRecord *r, uint32_t c)
{
    int32_t lo = r ? r->header.cve_min[0] : 0, hi = r ? r->header.cve_max[0] : 255;
    if (r && lo == 0 && hi == 0)
        hi = 255;
    // Multiplied before dividing, so that the maximum maps to 255 exactly.
    double v = (double)c - lo;
    double out = std::trunc(hi == lo ? v * 255.0 : v * 255.0 / ((double)hi - lo));
    // The negated test also catches NaN, which fails every comparison, and sends it to 0 together
    // with negative results.
    if (!(out >= 0))
        out = 0;
    if (out > 255)
        out = 255;
    return (int32_t)out;
}

} // namespace

NgkImportRecord *NGK_DefaultsRecord()
{
    return &defaults_record;
}

// ---- Reset, copy, free -------------------------------------------------------------------------

void NGK_FreeImportRecord(NgkImportRecord *r, int with_header, int free_record)
{
    // The table is always dropped. with_header also releases the header's strings and lists and
    // zeroes the header. With free_record the record itself is freed and must not be touched
    // afterwards.
    if (!r)
        return;
    free(r->table);
    r->table = nullptr;
    r->table_count = 0;
    if (with_header) {
        free(r->header.header_string);
        free_string_list(r->header.fonts);
        free_charsets(r->header.charsets);
        free_string_list(r->header.symbol_libraries);
        memset(&r->header, 0, sizeof r->header);
    }
    if (free_record) {
        free(r);
        return;
    }
    // The header is saved and restored around the memset, so a call with with_header 0 leaves the
    // header pointers owned by the record intact.
    NgkImportHeader keep = r->header;
    memset(r, 0, sizeof *r);
    r->header = keep;
}

void NGK_ResetAttributeState(NiSheet *s, NgkImportRecord *r)
{
    if (!r)
        return;
    // Releases the old header and table before the memset, which would otherwise lose those
    // pointers.
    NGK_FreeImportRecord(r, 1, 0);
    memset(r, 0, sizeof *r);
    // Black and white are found or added in the sheet's colour list, so the default attributes
    // point at shared entries. Without a sheet or colour list they stay null.
    DidNamedColor *black = nullptr, *white = nullptr;
    if (s && s->colors) {
        if (!DID_FindColorByValue(s->colors, 0, 0, 0, &black))
            DID_AddNamedColor(s->colors, 0, 0, 0, "black", &black);
        if (!DID_FindColorByValue(s->colors, 255, 255, 255, &white))
            DID_AddNamedColor(s->colors, 255, 255, 255, "white", &white);
    }
    NgkImportHeader &h = r->header;
    h.version = 4;
    h.int_min = -32767;
    h.int_max = 32767;
    h.real_min = 0;
    h.real_max = 1;
    h.real_digits = 4;
    h.index_min = 0;
    h.index_max = 127;
    h.colour_precision = 255;
    h.colour_index_precision = 127;
    h.max_colour_index = 255;
    // The font list holds one duplicated name, the default font or an empty string, followed by a
    // null. font_count stays 0 if the duplicate fails.
    const char *font = FNT_GetDefaultFontName();
    h.fonts = (char **)calloc(2, sizeof(char *));
    if (h.fonts) {
        h.fonts[0] = NC_StrDup(font ? font : "");
        h.font_count = h.fonts[0] ? 1 : 0;
    }
    h.char_coding = 1;
    h.direct_scale = 1;
    h.direct_offset = 0;

    NgkAttributes &a = r->attr;
    a.metric_factor = 1;
    a.line_width_mode = a.marker_size_mode = a.edge_width_mode = 1;
    a.vdc_extent[2] = a.vdc_extent[3] = 32767;
    a.clip[2] = a.clip[3] = 32767;
    a.background = white;
    a.aux = white;
    a.transparency = 1;
    a.transparent_cell = white;
    a.line_type = 1;
    a.line_width = 1;
    a.line_colour = black;
    a.marker_type = 1;
    a.marker_size = 5;
    a.marker_colour = black;
    a.text_precision = 3;
    a.expansion = 1;
    a.text_colour = black;
    a.char_height = 0.25f;
    a.orientation[1] = a.orientation[2] = 1;
    a.charset_index = a.alt_charset_index = 1;
    a.fill_colour = black;
    a.hatch_index = 1;
    a.pattern_index = 1;
    a.edge_type = 1;
    a.edge_width = 1;
    a.edge_colour = black;
    a.pattern_size[1] = a.pattern_size[2] = 1;
    r->text_fit = 1;
    // Builds a 256-entry table: entry 0 is white, and entries 1 to 255 follow default_rgb by index
    // modulo 7. If the allocation fails, table stays null and table_count stays 0.
    r->table = (NgkRgb *)calloc(256, sizeof(NgkRgb));
    if (r->table) {
        r->table_count = 256;
        for (int i = 0; i < 256; i++) {
            const int32_t *c = i == 0 ? nullptr : default_rgb[i % 7];
            for (int k = 0; k < 3; k++)
                r->table[i][k] = c ? c[k] : 255;
        }
    }
    r->sheet_aux = {0, {0, 0, 0}};
}

int NGK_ResetDefaultsRecord(NiSheet *s)
{
    NGK_ResetAttributeState(s, &defaults_record);
    return 0;
}

// Creates the sheet's import record on first use and reinitialises it on every call, so earlier
// state in an existing record is discarded. Returns 1 for null, for a non-sheet object or when
// allocation fails, and 0 on success.
int NI_EnsureImportRecord(NiSheet *s)
{
    if (!s || s->kind != NI_KIND_SHEET)
        return 1;
    if (!s->import_record) {
        s->import_record = (NgkImportRecord *)calloc(1, sizeof(NgkImportRecord));
        if (!s->import_record)
            return 1;
    }
    NGK_ResetAttributeState(s, s->import_record);
    return 0;
}

int NGK_CopyImportRecord(NiSheet *s, NgkImportRecord *dst, const NgkImportRecord *src,
                         int with_header)
{
    // Returns 1 on success and 0 on failure; a null dst or src counts as failure. When a header
    // string fails to copy, the fields copied so far stay owned by dst.
    if (!dst || !src)
        return 0;
    // Computed before the header copy below, so the new table is sized from the destination's own
    // max_colour_index, not the source's.
    int32_t entries = bounded_entries(dst->header.max_colour_index);
    if (with_header) {
        NGK_FreeImportRecord(dst, 1, 0);
        dst->header = src->header;
        // The struct assignment copied the source's pointers. They are cleared at once so dst
        // never shares them, and each is then duplicated on its own.
        dst->header.header_string = nullptr;
        dst->header.fonts = nullptr;
        dst->header.charsets = nullptr;
        dst->header.symbol_libraries = nullptr;
        dst->header.font_count = 0;
        if (src->header.header_string &&
            !(dst->header.header_string = NC_StrDup(src->header.header_string)))
            return 0;
        if (src->header.fonts) {
            if (!(dst->header.fonts = copy_string_list(src->header.fonts)))
                return 0;
            dst->header.font_count = src->header.font_count;
        }
        if (src->header.charsets && !(dst->header.charsets = copy_charsets(src->header.charsets)))
            return 0;
        // Symbol libraries are not carried over; dst ends up with none.
        dst->header.symbol_libraries = nullptr;
    }
    dst->attr = src->attr;
    dst->text_fit = src->text_fit;
    dst->figure = src->figure;
    dst->given = src->given;
    free(dst->table);
    dst->table = (NgkRgb *)calloc((size_t)entries, sizeof(NgkRgb));
    dst->table_start = 0;
    dst->table_count = 0;
    if (!dst->table)
        return 0;
    dst->table_count = entries;
    // Copies only as many entries as both tables hold, and the rest stays zeroed. A 300-entry
    // source copies 256 entries into a 256-entry table, and a 16-entry source leaves 240 entries
    // at zero.
    int32_t n = src->table_count < entries ? src->table_count : entries;
    if (src->table && n > 0)
        memcpy(dst->table, src->table, (size_t)n * sizeof(NgkRgb));
    // The colour cache follows the sheet's own record, so it is rebuilt only when dst is that
    // record and the defaults are not being read.
    if (s && s->import_record == dst && !NGK_InDefaults())
        NGK_ResetColorCache(s, dst);
    return 1;
}

char **ngk_copy_string_list(char *const *list)
{
    return copy_string_list(list);
}

void ngk_free_string_list(char **list)
{
    free_string_list(list);
}

CgmCharSetListArgs *ngk_copy_charsets(const CgmCharSetListArgs *l)
{
    return copy_charsets(l);
}

void ngk_free_charsets(CgmCharSetListArgs *l)
{
    free_charsets(l);
}

DidNamedColor *NGK_ImportBackground(NgkImportRecord *r)
{
    return r ? r->attr.background : nullptr;
}

// ---- Colours -----------------------------------------------------------------------------------

int NGK_ResetColorCache(NiSheet *s, const NgkImportRecord *r)
{
    // Discards the old cache, then ties the new one to s even when there is no table. In that case
    // entries stay null and indexed colours fail to resolve. The size is table_start +
    // table_count, capped at NGK_MAX_COLOUR_ENTRIES + 1. Returns 1 only when the array was
    // allocated.
    NGK_FreeColorCache();
    cache.sheet = s;
    if (!r || !r->table || r->table_count <= 0)
        return 0;
    int32_t n = r->table_start + r->table_count;
    if (n > NGK_MAX_COLOUR_ENTRIES + 1)
        n = NGK_MAX_COLOUR_ENTRIES + 1;
    cache.entries = (DidNamedColor **)calloc((size_t)n, sizeof(DidNamedColor *));
    if (!cache.entries)
        return 0;
    cache.count = n;
    return 1;
}

void NGK_FreeColorCache()
{
    free(cache.entries);
    cache.entries = nullptr;
    cache.count = 0;
    cache.sheet = nullptr;
}

int NGK_ResolveColor(NiSheet *s, DidNamedColor **out, const CgmColour *c)
{
    if (!s || !out || !c)
        return 0;
    // Table entries are read from the current target record r, which may be the defaults record,
    // while scaling always uses d.
    NgkImportRecord *r = NGK_Target();
    // The colour value extent is the metafile descriptor's, also for the
    // colours set while the defaults record is the target.
    const NgkImportRecord *d = s->import_record ? s->import_record : r;
    // Mode 1 is a direct colour. Each component is scaled with map_direct and matched or added in
    // the sheet's colour list, and the cache is not used.
    if (c->mode == 1) {
        DidNamedColor *e = find_or_add(s, map_direct(d, c->c[0]), map_direct(d, c->c[1]),
                                       map_direct(d, c->c[2]));
        if (!e)
            return 0;
        *out = e;
        return 1;
    }
    if (!cache.entries || cache.count <= 0 || cache.sheet != s)
        return 0;
    uint32_t n = (uint32_t)cache.count, i = c->c[0];
    uint32_t k;
    // Folds the index into the cache. Index 0 stays 0, nonzero multiples of n-1 go to the last
    // entry, and other indices are taken modulo n-1. With n=256: 255 gives 255, 510 gives 255, 256
    // gives 1 and 300 gives 45. A one-entry cache maps everything to 0.
    if (n == 1)
        k = 0;
    else if (i != 0 && i % (n - 1) == 0)
        k = n - 1;
    else
        k = i % (n - 1);
    // A hit returns at once, so a later change to that table entry is not seen until the cache is
    // reset.
    if (cache.entries[k]) {
        *out = cache.entries[k];
        return 1;
    }
    if (!r || !r->table || (int32_t)k >= r->table_count)
        return 0;
    // On a miss, the stored table components are scaled with the same map_direct rules as a direct
    // colour. The resulting sheet colour is then kept under k.
    DidNamedColor *e = find_or_add(s, map_direct(d, (uint32_t)r->table[k][0]),
                                   map_direct(d, (uint32_t)r->table[k][1]),
                                   map_direct(d, (uint32_t)r->table[k][2]));
    if (!e)
        return 0;
    cache.entries[k] = e;
    *out = e;
    return 1;
}

void NGK_SetBackgroundEntry(NiSheet *s, DidNamedColor *colour, const CgmColour *cgm)
{
    NgkImportRecord *r = NGK_Target();
    if (!r || !colour)
        return;
    // Entry 0 takes the raw CGM components for a direct colour, and otherwise the resolved
    // colour's RGB. The matching cache slot is set directly, so the next index-0 lookup returns
    // this colour without a search.
    if (r->table && r->table_count > 0) {
        if (cgm && cgm->mode == 1) {
            for (int k = 0; k < 3; k++)
                r->table[0][k] = (int32_t)cgm->c[k];
        } else {
            r->table[0][0] = colour->red;
            r->table[0][1] = colour->green;
            r->table[0][2] = colour->blue;
        }
    }
    if (cache.entries && cache.sheet == s)
        cache.entries[0] = colour;
}

// Replaces a colour pointer by the entry of the same RGB in s's colour list, adding one if needed.
// A null pointer stays null, and a failed add leaves null.
static void remap(NiSheet *s, DidNamedColor **c)
{
    if (*c)
        *c = find_or_add(s, (*c)->red, (*c)->green, (*c)->blue);
}

void NGK_RemapRecordColors(NiSheet *previous, NiSheet *s)
{
    // Applies only when s no longer shares the previous sheet's colour list. The nine attribute
    // colours are moved over, and the colour cache is not touched.
    if (!previous || !s || previous->colors == s->colors || !s->import_record)
        return;
    NgkAttributes &a = s->import_record->attr;
    DidNamedColor **all[] = {&a.background,  &a.aux,         &a.transparent_cell,
                             &a.line_colour, &a.marker_colour, &a.text_colour,
                             &a.fill_colour, &a.edge_colour, &a.symbol_colour};
    for (DidNamedColor **c : all)
        remap(s, c);
}

// ---- Picture body defaults and options ------------------------------------------------------------

void NGK_BeginPictureBody(NgkImportRecord *r)
{
    // Fills in what the metafile did not give, as flagged in r->given. ref is the larger side of
    // the VDC extent, or the default extent: 1 for vdc_type 1 and 32767 otherwise. An extent from
    // 0,0 to 2000,1000 gives ref 2000, a character height of 20 and mode-0 widths of 2.
    if (!r)
        return;
    NgkAttributes &a = r->attr;
    float ref;
    if (!(r->given & NGK_GIVEN_VDC_EXTENT)) {
        bool real = r->header.vdc_type == 1;
        a.vdc_extent[0] = a.vdc_extent[1] = 0;
        a.vdc_extent[2] = a.vdc_extent[3] = real ? 1.0f : 32767.0f;
        ref = real ? 1.0f : 32767.0f;
    } else {
        ref = std::fmax(std::fabs(a.vdc_extent[2] - a.vdc_extent[0]),
                        std::fabs(a.vdc_extent[3] - a.vdc_extent[1]));
    }
    if (!(r->given & NGK_GIVEN_CLIP_RECT)) {
        // Taking min and max orders the clip rectangle even when the extent's corners are given
        // reversed.
        a.clip[0] = std::fmin(a.vdc_extent[0], a.vdc_extent[2]);
        a.clip[2] = std::fmax(a.vdc_extent[0], a.vdc_extent[2]);
        a.clip[1] = std::fmin(a.vdc_extent[1], a.vdc_extent[3]);
        a.clip[3] = std::fmax(a.vdc_extent[1], a.vdc_extent[3]);
    }
    if (!(r->given & NGK_GIVEN_CHAR_HEIGHT))
        a.char_height = ref * 0.01f;
    if (!(r->given & NGK_GIVEN_LINE_WIDTH))
        a.line_width = a.line_width_mode == 0 ? ref * 0.001f : 1.0f;
    if (!(r->given & NGK_GIVEN_EDGE_WIDTH))
        a.edge_width = a.edge_width_mode == 0 ? ref * 0.001f : 1.0f;
    if (!(r->given & NGK_GIVEN_MARKER_SIZE))
        a.marker_size = a.marker_size_mode == 0 ? ref * 0.001f : 1.0f;
    if (!(r->given & NGK_GIVEN_PATTERN_SIZE)) {
        a.pattern_size[0] = 0;
        a.pattern_size[1] = 1;
        a.pattern_size[2] = 1;
        a.pattern_size[3] = 0;
    }
    NgkImportHeader &h = r->header;
    // A colour value extent of all zeros counts as unset and becomes 0..255 on each channel, with
    // unit scale and zero offset.
    if (!h.cve_min[0] && !h.cve_min[1] && !h.cve_min[2] && !h.cve_max[0] && !h.cve_max[1] &&
        !h.cve_max[2]) {
        h.cve_max[0] = h.cve_max[1] = h.cve_max[2] = 255;
        h.direct_scale = 1;
        h.direct_offset = 0;
    }
}

void NGK_ApplyImportOptions(NiSheet *s, const NgkImportOptions *o)
{
    if (!o)
        return;
    // Both the defaults record and the sheet's record are multiplied, so calling this twice
    // compounds the factors. The restricted-type flag is read from the sheet's record only, and it
    // decides the text fit for both records.
    NgkImportRecord *recs[2] = {&defaults_record, s ? s->import_record : nullptr};
    bool fit_given = recs[1] && (recs[1]->given & NGK_GIVEN_RESTRICTED_TYPE);
    for (NgkImportRecord *r : recs) {
        if (!r)
            continue;
        r->attr.expansion *= o->expansion_factor;
        r->attr.spacing *= o->spacing_factor;
        r->attr.char_height *= o->height_factor;
        if (!fit_given)
            r->text_fit = (o->text_fit == 2 || o->text_fit == 3) ? o->text_fit : 1;
    }
}

// ---- Translucent hatches -----------------------------------------------------------------------

int NGK_AddTranslucentHatch(const char *text)
{
    if (!text)
        return 0;
    int index = 0, percent = 0;
    char tail;
    // Anything after the percent makes sscanf return 3, and the text is ignored. "3:40" adds index
    // 3 with 0.4, while "3:40x", "3" and "0:40" are ignored. Ignored text still returns 1; 0 means
    // null text or a failed allocation.
    if (sscanf(text, "%d:%d%c", &index, &percent, &tail) != 2)
        return 1;
    if (index < 1 || percent < 0 || percent > 100)
        return 1;
    auto *t = (Translucent *)malloc(sizeof(Translucent));
    if (!t)
        return 0;
    *t = {index, percent * 0.01f, nullptr};
    Translucent **p = &translucent;
    while (*p)
        p = &(*p)->next;
    *p = t;
    return 1;
}

const float *NGK_FindTranslucentHatch(int32_t index)
{
    // Linear search. The returned pointer points into the node and stays valid until
    // NGK_FreeTranslucentHatches.
    for (Translucent *t = translucent; t; t = t->next)
        if (t->index == index)
            return &t->fraction;
    return nullptr;
}

void NGK_FreeTranslucentHatches()
{
    while (translucent) {
        Translucent *n = translucent->next;
        free(translucent);
        translucent = n;
    }
}

ImgColormap *NGK_ColorTableToColormap(const NgkImportRecord *r)
{
    // Returns null when the table is missing, empty or longer than NGK_MAX_COLOUR_ENTRIES + 1, or
    // when creating the colormap fails.
    if (!r || !r->table || r->table_count <= 0 || r->table_count > NGK_MAX_COLOUR_ENTRIES + 1)
        return nullptr;
    size_t n = (size_t)r->table_count;
    // Levels are stored channel by channel: all reds, then all greens, then all blues. values
    // points at the three runs, and each level is scaled with map_direct.
    uint8_t *levels = (uint8_t *)malloc(3 * n);
    if (!levels)
        return nullptr;
    for (size_t i = 0; i < n; i++)
        for (int k = 0; k < 3; k++)
            levels[k * n + i] = (uint8_t)map_direct(r, (uint32_t)r->table[i][k]);
    void *values[3] = {levels, levels + n, levels + 2 * n};
    const ImgAttr attrs[] = {
        {IMG_CMAP_CHANNELS, 3},
        {IMG_CMAP_BITS, 8},
        {IMG_CMAP_VALUES_ENABLE, (intptr_t)n},
        {IMG_CMAP_VALUES, (intptr_t)values},
    };
    ImgColormap *cmap = nullptr;
    if (IMG_CreateColormap(&cmap, attrs, 4) != IMG_OK)
        cmap = nullptr;
    // The level buffer is released once IMG_CreateColormap has returned, whether or not it
    // succeeded.
    free(levels);
    return cmap;
}
