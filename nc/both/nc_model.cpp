// Where the core state reaches into the model: window records and their
// directories, preference flags copied into every window, colour names,
// profile names and definitions, and the decoration of lines.
#include <cstdlib>
#include <cstring>
#include <string>

#include "cfg.h"
#include "nc.h"
#include "nc_int.h"
#include "ni.h"

// Connects core settings to the model's windows and resources. Each window's record sits in that
// window's user data and is reached through NC_GetWindowData, which the directory setter uses for
// every listed window. The flag setter writes one value into several window properties, and the
// mask chooses which of them change. Colour lookups use the model's default table, and the profile
// helpers return 1 when the model call returns 0.
NcWindowRecord *NC_GetWindowData(NI_Handle window)
{
    void *client = nullptr;
    if (!NI_IsWindow(window) || NI_GetWindowUserData(static_cast<NiWindow *>(window), &client))
        return nullptr;
    return static_cast<NcWindowRecord *>(client);
}

void nc_set_window_directories(const char *path)
{
    NiWindow **windows = nullptr;
    int count = 0;
    if (NI_GetWindowList(&windows, &count) != 0)
        return;
    for (int i = 0; i < count; ++i)
        if (NcWindowRecord *record = NC_GetWindowData(windows[i]))
            nc_copy_text(record->windowDirectory, path, NC_PATH_MAX);
    free(windows);
}

void nc_put_window_flag(unsigned mask, int flag)
{
    NiWindow **windows = nullptr;
    int count = 0;
    if (NI_GetWindowList(&windows, &count) != 0)
        return;
    NiWindowProps props = {};
    // All three fields get the same value; the mask decides which of them each window takes.
    props.halos = props.arrows = props.center_text = uint32_t(flag);
    for (int i = 0; i < count; ++i)
        NI_PutWindowProperties(windows[i], &props, mask);
    free(windows);
}

const char *nc_color_name(const int rgb[3])
{
    const int32_t value[3] = {rgb[0], rgb[1], rgb[2]};
    DidNamedColor *entry = nullptr;
    if (NI_GetColorByValue(nullptr, value, &entry) != 0 || !entry)
        return nullptr;
    // The returned name belongs to the colour entry and is not copied here.
    return entry->name;
}

int nc_color_by_name(const char *name, int rgb[3])
{
    DidNamedColor *entry = nullptr;
    if (NI_GetColorByName(nullptr, name, &entry) != 0 || !entry)
        return 0;
    rgb[0] = entry->red;
    rgb[1] = entry->green;
    rgb[2] = entry->blue;
    return 1;
}

// A profile file names its profile in its METAFILE DESCRIPTION.
int nc_read_profile_name(const char *path, char **name)
{
    return NI_ReadMetafileDescription(path, name) == 0;
}

int nc_load_profile_extensions(const char *file)
{
    return NI_LoadDefaultProfile(file, ".ext") == 0;
}

int NC_ApplyDecorationPreference(const char *name, int position, float scale)
{
    QlLineProps attrs = {};
    uint32_t mask = 0;
    char dir[CFG_PATH_SIZE];
    if (CFG_FindSupportFile(nullptr, CFG_KIND_SYMBOL, dir) == 0) {
        mask |= 0x100;
        NiSheet *symbol = nullptr;
        // The symbol name is appended directly to the support directory. A name of "none" or null
        // sets no decoration, while the decoration bit is still set in the mask.
        if (name && strcmp(name, "none") != 0)
            NC_OpenReferencedFile((std::string(dir) + name).c_str(), "", &symbol);
        attrs.decoration = symbol;
    }
    if (scale >= 0.0f) {
        attrs.decoration_scale = scale;
        mask |= 0x400;
    }
    // Positions outside 0..3 become 0. The position bit is set on every call.
    attrs.decoration_pos = position >= 0 && position <= 3 ? uint32_t(position) : 0;
    mask |= 0x200;
    return NI_PutLineAttributes(nullptr, &attrs, mask);
}
