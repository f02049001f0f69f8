// Colour tables of windows and sheets, named colours and the selection
// colour. Attribute blocks hold entries of their owner's table, so a colour is
// always a name with an RGB value; nothing is ever removed from a table here.
#include "ni_int.h"
#include "cvt.h"
#include "ngk_import.h"
#include "rti.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

struct StandardColor {
    const char *name;
    int         r, g, b;
};

// Insertion order of a new standard table.
static const StandardColor standard_colors[] = {
    {"white", 255, 255, 255}, {"black", 0, 0, 0},     {"yellow", 255, 255, 0},
    {"magenta", 255, 0, 255}, {"cyan", 0, 255, 255},  {"blue", 0, 0, 255},
    {"green", 0, 255, 0},     {"red", 255, 0, 0},
};

// The selection colour filled by NI_SetSelectColor; lives as long as the process.
static char          select_name_buf[16];
static DidNamedColor select_entry;

// A new table holds the eight standard colours, added in the order of standard_colors. If any add
// fails, the whole table is freed and null is returned.
NiColorTable *NI_NewColorTable()
{
    NiColorTable *t = DID_CreateColorTable();
    if (!t)
        return nullptr;
    for (const StandardColor &c : standard_colors) {
        DidNamedColor *e;
        if (!DID_AddNamedColor(t, c.r, c.g, c.b, c.name, &e)) {
            DID_FreeColorTable(t);
            return nullptr;
        }
    }
    return t;
}

// A null handle means the default sheet's table. Only windows and sheets have tables, so any other
// kind gives null.
NiColorTable *NI_GetColorTable(NI_Handle h)
{
    if (!h)
        return (ni_ctx && ni_ctx->default_sheet) ? ni_ctx->default_sheet->colors : nullptr;
    switch (ni_kind(h)) {
    case NI_KIND_WINDOW: return ((NiWindow *)h)->colors;
    case NI_KIND_SHEET:  return ((NiSheet *)h)->colors;
    default:             return nullptr;
    }
}

// Puts in *out an entry of table for color: the pointer itself when it is already an entry of the
// table, else the entry with the same name, else a new one. An unnamed colour gets a generated
// name; for example, unnamed 255,0,0 becomes "R255G0B0", so later unnamed definitions with the
// same values find that entry.
int NI_DefineColor(NiColorTable *table, DidNamedColor **out, const DidNamedColor *color)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!table || !out || !color)
        return ni_fail(NI_E_NULL_ARG);
    // One of the table's own entries, lately found: names are unique, so it is its own answer.
    NcDictEntry *own = NC_DictRecentEntry(table, color);
    // Names are compared as pointers, so a caller's copy whose name text merely matches fails this
    // test and goes through the lookup below.
    if (own && own->name == color->name) {
        *out = (DidNamedColor *)color;
        return 0;
    }
    char made[48];
    const char *name = color->name;
    if (!name) {
        snprintf(made, sizeof made, "R%dG%dB%d", color->red, color->green, color->blue);
        name = made;
    }
    if (DID_FindColorByName(table, name, out))
        return 0;
    if (!DID_AddNamedColor(table, color->red, color->green, color->blue, name, out))
        return ni_fail(NI_E_NO_MEMORY);
    return 0;
}

// Adds name with rgb when absent. When present with different values, the entry changes in place,
// so every block already pointing at it now holds the new values.
int NI_SetNamedColor(NI_Handle h, const char *name, const int32_t rgb[3])
{
    ni_ok();
    if (!name || !rgb)
        return ni_fail(NI_E_NULL_ARG);
    NiColorTable *t = NI_GetColorTable(h);
    if (!t)
        return ni_fail(NI_E_BAD_HANDLE);
    DidNamedColor *e;
    if (DID_FindColorByName(t, name, &e)) {
        if (e->red != rgb[0] || e->green != rgb[1] || e->blue != rgb[2])
            DID_SetColorValue(t, e, rgb[0], rgb[1], rgb[2]);
        return 0;
    }
    if (!DID_AddNamedColor(t, rgb[0], rgb[1], rgb[2], name, &e))
        return ni_fail(NI_E_NO_MEMORY);
    return 0;
}

int NI_GetColorByName(NI_Handle h, const char *name, DidNamedColor **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!name || !out)
        return ni_fail(NI_E_NULL_ARG);
    NiColorTable *t = NI_GetColorTable(h);
    if (!t)
        return ni_fail(NI_E_BAD_HANDLE);
    if (!DID_FindColorByName(t, name, out))
        return ni_fail(NI_E_NOT_FOUND);
    return 0;
}

// Returns any entry with these exact values, whatever its name; only when none exists is a new
// entry added with a null name.
int NI_GetColorByValue(NI_Handle h, const int32_t rgb[3], DidNamedColor **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!rgb || !out)
        return ni_fail(NI_E_NULL_ARG);
    NiColorTable *t = NI_GetColorTable(h);
    if (!t)
        return ni_fail(NI_E_BAD_HANDLE);
    if (DID_FindColorByValue(t, rgb[0], rgb[1], rgb[2], out))
        return 0;
    if (!DID_AddNamedColor(t, rgb[0], rgb[1], rgb[2], nullptr, out))
        return ni_fail(NI_E_NO_MEMORY);
    return 0;
}

static bool is_upper(char c)
{
    return c >= 'A' && c <= 'Z';
}

static bool is_lower(char c)
{
    return c >= 'a' && c <= 'z';
}

// Names that both start with a capital, or both with a lowercase letter, compare by strcmp.
// Otherwise only the first characters decide, and the smaller code sorts later. Example: for "Red"
// against "blue", 'R' is 82 and 'b' is 98, so the result is 1 and "blue" comes first.
int NI_CompareColorNames(const char *a, const char *b)
{
    char x = a[0], y = b[0];
    if ((is_upper(x) && is_upper(y)) || (is_lower(x) && is_lower(y)))
        return strcmp(a, b);
    // Only the first characters count: the smaller code sorts after the other.
    if ((unsigned char)x < (unsigned char)y)
        return 1;
    if ((unsigned char)x > (unsigned char)y)
        return -1;
    return -1;
}

// Returns n+1 names: "native" first, then the table's names sorted with NI_CompareColorNames. The
// calloc of n+2 slots leaves a null after the last name. NI_FreeStringList releases the array.
int NI_GetColorNames(NI_Handle h, char ***names, int *count)
{
    ni_ok();
    if (names)
        *names = nullptr;
    if (count)
        *count = 0;
    if (!names || !count)
        return ni_fail(NI_E_NULL_ARG);
    NiColorTable *t = NI_GetColorTable(h);
    if (!t)
        return ni_fail(NI_E_BAD_HANDLE);
    int n = 0;
    DidNamedColor **entries = DID_ListColorNames(t, &n);
    // A negative n is the listing's failure signal; an empty table gives 0 and still yields the
    // list "native".
    if (n < 0)
        return ni_fail(NI_E_NO_MEMORY);
    char **a = (char **)calloc((size_t)n + 2, sizeof(char *));
    if (!a) {
        free(entries);
        return ni_fail(NI_E_NO_MEMORY);
    }
    bool ok = (a[0] = NC_StrDup("native")) != nullptr;
    for (int i = 0; ok && i < n; i++)
        ok = (a[i + 1] = NC_StrDup(entries[i]->name)) != nullptr;
    free(entries);
    if (!ok) {
        NC_FreeStringArray(a, 1);
        return ni_fail(NI_E_NO_MEMORY);
    }
    // A stable insertion sort: the order is not a strict weak ordering for qsort.
    for (int i = 2; i <= n; i++) {
        char *s = a[i];
        int j = i;
        // Sorting runs over indices 1 to n only, and j never goes below 1, so "native" always
        // stays at index 0.
        while (j > 1 && NI_CompareColorNames(a[j - 1], s) > 0) {
            a[j] = a[j - 1];
            j--;
        }
        a[j] = s;
    }
    *names = a;
    *count = n + 1;
    return 0;
}

int NI_FreeStringList(char **names)
{
    ni_ok();
    if (!names)
        return ni_fail(NI_E_NULL_ARG);
    NC_FreeStringArray(names, 1);
    return 0;
}

// Sets an object's main colour by kind: line and fill for shapes, line and text for callouts, and
// a raw word for cell and tile arrays. Hotspots pass the entry to each member recursively; other
// kinds are left alone. The entry is stored as given, without being defined in any table.
void NI_SetObjectColor(NI_Handle object, DidNamedColor *entry)
{
    if (!object)
        return;
    NiObject *o = (NiObject *)object;
    switch (o->kind) {
    case NI_KIND_ARC:
        o->body.arc.line.color = o->body.arc.fill.color = entry;
        break;
    case NI_KIND_POLYLINE:
        o->body.polyline.line.color = o->body.polyline.fill.color = entry;
        break;
    case NI_KIND_POLYGON:
        o->body.polygon.line.color = o->body.polygon.fill.color = entry;
        break;
    case NI_KIND_BEZIER:
        o->body.bezier.line.color = o->body.bezier.fill.color = entry;
        break;
    case NI_KIND_CALLOUT:
        if (o->body.callout)
            o->body.callout->line.color = o->body.callout->text.color = entry;
        break;
    case NI_KIND_TEXT:
        o->body.text.text.color = entry;
        break;
    case NI_KIND_POLYMARKER:
        if (o->body.marker)
            o->body.marker->marker.color = entry;
        break;
    case NI_KIND_CELLARRAY:
        if (o->body.cell)
            o->body.cell->word2 = (uintptr_t)entry;
        break;
    case NI_KIND_TILEARRAY:
        if (o->body.tile)
            o->body.tile->words[0] = (uintptr_t)entry;
        break;
    case NI_KIND_SYMBOL:
        o->body.symbol.attr.color = entry;
        break;
    case NI_KIND_HOTSPOT:
        for (NiObject *m = ((NiHotspot *)o)->members.first; m; m = m->next)
            NI_SetObjectColor(m, entry);
        break;
    default:
        break;
    }
}

// When name is a standard colour, entry takes its values, and its name points at buffer's copy
// when buffer is given. An unknown name only points entry->name at name and leaves the values as
// they were. Returns 0 in every case.
int NI_StandardColor(DidNamedColor *entry, const char *name, char *buffer)
{
    if (!entry || !name)
        return 0;
    for (const StandardColor &c : standard_colors) {
        if (strcmp(c.name, name) == 0) {
            if (buffer) {
                strcpy(buffer, c.name);   // standard names fit the 16-byte buffer
                entry->name = buffer;
            }
            entry->red = c.r;
            entry->green = c.g;
            entry->blue = c.b;
            return 0;
        }
    }
    entry->name = name;
    return 0;
}

// Returns the cached select colour if there is one. Otherwise it looks up the configured name, red
// when unset or "native", in the window's colour table and caches the result in the context. A
// name missing from the table returns 1 without setting an error.
int NI_GetSelectColor(NiWindow *window, DidNamedColor **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    if (!window || ni_kind(window) != NI_KIND_WINDOW)
        return ni_fail(NI_E_BAD_HANDLE);
    if (!ni_ctx)
        return 1;
    if (ni_ctx->select_color) {
        *out = ni_ctx->select_color;
        return 0;
    }
    const char *name = ni_ctx->select_color_name;
    if (!name || strcmp(name, "native") == 0)
        name = "red";
    DidNamedColor *e;
    if (!DID_FindColorByName(window->colors, name, &e))
        return 1;
    ni_ctx->select_color = e;
    *out = e;
    return 0;
}

// "native" is refused, so the stored select colour name is never "native" after this call.
int NI_SetSelectColorName(const char *name)
{
    ni_ok();
    if (!name)
        return ni_fail(NI_E_NULL_ARG);
    if (strcmp(name, "native") == 0)
        return ni_fail(NI_E_BAD_HANDLE);
    if (!ni_ctx || !NC_ReplaceString(&ni_ctx->select_color_name, name))
        return ni_fail(NI_E_NO_MEMORY);
    return 0;
}

int NI_SetSelectColor(NiWindow *, const char *name)
{
    if (NI_SetSelectColorName(name) != 0)
        return 1;
    // A non-standard name keeps the entry's values; the buffer stays bounded.
    snprintf(select_name_buf, sizeof select_name_buf, "%s", name);
    NI_StandardColor(&select_entry, name, nullptr);
    select_entry.name = select_name_buf;
    // ni_ctx is non-null here, because NI_SetSelectColorName fails without a context. From now on
    // NI_GetSelectColor returns select_entry without any table lookup.
    ni_ctx->select_color = &select_entry;
    return 0;
}

const char *NI_GetSelectColorName()
{
    return ni_ctx ? ni_ctx->select_color_name : nullptr;
}

// Converts the colour table recorded from the sheet's import. A sheet with no record or an empty
// table gives NI_E_NOT_FOUND, and a failed conversion gives NI_E_NO_MEMORY.
int NI_GetSheetColormap(NI_Handle sheet, ImgColormap **out)
{
    ni_ok();
    if (out)
        *out = nullptr;
    if (!out)
        return ni_fail(NI_E_NULL_ARG);
    if (!sheet || ni_kind(sheet) != NI_KIND_SHEET)
        return ni_fail(NI_E_BAD_HANDLE);
    const NgkImportRecord *r = static_cast<NiSheet *>(sheet)->import_record;
    if (!r || !r->table || r->table_count <= 0)
        return ni_fail(NI_E_NOT_FOUND);
    *out = NGK_ColorTableToColormap(r);
    return *out ? 0 : ni_fail(NI_E_NO_MEMORY);
}

// The METAFILE DESCRIPTION read by the callback; one read at a time.
static char *md_text;
// Set when the description could not be converted; the read then fails even if the parse itself
// ends normally.
static bool  md_failed;

static int md_begin_picture(CgmElementRecord *)
{
    return -1;                           // the descriptor is over: stop here (2013)
}

// Each description element replaces any earlier text, so the last one read wins. A failed
// conversion leaves md_text null and sets md_failed.
static int md_description(CgmElementRecord *, const CgmString *s)
{
    free(md_text);
    md_text = nullptr;
    if (CVT_CgmStringToText(&md_text, s) != CVT_OK) {
        md_failed = true;
        return 0;
    }
    return 1;
}

// Parses only the file's descriptor with callbacks: the description callback keeps the text, and
// the begin-picture callback stops the parse. Only encodings 2 and 3 are parsed; any other fails
// as NI_E_CGM_READ. On success the text moves to the caller and md_text is cleared for the next
// read.
int NI_ReadMetafileDescription(const char *path, char **text)
{
    ni_ok();
    if (text)
        *text = nullptr;
    if (!path || !text)
        return ni_fail(NI_E_NULL_ARG);
    md_text = nullptr;
    md_failed = false;
    bool ok = false;
    if (RTI_Init(nullptr, nullptr) == 0) {
        RTI_SetOption(0);
        uint32_t encoding = 0, header = 0;
        int file = RTI_OpenCgmFile(path, &encoding, &header);
        if (file >= 0 && (encoding == 2 || encoding == 3)) {
            RTI_SetElementCallback(file, CGM_BEGPIC, RTI_Callback(md_begin_picture));
            RTI_SetElementCallback(file, CGM_MFDESC, RTI_Callback(md_description));
            int rc = RTI_ParseCgmFile(file, 1, 0);
            // Either a clean finish or a parse aborted by the begin-picture callback counts as
            // success, provided the conversion did not fail.
            ok = !md_failed && (rc == 0 || RTI_GetLastError() == RTI_E_ABORTED);
        }
        RTI_Term();
    }
    if (!ok) {
        free(md_text);
        md_text = nullptr;
        return ni_fail(NI_E_CGM_READ);
    }
    *text = md_text;
    md_text = nullptr;
    return 0;
}
