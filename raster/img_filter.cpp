// Neighbourhood filters: the grey-level maximum filter that thickens bitonal
// drawings before display, and the 3 x 3 filters (smoothing, sharpening of
// lightness, detail, edges, maximum, minimum, median) over three channels.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "img.h"

// ---- maximum filter ----

namespace {

// Accepts only 8-bit images that have one contiguous buffer. max_pass indexes pixels through
// row_bytes directly, so tiled images and images without a buffer are refused.
bool is_8bit(const ImgImage *img)
{
    return img && img->format.bits == 8 && img->pixels && !(img->flags & IMG_IS_TILED);
}

// One pass with the window x + a..b, y + c..d, clipped to the image.
void max_pass(const ImgImage *src, const ImgOptions *o, ImgImage *dst, int a, int b, int c, int d)
{
    // The offsets a..b and c..d are relative to (x, y) and include zero, so the clipped window
    // always holds the pixel itself. dst must have src's size and a contiguous buffer, as new_like
    // gives.
    const bool invert = o && (o->flags & IMG_OPT_INVERT);
    const int w = int(src->width), h = int(src->height);
    for (int y = 0; y < h; y++) {
        // Clipping shrinks the window at the borders instead of padding it. At y = 0 with c = -2
        // and d = 2, only rows 0..2 are read.
        int y0 = std::max(y + c, 0), y1 = std::min(y + d, h - 1);
        uint8_t *out = dst->pixels + size_t(y) * dst->row_bytes;
        for (int x = 0; x < w; x++) {
            int x0 = std::max(x + a, 0), x1 = std::min(x + b, w - 1);
            // Zero is the identity for a maximum over 8-bit values.
            uint8_t m = 0;
            for (int yy = y0; yy <= y1; yy++) {
                const uint8_t *row = src->pixels + size_t(yy) * src->row_bytes;
                for (int xx = x0; xx <= x1; xx++)
                    m = std::max(m, row[xx]);
            }
            // Inversion applies to the stored output only; the maximum is still taken over the
            // source values.
            out[x] = invert ? uint8_t(255 - m) : m;
        }
    }
}

// Same format and size. IMG_CreateLike builds a non-tiled image with its own buffer, which the
// direct row addressing in max_pass needs.
unsigned new_like(const ImgImage *src, ImgImage **out)
{
    return IMG_CreateLike(src, src->width, src->height, out);
}

}  // namespace

// Even sizes cannot centre on the pixel, so the 2x2 and 4x4 windows reach one pixel further right
// and down than left and up.
void IMG_MaxFilter2x2(const ImgImage *s, const ImgOptions *o, ImgImage *d) { max_pass(s, o, d, 0, 1, 0, 1); }
void IMG_MaxFilter3x3(const ImgImage *s, const ImgOptions *o, ImgImage *d) { max_pass(s, o, d, -1, 1, -1, 1); }
void IMG_MaxFilter4x4(const ImgImage *s, const ImgOptions *o, ImgImage *d) { max_pass(s, o, d, -1, 2, -1, 2); }
void IMG_MaxFilter5x5(const ImgImage *s, const ImgOptions *o, ImgImage *d) { max_pass(s, o, d, -2, 2, -2, 2); }

// Builds a size x size maximum as a chain of passes. *out is cleared first and, on success, gets a
// new image that the caller frees.
unsigned IMG_MaxFilter(ImgImage *src, int size, const ImgOptions *o, ImgImage **out)
{
    if (!out)
        return IMG_E_BAD_ARGUMENT;
    *out = nullptr;
    if (!is_8bit(src) || size < 1)
        return IMG_E_BAD_ARGUMENT;
    ImgImage *result = nullptr, *scratch = nullptr;
    unsigned rc = new_like(src, &result);
    // A second buffer is made only when more than one pass runs, so that the passes can alternate
    // between the two buffers.
    if (rc == IMG_OK && size > 5)
        rc = new_like(src, &scratch);
    if (rc != IMG_OK) {
        IMG_Free(result);
        return rc;
    }
    const ImgImage *from = src;
    // Each 5x5 pass reads the previous output, then the buffers swap. Size 12 runs 5x5, 5x5 and
    // then pass[2]; size 6 runs 5x5 and then pass[1].
    for (; size > 5; size -= 5) {
        IMG_MaxFilter5x5(from, o, result);
        from = result;
        std::swap(result, scratch);
    }
    // Indexed by the remaining size, which is 1..5 here. Sizes 1 and 2 both use the 2x2 pass, and
    // slot 0 is never reached because size stays at least 1.
    static void (*const pass[6])(const ImgImage *, const ImgOptions *, ImgImage *) = {
        nullptr, IMG_MaxFilter2x2, IMG_MaxFilter2x2, IMG_MaxFilter3x3, IMG_MaxFilter4x4,
        IMG_MaxFilter5x5};
    pass[size](from, o, result);
    // scratch now holds the buffer the last pass read from, or null when no 5x5 pass ran, so
    // freeing it leaves only the result.
    IMG_Free(scratch);
    *out = result;
    return IMG_OK;
}

// ---- 3 x 3 filters ----

namespace {

// Kernels are row-major over the 3x3 neighbourhood with the centre at index 4, the same order in
// which each_pixel fills its array.
const int32_t k_sharpen[9] = {-1, -2, -1, -2, 40, -2, -1, -2, -1};
const int32_t k_diagonal[9] = {-4, -1, 0, -1, 0, 1, 0, 1, 4};
const int32_t k_rows[9] = {-2, -1, -2, 0, 0, 0, 2, 1, 2};
const int32_t k_columns[9] = {-2, 0, 2, -1, 0, 1, -2, 0, 2};
const int32_t k_mean[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};

// Channel values are 0..255 when read and may be wider while a filter computes.
struct Px {
    int c[3];
};

// The window's source pixels, clipped to the rectangle: replicated or zero.
struct Window {
    ImgImage *src;
    // x0 and y0 are the window's origin in src, and w and h its size. Coordinates passed to at are
    // relative to the window; read takes absolute ones.
    int x0, y0, w, h;
    // When set, reads outside the window repeat the nearest edge pixel; otherwise they give black.
    bool replicate;
    Px at(int x, int y) const
    {
        // The window, not the image, bounds the neighbourhood. With a rectangle, the filter never
        // reads pixels just outside it, even where the image has them.
        if (x < 0 || y < 0 || x >= w || y >= h) {
            if (!replicate)
                return {{0, 0, 0}};
            x = std::clamp(x, 0, w - 1);
            y = std::clamp(y, 0, h - 1);
        }
        return read(x0 + x, y0 + y);
    }
    // Converts one pixel at absolute image coordinates to three channels. Addresses outside the
    // image and formats not listed give black.
    Px read(int x, int y) const
    {
        const uint8_t *p = IMG_PixelAddress(src, x, y, nullptr, nullptr, nullptr);
        if (!p)
            return {{0, 0, 0}};
        switch (src->format.type) {
        case IMG_FMT_1BIT: {
            // A 1-bit pixel becomes 0 or 255 on all three channels.
            int v = IMG_GetPixelBit(src, p, uint32_t(x)) ? 255 : 0;
            return {{v, v, v}};
        }
        case IMG_FMT_INDEXED: {
            const ImgColormap *m = src->colormap;
            // Without a colormap, the index itself is used as a grey level.
            if (!m)
                return {{p[0], p[0], p[0]}};
            if (m->model == IMG_MODEL_GREY) {
                int v = IMG_ColormapValue(m, 0, p[0]);
                return {{v, v, v}};
            }
            return {{IMG_ColormapValue(m, 0, p[0]), IMG_ColormapValue(m, 1, p[0]),
                     IMG_ColormapValue(m, 2, p[0])}};
        }
        case IMG_FMT_RGB: return {{p[0], p[1], p[2]}};
        case IMG_FMT_GREY: return {{p[0], p[0], p[0]}};
        }
        return {{0, 0, 0}};
    }
};

// Stores a computed pixel at window-relative (x, y) of dst, which has the window's size,
// converting it to dst's format.
void write(ImgImage *dst, int x, int y, Px v, const ImgOptions *o, bool edge)
{
    uint8_t *p = IMG_PixelAddress(dst, x, y, nullptr, nullptr, nullptr);
    if (!p)
        return;
    switch (dst->format.type) {
    case IMG_FMT_1BIT: {
        // Edge results are grey, so the first channel is counted three times. A grey value of 42
        // gives 126 and sets the bit; 41 gives 123 and clears it.
        int sum = edge ? 3 * v.c[0] : v.c[0] + v.c[1] + v.c[2];
        IMG_PutPixelBit(dst, p, uint32_t(x), sum >= 126);
        return;
    }
    case IMG_FMT_INDEXED: {
        // Picks the nearest colormap entry, then remaps it through the map's index table only when
        // both the options and the colormap enable that.
        int i = IMG_NearestColor(dst->colormap, v.c[0], v.c[1], v.c[2]);
        const ImgColormap *m = dst->colormap;
        if (o && (o->flags & IMG_OPT_INDEX_MAP) && o->map_indexed && m &&
            (m->flags & IMG_CMAP_HAS_INDEX_MAP) && m->index_map)
            i = m->index_map[i];
        *p = uint8_t(i);
        return;
    }
    case IMG_FMT_RGB: p[0] = uint8_t(v.c[0]), p[1] = uint8_t(v.c[1]), p[2] = uint8_t(v.c[2]); return;
    // Grey output is the plain mean of the channels: (30, 60, 90) gives 60.
    case IMG_FMT_GREY: *p = uint8_t((v.c[0] + v.c[1] + v.c[2]) / 3); return;
    }
}

int clamp8(int v)
{
    return std::clamp(v, 0, 255);
}

// HLS of Foley and van Dam, in integers.
struct Hls {
    int h, l, s;
};

// Lightness is the mean of max and min, saturation runs 0..255 and hue is in degrees 0..359. Pure
// red (255, 0, 0) gives h 0, l 127 and s 255 * 255 / 255 = 255.
Hls to_hls(Px p)
{
    int r = p.c[0], g = p.c[1], b = p.c[2];
    int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hls o = {0, (mx + mn) / 2, 0};
    if (mx == mn)
        return o;
    int d = mx - mn;
    o.s = o.l < 128 ? d * 255 / (mx + mn) : d * 255 / (510 - mx - mn);
    if (r == mx)
        o.h = (g - b) * 60 / d;
    else if (g == mx)
        o.h = (b - r) * 60 / d + 120;
    else
        o.h = (r - g) * 60 / d + 240;
    // The red sector yields -60..60, so negative hues wrap into range.
    if (o.h < 0)
        o.h += 360;
    return o;
}

// The hue is wrapped to 0..359 first, so from_hls can pass h + 120 or h - 120. The channel ramps
// up over 0..59, holds m2 over 60..179, ramps down over 180..239 and is m1 after that.
int hls_channel(int m1, int m2, int h)
{
    h = ((h % 360) + 360) % 360;
    if (h < 60)
        return m1 + (m2 - m1) * h / 60;
    if (h < 180)
        return m2;
    if (h < 240)
        return m1 + (m2 - m1) * (240 - h) / 60;
    return m1;
}

Px from_hls(Hls c)
{
    if (c.s == 0)
        return {{c.l, c.l, c.l}};
    // m1 and m2 bound the channel values. With l 127 and s 255, m2 = 127 + 127 = 254 and m1 = 0,
    // so pure red comes back as (254, 0, 0).
    int m2 = c.l < 128 ? c.l + c.l * c.s / 255 : c.l + c.s - c.l * c.s / 255;
    int m1 = 2 * c.l - m2;
    return {{clamp8(hls_channel(m1, m2, c.h + 120)), clamp8(hls_channel(m1, m2, c.h)),
             clamp8(hls_channel(m1, m2, c.h - 120))}};
}

// The single value the edge filters compare: the pixel's grey value.
int edge_value(Px p)
{
    // Uses the common 299/587/114 luma weights in thousandths; pure green at 255 gives 149.
    return (299 * p.c[0] + 587 * p.c[1] + 114 * p.c[2]) / 1000;
}

}  // namespace

// Looks up the static descriptor by kind and returns a pointer into the table, or null for an
// unknown mode. Entries with a null kernel serve the sorting modes, which never read it.
const ImgFilterKernel *IMG_FilterKernelFor(int mode)
{
    static const ImgFilterKernel kernels[] = {
        {8, 0, k_sharpen, 0, 0, 3, 3, 40, 0, 0, 0},
        {9, 0, k_mean, 0, 0, 3, 3, 9, 0, 0, 0},
        {16, 0, k_diagonal, 0, 0, 3, 3, 1, 0, 0, 0},
        {17, 0, k_rows, 0, 0, 3, 3, 1, 0, 0, 0},
        {18, 0, k_columns, 0, 0, 3, 3, 1, 0, 0, 0},
        {24, 0, k_mean, 0, 0, 3, 3, 9, 0, 0, 0},
        {25, 0, nullptr, 0, 0, 3, 3, 1, 0, 0, 0},
        {26, 0, nullptr, 0, 0, 3, 3, 1, 0, 0, 0},
        {27, 0, k_mean, 0, 0, 3, 3, 9, 0, 0, 0},
        {28, 0, nullptr, 0, 0, 3, 3, 1, 0, 0, 0},
    };
    for (const ImgFilterKernel &k : kernels)
        if (k.kind == mode)
            return &k;
    return nullptr;
}

namespace {

template <typename Fn>
void each_pixel(const Window &win, Fn fn)
{
    for (int y = 0; y < win.h; y++)
        for (int x = 0; x < win.w; x++) {
            // Neighbours are filled row by row: k % 3 - 1 is the x step and k / 3 - 1 the y step.
            // So k = 0 is (-1, -1), k = 4 is the pixel itself and k = 8 is (1, 1).
            Px n[9];
            for (int k = 0; k < 9; k++)
                n[k] = win.at(x + k % 3 - 1, y + k / 3 - 1);
            fn(x, y, n);
        }
}

// Per channel, the weighted sum is floored at 0 before dividing, so negative responses come out
// black. A divisor of 0 or 1 leaves the sum undivided. Nine values of 90 under k_mean give 810 / 9
// = 90.
Px convolve(const Px n[9], const ImgFilterKernel *k)
{
    Px out;
    for (int ch = 0; ch < 3; ch++) {
        int sum = 0;
        for (int i = 0; i < 9; i++)
            sum += k->kernel[i] * n[i].c[ch];
        sum = std::max(sum, 0);
        if (k->divisor != 1 && k->divisor != 0)
            sum /= k->divisor;
        out.c[ch] = clamp8(sum);
    }
    return out;
}

}  // namespace

unsigned IMG_Filter(ImgImage *src, const ImgOptions *o, int mode, ImgImage **out)
{
    const ImgFilterKernel *k = IMG_FilterKernelFor(mode);
    if (!k)
        return unsigned(mode);
    if (!src || !out)
        return IMG_E_BAD_ARGUMENT;
    // With IMG_OPT_RECT, the window and the output image take the options' rectangle. The output
    // has the window's size and is written from (0, 0).
    const bool rect = o && (o->flags & IMG_OPT_RECT);
    Window win = {src, 0, 0, int(src->width), int(src->height), false};
    if (rect) {
        win.x0 = int(o->x), win.y0 = int(o->y);
        win.w = int(o->width), win.h = int(o->height);
        if (win.w < 1 || win.h < 1)
            return IMG_E_BAD_ARGUMENT;
    }
    ImgImage *dst = nullptr;
    unsigned rc = IMG_CreateLike(src, uint32_t(win.w), uint32_t(win.h), &dst);
    if (rc != IMG_OK)
        return rc;
    // Only the edge modes read black outside the window; every other mode replicates the border.
    switch (mode) {
    case 24:
    case 27:
        win.replicate = true;
        each_pixel(win, [&](int x, int y, const Px *nb) { write(dst, x, y, convolve(nb, k), o, false); });
        break;
    case 9:
        win.replicate = true;
        each_pixel(win, [&](int x, int y, const Px *nb) {
            // The result is the centre minus the 3x3 mean, floored at 0. A centre of 200 with mean
            // 150 gives 50, and flat areas go to 0.
            Px smooth = convolve(nb, k), v = nb[4];
            for (int ch = 0; ch < 3; ch++)
                v.c[ch] = clamp8(v.c[ch] - smooth.c[ch]);
            write(dst, x, y, v, o, false);
        });
        break;
    case 8:
        win.replicate = true;
        // Only lightness is filtered with k_sharpen. Hue and saturation come from the centre
        // pixel, so the colour's hue is kept.
        each_pixel(win, [&](int x, int y, const Px *nb) {
            int sum = 0;
            for (int i = 0; i < 9; i++)
                sum += k->kernel[i] * to_hls(nb[i]).l;
            Hls self = to_hls(nb[4]);
            self.l = clamp8(sum / k->divisor);
            write(dst, x, y, from_hls(self), o, false);
        });
        break;
    case 16:
    case 17:
    case 18:
        each_pixel(win, [&](int x, int y, const Px *nb) {
            int sum = 0;
            for (int i = 0; i < 9; i++)
                sum += k->kernel[i] * edge_value(nb[i]);
            // The sign is dropped, so edges in both directions show, and responses over 255
            // saturate. On a step from 0 above to 100 below, k_rows gives (2 + 1 + 2) * 100 = 500,
            // stored as 255.
            int v = std::min(std::abs(sum), 255);
            write(dst, x, y, {{v, v, v}}, o, true);
        });
        break;
    default:   // 25, 26, 28: per channel over the nine values
        each_pixel(win, [&](int x, int y, const Px *nb) {
            Px v;
            for (int ch = 0; ch < 3; ch++) {
                int vals[9];
                for (int i = 0; i < 9; i++)
                    vals[i] = nb[i].c[ch];
                std::sort(vals, vals + 9);
                // After sorting, index 8 is the maximum, 0 the minimum and 4 the median of the
                // nine values, each channel taken on its own.
                v.c[ch] = mode == 25 ? vals[8] : mode == 26 ? vals[0] : vals[4];
            }
            write(dst, x, y, v, o, false);
        });
        break;
    }
    *out = dst;
    return IMG_OK;
}

// Runs IMG_MaxFilter twice at the same size. The first run uses zeroed options, so no flag of o
// applies to it; the second uses o. The intermediate image is freed and *out gets the second
// result.
unsigned IMG_PrepareForDisplay(ImgImage *img, int size, const ImgOptions *o, ImgImage **out)
{
    if (!out)
        return IMG_E_BAD_ARGUMENT;
    *out = nullptr;
    ImgOptions none = {};
    ImgImage *middle = nullptr;
    unsigned rc = IMG_MaxFilter(img, size, &none, &middle);
    if (rc != IMG_OK)
        return rc;
    rc = IMG_MaxFilter(middle, size, o, out);
    IMG_Free(middle);
    return rc;
}
