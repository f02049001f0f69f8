// Queries of the core for the command handlers and script built-ins: names,
// counts and view values of windows and sheets, and small text helpers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fnt_catalog.h"
#include "nc.h"
#include "nc_int.h"
#include "nc_query.h"
#include "nc_strings.h"
#include "nc_view.h"
#include "nc_ws.h"
#include "ni.h"
#include "ni_draw.h"
#include "ni_hotspot.h"
#include "ni_iterate.h"

namespace {

NiWindow *win(NI_Handle h)
{
    return static_cast<NiWindow *>(h);
}

// *p is nulled first, so it is null on every failure; success needs a window, a 0 answer and a
// non-null record.
bool read_props(NI_Handle window, uint32_t mask, NiWindowProps **p)
{
    *p = nullptr;
    return window && NI_GetWindowProperties(win(window), p, mask) == 0 && *p;
}

// A null-terminated array of heap copies of the handles' names.
int name_list(NI_Handle const *handles, int n, char ***names, int *count)
{
    *names = static_cast<char **>(calloc(size_t(n) + 1, sizeof(char *)));
    // calloc gives n + 1 zeroed slots: the last one ends the array, and slots not yet filled stay
    // null for the cleanup.
    if (!*names)
        return 0;
    for (int i = 0; i < n; ++i) {
        char *name = nullptr;
        NI_GetName(handles[i], &name);
        (*names)[i] = name ? name : NC_StrDup("");
        if (!(*names)[i]) {
            // A failed copy frees the partial array; *count is set only on success.
            NC_FreeStringArrayRef(names);
            return 0;
        }
    }
    *count = n;
    return 1;
}

template <class T> int list_of(T **items, int n, char ***names, int *count)
{
    // The typed pointers are copied as handles, and the core's array is freed in both outcomes.
    std::vector<NI_Handle> handles(items, items + n);
    int ok = name_list(handles.data(), n, names, count);
    free(items);
    return ok;
}

NiSheet *sheet_named(NI_Handle window, const char *name)
{
    NiSheet *s = nullptr;
    // A null or empty name selects the target sheet, any other name a sheet found by that name.
    if (!name || !*name)
        NI_GetTargetSheet(win(window), &s);
    else
        NI_FindSheetByName(win(window), name, &s);
    return s;
}

} // namespace

int NC_GetTargetSheetName(NI_Handle window, char **name)
{
    *name = nullptr;
    NiSheet *s = nullptr;
    if (!window || NI_GetTargetSheet(win(window), &s) != 0 || !s)
        return 0;
    return NI_GetName(s, name) == 0 && *name ? 1 : 0;
}

int NC_CountSheetObjects(NI_Handle sheet)
{
    int n = 0;
    NI_Handle cursor = nullptr;
    // Counts objects of every class by stepping a cursor until the core answers non-zero or no
    // object.
    while (NI_NextObjectOfClass(sheet, &cursor, NI_CLASS_ALL) == 0 && cursor)
        ++n;
    return n;
}

int NC_QueryCount(NI_Handle window, int what)
{
    int n = -1;
    // 0 counts windows and ignores window; 1 counts sheets, 2 selected objects and 3 all objects
    // on the target sheet; any other value, or a failure, gives -1.
    if (what == 0)
        return NI_GetWindowCount(&n) == 0 ? n : -1;
    if (!window || !NI_IsWindow(window))
        return -1;
    if (what == 1)
        return NI_GetSheetCount(win(window), &n) == 0 ? n : -1;
    NiSheet *s = nullptr;
    if ((what != 2 && what != 3) || NI_GetTargetSheet(win(window), &s) != 0 || !s)
        return -1;
    if (what == 3)
        return NC_CountSheetObjects(s);
    n = 0;
    NI_Handle cursor = nullptr;
    while (NI_NextObjectOfClass(s, &cursor, NI_CLASS_ALL) == 0 && cursor) {
        int state = 0;
        // Only select state 1 counts as selected.
        if (NI_GetSelectState(cursor, &state) == 0 && state == 1)
            ++n;
    }
    return n;
}

int NC_GetDisplayCenter(NI_Handle window, float *x, float *y)
{
    NiWindowProps *p = nullptr;
    if (!read_props(window, NI_WIN_CENTER, &p))
        return 0;
    *x = p->cx;
    *y = p->cy;
    // Freed with the same mask the properties were read with.
    NI_FreeWindowProperties(p, NI_WIN_CENTER);
    return 1;
}

int NC_GetDisplayWidth(NI_Handle window, float *width)
{
    NiWindowProps *p = nullptr;
    if (!read_props(window, NI_WIN_ZOOM_WIDTH, &p))
        return 0;
    *width = p->zoom_width;
    NI_FreeWindowProperties(p, NI_WIN_ZOOM_WIDTH);
    return 1;
}

int NC_GetPixelHeight(NI_Handle window, int *pixels)
{
    int w = 0;
    // The unused dimension goes into a local, so only the requested one reaches the caller.
    return window && NI_GetWindowPixelSize(win(window), &w, pixels) == 0 ? 1 : 0;
}

int NC_GetPixelWidth(NI_Handle window, int *pixels)
{
    int h = 0;
    return window && NI_GetWindowPixelSize(win(window), pixels, &h) == 0 ? 1 : 0;
}

int NC_GetZoomBox(NI_Handle window, float *x1, float *y1, float *x2, float *y2)
{
    int w = 0, h = 0;
    if (!window || NI_GetWindowPixelSize(win(window), &w, &h) != 0)
        return 0;
    // Device points (0, h) and (w, 0) are opposite corners of the pixel area; mapped to world they
    // give the visible box.
    const float d1[2] = {0, float(h)}, d2[2] = {float(w), 0};
    float p1[2], p2[2];
    if (NI_DeviceToWorld(window, p1, d1) != 0 || NI_DeviceToWorld(window, p2, d2) != 0)
        return 0;
    *x1 = p1[0], *y1 = p1[1], *x2 = p2[0], *y2 = p2[1];
    return 1;
}

// 0 when the sheets have no width: there is no factor to give.
int NC_GetZoomFactor(NI_Handle window, float *factor)
{
    float width = 0, c0[2] = {0, 0}, c1[2] = {0, 0};
    if (!NC_GetDisplayWidth(window, &width) || !NC_GetSheetExtents(window, c0, c1))
        return 0;
    // Example: a display width of 50 over sheets 100 wide gives a factor of 0.5; the absolute
    // value makes reversed extents count too.
    float sheets = std::fabs(c1[0] - c0[0]);
    if (!(sheets > 0))
        return 0;
    *factor = width / sheets;
    return 1;
}

int NC_GetWindowZoomIncrement(NI_Handle window, float *value)
{
    // The increment is global; the window is only checked to be known.
    if (!NC_GetWindowData(window))
        return 0;
    *value = NC_GetZoomIncrement();
    return 1;
}

int NC_GetSheetNameList(NI_Handle window, char ***names, int *count)
{
    *names = nullptr;
    *count = 0;
    NiSheet **sheets = nullptr;
    int n = 0;
    if (!window || NI_GetWindowSheets(win(window), &sheets, &n) != 0)
        return 0;
    return list_of(sheets, n, names, count);
}

int NC_GetWindowNameList(char ***names, int *count)
{
    *names = nullptr;
    *count = 0;
    NiWindow **windows = nullptr;
    int n = 0;
    if (NI_GetWindowList(&windows, &n) != 0)
        return 0;
    // The main window is dropped from the list before naming; std::remove compacts the array in
    // place and n shrinks to match.
    n = int(std::remove(windows, windows + n, nc_state.mainWindow) - windows);
    return list_of(windows, n, names, count);
}

int NC_GetHotspotNameList(NI_Handle window, const char *sheetName, char ***names, int *count)
{
    *names = nullptr;
    *count = 0;
    NiSheet *s = window ? sheet_named(window, sheetName) : nullptr;
    NiHotspot **hotspots = nullptr;
    int n = 0;
    if (!s || NI_GetSheetHotspots(s, &hotspots, &n) != 0)
        return 0;
    return list_of(hotspots, n, names, count);
}

int NC_GetLinkNameList(NI_Handle window, const char *sheetName, const char *hotspotName,
                       char ***names, int *count)
{
    *names = nullptr;
    *count = 0;
    NiSheet *s = window ? sheet_named(window, sheetName) : nullptr;
    NiHotspot *h = nullptr;
    if (!s || NI_FindHotspotByName(s, hotspotName, &h) != 0 || !h)
        return 0;
    std::vector<NI_Handle> links;
    // The hotspot's links are collected from their linked list so they can be named like the other
    // lists.
    for (NiLink *l = h->links.first; l; l = l->next)
        links.push_back(l);
    return name_list(links.data(), int(links.size()), names, count);
}

int NC_GetTargetWindowName(char **name)
{
    *name = nullptr;
    NI_Handle window = nullptr;
    NcWindowRecord *record = nullptr;
    // Only window kinds 2 to 8 count as a target window with a name.
    if (!NC_GetTargetWindow(&window, &record) || !window || !record ||
        record->windowKind < 2 || record->windowKind > 8)
        return 0;
    return NI_GetName(window, name) == 0 && *name ? 1 : 0;
}

int NC_GetWindowId(NI_Handle window, intptr_t *id)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    *id = record ? NC_WsGetNativeWindowId(record) : 0;
    return *id ? 1 : 0;
}

int NC_CountWords(const char *text, const char *delimiters)
{
    if (!text || !delimiters)
        return 0;
    // strtok_r writes into the string, so it works on a copy and the caller's text is untouched;
    // runs of delimiters yield no empty words, so "a,,b" with "," counts 2.
    std::string copy = text;
    int n = 0;
    char *save = nullptr;
    for (char *w = strtok_r(copy.data(), delimiters, &save); w; w = strtok_r(nullptr, delimiters, &save))
        ++n;
    return n;
}


void NC_SortHandlesByName(NI_Handle *handles, int count)
{
    if (!handles || count < 2)
        return;
    // Each name is fetched once, and a nameless handle sorts as "", ahead of all others.
    std::vector<std::pair<std::string, NI_Handle>> named;
    for (int i = 0; i < count; ++i) {
        char *n = nullptr;
        NI_GetName(handles[i], &n);
        named.emplace_back(n ? n : "", handles[i]);
        free(n);
    }
    // The comparison is byte-wise, and the sort is stable, so handles with equal names keep their
    // input order.
    std::stable_sort(named.begin(), named.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (int i = 0; i < count; ++i)
        handles[i] = named[size_t(i)].second;
}

void NC_TrimLineEnd(char *text)
{
    if (!text)
        return;
    size_t n = strlen(text);
    // Strips only blanks, LF and CR from the end; tabs are kept.
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\n' || text[n - 1] == '\r'))
        text[--n] = '\0';
}

int NC_FindFontIndex(const char *name, int *index)
{
    FontCatalog *catalog = FNT_GetCatalog();
    if (!catalog || !name)
        return 0;
    int i = 0;
    // The index is the entry's 0-based position in the catalog list; the first family name
    // matching exactly (case-sensitive) wins.
    for (FontCatalogEntry *e = catalog->head; e; e = e->next, ++i)
        if (e->family_name && strcmp(e->family_name, name) == 0) {
            *index = i;
            return 1;
        }
    return 0;
}
