// Name lists joined with the list separator, unique names for windows,
// sheets and hotspots, the readability check before a CGM file is opened,
// colour definition on a sheet and the classification of a file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "nc.h"
#include "nc_command.h"
#include "nc_view.h"
#include "nc_window.h"
#include "did.h"
#include "ni.h"
#include "ni_msgstack.h"
#include "nc_ws.h"
#include "rti.h"

namespace {

// Utility routines shared by the core. They push error messages on the message stack and join
// lists of names with the configured list separator, returning strings from heap_copy that the
// caller frees. They rename a new window, sheet or hotspot until the name differs from its
// siblings, define colours, and answer small queries about files, profiles and device points.
// NC_ContainsListItem treats a separated list as whole items, and the object-name join uses it to
// drop duplicates.
void push_error(const char *format, const char *path, int line)
{
    // Room for the format, the path and a terminator is enough, because the %s in the format is
    // replaced by the path.
    std::string text(strlen(format) + strlen(path) + 1, '\0');
    snprintf(text.data(), text.size(), format, path);
    NC_PushMessage(text.c_str(), NC_SEVERITY_ERROR, "NC_Utilities", uint32_t(line));
}

// A malloc'd copy including the terminator, for callers that release it with free; null when
// allocation fails.
char *heap_copy(const std::string &s)
{
    char *p = (char *)malloc(s.size() + 1);
    if (p)
        memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// The names a new child of parent must avoid; false leaves the name alone.
bool names_to_avoid(NI_Handle parent, std::vector<std::string> *names, uint32_t *kind)
{
    // A handle whose name cannot be read still adds an empty name.
    auto take = [names](NI_Handle h) {
        char *name = nullptr;
        names->push_back(NI_GetName(h, &name) == 0 && name ? name : "");
        free(name);
    };
    if (!parent) {
        NiWindow **windows = nullptr;
        int count = 0;
        if (NI_GetWindowList(&windows, &count) != 0)
            return false;
        for (int i = 0; i < count; ++i)
            take(windows[i]);
        free(windows);
        // The bare word is reserved too, so a new window cannot be called just "window"; "sheet"
        // is reserved the same way below.
        names->push_back("window");
        *kind = NI_KIND_WINDOW;
        return true;
    }
    if (NI_GetKind(parent, kind) != 0)
        return false;
    if (*kind == NI_KIND_WINDOW) {
        NiSheet **sheets = nullptr;
        int count = 0;
        if (NI_GetWindowSheets(static_cast<NiWindow *>(parent), &sheets, &count) != 0)
            return false;
        for (int i = 0; i < count; ++i)
            take(sheets[i]);
        free(sheets);
        names->push_back("sheet");
        return true;
    }
    if (*kind == NI_KIND_SHEET) {
        for (NiHotspot *h = static_cast<NiSheet *>(parent)->hotspots.first; h; h = h->hs_next)
            take(h);
        // A sheet without hotspots gives false, so the name is kept as it is.
        return !names->empty();
    }
    return false;
}

} // namespace

// Returns 1 only for a readable path that is not a directory. Otherwise it pushes one error naming
// the cause and returns 0. A null path is tested as the empty path.
int NC_CheckCgmFileReadable(const char *path)
{
    if (!path)
        path = "";
    if (NC_FileTest(path, NC_FILE_DIR)) {
        push_error("Unable to open CGM file '%s', it is a directory", path, __LINE__);
        return 0;
    }
    if (NC_FileTest(path, NC_FILE_READ))
        return 1;
    if (NC_FileTest(path, 0))
        push_error("Unable to open CGM file '%s'.\nThe user has no read rights.", path, __LINE__);
    else
        push_error("Unable to open CGM file '%s'.\nThe file does not exist.", path, __LINE__);
    return 0;
}

// Returns 1 when name is an item of list, and 0 for a null list or a null or empty name. With
// separator ",", the list "ab,b" contains "b" (found on the second try), but "abc" does not.
int NC_ContainsListItem(const char *list, const char *separator, int separatorLength,
                        const char *name)
{
    if (!list || !name || !*name)
        return 0;
    size_t n = strlen(name);
    // Every occurrence is tried, and it counts only as a whole item: it starts
    // the list or follows a separator, and ends the list or meets a separator.
    for (const char *at = strstr(list, name); at; at = strstr(at + 1, name)) {
        bool starts = at == list ||
                      (separator && separatorLength > 0 && at - list >= separatorLength &&
                       strncmp(at - separatorLength, separator, size_t(separatorLength)) == 0);
        const char *end = at + n;
        bool ends = *end == '\0' || (separator && separatorLength > 0 &&
                                     strncmp(end, separator, size_t(separatorLength)) == 0);
        if (starts && ends)
            return 1;
    }
    return 0;
}

// Joins the handles' names with the separator, skipping empty names and names already added. If no
// name is added, *text stays null and the call still returns 1. A name that cannot be read fails
// the whole call.
int NC_JoinObjectNames(NI_Handle *handles, int count, char **text)
{
    if (text)
        *text = nullptr;
    if (!handles || !text || count < 1)
        return 0;
    const char *sep = NC_GetListSeparator();
    std::string out;
    bool any = false;
    for (int i = 0; i < count; ++i) {
        char *name = nullptr;
        if (NI_GetName(handles[i], &name) != 0)
            return 0;
        if (name && *name && !NC_ContainsListItem(out.c_str(), sep, int(strlen(sep)), name)) {
            out += name;
            any = true;
            if (i != count - 1)
                out += sep;
        }
        free(name);
    }
    if (!any)
        return 1;
    *text = heap_copy(out);
    return *text ? 1 : 0;
}

// Entry 0 of the colour names is left out of the text, but *count reports every entry returned:
// four names give three joined names and a count of 4.
int NC_JoinColorNames(NI_Handle container, char **text, int *count)
{
    if (text)
        *text = nullptr;
    if (count)
        *count = 0;
    if (!text || !count)
        return 0;
    char **names = nullptr;
    int n = 0;
    if (NI_GetColorNames(container, &names, &n) != 0)
        return 0;
    std::string out;
    for (int i = 1; i < n; ++i) {
        if (i > 1)
            out += NC_GetListSeparator();
        out += names[i] ? names[i] : "";
    }
    NI_FreeStringList(names);
    *text = heap_copy(out);
    *count = n;
    return *text ? 1 : 0;
}

// Null entries join as empty items, so positions are kept. When there are no strings the call
// succeeds with *text null.
int NC_JoinStrings(const char *const *strings, int count, char **text)
{
    if (text)
        *text = nullptr;
    if (!text)
        return 0;
    if (count < 1 || !strings)
        return 1;
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out += NC_GetListSeparator();
        out += strings[i] ? strings[i] : "";
    }
    *text = heap_copy(out);
    return *text ? 1 : 0;
}

// An empty sheet name means the target container. The colour is set both in that sheet and in the
// default table, and the call succeeds if either succeeds. A missing sheet shows a message box and
// returns 0.
int NC_DefineColor(NI_Handle window, const char *sheetName, const char *colourName, int red,
                   int green, int blue)
{
    NI_Handle sheet = nullptr;
    if (!sheetName || !*sheetName) {
        NC_GetTargetContainer(window, &sheet);
        if (!sheet) {
            NC_WsMessageBox(window, "No target sheet found", "Define Color Error", 2);
            return 0;
        }
    } else if (!NC_FindSheetByName(window, sheetName, &sheet)) {
        NC_WsMessageBox(window, "Specified sheet not found", "Define Color Error", 2);
        return 0;
    }
    const int32_t rgb[3] = {red, green, blue};
    int in_sheet = NI_SetNamedColor(sheet, colourName, rgb) == 0;
    int in_default = NI_SetNamedColor(nullptr, colourName, rgb) == 0;
    return in_sheet || in_default;
}

// Appends 1, 2, and so on to the original name until it matches no sibling, so "Plan" with
// siblings Plan and Plan1 becomes "Plan2". Returns 1 in every case. The name is unchanged when it
// is already free or the siblings cannot be listed.
int NC_MakeUniqueName(NI_Handle parent, char *name, int report)
{
    if (!name)
        return 1;
    std::vector<std::string> taken;
    uint32_t kind = 0;
    if (!names_to_avoid(parent, &taken, &kind))
        return 1;
    std::string base = name, candidate = name;
    auto is_taken = [&taken](const std::string &s) {
        for (const std::string &t : taken)
            if (t == s)
                return true;
        return false;
    };
    int counter = 0;
    while (is_taken(candidate))
        candidate = base + std::to_string(++counter);
    if (counter == 0)
        return 1;
    // Name buffers hold NC_TEXT_MAX characters and the terminator.
    snprintf(name, NC_TEXT_MAX + 1, "%s", candidate.c_str());
    // Only report 1 in the authoring host tells the user. The message box belongs to no window for
    // a new window, to the sheet's window for a hotspot, and to the parent window for a sheet.
    if (report == 1 && NC_GetHostKind() == NC_HOST_AUTHOR) {
        std::string text;
        if (!parent) {
            text = "Window name changed to:  " + candidate;
            NC_WsMessageBox(nullptr, text.c_str(), "Window Name Changed", 0);
        } else if (kind == NI_KIND_SHEET) {
            NiWindow *owner = nullptr;
            NI_GetOwnerWindow(parent, &owner);
            text = "Hotspot name changed to:  " + candidate;
            NC_WsMessageBox(owner, text.c_str(), "Hotspot Name Changed", 0);
        } else {
            text = "Sheet name changed to:  " + candidate;
            NC_WsMessageBox(parent, text.c_str(), "Sheet Name Changed", 0);
        }
    }
    return 1;
}

// The window's background entry, or the window's "white" entry when no background is set; returns
// 0 when neither is found.
int NC_GetBackgroundColor(NI_Handle window, DidNamedColor **colour)
{
    if (colour)
        *colour = nullptr;
    if (!colour)
        return 0;
    NiWindowProps *props = nullptr;
    if (NI_GetWindowProperties(static_cast<NiWindow *>(window), &props, NI_WIN_BACKGROUND) != 0)
        return 0;
    *colour = props->background;
    NI_FreeWindowProperties(props, NI_WIN_BACKGROUND);
    if (*colour)
        return 1;
    return NI_GetColorByName(window, "white", colour) == 0 && *colour ? 1 : 0;
}

// *kind is 0 whenever the model cannot report the kind.
int NC_GetObjectKind(NI_Handle handle, unsigned *kind)
{
    uint32_t k = 0;
    if (kind)
        *kind = 0;
    if (!kind || NI_GetKind(handle, &k) != 0)
        return 0;
    *kind = k;
    return 1;
}

// Succeeds whenever the file can be inquired. Only encodings 2 and 3 are reported as CGM; every
// other encoding stays unknown.
int NC_DetectFileFormat(const char *path, int *format)
{
    if (!format)
        return 0;
    *format = NC_FORMAT_UNKNOWN;
    uint32_t encoding = 0, header = 0;
    if (RTI_InquireCgmFile(path, &encoding, &header) != 0)
        return 0;
    if (encoding == 2 || encoding == 3)
        *format = NC_FORMAT_CGM;
    // Raster files are recognised once the raster library is there; until
    // then they stay not recognised.
    return 1;
}

namespace {

// Passed to get_version_number as the source of the build date text.
void build_date(char *buffer, size_t size)
{
    snprintf(buffer, size, "%s", __DATE__);
}

// The version component of the running host.
int host_component(int host)
{
    switch (host) {
    case NC_HOST_AUTHOR: return 1;
    case NC_HOST_INLINE: return 6;
    case NC_HOST_ACTIVEX: return 7;
    case NC_HOST_FERNOTYPE: return 11;
    default: return 0;
    }
}

// Device coordinates as integers; values an int cannot hold are limited.
int device_int(float v)
{
    // NaN becomes 0, and other values are clamped to ±1e9 before the cast, so the conversion to
    // int is always defined.
    return std::isnan(v) ? 0 : int(std::clamp(v, -1e9f, 1e9f));
}

} // namespace

// Starts from the open profile's name text, or a default when there is none. Source, Date and
// ColourClass entries are appended only when missing, so a name that already holds "Date:" keeps
// its date. The result is malloc'd; the call returns 0 when no date can be made or the copy fails.
int NC_BuildProfileDescription(char **text, int *profileKind)
{
    if (!text || !profileKind)
        return 0;
    *text = nullptr;
    *profileKind = NC_GetProfileKind();
    const char *name = NC_GetProfileName();
    std::string s = name ? name : "\"ProfileId:Vectoview\" \"ProfileEd:3.0\"";
    if (s.find("Source:") == std::string::npos) {
        char banner[256];
        get_version_number(host_component(NC_GetHostKind()), nullptr, banner, sizeof banner,
                           build_date);
        // "Version <number> Built on ...": the number is the second word
        char word[64] = "";
        sscanf(banner, "%*s %63s", word);
        s += std::string(" \"Source:Halyx Vectoview ") + NC_GetHostKindName() + " Version " +
             word + "\"";
    }
    if (s.find("Date:") == std::string::npos) {
        char *date = NC_DateString(0);
        if (!date)
            return 0;
        s += std::string(" \"Date:") + date + "\"";
        free(date);
    }
    if (s.find("ColourClass:") == std::string::npos)
        s += " \"ColourClass:colour\"";
    *text = heap_copy(s);
    return *text != nullptr;
}

// Points are converted to integer device coordinates, thinned there with tolerance, and the kept
// points are converted back into the front of points; *count becomes the number kept. The window's
// prompt chooses the coordinate space, or 0 when there is no prompt.
int NC_ThinPolylinePoints(NI_Handle window, float *points, int *count, int tolerance)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record || !points || !count)
        return 0;
    int n = *count;
    if (n < 1)
        return 1;
    int space = record->prompt ? record->prompt->coordinateSpace : 0;
    std::vector<DidIntPoint> device;
    // An allocation failure returns 0 and leaves points and count untouched.
    try {
        device.resize(size_t(n));
    } catch (const std::bad_alloc &) {
        return 0;
    }
    for (int i = 0; i < n; ++i) {
        float d[2];
        NC_SheetToDevicePoint(window, space, d, &points[2 * i]);
        // out-of-range values would not convert to int
        device[size_t(i)] = {device_int(d[0]), device_int(d[1])};
    }
    int kept = DID_ThinPoints(device.data(), n, tolerance);
    for (int i = 0; i < kept; ++i) {
        float d[2] = {float(device[size_t(i)].x), float(device[size_t(i)].y)};
        NC_DeviceToSheetPoint(window, space, &points[2 * i], d);
    }
    *count = kept;
    return 1;
}

int NC_ProcessPendingEvents()
{
    return NC_WsProcessPendingEvents();
}

// The pointer in window pixels, for the magnifier's pointer callback; 1 while
// the pointer is inside the window.
int NC_GetMagnifierPointer(NI_Handle window, NcDevicePoint *point)
{
    if (!point)
        return 0;
    *point = NcDevicePoint{};
    DidPoint world{};
    return NC_WsPointerInWindow(window, 1, &world, point) ? 1 : 0;
}
