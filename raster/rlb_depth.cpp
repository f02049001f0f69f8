// Depth changes of the raster file library: reduction to 1 bit (threshold,
// ordered or diffused), to 8 bits (the image's own colours when there are at
// most 256, else a 6 x 7 x 6 colour cube, or a given palette), and promotion
// to 8, 24 and 32 bits.
#include <cstdlib>
#include <vector>

#include "rlb_int.h"

namespace {

// Ordered-dither thresholds, each value from 0 to 15 once. Both dithers pick the cell from the low
// two bits of x and y, so the pattern repeats every four pixels in each direction.
const int bayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Every pixel's colour, top row first, 4 bytes each.
std::vector<uint8_t> rgba_pixels(const Dib &s)
{
    // The size is computed in size_t so that width * height * 4 cannot overflow int on large
    // images.
    std::vector<uint8_t> v(size_t(s.width) * size_t(s.height) * 4);
    uint8_t *p = v.data();
    for (int y = 0; y < s.height; y++) {
        const uint8_t *row = s.row(y);
        for (int x = 0; x < s.width; x++, p += 4) {
            rlb_pixel_rgba(s, row, x, p);
            // Semi-transparent pixels are blended toward white with rounding, so later steps can
            // ignore alpha. For example, red 200 at alpha 128 gives (25600 + 32385 + 127) / 255 =
            // 227.
            if (p[3] != 255) {   // composed over white
                for (int c = 0; c < 3; c++)
                    p[c] = uint8_t((p[c] * p[3] + 255 * (255 - p[3]) + 127) / 255);
            }
        }
    }
    return v;
}

uint8_t *to_1bit(const Dib &s, int method, int *error)
{
    // The source is quantized by grey level. The pixels are read from the flattened RGBA copy, so
    // every source depth takes the same path.
    uint8_t *dib = rlb_new_dib(s.width, s.height, 1, error);
    if (!dib)
        return nullptr;
    Dib d = rlb_view(dib);
    // The palette order matters because a set bit below marks white. Entry 0 must be black and
    // entry 1 white.
    rlb_grey_palette(d);   // 0 black, 1 white
    std::vector<uint8_t> px = rgba_pixels(s);
    // Carried errors are kept in sixteenths and divided only when read. Pixel x reads err[x + 1],
    // so there is one slot of margin on each side and the spreads to x - 1 and x + 1 stay inside
    // the vectors. err holds the current row and next holds the row below.
    std::vector<int> err(size_t(s.width) + 2, 0), next(size_t(s.width) + 2, 0);
    for (int y = 0; y < s.height; y++) {
        uint8_t *row = d.row(y);
        // After the swap at the end of a row, next holds the finished row's leftovers, so it is
        // zeroed before it gathers errors for the new row below.
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < s.width; x++) {
            const uint8_t *p = &px[(size_t(y) * size_t(s.width) + size_t(x)) * 4];
            int g = rlb_grey(p[0], p[1], p[2]);
            bool white;
            if (method == RLB_DITHER_ORDERED) {
                // Cell value t sets a threshold near (t + 0.5) * 16. With t = 0, white needs g *
                // 16 > 127, so g >= 8. With t = 15, white needs g * 16 > 3952, so g >= 248.
                white = g * 16 > (bayer4[y & 3][x & 3] * 2 + 1) * 255 / 2;
            } else if (method == RLB_DITHER_DIFFUSION) {
                // The weights are 7 to the right, 3 below-left, 5 below and 1 below-right, out of
                // 16. v is not clamped, so the error can exceed 255 in magnitude. With g = 100 and
                // no carried error the pixel becomes black, e = 100, and the right neighbour gets
                // 700 / 16 = 43.
                int v = g + err[size_t(x) + 1] / 16;
                white = v >= 128;
                int e = v - (white ? 255 : 0);
                err[size_t(x) + 2] += e * 7;
                next[size_t(x)] += e * 3;
                next[size_t(x) + 1] += e * 5;
                next[size_t(x) + 2] += e;
            } else {
                white = g >= 128;
            }
            // Bits are packed most significant first, so x = 10 sets mask 0x20 in byte 1.
            if (white)
                row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
        err.swap(next);
    }
    return dib;
}

// The cube has 6 red, 7 green and 6 blue levels, which makes 252 palette entries indexed as r * 42
// + g * 6 + b.
const int cube_levels[3] = {6, 7, 6};

// This maps a level to 0..255. Green level 3 of 7 gives 3 * 255 / 6 = 127.
int cube_value(int level, int levels) { return level * 255 / (levels - 1); }

void cube_palette(Dib &d)
{
    for (int r = 0; r < 6; r++)
        for (int g = 0; g < 7; g++)
            for (int b = 0; b < 6; b++) {
                // Entries are stored as blue, green, red. The fourth byte is left as it was.
                uint8_t *q = d.palette + 4 * (r * 42 + g * 6 + b);
                q[2] = uint8_t(cube_value(r, 6));
                q[1] = uint8_t(cube_value(g, 7));
                q[0] = uint8_t(cube_value(b, 6));
            }
}

// The image's own colours as a palette, when there are at most 256 of them.
bool exact_palette(const std::vector<uint8_t> &px, Dib &d, std::vector<uint8_t> &index)
{
    // colours keeps the distinct colours in the order they are first seen. A colour's position in
    // it becomes its palette index.
    std::vector<uint32_t> colours;
    std::vector<int32_t> slots(4096, -1);   // open addressing over colours
    index.resize(px.size() / 4);
    for (size_t i = 0; i < index.size(); i++) {
        uint32_t c = uint32_t(px[4 * i]) << 16 | uint32_t(px[4 * i + 1]) << 8 | px[4 * i + 2];
        // The product wraps in 32 bits, and its top 12 bits choose one of the 4096 slots. At most
        // 256 slots are ever filled, so linear probing always reaches either the matching colour
        // or an empty slot.
        size_t h = (c * 2654435761u) >> 20;
        while (slots[h] >= 0 && colours[size_t(slots[h])] != c)
            h = (h + 1) & 4095;
        if (slots[h] < 0) {
            // A 257th distinct colour ends the attempt. index is then only partly filled, and the
            // caller falls back to the cube.
            if (colours.size() == 256)
                return false;
            slots[h] = int32_t(colours.size());
            colours.push_back(c);
        }
        // The stored positions are below 256, so each one fits in a byte.
        index[i] = uint8_t(slots[h]);
    }
    for (size_t i = 0; i < colours.size(); i++) {
        d.palette[4 * i + 2] = uint8_t(colours[i] >> 16);
        d.palette[4 * i + 1] = uint8_t(colours[i] >> 8);
        d.palette[4 * i] = uint8_t(colours[i]);
    }
    return true;
}

// The image's exact colours are used when they fit. Otherwise every pixel is mapped to the colour
// cube with the requested dither.
uint8_t *to_8bit(const Dib &s, int method, int *error)
{
    uint8_t *dib = rlb_new_dib(s.width, s.height, 8, error);
    if (!dib)
        return nullptr;
    Dib d = rlb_view(dib);
    std::vector<uint8_t> px = rgba_pixels(s), index;
    if (exact_palette(px, d, index)) {
        // The index is packed at width bytes per row, and d.row gives where each output row
        // starts, so the copy goes row by row.
        for (int y = 0; y < s.height; y++)
            std::memcpy(d.row(y), &index[size_t(y) * size_t(s.width)], size_t(s.width));
        return dib;
    }
    // Zeroing the palette first leaves the four entries above the cube, 252 to 255, black.
    std::memset(d.palette, 0, 1024);
    cube_palette(d);
    // Each pixel has three error values, one per channel, with the same one-pixel margin layout as
    // in to_1bit.
    std::vector<int> err(size_t(s.width + 2) * 3, 0), next(err.size(), 0);
    for (int y = 0; y < s.height; y++) {
        uint8_t *row = d.row(y);
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < s.width; x++) {
            const uint8_t *p = &px[(size_t(y) * size_t(s.width) + size_t(x)) * 4];
            int level[3];
            for (int c = 0; c < 3; c++) {
                int n = cube_levels[c], v = p[c];
                if (method == RLB_DITHER_ORDERED) {
                    // The offset runs from -8 to +7 sixteenths of one level step. For red the step
                    // is 51, so t = 0 gives -25 and t = 15 gives +22.
                    int step = 255 / (n - 1);
                    v += (bayer4[y & 3][x & 3] - 8) * step / 16;
                } else if (method == RLB_DITHER_DIFFUSION) {
                    v += err[size_t(x + 1) * 3 + size_t(c)] / 16;
                }
                v = v < 0 ? 0 : v > 255 ? 255 : v;
                // The value rounds to the nearest level. Red 128 gives (640 + 127) / 255 = 3,
                // which has palette value 153.
                level[c] = (v * (n - 1) + 127) / 255;
                if (method == RLB_DITHER_DIFFUSION) {
                    // The error is measured against the palette value of the chosen level after
                    // clamping, so the clamped excess is not passed on.
                    int e = v - cube_value(level[c], n);
                    err[size_t(x + 2) * 3 + size_t(c)] += e * 7;
                    next[size_t(x) * 3 + size_t(c)] += e * 3;
                    next[size_t(x + 1) * 3 + size_t(c)] += e * 5;
                    next[size_t(x + 2) * 3 + size_t(c)] += e;
                }
            }
            // This is the same index layout that cube_palette fills.
            row[x] = uint8_t(level[0] * 42 + level[1] * 6 + level[2]);
        }
        err.swap(next);
    }
    return dib;
}

// bits is 24 or 32. A 32-bit output keeps alpha. A 24-bit output is blended over white. Bytes are
// written as blue, green, red from the RGBA order that rlb_pixel_rgba fills.
uint8_t *to_direct(const Dib &s, int bits, int *error)
{
    uint8_t *dib = rlb_new_dib(s.width, s.height, bits, error);
    if (!dib)
        return nullptr;
    Dib d = rlb_view(dib);
    for (int y = 0; y < s.height; y++) {
        const uint8_t *sr = s.row(y);
        uint8_t *q = d.row(y);
        for (int x = 0; x < s.width; x++, q += bits / 8) {
            uint8_t p[4];
            rlb_pixel_rgba(s, sr, x, p);
            if (bits == 24 && p[3] != 255)
                for (int c = 0; c < 3; c++)
                    p[c] = uint8_t((p[c] * p[3] + 255 * (255 - p[3]) + 127) / 255);
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            if (bits == 32)
                q[3] = p[3];
        }
    }
    return dib;
}

// Widens 1-bit pixels to 8 bits: entry 0 becomes index 255, entry 1 index 0.
uint8_t *promote_8(const Dib &s, int *error)
{
    uint8_t *dib = rlb_new_dib(s.width, s.height, 8, error);
    if (!dib)
        return nullptr;
    Dib d = rlb_view(dib);
    // The two source entries swap places. Entry 0 goes to slot 255 and entry 1 to slot 0, matching
    // the index flip in the pixel loop below.
    std::memcpy(d.palette + 4 * 255, s.palette, 4);
    std::memcpy(d.palette, s.palette + 4, 4);
    for (int y = 0; y < s.height; y++) {
        const uint8_t *sr = s.row(y);
        uint8_t *q = d.row(y);
        for (int x = 0; x < s.width; x++)
            q[x] = (sr[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
    }
    return dib;
}

uint8_t *copy_dib(const uint8_t *dib, int *error)
{
    // The whole block of header, palette and pixels is duplicated with malloc. rlb_write_bmp
    // releases such copies with std::free.
    size_t n = RLB_DibBytes(dib);
    auto *c = static_cast<uint8_t *>(std::malloc(n));
    if (!c) {
        *error = RLB_E_NO_MEMORY;
        return nullptr;
    }
    std::memcpy(c, dib, n);
    return c;
}

// make returns a new dib, or img->dib itself to mean there is nothing to do, or null with *error
// set. Only a different pointer replaces the image.
template <class Make> int apply(int handle, Make make)
{
    RlbImage *img = rlb_image(handle);
    if (!img)
        return RLB_E_HANDLE;
    int error = 0;
    uint8_t *dib = make(img, &error);
    // The value returned is whatever make stored. It starts at 0.
    if (!dib)
        return error;
    if (dib != img->dib)
        rlb_replace(img, dib);
    return 0;
}

} // namespace

uint8_t *rlb_convert_copy(const uint8_t *dib, int bits, int method, int *error)
{
    // The const_cast only builds a view. This function only reads through s.
    Dib s = rlb_view(const_cast<uint8_t *>(dib));
    // For the same depth the result is a plain copy, and method is ignored.
    if (s.bits == bits)
        return copy_dib(dib, error);
    uint8_t *out;
    switch (bits) {
    case 1: out = to_1bit(s, method, error); break;
    // 1-bit sources are widened with their two palette entries kept. Every other depth is
    // quantized.
    case 8: out = s.bits == 1 ? promote_8(s, error) : to_8bit(s, method, error); break;
    case 24:
    case 32: out = to_direct(s, bits, error); break;
    default: *error = RLB_E_ARGUMENT; return nullptr;
    }
    // Bytes 24 to 31 hold the resolution that rlb_write_bmp reads as dots per inch. The new dib
    // takes the source's values.
    if (out)
        std::memcpy(out + 24, dib + 24, 8);
    return out;
}

int RLB_To1Bit(int handle, int method)
{
    return apply(handle, [method](RlbImage *img, int *error) -> uint8_t * {
        Dib s = rlb_view(img->dib);
        // Images of 1, 16 or 32 bits are returned unchanged, so apply reports success without
        // replacing anything.
        return s.bits == 1 || s.bits == 16 || s.bits == 32 ? img->dib : to_1bit(s, method, error);
    });
}

int RLB_To8Bit(int handle, int method)
{
    return apply(handle, [method](RlbImage *img, int *error) -> uint8_t * {
        Dib s = rlb_view(img->dib);
        // Only 24-bit images are converted. Any other depth is left as it is.
        return s.bits != 24 ? img->dib : to_8bit(s, method, error);
    });
}

int RLB_ToPalette(int handle, const uint8_t *rgbquads, int count)
{
    // A null palette means the automatic 8-bit conversion without dithering.
    if (!rgbquads)
        return RLB_To8Bit(handle, RLB_DITHER_NONE);
    if (count < 1 || count > 256)
        return RLB_E_ARGUMENT;
    return apply(handle, [rgbquads, count](RlbImage *img, int *error) -> uint8_t * {
        Dib s = rlb_view(img->dib);
        // Only 24-bit images are mapped. Other depths are left as they are.
        if (s.bits != 24)
            return img->dib;
        uint8_t *dib = rlb_new_dib(s.width, s.height, 8, error);
        if (!dib)
            return nullptr;
        Dib d = rlb_view(dib);
        // Only the first count entries are filled, so every pixel index stays below count.
        std::memcpy(d.palette, rgbquads, size_t(count) * 4);
        // Nearest entry per 15-bit colour, found on first use.
        std::vector<int16_t> cache(32768, -1);
        for (int y = 0; y < s.height; y++) {
            const uint8_t *p = s.row(y);
            uint8_t *q = d.row(y);
            for (int x = 0; x < s.width; x++, p += 3) {
                // The key is the top 5 bits of red, green and blue. For (200, 100, 50) the key is
                // 25 << 10 | 12 << 5 | 6 = 25990. Every pixel with the same key takes the entry
                // found for the first one.
                int key = (p[2] >> 3) << 10 | (p[1] >> 3) << 5 | p[0] >> 3;
                if (cache[size_t(key)] < 0) {
                    int best = 0, best_d = 1 << 30;
                    for (int i = 0; i < count; i++) {
                        const uint8_t *e = rgbquads + 4 * i;
                        int dr = e[2] - p[2], dg = e[1] - p[1], db = e[0] - p[0];
                        // Squared differences are weighted 3 for red, 4 for green and 2 for blue.
                        // The strict < keeps the lowest index on ties.
                        int dd = dr * dr * 3 + dg * dg * 4 + db * db * 2;
                        if (dd < best_d) {
                            best_d = dd;
                            best = i;
                        }
                    }
                    cache[size_t(key)] = int16_t(best);
                }
                q[x] = uint8_t(cache[size_t(key)]);
            }
        }
        return dib;
    });
}

int RLB_Promote8(int handle)
{
    return apply(handle, [](RlbImage *img, int *error) -> uint8_t * {
        Dib s = rlb_view(img->dib);
        return s.bits != 1 ? img->dib : promote_8(s, error);
    });
}

int RLB_Promote24(int handle)
{
    return apply(handle, [](RlbImage *img, int *error) -> uint8_t * {
        Dib s = rlb_view(img->dib);
        // Only 1-bit and 8-bit images are promoted to 24 bits.
        return s.bits != 1 && s.bits != 8 ? img->dib : to_direct(s, 24, error);
    });
}
