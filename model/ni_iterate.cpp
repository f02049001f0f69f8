// Object iteration by class, selection states and list membership checks.
#include "ni_iterate.h"

#include "ni_int.h"
#include "ngk_import.h"

#include <cmath>
#include <cstring>

// Maps a graphic kind to its class bit; hotspots and every other kind get 0, so they never match a
// mask, not even NI_CLASS_ALL.
uint32_t NI_ClassBit(uint32_t kind)
{
    switch (kind) {
    case NI_KIND_CALLOUT:    return NI_CLASS_CALLOUT;
    case NI_KIND_CELLARRAY:  return NI_CLASS_CELLARRAY;
    case NI_KIND_ARC:        return NI_CLASS_ARC;
    case NI_KIND_POLYGON:    return NI_CLASS_POLYGON;
    case NI_KIND_POLYLINE:   return NI_CLASS_POLYLINE;
    case NI_KIND_POLYMARKER: return NI_CLASS_POLYMARKER;
    case NI_KIND_TEXT:       return NI_CLASS_TEXT;
    case NI_KIND_TILEARRAY:  return NI_CLASS_TILEARRAY;
    case NI_KIND_SYMBOL:     return NI_CLASS_SYMBOL;
    case NI_KIND_BEZIER:     return NI_CLASS_BEZIER;
    default:                 return 0;
    }
}

// Kinds that may sit in an object list: hotspots and graphic objects.
static bool is_listed_kind(uint32_t kind)
{
    return kind == NI_KIND_HOTSPOT || NI_IsGraphicKind(kind);
}

// A non-null cursor resumes at its next record and the owner is then ignored; a null cursor starts
// at the owner's list head. Example: mask NI_CLASS_TEXT | NI_CLASS_ARC (0x44) over arc, polyline,
// text yields the arc, then the text, then null, each with result 0.
int NI_NextObjectOfClass(NI_Handle owner, NI_Handle *cursor, uint32_t mask)
{
    ni_ok();
    if (!cursor)
        return ni_fail(NI_E_NULL_ARG);
    NiObject *p;
    if (*cursor) {
        // A cursor of an unlisted kind is cleared as well as reported.
        if (!is_listed_kind(ni_kind(*cursor))) {
            *cursor = nullptr;
            return ni_fail(NI_E_BAD_HANDLE);
        }
        p = ((NiObject *)*cursor)->next;
    } else {
        NiList<NiObject> *list = NI_ObjectListOf(owner);
        if (!list)
            return ni_fail(NI_E_BAD_HANDLE);
        p = list->first;
    }
    *cursor = nullptr;
    for (; p; p = p->next) {
        // A record of another kind ends the walk as if the list ended there.
        if (!is_listed_kind(p->kind))
            break;
        if (NI_ClassBit(p->kind) & mask) {
            *cursor = p;
            break;
        }
    }
    return 0;
}

int NI_GetSelectState(NI_Handle object, int *state)
{
    ni_ok();
    if (state)
        *state = 0;
    if (!state)
        return ni_fail(NI_E_NULL_ARG);
    if (!object || !is_listed_kind(ni_kind(object)))
        return ni_fail(NI_E_BAD_HANDLE);
    // Selection wins over marking: with both bits set the state is 1.
    uint32_t s = ((NiObject *)object)->state;
    if (s & NI_STATE_SELECTED)
        *state = 1;
    else if (s & NI_STATE_MARKED)
        *state = 2;
    return 0;
}

NiList<NiObject> *ni_owner_list(NiObject *o)
{
    if (!o->owner)
        return nullptr;
    switch (ni_kind(o->owner)) {
    case NI_KIND_SHEET:   return &((NiSheet *)o->owner)->objects;
    case NI_KIND_GROUP:   return &((NiGroup *)o->owner)->own_objects;
    case NI_KIND_HOTSPOT: return &((NiHotspot *)o->owner)->members;
    default:              return nullptr;
    }
}

int NI_CheckObjectLinks(NI_Handle object)
{
    if (!object || !is_listed_kind(ni_kind(object)))
        return 1;
    NiObject *o = (NiObject *)object;
    NiList<NiObject> *list = ni_owner_list(o);
    // A removed object keeps its old neighbour pointers, which may name freed
    // records: only the owner's list itself is walked.
    if (!list || !ni_list_contains(*list, o))
        return 1;
    // At an end the list's own first or last pointer must name the object, since there is no
    // neighbour to point back.
    bool before = o->prev ? o->prev->next == o : list->first == o;
    bool after = o->next ? o->next->prev == o : list->last == o;
    return before && after ? 0 : 1;
}

int NI_GetNextSibling(NI_Handle h, NI_Handle *next)
{
    ni_ok();
    if (next)
        *next = nullptr;
    if (!next)
        return ni_fail(NI_E_NULL_ARG);
    if (!h)
        return ni_fail(NI_E_BAD_HANDLE);
    // Sheets step through their window's sheet list; only sheets and graphic kinds are accepted.
    if (ni_kind(h) == NI_KIND_SHEET)
        *next = ((NiSheet *)h)->next;
    else if (NI_IsGraphicKind(ni_kind(h)))
        *next = ((NiObject *)h)->next;
    else
        return ni_fail(NI_E_BAD_HANDLE);
    return 0;
}

int NI_GetPreviousSibling(NI_Handle h, NI_Handle *previous)
{
    ni_ok();
    if (previous)
        *previous = nullptr;
    if (!previous)
        return ni_fail(NI_E_NULL_ARG);
    // Unlike the next-sibling call, a sheet is refused here.
    if (!h || !NI_IsGraphicKind(ni_kind(h)))
        return ni_fail(NI_E_BAD_HANDLE);
    *previous = ((NiObject *)h)->prev;
    return 0;
}

int NI_GetRasterZoom(NiWindow *w, float x, float y, float *zoom)
{
    ni_ok();
    // *zoom is 1.0 from here on, including when the handle is refused.
    if (!zoom)
        return ni_fail(NI_E_NULL_ARG);
    *zoom = 1.0f;
    if (!w || ni_kind(w) != NI_KIND_WINDOW)
        return ni_fail(NI_E_BAD_HANDLE);
    // Sheets are tried in window order; the first visible raster for which the drawing layer
    // reports 1 supplies the zoom.
    for (NiSheet *s = w->sheets.first; s; s = s->next) {
        NiObject *r = s->raster;
        if (s->props.visible != 1 || !r)
            continue;
        int32_t n;
        float width;
        if (r->kind == NI_KIND_TILEARRAY && r->body.tile) {
            const QlTileArray *t = r->body.tile;
            // Tile width in units is cells per tile over cells per unit, e.g. 256 / 64 = 4.0; a
            // zero divisor skips the sheet.
            if (t->cells_unit_path == 0)
                continue;
            n = t->tile_cells_path;
            width = (float)n / t->cells_unit_path;
        } else if (r->kind == NI_KIND_CELLARRAY && r->body.cell) {
            const QlCellArray *c = r->body.cell;
            // Only an axis-aligned cell array is used: p and r share y and q and r share x within
            // 1e-7; its width is r.x - p.x over nx cells.
            if (std::fabs(c->p[1] - c->r[1]) >= 1e-7f || std::fabs(c->q[0] - c->r[0]) >= 1e-7f)
                continue;   // slanted
            n = c->nx;
            width = c->r[0] - c->p[0];
        } else {
            // Any other raster, or a by-pointer raster whose record is null, ends the whole search
            // with 1 instead of skipping the sheet.
            return 1;
        }
        const NiWindowProps &p = w->props;
        // Packed as cell count, raster width, the window's zoom width, centre x and y, pixel width
        // and height, then the point.
        float args[9] = {(float)n, width, p.zoom_width, p.cx, p.cy, (float)p.pixel_width,
                         (float)p.pixel_height, x, y};
        if (DID_RasterZoomFactor(args, zoom) == 1)
            return 0;
    }
    return 1;
}

// Byte order of two heap strings, for sorting family names.
static int by_bytes(const void *a, const void *b)
{
    // qsort hands over pointers to the array slots, hence the extra indirection.
    return strcmp(*(char *const *)a, *(char *const *)b);
}

int NI_ListFontFamilies(char ***names, int *count)
{
    if (names)
        *names = nullptr;
    if (count)
        *count = 0;
    // A catalogue failure returns 1 without touching NiError.
    if (!names || !count || FNT_ListFamilies(names, count) != 0)
        return 1;
    if (*names && *count > 1)
        qsort(*names, (size_t)*count, sizeof(char *), by_bytes);
    return 0;
}

// count must be the count the list call returned; each name and then the array are freed.
int NI_FreeFontFamilies(char **names, int count)
{
    if (!names)
        return 1;
    for (int i = 0; i < count; i++)
        free(names[i]);
    free(names);
    return 0;
}

int NI_FindFontEntry(const char *family, FontCatalogEntry **entry)
{
    if (entry)
        *entry = nullptr;
    if (!family || !entry)
        return 1;
    // An existing family wins; otherwise an alias entry is added for the name, and a null entry
    // from either path counts as failure.
    if (FNT_FindFamily(family, entry) == 0 && *entry)
        return 0;
    return FNT_AddAlias(family, entry) != 0 || !*entry ? 1 : 0;
}

int NI_CloseImport()
{
    ni_ok();
    // With nothing to close the answer is 1.
    if (!NGK_IsImportOpen())
        return 1;
    NI_CloseCgmImport();
    return 0;
}
