// Shared containers: the circular list with two cursors, the name-to-value
// dictionary built on it, the process-wide named string lists, the fixed-size
// block pool and the pool of reference-counted handles. All memory comes from
// the C heap; nothing locks (the system has one thread).
// Return conventions are per family and are said at each group below.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Circular list ----------------------------------------------------------
// Every operation sets NcCListError. Items are owned by the caller.

enum NcCListErrorCode {
    NC_CLIST_OK         = 0,
    NC_CLIST_NO_MEMORY  = 1,
    NC_CLIST_NULL_LIST  = 2,
    NC_CLIST_BAD_SEEK   = 3,
    NC_CLIST_BAD_CURSOR = 5,
    NC_CLIST_EMPTY      = 7,
};

enum NcCListPos {            // seek position codes
    NC_CLIST_HEAD    = 0,
    NC_CLIST_TAIL    = 1,
    NC_CLIST_CURSOR0 = 2,
    NC_CLIST_CURSOR1 = 3,
    NC_CLIST_NEXT    = 4,    // also the insert place "after" and the remove direction "forward"
    NC_CLIST_PREV    = 5,    // also the insert place "before"
};

struct NcCListNode {
    NcCListNode *next;
    NcCListNode *prev;
    void        *item;       // owned by the caller
};

struct NcCList {
    NcCListNode *head;       // head->prev is the tail; null when empty
    NcCListNode *cursor[2];
    int          count;
};

extern int NcCListError;     // set by every list operation

NcCList *NC_CListCreate();
int   NC_CListInsert(NcCList *list, int place, int cursor, void *item); // 0, 1 no memory, 2 null list
void *NC_CListRemove(NcCList *list, int direction, int cursor);         // item, or null
int   NC_CListSeek(NcCList *list, int position, int cursor);            // position result
int   NC_CListDestroyWith(NcCList **list, void (*fn)(void *item, void *arg), void *arg);
int   NC_CListDestroy(NcCList **list);
// The item under a cursor (null when the cursor is unset): read access for walks.
void *NC_CListItem(const NcCList *list, int cursor);

// ---- Dictionary -------------------------------------------------------------
// Entries keep insertion order; names are unique, compared exactly.

struct NcDictEntry {
    char *name;              // owned; changed only through NC_DictRename
    void *value;             // owned by the caller unless a free function is given to destroy
};

struct NcDictIndex;

struct NcDictionary {
    NcCList     *entries;    // owned; items are NcDictEntry*
    void        *spare;
    NcDictEntry *last;       // last entry added or found
    NcDictIndex *index;      // owned: hashes by name and by value, built when searches need them
};

typedef void *(*NcDictCopyFn)(const char *name, void *value, void *arg);
typedef void  (*NcDictFreeFn)(void *value, void *arg);

NcDictionary *NC_DictCreate();
NcDictEntry  *NC_DictAdd(NcDictionary *dict, const char *name, void *value);
NcDictEntry  *NC_DictFind(NcDictionary *dict, const char *name);
NcDictEntry  *NC_DictFindMatch(NcDictionary *dict, const void *key,
                               int (*match)(void *value, const void *key));
// NC_DictFindMatch through a hash of the values: value_hash(v) must equal
// key_hash for every value v that matches key. The same answer, without a walk.
NcDictEntry  *NC_DictFindHashed(NcDictionary *dict, const void *key, uint64_t key_hash,
                                int (*match)(void *value, const void *key),
                                uint64_t (*value_hash)(const void *value));
// The entry holding value when a search of a large dictionary found or added it
// lately; null otherwise (search then). A shortcut, never another answer.
NcDictEntry  *NC_DictRecentEntry(NcDictionary *dict, const void *value);
// Tells the dictionary that what value_hash draws from an entry's value changed.
void          NC_DictValueChanged(NcDictionary *dict);
// Gives an entry a new name (copied); 0, or 1 when memory fails (the old name is kept).
int           NC_DictRename(NcDictionary *dict, NcDictEntry *entry, const char *name);
int           NC_DictForEach(NcDictionary *dict, int (*fn)(void *value, void *data), void *data);
NcDictionary *NC_DictCopy(NcDictionary *dict, NcDictCopyFn copy, NcDictFreeFn free_value,
                          void *arg);
void          NC_DictDestroy(NcDictionary *dict, NcDictFreeFn free_value, void *arg);
int           NC_DictCount(const NcDictionary *dict);

// ---- Named string lists (0 success, 1 failure) ------------------------------

struct NgList {
    char    *name;           // owned
    NcCList *strings;        // owned; items are owned heap strings
};

int     NG_ListCreate(const char *name);
NgList *NG_ListFind(const char *name);
int     NG_ListDelete(const char *name);
int     NG_ListChangeElement(const char *list_name, const char *string, int remove);
int     NG_ListElements(const char *name, char ***out);   // the strings themselves, not copies
int     NG_ListNames(char ***out);                        // the names themselves, not copies
int     NG_ListCount(const char *name, int *count);
int     NG_ListFreeElements(char ***array);               // frees the array only
void    NG_ListFreeAll();                                 // every list; safe to call twice

// ---- Block pool (0 success, 1 failure) -----------------------------------------

struct PoolChunk;

struct BlockPool {
    int        blocks_per_chunk;
    size_t     block_size;   // rounded up to a multiple of 8 (pointer alignment)
    PoolChunk *head;         // oldest chunk
    PoolChunk *tail;         // newest chunk
    int        chunk_count;
};

int  POOL_Create(BlockPool **out, int blocks_per_chunk, size_t block_size);
int  POOL_Alloc(BlockPool *pool, void **out);
int  POOL_AllocZero(BlockPool *pool, void **out);
void POOL_Free(BlockPool *pool, void *block);
void POOL_Destroy(BlockPool *pool);

// ---- Reference-counted handle pool (0 success, 1 failure) ----------------------

struct RefChunk;
struct RefHandlePool;

typedef void (*RefReleaseFn)(void *datum1, void *datum2);

struct RefHandle {
    RefChunk    *chunk;
    RefHandle   *next;       // free-list links
    RefHandle   *prev;
    int          refcount;
    int          in_use;     // 1 while handed out
    void        *datum1;
    void        *datum2;
    RefReleaseFn release;    // called when the count drops from 1 to 0
};

struct RefHandlePool {
    int       slots_per_chunk;   // 50 when created with 0
    RefChunk *head;
    RefChunk *tail;
    int       chunk_count;
};

int  REFPOOL_Create(RefHandlePool **out, int slots_per_chunk);
int  REFPOOL_NewHandle(RefHandlePool *pool, RefReleaseFn release, void *datum1, void *datum2,
                       RefHandle **out);
int  REFPOOL_AddRef(RefHandle *h);      // the new count
int  REFPOOL_Release(RefHandle *h);     // the new count
int  REFPOOL_RefCount(const RefHandle *h);
void REFPOOL_FreeHandle(RefHandle *h);
void REFPOOL_Destroy(RefHandlePool *pool);
