// Raster import: CELL ARRAY becomes a cell-array object; BEGIN TILE ARRAY a
// tile array that TILE and BITONAL TILE fill and END
// TILE ARRAY replaces by one cell array of the composed image.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "cvt.h"
#include "ngk_import.h"
#include "ni_int.h"
#include "ni_msgstack.h"
#include "did.h"
#include "ql_object.h"

namespace {

CvtColourExtent extent_of(const NgkImportRecord *r)
{
    CvtColourExtent e{r->header.cve_min[0], r->header.cve_max[0]};
    if (e.lo == 0 && e.hi == 0)
        e.hi = 255;
    return e;
}

// Bytes of a run count: the file's integer precision.
uint32_t count_bytes(const NgkImportRecord *r)
{
    int64_t hi = r->header.int_max;
    return hi <= 127 ? 1 : hi <= 32767 ? 2 : hi <= 8388607 ? 3 : 4;
}

DidNamedColor *resolve(NiSheet *s, const CgmColour &c)
{
    DidNamedColor *e = nullptr;
    return NGK_ResolveColor(s, &e, &c) ? e : nullptr;
}

// Colours of the set and clear cells of 1-bit cells: colour-table entries 1
// and 0 of indexed cells, the extent's ends of direct ones.
void cell_colours(NiSheet *s, const NgkImportRecord *r, uint32_t mode, QlCellArray *b)
{
    if (mode == 1) {
        const CvtColourExtent e = extent_of(r);
        const uint32_t lo = uint32_t(e.lo), hi = uint32_t(e.hi);
        b->foreground = resolve(s, CgmColour{1, {lo, lo, lo}});
        b->background = resolve(s, CgmColour{1, {hi, hi, hi}});
    } else {
        b->foreground = resolve(s, CgmColour{0, {1, 0, 0}});
        b->background = resolve(s, CgmColour{0, {0, 0, 0}});
    }
}

void message(const char *text)
{
    NC_PushMessage(text, NC_SEVERITY_ERROR, "ngk_raster", __LINE__);
}

// The tile array that BEGIN TILE ARRAY made: the import's last object while
// its tiles are read (structures lifted for it stay on the stack above), or
// null with the message of a tile outside one (and the parse ends) unless a
// refused array is being skipped.
NiObject *open_tile_array(const char *who, int *rc)
{
    NgkImportState *st = NGK_GetImportState();
    NiObject *o = st->last_object;
    if (o && o->kind == NI_KIND_TILEARRAY && o->body.tile && st->tiles_open)
        return o;
    *rc = st->tiles_skipped ? 1 : 0;
    if (!st->tiles_skipped)
        printf("[%s] *** No Tile Array Element ***\n", who);
    return nullptr;
}

// The next entry of the tile table, grown as tiles arrive (the table never
// holds more entries than tiles were read); null when the array is full.
QlTile *next_entry(QlTileArray *t)
{
    const long long all = (long long)t->tiles_path * t->tiles_line;
    if (t->next_tile >= all)
        return nullptr;
    if (t->next_tile >= t->tiles_held) {
        long long grown = t->tiles_held ? 2LL * t->tiles_held : 16;
        if (grown > all)
            grown = all;
        auto *tiles = (QlTile *)realloc(t->tiles, size_t(grown) * sizeof(QlTile));
        if (!tiles)
            return nullptr;
        for (long long i = t->tiles_held; i < grown; i++)
            tiles[i] = QlTile{};
        t->tiles = tiles;
        t->tiles_held = int32_t(grown);
    }
    return &t->tiles[t->next_tile];
}

int store_tile(const char *who, const CvtTileInput &in, const CgmColour *bg,
               const CgmColour *fg)
{
    int rc = 1;
    NiObject *o = open_tile_array(who, &rc);
    if (!o)
        return rc;
    NiSheet *s = ni_owner_sheet(o->owner);
    if (!s || !s->import_record)
        return 0;
    QlTileArray *t = o->body.tile;
    QlTile *entry = next_entry(t);
    if (!entry)
        return 1;   // tiles beyond the array are ignored
    const NgkImportRecord *r = s->import_record;
    if (!in.bitonal && in.mode == 0 && in.bits > 1 && !t->colormap)
        t->colormap = NGK_ColorTableToColormap(r);
    const CvtColourExtent ext = extent_of(r);
    CvtTileInput tile = in;
    tile.count_bytes = count_bytes(r);
    if (CVT_TileToTile(entry, t, &tile, t->colormap, &ext) != CVT_OK) {
        char text[96];
        snprintf(text, sizeof text, "tile %d (compression %d) could not be decoded",
                 t->next_tile + 1, in.compression);
        message(text);
    }
    if (bg)
        entry->background = resolve(s, *bg);
    if (fg)
        entry->foreground = resolve(s, *fg);
    t->next_tile++;
    return 1;
}

// A new cell or tile array with the record's transparent cell colour and the
// current group.
template <class Body>
int create_raster(NgkImportState *st, NiSheet *s, uint32_t kind, Body *body)
{
    const NgkImportRecord *r = s->import_record;
    body->transparent = r->attr.transparent_cell;
    body->transparent_on = uint32_t(r->attr.transparent_cell_on);
    body->group = st->group;
    return NGK_CreateObject(st, s, kind, body);
}

// CGM pattern indexes and the entries of the sheets' pattern tables they
// name, for one import; a later definition of an index wins.
std::vector<std::pair<int32_t, DidNamedPattern *>> pattern_indexes;

// Adds the pattern to the sheet's table under the name of an equal pattern of
// the default table, else "<index>.0.FillPattern"; a name taken already gets
// a counter. An equal entry under a default name is shared.
DidNamedPattern *add_pattern(NiSheet *s, int32_t index, DidPattern &pat)
{
    NiSheet *d = ni_ctx ? ni_ctx->default_sheet : nullptr;
    DidNamedPattern *known = nullptr;
    const bool from_default = d && d->patterns && DID_FindPatternByImage(d->patterns, &pat, &known);
    if (from_default && known->pattern.width == 32 && known->pattern.height == 32 &&
        pat.width == 16 && pat.height == 16) {
        DidPattern copy{};
        if (DID_CopyPattern(&copy, &known->pattern, 0)) {
            DID_FreePattern(&pat, 0);
            pat = copy;
        }
    }
    std::string base = from_default ? known->name : std::to_string(index) + ".0.FillPattern";
    std::string name = base;
    for (int k = 1; k < 100000; k++) {
        DidNamedPattern *e = nullptr;
        if (!DID_FindPatternByName(s->patterns, name.c_str(), &e)) {
            if (!DID_AddNamedPattern(s->patterns, &pat, name.c_str(), &e))
                return nullptr;
            return e;
        }
        if (from_default && DID_ComparePatterns(&e->pattern, &pat)) {
            DID_FreePattern(&pat, 0);
            return e;
        }
        name = from_default ? base + "." + std::to_string(k)
                            : std::to_string(index) + "." + std::to_string(k) + ".FillPattern";
    }
    return nullptr;
}

} // namespace

int NGK_PatternTable(CgmElementRecord *, const CgmPatternTableArgs *a)
{
    NgkImportState *st = NGK_GetImportState();
    NiSheet *s = st ? st->sheet : nullptr;
    NgkImportRecord *r = s && s->kind == NI_KIND_SHEET && s->import_record ? NGK_Target() : nullptr;
    if (!r || !a || !s->patterns)
        return 1;
    ImgColormap *cmap = a->mode == 0 ? NGK_ColorTableToColormap(r) : nullptr;
    const CvtColourExtent ext = extent_of(r);
    ImgImage *img = nullptr;
    const int rc = CVT_CgmPatternToImage(&img, a, cmap, &ext);
    IMG_FreeColormap(cmap);
    if (rc != CVT_OK) {
        if (rc == CVT_FAILED)
            message("a pattern table entry could not be converted");
        return 1;
    }
    DidPattern pat{a->nx, a->ny, img};
    DidNamedPattern *e = add_pattern(s, a->index, pat);
    if (!e) {
        DID_FreePattern(&pat, 0);
        return 0;
    }
    try {
        pattern_indexes.emplace_back(a->index, e);
    } catch (...) {
        return 0;
    }
    return 1;
}

DidNamedPattern *NGK_FindPatternIndex(int32_t index)
{
    for (auto it = pattern_indexes.rbegin(); it != pattern_indexes.rend(); ++it)
        if (it->first == index)
            return it->second;
    return nullptr;
}

void NGK_FreePatternIndexes()
{
    pattern_indexes.clear();
    pattern_indexes.shrink_to_fit();
}

int NGK_ImportCellArray(NgkImportState *st, NiSheet *s, const CgmCellArrayArgs *a)
{
    NgkImportRecord *r = s->import_record;
    DidMatrix m;
    NGK_GetImportMatrix(&m);
    ImgColormap *cmap = a->mode == 0 && a->bits > 1 ? NGK_ColorTableToColormap(r) : nullptr;
    const CvtColourExtent ext = extent_of(r);
    auto *body = (QlCellArray *)calloc(1, sizeof(QlCellArray));
    if (!body) {
        IMG_FreeColormap(cmap);
        return 0;
    }
    int rc = CVT_CgmCellArrayToCellArray(body, a, cmap, &ext, r->header.vdc_type,
                                         r->attr.scaling_mode == 1 ? 1 : 0,
                                         r->attr.metric_factor, &m);
    IMG_FreeColormap(cmap);
    if (rc != CVT_OK) {
        QL_DestroyCellArray(body, 1);
        if (rc == CVT_NOTHING)
            st->counts.degenerate++;
        return rc == CVT_NOTHING ? 1 : 0;
    }
    cell_colours(s, r, a->mode, body);
    if (!create_raster(st, s, NI_KIND_CELLARRAY, body)) {
        QL_DestroyCellArray(body, 1);
        return 0;
    }
    return 1;
}

int NGK_ImportBeginTileArray(NgkImportState *st, NiSheet *s, const CgmBeginTileArrayArgs *a)
{
    NgkImportRecord *r = s->import_record;
    DidMatrix m;
    NGK_GetImportMatrix(&m);
    st->tiles_skipped = 0;
    st->tiles_open = 0;
    auto *body = (QlTileArray *)calloc(1, sizeof(QlTileArray));
    if (!body)
        return 0;
    int rc = CVT_CgmBeginTileArrayToTileArray(body, a, r->header.vdc_type,
                                              r->attr.scaling_mode == 1 ? 1 : 0,
                                              r->attr.metric_factor, &m);
    if (rc != CVT_OK) {
        QL_DestroyTileArray(body, 1);
        // Its tiles are passed over up to END TILE ARRAY.
        st->tiles_skipped = 1;
        message("tile array with counts or cell sizes that name no image passed over");
        st->counts.degenerate++;
        return 1;
    }
    if (!create_raster(st, s, NI_KIND_TILEARRAY, body)) {
        QL_DestroyTileArray(body, 1);
        return 0;
    }
    st->tiles_open = 1;
    return 1;
}

int NGK_Tile(CgmElementRecord *, const CgmTileArgs *a, uint32_t *)
{
    if (!a)
        return 1;
    const CvtTileInput in{0, a->mode, a->compression, a->row_padding, a->cell_bits, a->size,
                          a->data, 0};
    return store_tile("NGK_Tile", in, nullptr, nullptr);
}

int NGK_BitonalTile(CgmElementRecord *, const CgmBitonalTileArgs *a, uint32_t *)
{
    if (!a)
        return 1;
    const CvtTileInput in{1, 0, a->compression, a->row_padding, 1, a->size, a->data, 0};
    return store_tile("NGK_BitonalTile", in, &a->background, &a->foreground);
}

int NGK_EndTileArray(CgmElementRecord *)
{
    NgkImportState *st = NGK_GetImportState();
    int rc = 1;
    NiObject *o = open_tile_array("NGK_EndTileArray", &rc);
    st->tiles_skipped = 0;
    st->tiles_open = 0;
    if (!o)
        return rc;
    QlTileArray *t = o->body.tile;
    // Only the tiles read are composed.
    if (t->tiles_held > t->next_tile)
        t->tiles_held = t->next_tile;
    t->next_tile = 0;
    NiSheet *s = ni_owner_sheet(o->owner);
    auto *body = (QlCellArray *)calloc(1, sizeof(QlCellArray));
    const int made = body && QL_TileArrayToCellArray(body, t);
    if (made)
        body->group = t->group;
    if (st->last_object == o)
        st->last_object = nullptr;
    NI_RemoveObject(o);
    if (!s || !s->import_record) {
        QL_DestroyCellArray(body, 1);
        return 0;
    }
    if (!made) {
        free(body);
        message("tile array without a tile image passed over");
        st->counts.passed_over++;
        return 1;
    }
    if (!NGK_CreateObject(st, s, NI_KIND_CELLARRAY, body)) {
        QL_DestroyCellArray(body, 1);
        return 0;
    }
    return 1;
}
