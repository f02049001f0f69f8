// Process-wide named string lists of the command language: one list of
// {name, strings} elements, created by the first NG_ListCreate. Strings added
// through NG_ListChangeElement are unique within a list (exact comparison).
#include "nc_containers.h"
#include "nc_strings.h"

#include <cstdlib>
#include <cstring>

// Keeps named string lists in one container, made by the first create, whose items are NgList
// records that each own a heap name and a list of heap string copies. Every lookup goes through
// NG_ListFind, which walks cursor 0; NG_ListDelete relies on that cursor staying on the match. The
// element and name arrays handed out hold the stored pointers, so they stay valid only until the
// lists change.
static NcCList *ng_lists;    // items are NgList*; null before the first create

static bool bad_name(const char *name)
{
    // Every operation that takes a name gets this test through NG_ListFind, so null and empty
    // names are always rejected.
    return !name || !*name;
}

NgList *NG_ListFind(const char *name)
{
    if (bad_name(name) || !ng_lists || !ng_lists->head)
        return nullptr;
    // Walk with cursor 0 so that delete finds the element where the search stopped.
    int r = NC_CListSeek(ng_lists, NC_CLIST_HEAD, 0);
    for (;;) {
        NgList *l = (NgList *)NC_CListItem(ng_lists, 0);
        if (l && strcmp(l->name, name) == 0)
            return l;
        r = NC_CListSeek(ng_lists, NC_CLIST_NEXT, 0);
        // The walk stops, answering null, once seeking onward answers 0.
        if (r == 0)
            return nullptr;
    }
}

static void empty_strings(NcCList *strings)
{
    // Removes backwards from the tail, freeing each string copy, until the list is empty; the list
    // itself stays for reuse.
    NC_CListSeek(strings, NC_CLIST_TAIL, 0);
    while (strings->head)
        free(NC_CListRemove(strings, NC_CLIST_PREV, 0));
}

int NG_ListCreate(const char *name)
{
    if (bad_name(name))
        return 1;
    // Creating a name that already exists empties its strings and succeeds, so the same name never
    // gets a second list.
    if (NgList *l = NG_ListFind(name)) {
        empty_strings(l->strings);
        return 0;
    }
    bool made_lists = false;
    if (!ng_lists) {
        ng_lists = NC_CListCreate();
        if (!ng_lists)
            return 1;
        // Remembered so a failure below destroys only a container this call made, leaving ng_lists
        // null as before.
        made_lists = true;
    }
    NgList *l = (NgList *)calloc(1, sizeof(NgList));
    if (l) {
        l->name = NC_StrDup(name);
        l->strings = NC_CListCreate();
    }
    // The comma expression seeks the tail and then inserts after it, which appends; any failure
    // unwinds what this call allocated.
    if (!l || !l->name || !l->strings ||
        (NC_CListSeek(ng_lists, NC_CLIST_TAIL, 0),
         NC_CListInsert(ng_lists, NC_CLIST_NEXT, 0, l) != 0)) {
        if (l) {
            free(l->name);
            if (l->strings)
                NC_CListDestroy(&l->strings);
            free(l);
        }
        if (made_lists)
            NC_CListDestroy(&ng_lists);
        return 1;
    }
    return 0;
}

static void free_list(NgList *l)
{
    NC_CListDestroy(&l->strings);
    free(l->name);
    free(l);
}

int NG_ListDelete(const char *name)
{
    NgList *l = NG_ListFind(name);
    if (!l)
        return 1;
    NC_CListRemove(ng_lists, NC_CLIST_NEXT, 0);   // NG_ListFind left cursor 0 on it
    free_list(l);
    return 0;
}

int NG_ListChangeElement(const char *list_name, const char *string, int remove)
{
    if (bad_name(list_name) || bad_name(string))
        return 1;
    NgList *l = NG_ListFind(list_name);
    if (!l)
        return 1;
    NcCList *s = l->strings;
    NcCListNode *match = nullptr;
    // Linear scan of the circular string list from head until it wraps back to head; the
    // comparison is exact.
    if (s->head) {
        NcCListNode *n = s->head;
        do {
            if (strcmp((const char *)n->item, string) == 0) {
                match = n;
                break;
            }
            n = n->next;
        } while (n != s->head);
    }
    if (!remove) {
        // Adding a string already present succeeds without adding it, which keeps strings unique.
        if (match)
            return 0;
        char *copy = NC_StrDup(string);
        if (!copy)
            return 1;
        NC_CListSeek(s, NC_CLIST_TAIL, 0);
        if (NC_CListInsert(s, NC_CLIST_NEXT, 0, copy) != 0) {
            free(copy);
            return 1;
        }
        return 0;
    }
    if (match) {
        s->cursor[0] = match;
        s->cursor[1] = match;
        // The match is removed through cursor 1 and its copy freed; removing a string that is
        // absent still answers 0.
        free(NC_CListRemove(s, NC_CLIST_NEXT, 1));
    }
    return 0;
}

// A null-terminated heap array of the list's items (not copies).
static int items_array(NcCList *list, char ***out)
{
    // With count 3 the array gets four slots, and calloc leaves the fourth null; a null list
    // yields only the terminator.
    int n = list ? list->count : 0;
    char **a = (char **)calloc((size_t)n + 1, sizeof(char *));
    if (!a)
        return 1;
    if (n) {
        NcCListNode *node = list->head;
        for (int i = 0; i < n; i++, node = node->next)
            a[i] = (char *)node->item;
    }
    *out = a;
    return 0;
}

int NG_ListElements(const char *name, char ***out)
{
    if (!out)
        return 1;
    *out = nullptr;
    NgList *l = NG_ListFind(name);
    if (!l)
        return 1;
    return items_array(l->strings, out);
}

int NG_ListNames(char ***out)
{
    if (!out)
        return 1;
    *out = nullptr;
    // Fails until the first NG_ListCreate has made the container.
    if (!ng_lists)
        return 1;
    int n = ng_lists->count;
    char **a = (char **)calloc((size_t)n + 1, sizeof(char *));
    if (!a)
        return 1;
    NcCListNode *node = ng_lists->head;
    for (int i = 0; i < n; i++, node = node->next)
        a[i] = ((NgList *)node->item)->name;
    *out = a;
    return 0;
}

int NG_ListCount(const char *name, int *count)
{
    if (!count)
        return 1;
    *count = 0;
    NgList *l = NG_ListFind(name);
    if (!l)
        return 1;
    *count = l->strings->count;
    return 0;
}

int NG_ListFreeElements(char ***array)
{
    if (!array)
        return 1;
    // Frees only the array; the strings it points to stay with the lists.
    free(*array);
    *array = nullptr;
    return 0;
}

static void free_list_item(void *item, void *)
{
    free_list((NgList *)item);
}

void NG_ListFreeAll()
{
    if (ng_lists)
        NC_CListDestroyWith(&ng_lists, free_list_item, nullptr);
}
