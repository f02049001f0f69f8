// Stand-ins for drawing-layer services until their own modules land: region
// freeing (no region is made yet) and the named colour and pattern tables,
// built whole here over the shared dictionary. A name clash on merge gives
// the incoming entry the name "%s.%d" with the first free counter.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "did.h"
#include "img.h"
#include "nc_containers.h"
#include "nc_strings.h"
#include "ni_int.h"

unsigned IMG_Duplicate(const ImgImage *image, ImgImage **out);

// Regions: none is ever made yet, so there is nothing to free.
void RGN_Free(void *)
{
}

// ---- Named tables ----------------------------------------------------------------------

NcDictionary *DID_CreateColorTable()
{
    return NC_DictCreate();
}

static void free_value(void *value, void *)
{
    free(value);
}

int DID_FreeColorTable(NcDictionary *table)
{
    NC_DictDestroy(table, free_value, nullptr);
    return 1;
}

int DID_AddNamedColor(NcDictionary *table, int red, int green, int blue, const char *name,
                      DidNamedColor **out)
{
    if (!table || !out)
        return 0;
    char made[48];
    if (!name) {
        snprintf(made, sizeof made, "R%dG%dB%d", red, green, blue);
        name = made;
    }
    DidNamedColor *v = (DidNamedColor *)calloc(1, sizeof(DidNamedColor));
    if (!v)
        return 0;
    NcDictEntry *e = NC_DictAdd(table, name, v);
    if (!e) {
        free(v);
        return 0;
    }
    v->name = e->name;
    v->red = red;
    v->green = green;
    v->blue = blue;
    *out = v;
    return 1;
}

int DID_FindColorByName(NcDictionary *table, const char *name, DidNamedColor **out)
{
    if (!table || !name || !out)
        return 0;
    NcDictEntry *e = NC_DictFind(table, name);
    if (!e)
        return 0;
    *out = (DidNamedColor *)e->value;
    return 1;
}

static int same_rgb(void *value, const void *key)
{
    const DidNamedColor *v = (const DidNamedColor *)value;
    const int32_t *rgb = (const int32_t *)key;
    return v->red == rgb[0] && v->green == rgb[1] && v->blue == rgb[2];
}

int DID_FindColorByValue(NcDictionary *table, int red, int green, int blue, DidNamedColor **out)
{
    if (!table || !out)
        return 0;
    const int32_t rgb[3] = {red, green, blue};
    NcDictEntry *e = NC_DictFindMatch(table, rgb, same_rgb);
    if (!e)
        return 0;
    *out = (DidNamedColor *)e->value;
    return 1;
}

int DID_ColorNameOfValue(NcDictionary *table, const int32_t rgb[3], char **out)
{
    if (!rgb || !out)
        return 0;
    DidNamedColor *v;
    if (!DID_FindColorByValue(table, rgb[0], rgb[1], rgb[2], &v))
        return 0;
    char *copy = NC_StrDup(v->name);
    if (!copy)
        return 0;
    *out = copy;
    return 1;
}

int DID_NamedEntryValues(NcDictionary *, DidNamedColor *value, int32_t **out)
{
    if (!value || !out)
        return 0;
    *out = &value->red;
    return 1;
}

int DID_ColorValuesByName(NcDictionary *table, const char *name, int32_t **out)
{
    DidNamedColor *v;
    if (!out || !DID_FindColorByName(table, name, &v))
        return 0;
    return DID_NamedEntryValues(table, v, out);
}

int DID_ColorNameOf(NcDictionary *table, const DidNamedColor *value, const char **out)
{
    if (!table || !value || !out)
        return 0;
    *out = value->name;
    return 1;
}

static void *copy_color(const char *, void *value, void *)
{
    DidNamedColor *c = (DidNamedColor *)malloc(sizeof(DidNamedColor));
    if (c)
        *c = *(DidNamedColor *)value;
    return c;
}

// After a copy, point each value's name word at its own table's key.
static void relink_names(NcDictionary *table)
{
    if (!table || !table->entries || !table->entries->head)
        return;
    NcCListNode *n = table->entries->head;
    do {
        NcDictEntry *e = (NcDictEntry *)n->item;
        ((DidNamedColor *)e->value)->name = e->name;   // same leading word in patterns
        n = n->next;
    } while (n != table->entries->head);
}

NcDictionary *DID_CopyColorTable(NcDictionary *table)
{
    if (!table)
        return nullptr;
    NcDictionary *copy = NC_DictCopy(table, copy_color, free_value, nullptr);
    relink_names(copy);
    return copy;
}

static NcDictEntry *entry_of_value(NcDictionary *table, const void *value, const char *name)
{
    NcDictEntry *e = name ? NC_DictFind(table, name) : nullptr;
    return (e && e->value == value) ? e : nullptr;
}

int DID_RenameColor(NcDictionary *table, DidNamedColor *value, const char *name)
{
    if (!table || !value || !name)
        return 0;
    NcDictEntry *e = entry_of_value(table, value, value->name);
    if (!e)
        return 0;
    if (NC_DictFind(table, name) && strcmp(name, e->name) != 0)
        return 0;   // two entries of one name would break lookups
    char *copy = NC_StrDup(name);
    if (!copy)
        return 0;
    free(e->name);
    e->name = copy;
    value->name = copy;
    return 1;
}

int DID_SetColorValue(NcDictionary *table, DidNamedColor *value, int red, int green, int blue)
{
    if (!table || !value || !entry_of_value(table, value, value->name))
        return 0;
    value->red = red;
    value->green = green;
    value->blue = blue;
    return 1;
}

// Walks the source in insertion order; add(name, value) adds a copy.
template <class Same, class Add>
static int merge_entries(NcDictionary *dst, NcDictionary *src, Same same, Add add)
{
    if (!dst || !src)
        return 0;
    int ok = 1;
    if (!src->entries || !src->entries->head)
        return ok;
    NcCListNode *n = src->entries->head;
    do {
        NcDictEntry *e = (NcDictEntry *)n->item;
        NcDictEntry *there = NC_DictFind(dst, e->name);
        if (!there) {
            ok &= add(e->name, e->value);
        } else if (!same(there->value, e->value)) {
            char name[512];
            for (int i = 0;; i++) {
                snprintf(name, sizeof name, "%s.%d", e->name, i);
                if (!NC_DictFind(dst, name))
                    break;
            }
            ok &= add(name, e->value);
        }
        n = n->next;
    } while (n != src->entries->head);
    return ok;
}

int DID_MergeColorTable(NcDictionary *dst, NcDictionary *src)
{
    auto same = [](void *a, void *b) {
        const DidNamedColor *x = (const DidNamedColor *)a, *y = (const DidNamedColor *)b;
        return x->red == y->red && x->green == y->green && x->blue == y->blue;
    };
    auto add = [dst](const char *name, void *value) {
        const DidNamedColor *v = (const DidNamedColor *)value;
        DidNamedColor *out;
        return DID_AddNamedColor(dst, v->red, v->green, v->blue, name, &out);
    };
    return merge_entries(dst, src, same, add);
}

DidNamedColor **DID_ListColorNames(NcDictionary *table, int *count)
{
    if (count)
        *count = 0;
    if (!table || !count)
        return nullptr;
    int n = NC_DictCount(table);
    if (n <= 0)
        return nullptr;
    DidNamedColor **a = (DidNamedColor **)calloc((size_t)n + 1, sizeof(DidNamedColor *));
    if (!a) {
        *count = -1;
        return nullptr;
    }
    NcCListNode *node = table->entries->head;
    for (int i = 0; i < n; i++, node = node->next)
        a[i] = (DidNamedColor *)((NcDictEntry *)node->item)->value;
    *count = n;
    return a;
}

// ---- Pattern tables -------------------------------------------------------------------

NcDictionary *DID_CreatePatternTable()
{
    return NC_DictCreate();
}

int DID_FreePattern(DidPattern *pattern, int free_record)
{
    if (!pattern)
        return 0;
    IMG_Free(pattern->image);
    pattern->image = nullptr;
    if (free_record)
        free(pattern);
    return 1;
}

static void free_pattern_value(void *value, void *)
{
    DidNamedPattern *p = (DidNamedPattern *)value;
    DID_FreePattern(&p->pattern, 0);
    free(p);
}

int DID_FreePatternTable(NcDictionary *table)
{
    NC_DictDestroy(table, free_pattern_value, nullptr);
    return 1;
}

int DID_AddNamedPattern(NcDictionary *table, const DidPattern *pattern, const char *name,
                        DidNamedPattern **out)
{
    if (!table || !pattern || !out)
        return 0;
    DidNamedPattern *v = (DidNamedPattern *)calloc(1, sizeof(DidNamedPattern));
    if (!v)
        return 0;
    char made[48];
    if (!name) {
        snprintf(made, sizeof made, "Pattern--0x%lx", (unsigned long)(uintptr_t)&v->pattern);
        name = made;
    }
    NcDictEntry *e = NC_DictAdd(table, name, v);
    if (!e) {
        free(v);
        return 0;
    }
    v->name = e->name;
    v->pattern = *pattern;
    *out = v;
    return 1;
}

int DID_FindPatternByName(NcDictionary *table, const char *name, DidNamedPattern **out)
{
    if (!table || !name || !out)
        return 0;
    NcDictEntry *e = NC_DictFind(table, name);
    if (!e)
        return 0;
    *out = (DidNamedPattern *)e->value;
    return 1;
}

static int pattern_matches(void *value, const void *key)
{
    return DID_ComparePatterns(&((DidNamedPattern *)value)->pattern, (const DidPattern *)key);
}

int DID_FindPatternByImage(NcDictionary *table, const DidPattern *pattern, DidNamedPattern **out)
{
    if (!table || !pattern || !out)
        return 0;
    NcDictEntry *e = NC_DictFindMatch(table, pattern, pattern_matches);
    if (!e)
        return 0;
    *out = (DidNamedPattern *)e->value;
    return 1;
}

int DID_PatternNameOfImage(NcDictionary *table, const DidPattern *pattern, const char **out)
{
    DidNamedPattern *v;
    if (!out || !DID_FindPatternByImage(table, pattern, &v))
        return 0;
    *out = v->name;
    return 1;
}

int DID_CopyPattern(DidPattern *dst, const DidPattern *src, int)
{
    if (!dst || !src)
        return 0;
    dst->width = src->width;
    dst->height = src->height;
    dst->image = nullptr;
    if (!src->image)
        return 1;
    return IMG_Duplicate(src->image, &dst->image) == 0 && dst->image ? 1 : 0;
}

int DID_MergePatternTable(NcDictionary *dst, NcDictionary *src)
{
    auto same = [](void *a, void *b) {
        return DID_ComparePatterns(&((DidNamedPattern *)a)->pattern,
                                   &((DidNamedPattern *)b)->pattern) != 0;
    };
    auto add = [dst](const char *name, void *value) {
        DidPattern copy{};
        if (!DID_CopyPattern(&copy, &((DidNamedPattern *)value)->pattern, 0))
            return 0;
        DidNamedPattern *out;
        if (!DID_AddNamedPattern(dst, &copy, name, &out)) {
            DID_FreePattern(&copy, 0);
            return 0;
        }
        return 1;
    };
    return merge_entries(dst, src, same, add);
}

// Pixel of a 1-bit or 8-bit untiled image, read in the image's own bit order.
static int pixel_at(const ImgImage *img, uint32_t x, uint32_t y)
{
    const uint8_t *row = IMG_GetPixels(img) + (size_t)y * IMG_GetRowBytes(img);
    if (IMG_GetBitsPerPixel(img) == 8)
        return row[x];
    int bit = IMG_GetBitOrder(img) == IMG_BIT_ORDER_LSB ? (int)(x & 7) : 7 - (int)(x & 7);
    return (row[x >> 3] >> bit) & 1;
}

int DID_ComparePatterns(const DidPattern *a, const DidPattern *b)
{
    if (!a || !b || !a->image || !b->image)
        return 0;
    const ImgImage *x = a->image, *y = b->image;
    if (!IMG_GetPixels(x) || !IMG_GetPixels(y))
        return 0;
    bool same_kind = IMG_GetFormatType(x) == IMG_GetFormatType(y) &&
                     IMG_GetBitsPerPixel(x) == IMG_GetBitsPerPixel(y) &&
                     IMG_GetRowAlignment(x) == IMG_GetRowAlignment(y);
    if (a->width == 32 && a->height == 32 && b->width == 16 && b->height == 16) {
        uint32_t bpp = IMG_GetBitsPerPixel(x);
        if (!same_kind || (bpp != 1 && bpp != 8) || IMG_GetWidth(x) < 16 ||
            IMG_GetHeight(x) < 16 || IMG_GetWidth(y) < 16 || IMG_GetHeight(y) < 16)
            return 0;
        for (uint32_t r = 0; r < 16; r++)
            for (uint32_t c = 0; c < 16; c++)
                if (pixel_at(x, c, r) != pixel_at(y, c, r))
                    return 0;
        return 1;
    }
    if (a->width != b->width || a->height != b->height || !same_kind ||
        IMG_GetWidth(x) != IMG_GetWidth(y) || IMG_GetHeight(x) != IMG_GetHeight(y) ||
        IMG_GetRowBytes(x) != IMG_GetRowBytes(y))
        return 0;
    size_t n = (size_t)IMG_GetRowBytes(x) * IMG_GetHeight(x);
    return memcmp(IMG_GetPixels(x), IMG_GetPixels(y), n) == 0 ? 1 : 0;
}
