// The logical palette shared by every palette device (1 and 8 bits) of the
// process, and the device colormap of a palette device. Colours enter the
// palette once, with a reference count on their node; a full palette hands
// out its nearest entry. The state lives from the first palette device's
// open to the close of the last one.
#include <cstdlib>
#include <cstring>

#include "didw_int.h"
#include "img.h"

// Every function in this file works on this one process-wide palette state.
static DidwSharedPalette &pal = didw_state.pal;

bool didw_palette_exists()
{
    return pal.handle != nullptr;
}

// Reads the system palette facts once. Without palette capability the first
// build fails; later ones go on with 16 entries, 8 of them reserved.
static int read_facts(HDC dc)
{
    // facts_read is set before the checks, so only the first call can report a missing palette
    // capability. Capacity and reserved counts outside 1..256 fall back to 16 and 8.
    if (pal.facts_read)
        return 1;
    pal.facts_read = 1;
    if (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE) {
        pal.capacity = GetDeviceCaps(dc, SIZEPALETTE);
        pal.reserved = GetDeviceCaps(dc, NUMRESERVED);
        if (pal.capacity <= 0 || pal.reserved <= 0 || pal.capacity > 256) {
            pal.capacity = 16;
            pal.reserved = 8;
        }
        return 1;
    }
    pal.capacity = 16;
    pal.reserved = 8;
    if (!pal.system_colors) {
        static const COLORREF defaults[8] = {
            RGB(0, 0, 0),     RGB(255, 255, 255), RGB(255, 0, 0),   RGB(0, 255, 0),
            RGB(0, 0, 255),   RGB(255, 255, 0),   RGB(0, 255, 255), RGB(255, 0, 255),
        };
        pal.system_colors = static_cast<COLORREF *>(malloc(sizeof(defaults)));
        if (pal.system_colors)
            memcpy(pal.system_colors, defaults, sizeof(defaults));
    }
    return 0;
}

// Chains the nodes backwards, so n = 3 gives the free list pool[2] -> pool[1] -> pool[0]. Nodes
// start zeroed by calloc.
static int create_pool(int n)
{
    if (n <= 0)
        return 0;
    pal.pool = static_cast<DidwColorNode *>(calloc(size_t(n), sizeof(DidwColorNode)));
    if (!pal.pool)
        return 0;
    pal.pool_size = n;
    for (int i = 0; i < n; i++)
        pal.pool[i].next = i > 0 ? &pal.pool[i - 1] : nullptr;
    pal.free_list = &pal.pool[n - 1];
    pal.used_list = nullptr;
    pal.used_nodes = 0;
    return 1;
}

// The GDI palette is created lazily from the first pal.used buffer entries; with no entries used
// yet, no palette is made.
static int ensure_handle()
{
    if (pal.handle)
        return 1;
    if (!pal.buffer || pal.used <= 0)
        return 0;
    pal.buffer->palNumEntries = WORD(pal.used);
    pal.handle = CreatePalette(pal.buffer);
    return pal.handle ? 1 : 0;
}

// A linear search of the used list, matching either by palette index or by colour, that returns
// the first hit.
static DidwColorNode *used_node_with(bool by_index, int index, COLORREF color)
{
    for (DidwColorNode *n = pal.used_list; n; n = n->next)
        if (by_index ? n->index == index : n->color == color)
            return n;
    return nullptr;
}

// Pops the head of the free list and pushes it onto the front of the used list with one reference.
static DidwColorNode *take_free_node(int index, COLORREF color)
{
    DidwColorNode *n = pal.free_list;
    if (!n)
        return nullptr;
    pal.free_list = n->next;
    n->next = pal.used_list;
    pal.used_list = n;
    n->refs = 1;
    n->index = index;
    n->color = color;
    n->releasable = 1;
    pal.used_nodes++;
    return n;
}

// One reference on the palette entry of color (0x00BBGGRR); null on failure.
static DidwColorNode *allocate_color(COLORREF color)
{
    BYTE r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    for (int i = 0; i < pal.used; i++) {
        const PALETTEENTRY &e = pal.buffer->palPalEntry[i];
        if (e.peRed == r && e.peGreen == g && e.peBlue == b) {
            DidwColorNode *n = used_node_with(false, 0, color);
            if (n) {
                n->refs++;
                return n;
            }
            // The entry outlived its node: give it a node again.
            return take_free_node(i, color);
        }
    }
    if (pal.used >= pal.capacity || !pal.free_list) {
        if (pal.used <= 0)
            return nullptr;
        pal.buffer->palNumEntries = WORD(pal.used);
        HPALETTE tmp = CreatePalette(pal.buffer);
        if (!tmp)
            return nullptr;
        UINT idx = GetNearestPaletteIndex(tmp, color);
        DeleteObject(tmp);
        DidwColorNode *n = used_node_with(true, int(idx), 0);
        if (n)
            n->refs++;
        return n;
    }
    PALETTEENTRY &e = pal.buffer->palPalEntry[pal.used];
    e.peRed = r;
    e.peGreen = g;
    e.peBlue = b;
    e.peFlags = 0;
    DidwColorNode *n = take_free_node(pal.used, color);
    if (n)
        pal.used++;
    return n;
}

// Entries below the reserved count are never released. At zero references, the node returns to the
// free list, but its buffer entry and pal.used stay as they are, so the colour can be found again
// by allocate_color.
static void release_node(DidwColorNode *node)
{
    if (!node || node->index < pal.reserved)
        return;
    if (--node->refs > 0 || !node->releasable)
        return;
    for (DidwColorNode **pp = &pal.used_list; *pp; pp = &(*pp)->next) {
        if (*pp == node) {
            *pp = node->next;
            node->next = pal.free_list;
            pal.free_list = node;
            pal.used_nodes--;
            return;
        }
    }
}

// A 2-colour device gets a one-channel grey colormap of 256 levels; other devices get the
// library's default colormap.
static int ensure_colormap(DidwPrivate *p)
{
    if (p->colormap)
        return 1;
    int grey_sizes[1] = {256};
    ImgAttr grey[] = {
        {IMG_CMAP_MODEL, IMG_MODEL_GREY},
        {IMG_CMAP_CHANNELS, 1},
        {IMG_CMAP_CUBE_SIZES, reinterpret_cast<intptr_t>(grey_sizes)},
    };
    unsigned rc = p->color_total == 2 ? IMG_CreateColormap(&p->colormap, grey, 3)
                                      : IMG_CreateColormap(&p->colormap, nullptr, 0);
    return rc == IMG_OK && p->colormap ? 1 : 0;
}

// Stores the device's colour entry k, giving back the reference it held.
static int store_entry(DidwPrivate *p, int k, DidwColorNode *node, COLORREF color)
{
    // Capacity grows in steps of 20 until index k fits: a capacity of 16 with k = 40 gives 56. The
    // new tail is zeroed, so unused entries hold no node.
    if (k >= p->color_capacity) {
        int cap = p->color_capacity + 20;
        while (cap <= k)
            cap += 20;
        auto *grown = static_cast<DidwColorEntry *>(
            realloc(p->colors, size_t(cap) * sizeof(DidwColorEntry)));
        if (!grown)
            return 0;
        memset(grown + p->color_capacity, 0,
               size_t(cap - p->color_capacity) * sizeof(DidwColorEntry));
        p->colors = grown;
        p->color_capacity = cap;
    }
    // The reference held by the old entry is given back before it is overwritten, so reference
    // counts stay balanced when an index is reused.
    if (k < p->color_count && p->colors[k].node)
        release_node(p->colors[k].node);
    p->colors[k] = DidwColorEntry{1, node, color};
    if (k >= p->color_count)
        p->color_count = k + 1;
    return 1;
}

// Builds (or extends) the shared palette from the device colormap.
static int build_palette(DidwPrivate *p)
{
    HDC dc = p->window_dc;
    if (!dc)
        return 0;
    if (!read_facts(dc))
        return 0;
    if (!ensure_colormap(p))
        return 0;
    if (!pal.buffer) {
        size_t size = sizeof(LOGPALETTE) + size_t(pal.capacity) * sizeof(PALETTEENTRY);
        pal.buffer = static_cast<LOGPALETTE *>(calloc(1, size));
        if (!pal.buffer)
            return 0;
        pal.buffer->palVersion = 0x300;
        pal.used = 0;
    }
    if (!pal.pool && !create_pool(pal.capacity))
        return 0;
    int n = IMG_GetColormapSize(p->colormap);
    if (n <= 0)
        return 0;
    // entry_colors keeps two words per entry, the colour followed by a zero.
    if (n > pal.entry_count) {
        free(pal.entry_colors);
        free(pal.entry_index);
        pal.entry_colors = static_cast<uint32_t *>(calloc(size_t(n) * 2, sizeof(uint32_t)));
        pal.entry_index = static_cast<int *>(calloc(size_t(n), sizeof(int)));
        pal.entry_count = pal.entry_colors && pal.entry_index ? n : 0;
        if (!pal.entry_count)
            return 0;
    }
    bool grey = p->colormap->channels == 1;
    int old_used = pal.used;
    // Grey levels go in even first: a palette that fills up still spans the ramp.
    for (int visit = 0; visit < n; visit++) {
        int i = visit;
        if (grey)
            i = visit < (n + 1) / 2 ? visit * 2 : (visit - (n + 1) / 2) * 2 + 1;
        int r, g, b;
        if (grey) {
            r = g = b = IMG_ColormapValue(p->colormap, 0, i);
        } else {
            r = IMG_ColormapValue(p->colormap, 0, i);
            g = IMG_ColormapValue(p->colormap, 1, i);
            b = IMG_ColormapValue(p->colormap, 2, i);
        }
        COLORREF c = RGB(r, g, b);
        DidwColorNode *node = allocate_color(c);
        if (!node)
            return 0;
        // Kept by entry index, so entry i always maps to its own colour.
        if (!store_entry(p, i, node, c))
            return 0;
        pal.entry_colors[2 * i] = c;
        pal.entry_colors[2 * i + 1] = 0;
        pal.entry_index[i] = node->index;
    }
    // An existing handle is resized and given the new entries; without a handle, ensure_handle
    // later builds one from the whole buffer.
    if (pal.handle && pal.used > old_used) {
        ResizePalette(pal.handle, UINT(pal.used));
        SetPaletteEntries(pal.handle, UINT(old_used), UINT(pal.used - old_used),
                          &pal.buffer->palPalEntry[old_used]);
    }
    return 1;
}

// Each device gets its own table of color_total entries. Only an open that finds the state
// uninitialised makes the pool (at least 256 nodes) and builds the palette. initialised is set
// even when that build fails, so later opens do not rebuild.
int didw_palette_open(DidDevice *dev, DidwPrivate *p)
{
    p->colors = static_cast<DidwColorEntry *>(
        calloc(size_t(p->color_total), sizeof(DidwColorEntry)));
    if (!p->colors)
        return DID_FAIL(DID_E_NO_MEMORY);
    p->color_capacity = p->color_total;
    if (!pal.initialised) {
        // Room for every entry a palette can have, also when a 2-colour device comes first.
        if (!pal.pool && !create_pool(p->color_total > 256 ? p->color_total : 256))
            return DID_FAIL(DID_E_NO_MEMORY);
        build_palette(p);   // its result does not fail the open
    }
    pal.initialised = 1;
    return 1;
}

// Releases every shared allocation and the GDI palette, and resets the counts and lists to empty.
void didw_palette_free_state()
{
    free(pal.buffer);
    pal.buffer = nullptr;
    pal.used = 0;
    free(pal.entry_colors);
    free(pal.entry_index);
    pal.entry_colors = nullptr;
    pal.entry_index = nullptr;
    pal.entry_count = 0;
    free(pal.pool);
    pal.pool = nullptr;
    pal.pool_size = 0;
    pal.free_list = pal.used_list = nullptr;
    pal.used_nodes = 0;
    free(pal.system_colors);
    pal.system_colors = nullptr;
    if (pal.handle)
        DeleteObject(pal.handle);   // no device is left to use it
    pal.handle = nullptr;
}

// Each entry's node reference is given back first. open_count drops only for devices with
// palette_flag set, but the shared state is freed whenever the count is zero afterwards.
void didw_palette_close(DidwPrivate *p)
{
    for (int k = 0; k < p->color_count; k++)
        release_node(p->colors[k].node);
    free(p->colors);
    p->colors = nullptr;
    p->color_count = p->color_capacity = 0;
    if (p->palette_flag && pal.open_count > 0)
        pal.open_count--;
    if (pal.open_count == 0)
        didw_palette_free_state();
}

// Does nothing without a palette. TRUE selects it as a background palette before realising it.
void didw_realize_in(HDC dc)
{
    if (!dc || !ensure_handle())
        return;
    SelectPalette(dc, pal.handle, TRUE);
    RealizePalette(dc);
}

int didw_realize_palette(DidDevice *dev)
{
    DidwPrivate *p = didw_private(dev);
    if (!p || !p->current_dc || !pal.buffer || !ensure_handle())
        return 0;
    SelectPalette(p->current_dc, pal.handle, TRUE);
    // GDI_ERROR from RealizePalette is reported as 0.
    return RealizePalette(p->current_dc) == GDI_ERROR ? 0 : 1;
}

int didw_get_palette(DidDevice *dev, DidNativeId *out)
{
    if (!didw_private(dev))
        return 0;
    if (!out || !pal.buffer || !ensure_handle())
        return 0;
    *out = reinterpret_cast<DidNativeId>(pal.handle);
    return 1;
}

int didw_delete_palette(DidDevice *dev)
{
    if (!didw_private(dev))
        return 0;
    if (!pal.handle)
        return 0;
    // The buffer is kept, so a later ensure_handle can recreate the palette from it.
    UnrealizeObject(pal.handle);
    DeleteObject(pal.handle);
    pal.handle = nullptr;
    return 1;
}

int didw_make_device_colormap(DidDevice *dev)
{
    DidwPrivate *p = didw_private(dev);
    if (!p || !ensure_colormap(p))
        return 0;
    // For direct colour, the colormap is created but not attached to dev.
    if (!p->palette_flag)
        return 1;   // direct colour: the device keeps no colormap
    // Done once per device. Each entry gets a second table holding its palette colour's channels,
    // plus an index map to the low byte of its palette index. This requires 8-bit values and no
    // more entries than the shared tables hold.
    if (!p->colormap_loaded) {
        if (!build_palette(p))
            return 0;
        ImgColormap *cm = p->colormap;
        int n = IMG_GetColormapSize(cm);
        if (cm->value_bits != 8 || n <= 0 || n > pal.entry_count)
            return 0;
        uint8_t *second[IMG_MAX_CHANNELS] = {};
        uint8_t *map = static_cast<uint8_t *>(malloc(size_t(n)));
        int ok = map != nullptr;
        for (int c = 0; c < cm->channels && ok; c++) {
            second[c] = static_cast<uint8_t *>(malloc(size_t(n)));
            ok = second[c] != nullptr;
        }
        if (ok) {
            for (int i = 0; i < n; i++) {
                COLORREF col = pal.entry_colors[2 * i];
                for (int c = 0; c < cm->channels; c++)
                    second[c][i] = c == 0 ? GetRValue(col) : c == 1 ? GetGValue(col)
                                                                    : GetBValue(col);
                map[i] = uint8_t(pal.entry_index[i] & 0xFF);
            }
            ImgAttr attrs[] = {
                {IMG_CMAP_SECOND, reinterpret_cast<intptr_t>(second)},
                {IMG_CMAP_INDEX_MAP, reinterpret_cast<intptr_t>(map)},
            };
            ok = IMG_SetColormapAttributes(cm, attrs, 2) == IMG_OK;
        }
        // second starts zeroed, so slots that were never allocated are null, and free(nullptr)
        // does nothing.
        for (uint8_t *s : second)
            free(s);
        free(map);
        if (!ok)
            return 0;
        p->colormap_loaded = 1;
        pal.loaded_count++;
    }
    dev->colormap = p->colormap;
    // The colormap stays owned by the backend, and dev only refers to it.
    dev->colormap_backend_owned = 1;
    return 1;
}
