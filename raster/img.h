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
unsigned IMG_FillColorCube(ImgColormap *cmap);
// Entry value of a channel as an 8-bit level (wider values keep their top 8 bits).
int      IMG_ColormapValue(const ImgColormap *cmap, int channel, int index);
