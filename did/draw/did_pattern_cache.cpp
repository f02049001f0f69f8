// The device pattern cache: the last DID_PATTERN_CACHE_SLOTS device pattern
// tiles of a device, keyed by the pattern entry's address, the device vectors
// and the tile colour; evicted round robin. Tiles are the back end's pixmaps,
// released through slot 18.
#include "did_int.h"

// Allocates count slots and marks every one free. On any failure *out stays null, and a count of
// zero or less fails with DID_E_CACHE_SIZE.
int DID_PatternCacheCreate(DidPatternCache **out, int count)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (count <= 0)
        return DID_FAIL(DID_E_CACHE_SIZE);
    auto *cache = static_cast<DidPatternCache *>(DID_ALLOC(sizeof(DidPatternCache)));
    if (!cache)
        return 0;
    cache->slots = static_cast<DidPatternSlot *>(DID_ALLOC(sizeof(DidPatternSlot) * size_t(count)));
    if (!cache->slots) {
        DID_FREE(cache);
        return 0;
    }
    cache->count = count;
    for (int i = 0; i < count; i++)
        cache->slots[i].state = DID_SLOT_FREE;
    *out = cache;
    return 1;
}

// Releases the tile of each used slot through the device, then the slot array and the cache. dev
// may be null.
void DID_PatternCacheFree(DidDevice *dev, DidPatternCache *cache)
{
    if (!cache)
        return;
    if (dev && dev->ops->free_pixmap && cache->slots) {
        for (int i = 0; i < cache->count; i++)
            if (cache->slots[i].state == DID_SLOT_USED && cache->slots[i].pattern)
                dev->ops->free_pixmap(dev, cache->slots[i].pattern);
    }
    // Without a free slot the tiles cannot be released, but the cache's own
    // memory still goes.
    DID_FREE(cache->slots);
    DID_FREE(cache);
}

// Linear search for a used slot whose entry address and four vector coordinates are exactly equal
// as floats and whose colour matches. A miss still returns 1 with *found 0 and *index untouched;
// only a missing cache fails.
int DID_PatternCacheFind(DidPatternCache *cache, const DidNamedPattern *entry, float wx, float wy,
                         float cx, float cy, int red, int green, int blue, int color_flag,
                         int *found, int *index)
{
    if (found)
        *found = 0;
    if (!cache || !cache->slots)
        return DID_FAIL(DID_E_NO_CACHE);
    for (int i = 0; i < cache->count; i++) {
        const DidPatternSlot &s = cache->slots[i];
        if (s.state != DID_SLOT_USED || s.entry != entry || s.wx != wx || s.wy != wy ||
            s.cx != cx || s.cy != cy)
            continue;
        // Colours match when both tiles are uncoloured, or when both are coloured with equal rgb.
        bool colour_ok = (s.color_flag == 0 && color_flag == 0) ||
                         (s.color_flag == color_flag && s.red == red && s.green == green &&
                          s.blue == blue);
        if (!colour_ok)
            continue;
        if (found)
            *found = 1;
        if (index)
            *index = i;
        return 1;
    }
    return 1;
}

// Matches on the entry address alone and reports the two_color flag of the first such slot in
// order, whatever its vectors and colour.
int DID_PatternCacheFindEntry(DidPatternCache *cache, const DidNamedPattern *entry, int *found,
                              int *two_color)
{
    if (found)
        *found = 0;
    if (!cache || !cache->slots)
        return DID_FAIL(DID_E_NO_CACHE);
    for (int i = 0; entry && i < cache->count; i++)
        if (cache->slots[i].entry == entry) {
            if (found)
                *found = 1;
            if (two_color)
                *two_color = cache->slots[i].two_color;
            return 1;
        }
    return 1;
}

// Stores a tile in the first free slot. When none is free and the device can free pixmaps, the
// slot after last_used is evicted and its tile released; for example, with count 4 and last_used 3
// that is slot 0. Without free_pixmap, the slot filled last is reused.
int DID_PatternCacheInsert(DidDevice *dev, DidPatternCache *cache, const DidNamedPattern *entry,
                           float wx, float wy, float cx, float cy, DidPixmap pattern, int red,
                           int green, int blue, int color_flag, int two_color, int *index)
{
    if (!cache || !cache->slots || cache->count < 1)
        return DID_FAIL(DID_E_NO_CACHE);
    int slot = -1;
    for (int i = 0; i < cache->count; i++)
        if (cache->slots[i].state == DID_SLOT_FREE) {
            slot = i;
            break;
        }
    if (slot < 0) {
        if (dev && dev->ops->free_pixmap) {
            // Round robin: the slot after the one filled last.
            slot = (cache->last_used + 1) % cache->count;
            if (cache->slots[slot].pattern)
                dev->ops->free_pixmap(dev, cache->slots[slot].pattern);
            cache->slots[slot].state = DID_SLOT_FREE;
        } else {
            slot = cache->last_used;
        }
    }
    cache->last_used = slot;
    DidPatternSlot &s = cache->slots[slot];
    // The reset leaves rgb and color_flag at zero for uncoloured tiles, which is what
    // DID_PatternCacheFind compares.
    s = DidPatternSlot{};
    s.entry = entry;
    s.wx = wx;
    s.wy = wy;
    s.cx = cx;
    s.cy = cy;
    s.pattern = pattern;
    if (color_flag == 1) {
        s.red = red;
        s.green = green;
        s.blue = blue;
        s.color_flag = 1;
    }
    s.two_color = two_color;
    s.state = DID_SLOT_USED;
    if (index)
        *index = slot;
    return 1;
}

// Returns the slot's pixmap whatever the slot's state; only the index range is checked.
int DID_PatternCacheHandle(DidPatternCache *cache, int index, DidPixmap *out)
{
    if (!cache || !cache->slots)
        return DID_FAIL(DID_E_NO_CACHE);
    if (index < 0 || index >= cache->count)
        return DID_FAIL(DID_E_BAD_ARGUMENT);
    if (out)
        *out = cache->slots[index].pattern;
    return 1;
}
