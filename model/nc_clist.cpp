// Circular list with two cursors, and the dictionary built on it. The nodes
// form a ring (head->prev is the tail); an empty list has null head and
// cursors. Items belong to the caller. Every list operation sets NcCListError.
#include "nc_containers.h"
#include "nc_dict_index.h"
#include "nc_strings.h"

#include <cstdlib>
#include <cstring>

// Holds the result of the latest list operation, NC_CLIST_OK or an error code. It is a single
// global shared by every list.
int NcCListError = 0;

static bool valid_cursor(int cursor)
{
    return cursor == 0 || cursor == 1;
}

// The list starts zeroed: null head, both cursors unset, count 0.
NcCList *NC_CListCreate()
{
    NcCList *list = (NcCList *)calloc(1, sizeof(NcCList));
    NcCListError = list ? NC_CLIST_OK : NC_CLIST_NO_MEMORY;
    return list;
}

// Links item after or before the given cursor's node and moves that cursor onto it. Any place
// other than NC_CLIST_PREV inserts after. Returns 0 on success.
int NC_CListInsert(NcCList *list, int place, int cursor, void *item)
{
    if (!list)
        return NcCListError = NC_CLIST_NULL_LIST;
    if (!valid_cursor(cursor)) {
        NcCListError = NC_CLIST_BAD_CURSOR;
        return NC_CLIST_NULL_LIST;
    }
    NcCListNode *node = (NcCListNode *)calloc(1, sizeof(NcCListNode));
    if (!node)
        return NcCListError = NC_CLIST_NO_MEMORY;
    node->item = item;
    // The first node forms a one-node ring and becomes the head. Cursor 1 is set to it as well as
    // the given cursor.
    if (!list->head) {
        node->next = node->prev = node;
        list->head = node;
        list->cursor[1] = node;
        list->cursor[cursor] = node;
    } else {
        NcCListNode *ref = list->cursor[cursor];
        bool new_head = false;
        if (!ref) {
            ref = list->head->prev;          // an unset cursor appends at the tail
        } else if (place == NC_CLIST_PREV) {
            new_head = (ref == list->head);
            ref = ref->prev;
        }
        node->prev = ref;
        node->next = ref->next;
        ref->next->prev = node;
        ref->next = node;
        if (new_head)
            list->head = node;
        list->cursor[cursor] = node;
    }
    list->count++;
    NcCListError = NC_CLIST_OK;
    return 0;
}

// Unlinks the node under the cursor, frees the node and returns its item, which the caller still
// owns. NC_CLIST_NEXT moves the cursor to the following node; any other direction moves it to the
// preceding one.
void *NC_CListRemove(NcCList *list, int direction, int cursor)
{
    if (!list) {
        NcCListError = NC_CLIST_NULL_LIST;
        return nullptr;
    }
    if (!list->head) {
        NcCListError = NC_CLIST_EMPTY;
        return nullptr;
    }
    if (!valid_cursor(cursor) || !list->cursor[cursor]) {
        NcCListError = NC_CLIST_BAD_CURSOR;
        return nullptr;
    }
    NcCListNode *node = list->cursor[cursor];
    NcCListNode *moved = nullptr;
    // A lone node links to itself, so removing it leaves moved null and empties the head and any
    // cursor on the node.
    if (node->next != node)
        moved = (direction == NC_CLIST_NEXT) ? node->next : node->prev;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    // Removing the head hands the head to the node the cursor moves to, so with NC_CLIST_PREV the
    // old tail becomes the head.
    if (list->head == node)
        list->head = moved;
    // The other cursor also moves when it sat on the freed node, so no cursor keeps a freed node.
    int other = 1 - cursor;
    if (list->cursor[other] == node)
        list->cursor[other] = moved;
    list->cursor[cursor] = moved;
    void *item = node->item;
    free(node);
    list->count--;
    NcCListError = NC_CLIST_OK;
    return item;
}

// Moves the cursor to the head, the tail, either cursor's node, or one step around the ring.
// Returns 0 when it lands on the head, 1 on the tail, and otherwise position. Because the ring
// wraps, a NEXT step from the tail lands on the head and returns 0.
int NC_CListSeek(NcCList *list, int position, int cursor)
{
    if (!list) {
        NcCListError = NC_CLIST_NULL_LIST;
        return 0;
    }
    // An empty list is not an error: the return mimics the landing codes, 1 for a PREV seek and 0
    // otherwise.
    if (!list->head) {
        NcCListError = NC_CLIST_OK;
        return position == NC_CLIST_PREV ? 1 : 0;
    }
    if (!valid_cursor(cursor)) {
        NcCListError = NC_CLIST_BAD_CURSOR;
        return position == NC_CLIST_PREV ? 1 : 0;
    }
    // Only codes 0..NC_CLIST_PREV are accepted.
    if (position < 0 || position > NC_CLIST_PREV) {
        NcCListError = NC_CLIST_BAD_SEEK;
        return 0;
    }
    NcCListNode *target = nullptr;
    switch (position) {
    case NC_CLIST_HEAD:    target = list->head; break;
    case NC_CLIST_TAIL:    target = list->head->prev; break;
    case NC_CLIST_CURSOR0: target = list->cursor[0]; break;
    case NC_CLIST_CURSOR1: target = list->cursor[1]; break;
    case NC_CLIST_NEXT:    target = list->cursor[cursor] ? list->cursor[cursor]->next : nullptr; break;
    case NC_CLIST_PREV:    target = list->cursor[cursor] ? list->cursor[cursor]->prev : nullptr; break;
    }
    if (!target) {
        // Seeking from an unset cursor: nothing moves, and a walk stops here.
        NcCListError = NC_CLIST_BAD_CURSOR;
        return 0;
    }
    list->cursor[cursor] = target;
    NcCListError = NC_CLIST_OK;
    // Head and tail are one node in a one-node list, and a PREV step there reports the tail (1)
    // instead of the head.
    if (list->count == 1 && position == NC_CLIST_PREV)
        return 1;
    if (target == list->head)
        return 0;
    if (target == list->head->prev)
        return 1;
    return position;
}

void *NC_CListItem(const NcCList *list, int cursor)
{
    // Leaves NcCListError untouched. Null here means a null list, a bad or unset cursor, or a
    // stored null item.
    if (!list || !valid_cursor(cursor) || !list->cursor[cursor])
        return nullptr;
    return list->cursor[cursor]->item;
}

int NC_CListDestroyWith(NcCList **plist, void (*fn)(void *item, void *arg), void *arg)
{
    // fn may be null, in which case items are not released. The caller's pointer is nulled after
    // the list is freed.
    if (!plist || !*plist) {
        NcCListError = NC_CLIST_NULL_LIST;
        return NC_CLIST_NULL_LIST;
    }
    NcCList *list = *plist;
    bool was_empty = (list->head == nullptr);
    // Removing from the tail with PREV moves cursor 0 to the new tail each time, so items are
    // released last to first.
    NC_CListSeek(list, NC_CLIST_TAIL, 0);
    while (list->head) {
        void *item = NC_CListRemove(list, NC_CLIST_PREV, 0);
        if (fn)
            fn(item, arg);
    }
    free(list);
    *plist = nullptr;
    // An empty list still succeeds (returns 0) but leaves NC_CLIST_EMPTY as the status.
    NcCListError = was_empty ? NC_CLIST_EMPTY : NC_CLIST_OK;
    return 0;
}

// Adapter that lets NC_CListDestroy free each item with free, so items must come from malloc,
// calloc or realloc.
static void free_item(void *item, void *)
{
    free(item);
}

int NC_CListDestroy(NcCList **plist)
{
    return NC_CListDestroyWith(plist, free_item, nullptr);
}

// ---- Dictionary -------------------------------------------------------------

NcDictionary *NC_DictCreate()
{
    // Returns null without leaking: a failed list allocation frees the dictionary first.
    NcDictionary *dict = (NcDictionary *)calloc(1, sizeof(NcDictionary));
    if (!dict)
        return nullptr;
    dict->entries = NC_CListCreate();
    if (!dict->entries) {
        free(dict);
        return nullptr;
    }
    return dict;
}

// Appends an entry at the tail; the name is copied. Null when memory fails.
static NcDictEntry *append_entry(NcDictionary *dict, const char *name, void *value, bool *refused)
{
    *refused = false;
    // refused is set only when the list insert fails, after the entry and its name copy are
    // released.
    NcDictEntry *e = (NcDictEntry *)calloc(1, sizeof(NcDictEntry));
    if (!e)
        return nullptr;
    e->name = NC_StrDup(name);
    if (!e->name) {
        free(e);
        return nullptr;
    }
    e->value = value;
    // Seeking cursor 0 to the tail and inserting after it appends the entry and leaves cursor 0 on
    // it.
    NC_CListSeek(dict->entries, NC_CLIST_TAIL, 0);
    if (NC_CListInsert(dict->entries, NC_CLIST_NEXT, 0, e) != 0) {
        free(e->name);
        free(e);
        *refused = true;
        return nullptr;
    }
    // The new entry becomes the recent one, and its node, now the tail, is added to the index.
    dict->last = e;
    NC_DictIndexAdd(dict, dict->entries->head->prev);
    return e;
}

NcDictEntry *NC_DictAdd(NcDictionary *dict, const char *name, void *value)
{
    if (!dict || !dict->entries || !name)
        return nullptr;
    // Names are unique, so an existing name returns null just like a memory failure.
    if (NC_DictFind(dict, name))
        return nullptr;
    bool refused;
    return append_entry(dict, name, value, &refused);
}

NcDictEntry *NC_DictFind(NcDictionary *dict, const char *name)
{
    if (!dict || !dict->entries || !name || !dict->entries->head)
        return nullptr;
    bool indexed;
    // The index is tried first. When it reports it was not used, the ring is walked from the head
    // with strcmp until one full turn. A hit moves cursor 0 and last onto the entry.
    NcCListNode *n = NC_DictIndexFindName(dict, name, &indexed);
    if (!indexed) {
        for (n = dict->entries->head; strcmp(((NcDictEntry *)n->item)->name, name) != 0;) {
            n = n->next;
            if (n == dict->entries->head)
                return nullptr;
        }
    }
    if (!n)
        return nullptr;
    dict->entries->cursor[0] = n;
    dict->last = (NcDictEntry *)n->item;
    if (indexed)
        NC_DictIndexNoteRecent(dict, dict->last);
    return dict->last;
}

NcDictEntry *NC_DictRecentEntry(NcDictionary *dict, const void *value)
{
    return dict ? NC_DictIndexRecent(dict, value) : nullptr;
}

int NC_DictRename(NcDictionary *dict, NcDictEntry *entry, const char *name)
{
    // The name is copied before the old one is freed, so a failed copy (return 1) leaves the entry
    // unchanged. The name index is dropped because the entry's key changed.
    char *copy = NC_StrDup(name);
    if (!copy)
        return 1;
    free(entry->name);
    entry->name = copy;
    NC_DictIndexDropNames(dict);
    return 0;
}

static bool value_matches(void *value, const void *key, int (*match)(void *, const void *))
{
    // Without a match function, values compare by pointer identity.
    return match ? match(value, key) != 0 : value == key;
}

NcDictEntry *NC_DictFindMatch(NcDictionary *dict, const void *key,
                              int (*match)(void *value, const void *key))
{
    if (!dict || !dict->entries || !dict->entries->head)
        return nullptr;
    // The most recent entry is checked first, then the ring is scanned from the head, and the
    // first match becomes last. No index is used here.
    if (dict->last && value_matches(dict->last->value, key, match))
        return dict->last;
    NcCListNode *n = dict->entries->head;
    do {
        NcDictEntry *e = (NcDictEntry *)n->item;
        if (value_matches(e->value, key, match)) {
            dict->last = e;
            return e;
        }
        n = n->next;
    } while (n != dict->entries->head);
    return nullptr;
}

NcDictEntry *NC_DictFindHashed(NcDictionary *dict, const void *key, uint64_t key_hash,
                               int (*match)(void *value, const void *key),
                               uint64_t (*value_hash)(const void *value))
{
    if (!dict || !dict->entries || !dict->entries->head)
        return nullptr;
    if (dict->last && value_matches(dict->last->value, key, match))
        return dict->last;
    bool indexed;
    // The value index is looked up by key_hash. If it reports it was not used, the lookup falls
    // back to the linear scan.
    NcCListNode *n = NC_DictIndexFindValue(dict, key, key_hash, match, value_hash, &indexed);
    if (!indexed)
        return NC_DictFindMatch(dict, key, match);
    if (!n)
        return nullptr;
    dict->last = (NcDictEntry *)n->item;
    NC_DictIndexNoteRecent(dict, dict->last);
    return dict->last;
}

void NC_DictValueChanged(NcDictionary *dict)
{
    // Drops the value index so later hashed lookups do not use hashes of old values.
    if (dict)
        NC_DictIndexDropValues(dict);
}

int NC_DictForEach(NcDictionary *dict, int (*fn)(void *value, void *data), void *data)
{
    if (!dict || !fn)
        return 1;
    if (!dict->entries || !dict->entries->head)
        return 0;
    NcCListNode *head = dict->entries->head;
    NcCListNode *n = head;
    do {
        // next is read before fn runs, so the walk never reads n after the call. fn returns 0 to
        // stop early.
        NcCListNode *next = n->next;
        if (!fn(((NcDictEntry *)n->item)->value, data))
            break;
        n = next;
    } while (n != head);
    // Returns 1 only for a null dictionary or fn. An early stop still returns 0.
    return 0;
}

NcDictionary *NC_DictCopy(NcDictionary *dict, NcDictCopyFn copy, NcDictFreeFn free_value,
                          void *arg)
{
    if (!dict)
        return nullptr;
    NcDictionary *out = NC_DictCreate();
    if (!out)
        return nullptr;
    if (!dict->entries || !dict->entries->head)
        return out;
    NcCListNode *n = dict->entries->head;
    do {
        NcDictEntry *e = (NcDictEntry *)n->item;
        // A null copy shares the original values with the new dictionary.
        void *value = copy ? copy(e->name, e->value, arg) : e->value;
        bool refused;
        if (!append_entry(out, e->name, value, &refused)) {
            // A failed append frees the new value first. A refused insert then returns the partial
            // copy. Other failures destroy it, freeing values only if they were copied, and return
            // null.
            if (copy && free_value && value)
                free_value(value, arg);
            if (refused)
                return out;
            NC_DictDestroy(out, copy ? free_value : nullptr, arg);
            return nullptr;
        }
        n = n->next;
    } while (n != dict->entries->head);
    return out;
}

// Carries the value freer and its argument through the single void* argument of the destroy walk.
struct DestroyCtx {
    NcDictFreeFn free_value;
    void        *arg;
};

static void destroy_entry(void *item, void *arg)
{
    NcDictEntry *e = (NcDictEntry *)item;
    DestroyCtx *ctx = (DestroyCtx *)arg;
    // Frees the value through the caller's freer when one is given, then the copied name and the
    // entry.
    if (ctx->free_value)
        ctx->free_value(e->value, ctx->arg);
    free(e->name);
    free(e);
}

void NC_DictDestroy(NcDictionary *dict, NcDictFreeFn free_value, void *arg)
{
    if (!dict)
        return;
    DestroyCtx ctx = {free_value, arg};
    // A null free_value leaves the values to the caller, and the index is released after the
    // entries.
    if (dict->entries)
        NC_CListDestroyWith(&dict->entries, destroy_entry, &ctx);
    NC_DictIndexFree(dict);
    free(dict);
}

int NC_DictCount(const NcDictionary *dict)
{
    // Returns -1 for a null dictionary or list, which keeps it apart from an empty one (0).
    if (!dict || !dict->entries)
        return -1;
    return dict->entries->count;
}
