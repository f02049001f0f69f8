// Named colour and pattern tables over the utility dictionary. Each value is a
// record of this module whose name word points at the dictionary's own copy of
// the entry name; attribute blocks and the device pattern cache hold value
// addresses, so a value never moves while it is in its table.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "did_int.h"
#include "img.h"
#include "nc_containers.h"
#include "nc_strings.h"

// ---- shared table helpers ----

// The dictionary entry that holds this value, or null.
static NcDictEntry *entry_of(DidNamedTable *table, const char *name, const void *value)
{
    // Null table or name finds nothing. The entry must hold this very value address, not just the
    // name, so a value that is not in this table, or that was replaced under the same name, is not
    // taken for it.
    if (!table || !name)
        return nullptr;
    NcDictEntry *e = NC_DictFind(table, name);
    return e && e->value == value ? e : nullptr;
}

// Gives an entry a new name; the value's name word follows. A name that
// another entry already has is refused: names stay unique.
static int rename_entry(DidNamedTable *table, const char **name_word, const void *value,
                        const char *name)
{
    if (!table || !value || !name)
        return 0;
    // The entry is found through the value's current name word, so the value must still be in the
    // table under that name.
    NcDictEntry *e = entry_of(table, *name_word, value);
    if (!e)
        return 0;
    // Renaming a value to the name it already has finds its own entry and is allowed; only a
    // different entry with that name blocks the rename.
    NcDictEntry *other = NC_DictFind(table, name);
    if (other && other != e)
        return 0;
    // A nonzero answer from the dictionary rename is failure, and the name word is left untouched.
    // After success the word is read back from the entry, so it points at the entry's current
    // name.
    if (NC_DictRename(table, e, name))
        return 0;
    *name_word = e->name;
    return 1;
}

// Cursor for collect_value: items has room for every entry plus a terminator, and n counts the
// slots written so far.
struct Collect {
    void **items;
    int n;
};

// *out = the value of entry e, a record of type V; 0 when there is no entry.
template <class V>
static int found_value(NcDictEntry *e, V **out)
{
    // The cast is not checked: the caller must pass an entry of a table whose values are of type
    // V.
    if (!e)
        return 0;
    *out = static_cast<V *>(e->value);
    return 1;
}

// The copied dictionary holds its own names: point the name words at them.
template <class V>
static int fix_name(void *value, void *data)
{
    // data is the copied table. The copied name word still points at the source table's name,
    // which serves only as a lookup key to find the copy's own entry.
    auto *v = static_cast<V *>(value);
    NcDictEntry *e = NC_DictFind(static_cast<DidNamedTable *>(data), v->name);
    if (e)
        v->name = e->name;
    return 1;
}

static int collect_value(void *value, void *data)
{
    auto *c = static_cast<Collect *>(data);
    // There is no bounds check here, so items must be sized from the entry count before the walk,
    // as list_values does.
    c->items[c->n++] = value;
    return 1;
}

// Values in insertion order, null-terminated; null for an empty table.
static void **list_values(DidNamedTable *table, int *count)
{
    *count = 0;
    // count stays 0 for an empty table and becomes -1 only when the array cannot be allocated, so
    // callers can tell an empty table from a failure.
    int n = NC_DictCount(table);
    if (n <= 0)
        return nullptr;
    // calloc zeroes the extra slot, which serves as the null terminator.
    auto **items = static_cast<void **>(std::calloc(size_t(n) + 1, sizeof(void *)));
    if (!items) {
        *count = -1;
        return nullptr;
    }
    Collect c{items, 0};
    NC_DictForEach(table, collect_value, &c);
    *count = c.n;
    return items;
}

// Adds a new value of type V under name; its name word points at the entry's
// name. On failure the value is freed (it owns nothing yet).
template <class V>
static int add_value(DidNamedTable *table, const char *name, V *v, V **out)
{
    // On failure only the record is freed. An image pointer already copied into a pattern record
    // stays with the caller.
    NcDictEntry *e = NC_DictAdd(table, name, v);
    if (!e) {
        std::free(v);
        return 0;
    }
    // The name word is set after the add so that it points at the dictionary's copy of the name,
    // not at a caller buffer such as the local def arrays.
    v->name = e->name;
    *out = v;
    return 1;
}

static int free_table(DidNamedTable *table, NcDictFreeFn free_value)
{
    if (!table)
        return 0;
    // free_value is called for each value. A null table answers 0.
    NC_DictDestroy(table, free_value, nullptr);
    return 1;
}

// A copy of a table of values of type V, name words pointing into the copy.
template <class V>
static DidNamedTable *copy_table(DidNamedTable *table, NcDictCopyFn copy_value,
                                 NcDictFreeFn free_value)
{
    if (!table)
        return nullptr;
    // A failed copy answers null. After a successful copy, each copied value's name word still
    // points into the source table until fix_name repoints it.
    DidNamedTable *copy = NC_DictCopy(table, copy_value, free_value, nullptr);
    if (copy)
        NC_DictForEach(copy, fix_name<V>, copy);
    return copy;
}

// The first free name "%s.%d" for a clash, counting from 0.
static char *numbered_name(DidNamedTable *table, const char *name)
{
    // The extra 16 bytes hold the dot, up to ten digits of a non-negative int, and the NUL.
    size_t len = std::strlen(name) + 16;
    char *buf = static_cast<char *>(std::malloc(len));
    if (!buf)
        return nullptr;
    // Tries name.0, name.1, and so on, and answers the first name that no entry has. For example,
    // with red.0 taken, the answer is red.1. The caller frees the buffer.
    for (int i = 0; i >= 0; i++) {
        std::snprintf(buf, len, "%s.%d", name, i);
        if (!NC_DictFind(table, buf))
            return buf;
    }
    std::free(buf);
    return nullptr;
}

// ---- colours ----

static void free_color(void *value, void *)
{
    std::free(value);
}

DidNamedTable *DID_CreateColorTable()
{
    return NC_DictCreate();
}

int DID_FreeColorTable(DidNamedTable *table)
{
    return free_table(table, free_color);
}

// A null name gets one built from the components: 255, 0, 0 gives R255G0B0. def lives only during
// this call, which works because add_value takes the name word from the entry.
int DID_AddNamedColor(DidNamedTable *table, int red, int green, int blue, const char *name,
                      DidNamedColor **out)
{
    if (!table || !out)
        return 0;
    // 48 bytes hold the three letters, three ints of up to eleven characters each, and the NUL.
    char def[48];
    if (!name) {
        std::snprintf(def, sizeof def, "R%dG%dB%d", red, green, blue);
        name = def;
    }
    // calloc leaves the name word null until add_value sets it.
    auto *v = static_cast<DidNamedColor *>(std::calloc(1, sizeof(DidNamedColor)));
    if (!v)
        return 0;
    v->red = red;
    v->green = green;
    v->blue = blue;
    return add_value(table, name, v, out);
}

int DID_FindColorByName(DidNamedTable *table, const char *name, DidNamedColor **out)
{
    if (!table || !name || !out)
        return 0;
    return found_value(NC_DictFind(table, name), out);
}

// key is the three-int array that DID_FindColorByValue builds, in red, green, blue order.
static int same_components(void *value, const void *key)
{
    auto *v = static_cast<const DidNamedColor *>(value);
    auto *k = static_cast<const int32_t *>(key);
    return v->red == k[0] && v->green == k[1] && v->blue == k[2];
}

// Puts the components at different bit positions of one 64-bit word. Blue is shifted up by 42,
// which drops its top ten bits out of the word, so it is also shifted down by 22 to keep those ten
// bits.
static uint64_t components_hash(int32_t red, int32_t green, int32_t blue)
{
    return uint64_t(uint32_t(red)) * 0x9E3779B1u ^ uint64_t(uint32_t(green)) << 21 ^
           uint64_t(uint32_t(blue)) << 42 ^ uint64_t(uint32_t(blue)) >> 22;
}

// Gives the hash of a stored value by the same formula as the key's hash, so both agree for equal
// components.
static uint64_t value_components_hash(const void *value)
{
    auto *v = static_cast<const DidNamedColor *>(value);
    return components_hash(v->red, v->green, v->blue);
}

int DID_FindColorByValue(DidNamedTable *table, int red, int green, int blue, DidNamedColor **out)
{
    if (!table || !out)
        return 0;
    const int32_t key[3] = {red, green, blue};
    // The lookup goes by content, not by name. Several names may hold equal components, and which
    // of them is found is left to the dictionary.
    return found_value(NC_DictFindHashed(table, key, components_hash(red, green, blue),
                                         same_components, value_components_hash),
                       out);
}

int DID_ColorNameOfValue(DidNamedTable *table, const int32_t rgb[3], char **out)
{
    DidNamedColor *v = nullptr;
    if (!rgb || !out || !DID_FindColorByValue(table, rgb[0], rgb[1], rgb[2], &v))
        return 0;
    // The name is duplicated, so the caller owns *out. The other name getters hand out the stored
    // name word instead.
    char *copy = NC_StrDup(v->name);
    if (!copy)
        return 0;
    *out = copy;
    return 1;
}

int DID_NamedEntryValues(DidNamedTable *table, DidNamedColor *value, int32_t **out)
{
    (void)table;
    // The table argument is not used: the answer is a pointer to the value's red field, valid
    // while the value exists.
    if (!value || !out)
        return 0;
    *out = &value->red;
    return 1;
}

int DID_ColorValuesByName(DidNamedTable *table, const char *name, int32_t **out)
{
    DidNamedColor *v = nullptr;
    if (!out || !DID_FindColorByName(table, name, &v))
        return 0;
    *out = &v->red;
    return 1;
}

int DID_ColorNameOf(DidNamedTable *table, const DidNamedColor *value, const char **out)
{
    (void)table;
    // There is no check that value belongs to table.
    if (!value || !out)
        return 0;
    *out = value->name;
    return 1;
}

static void *copy_color(const char *, void *value, void *)
{
    // A bitwise copy, so the name word still points at the source table's name until copy_table
    // repoints it.
    auto *v = static_cast<DidNamedColor *>(std::malloc(sizeof(DidNamedColor)));
    if (v)
        *v = *static_cast<DidNamedColor *>(value);
    return v;
}

DidNamedTable *DID_CopyColorTable(DidNamedTable *table)
{
    return copy_table<DidNamedColor>(table, copy_color, free_color);
}

int DID_RenameColor(DidNamedTable *table, DidNamedColor *value, const char *name)
{
    if (!value)
        return 0;
    return rename_entry(table, &value->name, value, name);
}

int DID_SetColorValue(DidNamedTable *table, DidNamedColor *value, int red, int green, int blue)
{
    // Only a value found in the table under its own name is changed. NC_DictValueChanged is called
    // after the components change, since they feed the hash that lookups by value use.
    if (!value || !entry_of(table, value->name, value))
        return 0;
    value->red = red;
    value->green = green;
    value->blue = blue;
    NC_DictValueChanged(table);
    return 1;
}

int DID_MergeColorTable(DidNamedTable *destination, DidNamedTable *source)
{
    // Each source colour falls into one of three cases. A name the destination lacks is added. The
    // same name with equal components is skipped. The same name with different components is added
    // under the first free numbered name.
    if (!destination || !source)
        return 0;
    int n = 0;
    void **items = list_values(source, &n);
    // An empty source gives n equal to 0 and null items, so the loop runs zero times. Only a
    // failed list allocation stops the merge early.
    if (n < 0)
        return 0;
    int ok = 1;
    for (int i = 0; i < n; i++) {
        auto *s = static_cast<DidNamedColor *>(items[i]);
        DidNamedColor *d = nullptr, *added = nullptr;
        if (!DID_FindColorByName(destination, s->name, &d)) {
            // ok &= keeps the loop going after a failed add and still reports 0 at the end.
            ok &= DID_AddNamedColor(destination, s->red, s->green, s->blue, s->name, &added);
        } else if (d->red != s->red || d->green != s->green || d->blue != s->blue) {
            char *name = numbered_name(destination, s->name);
            // If numbered_name fails, name is null and the && skips the add.
            ok &= name && DID_AddNamedColor(destination, s->red, s->green, s->blue, name, &added);
            std::free(name);
        }
    }
    std::free(items);
    return ok;
}

DidNamedColor **DID_ListColorNames(DidNamedTable *table, int *count)
{
    int n = 0;
    // count receives 0 for a null or empty table and -1 on allocation failure. The array is not a
    // copy of the values, and the caller releases it with free.
    void **items = table ? list_values(table, &n) : nullptr;
    if (count)
        *count = n;
    return reinterpret_cast<DidNamedColor **>(items);
}

// ---- patterns ----

static void free_pattern_value(void *value, void *)
{
    auto *v = static_cast<DidNamedPattern *>(value);
    // Only what the image owns goes with it: a caller's pixel buffer stays the caller's.
    IMG_Free(v->pattern.image);
    // The record goes after its image because it holds the image pointer.
    std::free(v);
}

DidNamedTable *DID_CreatePatternTable()
{
    return NC_DictCreate();
}

int DID_FreePatternTable(DidNamedTable *table)
{
    return free_table(table, free_pattern_value);
}

int DID_AddNamedPattern(DidNamedTable *table, const DidPattern *pattern, const char *name,
                        DidNamedPattern **out)
{
    if (!table || !pattern || !out)
        return 0;
    // The record is allocated before the default name is built, because that name uses the
    // record's address.
    auto *v = static_cast<DidNamedPattern *>(std::calloc(1, sizeof(DidNamedPattern)));
    if (!v)
        return 0;
    char def[48];
    if (!name) {
        // Named after the record's own address: unique while it is in the table.
        std::snprintf(def, sizeof def, "Pattern--0x%lx",
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&v->pattern)));
        name = def;
    }
    // The pattern is copied by value, so the record shares the caller's image pointer. Freeing the
    // table later frees that image.
    v->pattern = *pattern;
    return add_value(table, name, v, out);
}

int DID_FindPatternByName(DidNamedTable *table, const char *name, DidNamedPattern **out)
{
    if (!table || !name || !out)
        return 0;
    return found_value(NC_DictFind(table, name), out);
}

static int same_pattern(void *value, const void *key)
{
    // Stored pattern first, key second. That order matters for the 32 by 32 against 16 by 16 case
    // in DID_ComparePatterns.
    return DID_ComparePatterns(&static_cast<DidNamedPattern *>(value)->pattern,
                               static_cast<const DidPattern *>(key));
}

int DID_FindPatternByImage(DidNamedTable *table, const DidPattern *pattern, DidNamedPattern **out)
{
    if (!table || !pattern || !out)
        return 0;
    // A 16 by 16 key can match a stored 32 by 32 pattern whose top-left quadrant equals it, but a
    // 32 by 32 key never matches a stored 16 by 16 one.
    return found_value(NC_DictFindMatch(table, pattern, same_pattern), out);
}

int DID_PatternNameOfImage(DidNamedTable *table, const DidPattern *pattern, const char **out)
{
    DidNamedPattern *v = nullptr;
    if (!out || !DID_FindPatternByImage(table, pattern, &v))
        return 0;
    *out = v->name;
    return 1;
}

static void *copy_pattern_value(const char *, void *value, void *)
{
    auto *src = static_cast<DidNamedPattern *>(value);
    // The image is duplicated so each table frees its own. The name word still points at the
    // source name until fix_name runs.
    auto *v = static_cast<DidNamedPattern *>(std::calloc(1, sizeof(DidNamedPattern)));
    if (!v)
        return nullptr;
    v->name = src->name;
    if (!DID_CopyPattern(&v->pattern, &src->pattern, 0)) {
        std::free(v);
        return nullptr;
    }
    return v;
}

DidNamedTable *DID_CopyPatternTable(DidNamedTable *table, int flag)
{
    (void)flag;
    return copy_table<DidNamedPattern>(table, copy_pattern_value, free_pattern_value);
}

int DID_RenamePattern(DidNamedTable *table, DidNamedPattern *value, const char *name)
{
    if (!value)
        return 0;
    return rename_entry(table, &value->name, value, name);
}

int DID_PatternValuesByName(DidNamedTable *table, const char *name, DidPattern **out)
{
    DidNamedPattern *v = nullptr;
    if (!out || !DID_FindPatternByName(table, name, &v))
        return 0;
    *out = &v->pattern;
    return 1;
}

int DID_PatternValues(DidNamedTable *table, DidNamedPattern *value, DidPattern **out)
{
    // Unlike the colour getters, these two require a non-null table even though they never look it
    // up.
    if (!table || !value || !out)
        return 0;
    *out = &value->pattern;
    return 1;
}

int DID_PatternNameOf(DidNamedTable *table, const DidNamedPattern *value, const char **out)
{
    if (!table || !value || !out)
        return 0;
    *out = value->name;
    return 1;
}

int DID_MergePatternTable(DidNamedTable *destination, DidNamedTable *source)
{
    if (!destination || !source)
        return 0;
    int n = 0;
    void **items = list_values(source, &n);
    if (n < 0)
        return 0;
    int ok = 1;
    for (int i = 0; i < n; i++) {
        auto *s = static_cast<DidNamedPattern *>(items[i]);
        DidNamedPattern *d = nullptr;
        char *name = nullptr;
        // The same name with equal content is skipped. A name clash with different content goes
        // under a numbered name.
        if (DID_FindPatternByName(destination, s->name, &d)) {
            if (DID_ComparePatterns(&d->pattern, &s->pattern))
                continue;
            if (!(name = numbered_name(destination, s->name))) {
                ok = 0;
                continue;
            }
        }
        DidPattern copy{};
        DidNamedPattern *added = nullptr;
        // The image is duplicated first, so the new entry owns its copy and the source table keeps
        // its own.
        if (!DID_CopyPattern(&copy, &s->pattern, 0) ||
            !DID_AddNamedPattern(destination, &copy, name ? name : s->name, &added)) {
            // When the add fails, add_value has freed only the record, so the duplicated image is
            // released here.
            IMG_Free(copy.image);
            ok = 0;
        }
        std::free(name);
    }
    std::free(items);
    return ok;
}

int DID_CopyPattern(DidPattern *destination, const DidPattern *source, int flag)
{
    (void)flag;
    if (!destination || !source)
        return 0;
    // flag is ignored. The sizes are copied and the image duplicated, starting from a null
    // destination image.
    destination->width = source->width;
    destination->height = source->height;
    destination->image = nullptr;
    return IMG_Duplicate(source->image, &destination->image) == IMG_OK ? 1 : 0;
}

// With free_record set, the record itself is also freed with free, so it must come from malloc or
// calloc. The image is released and its pointer nulled in either case.
int DID_FreePattern(DidPattern *pattern, int free_record)
{
    if (!pattern)
        return 0;
    IMG_Free(pattern->image);
    pattern->image = nullptr;
    if (free_record)
        std::free(pattern);
    return 1;
}

// Used for 1-bit images. The byte comes from IMG_PixelAddress, and the bit within it from the bit
// offset of x. For example, offset 3 tests 0x08 in LSB order and 0x10 in MSB order.
static bool pixel_on(ImgImage *img, int x, int y)
{
    uint8_t *p = IMG_PixelAddress(img, x, y, nullptr, nullptr, nullptr);
    if (!p)
        return false;
    uint32_t bit = IMG_GetBitOffset(img, uint32_t(x));
    uint8_t mask = IMG_GetBitOrder(img) == IMG_BIT_ORDER_LSB ? uint8_t(1u << bit)
                                                             : uint8_t(0x80u >> bit);
    return (*p & mask) != 0;
}

int DID_ComparePatterns(const DidPattern *a, const DidPattern *b)
{
    // The answer is 1 for equal. Two null images are equal when the sizes match; one null image
    // never equals a non-null one.
    if (!a || !b)
        return 0;
    ImgImage *ia = a->image, *ib = b->image;
    if (!ia || !ib)
        return ia == ib && a->width == b->width && a->height == b->height;
    bool same_kind = IMG_SameFormat(IMG_GetFormat(ia), IMG_GetFormat(ib)) &&
                     IMG_GetBitsPerPixel(ia) == IMG_GetBitsPerPixel(ib) &&
                     IMG_GetRowAlignment(ia) == IMG_GetRowAlignment(ib);
    // Only a first argument of 32 by 32 with a second of 16 by 16 takes this path. The reverse
    // order fails the size check below and answers 0.
    if (a->width == 32 && a->height == 32 && b->width == 16 && b->height == 16) {
        // A 32 x 32 pattern whose top-left quadrant is the 16 x 16 one.
        if (!same_kind || IMG_GetWidth(ia) < 16 || IMG_GetHeight(ia) < 16 ||
            IMG_GetWidth(ib) < 16 || IMG_GetHeight(ib) < 16)
            return 0;
        uint32_t bpp = IMG_GetBitsPerPixel(ia);
        // Only 1 and 8 bits per pixel are compared in this path; other depths answer 0.
        if (bpp != 1 && bpp != 8)
            return 0;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                if (bpp == 1) {
                    if (pixel_on(ia, x, y) != pixel_on(ib, x, y))
                        return 0;
                } else {
                    uint8_t *pa = IMG_PixelAddress(ia, x, y, nullptr, nullptr, nullptr);
                    uint8_t *pb = IMG_PixelAddress(ib, x, y, nullptr, nullptr, nullptr);
                    if (!pa || !pb || *pa != *pb)
                        return 0;
                }
            }
        return 1;
    }
    // Outside the quadrant case, the pattern sizes, image sizes, row bytes and format must all
    // agree exactly.
    if (a->width != b->width || a->height != b->height || !same_kind ||
        IMG_GetWidth(ia) != IMG_GetWidth(ib) || IMG_GetHeight(ia) != IMG_GetHeight(ib) ||
        IMG_GetRowBytes(ia) != IMG_GetRowBytes(ib))
        return 0;
    // Pattern images are untiled; a tiled one is never taken for equal.
    if ((ia->flags & IMG_IS_TILED) || (ib->flags & IMG_IS_TILED) || !IMG_GetPixels(ia) ||
        !IMG_GetPixels(ib))
        return 0;
    // Whole rows are compared, padding included, so two images that differ only in padding bytes
    // are unequal.
    size_t bytes = size_t(IMG_GetRowBytes(ia)) * IMG_GetHeight(ia);
    if (std::memcmp(IMG_GetPixels(ia), IMG_GetPixels(ib), bytes) != 0)
        return 0;
    return 1;
}
