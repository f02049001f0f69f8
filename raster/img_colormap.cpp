// Colormap creation from an attribute list (given values, or a generated
// colour cube, 6 x 7 x 6 by default) and release. A colormap owns every table
// it points to.
#include <cstdlib>
#include <cstring>

#include "img.h"

// Copies `count` entries of each channel from `src` into `dst`, each entry
// `IMG_ColormapValueBytes(value_bits)` bytes wide. A channel is skipped when its destination table
// is null, when `src` is null, or when `src` has no table for it. It relies on `channels`, `count`
// and `value_bits` already being set by `IMG_AllocColormapTables`.
static void copy_tables(void **dst, const ImgColormap *cmap, const void *const *src)
{
    int bytes = IMG_ColormapValueBytes(cmap->value_bits);
    for (int c = 0; c < cmap->channels; c++)
        if (dst[c] && src && src[c])
            std::memcpy(dst[c], src[c], size_t(cmap->count) * size_t(bytes));
}

unsigned IMG_CreateColormap(ImgColormap **out, const ImgAttr *attrs, int count)
{
    if (!out)
        return IMG_E_BAD_ARGUMENT;
    *out = nullptr;
    // `calloc` zeroes every table pointer, so `IMG_FreeColormap` can release a partly built
    // colormap at any later failure.
    auto *cmap = static_cast<ImgColormap *>(std::calloc(1, sizeof(ImgColormap)));
    if (!cmap)
        return IMG_E_NO_MEMORY;
    cmap->model = IMG_MODEL_RGB;
    cmap->flags = IMG_CMAP_CHANNEL_LOOKUP;
    // Precision and shift always add up to 8 (5 and 3 here); the precision attribute below resets
    // both together.
    cmap->precision = 5;
    cmap->shift = 3;

    // Defaults for keys missing from the list are three channels, 8-bit values, 256 entries and
    // inverse tables built. `IMG_CMAP_COUNT` and `IMG_CMAP_VALUES_ENABLE` both set the entry
    // count, and a later key overrides an earlier one.
    int channels = 3, bits = 8, entries = 256, build_inverse = 1;
    const int *sizes = nullptr;
    const void *const *values = nullptr;
    const void *const *second = nullptr;
    for (int i = 0; attrs && i < count; i++) {
        intptr_t v = attrs[i].value;
        switch (attrs[i].key) {
        case IMG_CMAP_CHANNELS: channels = int(v); break;
        case IMG_CMAP_BITS: bits = int(v); break;
        case IMG_CMAP_COUNT:
        case IMG_CMAP_VALUES_ENABLE: entries = int(v); break;
        case IMG_CMAP_CUBE_LOOKUP: cmap->flags |= IMG_CMAP_CHANNEL_LOOKUP; break;
        // The three pointer attributes carry arrays inside the intptr_t value. They are only read
        // during this call and never stored in the colormap.
        case IMG_CMAP_CUBE_SIZES: sizes = reinterpret_cast<const int *>(v); break;
        case IMG_CMAP_VALUES: values = reinterpret_cast<const void *const *>(v); break;
        case IMG_CMAP_INVERSE: build_inverse = v != 0; break;
        case IMG_CMAP_PRECISION:
            cmap->precision = int(v);
            cmap->shift = 8 - int(v);
            break;
        case IMG_CMAP_MODEL: cmap->model = int(v); break;
        case IMG_CMAP_SECOND: second = reinterpret_cast<const void *const *>(v); break;
        default: break;
        }
    }
    // Out-of-range channel counts are clamped: -2 becomes 0, and `IMG_MAX_CHANNELS` + 1 becomes
    // `IMG_MAX_CHANNELS`.
    if (channels < 0 || channels > IMG_MAX_CHANNELS)
        channels = channels < 0 ? 0 : IMG_MAX_CHANNELS;

    unsigned rc = IMG_OK;
    // Given values size the tables by the entry count. Channel lookup is switched off so that the
    // inverse step below builds an inverse colormap rather than channel tables. Values are copied
    // only for the RGB model; other models keep the zeroed tables.
    if (values) {
        rc = IMG_AllocColormapTables(cmap, channels, entries, bits);
        cmap->flags &= ~uint32_t(IMG_CMAP_CHANNEL_LOOKUP);
        if (rc == IMG_OK && cmap->model == IMG_MODEL_RGB)
            copy_tables(cmap->values, cmap, values);
    } else {
        // Without values, the entry count is the cube's size: the product of the sizes of at most
        // four channels. Missing sizes default to 6, 7, 6 (and 6 for a fourth), so the default
        // cube has 6 * 7 * 6 = 252 entries. A non-positive size makes the product 0, and the
        // product is capped at 2^24 after each factor.
        int64_t product = 1;
        for (int c = 0; c < channels && c < 4; c++) {
            int n = sizes ? sizes[c] : (c == 1 ? 7 : 6);
            cmap->cube_sizes[c] = n;
            product *= n > 0 ? n : 0;
            if (product > (int64_t(1) << 24))
                product = int64_t(1) << 24;   // beyond any table this library builds
        }
        // With no channels the loop never runs and the product stays 1, so it is forced to 0 to
        // count no entries.
        if (channels == 0)
            product = 0;
        rc = IMG_AllocColormapTables(cmap, channels, int(product), bits);
        if (rc == IMG_OK)
            rc = IMG_FillColorCube(cmap);
    }
    // The lookup flag picks the kind of inverse. A generated cube keeps channel lookup and gets
    // channel tables; given values get an inverse colormap at `cmap->precision`.
    if (rc == IMG_OK && build_inverse) {
        if (cmap->flags & IMG_CMAP_CHANNEL_LOOKUP)
            rc = IMG_BuildChannelTables(cmap);
        else
            rc = IMG_BuildInverseColormap(cmap, cmap->precision);
        if (rc == IMG_OK)
            cmap->flags |= IMG_CMAP_INVERSE_BUILT;
    }
    // The second tables allocated by `IMG_AllocColormapTables` are replaced, per channel, by a
    // fresh block of `count` entries plus one byte, into which the caller's tables are copied.
    if (rc == IMG_OK && second) {
        int bytes = IMG_ColormapValueBytes(cmap->value_bits);
        for (int c = 0; c < cmap->channels && bytes; c++) {
            void *t = std::malloc(size_t(cmap->count) * size_t(bytes) + 1);
            if (!t) {
                rc = IMG_E_NO_MEMORY;
                break;
            }
            std::free(cmap->second[c]);
            cmap->second[c] = t;
        }
        if (rc == IMG_OK) {
            copy_tables(cmap->second, cmap, second);
            cmap->flags |= IMG_CMAP_HAS_SECOND;
        }
    }
    // Any failure status, whatever it was, frees the partial colormap and is reported as
    // `IMG_E_NO_MEMORY`; `*out` stays null.
    if (rc != IMG_OK) {
        IMG_FreeColormap(cmap);
        return IMG_E_NO_MEMORY;
    }
    *out = cmap;
    return IMG_OK;
}

// Frees the tables of all `IMG_MAX_CHANNELS` channels, not only `cmap->channels`, plus the index
// map, grey table and cube. Pointers never set are null from `calloc`, so partial colormaps are
// released too; a null `cmap` is ignored.
void IMG_FreeColormap(ImgColormap *cmap)
{
    if (!cmap)
        return;
    for (int c = 0; c < IMG_MAX_CHANNELS; c++) {
        std::free(cmap->values[c]);
        std::free(cmap->second[c]);
        std::free(cmap->channel_index[c]);
    }
    std::free(cmap->index_map);
    std::free(cmap->grey_table);
    std::free(cmap->cube);
    std::free(cmap);
}

// Clamps its inputs and rounds the value width up to whole bytes: 5 becomes 8, 12 becomes 16, and
// 0 or less becomes 0. Old tables are freed first, so calling again replaces them; `HAS_SECOND` is
// cleared because the second tables are new.
unsigned IMG_AllocColormapTables(ImgColormap *cmap, int channels, int count, int bits)
{
    if (!cmap)
        return IMG_E_BAD_ARGUMENT;
    if (channels < 0)
        channels = 0;
    if (channels > IMG_MAX_CHANNELS)
        channels = IMG_MAX_CHANNELS;
    if (count < 0)
        count = 0;
    bits = bits > 0 ? (bits + 7) / 8 * 8 : 0;
    cmap->channels = channels;
    cmap->count = count;
    cmap->value_bits = bits;
    cmap->flags &= ~uint32_t(IMG_CMAP_HAS_SECOND);
    int bytes = IMG_ColormapValueBytes(bits);
    for (int c = 0; c < IMG_MAX_CHANNELS; c++) {
        std::free(cmap->values[c]);
        std::free(cmap->second[c]);
        cmap->values[c] = cmap->second[c] = nullptr;
    }
    // When `IMG_ColormapValueBytes` gives 0 for this width, no tables are allocated and the call
    // still succeeds with null tables.
    if (!bytes)
        return IMG_OK;
    for (int c = 0; c < channels; c++) {
        // Each table is zeroed and holds `count` + 1 entries, so a count of 0 still gets a table.
        cmap->values[c] = std::calloc(size_t(count) + 1, size_t(bytes));
        cmap->second[c] = std::calloc(size_t(count) + 1, size_t(bytes));
        // On a failed allocation, the tables of every channel are freed and nulled so that no
        // partial set remains, while `channels`, `count` and `value_bits` stay as set above.
        if (!cmap->values[c] || !cmap->second[c]) {
            for (int k = 0; k < IMG_MAX_CHANNELS; k++) {
                std::free(cmap->values[k]);
                std::free(cmap->second[k]);
                cmap->values[k] = cmap->second[k] = nullptr;
            }
            return IMG_E_NO_MEMORY;
        }
    }
    return IMG_OK;
}

// Fills only 8-bit tables; any other width returns OK untouched. The grey model gets entry i = i
// for the first `cube_sizes[0]` entries, and RGB needs at least three channels.
unsigned IMG_FillColorCube(ImgColormap *cmap)
{
    if (!cmap)
        return IMG_E_BAD_ARGUMENT;
    if (cmap->value_bits != 8)
        return IMG_OK;
    if (cmap->model == IMG_MODEL_GREY) {
        auto *t = static_cast<uint8_t *>(cmap->values[0]);
        for (int i = 0; t && i < cmap->cube_sizes[0] && i < cmap->count; i++)
            t[i] = uint8_t(i);
        return IMG_OK;
    }
    if (cmap->model != IMG_MODEL_RGB || cmap->channels < 3)
        return IMG_OK;
    int n[3], step[3];
    for (int c = 0; c < 3; c++) {
        n[c] = cmap->cube_sizes[c];
        // The step is 256 / (levels - 1). Six levels give step 51 and values 0, 51, ..., 255;
        // seven levels give step 42 and values 0 to 252. A single level gives step 256, so its
        // only level is 0; products above 255 are clamped.
        step[c] = n[c] > 1 ? 256 / (n[c] - 1) : 256;
    }
    auto *red = static_cast<uint8_t *>(cmap->values[0]);
    auto *green = static_cast<uint8_t *>(cmap->values[1]);
    auto *blue = static_cast<uint8_t *>(cmap->values[2]);
    int i = 0;
    // Blue runs fastest, so index = (r * n[1] + g) * n[2] + b, stopping at `count`. In the 6 x 7 x
    // 6 cube, entry 43 is r 1, g 0, b 1, giving (51, 0, 51).
    for (int r = 0; r < n[0]; r++)
        for (int g = 0; g < n[1]; g++)
            for (int b = 0; b < n[2] && i < cmap->count; b++, i++) {
                red[i] = uint8_t(r * step[0] > 255 ? 255 : r * step[0]);
                green[i] = uint8_t(g * step[1] > 255 ? 255 : g * step[1]);
                blue[i] = uint8_t(b * step[2] > 255 ? 255 : b * step[2]);
            }
    cmap->grey_offset = 0;
    return IMG_OK;
}
