// Colour lookup in colormaps: the nearest entry to a colour by linear search,
// by the inverse cube (every cell holds the entry nearest to its centre, ties
// to the lower index) or by the per-channel tables of a regular cube; and the
// colormap attribute setter and getter and duplication. Lookups read entry
// values as 8-bit levels and serve colormaps of at most 256 entries.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "img.h"

// Setting attributes drives the rest: IMG_SetColormapAttributes reads every key in one pass, then
// copies value tables, then, if asked, builds either the channel tables or the inverse cube
// according to IMG_CMAP_CHANNEL_LOOKUP, and only then sets IMG_CMAP_INVERSE_BUILT.
// IMG_NearestColor picks its path from those two flags and the model, and falls back to linear
// search whenever the structure it would read is absent. IMG_DuplicateColormap copies the value
// tables and whichever lookup structure the flags mark as built. Entries take 1, 2 or 4 bytes by
// value_bits, with 24-bit values stored in 4 bytes, and any other width gives 0.
int IMG_ColormapValueBytes(int bits)
{
    switch (bits) {
    case 8: return 1;
    case 16: return 2;
    case 24:
    case 32: return 4;
    }
    return 0;
}

// Returns 0 for any out-of-range argument or missing table, so callers cannot tell a bad request
// from a true zero level.
int IMG_ColormapValue(const ImgColormap *cmap, int channel, int index)
{
    if (!cmap || channel < 0 || channel >= IMG_MAX_CHANNELS || index < 0 ||
        index >= cmap->count || !cmap->values[channel])
        return 0;
    const void *t = cmap->values[channel];
    // Wider values are reduced to their top 8 bits: a 16-bit 0xABCD gives 0xAB, a 24-bit value
    // gives bits 16 to 23, and a 32-bit value gives its top byte.
    switch (cmap->value_bits) {
    case 8: return static_cast<const uint8_t *>(t)[index];
    case 16: return static_cast<const uint16_t *>(t)[index] >> 8;
    case 24: return int(static_cast<const uint32_t *>(t)[index] >> 16) & 0xFF;
    case 32: return int(static_cast<const uint32_t *>(t)[index] >> 24);
    }
    return 0;
}

int IMG_GetColormapSize(const ImgColormap *cmap)
{
    return cmap ? cmap->count : 0;
}

// Limits a level to 0..255, so -5 gives 0 and 300 gives 255, which keeps the table and cube
// indexes below in range.
static int clamp8(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Uses squared Euclidean distance; the strict less-than keeps the lowest index among equal
// distances, and an empty colormap gives 0.
static int linear_search(const ImgColormap *cmap, int r, int g, int b)
{
    int best = 0;
    // -1 marks that no entry has been measured yet, because every real distance is at least 0.
    long best_d = -1;
    for (int i = 0; i < cmap->count; i++) {
        long dr = r - IMG_ColormapValue(cmap, 0, i);
        long dg = g - IMG_ColormapValue(cmap, 1, i);
        long db = b - IMG_ColormapValue(cmap, 2, i);
        long d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

int IMG_NearestColor(const ImgColormap *cmap, int r, int g, int b)
{
    if (!cmap)
        return 0;
    r = clamp8(r);
    g = clamp8(g);
    b = clamp8(b);
    bool built = cmap->flags & IMG_CMAP_INVERSE_BUILT;
    bool tables = cmap->flags & IMG_CMAP_CHANNEL_LOOKUP;
    if (cmap->model == IMG_MODEL_GREY) {
        // Grey colormaps answer through their identity table, else by the
        // nearest grey level of table 0.
        int grey = (299 * r + 587 * g + 114 * b) / 1000;
        // The identity table returns the grey level itself as the index.
        if (built && tables && cmap->channel_index[0])
            return cmap->channel_index[0][grey];
        int best = 0, best_d = 1 << 30;
        for (int i = 0; i < cmap->count; i++) {
            int d = grey - IMG_ColormapValue(cmap, 0, i);
            d = d < 0 ? -d : d;
            if (d < best_d) {
                best_d = d;
                best = i;
            }
        }
        return best;
    }
    // Without a built structure, every call scans all entries.
    if (!built)
        return linear_search(cmap, r, g, b);
    if (!tables) {
        if (!cmap->cube || cmap->side < 1)
            return linear_search(cmap, r, g, b);
        int s = cmap->shift, n = cmap->side;
        // Each level is cut to its top bits: with bits 5 (side 32, shift 3), (200, 100, 8) becomes
        // cell (25 * 32 + 12) * 32 + 1 = 25985.
        return cmap->cube[((r >> s) * n + (g >> s)) * n + (b >> s)];
    }
    // Black and white are excluded, so only intermediate greys use the grey ramp.
    if (r == g && g == b && r != 0 && r != 255 && cmap->cube_sizes[3] > 0 && cmap->grey_table)
        return cmap->grey_table[r];
    if (!cmap->channel_index[0] || !cmap->channel_index[1] || !cmap->channel_index[2])
        return linear_search(cmap, r, g, b);
    // Each channel table already holds its level multiplied by the strides of the lower channels,
    // so adding the three gives the cube index.
    return cmap->channel_index[0][r] + cmap->channel_index[1][g] + cmap->channel_index[2][b];
}

unsigned IMG_BuildInverseColormap(ImgColormap *cmap, int bits)
{
    if (!cmap)
        return IMG_E_BAD_ARGUMENT;
    // Precision is clamped to 1..8 bits per axis, so the cube has between 8 and 2^24 cells.
    if (bits < 1)
        bits = 1;
    if (bits > 8)
        bits = 8;
    const int n = 1 << bits, x = 1 << (8 - bits);
    const size_t cells = size_t(n) * n * n;
    // dist holds the best squared distance found so far per cell and is freed once the cube is
    // done.
    auto *dist = static_cast<uint32_t *>(std::malloc(cells * sizeof(uint32_t)));
    auto *cube = static_cast<uint8_t *>(std::malloc(cells));
    if (!dist || !cube) {
        std::free(dist);
        std::free(cube);
        return IMG_E_NO_MEMORY;
    }
    // Starting at the largest value means the first entry claims every cell.
    for (size_t i = 0; i < cells; i++)
        dist[i] = 0x7FFFFFFF;
    std::memset(cube, 0, cells);
    // Squared distance from each cell centre, per axis, by incremental sums:
    // moving one cell up from u adds 2((u + 1) x^2 - value x), growing by 2 x^2.
    std::vector<uint32_t> dr(static_cast<size_t>(n)), dg(dr), db(dr);
    auto axis = [&](std::vector<uint32_t> &d, int value) {
        // Example with x 4 and value 10: cell 0 (centre 2) gets 64, then 64 - 48 = 16 for centre
        // 6, then 16 - 48 + 32 = 0 for centre 10.
        long c0 = x / 2 - value;
        long cur = c0 * c0;
        long inc = 2L * (long(x) * x - long(value) * x);
        for (int u = 0; u < n; u++) {
            d[size_t(u)] = uint32_t(cur);
            cur += inc + 2L * long(x) * x * u;
        }
    };
    // Each line of cells (fixed red and green) remembers its largest recorded
    // distance: an entry whose red and green parts alone reach it cannot
    // improve any cell of the line, so the line is skipped. Exact, and most
    // lines far from an entry are never walked.
    std::vector<uint32_t> line_max(size_t(n) * n, 0x7FFFFFFF);
    // Entries beyond 256 are not considered, because a cube cell holds an 8-bit index.
    for (int i = 0; i < cmap->count && i < 256; i++) {
        axis(dr, IMG_ColormapValue(cmap, 0, i));
        axis(dg, IMG_ColormapValue(cmap, 1, i));
        axis(db, IMG_ColormapValue(cmap, 2, i));
        for (int u = 0; u < n; u++)
            for (int v = 0; v < n; v++) {
                size_t line = size_t(u) * n + size_t(v);
                uint32_t duv = dr[size_t(u)] + dg[size_t(v)];
                if (duv >= line_max[line])
                    continue;
                size_t cell = line * size_t(n);
                uint32_t mx = 0;
                for (int w = 0; w < n; w++, cell++) {
                    uint32_t d = duv + db[size_t(w)];
                    // Strict less-than keeps the earlier entry on ties.
                    if (d < dist[cell]) {
                        dist[cell] = d;
                        cube[cell] = uint8_t(i);
                    }
                    // mx is taken after the update, so line_max is the true largest distance now
                    // in the line.
                    mx = std::max(mx, dist[cell]);
                }
                line_max[line] = mx;
            }
    }
    std::free(dist);
    // The old cube is released only after the new one is complete, so a failed allocation leaves
    // the previous cube in place.
    std::free(cmap->cube);
    cmap->cube = cube;
    cmap->precision = bits;
    cmap->side = n;
    cmap->shift = 8 - bits;
    return IMG_OK;
}

unsigned IMG_BuildChannelTables(ImgColormap *cmap)
{
    if (!cmap)
        return IMG_E_BAD_ARGUMENT;
    // Grey colormaps get an identity table in slot 0, which IMG_NearestColor indexes by the
    // computed grey level.
    if (cmap->model == IMG_MODEL_GREY) {
        auto *t = static_cast<uint8_t *>(std::malloc(256));
        if (!t)
            return IMG_E_NO_MEMORY;
        for (int i = 0; i < 256; i++)
            t[i] = uint8_t(i);
        std::free(cmap->channel_index[0]);
        cmap->channel_index[0] = t;
        return IMG_OK;
    }
    // Models other than grey and RGB return success with nothing built.
    if (cmap->model != IMG_MODEL_RGB)
        return IMG_OK;
    // All new tables are allocated before any old one is freed, so running out of memory leaves
    // the current tables untouched.
    uint8_t *t[3];
    for (int c = 0; c < 3; c++) {
        t[c] = static_cast<uint8_t *>(std::malloc(256));
        if (!t[c]) {
            for (int k = 0; k < c; k++)
                std::free(t[k]);
            return IMG_E_NO_MEMORY;
        }
    }
    uint8_t *grey = nullptr;
    if (cmap->grey_offset > 0) {
        grey = static_cast<uint8_t *>(std::malloc(256));
        if (!grey) {
            for (uint8_t *p : t)
                std::free(p);
            return IMG_E_NO_MEMORY;
        }
    }
    int nr = cmap->cube_sizes[0], ng = cmap->cube_sizes[1], nb = cmap->cube_sizes[2];
    int levels = cmap->cube_sizes[3];
    // With cube sizes 6, 6, 6 and level 200: (6 * 200) >> 8 = 4, so red gives 4 * 36 = 144, green
    // 24, blue 4, and each channel maps to a level times its stride.
    for (int i = 0; i < 256; i++) {
        t[0][i] = uint8_t(((nr * i) >> 8) * nb * ng);
        t[1][i] = uint8_t(((ng * i) >> 8) * nb);
        t[2][i] = uint8_t((nb * i) >> 8);
        // With 4 grey levels, 200 / 64 = 3.125 gives step 3, then grey_offset is added to point
        // past the colour entries.
        if (grey)
            grey[i] = uint8_t((levels > 0 ? int(float(i) / (256.0f / float(levels))) : 0) +
                              cmap->grey_offset);
    }
    for (int c = 0; c < 3; c++) {
        std::free(cmap->channel_index[c]);
        cmap->channel_index[c] = t[c];
    }
    if (grey) {
        std::free(cmap->grey_table);
        cmap->grey_table = grey;
    }
    return IMG_OK;
}

// Returns success without copying when src is null or the width is 24 bits; a null source channel
// gets a zeroed table of count entries.
static unsigned copy_values(ImgColormap *cmap, void **tables, const void *const *src)
{
    int bytes = IMG_ColormapValueBytes(cmap->value_bits);
    if (!src || (cmap->value_bits != 8 && cmap->value_bits != 16 && cmap->value_bits != 32))
        return IMG_OK;
    size_t size = size_t(cmap->count) * size_t(bytes);
    for (int c = 0; c < cmap->channels; c++) {
        void *t = std::malloc(size + 1);
        if (!t)
            return IMG_E_NO_MEMORY;
        if (src[c])
            std::memcpy(t, src[c], size);
        else
            std::memset(t, 0, size);
        std::free(tables[c]);
        tables[c] = t;
    }
    return IMG_OK;
}

// Keys are read in any order; index map and precision take effect at once, while value copies and
// the rebuild wait until the loop ends, so a rebuild always sees the new values and precision.
unsigned IMG_SetColormapAttributes(ImgColormap *cmap, const ImgAttr *attrs, int count)
{
    if (!cmap)
        return IMG_E_BAD_ARGUMENT;
    const void *const *values = nullptr, *const *second = nullptr;
    bool values_on = false, rebuild = false;
    for (int i = 0; attrs && i < count; i++) {
        intptr_t v = attrs[i].value;
        switch (attrs[i].key) {
        case IMG_CMAP_VALUES: values = reinterpret_cast<const void *const *>(v); break;
        // New values are copied only when IMG_CMAP_VALUES and a nonzero IMG_CMAP_VALUES_ENABLE
        // both appear in the same call.
        case IMG_CMAP_VALUES_ENABLE: values_on = v != 0; break;
        case IMG_CMAP_INDEX_MAP: {
            // A null map is ignored; otherwise count bytes are read from the caller's buffer.
            if (!v)
                break;
            auto *map = static_cast<uint8_t *>(std::malloc(size_t(cmap->count) + 1));
            if (!map)
                return IMG_E_NO_MEMORY;
            std::memcpy(map, reinterpret_cast<const void *>(v), size_t(cmap->count));
            std::free(cmap->index_map);
            cmap->index_map = map;
            cmap->flags |= IMG_CMAP_HAS_INDEX_MAP;
            break;
        }
        case IMG_CMAP_INVERSE: rebuild = v != 0; break;
        case IMG_CMAP_PRECISION: cmap->precision = int(v); break;
        case IMG_CMAP_SECOND: second = reinterpret_cast<const void *const *>(v); break;
        default: break;
        }
    }
    if (second) {
        if (copy_values(cmap, cmap->second, second) != IMG_OK)
            return IMG_E_NO_MEMORY;
        cmap->flags |= IMG_CMAP_HAS_SECOND;
    }
    if (values && values_on && copy_values(cmap, cmap->values, values) != IMG_OK)
        return IMG_E_NO_MEMORY;
    if (rebuild) {
        // The precision passed here is clamped to 1..8 by the cube builder.
        unsigned rc = (cmap->flags & IMG_CMAP_CHANNEL_LOOKUP)
                          ? IMG_BuildChannelTables(cmap)
                          : IMG_BuildInverseColormap(cmap, cmap->precision);
        if (rc != IMG_OK)
            return rc;
        cmap->flags |= IMG_CMAP_INVERSE_BUILT;
    }
    return IMG_OK;
}

// Each attribute value is the address of caller storage; null addresses are skipped and unknown
// keys ignored.
unsigned IMG_GetColormapAttributes(const ImgColormap *cmap, const ImgAttr *attrs, int count)
{
    if (!cmap)
        return IMG_E_BAD_ARGUMENT;
    int bytes = IMG_ColormapValueBytes(cmap->value_bits);
    for (int i = 0; attrs && i < count; i++) {
        void *p = reinterpret_cast<void *>(attrs[i].value);
        if (!p)
            continue;
        auto *word = static_cast<int *>(p);
        switch (attrs[i].key) {
        case IMG_CMAP_CHANNELS: *word = cmap->channels; break;
        case IMG_CMAP_BITS: *word = cmap->value_bits; break;
        case IMG_CMAP_COUNT: *word = cmap->count; break;
        case IMG_CMAP_CUBE_LOOKUP: *word = (cmap->flags & IMG_CMAP_CHANNEL_LOOKUP) ? 1 : 0; break;
        case IMG_CMAP_CUBE_SIZES:
            // The caller's buffer must hold one int per channel.
            for (int c = 0; c < cmap->channels; c++)
                word[c] = cmap->cube_sizes[c];
            break;
        case IMG_CMAP_VALUES: {
            if (cmap->value_bits != 8 && cmap->value_bits != 16 && cmap->value_bits != 32)
                break;
            // Here the value is an array of per-channel destination pointers, each receiving count
            // entries at the table's byte width.
            auto **dst = static_cast<void **>(p);
            for (int c = 0; c < cmap->channels; c++)
                if (dst[c] && cmap->values[c])
                    std::memcpy(dst[c], cmap->values[c], size_t(cmap->count) * size_t(bytes));
            break;
        }
        case IMG_CMAP_INDEX_MAP:
            if (cmap->index_map)
                std::memcpy(p, cmap->index_map, size_t(cmap->count));
            break;
        case IMG_CMAP_INVERSE: *word = (cmap->flags & IMG_CMAP_INVERSE_BUILT) ? 1 : 0; break;
        case IMG_CMAP_PRECISION: *word = cmap->precision; break;
        case IMG_CMAP_MODEL: *word = cmap->model; break;
        default: break;
        }
    }
    return IMG_OK;
}

// A null source yields null without setting failed, so absent optional tables stay absent in the
// copy.
static uint8_t *dup_bytes(const uint8_t *src, size_t n, bool *failed)
{
    if (!src)
        return nullptr;
    auto *p = static_cast<uint8_t *>(std::malloc(n + 1));
    if (!p) {
        *failed = true;
        return nullptr;
    }
    std::memcpy(p, src, n);
    return p;
}

unsigned IMG_DuplicateColormap(const ImgColormap *cmap, ImgColormap **out)
{
    if (!out)
        return IMG_E_BAD_ARGUMENT;
    *out = nullptr;
    if (!cmap)
        return IMG_E_BAD_ARGUMENT;
    // calloc leaves every pointer and count not copied below at zero.
    auto *copy = static_cast<ImgColormap *>(std::calloc(1, sizeof(ImgColormap)));
    if (!copy)
        return IMG_E_NO_MEMORY;
    // Only these four flag bits carry over to the copy.
    copy->flags = cmap->flags & (IMG_CMAP_HAS_INDEX_MAP | IMG_CMAP_HAS_SECOND |
                                 IMG_CMAP_CHANNEL_LOOKUP | IMG_CMAP_INVERSE_BUILT);
    copy->model = cmap->model;
    copy->copied_word = cmap->copied_word;
    copy->precision = cmap->precision;
    copy->shift = cmap->shift;
    bool failed = IMG_AllocColormapTables(copy, cmap->channels, cmap->count,
                                          cmap->value_bits) != IMG_OK;
    copy->flags |= cmap->flags & IMG_CMAP_HAS_SECOND;
    size_t size = size_t(cmap->count) * size_t(IMG_ColormapValueBytes(cmap->value_bits));
    for (int c = 0; !failed && c < cmap->channels; c++) {
        if (copy->values[c] && cmap->values[c])
            std::memcpy(copy->values[c], cmap->values[c], size);
        if (copy->second[c] && cmap->second[c])
            std::memcpy(copy->second[c], cmap->second[c], size);
    }
    if (!failed && cmap->index_map)
        copy->index_map = dup_bytes(cmap->index_map, size_t(cmap->count), &failed);
    // The lookup structure is copied only when the flags mark one as built, choosing tables or
    // cube the same way IMG_SetColormapAttributes does.
    if (!failed && (cmap->flags & IMG_CMAP_INVERSE_BUILT)) {
        if (cmap->flags & IMG_CMAP_CHANNEL_LOOKUP) {
            std::memcpy(copy->cube_words, cmap->cube_words, sizeof copy->cube_words);
            std::memcpy(copy->cube_sizes, cmap->cube_sizes, sizeof copy->cube_sizes);
            for (int c = 0; c < 4; c++)
                copy->channel_index[c] = dup_bytes(cmap->channel_index[c], 256, &failed);
            copy->grey_table = dup_bytes(cmap->grey_table, 256, &failed);
            copy->grey_offset = cmap->grey_offset;
        } else {
            copy->side = cmap->side;
            size_t cells = size_t(cmap->side) * cmap->side * cmap->side;
            copy->cube = dup_bytes(cmap->cube, cells, &failed);
        }
    }
    if (failed) {
        IMG_FreeColormap(copy);
        return IMG_E_NO_MEMORY;
    }
    *out = copy;
    return IMG_OK;
}
