// Conversions between pixel formats: the rules every class shares (grey
// formula, destination colormap, nearest colour, ordered dithering, error
// diffusion, the noise generator) and the convert operations of the 1-bit,
// indexed, 16-bit, RGB and 32-bit classes; IMG_Fill paints a whole image.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "img.h"

namespace {

// Channels are ints so that sums with diffusion error may leave 0..255 before `clamp8` brings them
// back.
struct Rgb {
    int r, g, b;
};

// Weights are in thousandths: white (255, 255, 255) gives 255, and pure red gives 299 * 255 / 1000
// = 76.
int grey_of(Rgb c)
{
    return (299 * c.r + 587 * c.g + 114 * c.b) / 1000;
}

int clamp8(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// ---- dithering matrices and the noise generator ----

struct BayerA {
    // Built by doubling from a 1 x 1 matrix. After passes for n = 1, 2, 4 and 8 the 16 x 16 matrix
    // holds the values 0..255.
    uint8_t m[16][16];
    BayerA()
    {
        // Each level from the last: 4M, 4M + 2 (top right), 4M + 3 (bottom
        // left), 4M + 1 (bottom right); 255 is stored as 254.
        m[0][0] = 0;
        // Pass n reads the n x n top-left block and writes the 2n x 2n block. The three new
        // quadrants lie outside the block being read, so each value is read before it is replaced;
        // the first pass yields 0 2 / 3 1.
        for (int n = 1; n < 16; n *= 2)
            for (int y = 0; y < n; y++)
                for (int x = 0; x < n; x++) {
                    int v = 4 * m[y][x];
                    m[y][x] = uint8_t(v);
                    m[y][x + n] = uint8_t(v + 2);
                    m[y + n][x] = uint8_t(v + 3);
                    m[y + n][x + n] = uint8_t(v + 1);
                }
        m[15][0] = 254;
    }
};
// Built once at static initialisation; read only by the 1-bit destination of indexed conversion
// with method 7.
const BayerA matrix_a;

// Threshold table read by ordered dithering into indexed images and by `IMG_Fill` for 1-bit
// images.
const uint8_t matrix_b[16][16] = {
    {192, 48, 240, 12, 204, 60, 252, 3, 195, 51, 243, 15, 207, 63, 254, 0},
    {176, 112, 140, 76, 188, 124, 131, 67, 179, 115, 143, 79, 191, 127, 128, 64},
    {208, 44, 236, 28, 220, 35, 227, 19, 211, 47, 239, 31, 223, 32, 224, 16},
    {172, 108, 156, 92, 163, 99, 147, 83, 175, 111, 159, 95, 160, 96, 144, 80},
    {196, 52, 244, 11, 203, 59, 251, 7, 199, 55, 247, 8, 200, 56, 248, 4},
    {180, 116, 139, 75, 187, 123, 135, 71, 183, 119, 136, 72, 184, 120, 132, 68},
    {212, 43, 235, 27, 219, 39, 231, 23, 215, 40, 232, 24, 216, 36, 228, 20},
    {171, 107, 155, 91, 167, 103, 151, 87, 168, 104, 152, 88, 164, 100, 148, 84},
    {193, 49, 241, 13, 205, 61, 253, 2, 194, 50, 242, 14, 206, 62, 254, 1},
    {177, 113, 141, 77, 189, 125, 130, 66, 178, 114, 142, 78, 190, 126, 129, 65},
    {209, 45, 237, 29, 221, 34, 226, 18, 210, 46, 238, 30, 222, 33, 225, 17},
    {173, 109, 157, 93, 162, 98, 146, 82, 174, 110, 158, 94, 161, 97, 145, 81},
    {197, 53, 245, 10, 202, 58, 250, 6, 198, 54, 246, 9, 201, 57, 249, 5},
    {181, 117, 138, 74, 186, 122, 134, 70, 182, 118, 137, 73, 185, 121, 133, 69},
    {213, 42, 234, 26, 218, 38, 230, 22, 214, 41, 233, 25, 217, 37, 229, 21},
    {170, 106, 154, 90, 166, 102, 150, 86, 169, 105, 153, 89, 165, 101, 149, 85},
};

// File-wide generator state, advanced by every draw in every conversion and never reset, so
// diffusion results depend on earlier calls.
uint32_t noise_state = 1444982563u;

// Returns bit 17 of the state, then shifts the state left one bit. When that bit was set, the
// state is first xored with 0x13 and a 1 is shifted in.
bool noise_draw()
{
    if (noise_state & 0x20000u) {
        noise_state = ((noise_state ^ 0x13u) * 2u) | 1u;
        return true;
    }
    noise_state *= 2u;
    return false;
}

// ---- options ----

struct Rules {
    // Method 0 (nearest colour or plain threshold) applies unless the options carry
    // `IMG_OPT_METHOD`.
    int method;
    int x0, y0;          // dither phase
    bool swap_rb;        // red and blue exchanged where RGB or 32-bit is written
    bool index_map;
    const ImgOptions *opts;
};

// Null options give method 0, phase (0, 0), no red/blue swap and no index map. The swap follows
// `IMG_OPT_IN_PLACE` as the code reads it.
Rules rules_of(const ImgOptions *o)
{
    Rules r = {0, 0, 0, false, false, o};
    if (!o)
        return r;
    if (o->flags & IMG_OPT_METHOD)
        r.method = o->method;
    if (o->flags & IMG_OPT_RECT) {
        r.x0 = int(o->x);
        r.y0 = int(o->y);
    }
    r.swap_rb = o->flags & IMG_OPT_IN_PLACE;
    r.index_map = o->flags & IMG_OPT_INDEX_MAP;
    return r;
}

// The colormap field counts only when `IMG_OPT_COLORMAP` is set; otherwise null is returned even
// if the field holds a pointer.
ImgColormap *option_colormap(const ImgOptions *o)
{
    return o && (o->flags & IMG_OPT_COLORMAP) ? o->colormap : nullptr;
}

// ---- pixels ----

uint8_t *at(ImgImage *img, int x, int y)
{
    // Gives null for a pixel with no address, and every reader and writer below checks for that.
    return IMG_PixelAddress(img, x, y, nullptr, nullptr, nullptr);
}

bool get_bit(ImgImage *img, int x, int y)
{
    const uint8_t *p = at(img, x, y);
    // A pixel without an address reads as a clear bit.
    return p && IMG_GetPixelBit(img, p, uint32_t(x));
}

void put_bit(ImgImage *img, int x, int y, bool on)
{
    if (uint8_t *p = at(img, x, y))
        IMG_PutPixelBit(img, p, uint32_t(x), on);
}

// 5-bit channels are widened to 8 bits before they meet 8-bit arithmetic.
int widen5(int v)
{
    // Copies the top bits into the low bits so that 31 becomes 255, 0 stays 0, and 16 becomes 128
    // | 4 = 132.
    return (v << 3) | (v >> 2);
}

// Without a colormap the index itself is taken as a grey level; the grey model repeats channel 0
// in all three channels.
Rgb entry_colour(const ImgColormap *cmap, int index)
{
    if (!cmap)
        return {index, index, index};
    if (cmap->model == IMG_MODEL_GREY) {
        int v = IMG_ColormapValue(cmap, 0, index);
        return {v, v, v};
    }
    return {IMG_ColormapValue(cmap, 0, index), IMG_ColormapValue(cmap, 1, index),
            IMG_ColormapValue(cmap, 2, index)};
}

// A value of the second tables (the colours behind an index map).
int second_value(const ImgColormap *cmap, int channel, int index)
{
    // Falls back to the main table when there is no second table or the index is out of range.
    // Wider values keep only their top byte: 16-bit values are shifted by 8, 32-bit values by 24.
    const void *t = cmap->second[channel];
    if (!t || index < 0 || index >= cmap->count)
        return IMG_ColormapValue(cmap, channel, index);
    switch (cmap->value_bits) {
    case 8: return static_cast<const uint8_t *>(t)[index];
    case 16: return static_cast<const uint16_t *>(t)[index] >> 8;
    default: return int(static_cast<const uint32_t *>(t)[index] >> 24);
    }
}

// The source colour at (x, y) by the source's class.
Rgb source_colour(ImgImage *src, int x, int y)
{
    // Missing pixels read as black.
    const uint8_t *p = at(src, x, y);
    if (!p)
        return {0, 0, 0};
    switch (src->format.type) {
    case IMG_FMT_RGB:
    case IMG_FMT_32BIT: return {p[0], p[1], p[2]};
    case IMG_FMT_16BIT:
        // 16-bit layout as read here: red is byte 0 bits 7..3; green is byte 0 bits 2..0 then byte
        // 1 bits 7..6; blue is byte 1 bits 5..1. Each is widened, so bytes 0xFF, 0xFE give white.
        return {widen5(p[0] >> 3), widen5((p[0] & 7) * 4 + (p[1] >> 6)), widen5((p[1] >> 1) & 31)};
    case IMG_FMT_INDEXED:
    case IMG_FMT_GREY: return entry_colour(src->colormap, p[0]);
    }
    return {0, 0, 0};
}

void put_colour(ImgImage *dst, int x, int y, Rgb c, bool swap)
{
    // With the swap, a 32-bit destination is written like RGB at bytes 0..2 with red and blue
    // exchanged; byte 0 is never touched without the swap.
    uint8_t *p = at(dst, x, y);
    if (!p)
        return;
    if (swap)
        std::swap(c.r, c.b);
    if (dst->format.type == IMG_FMT_32BIT && !swap) {
        // Direct order of a 32-bit destination: byte 1 blue, 2 green, 3 red.
        p[1] = uint8_t(c.b), p[2] = uint8_t(c.g), p[3] = uint8_t(c.r);
        return;
    }
    p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b);
}

// ---- indexed destinations ----

int lookup(const ImgColormap *cmap, Rgb c, const Rules &r, const ImgColormap *mapping)
{
    // The nearest index is replaced by the mapping's `index_map` entry only when the rule asks for
    // it and the mapping has a map flagged present.
    int i = IMG_NearestColor(cmap, c.r, c.g, c.b);
    if (r.index_map && mapping && (mapping->flags & IMG_CMAP_HAS_INDEX_MAP) && mapping->index_map)
        i = mapping->index_map[i];
    return i;
}

// Installs the destination's colormap: the option's, else a colour cube of
// the given sizes. 0 or the failing status.
unsigned install_colormap(ImgImage *dst, const ImgOptions *o, const int sizes[3])
{
    ImgColormap *cmap = option_colormap(o);
    ImgColormap *made = nullptr;
    if (!cmap) {
        // The fourth size 0 is never read, since only three channels are requested.
        int cube[4] = {sizes[0], sizes[1], sizes[2], 0};
        // `IMG_CMAP_COUNT` is listed, but without values the entry count comes from the cube: 6 *
        // 7 * 6 = 252 or 6 * 6 * 6 = 216.
        ImgAttr attrs[] = {{IMG_CMAP_CHANNELS, 3},
                           {IMG_CMAP_BITS, 8},
                           {IMG_CMAP_COUNT, 256},
                           {IMG_CMAP_CUBE_LOOKUP, 1},
                           {IMG_CMAP_CUBE_SIZES, reinterpret_cast<intptr_t>(cube)},
                           {IMG_CMAP_INVERSE, 1},
                           {IMG_CMAP_MODEL, IMG_MODEL_RGB}};
        unsigned rc = IMG_CreateColormap(&made, attrs, int(sizeof attrs / sizeof attrs[0]));
        if (rc != IMG_OK)
            return rc;
        cmap = made;
    }
    ImgAttr set = {IMG_ATTR_COLORMAP, reinterpret_cast<intptr_t>(cmap)};
    unsigned rc = IMG_SetAttributes(dst, &set, 1);
    // `IMG_SetAttributes` installs a duplicate, so the temporary cube is freed whatever the
    // outcome. An option's colormap is never freed here, since `made` stays null for it.
    IMG_FreeColormap(made);
    return rc;
}

// Ordered dithering of one colour against the colormap's cube (matrix B).
Rgb ordered(const ImgColormap *cmap, Rgb v, int t)
{
    // For each channel, the two cube levels around the value are found next to its nearest entry,
    // and the upper one is taken when the value's position between them, scaled to 0..255, exceeds
    // threshold t.
    int index = IMG_NearestColor(cmap, v.r, v.g, v.b);
    Rgb c = entry_colour(cmap, index);
    int *vs[3] = {&v.r, &v.g, &v.b};
    const int cs[3] = {c.r, c.g, c.b};
    for (int ch = 0; ch < 3; ch++) {
        int value = *vs[ch], entry = cs[ch];
        if (value == entry)
            continue;
        int levels = cmap->cube_sizes[ch];
        // The level step is count / (levels - 1). Count 252 with six levels gives s = 50; value
        // 100 with nearest entry 102 gets lo 52, hi 102, f = 48 * 255 / 50 = 244, so it becomes
        // 102 when t < 244 and 52 otherwise.
        int s = levels > 1 ? cmap->count / (levels - 1) : cmap->count;
        int lo, hi;
        if (value > entry || entry < s)
            lo = entry, hi = entry + s;
        else
            lo = entry - s, hi = entry;
        // lo equals hi only when s is 0, that is when count < levels - 1.
        if (lo == hi) {
            *vs[ch] = hi;
            continue;
        }
        int f = (value - lo) * 255 / (hi - lo);
        *vs[ch] = f > t ? hi : lo;
    }
    return v;
}

// Writes the source's colours into an indexed destination by the method:
// 2 Floyd-Steinberg, 3 random-direction diffusion, 4 three-row diffusion,
// 7 ordered; `nearest_others`: any other method takes the nearest colour
// (else it writes nothing). 0, or 1 when the error rows cannot be had.
unsigned write_indexed(ImgImage *src, ImgImage *dst, const Rules &r, const ImgColormap *mapping,
                       bool diffusions34, bool nearest_others)
{
    const ImgColormap *cmap = dst->colormap;
    const int w = int(dst->width), h = int(dst->height);
    auto store = [&](int x, int y, int i) {
        if (uint8_t *p = at(dst, x, y))
            *p = uint8_t(i);
    };
    auto entry = [&](int i, int ch) {
        return r.index_map ? second_value(cmap, ch, i) : IMG_ColormapValue(cmap, ch, i);
    };
    int method = r.method;
    // Callers that pass false for `diffusions34` have methods 3 and 4 fall back to method 0, the
    // nearest colour.
    if ((method == 3 || method == 4) && !diffusions34)
        method = 0;
    if (method == 7) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // The phase offsets the matrix, which repeats every 16 pixels in both directions.
                int t = matrix_b[(r.y0 + y) & 15][(r.x0 + x) & 15];
                store(x, y, lookup(cmap, ordered(cmap, source_colour(src, x, y), t), r, mapping));
            }
        return IMG_OK;
    }
    // Method 0 always writes nearest colours. Other unknown methods write them only with
    // `nearest_others`; otherwise the destination is left unwritten and OK is returned.
    if (method != 2 && method != 3 && method != 4) {
        if (method != 0 && !nearest_others)
            return IMG_OK;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                store(x, y, lookup(cmap, source_colour(src, x, y), r, mapping));
        return IMG_OK;
    }
    // Error rows: three rows of w + 4 pixels of three channels (two guard
    // pixels on each side), the first the current row.
    const int stride = (w + 4) * 3;
    // A failed allocation surfaces as an exception and is returned as `IMG_E_NO_MEMORY`.
    std::vector<int> rows;
    try {
        rows.assign(size_t(stride) * 3, 0);
    } catch (...) {
        return IMG_E_NO_MEMORY;
    }
    // x is offset by 2, so x - 2 .. x + 2 stay inside the row's guards. Row 0 is the current row,
    // 1 the next and 2 the one after; guard columns are written but never read, because reads use
    // x in 0..w-1.
    auto err = [&](int row, int x, int ch) -> int & { return rows[size_t(row * stride + (x + 2) * 3 + ch)]; };
    for (int y = 0; y < h; y++) {
        // Method 2 scans odd rows right to left; `dir` flips its neighbours to match.
        bool back = method == 2 && (y & 1);
        // Error handed to the next pixel in scan order, cleared at the start of each row.
        int carried[3] = {0, 0, 0};
        for (int k = 0; k < w; k++) {
            int x = back ? w - 1 - k : k;
            int dir = back ? -1 : 1;
            Rgb c = source_colour(src, x, y);
            int v[3] = {c.r, c.g, c.b};
            for (int ch = 0; ch < 3; ch++)
                v[ch] = clamp8(v[ch] + carried[ch] + err(0, x, ch));
            int i = lookup(cmap, {v[0], v[1], v[2]}, r, mapping);
            store(x, y, i);
            for (int ch = 0; ch < 3; ch++) {
                // With the index map on, the error is taken against the second tables' colours for
                // the chosen index.
                int e = v[ch] - entry(i, ch);
                bool first = k == 0, last = k == w - 1;
                if (method == 2) {
                    // Weights are 7/16 ahead, 3/16 behind-below, 5/16 below and 1/16 ahead-below;
                    // e = 32 gives 14, 6, 10 and 2. The right shift rounds negative errors down.
                    // The first and last checks keep spills inside the row.
                    carried[ch] = (7 * e) >> 4;
                    if (!first)
                        err(1, x - dir, ch) += (3 * e) >> 4;
                    err(1, x, ch) += (5 * e) >> 4;
                    if (!last)
                        err(1, x + dir, ch) += e >> 4;
                } else if (method == 3) {
                    // Two draws per channel. The first sends 12/16 either ahead or straight down;
                    // the second sends 3/16 down-left or 1/16 down-right. With e = 16 that is 12,
                    // then 3 or 1.
                    if (noise_draw())
                        carried[ch] = (12 * e) >> 4;
                    else
                        carried[ch] = 0, err(1, x, ch) += (12 * e) >> 4;
                    if (noise_draw()) {
                        if (!first)
                            err(1, x - 1, ch) += (3 * e) >> 4;
                    } else if (!last) {
                        err(1, x + 1, ch) += e >> 4;
                    }
                } else {
                    // Three rows, weights in 32nds: 5 3 / 2 4 5 4 2 / 2 3 2.
                    carried[ch] = (5 * e) >> 5;
                    err(0, x + 2, ch) += (3 * e) >> 5;
                    err(1, x - 2, ch) += (2 * e) >> 5;
                    err(1, x - 1, ch) += (4 * e) >> 5;
                    err(1, x, ch) += (5 * e) >> 5;
                    err(1, x + 1, ch) += (4 * e) >> 5;
                    err(1, x + 2, ch) += (2 * e) >> 5;
                    err(2, x - 1, ch) += (2 * e) >> 5;
                    err(2, x, ch) += (3 * e) >> 5;
                    err(2, x + 1, ch) += (2 * e) >> 5;
                }
            }
        }
        // The rows move up one; the last comes in cleared.
        std::copy(rows.begin() + stride, rows.end(), rows.begin());
        std::fill(rows.end() - stride, rows.end(), 0);
    }
    return IMG_OK;
}

bool is_type(const ImgImage *img, uint32_t type)
{
    return img && img->format.type == type;
}

// Destinations that RGB, 16-bit and 32-bit sources share: grey and indexed.
unsigned write_grey_or_indexed(ImgImage *src, ImgImage *dst, const ImgOptions *o,
                               const int cube[3])
{
    // Grey destinations get the weighted grey of each pixel. Indexed destinations get a colormap
    // (the option's, or a cube of the given sizes) and are written with methods 2 and 7 or the
    // nearest colour; 3 and 4 fall back to nearest. Any other class is left unwritten.
    const Rules r = rules_of(o);
    if (is_type(dst, IMG_FMT_GREY)) {
        for (int y = 0; y < int(dst->height); y++)
            for (int x = 0; x < int(dst->width); x++)
                if (uint8_t *p = at(dst, x, y))
                    *p = uint8_t(grey_of(source_colour(src, x, y)));
        return IMG_OK;
    }
    if (!is_type(dst, IMG_FMT_INDEXED))
        return IMG_OK;
    unsigned rc = install_colormap(dst, o, cube);
    if (rc != IMG_OK)
        return rc;
    return write_indexed(src, dst, r, dst->colormap, false, true);
}

}  // namespace

// ---- convert operations of the classes ----

unsigned IMG_ConvertFrom1Bit(ImgImage *src, const ImgOptions *o, const ImgPixelFormat *,
                             ImgImage **out)
{
    ImgImage *dst = out ? *out : nullptr;
    if (!is_type(src, IMG_FMT_1BIT) || !dst)
        return IMG_E_BAD_ARGUMENT;
    const Rules r = rules_of(o);
    const uint32_t type = dst->format.type;
    // For a destination that is not 1-bit, only methods 0, 1, 2 and 7 convert; any other method
    // returns OK without writing.
    if (type != IMG_FMT_1BIT && r.method != 0 && r.method != 1 && r.method != 2 && r.method != 7)
        return IMG_OK;
    if (o && (o->flags & IMG_OPT_BIT_ORDER)) {
        // Option value 2 selects attribute 1, which `IMG_SetAttributes` maps to MSB order; any
        // other value selects LSB.
        ImgAttr order = {IMG_ATTR_BIT_ORDER, o->bit_order == 2 ? 1 : 0};
        IMG_SetAttributes(dst, &order, 1);
    }
    const int w = int(dst->width), h = int(dst->height);
    if (type == IMG_FMT_1BIT) {
        // Converting an image onto itself leaves nothing to copy.
        if (dst == src)
            return IMG_OK;
        // Copies the shorter row length, raw, row by row.
        size_t n = std::min(src->row_bytes, dst->row_bytes);
        for (int y = 0; y < h; y++)
            if (uint8_t *d = at(dst, 0, y))
                if (const uint8_t *s = at(src, 0, y))
                    memcpy(d, s, n);
        return IMG_OK;
    }
    int on = 255, off = 0;   // values of set and clear bits
    if (type == IMG_FMT_INDEXED) {
        if (dst->colormap) {
            // Set bits take the colour nearest white and clear bits the colour nearest black.
            // Without a colormap, the raw values 255 and 0 are written.
            on = IMG_NearestColor(dst->colormap, 255, 255, 255);
            off = IMG_NearestColor(dst->colormap, 0, 0, 0);
        }
    } else if (type == IMG_FMT_GREY) {
        // The minority of set bits is the drawing: black when they are the majority.
        uint64_t set = 0;
        // Counts set bits over whole row bytes, padding included, against half of all bits. Four
        // rows of 10 bytes hold 320 bits, so more than 160 set bits inverts the output.
        for (int y = 0; y < int(src->height); y++)
            if (const uint8_t *s = at(src, 0, y))
                for (uint32_t i = 0; i < src->row_bytes; i++)
                    set += uint64_t(__builtin_popcount(s[i]));
        if (set > uint64_t(src->row_bytes) * src->height * 4)
            on = 0, off = 255;
    } else if (type != IMG_FMT_RGB) {
        // Any other destination class, 16-bit and 32-bit included, is left unwritten.
        return IMG_OK;
    }
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            bool bit = get_bit(src, x, y);
            if (type == IMG_FMT_RGB) {
                // An RGB destination always draws set bits black and clear bits white, unlike the
                // grey default.
                int v = bit ? 0 : 255;
                put_colour(dst, x, y, {v, v, v}, false);
            } else if (uint8_t *p = at(dst, x, y)) {
                *p = uint8_t(bit ? on : off);
            }
        }
    }
    return IMG_OK;
}

unsigned IMG_ConvertFromRGB(ImgImage *src, const ImgOptions *o, const ImgPixelFormat *,
                            ImgImage **out)
{
    ImgImage *dst = out ? *out : nullptr;
    if (!is_type(src, IMG_FMT_RGB) || !dst)
        return IMG_E_BAD_ARGUMENT;
    const Rules r = rules_of(o);
    const uint32_t type = dst->format.type;
    // RGB and 32-bit destinations are copied through `put_colour`, so the 32-bit byte order and
    // the swap apply.
    if (type == IMG_FMT_RGB || type == IMG_FMT_32BIT) {
        for (int y = 0; y < int(dst->height); y++)
            for (int x = 0; x < int(dst->width); x++)
                put_colour(dst, x, y, source_colour(src, x, y), r.swap_rb);
        return IMG_OK;
    }
    // The default cube for RGB sources has 252 entries.
    static const int cube[3] = {6, 7, 6};
    return write_grey_or_indexed(src, dst, o, cube);
}

unsigned IMG_ConvertFrom16Bit(ImgImage *src, const ImgOptions *o, const ImgPixelFormat *,
                              ImgImage **out)
{
    ImgImage *dst = out ? *out : nullptr;
    if (!is_type(src, IMG_FMT_16BIT) || !dst)
        return IMG_E_BAD_ARGUMENT;
    // The 6 x 6 x 6 cube has 216 entries.
    static const int cube[3] = {6, 6, 6};
    return write_grey_or_indexed(src, dst, o, cube);
}

unsigned IMG_ConvertFrom32Bit(ImgImage *src, const ImgOptions *o, const ImgPixelFormat *,
                              ImgImage **out)
{
    ImgImage *dst = out ? *out : nullptr;
    if (!is_type(src, IMG_FMT_32BIT) || !dst)
        return IMG_E_BAD_ARGUMENT;
    // Only an RGB destination is copied here; every other class goes through
    // `write_grey_or_indexed`.
    if (is_type(dst, IMG_FMT_RGB)) {
        const Rules r = rules_of(o);
        for (int y = 0; y < int(dst->height); y++)
            for (int x = 0; x < int(dst->width); x++)
                put_colour(dst, x, y, source_colour(src, x, y), r.swap_rb);
        return IMG_OK;
    }
    static const int cube[3] = {6, 6, 6};
    return write_grey_or_indexed(src, dst, o, cube);
}

unsigned IMG_ConvertFromIndexed(ImgImage *src, const ImgOptions *o, const ImgPixelFormat *,
                                ImgImage **out)
{
    ImgImage *dst = out ? *out : nullptr;
    if (!is_type(src, IMG_FMT_INDEXED) || !dst)
        return IMG_E_BAD_ARGUMENT;
    const Rules r = rules_of(o);
    const int w = int(dst->width), h = int(dst->height);
    switch (dst->format.type) {
    case IMG_FMT_INDEXED: {
        // The option's colormap is installed as a copy, and the caller's original is passed as the
        // mapping whose index map may be applied.
        ImgColormap *given = option_colormap(o);
        if (given) {
            ImgAttr set = {IMG_ATTR_COLORMAP, reinterpret_cast<intptr_t>(given)};
            unsigned rc = IMG_SetAttributes(dst, &set, 1);
            if (rc != IMG_OK)
                return rc;
        }
        // With no colormap given and none present, nothing can be looked up.
        if (!dst->colormap)
            return IMG_E_NO_COLORMAP;
        // Only methods 0, 2, 3, 4 and 7 write; any other returns OK and leaves the destination
        // untouched.
        if (r.method != 0 && r.method != 2 && r.method != 3 && r.method != 4 && r.method != 7)
            return IMG_OK;
        Rules mapped = r;
        // Index mapping needs both the option flag and a non-zero `map_indexed`.
        mapped.index_map = r.index_map && o && o->map_indexed != 0;
        return write_indexed(src, dst, mapped, given, true, false);
    }
    case IMG_FMT_RGB:
    case IMG_FMT_32BIT:
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                Rgb c = source_colour(src, x, y);
                // A 32-bit destination is written here at bytes 0..2 in red, green, blue order
                // (swapped on request) with byte 3 zeroed, unlike `put_colour`.
                if (dst->format.type == IMG_FMT_32BIT) {
                    uint8_t *p = at(dst, x, y);
                    if (!p)
                        continue;
                    if (r.swap_rb)
                        std::swap(c.r, c.b);
                    p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = 0;
                } else {
                    put_colour(dst, x, y, c, r.swap_rb);
                }
            }
        return IMG_OK;
    case IMG_FMT_GREY:
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (uint8_t *p = at(dst, x, y))
                    *p = uint8_t(grey_of(source_colour(src, x, y)));
        return IMG_OK;
    case IMG_FMT_1BIT: {
        // `above` holds error pushed down from the previous row, and `below` collects error for
        // the next; they are swapped after each row.
        std::vector<int> above, below;
        try {
            above.assign(size_t(w), 0);
            below.assign(size_t(w), 0);
        } catch (...) {
            return IMG_E_NO_MEMORY;
        }
        for (int y = 0; y < h; y++) {
            int carried = 0;
            for (int x = 0; x < w; x++) {
                int g = grey_of(source_colour(src, x, y));
                bool on;
                if (r.method == 0) {
                    // Method 0 thresholds at 129, so grey 128 clears the bit and 129 sets it.
                    on = g >= 129;
                } else if (r.method == 7) {
                    // Grey 0 never exceeds a threshold and sets no bit; grey 255 exceeds every
                    // stored value and sets every bit.
                    on = g > matrix_a.m[(r.y0 + y) & 15][(r.x0 + x) & 15];
                } else {
                    // Any other method diffuses. The value gathers error from above and from the
                    // left, and the bit is set above 128 with an error of v - 255, else the error
                    // is v. A draw sends the whole error straight down or on to the next pixel: g
                    // = 100 with no error stays clear and passes 100 on.
                    int v = g + above[size_t(x)] + carried;
                    on = v > 128;
                    int e = on ? v - 255 : v;
                    if (noise_draw())
                        below[size_t(x)] += e, carried = 0;
                    else
                        carried = e;
                }
                put_bit(dst, x, y, on);
            }
            above.swap(below);
            std::fill(below.begin(), below.end(), 0);
        }
        return IMG_OK;
    }
    }
    return IMG_OK;
}

unsigned IMG_Fill(ImgImage *img, const uint8_t *colour)
{
    if (!img || !colour)
        return IMG_E_BAD_ARGUMENT;
    const Rgb c = {colour[0], colour[1], colour[2]};
    const int w = int(img->width), h = int(img->height);
    const uint32_t type = img->format.type;
    // Found once for the whole image; indexed and grey pixels are written only when there is a
    // colormap.
    int index = img->colormap ? IMG_NearestColor(img->colormap, c.r, c.g, c.b) : 0;
    int g = grey_of(c);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            if (type == IMG_FMT_1BIT) {
                // A bit is set where the threshold at phase (1, 1) is not below the grey. Grey 0
                // sets every bit, and grey 255 clears every bit, since no threshold reaches 255.
                put_bit(img, x, y, !(matrix_b[(y + 1) & 15][(x + 1) & 15] < g));
                continue;
            }
            uint8_t *p = at(img, x, y);
            if (!p)
                continue;
            // A 32-bit image gets bytes 0..2 in red, green, blue order; byte 3 is left as it was.
            if (type == IMG_FMT_RGB || type == IMG_FMT_32BIT)
                p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b);
            else if ((type == IMG_FMT_INDEXED || type == IMG_FMT_GREY) && img->colormap)
                *p = uint8_t(index);
        }
    }
    return IMG_OK;
}

