// The device pattern cache: the last DID_PATTERN_CACHE_SLOTS device pattern
// tiles of a device, keyed by the pattern entry's address, the device vectors
// and the tile colour; evicted round robin. Tiles are the back end's pixmaps,
// released through slot 18.
#include "did_int.h"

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
