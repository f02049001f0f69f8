// Scaling: the generic nearest-pixel scaler (enlargement rounds the source
// index down, reduction keeps both ends and rounds halves up), the 1-bit
// reducer that keeps thin features by looking at a footprint of source
// columns, the dispatch between them, and the copy of a rectangle.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "img.h"

namespace {

enum { OPT_RESAMPLING = 0x1 };

struct Axis {
    int out;        // output length
    int full;       // length of the whole scaled image (the mapping's D)
    // True when the factor's magnitude is below 1, so this axis shrinks.
    bool reduced;
    bool mirrored;
};

// Rounds length times factor to the nearest integer with halves going up for positive products,
// then takes the absolute value and never answers less than 1; for example, 10 × 0.25 = 2.5 gives
// 3 and 10 × 0.01 gives 1.
int scaled_length(double length, float factor)
{
    int n = std::abs(int(std::trunc(length * factor + 0.5)));
    return n ? n : 1;
}

// Source index of each output pixel, nearest pixel rounded down (S source
// pixels over D output pixels); `start` and `frac` place a rectangle.
std::vector<int> enlarge_map(int S, int D, int out, int start, double frac)
{
    std::vector<int> map(static_cast<size_t>(out));
    // The error term starts at −D and gains S per output pixel; the source index moves on only
    // once it has reached zero. With S=2 and D=4 the map is 0,0,1,1.
    long e = -D;
    // For a rectangle, the error is replayed from the image's left or top edge so that its columns
    // or rows fall exactly where the whole scaled image would put them.
    if (start > 0) {
        // The whole-image walk up to the rectangle's first source pixel.
        for (int steps = 0; steps < start;) {
            if (e >= 0)
                steps++, e -= D;
            e += S;
        }
    }
    // The fractional part of a rectangle origin moves the error term forward before the walk; with
    // frac 0 nothing is added.
    e += std::labs(long(std::trunc(double(e + S - 1) * frac)));
    int pos = start;
    for (int j = 0; j < out; j++) {
        if (e >= 0)
            pos++, e -= D;
        e += S;
        // Indices past the source are clamped to its last pixel.
        map[size_t(j)] = pos < S ? pos : S - 1;
    }
    return map;
}

// Ends aligned, halves rounded up; `start` places a rectangle.
std::vector<int> reduce_map(int S, int D, int out, double start)
{
    std::vector<int> map(static_cast<size_t>(out));
    // a and b are the end-to-end spans of source and output, each at least 1, so that both ends
    // map onto each other. With S=4 and D=3 the map is 0,2,3, and the middle pixel's ideal 1.5
    // becomes 2.
    long a = S > 1 ? S - 1 : 1, b = D - 1 >= 1 ? D - 1 : 1;
    long e = 2 * a - b;
    int pos = int(std::trunc(start));
    if (start > 0) {
        // v is the output position that corresponds to source position start. r is v rounded to
        // the nearest integer, and an exact half goes down, so 1.5 gives 1.
        double v = double(b) * start / double(a);
        long r = long(std::trunc(v)) + 1;
        if (double(r) >= v + 0.5)
            r = long(std::trunc(v));
        // The error is offset by 2(r·a − start·b) instead of being restarted, so the rectangle
        // continues the whole-image walk.
        e = 2 * a - b + 2 * (r * a - long(std::trunc(start)) * b);
    }
    for (int j = 0; j < out; j++) {
        map[size_t(j)] = pos < S ? pos : S - 1;
        // A source pixel is consumed each time the error is non-negative, so each output can skip
        // several source pixels.
        while (e >= 0)
            pos++, e -= 2 * b;
        e += 2 * a;
    }
    return map;
}

// Copies the pixel at source column sx of a row to output column dx.
void copy_pixel(const ImgImage *src, const uint8_t *srow, int sx, ImgImage *dst, uint8_t *drow,
                int dx)
{
    // Each case copies one pixel in the layout of its format; an unlisted type writes nothing.
    switch (src->format.type) {
    case IMG_FMT_1BIT:
        IMG_PutPixelBit(dst, drow + dx / 8, uint32_t(dx),
                        IMG_GetPixelBit(src, srow + sx / 8, uint32_t(sx)));
        return;
    case IMG_FMT_INDEXED:
    case IMG_FMT_GREY: drow[dx] = srow[sx]; return;
    case IMG_FMT_16BIT:
        drow[2 * dx] = srow[2 * sx];
        drow[2 * dx + 1] = uint8_t(srow[2 * sx + 1] & 0xFE);   // the spare bit is 0
        return;
    case IMG_FMT_RGB: memcpy(drow + 3 * dx, srow + 3 * sx, 3); return;
    case IMG_FMT_32BIT: memcpy(drow + 4 * dx, srow + 4 * sx, 4); return;
    }
}

// A source row as one buffer: untiled images directly, tiled ones gathered.
struct RowReader {
    ImgImage *img;
    std::vector<uint8_t> buffer;
    // The returned pointer for a tiled image points into buffer, so it is valid only until the
    // next call.
    const uint8_t *row(int y)
    {
        if (!(img->flags & IMG_IS_TILED))
            return IMG_PixelAddress(img, 0, y, nullptr, nullptr, nullptr);
        const uint32_t bits = img->format.bits;
        // The buffer is packed like an untiled row, (width × bits + 7) / 8 bytes, and is zeroed so
        // that 1-bit gathering starts from clear bits.
        buffer.assign(size_t((uint64_t(img->width) * bits + 7) / 8), 0);
        for (uint32_t x = 0; x < img->width; x++) {
            const uint8_t *p = IMG_PixelAddress(img, int(x), y, nullptr, nullptr, nullptr);
            // If any pixel of the row has no address, the whole row is refused.
            if (!p)
                return nullptr;
            if (bits == 1)
                IMG_PutPixelBit(img, buffer.data() + x / 8, x, IMG_GetPixelBit(img, p, x));
            else
                memcpy(buffer.data() + size_t(x) * bits / 8, p, bits / 8);
        }
        return buffer.data();
    }
};

}  // namespace

unsigned IMG_Scale(ImgImage *img, float xf, float yf, const ImgOptions *o, ImgImage **out)
{
    if (!img || !out)
        return IMG_E_BAD_ARGUMENT;
    // With a rectangle, out is the rectangle's scaled size and full is the whole image's scaled
    // size. The maps use full as D so that the rectangle samples like a cut from the full result.
    const bool rect = o && (o->flags & IMG_OPT_RECT);
    const int W = int(img->width), H = int(img->height);
    Axis x = {}, y = {};
    x.full = scaled_length(W, xf);
    y.full = scaled_length(H, yf);
    x.out = rect ? scaled_length(o->width, xf) : x.full;
    y.out = rect ? scaled_length(o->height, yf) : y.full;
    x.reduced = xf > -1 && xf < 1;
    y.reduced = yf > -1 && yf < 1;
    x.mirrored = xf < 0;
    y.mirrored = yf < 0;

    ImgImage *dst = nullptr;
    // The result takes the source's format. It is handed to *out at once, so every later return
    // still gives the caller this image.
    unsigned rc = IMG_CreateLike(img, uint32_t(x.out), uint32_t(y.out), &dst);
    if (rc != IMG_OK)
        return rc;
    *out = dst;

    // word1 chooses the resampling method, and 0 means nearest pixel.
    const int resampling = o && (o->flags & OPT_RESAMPLING) ? o->word1 : 0;
    const int reduction = o && (o->flags & IMG_OPT_SCALE_MODE) ? o->scale_mode : 0;
    const bool reduce = x.reduced || y.reduced;
    // Reduction word 1 (the 1-bit reducer's own mode) also reduces by nearest
    // pixel here, so a 1-bit image reduced on one axis does not come out blank.
    const bool nearest = resampling == 0 && (!reduce || reduction == 0 || reduction == 1);
    // For methods other than nearest pixel, for an unknown format, or when there is no pixel
    // memory, the created image is returned unfilled.
    if (!nearest || img->format.type == IMG_FMT_UNKNOWN || !dst->pixels)
        return IMG_OK;
    // A reduction to fewer than two output pixels on either axis also returns the image unfilled.
    if (reduce && (x.out < 2 || y.out < 2))
        return IMG_OK;

    const double rx = rect ? o->x : 0, ry = rect ? o->y : 0;
    std::vector<int> xmap, ymap;
    // If either axis reduces, both axes use the end-aligned map, even one that enlarges.
    if (reduce) {
        xmap = reduce_map(W, x.full, x.out, rx);
        ymap = reduce_map(H, y.full, y.out, ry);
    } else {
        // The integer part of the rectangle origin is the start index, and the remainder is passed
        // as frac.
        xmap = enlarge_map(W, x.full, x.out, int(std::trunc(rx)), rx - std::trunc(rx));
        ymap = enlarge_map(H, y.full, y.out, int(std::trunc(ry)), ry - std::trunc(ry));
    }
    RowReader reader{img, {}};
    for (int j = 0; j < y.out; j++) {
        // A negative factor mirrors the image by writing output rows bottom-up and columns
        // right-to-left.
        int dy = y.mirrored ? y.out - 1 - j : j;
        uint8_t *drow = dst->pixels + size_t(dy) * dst->row_bytes;
        // When a row repeats the previous source row, the output row written just before it is
        // copied. Under mirroring that row is dy+1.
        if (j > 0 && ymap[size_t(j)] == ymap[size_t(j - 1)]) {
            int prev = y.mirrored ? dy + 1 : dy - 1;
            memcpy(drow, dst->pixels + size_t(prev) * dst->row_bytes, dst->row_bytes);
            continue;
        }
        const uint8_t *srow = reader.row(ymap[size_t(j)]);
        // An unreadable source row leaves this output row as it was created.
        if (!srow)
            continue;
        for (int i = 0; i < x.out; i++)
            copy_pixel(img, srow, xmap[size_t(i)], dst, drow, x.mirrored ? x.out - 1 - i : i);
    }
    return IMG_OK;
}

unsigned IMG_ScaleDispatch(ImgImage *img, float xf, float yf, const ImgOptions *o,
                           ImgImage **out)
{
    if (!out)
        return IMG_E_BAD_ARGUMENT;
    *out = nullptr;
    if (!img)
        return IMG_E_BAD_ARGUMENT;
    // A class's own scale hook takes precedence over the generic scaler.
    if (img->cls && img->cls->scale)
        return img->cls->scale(img, xf, yf, o, out);
    return IMG_Scale(img, xf, yf, o, out);
}

unsigned IMG_CopyRect(ImgImage *dst, int dx, int dy, int w, int h, ImgImage *src, int sx, int sy,
                      const ImgOptions *o)
{
    if (!dst || !src)
        return IMG_E_BAD_ARGUMENT;
    if (!dst->cls || !dst->cls->copy_rect)
        return IMG_E_NO_OPERATION;
    // The class hook takes its arguments in the order source, options, source origin, destination,
    // destination origin, and size.
    return dst->cls->copy_rect(src, o, sx, sy, dst, dx, dy, w, h);
}

// ---- 1-bit reduction ----

namespace {

// Source positions chosen by a Bresenham stepper for `out` of `in` pixels,
// and how far each step advanced.
void stepper(int in, int out, int start, std::vector<int> &pos, std::vector<int> &advance)
{
    pos.assign(size_t(out), 0);
    advance.assign(size_t(out), 0);
    // This is the same end-aligned stepping as reduce_map, with start used directly. Besides
    // positions, it records how many source pixels each output stepped over. For in=10 and out=4,
    // the positions are 0,3,6,9 and each advance is 3.
    long e = 2L * (in - 1) - (out - 1);
    int p = start;
    for (int j = 0; j < out; j++) {
        pos[size_t(j)] = p;
        // The out > 1 test keeps the loop finite, since with a single output the error would never
        // drop.
        while (e >= 0 && out > 1)
            p++, advance[size_t(j)]++, e -= 2L * (out - 1);
        e += 2L * (in - 1);
    }
}

}  // namespace

unsigned IMG_Scale1Bit(ImgImage *img, float sx, float sy, const ImgOptions *o, ImgImage **out)
{
    if (!out)
        return IMG_E_BAD_ARGUMENT;
    *out = nullptr;
    if (!img || img->format.type != IMG_FMT_1BIT)
        return IMG_E_BAD_ARGUMENT;
    const int mode = o && (o->flags & IMG_OPT_SCALE_MODE) ? o->scale_mode : 1;
    // Only reduction on both axes in mode 1, which is the default when no mode is given, uses the
    // footprint path. Every other case goes to the generic scaler.
    if (!(sx < 1.0f && sy < 1.0f && mode == 1))
        return IMG_Scale(img, sx, sy, o, out);
    const bool rect = o && (o->flags & IMG_OPT_RECT);
    int W = int(img->width), H = int(img->height), x0 = 0, y0 = 0;
    if (rect) {
        W = std::abs(int(o->width)), H = std::abs(int(o->height));
        x0 = int(std::lround(o->x)), y0 = int(std::lround(o->y));
    }
    int w = std::abs(int(std::trunc(double(W) * sx + 0.5)));
    int h = std::abs(int(std::trunc(double(H) * sy + 0.5)));
    w = w ? w : 1;
    h = h ? h : 1;
    // The new image follows the source's bit order.
    ImgAttr attrs[] = {{IMG_ATTR_OWN, 1},
                       {IMG_ATTR_BIT_ORDER, img->bit_order == IMG_BIT_ORDER_MSB ? 1 : 0}};
    ImgImage *dst = nullptr;
    unsigned rc = IMG_Create(&dst, &IMG_Format1Bit, uint32_t(w), uint32_t(h), attrs, 2);
    if (rc != IMG_OK)
        return rc;
    *out = dst;
    // An output of one row or one column is returned blank.
    if (w == 1 || h == 1 || !dst->pixels)
        return IMG_OK;
    std::vector<int> cols, advance, rows, unused;
    // Allocating the maps may throw. Then the new image is freed and *out is cleared.
    try {
        stepper(W, w, x0, cols, advance);
        stepper(H, h, y0, rows, unused);
    } catch (...) {
        IMG_Free(dst);
        *out = nullptr;
        return IMG_E_NO_MEMORY;
    }
    RowReader reader{img, {}};
    const int last_col = int(img->width) - 1;
    for (int j = 0; j < h; j++) {
        int dy = sy < 0 ? h - 1 - j : j;
        // Row indices past the source are clamped to its last row.
        const uint8_t *srow = reader.row(rows[size_t(j)] < int(img->height) ? rows[size_t(j)]
                                                                          : int(img->height) - 1);
        if (!srow)
            continue;
        uint8_t *drow = dst->pixels + size_t(dy) * dst->row_bytes;
        for (int i = 0; i < w; i++) {
            int c = cols[size_t(i)];
            // The footprint's half-width is half of half the advance, capped at 8. An advance of
            // 10 gives s=2, so columns c−2 to c+2 are read, while advances below 8 read only
            // column c.
            int s = std::min(advance[size_t(i)] / 2, 16) / 2;
            int from = c, to = c;
            if (s > 1) {
                if (i > 0)
                    from = c - s;
                if (i < w - 1)
                    to = c + s;
            }
            bool on = false;
            // Any set pixel in the footprint sets the output pixel, so a line one pixel thin
            // survives. The scan stops at the first set pixel.
            for (int x = std::max(from, 0); x <= std::min(to, last_col) && !on; x++)
                on = IMG_GetPixelBit(img, srow + x / 8, uint32_t(x));
            // A negative factor mirrors the columns.
            int dx = sx < 0 ? w - 1 - i : i;
            IMG_PutPixelBit(dst, drow + dx / 8, uint32_t(dx), on);
        }
    }
    return IMG_OK;
}
