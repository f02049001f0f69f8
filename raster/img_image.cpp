// The raster image record: creation from an attribute list (buffers, views
// sharing a parent's buffer through the shared pixel-store pool, tiled grids),
// release, accessors, pixel addressing and the recently-used tile list.
// Sizes are checked in 64 bits before anything is allocated.
#include <cstdlib>
#include <cstring>

#include "img.h"
#include "nc_containers.h"

// Module-wide state, each part created on first use and released by IMG_TermModule.
struct ImgState {
    ImgColormap *default_colormap;   // owned; the 6 x 7 x 6 cube
    RefHandlePool *shared_pool;      // owned
};
static ImgState img_state;

ImgColormap *IMG_DefaultColormap()
{
    // Created lazily. If creation fails, null is returned and the next call tries again.
    if (!img_state.default_colormap)
        IMG_CreateColormap(&img_state.default_colormap, nullptr, 0);
    return img_state.default_colormap;
}

RefHandlePool *IMG_SharedPixelPool()
{
    // The pool is made on first use. A nonzero status leaves it null, so the next call retries,
    // and IMG_Create reports IMG_E_SHARED_POOL in the meantime.
    if (!img_state.shared_pool && REFPOOL_Create(&img_state.shared_pool, 30) != 0)
        img_state.shared_pool = nullptr;
    return img_state.shared_pool;
}

void IMG_TermModule()
{
    // After the reset, both parts are recreated on demand by the next call.
    IMG_FreeColormap(img_state.default_colormap);
    if (img_state.shared_pool)
        REFPOOL_Destroy(img_state.shared_pool);
    img_state = ImgState{};
}

// Release callback handed to the pool along with a parent's buffer; the second argument is
// ignored.
void IMG_FreeBuffer(void *buffer, void *unused)
{
    (void)unused;
    std::free(buffer);
}

// The image whose grid and list a tiled view uses.
static ImgImage *grid_owner(ImgImage *img)
{
    // Tiled views reuse their parent's tile array and recently-used list. The walk climbs through
    // nested tiled views to the image that allocated the grid.
    while ((img->flags & IMG_IS_VIEW) && (img->flags & IMG_IS_TILED) && img->parent)
        img = img->parent;
    return img;
}

// Only images that are not tiled views own their tile array and free it in IMG_Free.
static bool owns_grid(const ImgImage *img)
{
    return !((img->flags & IMG_IS_VIEW) && (img->flags & IMG_IS_TILED));
}

static unsigned create_grid(ImgImage *img)
{
    // The product is taken in 64 bits: 70000 x 70000 tiles would wrap in 32. Empty grids and grids
    // over IMG_MAX_TILES are refused as out of memory.
    uint64_t n = uint64_t(img->tiles_across) * img->tiles_down;
    if (n == 0 || n > IMG_MAX_TILES)
        return IMG_E_NO_MEMORY;
    // The array is zeroed, so every tile starts with null data, null links and no flags until set
    // below.
    auto *tiles = static_cast<ImgTile *>(std::calloc(size_t(n), sizeof(ImgTile)));
    if (!tiles)
        return IMG_E_NO_MEMORY;
    uint32_t across = img->tiles_across, down = img->tiles_down;
    for (uint32_t r = 0; r < down; r++)
        for (uint32_t c = 0; c < across; c++) {
            // Tiles are row-major. With 3 tiles across, tile 4 is row 1, column 1; its left is 3,
            // its right 5, up is 1, and down is 7 when a third row exists.
            ImgTile *t = &tiles[size_t(r) * across + c];
            t->left = c ? t - 1 : nullptr;
            t->right = c + 1 < across ? t + 1 : nullptr;
            t->up = r ? t - across : nullptr;
            t->down = r + 1 < down ? t + across : nullptr;
            // Deferred tiles get their buffer on first access, in IMG_LoadTile.
            if (img->flags & IMG_DEFER_TILES)
                t->flags |= IMG_TILE_DEFERRED;
        }
    img->first_tile = tiles;
    img->tile_count = uint32_t(n);
    return IMG_OK;
}

// Needs the grid from create_grid and row_bytes already set. IMG_Create marks the image as owning
// pixels beforehand, so buffers allocated before a failure are released by IMG_Free.
static unsigned alloc_pixels(ImgImage *img)
{
    if (!(img->flags & IMG_IS_TILED)) {
        uint64_t size = uint64_t(img->row_bytes) * img->height;
        if (size > IMG_MAX_BUFFER_BYTES)
            return IMG_E_NO_MEMORY;
        // One spare byte past the last row, zeroed like the rest.
        img->pixels = static_cast<uint8_t *>(std::calloc(size_t(size) + 1, 1));
        if (!img->pixels)
            return IMG_E_NO_MEMORY;
        // The single tile of a non-tiled image points at the same buffer.
        img->first_tile->data = img->first_tile->current = img->pixels;
        img->first_tile->size = uint32_t(size);
        img->first_tile->flags |= IMG_TILE_RESIDENT;
        return IMG_OK;
    }
    uint64_t size = uint64_t(img->tile_height) * img->row_bytes;
    // Each tile is capped at the buffer limit, and an eagerly allocated grid's total at four times
    // that. Deferred grids are not totalled because their tiles are allocated one at a time.
    if (size > IMG_MAX_BUFFER_BYTES ||
        (!(img->flags & IMG_DEFER_TILES) && size * img->tile_count > 4 * IMG_MAX_BUFFER_BYTES))
        return IMG_E_NO_MEMORY;
    for (uint32_t i = 0; i < img->tile_count; i++) {
        ImgTile *t = &img->first_tile[i];
        t->size = uint32_t(size);
        // Deferred tiles are marked resident with no data. IMG_LoadTile sees the deferred flag and
        // null data and allocates then.
        t->flags |= IMG_TILE_RESIDENT;
        if (img->flags & IMG_DEFER_TILES)
            continue;
        t->data = static_cast<uint8_t *>(std::calloc(size_t(size) + 1, 1));
        if (!t->data)
            return IMG_E_NO_MEMORY;
        t->current = t->data;
        t->flags &= ~uint32_t(IMG_TILE_DEFERRED);
    }
    return IMG_OK;
}

// Pads a byte count: 16 rounds up to even, 32 to a multiple of 4, 24 adds 3 - n % 4, and any other
// value leaves n. For n = 13 these give 14, 16 and 15.
static uint64_t aligned_row_bytes(uint64_t n, uint32_t align)
{
    switch (align) {
    case 16: return (n + 1) & ~uint64_t(1);
    case 32: return (n + 3) & ~uint64_t(3);
    case 24: return n + (3 - n % 4);   // remainder 3: never a multiple of 4
    }
    return n;
}

static uint32_t ceil_div(uint32_t a, uint32_t b)
{
    // Rounds up in 64 bits so a value near 2^32 does not wrap; ceil_div(600, 256) is 3. b must be
    // nonzero, which the tile attribute checks ensure.
    return uint32_t((uint64_t(a) + b - 1) / b);
}

// Applies the attributes in list order, later ones overriding earlier ones. On any failure the
// partly built image is freed and *out stays null.
unsigned IMG_Create(ImgImage **out, const ImgPixelFormat *fmt, uint32_t width, uint32_t height,
                    const ImgAttr *attrs, int count)
{
    if (!out)
        return IMG_E_BAD_ARGUMENT;
    *out = nullptr;
    if (!fmt)
        return IMG_E_BAD_ARGUMENT;
    auto *img = static_cast<ImgImage *>(std::calloc(1, sizeof(ImgImage)));
    if (!img)
        return IMG_E_NO_MEMORY;
    img->width = width;
    img->height = height;
    img->bit_order = IMG_BIT_ORDER_MSB;
    img->tile_limit = 20;
    img->row_align = 16;

    bool allocate = true, tiled = false, row_bytes_given = false;
    uint32_t tile_w = 256, tile_h = 256;
    // Default grid of 256-pixel tiles, used only if a tile attribute makes the image tiled.
    uint32_t across = ceil_div(width, 256), down = ceil_div(height, 256);
    uint32_t row_bytes = 0;
    const ImgColormap *cmap = nullptr;
    ImgImage *parent = nullptr;
    unsigned rc = IMG_OK;
    // The loop stops at the first refused attribute.
    for (int i = 0; attrs && i < count && rc == IMG_OK; i++) {
        intptr_t v = attrs[i].value;
        uint32_t u = uint32_t(v);
        switch (attrs[i].key) {
        case IMG_ATTR_PIXELS:
            img->pixels = reinterpret_cast<uint8_t *>(v);
            allocate = false;
            break;
        // Only a value of exactly 1 asks for an owned buffer. Since PIXELS and PARENT also clear
        // allocate, whichever of these comes last decides.
        case IMG_ATTR_OWN: allocate = v == 1; break;
        case IMG_ATTR_PARENT:
            parent = reinterpret_cast<ImgImage *>(v);
            allocate = false;
            break;
        case IMG_ATTR_VIEW_X: img->view_x = int32_t(v); break;
        case IMG_ATTR_VIEW_Y: img->view_y = int32_t(v); break;
        case IMG_ATTR_ALIGN: img->row_align = u; break;
        case IMG_ATTR_COLORMAP: cmap = reinterpret_cast<const ImgColormap *>(v); break;
        // Nonzero selects MSB-first bits, zero LSB-first.
        case IMG_ATTR_BIT_ORDER: img->bit_order = v ? IMG_BIT_ORDER_MSB : IMG_BIT_ORDER_LSB; break;
        case IMG_ATTR_TILE_WIDTH:
        case IMG_ATTR_TILE_HEIGHT:
        case IMG_ATTR_TILES_ACROSS:
        case IMG_ATTR_TILES_DOWN: {
            tiled = true;
            // A zero size or count would divide by zero: refused.
            if (u == 0) {
                rc = IMG_E_BAD_ARGUMENT;
                break;
            }
            int key = attrs[i].key;
            if (key == IMG_ATTR_TILE_WIDTH) {
                tile_w = u;
                across = ceil_div(width, u);
            } else if (key == IMG_ATTR_TILE_HEIGHT) {
                tile_h = u;
                down = ceil_div(height, u);
            } else if (key == IMG_ATTR_TILES_ACROSS) {
                // A tile count derives the tile size by flooring: width 600 over 4 tiles gives
                // 150. So a count overrides an earlier tile width, and a later tile width
                // overrides a count.
                across = u;
                tile_w = width / u;
            } else {
                down = u;
                tile_h = height / u;
            }
            break;
        }
        case IMG_ATTR_FLAG14: img->flags |= IMG_ATTR14; break;
        case IMG_ATTR_TILE_LIMIT: img->tile_limit = u; break;
        // Setting or clearing deferral also makes the image tiled.
        case IMG_ATTR_DEFER:
            tiled = true;
            if (v)
                img->flags |= IMG_DEFER_TILES;
            else
                img->flags &= ~uint32_t(IMG_DEFER_TILES);
            break;
        case IMG_ATTR_ROW_BYTES:
            row_bytes = u;
            row_bytes_given = true;
            break;
        default: break;
        }
    }

    // The class and the format copy come first: the view checks need the depth.
    uint32_t type = IMG_FMT_UNKNOWN;
    img->cls = IMG_ClassOf(fmt, &type);
    // The descriptor is copied. An unrecognised one is kept, but typed unknown, and gets the
    // fallback class.
    img->format = *fmt;
    if (type == IMG_FMT_UNKNOWN)
        img->format.type = IMG_FMT_UNKNOWN;
    const uint64_t bpp = img->format.bits;
    if (bpp > 64)
        rc = IMG_E_BAD_ARGUMENT;

    // A parent makes this image a view, and the parent's colormap takes precedence over any
    // COLORMAP attribute.
    if (rc == IMG_OK && parent) {
        img->parent = parent;
        img->flags |= IMG_IS_VIEW;
        if (parent->colormap)
            cmap = parent->colormap;
        // A view must lie inside its parent and read no more bits per pixel,
        // or its pixel loops would run past the parent's storage.
        if (img->view_x < 0 || img->view_y < 0 ||
            uint64_t(img->view_x) + width > parent->width ||
            uint64_t(img->view_y) + height > parent->height || bpp > parent->format.bits) {
            rc = IMG_E_BAD_ARGUMENT;
        } else if ((parent->flags & IMG_OWNS_PIXELS) && !(parent->flags & IMG_IS_TILED) &&
                   !parent->user_data) {
            // When the parent owns a plain buffer not tied to user data, the buffer goes under a
            // shared pool handle, so parent and view can each drop it in either order. An existing
            // handle just gains a reference for the view.
            if (parent->shared) {
                REFPOOL_AddRef(parent->shared);
                img->shared = parent->shared;
            } else {
                RefHandlePool *pool = IMG_SharedPixelPool();
                RefHandle *h = nullptr;
                if (!pool)
                    rc = IMG_E_SHARED_POOL;
                else if (REFPOOL_NewHandle(pool, IMG_FreeBuffer, parent->pixels, nullptr, &h) != 0)
                    rc = IMG_E_NO_MEMORY;
                else {
                    // Two references are added, one for the parent and one for the view; each
                    // image releases its reference in IMG_FreePixels.
                    REFPOOL_AddRef(h);
                    REFPOOL_AddRef(h);
                    parent->shared = img->shared = h;
                }
            }
            // The view is then marked as owning pixels, although its pixels are released through
            // the handle.
            if (rc == IMG_OK)
                img->flags |= IMG_OWNS_PIXELS;
        }
    }

    if (rc == IMG_OK) {
        // Formats whose self_contained field is 0 need a colormap and fall back to the shared
        // default.
        if (!cmap && img->format.self_contained == 0 && !(cmap = IMG_DefaultColormap()))
            rc = IMG_E_NO_MEMORY;
        // The image keeps its own duplicate, freed in IMG_Free, independent of the map it was
        // given.
        if (rc == IMG_OK && cmap && IMG_DuplicateColormap(cmap, &img->colormap) != IMG_OK)
            rc = IMG_E_NO_MEMORY;
    }

    if (rc == IMG_OK) {
        // A view of a tiled parent shares the parent's tiles instead of making a grid. Geometry
        // and I/O come from the parent, the list pointers from the grid owner, and the tile counts
        // from the view's own size.
        if (parent && (parent->flags & IMG_IS_TILED)) {
            ImgImage *owner = grid_owner(parent);
            img->flags |= IMG_IS_TILED;
            img->tile_width = parent->tile_width;
            img->tile_height = parent->tile_height;
            img->tile_io = parent->tile_io;
            img->chained = parent->chained;
            img->mru = owner->mru;
            img->lru = owner->lru;
            img->list_count = owner->list_count;
            img->tile_limit = parent->tile_limit;
            img->tiles_across = ceil_div(width, img->tile_width);
            img->tiles_down = ceil_div(height, img->tile_height);
            img->tile_count = img->tiles_across * img->tiles_down;
        } else if (tiled && !parent) {
            img->flags |= IMG_IS_TILED;
            img->tile_width = tile_w;
            img->tile_height = tile_h;
            img->tiles_across = across;
            img->tiles_down = down;
            if (tile_w == 0 || tile_h == 0 || across == 0 || down == 0)
                rc = IMG_E_BAD_ARGUMENT;
            else
                rc = create_grid(img);
        } else {
            // Every other image gets a one-tile grid spanning the whole image. Deferral is dropped
            // because that single tile takes the whole buffer.
            if (parent)
                img->chained = parent->chained;
            img->flags &= ~uint32_t(IMG_DEFER_TILES);
            img->tile_width = width;
            img->tile_height = height;
            img->tiles_across = img->tiles_down = 1;
            rc = create_grid(img);
        }
    }

    if (rc == IMG_OK && parent) {
        ImgTile *tile = nullptr;
        int tx = 0, ty = 0;
        // Finds the view's origin in the parent. A tiled parent also yields the tile holding it
        // and the offset within that tile, which IMG_PixelAddress later adds to every coordinate.
        uint8_t *p = IMG_PixelAddress(parent, img->view_x, img->view_y, &tile, &tx, &ty);
        img->row_align = parent->row_align;
        if (parent->flags & IMG_IS_TILED) {
            img->first_tile = tile;
            img->tile_x = tx;
            img->tile_y = ty;
            if (!tile)
                rc = IMG_E_BAD_ARGUMENT;
        } else {
            img->pixels = p;
            img->first_tile->data = img->first_tile->current = p;
            if (p)
                img->first_tile->flags |= IMG_TILE_RESIDENT;
        }
    }

    if (rc == IMG_OK) {
        uint64_t rb;
        // Given row bytes disable alignment, and a view strides like its parent. Otherwise one
        // tile's row (or the image's) is packed and padded: 1-bit width 100 gives 13 bytes, which
        // becomes 14 with alignment 16.
        if (row_bytes_given) {
            rb = row_bytes;
            img->row_align = 0;
        } else if (parent) {
            rb = parent->row_bytes;
        } else {
            uint64_t w = (img->flags & IMG_IS_TILED) ? img->tile_width : width;
            rb = aligned_row_bytes((bpp * w + 7) / 8, img->row_align);
        }
        // A stride over 32 bits cannot be stored and is reported as out of memory.
        if (rb > 0xFFFFFFFFu)
            rc = IMG_E_NO_MEMORY;
        else
            img->row_bytes = uint32_t(rb);
    }

    if (rc == IMG_OK && !parent && !(img->flags & IMG_IS_TILED) && img->pixels) {
        // A caller's buffer: the single tile reads it in place.
        img->first_tile->data = img->first_tile->current = img->pixels;
        img->first_tile->flags |= IMG_TILE_RESIDENT;
    }
    if (rc == IMG_OK && allocate) {
        // The flag is set before allocation so that IMG_Free releases any tiles allocated before a
        // failure.
        img->flags |= IMG_OWNS_PIXELS;
        rc = alloc_pixels(img);
    }
    if (rc != IMG_OK) {
        IMG_Free(img);
        return rc;
    }
    *out = img;
    return IMG_OK;
}

void IMG_FreePixels(ImgImage *img)
{
    if (!img)
        return;
    // Order matters: a shared handle is released even for a view. Other views and images with user
    // data leave their pixels alone.
    if (img->shared) {
        REFPOOL_Release(img->shared);   // the last reference frees the buffer
    } else if (img->user_data) {
        // the client's raster object lies under these pixels
    } else if (img->flags & IMG_IS_VIEW) {
        // borrowed from the parent
    } else if (!(img->flags & IMG_IS_TILED)) {
        if (img->flags & IMG_OWNS_PIXELS)
            std::free(img->pixels);
    } else if (img->first_tile) {
        // Reached only by tiled images that are not views. Each tile's buffer is freed when owned,
        // and every tile is marked non-resident.
        for (uint32_t i = 0; i < img->tile_count; i++) {
            ImgTile *t = &img->first_tile[i];
            if (img->flags & IMG_OWNS_PIXELS)
                std::free(t->data);
            t->data = t->current = nullptr;
            t->flags &= ~uint32_t(IMG_TILE_RESIDENT);
        }
    }
    img->pixels = nullptr;
    // A non-tiled image's single tile loses its pointer into the released buffer.
    if (img->first_tile && owns_grid(img) && !(img->flags & IMG_IS_TILED))
        img->first_tile->data = img->first_tile->current = nullptr;
}

void IMG_Free(ImgImage *img)
{
    if (!img)
        return;
    IMG_FreePixels(img);
    // After the release, a handle with no references left goes back to the pool.
    if (img->shared && REFPOOL_RefCount(img->shared) == 0)
        REFPOOL_FreeHandle(img->shared);
    img->shared = nullptr;
    IMG_FreeColormap(img->colormap);
    // side is freed only when flagged as owned.
    if (img->flags & IMG_OWNS_SIDE)
        std::free(img->side);
    // Tiled views leave the shared tile array to the grid owner, so the owner must outlive its
    // views.
    if (owns_grid(img))
        std::free(img->first_tile);
    std::free(img);
}

// Each value is the address of a variable to fill. Null addresses and unknown keys are skipped,
// and the image is not changed.
unsigned IMG_GetAttributes(const ImgImage *img, const ImgAttr *attrs, int count)
{
    if (!img)
        return IMG_E_BAD_ARGUMENT;
    for (int i = 0; attrs && i < count; i++) {
        void *p = reinterpret_cast<void *>(attrs[i].value);
        if (!p)
            continue;
        switch (attrs[i].key) {
        case IMG_ATTR_PIXELS: *static_cast<uint8_t **>(p) = img->pixels; break;
        case IMG_ATTR_OWN: *static_cast<int *>(p) = (img->flags & IMG_OWNS_PIXELS) ? 1 : 0; break;
        case IMG_ATTR_COLORMAP: *static_cast<ImgColormap **>(p) = img->colormap; break;
        default: break;
        }
    }
    return IMG_OK;
}

// Moves t to the head of the owner's doubly linked list: mru is the head and lru the tail, with
// older pointing toward the tail and newer toward the head. A tile already at the head is left
// alone, and tile_limit is not checked here.
static void list_touch(ImgImage *owner, ImgTile *t)
{
    if (t->flags & IMG_TILE_LISTED) {
        if (owner->mru == t)
            return;
        // unlink
        if (t->newer)
            t->newer->older = t->older;
        if (t->older)
            t->older->newer = t->newer;
        if (owner->lru == t)
            owner->lru = t->newer;
        // The count drops on unlink and rises again below, so touching a listed tile leaves it
        // unchanged.
        owner->list_count--;
    }
    t->older = owner->mru;
    t->newer = nullptr;
    if (owner->mru)
        owner->mru->newer = t;
    owner->mru = t;
    if (!owner->lru)
        owner->lru = t;
    t->flags |= IMG_TILE_LISTED;
    owner->list_count++;
}

// Returns the tile's current pointer. In order, it allocates a deferred tile, loads a non-resident
// one through tile_io, fetches or points current at data, and finally moves the tile to the head
// of the list.
uint8_t *IMG_LoadTile(ImgImage *img, ImgTile *tile)
{
    if (!img || !tile)
        return nullptr;
    ImgImage *owner = grid_owner(img);
    if ((tile->flags & IMG_TILE_DEFERRED) && (owner->flags & IMG_OWNS_PIXELS) && !tile->data) {
        // Zeroed, so a tile read before it is written gives defined pixels.
        tile->data = static_cast<uint8_t *>(std::calloc(size_t(tile->size) + 1, 1));
        if (!tile->data)
            return nullptr;
        tile->current = tile->data;
        tile->flags |= IMG_TILE_RESIDENT;
        tile->flags &= ~uint32_t(IMG_TILE_DEFERRED);
    }
    if (!(tile->flags & IMG_TILE_RESIDENT)) {
        // A missing loader or a nonzero status gives null and leaves the tile non-resident.
        if (!owner->tile_io || !owner->tile_io->load || owner->tile_io->load(owner, tile) != 0)
            return nullptr;
        tile->flags |= IMG_TILE_RESIDENT;
    }
    // FETCHED tiles let the I/O hook set current; all others use data directly.
    if ((tile->flags & IMG_TILE_FETCHED) && owner->tile_io && owner->tile_io->fetch)
        owner->tile_io->fetch(owner, tile);
    else
        tile->current = tile->data;
    if (!tile->current)
        return nullptr;
    list_touch(owner, tile);
    // Views keep copies of the list head, tail and count, refreshed from the owner on each load.
    img->mru = owner->mru;
    img->lru = owner->lru;
    img->list_count = owner->list_count;
    return tile->current;
}

// The outputs are zeroed first so failures leave them defined. Coordinates are checked against
// this image's size, not its parent's.
uint8_t *IMG_PixelAddress(ImgImage *img, int x, int y, ImgTile **tile, int *tx, int *ty)
{
    if (tile)
        *tile = nullptr;
    if (tx)
        *tx = 0;
    if (ty)
        *ty = 0;
    if (!img || x < 0 || y < 0 || uint32_t(x) >= img->width || uint32_t(y) >= img->height)
        return nullptr;
    const uint64_t bpp = img->format.bits;
    if (!(img->flags & IMG_IS_TILED)) {
        if (tile)
            *tile = img->first_tile;
        if (!img->pixels)
            return nullptr;
        return img->pixels + uint64_t(y) * img->row_bytes + (uint64_t(x) * bpp) / 8;
    }
    // The view's tile offsets are added first, then the tile is reached by walking right and then
    // down. With 256-pixel tiles, X = 600 steps right twice and lands at column 88.
    uint64_t X = uint64_t(x) + uint64_t(img->tile_x), Y = uint64_t(y) + uint64_t(img->tile_y);
    ImgTile *t = img->first_tile;
    for (uint64_t i = X / img->tile_width; t && i > 0; i--)
        t = t->right;
    for (uint64_t i = Y / img->tile_height; t && i > 0; i--)
        t = t->down;
    if (!t)
        return nullptr;
    // Loading marks the tile most recently used, so every pixel lookup on a tiled image reorders
    // the list.
    uint8_t *base = IMG_LoadTile(img, t);
    if (!base)
        return nullptr;
    if (tile)
        *tile = t;
    if (tx)
        *tx = int(X % img->tile_width);
    if (ty)
        *ty = int(Y % img->tile_height);
    return base + (Y % img->tile_height) * img->row_bytes + ((X % img->tile_width) * bpp) / 8;
}

ImgTile *IMG_TileLeft(const ImgTile *t) { return t ? t->left : nullptr; }
ImgTile *IMG_TileRight(const ImgTile *t) { return t ? t->right : nullptr; }
ImgTile *IMG_TileUp(const ImgTile *t) { return t ? t->up : nullptr; }
ImgTile *IMG_TileDown(const ImgTile *t) { return t ? t->down : nullptr; }

// For a null image, width and height read 1 and most other getters give 0, null or
// IMG_FMT_UNKNOWN. The row-byte, tile-size and colormap getters need a non-null image.
uint32_t IMG_GetWidth(const ImgImage *img) { return img ? img->width : 1; }
uint32_t IMG_GetHeight(const ImgImage *img) { return img ? img->height : 1; }
uint32_t IMG_GetBitsPerPixel(const ImgImage *img) { return img ? img->format.bits : 0; }
uint8_t *IMG_GetPixels(const ImgImage *img) { return img ? img->pixels : nullptr; }
uint32_t IMG_GetRowAlignment(const ImgImage *img) { return img ? img->row_align : 0; }
uintptr_t IMG_GetUserData(const ImgImage *img) { return img ? img->user_data : 0; }
void IMG_SetUserData(ImgImage *img, uintptr_t data)
{
    if (img)
        img->user_data = data;
}
const ImgPixelFormat *IMG_GetFormat(const ImgImage *img) { return img ? &img->format : nullptr; }
uint32_t IMG_GetFormatType(const ImgImage *img) { return img ? img->format.type : uint32_t(IMG_FMT_UNKNOWN); }
uint32_t IMG_GetBitOrder(const ImgImage *img) { return img ? img->bit_order : 0; }
// Bit position of pixel x within its byte: 4-bit pixel 3 starts at 12 & 7 = 4.
uint32_t IMG_GetBitOffset(const ImgImage *img, uint32_t x)
{
    return img ? (img->format.bits * x) & 7 : 0;
}
uint32_t IMG_GetRowBytes(const ImgImage *img) { return img->row_bytes; }
uint32_t IMG_GetFullRowBytes(const ImgImage *img)
{
    // Bytes in a full row across all tiles; 3 tiles of 64 row bytes give 192.
    return img ? img->tiles_across * img->row_bytes : 0;
}
uint32_t IMG_GetTileWidth(const ImgImage *img) { return img->tile_width; }
uint32_t IMG_GetTileHeight(const ImgImage *img) { return img->tile_height; }
ImgColormap *IMG_GetColormap(const ImgImage *img) { return img->colormap; }

// The owner callback runs first, while the images still exist. Derived images that alias the base
// or each other are freed only once.
void IMG_CacheFreeItem(ImgCacheItem *item)
{
    if (!item)
        return;
    if (item->owner)
        item->owner(item->word1, item, 2, item->word2);
    if (item->derived1 != item->base)
        IMG_Free(item->derived1);
    if (item->derived2 != item->base && item->derived2 != item->derived1)
        IMG_Free(item->derived2);
    IMG_Free(item->base);
    std::free(item);
}

void IMG_CacheFree(ImgCache *cache)
{
    if (!cache)
        return;
    // next is saved before the entry and its items are freed.
    for (ImgCacheEntry *e = cache->entries; e;) {
        ImgCacheEntry *next = e->next;
        for (ImgCacheItem *it = e->items; it;) {
            ImgCacheItem *n = it->next;
            IMG_CacheFreeItem(it);
            it = n;
        }
        // The entry hook receives the entry before it is freed.
        if (e->cache && e->cache->hooks && e->cache->hooks->entry_freed)
            e->cache->hooks->entry_freed(e);
        std::free(e);
        e = next;
    }
    // The destroy hook runs before the cache record itself is freed.
    if (cache->hooks && cache->hooks->destroy)
        cache->hooks->destroy(cache);
    std::free(cache);
}

// Makes a new non-tiled image with its own buffer, in src's format and colormap, at the given
// size.
unsigned IMG_CreateLike(const ImgImage *src, uint32_t width, uint32_t height, ImgImage **out)
{
    // The colormap slot starts at 0 and is counted only when src has a map, so n is 1 or 2.
    ImgAttr attrs[2] = {{IMG_ATTR_OWN, 1}, {IMG_ATTR_COLORMAP, 0}};
    int n = 1;
    if (src->colormap)
        attrs[n++].value = reinterpret_cast<intptr_t>(src->colormap);
    return IMG_Create(out, &src->format, width, height, attrs, n);
}
