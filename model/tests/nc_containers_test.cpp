/*
 * Tests the container layer shared by the model: a circular list with two cursors and a per-call
 * error code, a name-keyed dictionary that changes from linear walks to hashed indexes as it
 * grows, a global registry of named string lists, and two chunked allocators. Several tests read
 * fields such as cursors, counts and chunk_count directly to check how state moves after each
 * call. The pool tests pin down block order, reuse and chunk release.
 */
#include "nc_containers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Items are addresses in this array, so a node's index is recovered by pointer difference and no
// item memory needs freeing.
static int tags[8];

// A list of n nodes whose items are &tags[0..n-1], cursor 0 on the tail.
NcCList *make_list(int n)
{
    // Seeking to the tail before each insert keeps cursor 0 on the last node, so each NEXT insert
    // appends. Tag order then equals list order.
    NcCList *l = NC_CListCreate();
    for (int i = 0; i < n; i++) {
        NC_CListSeek(l, NC_CLIST_TAIL, 0);
        NC_CListInsert(l, NC_CLIST_NEXT, 0, &tags[i]);
    }
    return l;
}

std::vector<int> items(const NcCList *l)
{
    std::vector<int> v;
    if (!l->head)
        return v;
    const NcCListNode *n = l->head;
    do {
        // The item is a pointer into tags, so subtracting the base gives its index, for example
        // &tags[2] gives 2.
        v.push_back(int((int *)n->item - tags));
        n = n->next;
    } while (n != l->head);
    return v;
}

void destroy(NcCList *l)
{
    // Passing no free function is enough here because the items point into the static tags array.
    NC_CListDestroyWith(&l, nullptr, nullptr);
}

} // namespace

TEST(NcCList, SeekResults)
{
    // Each row builds a fresh list, moves cursor 0 to start, seeks pos, then checks the returned
    // code and the node it lands on. The codes differ from row to row but NcCListError stays 0 for
    // all of them.
    struct Case { const char *name; int nodes; int start; int pos; int want; int lands; };
    const Case cases[] = {
        {"next from tail of three wraps to head", 3, NC_CLIST_TAIL, NC_CLIST_NEXT, 0, 0},
        {"next from head of one", 1, NC_CLIST_HEAD, NC_CLIST_NEXT, 0, 0},
        {"previous in one node", 1, NC_CLIST_HEAD, NC_CLIST_PREV, 1, 0},
        {"next from head of three", 3, NC_CLIST_HEAD, NC_CLIST_NEXT, 4, 1},
        {"next into tail of three", 3, NC_CLIST_HEAD, NC_CLIST_PREV, 1, 2},
        {"tail", 3, NC_CLIST_HEAD, NC_CLIST_TAIL, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NcCList *l = make_list(c.nodes);
        NC_CListSeek(l, c.start, 0);
        EXPECT_EQ(NC_CListSeek(l, c.pos, 0), c.want);
        EXPECT_EQ(NC_CListItem(l, 0), &tags[c.lands]);
        EXPECT_EQ(NcCListError, 0);
        destroy(l);
    }
}

TEST(NcCList, SeekErrors)
{
    NcCList *l = make_list(2);
    // 6 is not a seek position. The call returns 0 and sets NC_CLIST_BAD_SEEK.
    EXPECT_EQ(NC_CListSeek(l, 6, 0), 0);
    EXPECT_EQ(NcCListError, NC_CLIST_BAD_SEEK);
    // Cursor indexes outside 0 and 1 set NC_CLIST_BAD_CURSOR. The return value still differs by
    // seek kind, 1 here and 0 below, so callers must test the error code, not the return.
    EXPECT_EQ(NC_CListSeek(l, NC_CLIST_PREV, 2), 1);
    EXPECT_EQ(NcCListError, NC_CLIST_BAD_CURSOR);
    EXPECT_EQ(NC_CListSeek(l, NC_CLIST_NEXT, 3), 0);
    EXPECT_EQ(NcCListError, NC_CLIST_BAD_CURSOR);
    EXPECT_EQ(NC_CListSeek(nullptr, 0, 0), 0);
    EXPECT_EQ(NcCListError, NC_CLIST_NULL_LIST);
    destroy(l);

    NcCList *e = NC_CListCreate();
    // On an empty list both seeks leave the error at 0. Only removal reports NC_CLIST_EMPTY.
    EXPECT_EQ(NC_CListSeek(e, NC_CLIST_PREV, 0), 1);
    EXPECT_EQ(NC_CListSeek(e, NC_CLIST_NEXT, 0), 0);
    EXPECT_EQ(NcCListError, 0);
    EXPECT_EQ(NC_CListRemove(e, NC_CLIST_PREV, 0), nullptr);
    EXPECT_EQ(NcCListError, NC_CLIST_EMPTY);
    destroy(e);
}

TEST(NcCList, InsertBeforeAndAfter)
{
    NcCList *l = NC_CListCreate();
    ASSERT_EQ(NC_CListInsert(l, NC_CLIST_NEXT, 0, &tags[0]), 0);
    // The first node becomes head and both cursors point at it, not only the one named in the
    // call.
    EXPECT_EQ(l->cursor[1], l->head);          // first insert also sets cursor 1
    // Inserting before the head makes the new node the head, and the cursor moves onto it. That is
    // why the next NEXT insert lands after tag 1.
    ASSERT_EQ(NC_CListInsert(l, NC_CLIST_PREV, 0, &tags[1]), 0);   // before head: new head
    EXPECT_EQ(items(l), (std::vector<int>{1, 0}));
    ASSERT_EQ(NC_CListInsert(l, NC_CLIST_NEXT, 0, &tags[2]), 0);   // after cursor (tag 1)
    EXPECT_EQ(items(l), (std::vector<int>{1, 2, 0}));
    ASSERT_EQ(NC_CListInsert(l, NC_CLIST_PREV, 0, &tags[3]), 0);   // before tag 2
    EXPECT_EQ(items(l), (std::vector<int>{1, 3, 2, 0}));
    EXPECT_EQ(l->count, 4);
    // A null list gives 2, not the 0 returned on success.
    EXPECT_EQ(NC_CListInsert(nullptr, 4, 0, &tags[0]), 2);
    destroy(l);
}

TEST(NcCList, RemoveMovesCursors)
{
    NcCList *l = make_list(1);
    // Both cursors sit on the only node. Removing it must clear head and both cursors, or they
    // would point at a freed node.
    NC_CListSeek(l, NC_CLIST_HEAD, 1);
    EXPECT_EQ(NC_CListRemove(l, NC_CLIST_PREV, 0), &tags[0]);
    EXPECT_EQ(l->head, nullptr);
    EXPECT_EQ(l->cursor[0], nullptr);
    EXPECT_EQ(l->cursor[1], nullptr);
    EXPECT_EQ(l->count, 0);
    destroy(l);

    l = make_list(3);
    NC_CListSeek(l, NC_CLIST_HEAD, 0);
    NC_CListSeek(l, NC_CLIST_HEAD, 1);
    // Removing with NEXT moves cursor 0 to the following node. Cursor 1 was on the same node and
    // is moved with it.
    EXPECT_EQ(NC_CListRemove(l, NC_CLIST_NEXT, 0), &tags[0]);   // head removed forward
    EXPECT_EQ(items(l), (std::vector<int>{1, 2}));
    EXPECT_EQ(NC_CListItem(l, 0), &tags[1]);
    EXPECT_EQ(NC_CListItem(l, 1), &tags[1]);                   // the other cursor follows
    NC_CListSeek(l, NC_CLIST_TAIL, 0);
    // Removing the tail with PREV steps cursor 0 back to tag 1.
    EXPECT_EQ(NC_CListRemove(l, NC_CLIST_PREV, 0), &tags[2]);
    EXPECT_EQ(NC_CListItem(l, 0), &tags[1]);
    destroy(l);
}

TEST(NcCList, DestroyCallsFunctionForEachItem)
{
    NcCList *l = NC_CListCreate();
    for (int i = 0; i < 3; i++)
        NC_CListInsert(l, NC_CLIST_NEXT, 0, strdup("x"));
    // Destroy takes the list's address and sets it to null, so a second call sees null and returns
    // 2.
    EXPECT_EQ(NC_CListDestroy(&l), 0);
    EXPECT_EQ(l, nullptr);
    EXPECT_EQ(NC_CListDestroy(&l), 2);

    NcCList *e = NC_CListCreate();
    EXPECT_EQ(NC_CListDestroy(&e), 0);
    // An empty list is still destroyed and gives 0, but NC_CLIST_EMPTY is left in the error code.
    EXPECT_EQ(NcCListError, NC_CLIST_EMPTY);
}

static void count_free(void *value, void *arg)
{
    // Used as both free function and copy cleanup: it counts each call through arg and frees the
    // strdup'd value.
    ++*(int *)arg;
    free(value);
}

static void *copy_value(const char *, void *value, void *)
{
    return strdup((const char *)value);
}

static int stop_at_b(void *value, void *data)
{
    ((std::string *)data)->append((const char *)value);
    // Returns 0 only for "B", which stops the dictionary walk there.
    return strcmp((const char *)value, "B") != 0;
}

TEST(NcDictionary, AddFindCopyDestroy)
{
    NcDictionary *d = NC_DictCreate();
    ASSERT_NE(d, nullptr);
    EXPECT_NE(NC_DictAdd(d, "red", strdup("R")), nullptr);
    EXPECT_NE(NC_DictAdd(d, "blue", strdup("B")), nullptr);
    EXPECT_NE(NC_DictAdd(d, "green", strdup("G")), nullptr);
    char *dup = strdup("X");
    // A name that is already present is refused with null and the new value is not taken, so the
    // test frees it itself.
    EXPECT_EQ(NC_DictAdd(d, "red", dup), nullptr);       // existing name refused
    free(dup);
    EXPECT_EQ(NC_DictCount(d), 3);
    ASSERT_NE(NC_DictFind(d, "blue"), nullptr);
    EXPECT_STREQ((char *)NC_DictFind(d, "blue")->value, "B");
    EXPECT_EQ(NC_DictFind(d, "Blue"), nullptr);          // case-sensitive
    EXPECT_EQ(NC_DictFind(nullptr, "blue"), nullptr);
    EXPECT_EQ(NC_DictFind(d, nullptr), nullptr);

    // The compare function gets the stored value first and the search key second. The match found
    // also becomes d->last.
    NcDictEntry *g = NC_DictFindMatch(d, "G", [](void *v, const void *k) {
        return int(strcmp((const char *)v, (const char *)k) == 0);
    });
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->name, "green");
    EXPECT_EQ(d->last, g);

    std::string seen;
    // The walk goes in insertion order, red then blue, and stops at blue. The appended text is
    // therefore "RB" and the call gives 0.
    EXPECT_EQ(NC_DictForEach(d, stop_at_b, &seen), 0);
    EXPECT_EQ(seen, "RB");
    EXPECT_EQ(NC_DictForEach(nullptr, stop_at_b, &seen), 1);
    EXPECT_EQ(NC_DictForEach(d, nullptr, &seen), 1);

    // copy_value duplicates each string, so the copy's values are separate allocations equal in
    // content.
    NcDictionary *c = NC_DictCopy(d, copy_value, count_free, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(NC_DictCount(c), 3);
    EXPECT_NE(NC_DictFind(c, "green")->value, NC_DictFind(d, "green")->value);
    EXPECT_STREQ((char *)NC_DictFind(c, "green")->value, "G");

    int freed = 0;
    // The free function runs once per value: 3 for the copy, 3 more for the original.
    NC_DictDestroy(c, count_free, &freed);
    EXPECT_EQ(freed, 3);
    NC_DictDestroy(d, count_free, &freed);
    EXPECT_EQ(freed, 6);
    // A null dictionary has count -1, which keeps it apart from an empty one.
    EXPECT_EQ(NC_DictCount(nullptr), -1);
}

namespace {

// Values of the hashed-search tests: a key of two numbers.
struct Pair {
    int a, b;
};
int same_pair(void *v, const void *k)
{
    auto *x = static_cast<const Pair *>(v), *y = static_cast<const Pair *>(k);
    return x->a == y->a && x->b == y->b;
}
// Packs a into the high 32 bits and b into the low 32, for example {1, 2} gives
// 0x0000000100000002. Distinct pairs therefore never share a hash.
uint64_t pair_hash(const Pair &p) { return uint64_t(uint32_t(p.a)) << 32 | uint32_t(p.b); }
// Same hash computed from a stored value, so the index can be built from the entries.
uint64_t value_pair_hash(const void *v) { return pair_hash(*static_cast<const Pair *>(v)); }

} // namespace

TEST(NcDictionary, LargeDictionariesAnswerAsAWalk)
{
    // past the size where searches go through hashes: the same entries as a walk
    // from the head, also after entries are added, renamed or their values change
    const int n = 3000;
    // The vector is sized once and never grows. The dictionary holds pointers into it, and a
    // reallocation would leave them dangling.
    std::vector<Pair> values(n);
    NcDictionary *d = NC_DictCreate();
    for (int i = 0; i < n; i++) {
        // Pairs repeat every 700 indexes, the least common multiple of 100 and 7, so hashed and
        // walked searches must both return the earliest entry with a key.
        values[size_t(i)] = Pair{i % 100, i % 7};   // keys repeat: the first in order wins
        ASSERT_NE(NC_DictAdd(d, ("n" + std::to_string(i)).c_str(), &values[size_t(i)]), nullptr);
        if (i == n / 2) {   // searches from here on build the indexes, adds follow them
            ASSERT_NE(NC_DictFind(d, "n0"), nullptr);
            Pair k{0, 0};
            ASSERT_NE(NC_DictFindHashed(d, &k, pair_hash(k), same_pair, value_pair_hash),
                      nullptr);
        }
    }
    // Stepping by 37 samples entries both before and after the index was built at i = 1500.
    for (int i = 0; i < n; i += 37) {
        std::string name = "n" + std::to_string(i);
        NcDictEntry *e = NC_DictFind(d, name.c_str());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->value, &values[size_t(i)]);
        // A successful find leaves cursor 0 of the entry list and d->last on the entry, both for
        // name lookups and hashed lookups.
        EXPECT_EQ(NC_CListItem(d->entries, 0), e);   // cursor 0 on the entry found
        EXPECT_EQ(d->last, e);
    }
    EXPECT_EQ(NC_DictFind(d, "n3000"), nullptr);
    EXPECT_EQ(NC_DictAdd(d, "n2999", nullptr), nullptr);   // still refused

    auto hashed = [&](Pair k) {
        return NC_DictFindHashed(d, &k, pair_hash(k), same_pair, value_pair_hash);
    };
    auto walked = [&](Pair k) { return NC_DictFindMatch(d, &k, same_pair); };
    // Clearing d->last before each search makes the walk start from the head. {100, 0} never
    // occurs, since a is below 100, and must give null both ways.
    for (Pair k : {Pair{5, 5}, Pair{99, 1}, Pair{3, 4}, Pair{1, 0}, Pair{100, 0}}) {
        SCOPED_TRACE(std::to_string(k.a) + "," + std::to_string(k.b));
        d->last = nullptr;
        NcDictEntry *w = walked(k);
        d->last = nullptr;
        EXPECT_EQ(hashed(k), w);
    }
    // the last entry found is tried first, as the walk does
    d->last = NC_DictFind(d, "n2105");   // values {5, 5}, not the first of them
    EXPECT_EQ(hashed(Pair{5, 5}), d->last);

    // a value whose key changed is found by its new key
    values[2999] = Pair{500, 500};
    // The value was changed in place. This call must come before the next hashed search, so the
    // index sees the new key.
    NC_DictValueChanged(d);
    d->last = nullptr;
    ASSERT_NE(hashed(Pair{500, 500}), nullptr);
    EXPECT_EQ(hashed(Pair{500, 500})->value, &values[2999]);

    // a renamed entry is found by its new name only
    NcDictEntry *e = NC_DictFind(d, "n17");
    // The entry keeps its identity under a new name. The old name must no longer find it.
    ASSERT_EQ(NC_DictRename(d, e, "renamed"), 0);
    EXPECT_EQ(NC_DictFind(d, "renamed"), e);
    EXPECT_EQ(NC_DictFind(d, "n17"), nullptr);
    NC_DictDestroy(d, nullptr, nullptr);
}

TEST(NcDictionary, FindMatchWithoutFunctionComparesValues)
{
    NcDictionary *d = NC_DictCreate();
    NC_DictAdd(d, "a", &tags[0]);
    NC_DictAdd(d, "b", &tags[1]);
    // With no compare function values are matched by pointer. &tags[5] is not stored, so that
    // search gives null.
    NcDictEntry *e = NC_DictFindMatch(d, &tags[1], nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->name, "b");
    EXPECT_EQ(NC_DictFindMatch(d, &tags[5], nullptr), nullptr);
    NC_DictDestroy(d, nullptr, nullptr);
}

class NgListTest : public ::testing::Test {
protected:
    // The lists are global, so each test clears them all to start from none.
    void TearDown() override { NG_ListFreeAll(); }
};

static std::vector<std::string> strings_of(char **a)
{
    std::vector<std::string> v;
    // Reads a null-terminated array of strings, and accepts a null array.
    for (; a && *a; a++)
        v.push_back(*a);
    return v;
}

TEST_F(NgListTest, NamesElementsAndCounts)
{
    char **a = nullptr;
    // Asking for names before any list exists gives 1.
    EXPECT_EQ(NG_ListNames(&a), 1);                      // before any list
    EXPECT_EQ(NG_ListCreate(""), 1);
    EXPECT_EQ(NG_ListCreate(nullptr), 1);
    ASSERT_EQ(NG_ListCreate("one"), 0);
    ASSERT_EQ(NG_ListCreate("two"), 0);
    ASSERT_EQ(NG_ListCreate("three"), 0);
    EXPECT_EQ(NG_ListChangeElement("two", "x", 0), 0);
    EXPECT_EQ(NG_ListChangeElement("two", "y", 0), 0);
    // The third argument 0 adds an element. Adding one already present leaves the list as it was
    // and still returns 0.
    EXPECT_EQ(NG_ListChangeElement("two", "x", 0), 0);   // duplicate: unchanged
    EXPECT_EQ(NG_ListChangeElement("missing", "x", 0), 1);
    EXPECT_EQ(NG_ListChangeElement("two", "", 0), 1);
    int n = -1;
    EXPECT_EQ(NG_ListCount("two", &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(NG_ListCount("missing", &n), 1);
    // A missing list gives 1 and still sets the count to 0.
    EXPECT_EQ(n, 0);

    ASSERT_EQ(NG_ListElements("two", &a), 0);
    EXPECT_EQ(strings_of(a), (std::vector<std::string>{"x", "y"}));
    // Frees the array and sets the caller's pointer to null. A null address gives 1.
    EXPECT_EQ(NG_ListFreeElements(&a), 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(NG_ListFreeElements(nullptr), 1);

    // Creating an existing list empties it and keeps its place.
    ASSERT_EQ(NG_ListCreate("two"), 0);
    EXPECT_EQ(NG_ListCount("two", &n), 0);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(NG_ListNames(&a), 0);
    EXPECT_EQ(strings_of(a), (std::vector<std::string>{"one", "two", "three"}));
    NG_ListFreeElements(&a);

    EXPECT_EQ(NG_ListDelete("two"), 0);
    EXPECT_EQ(NG_ListDelete("two"), 1);
    EXPECT_EQ(NG_ListDelete(""), 1);
    ASSERT_EQ(NG_ListNames(&a), 0);
    EXPECT_EQ(strings_of(a), (std::vector<std::string>{"one", "three"}));
    NG_ListFreeElements(&a);
}

TEST_F(NgListTest, RemoveElement)
{
    ASSERT_EQ(NG_ListCreate("l"), 0);
    for (const char *s : {"a", "b", "c"})
        NG_ListChangeElement("l", s, 0);
    // The third argument 1 removes an element. Removing one that is absent also returns 0.
    EXPECT_EQ(NG_ListChangeElement("l", "b", 1), 0);
    EXPECT_EQ(NG_ListChangeElement("l", "zz", 1), 0);    // absent: nothing to do
    char **a = nullptr;
    ASSERT_EQ(NG_ListElements("l", &a), 0);
    EXPECT_EQ(strings_of(a), (std::vector<std::string>{"a", "c"}));
    NG_ListFreeElements(&a);
}

TEST(BlockPool, ChunksComeAndGo)
{
    BlockPool *pool = nullptr;
    // Chunks hold 2 blocks here. The block size is rounded up to a multiple of 8, so a request for
    // 10 gives at least 16.
    ASSERT_EQ(POOL_Create(&pool, 2, 10), 0);
    EXPECT_EQ(pool->block_size % 8, 0u);
    EXPECT_GE(pool->block_size, 10u);
    EXPECT_EQ(pool->chunk_count, 0);

    void *a, *b, *c;
    ASSERT_EQ(POOL_AllocZero(pool, &a), 0);
    ASSERT_EQ(POOL_Alloc(pool, &b), 0);
    EXPECT_EQ(pool->chunk_count, 1);
    memset(a, 0xAB, 10);
    // The first chunk's two blocks are taken, so the third allocation opens a second chunk. Its
    // block is still 8-byte aligned.
    ASSERT_EQ(POOL_Alloc(pool, &c), 0);
    EXPECT_EQ(pool->chunk_count, 2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 8, 0u);

    // A chunk whose blocks are all back is released, except the last remaining chunk, which is
    // kept for reuse.
    POOL_Free(pool, c);                       // second chunk all free: freed
    EXPECT_EQ(pool->chunk_count, 1);
    POOL_Free(pool, a);
    POOL_Free(pool, b);                       // the only chunk is kept
    EXPECT_EQ(pool->chunk_count, 1);
    // A second free of the same block and a null free are both ignored.
    POOL_Free(pool, b);                       // twice: ignored
    POOL_Free(pool, nullptr);

    // AllocZero clears the reused block, including the 0xAB written into it before it was freed.
    ASSERT_EQ(POOL_AllocZero(pool, &a), 0);   // reuses the freed block, cleared
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(((unsigned char *)a)[i], 0);
    POOL_Destroy(pool);                       // with a block still out

    // A chunk size of 0 is refused: the call returns 1 and leaves the pool pointer null.
    EXPECT_EQ(POOL_Create(&pool, 0, 8), 1);
    EXPECT_EQ(pool, nullptr);
    // A null pool gives 1 and sets the out pointer to null.
    EXPECT_EQ(POOL_Alloc(nullptr, &a), 1);
    EXPECT_EQ(a, nullptr);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(BlockPool, ReadsPastABlockOrAfterItWentBackAreCaught)
{
    // records are allocated as long as their kind needs: a read past one must not pass unseen
    BlockPool *pool = nullptr;
    // Blocks of 24 bytes each carry an 8-byte header word in front, so the next block's data
    // starts 32 bytes on.
    ASSERT_EQ(POOL_Create(&pool, 4, 24), 0);
    void *a, *b;
    ASSERT_EQ(POOL_AllocZero(pool, &a), 0);
    ASSERT_EQ(POOL_AllocZero(pool, &b), 0);
    volatile unsigned char *pa = static_cast<unsigned char *>(a);
    EXPECT_DEATH(pa[24], "use-after-poison");          // the next block's header word
    // 24 + 8 + 24 + 8 = 64 is the data start of the third block, which no allocation has handed
    // out yet.
    EXPECT_DEATH(pa[24 + 8 + 24 + 8], "use-after-poison");   // a block never handed out
    POOL_Free(pool, b);
    volatile unsigned char *pb = static_cast<unsigned char *>(b);
    EXPECT_DEATH(pb[0], "use-after-poison");            // given back
    ASSERT_EQ(POOL_Alloc(pool, &b), 0);
    pb[0] = 1;                                          // handed out again: usable
    POOL_Destroy(pool);
}
#endif

static void on_release(void *d1, void *d2)
{
    ++*(int *)d1;
    // d2 is the address of the handle variable. The callback frees that handle once its count
    // reaches 0.
    REFPOOL_FreeHandle((RefHandle *)*(RefHandle **)d2);
}

TEST(BlockPool, BlocksComeInAddressOrderGivenBackOnesFirst)
{
    // a chunk hands out its blocks in address order; a block given back is the
    // next one taken; cleared blocks read zero whether new or reused
    BlockPool *pool = nullptr;
    ASSERT_EQ(POOL_Create(&pool, 4, 16), 0);
    void *a, *b, *c, *d, *x;
    ASSERT_EQ(POOL_AllocZero(pool, &a), 0);
    ASSERT_EQ(POOL_AllocZero(pool, &b), 0);
    ASSERT_EQ(POOL_Alloc(pool, &c), 0);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // Equal distances show blocks are laid out at a fixed stride in address order.
    EXPECT_EQ((char *)c - (char *)b, (char *)b - (char *)a);
    memset(b, 0x5A, 16);
    POOL_Free(pool, b);
    ASSERT_EQ(POOL_AllocZero(pool, &x), 0);
    // The freed block is the next one handed out, ahead of never-used blocks.
    EXPECT_EQ(x, b);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(((unsigned char *)x)[i], 0);
    ASSERT_EQ(POOL_AllocZero(pool, &d), 0);
    EXPECT_EQ((char *)d - (char *)c, (char *)b - (char *)a);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(((unsigned char *)d)[i], 0);
    POOL_Free(pool, a);
    POOL_Free(pool, d);
    ASSERT_EQ(POOL_Alloc(pool, &x), 0);
    // Frees are taken back last-in first-out: d was freed after a, so d comes back first.
    EXPECT_EQ(x, d);
    ASSERT_EQ(POOL_Alloc(pool, &x), 0);
    EXPECT_EQ(x, a);
    EXPECT_EQ(pool->chunk_count, 1);
    POOL_Destroy(pool);
}

TEST(RefHandlePool, CountsAndChunkReturn)
{
    RefHandlePool *pool = nullptr;
    // A chunk size of 0 selects 50 slots per chunk, and one chunk is made at once.
    ASSERT_EQ(REFPOOL_Create(&pool, 0), 0);
    EXPECT_EQ(pool->slots_per_chunk, 50);
    EXPECT_EQ(pool->chunk_count, 1);

    int released = 0;
    RefHandle *h = nullptr;
    // Passes &h both as the callback's second datum and as the output, so on_release frees the
    // handle itself.
    ASSERT_EQ(REFPOOL_NewHandle(pool, on_release, &released, &h, &h), 0);
    EXPECT_EQ(REFPOOL_RefCount(h), 0);
    EXPECT_EQ(REFPOOL_AddRef(h), 1);
    EXPECT_EQ(REFPOOL_AddRef(h), 2);
    EXPECT_EQ(REFPOOL_Release(h), 1);
    EXPECT_EQ(released, 0);
    // Release at count 0 runs the callback. That frees the slot, and since its chunk had nothing
    // else out the pool drops to 0 chunks.
    EXPECT_EQ(REFPOOL_Release(h), 0);         // last hold: the callback frees the slot
    EXPECT_EQ(released, 1);
    EXPECT_EQ(pool->chunk_count, 0);          // its chunk had nothing else out

    // 50 handles fill a chunk; when all return it is freed and the next starts anew.
    RefHandle *hs[51];
    for (int i = 0; i < 50; i++)
        ASSERT_EQ(REFPOOL_NewHandle(pool, nullptr, nullptr, nullptr, &hs[i]), 0);
    EXPECT_EQ(pool->chunk_count, 1);
    // The 51st handle does not fit in a 50-slot chunk and opens a second one.
    ASSERT_EQ(REFPOOL_NewHandle(pool, nullptr, nullptr, nullptr, &hs[50]), 0);
    EXPECT_EQ(pool->chunk_count, 2);
    for (int i = 0; i < 50; i++)
        REFPOOL_FreeHandle(hs[i]);
    // Freeing all 50 handles of the first chunk releases it, leaving the chunk that holds hs[50].
    EXPECT_EQ(pool->chunk_count, 1);
    REFPOOL_FreeHandle(nullptr);
    REFPOOL_Destroy(pool);                    // hs[50] still out
}
