// Sheets: one picture's objects in a window, with their own colour and
// pattern tables, default attribute records and placement (world = sheet x
// scale + offset). The default properties sheet (in no window) supplies the
// defaults a null sheet argument reaches. The stored scale is never 0.
#include "ni_int.h"
#include "ni_int.h"
#include "ql_props.h"

#include <cmath>
#include <cstring>
#include <string>

// The extent a sheet reports while none of its objects supplies a box.
static const QlBox empty_extent = {-210, -210, 210, 210};

static bool is_sheet(const void *h)
{
    return h && ni_kind(h) == NI_KIND_SHEET;
}

// The sheet a null argument means; sets error 7 when there is none.
static NiSheet *resolve_sheet(NiSheet *s)
{
    // An explicit sheet always wins; only null falls back to the context default.
    if (s)
        return s;
    if (ni_ctx && ni_ctx->default_sheet)
        return ni_ctx->default_sheet;
    ni_fail(NI_E_NO_DEFAULT_SHEET);
    return nullptr;
}

// e starts null, so a failed lookup yields null, and the lookup's return code is not checked.
static DidNamedColor *table_color(NiColorTable *t, const char *name)
{
    DidNamedColor *e = nullptr;
    DID_FindColorByName(t, name, &e);
    return e;
}

// Zeroes the record first so unnamed fields are 0. The colours are whatever the lookup in t
// returns, possibly null.
void ni_default_line(QlLineProps *p, NiColorTable *t)
{
    *p = QlLineProps{};
    p->line_type = 1;
    p->width = 0.00667f;
    p->cap = 1;
    p->join = 3;
    p->color = table_color(t, "black");
    p->transparency = 1;
    p->aux_color = table_color(t, "white");
    p->decoration_scale = 10.0f;
}

void ni_default_fill(QlFillProps *p, NiColorTable *t)
{
    *p = QlFillProps{};
    p->color = table_color(t, "black");
    p->edge_visible = 1;
    p->height_y = 1;
    p->width_x = 1;
    p->transparency = 1;
    p->aux_color = table_color(t, "white");
}

// The only default builder that can fail: it returns 1 when the font name cannot be duplicated,
// leaving the rest zeroed. With no family, the font is an empty string and font_entry stays null.
// An unknown family gets an alias added, and font_entry takes whatever that yields.
int ni_default_text(QlTextProps *p, NiColorTable *t)
{
    *p = QlTextProps{};
    const char *family = FNT_GetDefaultFontName();
    if (!(p->font = NC_StrDup(family ? family : "")))
        return 1;
    p->height = 10.0f;
    p->up_y = 1;
    p->base_x = 1;
    p->halign = 1;
    p->valign = 4;
    p->precision = 3;
    p->expansion = 1.0f;
    if (family && *family) {
        FontCatalogEntry *e = nullptr;
        if (FNT_FindFamily(family, &e) != 0 || !e)
            FNT_AddAlias(family, &e);
        p->font_entry = e;
    }
    p->x_spacing = 1.0f;
    p->justification = 2;
    p->word19 = 1;
    p->color = table_color(t, "black");
    p->transparency = 1;
    p->aux_color = table_color(t, "white");
    return 0;
}

static void default_marker(QlMarkerProps *p, NiColorTable *t)
{
    *p = QlMarkerProps{};
    p->type = 1;
    p->size = 1.0f;
    p->color = table_color(t, "black");
    p->aux_color = table_color(t, "white");
}

// Frees only the strings that mask selects and nulls them, so a later free or copy does not free
// them again.
static void free_sheet_strings(NiSheetProps *p, uint32_t mask)
{
    if (mask & NI_SHEET_NAME) { free(p->name); p->name = nullptr; }
    if (mask & NI_SHEET_FILE) { free(p->file); p->file = nullptr; }
    if (mask & NI_SHEET_COLOR) { free(p->color); p->color = nullptr; }
    if (mask & NI_SHEET_LOADING) { free(p->loading); p->loading = nullptr; }
    if (mask & NI_SHEET_CREATOR) { free(p->creator); p->creator = nullptr; }
    if (mask & NI_SHEET_DATE) { free(p->date); p->date = nullptr; }
    if (mask & NI_SHEET_DESCRIPTION) { free(p->description); p->description = nullptr; }
}

// Copies the fields of mask; 1 when a string cannot be duplicated (the
// fields before it stay). The caller refuses a zero scale beforehand.
static int copy_sheet_props(NiSheetProps *dst, const NiSheetProps *src, uint32_t mask)
{
    if (mask & NI_SHEET_TYPE)
        dst->type = src->type;
    // A false result from NC_ReplaceString counts as a failed duplication and stops the copy.
    if ((mask & NI_SHEET_NAME) && !NC_ReplaceString(&dst->name, src->name))
        return 1;
    if ((mask & NI_SHEET_FILE) && !NC_ReplaceString(&dst->file, src->file))
        return 1;
    if ((mask & NI_SHEET_COLOR) && !NC_ReplaceString(&dst->color, src->color))
        return 1;
    if (mask & NI_SHEET_VISIBLE)
        dst->visible = src->visible;
    if (mask & NI_SHEET_PLACEHOLDER)
        dst->placeholder = src->placeholder;
    if ((mask & NI_SHEET_LOADING) && !NC_ReplaceString(&dst->loading, src->loading))
        return 1;
    // Offsets and scale travel as one group under a single bit.
    if (mask & NI_SHEET_PLACEMENT) {
        dst->x_offset = src->x_offset;
        dst->y_offset = src->y_offset;
        dst->scale = src->scale;
    }
    if ((mask & NI_SHEET_CREATOR) && !NC_ReplaceString(&dst->creator, src->creator))
        return 1;
    if ((mask & NI_SHEET_DATE) && !NC_ReplaceString(&dst->date, src->date))
        return 1;
    if ((mask & NI_SHEET_DESCRIPTION) && !NC_ReplaceString(&dst->description, src->description))
        return 1;
    if (mask & NI_SHEET_WRITABLE)
        dst->writable = src->writable;
    if (mask & NI_SHEET_SPARE)
        dst->spare = src->spare;
    return 0;
}

// calloc zeroes every field, so lists, state and window start empty. Without tables, colors and
// patterns stay null and the defaults look up colours in a null table. With tables, the colour
// table is a copy of the default sheet's table only when sharing is 1 and that table exists;
// otherwise it is new.
NiSheet *NI_NewSheetRecord(const NiSheetProps *props, int with_tables)
{
    NiSheet *s = (NiSheet *)calloc(1, sizeof(NiSheet));
    if (!s)
        return nullptr;
    s->kind = NI_KIND_SHEET;
    s->extent = empty_extent;
    if (with_tables) {
        NiSheet *d = ni_ctx ? ni_ctx->default_sheet : nullptr;
        if (ni_ctx && ni_ctx->share_color_tables == 1 && d && d->colors)
            s->colors = DID_CopyColorTable(d->colors);
        if (!s->colors)
            s->colors = NI_NewColorTable();
        // A pattern table is made only when a colour table exists. On failure the record is freed
        // directly, since nothing else has been allocated yet.
        if (s->colors)
            s->patterns = DID_CreatePatternTable();
        if (!s->colors || !s->patterns) {
            ni_fail(NI_E_NO_MEMORY);
            DID_FreeColorTable(s->colors);
            free(s);
            return nullptr;
        }
    }
    // Scale 1 is set before the copy, so a null props keeps it.
    s->props.scale = 1.0f;
    s->hotspot_defaults.word200 = 1;
    ni_default_line(&s->line_defaults, s->colors);
    ni_default_fill(&s->fill_defaults, s->colors);
    s->callout_defaults = QlCalloutProps{2, 1.0f, 1};
    default_marker(&s->marker_defaults, s->colors);
    s->symbol_defaults = QlSymbolAttr{nullptr, 1, 0, nullptr};
    bool ok = ni_default_text(&s->text_defaults, s->colors) == 0;
    // With props, every field is copied. Without props, the sheet becomes the base-type default
    // sheet, and writable stays 0 from calloc.
    if (ok && props) {
        ok = copy_sheet_props(&s->props, props, NI_SHEET_ALL) == 0;
    } else if (ok) {
        s->props.type = NI_SHEET_BASE;   // never saved: not writable
        ok = (s->props.name = NC_StrDup("default properties sheet")) != nullptr;
    }
    // Keeps the stored scale non-zero: props with scale 0 end with scale 1.
    if (ok && s->props.scale == 0)
        s->props.scale = 1.0f;
    if (!ok) {
        ni_fail(NI_E_NO_MEMORY);
        // Since kind is already set, NI_DestroySheet accepts the record and frees whatever was
        // allocated.
        NI_DestroySheet(s);
        return nullptr;
    }
    return s;
}

NiSheet *NI_NewSheet(const NiSheetProps *props)
{
    NiSheet *s = NI_NewSheetRecord(props, 1);
    // A failure to create the import record is ignored.
    if (s)
        NI_EnsureImportRecord(s);   // the import fills it; a sheet works without one
    return s;
}

// ---- Unlisted library sheets ---------------------------------------------------------------

static int find_library(const NiSheet *s)
{
    // A linear search; it returns -1 when there is no context or the sheet is absent.
    for (int i = 0; ni_ctx && i < ni_ctx->library_count; i++)
        if (ni_ctx->library_sheets[i] == s)
            return i;
    return -1;
}

// A sheet already present is not added twice. Capacity grows 8, 16, 32 and so on. Returns 1 with
// no context or when realloc fails, and the old array is kept on failure.
static int remember_library(NiSheet *s)
{
    if (!ni_ctx)
        return 1;
    if (find_library(s) >= 0)
        return 0;
    NiContext &c = *ni_ctx;
    if (c.library_count == c.library_capacity) {
        int cap = c.library_capacity ? 2 * c.library_capacity : 8;
        auto *a = (NiSheet **)realloc(c.library_sheets, sizeof(NiSheet *) * (size_t)cap);
        if (!a)
            return 1;
        c.library_sheets = a;
        c.library_capacity = cap;
    }
    c.library_sheets[c.library_count++] = s;
    return 0;
}

static void forget_library(const NiSheet *s)
{
    int i = find_library(s);
    if (i < 0)
        return;
    NiContext &c = *ni_ctx;
    // Removes by moving the last entry into the hole, so order is not kept.
    c.library_sheets[i] = c.library_sheets[--c.library_count];
}

void ni_free_library_sheets(NiWindow *w)
{
    if (!ni_ctx)
        return;
    // Walks backwards because removing entry i moves the last entry into slot i; going downward,
    // that entry has already been visited. The check below skips an index that is past a count
    // shrunk during the previous step.
    for (int i = ni_ctx->library_count - 1; i >= 0; i--) {
        if (i >= ni_ctx->library_count)
            continue;
        NiSheet *s = ni_ctx->library_sheets[i];
        if (w && s->window != w)
            continue;
        // A sheet still in its window's list is only forgotten, because that list frees it; other
        // sheets are destroyed here.
        if (s->window && ni_list_contains(s->window->sheets, s))
            forget_library(s);   // the window's list frees it
        else
            NI_DestroySheet(s);
    }
    // With no window given, every entry was handled, so the array itself is released too.
    if (!w) {
        free(ni_ctx->library_sheets);
        ni_ctx->library_sheets = nullptr;
        ni_ctx->library_count = ni_ctx->library_capacity = 0;
    }
}

int NI_AddSheetToWindow(NiWindow *w, NiSheet *s, NiView *v)
{
    if (!w || !s)
        return 1;
    uint32_t type = s->props.type;
    // Types above NI_SHEET_HOTSPOT return 1 without an error code.
    if (type > NI_SHEET_HOTSPOT)
        return 1;
    // When the window option is set, a window holds only one hotspot sheet.
    if (type == NI_SHEET_HOTSPOT && (w->options & NI_WIN_OPT_ONE_HOTSPOT_SHEET) &&
        NI_FindSheetOfType(w, NI_SHEET_HOTSPOT))
        return ni_fail(NI_E_HOTSPOT_SHEET);
    if (type == NI_SHEET_LIBRARY && remember_library(s) != 0)
        return ni_fail(NI_E_NO_MEMORY);
    s->window = w;
    // Library sheets live in the context's library array rather than the window's list, but they
    // still get the window and view binding.
    if (type != NI_SHEET_LIBRARY)
        ni_list_append(w->sheets, s);
    ni_bind_sheet_view(s, w, v);
    return 0;
}

int NI_CreateSheet(NiWindow *w, NiView *v, const NiSheetProps *props, NiSheet **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    // The view is optional, but when given it must be a view.
    if (!out || !w || ni_kind(w) != NI_KIND_WINDOW || (v && ni_kind(v) != NI_KIND_VIEW))
        return ni_fail(NI_E_BAD_HANDLE);
    NiSheet *s = NI_NewSheet(props);
    if (!s)
        return ni_fail(NI_E_BAD_HANDLE);
    // Base-type sheets are always made non-writable.
    if (s->props.type == NI_SHEET_BASE)
        s->props.writable = 0;
    if (NI_AddSheetToWindow(w, s, v) != 0) {
        // The window is cleared first so NI_DestroySheet leaves the window's target alone. The
        // error from NI_AddSheetToWindow is kept.
        s->window = nullptr;
        NI_DestroySheet(s);
        return 1;
    }
    *out = s;
    return 0;
}

// Frees the sheet without unlinking it from its window's list, which NI_FreeSheet does first.
int NI_DestroySheet(NiSheet *s)
{
    if (!is_sheet(s))
        return 1;
    ni_free_hotspot_props(&s->hotspot_defaults);
    QL_FreeTextProps(&s->text_defaults, QL_TEXT_ALL, 0);
    QL_FreeSymbolAttr(&s->symbol_defaults, QL_SYMATTR_ALL, 0);
    free_sheet_strings(&s->props, NI_SHEET_ALL);
    forget_library(s);
    NiWindow *w = s->window;
    // A window targeting this sheet loses its target and has its view flagged stale.
    if (w && w->target_sheet == s) {
        w->target_sheet = nullptr;
        w->state |= NI_STATE_VIEW_STALE;
    }
    ni_free_sheet_objects(s);
    DID_FreeColorTable(s->colors);
    DID_FreePatternTable(s->patterns);
    s->colors = nullptr;
    s->patterns = nullptr;
    s->import_state = nullptr;
    NGK_FreeImportRecord(s->import_record, 1, 1);
    s->import_record = nullptr;
    NI_FreeSheetGroups(s);
    NI_FreeActiveGroups(s);
    // Clears the default pointer so a null sheet argument cannot reach the freed record.
    if (ni_ctx && ni_ctx->default_sheet == s)
        ni_ctx->default_sheet = nullptr;
    free(s);
    return 0;
}

int NI_FreeSheet(NiSheet *s)
{
    if (!is_sheet(s))
        return 1;
    NiWindow *w = s->window;
    if (w && ni_list_contains(w->sheets, s)) {
        ni_list_unlink(w->sheets, s);
        // Undo records may name objects of the sheet: none may outlive it.
        NI_ClearUndoList(&w->undo[0]);
        NI_ClearUndoList(&w->undo[1]);
    }
    s->view = nullptr;
    return NI_DestroySheet(s);
}

// Copies the fields of mask into a fresh zeroed record that the caller frees with
// NI_FreeSheetProperties. A null sheet reads the default sheet. After a partial copy, the strings
// already copied are freed.
int NI_GetSheetProperties(NiSheet *sheet, NiSheetProps **out, uint32_t mask)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    NiSheet *s = resolve_sheet(sheet);
    if (!s)
        return 1;
    if (!is_sheet(s))
        return ni_fail(NI_E_BAD_HANDLE);
    NiSheetProps *p = (NiSheetProps *)calloc(1, sizeof(NiSheetProps));
    if (!p)
        return ni_fail(NI_E_NO_MEMORY);
    if (copy_sheet_props(p, &s->props, mask) != 0) {
        NI_FreeSheetProperties(p, NI_SHEET_ALL);
        return ni_fail(NI_E_NO_MEMORY);
    }
    *out = p;
    return 0;
}

int NI_PutSheetProperties(NiSheet *sheet, const NiSheetProps *props, uint32_t mask)
{
    ni_ok();
    if (!props)
        return ni_fail(NI_E_NULL_ARG);
    NiSheet *s = resolve_sheet(sheet);
    if (!s)
        return 1;
    if (!is_sheet(s))
        return ni_fail(NI_E_BAD_HANDLE);
    // A zero scale is refused with 1, no error code and no field changed.
    if ((mask & NI_SHEET_PLACEMENT) && props->scale == 0)
        return 1;
    if (copy_sheet_props(&s->props, props, mask) != 0)
        return ni_fail(NI_E_NO_MEMORY);
    // Only a sheet named explicitly is flagged for saving; the default reached through null is
    // not.
    if ((mask & NI_SHEET_NAME) && sheet)
        s->state |= NI_STATE_SAVE_PENDING;
    return 0;
}

int NI_FreeSheetProperties(NiSheetProps *p, uint32_t mask)
{
    ni_ok();
    if (!p)
        return ni_fail(NI_E_NULL_ARG);
    // The strings selected by mask are freed, and then the record is always freed.
    free_sheet_strings(p, mask);
    free(p);
    return 0;
}

static bool bad_window(const void *w)
{
    return !w || ni_kind(w) != NI_KIND_WINDOW;
}

int NI_GetSheetCount(NiWindow *w, int *count)
{
    ni_ok();
    if (count)
        *count = 0;
    if (!count)
        return ni_fail(NI_E_NULL_ARG);
    if (bad_window(w))
        return ni_fail(NI_E_BAD_HANDLE);
    *count = w->sheets.count;
    return 0;
}

int NI_GetWindowSheets(NiWindow *w, NiSheet ***array, int *count)
{
    ni_ok();
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!array || !count)
        return ni_fail(NI_E_NULL_ARG);
    if (bad_window(w))
        return ni_fail(NI_E_BAD_HANDLE);
    if (!ni_list_array(w->sheets, (NI_Handle **)array, count))
        return ni_fail(NI_E_NO_MEMORY);
    return 0;
}

int NI_GetVisibleSheets(NiWindow *w, NiSheet ***array, int *count)
{
    ni_ok();
    if (array)
        *array = nullptr;
    if (count)
        *count = 0;
    if (!array || !count)
        return ni_fail(NI_E_NULL_ARG);
    if (bad_window(w))
        return ni_fail(NI_E_BAD_HANDLE);
    int n = 0;
    // Uses two passes, as NI_ListObjects does: count the visible sheets, then fill an exactly
    // sized array owned by the caller.
    for (NiSheet *s = w->sheets.first; s; s = s->next)
        n += s->props.visible ? 1 : 0;
    if (n == 0)
        return 0;
    NiSheet **a = (NiSheet **)calloc((size_t)n, sizeof(NiSheet *));
    if (!a)
        return ni_fail(NI_E_NO_MEMORY);
    int i = 0;
    for (NiSheet *s = w->sheets.first; s && i < n; s = s->next)
        if (s->props.visible)
            a[i++] = s;
    *array = a;
    *count = i;
    return 0;
}

int NI_FindSheetByName(NiWindow *w, const char *name, NiSheet **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!name || !out)
        return ni_fail(NI_E_NULL_ARG);
    if (bad_window(w))
        return ni_fail(NI_E_BAD_HANDLE);
    // The first sheet with an exactly equal name wins, and unnamed sheets are skipped. Not finding
    // one returns 1 without setting an error.
    for (NiSheet *s = w->sheets.first; s; s = s->next) {
        if (s->props.name && strcmp(s->props.name, name) == 0) {
            *out = s;
            return 0;
        }
    }
    return 1;
}

NiSheet *NI_FindSheetOfType(NiWindow *w, uint32_t type)
{
    if (bad_window(w))
        return nullptr;
    for (NiSheet *s = w->sheets.first; s; s = s->next)
        if (s->props.type == type)
            return s;
    return nullptr;
}

int NI_GetSheetType(NiSheet *s, uint32_t *type)
{
    ni_ok();
    if (type)
        *type = 5;
    if (!type)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_sheet(s))
        return ni_fail(NI_E_BAD_HANDLE);
    *type = s->props.type;
    return 0;
}

int NI_GetTargetSheet(NiWindow *w, NiSheet **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    if (bad_window(w))
        return ni_fail(NI_E_BAD_HANDLE);
    *out = w->target_sheet;
    return 0;
}

int NI_SetTargetSheet(NiSheet *s)
{
    ni_ok();
    if (!is_sheet(s) || !s->window)
        return ni_fail(NI_E_BAD_HANDLE);
    s->window->target_sheet = s;
    return 0;
}

int NI_ClearTargetSheet(NiWindow *w)
{
    ni_ok();
    if (bad_window(w))
        return ni_fail(NI_E_BAD_HANDLE);
    w->target_sheet = nullptr;
    return 0;
}

int NI_IsSheetModified(NiSheet *s, int *flag)
{
    ni_ok();
    if (flag)
        *flag = 0;
    if (!flag)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_sheet(s))
        return ni_fail(NI_E_BAD_HANDLE);
    *flag = (s->state & NI_STATE_MODIFIED) ? 1 : 0;
    return 0;
}

int NI_SetSheetModified(NI_Handle h, int on)
{
    ni_ok();
    // Accepts any handle for which ni_owner_sheet finds a sheet.
    NiSheet *s = ni_owner_sheet(h);
    if (!s)
        return ni_fail(NI_E_BAD_HANDLE);
    if (on)
        s->state |= NI_STATE_MODIFIED;
    else
        s->state &= ~(uint32_t)NI_STATE_MODIFIED;
    return 0;
}

int NI_IsSheetReorderPending(NiSheet *s)
{
    // Returns 0 both for an invalid sheet and for no pending reorder; only the error state tells
    // them apart.
    if (!is_sheet(s)) {
        ni_fail(NI_E_BAD_HANDLE);
        return 0;
    }
    return (s->state & NI_STATE_REORDER) ? 1 : 0;
}

int NI_GetSheetReadOnly(NiSheet *s, uint32_t *flag)
{
    ni_ok();
    if (flag)
        *flag = 0;
    if (!flag)
        return ni_fail(NI_E_NULL_ARG);
    if (!is_sheet(s))
        return ni_fail(NI_E_BAD_HANDLE);
    *flag = s->props.writable ? 0 : 1;
    return 0;
}

// A sheet field read into an out-parameter, cleared first, or written.
template <class T> static int get_sheet_field(NiSheet *s, T NiSheet::*field, T *out)
{
    if (out)
        *out = nullptr;
    // A null out is reported as a bad handle, not as a null argument.
    if (!is_sheet(s) || !out)
        return ni_fail(NI_E_BAD_HANDLE);
    *out = s->*field;
    return 0;
}

template <class T> static int set_sheet_field(NiSheet *s, T NiSheet::*field, T value)
{
    if (!is_sheet(s))
        return ni_fail(NI_E_BAD_HANDLE);
    s->*field = value;
    return 0;
}

int NI_GetSheetUserData(NiSheet *s, void **client)
{
    return get_sheet_field(s, &NiSheet::client, client);
}

int NI_SetSheetUserData(NiSheet *s, void *client)
{
    return set_sheet_field(s, &NiSheet::client, client);
}

int NI_GetSheetProfile(NiSheet *s, NiSheet **profile)
{
    return get_sheet_field(s, &NiSheet::profile, profile);
}

int NI_SetSheetDefaultProfile(NiSheet *s, NiSheet *profile)
{
    return set_sheet_field(s, &NiSheet::profile, profile);
}

int NI_GetSheetEditTarget(NiSheet *s, NiSheet **out)
{
    return get_sheet_field(s, &NiSheet::edit_target, out);
}

int NI_GetSheetBackground(NiSheet *s, DidNamedColor **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    // The background comes from the import record, so a sheet without one fails.
    if (!is_sheet(s) || !s->import_record)
        return ni_fail(NI_E_BAD_HANDLE);
    *out = NGK_ImportBackground(s->import_record);
    return 0;
}

int NI_MoveSheet(NiSheet *s, NiSheet *before)
{
    ni_ok();
    if (!is_sheet(s) || before == s || (before && !is_sheet(before)))
        return 1;
    NiWindow *w = s->window;
    if (!w || !ni_list_contains(w->sheets, s))
        return 1;
    if (before && !ni_list_contains(w->sheets, before))
        return 1;
    ni_list_unlink(w->sheets, s);
    // s is unlinked first, so before->prev is valid even when it was s. With before null, s goes
    // to the end. Inserting after null puts s first, as NI_ReorderSheets relies on.
    ni_list_insert_after(w->sheets, before ? before->prev : w->sheets.last, s);
    return 0;
}

int NI_ReorderSheets(NiSheet **array)
{
    ni_ok();
    // The window is taken from array[0], and array must hold at least as many sheets as that
    // window lists.
    if (!array || !is_sheet(array[0]) || !array[0]->window)
        return ni_fail(NI_E_BAD_HANDLE);
    NiWindow *w = array[0]->window;
    int n = w->sheets.count;
    if (n == 0)
        return ni_fail(NI_E_NO_SHEETS);
    NiSheet *after = nullptr;
    // Each sheet is placed after the previous one, so the array order becomes the list order from
    // the front. A bad entry stops the loop with the earlier moves already done.
    for (int i = 0; i < n; i++) {
        NiSheet *s = array[i];
        if (!is_sheet(s) || s->window != w || !ni_list_contains(w->sheets, s))
            return ni_fail(NI_E_BAD_HANDLE);
        ni_list_unlink(w->sheets, s);
        ni_list_insert_after(w->sheets, after, s);
        after = s;
    }
    return 0;
}

NiSheet *NI_GetDefaultSheet()
{
    return ni_ctx ? ni_ctx->default_sheet : nullptr;
}

int NI_IsColorTableShared()
{
    return ni_ctx ? (int)ni_ctx->share_color_tables : 0;
}

uint32_t NI_GetDefaultTextMode()
{
    NiSheet *d = NI_GetDefaultSheet();
    return d ? d->text_encoding : 0;
}

const char *NI_GetDefaultEncodingFont()
{
    NiSheet *d = NI_GetDefaultSheet();
    return d ? d->encoding_font : "";
}

// ---- Extent -------------------------------------------------------------------------

int NI_ComputeSheetExtent(NiSheet *s)
{
    if (!is_sheet(s))
        return 1;
    s->state &= ~(uint32_t)NI_STATE_EXTENT_STALE;
    bool any = false;
    QlBox u = empty_extent;
    for (NiObject *o = s->objects.first; o; o = o->next) {
        QlBox b;
        if (ni_object_extent(o, &b) != 0)
            continue;
        if (!any) {
            u = b;
            any = true;
        } else {
            u = {std::fmin(u.xmin, b.xmin), std::fmin(u.ymin, b.ymin),
                 std::fmax(u.xmax, b.xmax), std::fmax(u.ymax, b.ymax)};
        }
    }
    s->extent = any ? u : empty_extent;
    return 0;
}

int NI_GrowSheetExtent(NiSheet *s, const QlBox *box)
{
    if (!is_sheet(s) || !box || s->objects.count == 0)
        return 1;
    // With exactly one object, its box replaces the extent instead of being unioned with the
    // placeholder. A sheet with no objects returns 1.
    if (s->objects.count == 1) {
        s->extent = *box;
    } else {
        QlBox &e = s->extent;
        e = {std::fmin(e.xmin, box->xmin), std::fmin(e.ymin, box->ymin),
             std::fmax(e.xmax, box->xmax), std::fmax(e.ymax, box->ymax)};
    }
    return 0;
}

// ---- Default profile sheet ---------------------------------------------------------------

static void free_default_profile()
{
    // The context pointer is cleared first. Every sheet using the profile then drops it, and the
    // extension and the profile are freed.
    if (!ni_ctx || !ni_ctx->profile_sheet)
        return;
    NiSheet *p = ni_ctx->profile_sheet;
    NiSheet *ext = p->profile;
    ni_ctx->profile_sheet = nullptr;
    for (NiWindow *w = ni_ctx->windows.first; w; w = w->next)
        for (NiSheet *s = w->sheets.first; s; s = s->next)
            if (s->profile == p)
                s->profile = nullptr;
    if (ext)
        NI_FreeSheet(ext);
    NI_FreeSheet(p);
}

// Profile sheets are base type with scale 1, loaded from CGM, and then given a name and a file.
// The const casts only feed copy_sheet_props, which duplicates the strings.
static NiSheet *load_profile_sheet(const char *path, const char *name)
{
    NiSheetProps props{};
    props.type = NI_SHEET_BASE;
    props.scale = 1.0f;
    NiSheet *s = NI_NewSheet(&props);
    if (!s)
        return nullptr;
    NiSheetProps named{};
    named.name = (char *)name;
    named.file = (char *)path;
    if (NI_LoadCgm(path, s) != 0 ||
        copy_sheet_props(&s->props, &named, NI_SHEET_NAME | NI_SHEET_FILE) != 0) {
        NI_DestroySheet(s);
        return nullptr;
    }
    return s;
}

int NI_LoadDefaultProfile(const char *file, const char *ext_suffix)
{
    if (!ni_ctx)
        return 1;
    // Any earlier profile is removed first, so a null or empty file just removes it and returns 1.
    free_default_profile();
    if (!file || !*file)
        return 1;
    char path[1024] = "";
    // The support file must be found and also be readable.
    if (CFG_FindSupportFile(file, 12, path) != 0 || !NC_FileTest(path, NC_FILE_READ))
        return 1;
    NiSheet *p = load_profile_sheet(path, "default profile sheet");
    if (!p)
        return 1;
    // path plus the suffix is loaded, when readable, as the profile's own profile. If that load
    // fails, p->profile is left null.
    if (ext_suffix) {
        std::string ext_path = std::string(path) + ext_suffix;
        if (NC_FileTest(ext_path.c_str(), NC_FILE_READ))
            p->profile = load_profile_sheet(ext_path.c_str(), "default profile sheet extension");
    }
    ni_ctx->profile_sheet = p;
    // Every sheet in every window then uses the new profile.
    for (NiWindow *w = ni_ctx->windows.first; w; w = w->next)
        for (NiSheet *s = w->sheets.first; s; s = s->next)
            s->profile = p;
    return 0;
}

int NI_HasDefaultProfile(int *flag)
{
    // Returns 0 even when flag is null.
    if (flag)
        *flag = (ni_ctx && ni_ctx->profile_sheet) ? 1 : 0;
    return 0;
}

void ni_free_default_profile()
{
    free_default_profile();
}
