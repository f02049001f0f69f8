// Records and helpers shared by the model's own files: the model context and
// the intrusive list operations every model list uses.
#pragma once

#include "ni.h"
#include "fnt_catalog.h"
#include "ni_group.h"

#include <cstdlib>

struct NiContext {
    FontCatalog     *fonts;              // borrowed from the font module, which frees it
    NiList<NiWindow> windows;            // creation order
    NiSheet         *default_sheet;      // owned; "default_properties_sheet", in no window
    NiSheet         *profile_sheet;      // owned; the loaded default profile sheet
    RefHandlePool   *refpool;            // owned; 1024 handles per chunk
    BlockPool       *objpool;            // owned; names the kind pools to object makers
    BlockPool       *kind_pools[NI_KIND_COUNT]; // owned; graphic kinds' records, each its own size
    BlockPool       *hotspot_pool;       // owned; hotspot records, larger than the others
    uint32_t         last_error;         // NiError of the last operation
    void           (*object_hook)(uintptr_t client);
    uint32_t         selection_display;  // 0x800: display 2, else 0x80: display 1, else 0
    char            *select_color_name;  // owned
    DidNamedColor   *select_color;       // cached entry, borrowed
    uint32_t         share_color_tables;
    uint32_t         cat_line_styles;
    uint32_t         scale_mode;         // 1 "abstract", 0 "metric"
    // Library sheets bound to a window but kept out of its sheet list; freed
    // with their window unless the list holds them by then.
    NiSheet        **library_sheets;     // owned array, borrowed sheets
    int32_t          library_count, library_capacity;
};

// The context while one exists, else null. Defined in ni_context.cpp only.
extern NiContext *ni_ctx;

enum { NI_POOL_CHUNK = 1024, NI_POOL_HOTSPOT_CHUNK = 64 };

// Sets the last error (when a context exists) and returns 1, the failure result.
int ni_fail(uint32_t code);
// Sets NiError 0 on entry of an operation that reports errors.
void ni_ok();

// Kind word of any handle; the caller has checked for null.
inline uint32_t ni_kind(const void *h)
{
    return *(const uint32_t *)h;
}

// The sheet a handle belongs to (owner walk), or null.
NiSheet *ni_owner_sheet(NI_Handle h);

// fn(kind record) for a graphic object's kind record (a separately allocated
// one only when present); a value-initialised result for any other object.
template <class Fn>
auto ni_visit_record(NiObject *o, Fn fn) -> decltype(fn(o->body.arc))
{
    switch (o->kind) {
    case NI_KIND_CALLOUT:    if (o->body.callout) return fn(*o->body.callout); break;
    case NI_KIND_CELLARRAY:  if (o->body.cell) return fn(*o->body.cell); break;
    case NI_KIND_POLYMARKER: if (o->body.marker) return fn(*o->body.marker); break;
    case NI_KIND_TILEARRAY:  if (o->body.tile) return fn(*o->body.tile); break;
    case NI_KIND_ARC:        return fn(o->body.arc);
    case NI_KIND_POLYLINE:   return fn(o->body.polyline);
    case NI_KIND_TEXT:       return fn(o->body.text);
    case NI_KIND_POLYGON:    return fn(o->body.polygon);
    case NI_KIND_SYMBOL:     return fn(o->body.symbol);
    case NI_KIND_BEZIER:     return fn(o->body.bezier);
    default:                 break;
    }
    return {};
}

// ---- Intrusive lists: T has fields next and prev (or the given members) ---------------

template <class T, T *T::*Next = &T::next, T *T::*Prev = &T::prev>
void ni_list_insert_after(NiList<T> &l, T *after, T *item)
{
    item->*Prev = after;
    item->*Next = after ? after->*Next : l.first;
    if (item->*Next)
        (item->*Next)->*Prev = item;
    else
        l.last = item;
    if (after)
        after->*Next = item;
    else
        l.first = item;
    l.count++;
}

template <class T, T *T::*Next = &T::next, T *T::*Prev = &T::prev>
void ni_list_append(NiList<T> &l, T *item)
{
    ni_list_insert_after<T, Next, Prev>(l, l.last, item);
}

template <class T, T *T::*Next = &T::next, T *T::*Prev = &T::prev>
void ni_list_unlink(NiList<T> &l, T *item)
{
    if (item->*Prev)
        (item->*Prev)->*Next = item->*Next;
    else
        l.first = item->*Next;
    if (item->*Next)
        (item->*Next)->*Prev = item->*Prev;
    else
        l.last = item->*Prev;
    item->*Next = item->*Prev = nullptr;
    l.count--;
}

template <class T, T *T::*Next = &T::next>
bool ni_list_contains(const NiList<T> &l, const T *item)
{
    for (T *p = l.first; p; p = p->*Next)
        if (p == item)
            return true;
    return false;
}

// A heap array of the list's records in order; null for an empty list.
// Returns false when memory runs out.
template <class T, T *T::*Next = &T::next>
bool ni_list_array(const NiList<T> &l, NI_Handle **out, int *count, bool null_terminated = false)
{
    *out = nullptr;
    *count = 0;
    if (l.count <= 0)
        return true;
    NI_Handle *a = (NI_Handle *)calloc((size_t)l.count + (null_terminated ? 1 : 0),
                                       sizeof(NI_Handle));
    if (!a)
        return false;
    int n = 0;
    for (T *p = l.first; p && n < l.count; p = p->*Next)
        a[n++] = p;
    *out = a;
    *count = n;
    return true;
}

// ---- Start-up steps kept beside the records they build -----------------------------------

// Builds the default properties sheet (with its patterns) and, when asked,
// loads the start-up picture into it. 0, or 1 (c->default_sheet says how far
// it came: null when the sheet itself could not be made).
int  ni_init_default_sheet(NiContext *c, int load_startup);
// Frees the profile sheets, every window and the default properties sheet.
void ni_free_model_tree(NiContext *c);

bool     ni_is_window(const void *h);
NiView  *ni_new_view(NiWindow *w, const char *name);
void     ni_apply_view(NiSheet *s, const NiView *v);
void     ni_remove_view(NiSheet *s, const NiView *v);
void     ni_bind_sheet_view(NiSheet *s, NiWindow *w, NiView *v);
void     ni_free_default_profile();
// Frees the unlisted library sheets bound to w (null: all of them and the array).
void     ni_free_library_sheets(NiWindow *w);
void     ni_default_line(QlLineProps *p, NiColorTable *t);
void     ni_default_fill(QlFillProps *p, NiColorTable *t);
int      ni_default_text(QlTextProps *p, NiColorTable *t);
// Defines *c in the sheet's colour table and stores the entry (null when that fails).
void     ni_define_block_color(NiSheet *s, DidNamedColor **c);
void     ni_register_object_colors(NiSheet *s, NiObject *o);
void     ni_free_sheet_objects(NiSheet *s);
void     ni_free_group_props(NiGroupProps *p);
void     ni_free_hotspot_props(NiHotspotProps *p);
void    *ni_body_record(uint32_t kind, NiObjectBody *body);
QlBox   *ni_object_box(NiObject *o);
// The list an object belongs to by its owner: a group's own objects, a
// hotspot's members or the sheet's objects; null without an owner.
NiList<NiObject> *ni_owner_list(NiObject *o);
int      ni_object_extent(NiObject *o, QlBox *box);        // the stored box; 1 when none
int      ni_compute_object_box(NiObject *o, float scale);  // recompute by kind

// Built-in fill patterns (tests read the table).
enum { NI_BUILTIN_PATTERNS = 20 };
struct NiBuiltinPattern {
    const char *name;
    int         width, height;
    uint32_t    rows[32];
};
const NiBuiltinPattern *ni_builtin_pattern(int i);
// An 8-bit indexed image over pixels (taken over) with a copy of cmap. 0, or 1.
int ni_indexed_image(int width, int height, uint8_t *pixels, ImgColormap *cmap, ImgImage **out);

// ---- Named colour and pattern tables of the drawing layer ----------------------------------
typedef NcDictionary DidNamedTable;
DidNamedTable *DID_CreateColorTable();
int  DID_FreeColorTable(DidNamedTable *table);
int  DID_AddNamedColor(DidNamedTable *table, int red, int green, int blue, const char *name,
                       DidNamedColor **out);
int  DID_FindColorByName(DidNamedTable *table, const char *name, DidNamedColor **out);
int  DID_FindColorByValue(DidNamedTable *table, int red, int green, int blue, DidNamedColor **out);
int  DID_ColorNameOfValue(DidNamedTable *table, const int32_t rgb[3], char **out);
int  DID_NamedEntryValues(DidNamedTable *table, DidNamedColor *value, int32_t **out);
int  DID_ColorValuesByName(DidNamedTable *table, const char *name, int32_t **out);
int  DID_ColorNameOf(DidNamedTable *table, const DidNamedColor *value, const char **out);
DidNamedTable *DID_CopyColorTable(DidNamedTable *table);
int  DID_RenameColor(DidNamedTable *table, DidNamedColor *value, const char *name);
int  DID_SetColorValue(DidNamedTable *table, DidNamedColor *value, int red, int green, int blue);
int  DID_MergeColorTable(DidNamedTable *destination, DidNamedTable *source);
DidNamedColor **DID_ListColorNames(DidNamedTable *table, int *count);
DidNamedTable *DID_CreatePatternTable();
int  DID_FreePatternTable(DidNamedTable *table);
int  DID_AddNamedPattern(DidNamedTable *table, const DidPattern *pattern, const char *name,
                         DidNamedPattern **out);
int  DID_FindPatternByName(DidNamedTable *table, const char *name, DidNamedPattern **out);
int  DID_FindPatternByImage(DidNamedTable *table, const DidPattern *pattern, DidNamedPattern **out);
int  DID_PatternNameOfImage(DidNamedTable *table, const DidPattern *pattern, const char **out);
int  DID_MergePatternTable(DidNamedTable *destination, DidNamedTable *source);
int  DID_CopyPattern(DidPattern *destination, const DidPattern *source, int flag);
int  DID_FreePattern(DidPattern *pattern, int free_record);
int  DID_ComparePatterns(const DidPattern *a, const DidPattern *b);

// ---- Services of later parts and other subsystems --------------------------------------------
int  NI_LoadCgm(const char *path, NiSheet *sheet);
int  NI_LoadStartupCgm(NiSheet *sheet);
int  NI_EnsureImportRecord(NiSheet *sheet);
void NGK_FreeImportRecord(NgkImportRecord *record, int with_header, int free_record);
DidNamedColor *NGK_ImportBackground(NgkImportRecord *record);
int  CFG_FindSupportFile(const char *name, int kind, char *path);
// The centre-text flag of the window that owns the sheet of an owner (0 when none).
int      ni_owner_center_text(void *owner);
// The CGM writer's save options as the callout halo reads them: the clip
// rectangle of the save running (set by the export), else null.
extern const float *ni_writer_clip;
int  ni_writer_scale_to_window();
int  ni_writer_page(float *page, float *extent_width);
