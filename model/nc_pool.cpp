// Fixed-size block pool and pool of reference-counted handles. A chunk is one
// heap block for all its blocks or slots; blocks and slots never move, so
// their addresses stay valid while they are out. A chunk is never freed
// while one of its blocks or slots is out.
#include "nc_containers.h"

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POOL_POISONS 1
#endif
#endif
#if POOL_POISONS
#include <sanitizer/asan_interface.h>
#endif

// Both pools keep their chunks in a doubly linked list counted in the pool.
template <class Pool, class Chunk>
static void append_chunk(Pool *pool, Chunk *c)
{
    c->prev = pool->tail;
    if (pool->tail)
        pool->tail->next = c;
    else
        pool->head = c;
    pool->tail = c;
    pool->chunk_count++;
}

template <class Pool, class Chunk>
static void unlink_chunk(Pool *pool, Chunk *c)
{
    if (c->prev)
        c->prev->next = c->next;
    else
        pool->head = c->next;
    if (c->next)
        c->next->prev = c->prev;
    else
        pool->tail = c->prev;
    pool->chunk_count--;
}

// ---- Block pool -----------------------------------------------------------------

// One word in front of each user area: its chunk, with bit 0 set while the block
// is in the chunk's free list. A block in the free list keeps the link to the
// next one in the first word of its user area.
struct PoolBlock {
    uintptr_t word;
};

// A chunk's blocks are zero from their allocation until first handed out: the
// blocks past `fresh` join the free list only as they are taken, so a new
// chunk costs no pass over its blocks and a fresh block needs no clearing.
struct PoolChunk {
    BlockPool *pool;
    char      *blocks;       // owned: blocks_per_chunk * (header + block size), zeroed
    PoolBlock *free_head;    // blocks given back, the last first
    int        free_count;   // given back plus never handed out
    int        fresh;        // blocks handed out at least once, from the start
    PoolChunk *next;
    PoolChunk *prev;
};

static const uintptr_t POOL_GIVEN_BACK = 1;

// Under the address sanitizer the pool's own words and every area not handed
// out are poisoned, so a record read past its end or after it went back fails.
static void set_poison(const void *p, size_t n, bool poisoned)
{
#if POOL_POISONS
    if (poisoned)
        __asan_poison_memory_region(p, n);
    else
        __asan_unpoison_memory_region(p, n);
#else
    (void)p, (void)n, (void)poisoned;
#endif
}

static void poison(const void *p, size_t n) { set_poison(p, n, true); }
static void unpoison(const void *p, size_t n) { set_poison(p, n, false); }

static size_t stride(const BlockPool *pool)
{
    return sizeof(PoolBlock) + pool->block_size;
}

static PoolBlock **free_link(PoolBlock *b)
{
    return (PoolBlock **)(b + 1);
}

int POOL_Create(BlockPool **out, int blocks_per_chunk, size_t block_size)
{
    if (!out)
        return 1;
    *out = nullptr;
    if (blocks_per_chunk <= 0 || block_size > (size_t)1 << 30)
        return 1;
    BlockPool *pool = (BlockPool *)calloc(1, sizeof(BlockPool));
    if (!pool)
        return 1;
    pool->blocks_per_chunk = blocks_per_chunk;
    pool->block_size = block_size < 8 ? 8 : (block_size + 7) & ~(size_t)7;
    *out = pool;
    return 0;
}

static PoolChunk *new_chunk(BlockPool *pool)
{
    PoolChunk *c = (PoolChunk *)calloc(1, sizeof(PoolChunk));
    if (!c)
        return nullptr;
    c->blocks = (char *)calloc((size_t)pool->blocks_per_chunk, stride(pool));
    if (!c->blocks) {
        free(c);
        return nullptr;
    }
    poison(c->blocks, (size_t)pool->blocks_per_chunk * stride(pool));
    c->pool = pool;
    c->free_count = pool->blocks_per_chunk;
    append_chunk(pool, c);
    return c;
}

static void free_chunk(PoolChunk *c)
{
    unpoison(c->blocks, (size_t)c->pool->blocks_per_chunk * stride(c->pool));
    free(c->blocks);
    free(c);
}

// Takes a block as the free list in address order would give it: a block given
// back first, else the next never-used one; *zero says its user area is zero.
static int take_block(BlockPool *pool, void **out, bool *zero)
{
    if (!out)
        return 1;
    *out = nullptr;
    if (!pool)
        return 1;
    PoolChunk *c = pool->tail;
    while (c && c->free_count == 0)
        c = c->prev;
    if (!c && !(c = new_chunk(pool)))
        return 1;
    PoolBlock *b = c->free_head;
    if (b) {
        unpoison(b, stride(pool));
        c->free_head = *free_link(b);
        *zero = false;
    } else {
        b = (PoolBlock *)(c->blocks + (size_t)c->fresh++ * stride(pool));
        unpoison(b, stride(pool));
        *zero = true;
    }
    c->free_count--;
    b->word = (uintptr_t)c;
    poison(b, sizeof *b);
    *out = b + 1;
    return 0;
}

int POOL_Alloc(BlockPool *pool, void **out)
{
    bool zero;
    return take_block(pool, out, &zero);
}

int POOL_AllocZero(BlockPool *pool, void **out)
{
    bool zero;
    if (take_block(pool, out, &zero) != 0)
        return 1;
    if (!zero)
        memset(*out, 0, pool->block_size);
    return 0;
}

void POOL_Free(BlockPool *pool, void *block)
{
    if (!pool || !block)
        return;
    PoolBlock *b = (PoolBlock *)block - 1;
    unpoison(b, sizeof *b);
    PoolChunk *c = (PoolChunk *)b->word;
    if (!c || (b->word & POOL_GIVEN_BACK) || c->pool != pool) {
        if (c && !(b->word & POOL_GIVEN_BACK))
            poison(b, sizeof *b);
        return;   // not ours, or already back: ignore rather than corrupt the lists
    }
    b->word |= POOL_GIVEN_BACK;
    *free_link(b) = c->free_head;
    c->free_head = b;
    c->free_count++;
    if (c->free_count == pool->blocks_per_chunk && pool->chunk_count > 1) {
        unlink_chunk(pool, c);
        free_chunk(c);
        return;
    }
    poison(b + 1, pool->block_size);
}

void POOL_Destroy(BlockPool *pool)
{
    if (!pool)
        return;
    PoolChunk *c = pool->head;
    while (c) {
        PoolChunk *next = c->next;
        free_chunk(c);
        c = next;
    }
    free(pool);
}

// ---- Handle pool ------------------------------------------------------------------

struct RefChunk {
    RefHandlePool *pool;
    RefChunk      *next;
    RefChunk      *prev;
    RefHandle     *slots;        // owned
    int            next_slot;    // slots handed out so far
    RefHandle     *free_head;
    RefHandle     *free_tail;
    int            free_count;
};

static void free_append(RefChunk *c, RefHandle *h)
{
    h->next = nullptr;
    h->prev = c->free_tail;
    if (c->free_tail)
        c->free_tail->next = h;
    else
        c->free_head = h;
    c->free_tail = h;
    c->free_count++;
}

static void free_unlink(RefChunk *c, RefHandle *h)
{
    if (h->prev)
        h->prev->next = h->next;
    else
        c->free_head = h->next;
    if (h->next)
        h->next->prev = h->prev;
    else
        c->free_tail = h->prev;
    h->next = h->prev = nullptr;
    c->free_count--;
}

static RefChunk *new_ref_chunk(RefHandlePool *pool)
{
    RefChunk *c = (RefChunk *)calloc(1, sizeof(RefChunk));
    if (!c)
        return nullptr;
    c->slots = (RefHandle *)calloc((size_t)pool->slots_per_chunk, sizeof(RefHandle));
    if (!c->slots) {
        free(c);
        return nullptr;
    }
    c->pool = pool;
    for (int i = 0; i < pool->slots_per_chunk; i++) {
        c->slots[i].chunk = c;
        free_append(c, &c->slots[i]);
    }
    append_chunk(pool, c);
    return c;
}

int REFPOOL_Create(RefHandlePool **out, int slots_per_chunk)
{
    if (!out)
        return 1;
    *out = nullptr;
    RefHandlePool *pool = (RefHandlePool *)calloc(1, sizeof(RefHandlePool));
    if (!pool)
        return 1;
    pool->slots_per_chunk = slots_per_chunk > 0 ? slots_per_chunk : 50;
    if (!new_ref_chunk(pool)) {
        free(pool);
        return 1;
    }
    *out = pool;
    return 0;
}

int REFPOOL_NewHandle(RefHandlePool *pool, RefReleaseFn release, void *datum1, void *datum2,
                      RefHandle **out)
{
    if (!out)
        return 1;
    *out = nullptr;
    if (!pool)
        return 1;
    RefChunk *c = pool->tail;
    if (!c || c->next_slot >= pool->slots_per_chunk) {
        c = new_ref_chunk(pool);
        if (!c)
            return 1;
    }
    RefHandle *h = &c->slots[c->next_slot++];
    free_unlink(c, h);
    h->refcount = 0;
    h->in_use = 1;
    h->datum1 = datum1;
    h->datum2 = datum2;
    h->release = release;
    h->chunk = c;
    *out = h;
    return 0;
}

int REFPOOL_AddRef(RefHandle *h)
{
    if (!h)
        return 0;
    return ++h->refcount;
}

int REFPOOL_Release(RefHandle *h)
{
    if (!h || h->refcount <= 0)
        return 0;
    int n = --h->refcount;
    if (n == 0 && h->release)
        h->release(h->datum1, h->datum2);   // may free the handle: touch nothing after
    return n;
}

int REFPOOL_RefCount(const RefHandle *h)
{
    return h ? h->refcount : 0;
}

void REFPOOL_FreeHandle(RefHandle *h)
{
    if (!h || !h->in_use)
        return;
    RefChunk *c = h->chunk;
    RefHandlePool *pool = c->pool;
    h->in_use = 0;
    h->refcount = 0;
    h->release = nullptr;
    free_append(c, h);
    if (c->free_count == pool->slots_per_chunk) {
        unlink_chunk(pool, c);
        free(c->slots);
        free(c);
    }
}

void REFPOOL_Destroy(RefHandlePool *pool)
{
    if (!pool)
        return;
    RefChunk *c = pool->head;
    while (c) {
        RefChunk *next = c->next;
        free(c->slots);
        free(c);
        c = next;
    }
    free(pool);
}
