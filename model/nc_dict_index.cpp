// Hash indexes over a dictionary's entries: open addressing over node slots,
// each slot keeping its node's hash and its place in insertion order, so that
// a search answers the first of several matching entries as a walk would.
// Nothing is ever removed from a table; a table whose keys changed is dropped.
#include "nc_dict_index.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct Slot {
    NcCListNode *node;   // null: empty
    NcDictEntry *entry;  // the node's item, kept here to save a load per probe
    uint32_t     hash;   // low half of the key's hash
    uint32_t     order;  // place in insertion order
};

struct Table {
    Slot    *slots = nullptr;   // owned; a power of two of them
    size_t   size = 0;
    size_t   used = 0;
    uint32_t next = 0;          // order of the next node added
};

void place(Table *t, NcCListNode *node, uint32_t hash, uint32_t order)
{
    size_t mask = t->size - 1;
    size_t i = size_t(hash) & mask;
    while (t->slots[i].node)
        i = (i + 1) & mask;
    t->slots[i] = Slot{node, static_cast<NcDictEntry *>(node->item), hash, order};
    t->used++;
}

// Room for one more slot; false when memory ran out.
bool make_room(Table *t)
{
    if ((t->used + 1) * 2 <= t->size)
        return true;
    size_t size = t->size ? t->size * 2 : 32;
    Slot *slots = static_cast<Slot *>(calloc(size, sizeof(Slot)));
    if (!slots)
        return false;
    Table grown{slots, size, 0, t->next};
    for (size_t i = 0; i < t->size; i++)
        if (t->slots[i].node)
            place(&grown, t->slots[i].node, t->slots[i].hash, t->slots[i].order);
    free(t->slots);
    *t = grown;
    return true;
}

void drop(Table *t)
{
    free(t->slots);
    *t = Table{};
}

bool add(Table *t, NcCListNode *node, uint64_t hash)
{
    if (!make_room(t)) {
        drop(t);
        return false;
    }
    place(t, node, uint32_t(hash), t->next++);
    return true;
}

// The first node in order, among those of this hash, that fits.
template <class Fits>
NcCListNode *first_fitting(const Table *t, uint64_t hash, Fits fits)
{
    size_t mask = t->size - 1;
    uint32_t h = uint32_t(hash);
    NcCListNode *best = nullptr;
    uint32_t best_order = UINT32_MAX;
    for (size_t i = h & mask; t->slots[i].node; i = (i + 1) & mask) {
        const Slot &s = t->slots[i];
        if (s.hash == h && s.order < best_order && fits(s.entry)) {
            best = s.node;
            best_order = s.order;
        }
    }
    return best;
}

uint64_t mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

NcDictEntry *entry_of(const NcCListNode *n)
{
    return static_cast<NcDictEntry *>(n->item);
}

} // namespace

struct NcDictIndex {
    Table names;
    bool  names_built = false;
    Table values;
    bool  values_built = false;
    uint64_t (*value_hash)(const void *value) = nullptr;   // of the values table
    NcDictEntry *recent[64] = {};   // entries found or added lately, by their value's address
};

namespace {

NcDictEntry *&recent_slot(NcDictIndex *x, const void *value)
{
    return x->recent[(reinterpret_cast<uintptr_t>(value) >> 4) & 63];
}

} // namespace

uint64_t NC_DictNameHash(const char *name)
{
    uint64_t h = 14695981039346656037ull;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; p++)
        h = (h ^ *p) * 1099511628211ull;
    return mix(h);
}

namespace {

// The dictionary's index, made when the dictionary is large enough; null otherwise.
NcDictIndex *index_of(NcDictionary *dict)
{
    if (dict->index)
        return dict->index;
    if (!dict->entries || dict->entries->count < NC_DICT_INDEX_FROM)
        return nullptr;
    dict->index = new (std::nothrow) NcDictIndex;
    return dict->index;
}

// Fills a table from the list, in order; false when memory ran out.
template <class Hash>
bool build(NcDictionary *dict, Table *t, Hash hash)
{
    NcCListNode *head = dict->entries->head;
    NcCListNode *n = head;
    do {
        if (!add(t, n, hash(n)))
            return false;
        n = n->next;
    } while (n != head);
    return true;
}

} // namespace

NcCListNode *NC_DictIndexFindName(NcDictionary *dict, const char *name, bool *indexed)
{
    NcDictIndex *x = index_of(dict);
    *indexed = false;
    if (!x)
        return nullptr;
    if (!x->names_built) {
        x->names_built = build(dict, &x->names,
                               [](NcCListNode *n) { return NC_DictNameHash(entry_of(n)->name); });
        if (!x->names_built)
            return nullptr;
    }
    *indexed = true;
    return first_fitting(&x->names, NC_DictNameHash(name),
                         [name](NcDictEntry *e) { return strcmp(e->name, name) == 0; });
}

NcCListNode *NC_DictIndexFindValue(NcDictionary *dict, const void *key, uint64_t key_hash,
                                   int (*match)(void *value, const void *key),
                                   uint64_t (*value_hash)(const void *value), bool *indexed)
{
    NcDictIndex *x = index_of(dict);
    *indexed = false;
    if (!x)
        return nullptr;
    if (x->values_built && x->value_hash != value_hash)
        NC_DictIndexDropValues(dict);
    if (!x->values_built) {
        x->value_hash = value_hash;
        x->values_built = build(dict, &x->values, [value_hash](NcCListNode *n) {
            return mix(value_hash(entry_of(n)->value));
        });
        if (!x->values_built)
            return nullptr;
    }
    *indexed = true;
    return first_fitting(&x->values, mix(key_hash), [key, match](NcDictEntry *e) {
        return match(e->value, key) != 0;
    });
}

void NC_DictIndexNoteRecent(NcDictionary *dict, NcDictEntry *entry)
{
    if (dict->index)
        recent_slot(dict->index, entry->value) = entry;
}

NcDictEntry *NC_DictIndexRecent(NcDictionary *dict, const void *value)
{
    if (!dict->index)
        return nullptr;
    NcDictEntry *e = recent_slot(dict->index, value);
    return e && e->value == value ? e : nullptr;
}

void NC_DictIndexAdd(NcDictionary *dict, NcCListNode *node)
{
    NcDictIndex *x = dict->index;
    if (!x)
        return;
    NC_DictIndexNoteRecent(dict, entry_of(node));
    if (x->names_built)
        x->names_built = add(&x->names, node, NC_DictNameHash(entry_of(node)->name));
    if (x->values_built)
        x->values_built = add(&x->values, node, mix(x->value_hash(entry_of(node)->value)));
}

void NC_DictIndexDropNames(NcDictionary *dict)
{
    if (dict->index) {
        drop(&dict->index->names);
        dict->index->names_built = false;
    }
}

void NC_DictIndexDropValues(NcDictionary *dict)
{
    if (dict->index) {
        drop(&dict->index->values);
        dict->index->values_built = false;
    }
}

void NC_DictIndexFree(NcDictionary *dict)
{
    if (!dict->index)
        return;
    drop(&dict->index->names);
    drop(&dict->index->values);
    delete dict->index;
    dict->index = nullptr;
}
