// The raster image library: colormaps with their inverse colour lookups, pixel
// formats with their format classes, and the (optionally tiled) image record.
//
// Return convention: operations answer a raster status (IMG_OK 0 success) and
// deliver results through out-parameters, which are cleared first; accessors
// answer the value itself.
#pragma once

#include <cstddef>
#include <cstdint>

// Raster statuses.
enum ImgStatus : unsigned {
    IMG_OK              = 0,
    IMG_E_NO_MEMORY     = 1,
    IMG_E_BAD_ARGUMENT  = 2,      // a null image where one is required, differing depths
    IMG_E_SHARED_POOL   = 6005,   // the shared pixel-store pool could not be created
    IMG_E_NO_OPERATION  = 6006,   // the format class has no operation for the request
    IMG_E_NO_COLORMAP   = 6008,   // indexed destination without a colormap
};

// One (key, value) pair of an attribute list; a value may carry a pointer.
struct ImgAttr {
    int32_t key;
    intptr_t value;
};

// ---- colormaps ----

// Colormap attribute keys (creation, setter and getter; see each operation).
enum {
    IMG_CMAP_CHANNELS      = 0,    // channel count (default 3)
    IMG_CMAP_BITS          = 1,    // value width in bits, rounded up to 8, 16 or 32
    IMG_CMAP_COUNT         = 2,    // entry count for given values (default 256)
    IMG_CMAP_CUBE_LOOKUP   = 3,    // per-channel cube lookup
    IMG_CMAP_CUBE_SIZES    = 4,    // pointer to one int per channel
    IMG_CMAP_VALUES        = 5,    // pointer to one value array per channel
    IMG_CMAP_VALUES_ENABLE = 6,    // creation: entry count; setter: enables key 5
    IMG_CMAP_INDEX_MAP     = 7,    // pointer to entry-count bytes
    IMG_CMAP_INVERSE       = 8,    // build (again) the inverse lookup
    IMG_CMAP_PRECISION     = 9,    // inverse cube precision in bits per channel
    IMG_CMAP_MODEL         = 10,   // colour model
    IMG_CMAP_SECOND        = 11,   // pointer to one second value array per channel
};

enum {
    IMG_CMAP_HAS_INDEX_MAP  = 0x2,
    IMG_CMAP_HAS_SECOND     = 0x4,
    IMG_CMAP_CHANNEL_LOOKUP = 0x8,    // inverse lookup by per-channel tables (regular cube)
    IMG_CMAP_INVERSE_BUILT  = 0x10,
};

enum { IMG_MODEL_GREY = 1, IMG_MODEL_RGB = 3 };
enum { IMG_MAX_CHANNELS = 4 };

struct ImgColormap {
    uint32_t flags;                  // IMG_CMAP_HAS_* / IMG_CMAP_CHANNEL_LOOKUP / IMG_CMAP_INVERSE_BUILT
    int model;                       // IMG_MODEL_RGB (default) or IMG_MODEL_GREY
    int reserved;                    // left 0
    int channels;                    // 0..IMG_MAX_CHANNELS
    void *values[IMG_MAX_CHANNELS];  // owned; count values of value_bits each
    void *second[IMG_MAX_CHANNELS];  // owned; second value tables
    int value_bits;                  // 8, 16, 24 or 32 (24 and 32 stored in 4 bytes)
    int count;                       // entries
    intptr_t copied_word;            // copied with the colormap, not read
    uint8_t *index_map;              // owned, count bytes (IMG_CMAP_HAS_INDEX_MAP)
    intptr_t cube_words[4];          // copied in cube mode, not read
    int cube_sizes[4];               // levels of red, green, blue, and grey levels
    uint8_t *channel_index[4];       // owned, 256 bytes each (cube lookup)
    uint8_t *grey_table;             // owned, 256 bytes
    int grey_offset;                 // first entry of the grey ramp
    int precision;                   // inverse cube bits per channel (default 5)
    int side;                        // 1 << precision, set when a cube is built
    int shift;                       // 8 - precision
    uint8_t *cube;                   // owned, side^3 entry indices
};

unsigned IMG_CreateColormap(ImgColormap **out, const ImgAttr *attrs, int count);
void     IMG_FreeColormap(ImgColormap *cmap);   // null ignored
int      IMG_GetColormapSize(const ImgColormap *cmap);
unsigned IMG_DuplicateColormap(const ImgColormap *cmap, ImgColormap **out);
unsigned IMG_SetColormapAttributes(ImgColormap *cmap, const ImgAttr *attrs, int count);
unsigned IMG_GetColormapAttributes(const ImgColormap *cmap, const ImgAttr *attrs, int count);
int      IMG_NearestColor(const ImgColormap *cmap, int r, int g, int b);   // entry index
unsigned IMG_BuildInverseColormap(ImgColormap *cmap, int bits);
unsigned IMG_BuildChannelTables(ImgColormap *cmap);
unsigned IMG_AllocColormapTables(ImgColormap *cmap, int channels, int count, int bits);
// Bytes that one table value of value_bits takes; 0 for another width.
int      IMG_ColormapValueBytes(int bits);
unsigned IMG_FillColorCube(ImgColormap *cmap);
// Entry value of a channel as an 8-bit level (wider values keep their top 8 bits).
int      IMG_ColormapValue(const ImgColormap *cmap, int channel, int index);

// ---- pixel formats and format classes ----

struct ImgImage;
struct RefHandle;
struct RefHandlePool;

enum ImgFormatType {
    IMG_FMT_1BIT = 0, IMG_FMT_INDEXED = 1, IMG_FMT_16BIT = 2, IMG_FMT_RGB = 3,
    IMG_FMT_32BIT = 4, IMG_FMT_GREY = 5, IMG_FMT_UNKNOWN = 6,
};

// Pixel-format descriptor (13 words). Channel i starts at the bit position that
// is the sum of the widths of channels 0..i-1.
struct ImgPixelFormat {
    uint32_t type;            // ImgFormatType; 6 in an image's copy when nothing matched
    uint32_t model;           // 0 direct colour, 1 grey, 3 through an RGB colormap
    uint32_t self_contained;  // 1 pixel values are colours, 0 colormap indices
    uint32_t bits;            // bits per pixel
    uint32_t widths[4];       // channel widths in bits
    uint32_t widths2[4];      // second widths, compared only
    uint32_t channels;
};

extern const ImgPixelFormat IMG_Format1Bit, IMG_FormatIndexed, IMG_Format16Bit, IMG_FormatRGB,
    IMG_Format32Bit, IMG_FormatGrey;

// Option record of the whole-image operations; each field is valid with its flag.
enum {
    IMG_OPT_SCALE_MODE   = 0x2,
    IMG_OPT_METHOD       = 0x4,
    IMG_OPT_WORD4        = 0x8,
    IMG_OPT_BIT_ORDER    = 0x10,
    IMG_OPT_COLORMAP     = 0x20,
    IMG_OPT_VIEW         = 0x40,
    IMG_OPT_RECT         = 0x80,
    IMG_OPT_FILL         = 0x100,
    IMG_OPT_INDEX_MAP    = 0x200,
    IMG_OPT_INVERT       = 0x800,    // the maximum filter stores 255 - v
    IMG_OPT_UPWARD       = 0x1000,   // copies read the source upward
    IMG_OPT_IN_PLACE     = 0x2000,   // conversions work in place; copies read upward
};

struct ImgOptions {
    uint32_t flags;
    int32_t word1;
    int32_t scale_mode;       // IMG_OPT_SCALE_MODE, else 1
    int32_t method;           // IMG_OPT_METHOD
    int32_t word4;            // IMG_OPT_WORD4: an indexed copy refuses a non-zero value
    ImgColormap *colormap;    // IMG_OPT_COLORMAP: for an indexed destination; borrowed
    int32_t bit_order;        // IMG_OPT_BIT_ORDER: 2 most significant first
    int32_t view;             // IMG_OPT_VIEW: 1 converts into a view of the source
    float x, y, width, height;   // IMG_OPT_RECT: source rectangle, dither phase
    uint8_t fill_rgb[4];      // IMG_OPT_FILL: red, green, blue
    int32_t map_indexed;      // non-zero lets IMG_OPT_INDEX_MAP act on an indexed source
};

// Operations of one pixel format; a null slot means the operation is missing.
struct ImgFormatClass {
    unsigned (*scale)(ImgImage *, float xf, float yf, const ImgOptions *, ImgImage **out);
    unsigned (*reserved2)();
    unsigned (*reserved3)();
    unsigned (*convert)(ImgImage *src, const ImgOptions *, const ImgPixelFormat *fmt,
                        ImgImage **dst);   // from this class's format into fmt
    unsigned (*copy_rect)(ImgImage *src, const ImgOptions *, int sx, int sy, ImgImage *dst,
                          int dx, int dy, int w, int h);
    unsigned (*reserved6)();
    unsigned (*reserved7)();
};

int IMG_SameFormat(const ImgPixelFormat *a, const ImgPixelFormat *b);
// The class of a descriptor (the fallback class when none matches); *type the
// matched static type or IMG_FMT_UNKNOWN.
const ImgFormatClass *IMG_ClassOf(const ImgPixelFormat *fmt, uint32_t *type);
unsigned IMG_Convert(ImgImage *src, const ImgOptions *opts, const ImgPixelFormat *fmt,
                     ImgImage **out);

// Conversions and scalers of the classes.
unsigned IMG_Scale1Bit(ImgImage *, float xf, float yf, const ImgOptions *, ImgImage **out);
unsigned IMG_ConvertFrom1Bit(ImgImage *, const ImgOptions *, const ImgPixelFormat *, ImgImage **);
unsigned IMG_ConvertFromIndexed(ImgImage *, const ImgOptions *, const ImgPixelFormat *, ImgImage **);
unsigned IMG_ConvertFrom16Bit(ImgImage *, const ImgOptions *, const ImgPixelFormat *, ImgImage **);
unsigned IMG_ConvertFromRGB(ImgImage *, const ImgOptions *, const ImgPixelFormat *, ImgImage **);
unsigned IMG_ConvertFrom32Bit(ImgImage *, const ImgOptions *, const ImgPixelFormat *, ImgImage **);
// Scaling by one factor per axis (negative mirrors), optionally of the option
// rectangle only: the format class's scaler when it has one, else IMG_Scale,
// the nearest-pixel scaler. The new image goes to *out.
unsigned IMG_ScaleDispatch(ImgImage *img, float xf, float yf, const ImgOptions *opts,
                           ImgImage **out);
unsigned IMG_Scale(ImgImage *img, float xf, float yf, const ImgOptions *opts, ImgImage **out);
// Copies a w x h rectangle of src at (sx, sy) to dst at (dx, dy), same format.
unsigned IMG_CopyRect(ImgImage *dst, int dx, int dy, int w, int h, ImgImage *src, int sx, int sy,
                      const ImgOptions *opts);
// ---- neighbourhood filters ----
// The largest value in a window around each pixel of an 8-bit image (size 1-2:
// 2 x 2, 3, 4, 5: square windows; above 5 composed passes); IMG_OPT_INVERT
// stores 255 - v. A new image of the source's format.
unsigned IMG_MaxFilter(ImgImage *src, int size, const ImgOptions *opts, ImgImage **out);
void     IMG_MaxFilter2x2(const ImgImage *src, const ImgOptions *opts, ImgImage *dst);
void     IMG_MaxFilter3x3(const ImgImage *src, const ImgOptions *opts, ImgImage *dst);
void     IMG_MaxFilter4x4(const ImgImage *src, const ImgOptions *opts, ImgImage *dst);
void     IMG_MaxFilter5x5(const ImgImage *src, const ImgOptions *opts, ImgImage *dst);
// Two maximum filters, the second with the caller's options.
unsigned IMG_PrepareForDisplay(ImgImage *img, int size, const ImgOptions *opts, ImgImage **out);

struct ImgFilterKernel {
    int32_t kind;            // the mode
    int32_t word1;
    const int32_t *kernel;   // nine weights, rows before / pixel / after; null for 25, 26, 28
    int32_t word3, word4;
    int32_t width, height;   // 3, 3
    int32_t divisor;
    int32_t word8, word9;
    int32_t factor;
};
// Modes: 8 sharpen lightness, 9 detail, 16-18 edges, 24 and 27 smooth,
// 25 maximum, 26 minimum, 28 median. An unknown mode answers its own number.
unsigned IMG_Filter(ImgImage *src, const ImgOptions *opts, int mode, ImgImage **out);
const ImgFilterKernel *IMG_FilterKernelFor(int mode);   // null for an unknown mode

// Paints every pixel with one colour (red, green, blue); 0.
unsigned IMG_Fill(ImgImage *img, const uint8_t *colour);

// ---- image record ----

enum {
    IMG_OWNS_PIXELS = 0x4,     // the library frees the pixel storage
    IMG_IS_VIEW     = 0x8,     // a view of a parent image
    IMG_IS_TILED    = 0x40,
    IMG_ATTR14      = 0x80,    // attribute 14 was given (recorded only)
    IMG_DEFER_TILES = 0x100,   // tile buffers wait for their first use
    IMG_OWNS_SIDE   = 0x1000,  // the side record is a duplicate this image frees
};

enum {
    IMG_TILE_RESIDENT = 0x2,
    IMG_TILE_FETCHED  = 0x4,   // pixels supplied by the fetch hook
    IMG_TILE_DEFERRED = 0x20,
    IMG_TILE_LISTED   = 0x80,  // linked in the recently-used list
};

// Image attribute keys (IMG_Create; IMG_GetAttributes answers 1, 3 and 8).
enum {
    IMG_ATTR_PIXELS       = 1,    // caller's buffer, not owned
    IMG_ATTR_OWN          = 3,    // 1 allocate and own (default), else nothing
    IMG_ATTR_PARENT       = 4,    // make a view of this image
    IMG_ATTR_VIEW_X       = 5,
    IMG_ATTR_VIEW_Y       = 6,
    IMG_ATTR_ALIGN        = 7,    // row alignment in bits (default 16)
    IMG_ATTR_COLORMAP     = 8,    // copied into the image
    IMG_ATTR_BIT_ORDER    = 9,    // non-zero: most significant first
    IMG_ATTR_TILE_WIDTH   = 10,
    IMG_ATTR_TILE_HEIGHT  = 11,
    IMG_ATTR_TILES_ACROSS = 12,
    IMG_ATTR_TILES_DOWN   = 13,
    IMG_ATTR_FLAG14       = 14,
    IMG_ATTR_TILE_LIMIT   = 17,
    IMG_ATTR_DEFER        = 18,   // tiled; non-zero defers tile buffers
    IMG_ATTR_ROW_BYTES    = 19,   // used unchanged; alignment recorded as 0
};

enum { IMG_BIT_ORDER_LSB = 1, IMG_BIT_ORDER_MSB = 2 };

struct ImgTile {
    ImgTile *older;            // toward the least recently used end
    ImgTile *newer;
    uint32_t size;             // bytes of data (tile height x row bytes)
    uint32_t flags;            // IMG_TILE_*
    uint8_t *data;             // owned by the image that owns the grid (when it owns storage)
    uint8_t *current;          // what tile users read and write
    ImgTile *left, *right, *up, *down;
};

// Tile hooks, each (image, tile) -> 0 success: fetch, load, store.
struct ImgTileIo {
    int (*fetch)(ImgImage *, ImgTile *);
    int (*load)(ImgImage *, ImgTile *);
    int (*store)(ImgImage *, ImgTile *);
};

struct ImgImage {
    uint32_t flags;                 // IMG_OWNS_PIXELS ...
    const ImgFormatClass *cls;      // never null
    void *side;                     // copied by duplication; not owned, not read
    uint32_t width, height;         // pixels
    ImgColormap *colormap;          // owned copy, or null
    ImgImage *parent;               // a view's parent; borrowed
    int32_t view_x, view_y;         // view's first pixel in the parent
    int32_t tile_x, tile_y;         // view's first pixel inside its first tile
    RefHandle *shared;              // shared pixel store, or null
    ImgPixelFormat format;          // own copy
    uint32_t row_bytes;             // in the buffer or inside one tile
    uint32_t bit_order;             // IMG_BIT_ORDER_*
    uint32_t row_align;             // 8, 16, 24, 32; 0 when row bytes were given
    uint8_t *pixels;                // untiled buffer, or a view's first pixel
    ImgImage *chained;              // copied by duplication; not owned
    const ImgTileIo *tile_io;       // borrowed, or null
    uint32_t tile_width, tile_height;
    uint32_t tiles_across, tiles_down, tile_count;
    ImgTile *first_tile;            // owned grid unless a view of a tiled parent
    ImgTile *mru, *lru;             // recently-used list ends
    uint32_t list_count;
    uint32_t tile_limit;            // default 20
    uintptr_t user_data;            // client word; non-zero: pixel storage never freed
};

// Largest pixel buffer or tile grid that creation accepts (sizes come from files).
#define IMG_MAX_BUFFER_BYTES (size_t(1) << 30)
#define IMG_MAX_TILES        (1u << 20)

unsigned IMG_Create(ImgImage **out, const ImgPixelFormat *fmt, uint32_t width, uint32_t height,
                    const ImgAttr *attrs, int count);
// A new image of src's pixel format and colormap (a copy), owning zeroed pixels.
unsigned IMG_CreateLike(const ImgImage *src, uint32_t width, uint32_t height, ImgImage **out);
void     IMG_Free(ImgImage *img);   // null ignored
void     IMG_FreePixels(ImgImage *img);
void     IMG_FreeBuffer(void *buffer, void *unused);   // release callback of the shared store
unsigned IMG_GetAttributes(const ImgImage *img, const ImgAttr *attrs, int count);
uint8_t *IMG_PixelAddress(ImgImage *img, int x, int y, ImgTile **tile, int *tx, int *ty);
uint8_t *IMG_LoadTile(ImgImage *img, ImgTile *tile);
ImgTile *IMG_TileLeft(const ImgTile *t);
ImgTile *IMG_TileRight(const ImgTile *t);
ImgTile *IMG_TileUp(const ImgTile *t);
ImgTile *IMG_TileDown(const ImgTile *t);
ImgColormap *IMG_DefaultColormap();         // the 6 x 7 x 6 cube, made on first use
RefHandlePool *IMG_SharedPixelPool();       // made on first use; null when out of memory
void     IMG_TermModule();                  // frees the default colormap and the pool

uint32_t IMG_GetWidth(const ImgImage *img);             // 1 for null
uint32_t IMG_GetHeight(const ImgImage *img);            // 1 for null
uint32_t IMG_GetBitsPerPixel(const ImgImage *img);
uint8_t *IMG_GetPixels(const ImgImage *img);
uint32_t IMG_GetRowAlignment(const ImgImage *img);
uintptr_t IMG_GetUserData(const ImgImage *img);
void     IMG_SetUserData(ImgImage *img, uintptr_t data);
const ImgPixelFormat *IMG_GetFormat(const ImgImage *img);
uint32_t IMG_GetFormatType(const ImgImage *img);        // 6 for null
uint32_t IMG_GetBitOrder(const ImgImage *img);
uint32_t IMG_GetBitOffset(const ImgImage *img, uint32_t x);
uint32_t IMG_GetRowBytes(const ImgImage *img);
uint32_t IMG_GetFullRowBytes(const ImgImage *img);
uint32_t IMG_GetTileWidth(const ImgImage *img);
uint32_t IMG_GetTileHeight(const ImgImage *img);
ImgColormap *IMG_GetColormap(const ImgImage *img);

// The application core's image cache (never created in this system).
struct ImgCache;
struct ImgCacheEntry;
struct ImgCacheItem {
    ImgCacheItem *next;
    ImgImage *base, *derived1, *derived2;   // the derived ones may be the base itself
    void (*owner)(intptr_t word1, ImgCacheItem *, int why, intptr_t word2);
    intptr_t word1, word2;
};
struct ImgCacheEntry {
    ImgCacheEntry *next;
    ImgCache *cache;
    ImgCacheItem *items;
};
struct ImgCacheHooks {
    void (*destroy)(ImgCache *);
    void (*entry_freed)(ImgCacheEntry *);
};
struct ImgCache {
    const ImgCacheHooks *hooks;
    ImgCacheEntry *entries;
};
void IMG_CacheFreeItem(ImgCacheItem *item);
void IMG_CacheFree(ImgCache *cache);

// ---- duplication and attributes after creation ----
unsigned IMG_Duplicate(const ImgImage *img, ImgImage **out);   // independent deep copy
// Keys: 1 new pixel buffer (the old one freed when owned), 2 and 3 take
// ownership of the buffer, 8 colormap (duplicated; null changes nothing),
// 9 bit order.
unsigned IMG_SetAttributes(ImgImage *img, const ImgAttr *attrs, int count);

// Pixel bit of a 1-bit image at column x, p the address of its byte; in the
// image's own bit order.
bool     IMG_GetPixelBit(const ImgImage *img, const uint8_t *p, uint32_t x);
void     IMG_PutPixelBit(const ImgImage *img, uint8_t *p, uint32_t x, bool on);

// ---- 1-bit images written as C source text ----
// 1 and the new image in *out, or 0 with *out untouched; set bits are foreground.
int      IMG_ReadXBitmap(const char *path, ImgImage **out);
int      IMG_ReadSunIcon(const char *path, ImgImage **out);
int      IMG_ReadXBitmapText(const char *text, size_t size, ImgImage **out);
int      IMG_ReadSunIconText(const char *text, size_t size, ImgImage **out);
// Copies a rectangle into a new image of the source's format: destination row r
// is source row (height - 1 - y - r); 1-bit pixels are inverted.
unsigned IMG_ExtractRect(ImgImage *src, int x, int y, int width, int height, ImgImage **out);
