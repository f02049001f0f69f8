// The model context: start-up and shut-down order, the last error, and the
// operations that work on a handle of any kind (kind, name, parent, owners,
// children, reference holds, enumeration texts). One static record; the
// context pointer is null while no context exists.
#include "ni_int.h"
#include "ni_draw.h"

#include <cstdio>
#include <cstring>

static NiContext ni_context_record;
NiContext *ni_ctx = nullptr;

// Every failing path returns this 1, so callers write return ni_fail(code) and record the error in
// the same step. With no context the code is dropped, but 1 is still returned.
int ni_fail(uint32_t code)
{
    if (ni_ctx)
        ni_ctx->last_error = code;
    return 1;
}

// Called at the top of public calls so that a success leaves NI_OK rather than the error of an
// earlier call.
void ni_ok()
{
    if (ni_ctx)
        ni_ctx->last_error = NI_OK;
}

void NI_SetError(uint32_t code)
{
    if (ni_ctx)
        ni_ctx->last_error = code;
}

// With no context the answer is NI_OK, never a stale code.
uint32_t NI_GetError()
{
    return ni_ctx ? ni_ctx->last_error : NI_OK;
}

// ---- Start-up and shut-down ------------------------------------------------------------------

static void teardown()
{
    // The context pointer is used without a null check, so callers reach this only while a context
    // exists.
    NiContext *c = ni_ctx;
    // The model tree is freed first, before the pools its records were taken from are destroyed.
    ni_free_model_tree(c);               // profile sheets, windows, default sheet
    if (c->fonts) {
        FNT_FreeCatalog();
        c->fonts = nullptr;
    }
    REFPOOL_Destroy(c->refpool);
    POOL_Destroy(c->objpool);
    for (BlockPool *p : c->kind_pools)
        POOL_Destroy(p);
    POOL_Destroy(c->hotspot_pool);
    free(c->select_color_name);
    *c = NiContext{};
    // The record goes back to its defaults and the pointer is cleared, so every accessor in this
    // file then answers as if no context existed.
    ni_ctx = nullptr;
}

int NI_Term()
{
    // Drawing state is reset even when no context exists, and a call with no context also returns
    // 0.
    ni_draw_reset();
    if (!ni_ctx)
        return 0;
    teardown();
    return 0;
}

int NI_Init(int mode, int load_startup)
{
    // An existing context is torn down and the call fails with 1 without building a new one. A
    // following NI_Init then starts from nothing.
    if (ni_ctx) {
        teardown();
        return 1;
    }
    ni_context_record = NiContext{};
    ni_ctx = &ni_context_record;
    NiContext *c = ni_ctx;

    // graphic objects are many and hotspots few: each pool's blocks fit its records
    if (POOL_Create(&c->objpool, NI_POOL_CHUNK, sizeof(NiObject)) != 0 ||
        POOL_Create(&c->hotspot_pool, NI_POOL_HOTSPOT_CHUNK, sizeof(NiHotspot)) != 0 ||
        REFPOOL_Create(&c->refpool, NI_POOL_CHUNK) != 0) {
        teardown();
        return 1;
    }
    // Only graphic kinds get a pool, each sized by that kind's record. Any failure undoes
    // everything built so far.
    for (uint32_t k = 0; k < NI_KIND_COUNT; k++)
        if (NI_IsGraphicKind(k) &&
            POOL_Create(&c->kind_pools[k], NI_POOL_CHUNK, NI_ObjectRecordSize(k)) != 0) {
            teardown();
            return 1;
        }
    c->windows = NiList<NiWindow>{};
    // Without a font catalogue texts fall back to no font; the model still works.
    c->fonts = FNT_BuildCatalog(mode == NI_MODE_SYSTEM_FONTS ? 1 : 0);

    // If this fails but a default sheet is still present, the context is kept and 1 is returned.
    // With no default sheet the context is torn down.
    if (ni_init_default_sheet(c, load_startup) != 0) {
        if (!c->default_sheet) {
            teardown();
            return 1;
        }
        return 1;                        // context stays, without built-in patterns
    }

    c->profile_sheet = nullptr;
    c->last_error = NI_OK;
    c->object_hook = nullptr;
    // The select-colour mode uses one selection-display flags value and names yellow as the select
    // colour. Every other mode uses the other value and sets no colour.
    if (mode == NI_MODE_SELECT_COLOR) {
        c->selection_display = 0x80;
        NI_SetSelectColor(nullptr, "yellow");
    } else {
        c->selection_display = 0x800;
    }
    return 0;
}

// ---- Context fields --------------------------------------------------------------------------

int NI_GetDefaultProfileSheet(NiSheet **sheet)
{
    // Reports 0 even without a context, with a null sheet.
    if (sheet)
        *sheet = ni_ctx ? ni_ctx->profile_sheet : nullptr;
    return 0;
}

// The setters in this group store a value only while a context exists and return 0 either way. The
// matching getters answer 0 when there is no context.
int NI_SetScaleMode(uint32_t mode)
{
    if (ni_ctx)
        ni_ctx->scale_mode = mode;
    return 0;
}

uint32_t NI_GetScaleMode()
{
    return ni_ctx ? ni_ctx->scale_mode : 0;
}

int NI_SetCatLineStyles(uint32_t flag)
{
    if (ni_ctx)
        ni_ctx->cat_line_styles = flag;
    return 0;
}

uint32_t NI_GetCatLineStyles()
{
    return ni_ctx ? ni_ctx->cat_line_styles : 0;
}

int NI_SetSelectionDisplay(uint32_t flags)
{
    if (ni_ctx)
        ni_ctx->selection_display = flags;
    return 0;
}

uint32_t NI_GetSelectionDisplay()
{
    return ni_ctx ? ni_ctx->selection_display : 0;
}

// A null hook is stored as given.
void NI_SetObjectHook(void (*hook)(uintptr_t client))
{
    if (ni_ctx)
        ni_ctx->object_hook = hook;
}

// ---- Handles -------------------------------------------------------------------------------

int NI_GetKind(NI_Handle h, uint32_t *kind)
{
    // The output is cleared first, so a failure with a valid pointer leaves 0.
    if (kind)
        *kind = 0;
    if (!h || !kind)
        return 1;
    *kind = ni_kind(h);
    return 0;
}

static NiObject *as_object(NI_Handle h)
{
    return (NiObject *)h;
}

// The name a handle carries, borrowed; *known false for kinds without a name.
static const char *handle_name(NI_Handle h, bool *known, char **wide_copy)
{
    *known = true;
    *wide_copy = nullptr;
    // Windows, sheets, links, views, groups and extensions lend a stored name. Hotspots keep a
    // wide name, which is narrowed into a fresh heap copy. Other graphic kinds lend the object's
    // own name.
    switch (ni_kind(h)) {
    case NI_KIND_WINDOW:    return ((NiWindow *)h)->props.name;
    case NI_KIND_SHEET:     return ((NiSheet *)h)->props.name;
    case NI_KIND_HOTSPOT: {
        const char16_t *w = ((NiHotspot *)h)->props.name;
        // A failed narrowing marks the name as unknown, which NI_GetName reports as out of memory.
        // A hotspot without a name returns null with known still true.
        if (w && !NC_WideToNarrow(wide_copy, w))
            *known = false;
        return *wide_copy;
    }
    case NI_KIND_LINK:      return ((NiLink *)h)->name;
    case NI_KIND_VIEW:      return ((NiView *)h)->name;
    case NI_KIND_GROUP:     return ((NiGroup *)h)->props.id;
    case NI_KIND_EXTENSION: return ((NiExtension *)h)->value.name;
    default:
        if (NI_IsGraphicKind(ni_kind(h)))
            return as_object(h)->name;
        *known = false;
        return nullptr;
    }
}

int NI_GetName(NI_Handle h, char **name)
{
    ni_ok();
    if (name)
        *name = nullptr;
    if (!name)
        return ni_fail(NI_E_NULL_ARG);
    if (!h)
        return ni_fail(NI_E_BAD_HANDLE);
    bool known;
    char *wide_copy;
    const char *n = handle_name(h, &known, &wide_copy);
    // For a hotspot, unknown can only come from the failed narrowing, hence the memory error. For
    // other kinds it means the kind carries no name.
    if (!known) {
        bool hotspot = ni_kind(h) == NI_KIND_HOTSPOT;
        return ni_fail(hotspot ? NI_E_NO_MEMORY : NI_E_BAD_HANDLE);
    }
    // The narrowed hotspot name is already a heap copy, so it is handed over without a second
    // copy.
    if (wide_copy) {
        *name = wide_copy;
        return 0;
    }
    // A kind that has names but this handle has none succeeds with a null name.
    if (!n)
        return 0;
    if (!(*name = NC_StrDup(n)))
        return ni_fail(NI_E_NO_MEMORY);
    return 0;
}

int NI_GetParent(NI_Handle h, NI_Handle *parent)
{
    if (parent)
        *parent = nullptr;
    if (!h || !parent)
        return 1;
    switch (ni_kind(h)) {
    // Windows sit at the top and succeed with a null parent. Kinds not listed here fail with 1.
    case NI_KIND_WINDOW: return 0;
    case NI_KIND_SHEET:  *parent = ((NiSheet *)h)->window; return 0;
    case NI_KIND_GROUP:  *parent = ((NiGroup *)h)->sheet; return 0;
    default:
        if (NI_IsGraphicKind(ni_kind(h))) {
            *parent = as_object(h)->owner;
            return 0;
        }
        return 1;
    }
}

// Resolves the sheet a handle lives in. Hotspots go through their object's owner, links through
// their hotspot, groups directly, and graphic objects through an owner that is a sheet or a group.
// Any other owner yields null.
NiSheet *ni_owner_sheet(NI_Handle h)
{
    if (!h)
        return nullptr;
    uint32_t k = ni_kind(h);
    switch (k) {
    case NI_KIND_SHEET:   return (NiSheet *)h;
    case NI_KIND_HOTSPOT: return (NiSheet *)((NiHotspot *)h)->obj.owner;
    case NI_KIND_LINK: {
        NiHotspot *hs = ((NiLink *)h)->hotspot;
        return hs ? (NiSheet *)hs->obj.owner : nullptr;
    }
    case NI_KIND_GROUP:   return ((NiGroup *)h)->sheet;
    default:
        if (NI_IsGraphicKind(k)) {
            void *o = as_object(h)->owner;
            if (!o)
                return nullptr;
            if (ni_kind(o) == NI_KIND_SHEET)
                return (NiSheet *)o;
            if (ni_kind(o) == NI_KIND_GROUP)
                return ((NiGroup *)o)->sheet;
        }
        return nullptr;
    }
}

int NI_GetOwnerWindow(NI_Handle h, NiWindow **window)
{
    if (window)
        *window = nullptr;
    if (!h || !window)
        return 1;
    // Views carry their window directly. Every other kind goes through its owning sheet, and a
    // handle without one still succeeds with a null window.
    if (ni_kind(h) == NI_KIND_VIEW) {
        *window = ((NiView *)h)->window;
        return 0;
    }
    NiSheet *s = ni_owner_sheet(h);
    *window = s ? s->window : nullptr;
    return 0;
}

int NI_GetOwnerSheet(NI_Handle h, NiSheet **sheet)
{
    ni_ok();
    if (sheet)
        *sheet = nullptr;
    if (!sheet)
        return ni_fail(NI_E_NULL_ARG);
    NiSheet *s = ni_owner_sheet(h);
    if (!s)
        return ni_fail(NI_E_BAD_HANDLE);
    *sheet = s;
    return 0;
}

int NI_GetChildren(NI_Handle h, NI_Handle **array, int *count)
{
    ni_ok();
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!array || !count)
        return ni_fail(NI_E_NULL_ARG);
    if (!ni_ctx)
        return ni_fail(NI_E_BAD_HANDLE);
    bool ok;
    // A null handle lists the context's windows.
    if (!h) {
        ok = ni_list_array(ni_ctx->windows, array, count);
    } else if (ni_kind(h) == NI_KIND_WINDOW) {
        ok = ni_list_array(((NiWindow *)h)->sheets, array, count);
    } else if (ni_kind(h) == NI_KIND_SHEET) {
        NiSheet *s = (NiSheet *)h;
        // Hotspots are left out, so the array is sized for the other objects and the copy loop
        // stops at that size. Example: 5 objects of which 2 are hotspots give an array of 3 and a
        // count of 3.
        int n = s->objects.count - s->hotspots.count;
        // A sheet with no such objects succeeds with a null array and a count of 0.
        if (n <= 0)
            return 0;
        NI_Handle *a = (NI_Handle *)calloc((size_t)n, sizeof(NI_Handle));
        if (!a)
            return ni_fail(NI_E_NO_MEMORY);
        int i = 0;
        for (NiObject *o = s->objects.first; o && i < n; o = o->next)
            if (o->kind != NI_KIND_HOTSPOT)
                a[i++] = o;
        *array = a;
        *count = i;
        return 0;
    } else {
        return ni_fail(NI_E_BAD_HANDLE);
    }
    // For the window and sheet lists, a failed array build is reported as out of memory.
    return ok ? 0 : ni_fail(NI_E_NO_MEMORY);
}

int NI_GetChildCount(NI_Handle h, int *count)
{
    if (count)
        *count = 0;
    if (!h || !count)
        return 1;
    switch (ni_kind(h)) {
    case NI_KIND_WINDOW: *count = ((NiWindow *)h)->sheets.count; return 0;
    // The sheet count includes hotspots, so it can exceed the count NI_GetChildren returns for the
    // same sheet.
    case NI_KIND_SHEET:  *count = ((NiSheet *)h)->objects.count; return 0;
    case NI_KIND_GROUP:  *count = ((NiGroup *)h)->extensions.count; return 0;
    default:             return 1;
    }
}

// Adds or releases a hold on a graphic object's reference record. Non-graphic handles and objects
// without a reference are ignored, and the result is 0 in every case.
int NI_ReferenceObject(NI_Handle record, int release)
{
    if (!record || !NI_IsGraphicKind(ni_kind(record)))
        return 0;
    RefHandle *ref = as_object(record)->ref;
    if (!ref)
        return 0;
    if (release)
        REFPOOL_Release(ref);
    else
        REFPOOL_AddRef(ref);
    return 0;
}

// ---- Enumeration texts -----------------------------------------------------------------------

static const char *const text_positions[] = {
    "X, Y coordinates", "Left top", "Left middle", "Left bottom", "Middle top",
    "Middle middle", "Middle bottom", "Right top", "Right middle", "Right bottom",
};
static const char *const activations[] = {"button", "geometry"};
static const char *const sheet_types[] = {"base", "overlay", "redline", nullptr, "hotspot"};
static const char *const button_states[] = {"up", "down"};
static const char *const handle_kinds[] = {
    "window", "sheet", "hotspot", "link", "callout", nullptr, "arc", "polyline",
    "polymarker", "text", nullptr, nullptr, nullptr, "NGP", "polygon", "symbolinstance",
    "Bezier",
};

struct StringCategory {
    const char *const *texts;
    int                count;
};

// Entries are indexed by category in this order, and each count matches its array's length, so a
// value below the count never reads past the array.
static const StringCategory categories[] = {
    {text_positions, 10}, {activations, 2}, {sheet_types, 5}, {button_states, 2},
    {handle_kinds, 17},
};

int NI_GetString(int category, int value, const char **text)
{
    static const char error_text[] = "error in NI_GetString";
    // An out-of-range category gives the error text but returns 0. An in-range category with a bad
    // value returns 1.
    if (category < 0 || category > NI_STR_HANDLE_KIND) {
        if (text)
            *text = error_text;
        return 0;
    }
    const StringCategory &c = categories[category];
    // Null slots in a table count as unknown. Example: for sheet types, value 3 hits a null slot,
    // so the text is the error text and the result is 1.
    const char *t = (value >= 0 && value < c.count) ? c.texts[value] : nullptr;
    if (text)
        *text = t ? t : error_text;
    return t ? 0 : 1;
}
