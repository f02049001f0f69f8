// The raster file library's image table and the operations that keep an
// image's depth: DIB layout, display rectangle, flip, rotation by quarter
// turns, resizing, transparency, settings and drawing through the platform's hooks.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "rlb_int.h"

namespace {

// Library-wide state shared by every function here: the handle table, the drawing settings and the
// borrowed draw hooks.
struct RlbState {
    std::vector<RlbImage *> images;   // owned; a freed handle's slot is null
    int dither_mode = RLB_DITHER_DIFFUSION;
    int alias_mode = 2;
    int alias_quality = 50;
    const RlbDrawHooks *hooks = nullptr;   // borrowed
};
RlbState rlb_state;

} // namespace

// Maps a negative error code to its message; any code of zero or more reads as no error, and an
// unlisted negative code reads as unknown error.
const char *RLB_ErrorText(int code)
{
    switch (code) {
    case RLB_E_OPEN: return "the file cannot be opened or read";
    case RLB_E_FORMAT: return "the file is no raster image of a known format";
    case RLB_E_DAMAGED: return "the image data are damaged or truncated";
    case RLB_E_UNSUPPORTED: return "this variant of the format is not supported";
    case RLB_E_TOO_LARGE: return "the image is too large";
    case RLB_E_NO_MEMORY: return "out of memory";
    case RLB_E_HANDLE: return "no such image";
    case RLB_E_ARGUMENT: return "bad argument";
    case RLB_E_WRITE: return "the file cannot be written";
    default: return code >= 0 ? "no error" : "unknown error";
    }
}

// Allocates a zeroed header, palette and pixel block in one piece, or returns null and sets
// *error. Depth 4 is rejected here, so callers must widen it first. The palette takes 4 << bits
// bytes: 8 bytes (two entries) for 1 bit and 1024 bytes for 8 bits. Deeper images get no palette.
uint8_t *rlb_new_dib(int width, int height, int bits, int *error)
{
    if (width < 1 || height < 1 || (bits != 1 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
        *error = RLB_E_DAMAGED;
        return nullptr;
    }
    if (width > RLB_MAX_SIDE || height > RLB_MAX_SIDE) {
        *error = RLB_E_TOO_LARGE;
        return nullptr;
    }
    size_t stride = rlb_stride(width, bits), image = stride * size_t(height);
    if (image > RLB_MAX_PIXEL_BYTES) {
        *error = RLB_E_TOO_LARGE;
        return nullptr;
    }
    size_t palette = bits <= 8 ? size_t(4) << bits : 0;
    auto *dib = static_cast<uint8_t *>(std::calloc(1, RLB_HEADER + palette + image));
    if (!dib) {
        *error = RLB_E_NO_MEMORY;
        return nullptr;
    }
    // The header holds its own size at offset 0, the sides at 4 and 8, the depth at 14 and the
    // pixel byte count at 20. The resolution fields at 24 and 28 stay zero until rlb_set_dpi.
    rlb_put32(dib, RLB_HEADER);
    rlb_put32(dib + 4, uint32_t(width));
    rlb_put32(dib + 8, uint32_t(height));
    rlb_put16(dib + 12, 1);
    rlb_put16(dib + 14, unsigned(bits));
    rlb_put32(dib + 20, uint32_t(image));
    return dib;
}

// Rebuilds the layout from the header alone; the view points into the block and is valid only
// while that block is alive.
Dib rlb_view(uint8_t *dib)
{
    Dib d{};
    d.width = int(rlb_get32(dib + 4));
    d.height = int(rlb_get32(dib + 8));
    d.bits = rlb_get16(dib + 14);
    d.stride = rlb_stride(d.width, d.bits);
    d.palette = d.bits <= 8 ? dib + RLB_HEADER : nullptr;
    d.pixels = dib + RLB_HEADER + (d.bits <= 8 ? size_t(4) << d.bits : 0);
    return d;
}

void rlb_set_dpi(uint8_t *dib, int xdpi, int ydpi)
{
    rlb_put32(dib + 24, uint32_t(xdpi < 0 ? 0 : xdpi));
    rlb_put32(dib + 28, uint32_t(ydpi < 0 ? 0 : ydpi));
}

// A two-entry palette becomes 0 and 255; otherwise entry i becomes grey level i.
void rlb_grey_palette(Dib &d)
{
    int n = d.entries();
    for (int i = 0; i < n; i++) {
        uint8_t v = uint8_t(n == 2 ? i * 255 : i);
        d.palette[4 * i] = d.palette[4 * i + 1] = d.palette[4 * i + 2] = v;
    }
}

bool rlb_is_grey_ramp(const Dib &d)
{
    if (d.bits != 8)
        return false;
    for (int i = 0; i < 256; i++)
        if (d.palette[4 * i] != i || d.palette[4 * i + 1] != i || d.palette[4 * i + 2] != i)
            return false;
    return true;
}

// Palette entries are stored blue, green, red, so they are reordered here. Every depth but 32
// reports full opacity.
void rlb_pixel_rgba(const Dib &d, const uint8_t *row, int x, uint8_t rgba[4])
{
    rgba[3] = 255;
    switch (d.bits) {
    case 1:
    case 8: {
        int i = d.bits == 1 ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x];
        const uint8_t *q = d.palette + 4 * i;
        rgba[0] = q[2];
        rgba[1] = q[1];
        rgba[2] = q[0];
        break;
    }
    case 16: {
        // 16-bit pixels hold three 5-bit fields scaled to 0..255; for example, a field of 31 gives
        // 255 and a field of 16 gives 16*255/31 = 131.
        unsigned v = rlb_get16(row + 2 * x);
        rgba[0] = uint8_t(((v >> 10) & 31) * 255 / 31);
        rgba[1] = uint8_t(((v >> 5) & 31) * 255 / 31);
        rgba[2] = uint8_t((v & 31) * 255 / 31);
        break;
    }
    default: {
        const uint8_t *p = row + size_t(x) * size_t(d.bits / 8);
        rgba[0] = p[2];
        rgba[1] = p[1];
        rgba[2] = p[0];
        if (d.bits == 32)
            rgba[3] = p[3];
    }
    }
}

// Takes ownership of dib, freeing it on failure, and returns a handle or a negative error. The
// first free slot is reused, so a freed handle number can come back for a new image. A transparent
// index outside the palette is stored as -1.
int rlb_adopt(uint8_t *dib, int transparent)
{
    auto *img = static_cast<RlbImage *>(std::calloc(1, sizeof(RlbImage)));
    if (!img) {
        std::free(dib);
        return RLB_E_NO_MEMORY;
    }
    img->dib = dib;
    Dib d = rlb_view(dib);
    img->disp_w = d.width;
    img->disp_h = d.height;
    img->transparent = transparent >= 0 && transparent < d.entries() ? transparent : -1;
    auto &v = rlb_state.images;
    for (size_t i = 0; i < v.size(); i++)
        if (!v[i]) {
            v[i] = img;
            return int(i);
        }
    if (v.size() >= 1u << 20) {
        std::free(dib);
        std::free(img);
        return RLB_E_NO_MEMORY;
    }
    v.push_back(img);
    return int(v.size() - 1);
}

// Returns null for a negative handle, an out-of-range handle or a freed slot; every public call
// relies on this check.
RlbImage *rlb_image(int handle)
{
    auto &v = rlb_state.images;
    return handle >= 0 && size_t(handle) < v.size() ? v[size_t(handle)] : nullptr;
}

// The old block is freed here, so any pointer obtained earlier from RLB_GetDib is dead afterwards.
// The display rectangle is reset to the whole image, a pending 1-bit adjustment is forgotten, and
// a transparent index the new palette cannot hold is dropped.
void rlb_replace(RlbImage *img, uint8_t *dib)
{
    // Resolution carries over to the new pixels.
    std::memcpy(dib + 24, img->dib + 24, 8);
    std::free(img->dib);
    img->dib = dib;
    Dib d = rlb_view(dib);
    img->disp_x = img->disp_y = 0;
    img->disp_w = d.width;
    img->disp_h = d.height;
    img->adjusted = false;
    if (img->transparent >= d.entries())
        img->transparent = -1;
}

// Returns the total size of a well-formed caller block, or 0 to reject it. A negative height,
// meaning rows stored top-down, is accepted here. The field at offset 16 must be zero. Unlike
// rlb_new_dib, a depth of 4 is allowed.
size_t RLB_DibBytes(const uint8_t *dib)
{
    if (!dib || rlb_get32(dib) != RLB_HEADER)
        return 0;
    int32_t w = int32_t(rlb_get32(dib + 4)), h = int32_t(rlb_get32(dib + 8));
    int bits = rlb_get16(dib + 14);
    if (h < 0)
        h = -h;
    if (w < 1 || h < 1 || w > RLB_MAX_SIDE || h > RLB_MAX_SIDE || rlb_get32(dib + 16) != 0 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return 0;
    size_t image = rlb_stride(w, bits) * size_t(h);
    if (image > RLB_MAX_PIXEL_BYTES)
        return 0;
    return RLB_HEADER + (bits <= 8 ? size_t(4) << bits : 0) + image;
}

// Copies a caller block into a new library-owned image; the caller keeps its own block.
int RLB_CreateFromDib(const uint8_t *dib)
{
    if (!RLB_DibBytes(dib))
        return RLB_E_ARGUMENT;
    int w = int(rlb_get32(dib + 4)), bits = rlb_get16(dib + 14);
    int32_t h = int32_t(rlb_get32(dib + 8));
    bool top_down = h < 0;
    if (top_down)
        h = -h;
    int error = 0;
    // 4-bit pixels are widened to 8 bits; top-down rows are stored bottom-up.
    uint8_t *copy = rlb_new_dib(w, h, bits == 4 ? 8 : bits, &error);
    if (!copy)
        return error;
    std::memcpy(copy + 24, dib + 24, 8);
    Dib d = rlb_view(copy);
    size_t in_stride = rlb_stride(w, bits);
    const uint8_t *in_pal = dib + RLB_HEADER;
    const uint8_t *in_px = in_pal + (bits <= 8 ? size_t(4) << bits : 0);
    // For 4-bit input only 16 palette entries (64 bytes) are copied; the other 240 entries stay
    // zero from calloc.
    if (d.palette)
        std::memcpy(d.palette, in_pal, size_t(4) << (bits == 4 ? 4 : bits));
    for (int y = 0; y < h; y++) {
        const uint8_t *src = in_px + size_t(top_down ? y : h - 1 - y) * in_stride;
        uint8_t *dst = d.row(y);
        if (bits == 4) {
            // The high nibble comes first: for example, x = 3 reads the low nibble of src[1].
            for (int x = 0; x < w; x++)
                dst[x] = uint8_t(x & 1 ? src[x >> 1] & 15 : src[x >> 1] >> 4);
        } else {
            // Other depths keep their depth, so input and output strides are equal and whole rows
            // are copied.
            std::memcpy(dst, src, d.stride);
        }
    }
    return rlb_adopt(copy, -1);
}

// An unknown or already freed handle is ignored. The slot is nulled rather than removed so that
// other handle numbers stay valid.
void RLB_Free(int handle)
{
    RlbImage *img = rlb_image(handle);
    if (!img)
        return;
    std::free(img->dib);
    std::free(img);
    rlb_state.images[size_t(handle)] = nullptr;
}

void RLB_FreeAll()
{
    for (size_t i = 0; i < rlb_state.images.size(); i++)
        RLB_Free(int(i));
    // After the vector is cleared, numbering starts again at 0.
    rlb_state.images.clear();
    rlb_state.images.shrink_to_fit();
}

// The returned block stays owned by the library; rotating, resizing or freeing the image
// invalidates it. Null output pointers are skipped.
uint8_t *RLB_GetDib(int handle, int *width, int *height, int *bits)
{
    RlbImage *img = rlb_image(handle);
    if (!img)
        return nullptr;
    Dib d = rlb_view(img->dib);
    if (width)
        *width = d.width;
    if (height)
        *height = d.height;
    if (bits)
        *bits = d.bits;
    return img->dib;
}

int RLB_GetDisplayRect(int handle, int *x, int *y, int *width, int *height)
{
    RlbImage *img = rlb_image(handle);
    if (!img)
        return RLB_E_HANDLE;
    if (x)
        *x = img->disp_x;
    if (y)
        *y = img->disp_y;
    if (width)
        *width = img->disp_w;
    if (height)
        *height = img->disp_h;
    return 0;
}

int RLB_SetDisplayRect(int handle, int x, int y, int width, int height)
{
    RlbImage *img = rlb_image(handle);
    if (!img)
        return RLB_E_HANDLE;
    Dib d = rlb_view(img->dib);
    // Clipped to the image; an empty result shows nothing.
    auto clip = [](int64_t at, int64_t len, int64_t size, int *out_at, int *out_len) {
        int64_t a = std::clamp<int64_t>(at, 0, size), b = std::clamp<int64_t>(at + len, 0, size);
        *out_at = int(a);
        *out_len = int(b > a ? b - a : 0);
    };
    clip(x, width, d.width, &img->disp_x, &img->disp_w);
    clip(y, height, d.height, &img->disp_y, &img->disp_h);
    return 0;
}

int RLB_Flip(int handle)
{
    RlbImage *img = rlb_image(handle);
    if (!img)
        return RLB_E_HANDLE;
    Dib d = rlb_view(img->dib);
    std::vector<uint8_t> tmp(d.stride);
    // Swaps rows from the outside in; the middle row of an odd height stays in place. The display
    // rectangle is not changed.
    for (int a = 0, b = d.height - 1; a < b; a++, b--) {
        std::memcpy(tmp.data(), d.row(a), d.stride);
        std::memcpy(d.row(a), d.row(b), d.stride);
        std::memcpy(d.row(b), tmp.data(), d.stride);
    }
    return 0;
}

// Works as a toggle on 1-bit images. The first call decides whether to invert and records the
// choice; the next call repeats that same inversion, undoing it. Other depths return 0 untouched.
int RLB_Adjust1Bit(int handle)
{
    RlbImage *img = rlb_image(handle);
    if (!img)
        return RLB_E_HANDLE;
    Dib d = rlb_view(img->dib);
    if (d.bits != 1)
        return 0;
    bool invert;
    if (img->adjusted) {
        invert = img->adjust_inverted;
        img->adjusted = false;
    } else {
        // Foreground is the darker entry; it should be bit 1.
        const uint8_t *p = d.palette;
        // The palette is blue, green, red, so p[2], p[1], p[0] pass red, green, blue. Inversion
        // happens when entry 0 is darker than entry 1.
        invert = rlb_grey(p[2], p[1], p[0]) < rlb_grey(p[6], p[5], p[4]);
        img->adjusted = true;
        img->adjust_inverted = invert;
    }
    // Negating every bit while swapping the two palette entries leaves the visible image
    // unchanged. The transparent index swaps too, so it still marks the same color.
    if (invert) {
        for (int y = 0; y < d.height; y++) {
            uint8_t *r = d.row(y);
            for (size_t i = 0; i < d.stride; i++)
                r[i] = uint8_t(~r[i]);
        }
        uint8_t t[4];
        std::memcpy(t, d.palette, 4);
        std::memcpy(d.palette, d.palette + 4, 4);
        std::memcpy(d.palette + 4, t, 4);
        if (img->transparent >= 0)
            img->transparent ^= 1;
    }
    return 0;
}

namespace {

// Copies pixel (sx, sy) of s to (dx, dy) of d, both of the same depth.
inline void copy_pixel(const Dib &s, int sx, int sy, const Dib &d, int dx, int dy)
{
    const uint8_t *sr = s.row(sy);
    uint8_t *dr = d.row(dy);
    if (s.bits == 1) {
        // Bits run most significant first. The target bit is set or cleared explicitly, so the
        // destination need not be zeroed first.
        uint8_t m = uint8_t(0x80 >> (dx & 7));
        if ((sr[sx >> 3] >> (7 - (sx & 7))) & 1)
            dr[dx >> 3] |= m;
        else
            dr[dx >> 3] &= uint8_t(~m);
        return;
    }
    size_t n = size_t(s.bits / 8);
    std::memcpy(dr + size_t(dx) * n, sr + size_t(sx) * n, n);
}

// Makes an empty image of the same depth and palette as s, at a new size.
uint8_t *same_kind(const Dib &s, int width, int height, int *error)
{
    uint8_t *dib = rlb_new_dib(width, height, s.bits, error);
    if (dib && s.palette)
        std::memcpy(rlb_view(dib).palette, s.palette, size_t(4) << s.bits);
    return dib;
}

} // namespace

int RLB_Rotate(int handle, int angle)
{
    RlbImage *img = rlb_image(handle);
    if (!img)
        return RLB_E_HANDLE;
    // The angle is reduced to 0..35999, so -9000 becomes 27000. Anything not a multiple of 9000 is
    // refused.
    int a = ((angle % 36000) + 36000) % 36000;
    if (a % 9000)
        return RLB_E_UNSUPPORTED;
    if (a == 0)
        return 0;
    Dib s = rlb_view(img->dib);
    bool quarter = a != 18000;
    int error = 0;
    uint8_t *dib = same_kind(s, quarter ? s.height : s.width, quarter ? s.width : s.height, &error);
    if (!dib)
        return error;
    Dib d = rlb_view(dib);
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++) {
            int dx, dy;
            if (a == 9000) {          // counter-clockwise
                // For example, in a 4-by-2 source, pixel (3,0) lands at (0,0) of the 2-by-4
                // result.
                dx = y;
                dy = s.width - 1 - x;
            } else if (a == 27000) {  // clockwise
                dx = s.height - 1 - y;
                dy = x;
            } else {
                dx = s.width - 1 - x;
                dy = s.height - 1 - y;
            }
            copy_pixel(s, x, y, d, dx, dy);
        }
    // The resolution is read before rlb_replace frees the old block. rlb_replace carries it over
    // unchanged, so a quarter turn then swaps x and y.
    int xdpi = int(rlb_get32(img->dib + 24)), ydpi = int(rlb_get32(img->dib + 28));
    rlb_replace(img, dib);
    if (quarter)
        rlb_set_dpi(dib, ydpi, xdpi);
    return 0;
}

int RLB_Resize(int handle, int width, int height)
{
    RlbImage *img = rlb_image(handle);
    if (!img)
        return RLB_E_HANDLE;
    Dib s = rlb_view(img->dib);
    int error = 0;
    // rlb_new_dib rejects sides below 1 before the loops divide by width and height.
    uint8_t *dib = same_kind(s, width, height, &error);
    if (!dib)
        return error;
    Dib d = rlb_view(dib);
    for (int y = 0; y < height; y++) {
        // Nearest neighbour by floor scaling: shrinking a width of 10 to 4 samples source columns
        // 0, 2, 5 and 7.
        int sy = int(int64_t(y) * s.height / height);
        for (int x = 0; x < width; x++)
            copy_pixel(s, int(int64_t(x) * s.width / width), sy, d, x, y);
    }
    rlb_replace(img, dib);
    return 0;
}

int RLB_ResizeSmooth(int handle, int width, int height)
{
    RlbImage *img = rlb_image(handle);
    if (!img)
        return RLB_E_HANDLE;
    Dib s = rlb_view(img->dib);
    // Only 24- and 32-bit images are averaged; other depths fall back to nearest neighbour.
    if (s.bits != 24 && s.bits != 32)
        return RLB_Resize(handle, width, height);
    int error = 0;
    uint8_t *dib = same_kind(s, width, height, &error);
    if (!dib)
        return error;
    Dib d = rlb_view(dib);
    const int n = s.bits / 8;
    // Each destination pixel averages the source pixels its area covers.
    for (int y = 0; y < height; y++) {
        int y0 = int(int64_t(y) * s.height / height);
        int y1 = int(int64_t(y + 1) * s.height / height);
        // When enlarging, a span can be empty, so it is widened to one source pixel. Each output
        // pixel then copies a single source pixel.
        if (y1 <= y0)
            y1 = y0 + 1;
        for (int x = 0; x < width; x++) {
            int x0 = int(int64_t(x) * s.width / width);
            int x1 = int(int64_t(x + 1) * s.width / width);
            if (x1 <= x0)
                x1 = x0 + 1;
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; sy++) {
                const uint8_t *p = s.row(sy) + size_t(x0) * size_t(n);
                for (int sx = x0; sx < x1; sx++, p += n)
                    for (int c = 0; c < n; c++)
                        sum[c] += p[c];
            }
            // Each channel's sum is divided by the span's pixel count, rounding half up. Shrinking
            // 10 columns to 4, x = 1 covers columns 2..4, a count of 3 per row.
            uint64_t count = uint64_t(y1 - y0) * uint64_t(x1 - x0);
            uint8_t *q = d.row(y) + size_t(x) * size_t(n);
            for (int c = 0; c < n; c++)
                q[c] = uint8_t((sum[c] + count / 2) / count);
        }
    }
    rlb_replace(img, dib);
    return 0;
}

int RLB_SetTransparentIndex(int handle, int index)
{
    RlbImage *img = rlb_image(handle);
    if (!img)
        return RLB_E_HANDLE;
    Dib d = rlb_view(img->dib);
    // An index outside the palette's entries clears transparency to -1 instead of failing.
    img->transparent = index >= 0 && index < d.entries() ? index : -1;
    return 0;
}

int RLB_TransparentValue(int handle)
{
    RlbImage *img = rlb_image(handle);
    // An invalid handle also yields -1, the same value as "no transparent index".
    return img ? img->transparent : -1;
}

int RLB_SetDitherMode(int mode)
{
    // These settings are only range-checked and stored here: modes 0..2, and quality 0..100 below.
    if (mode < 0 || mode > 2)
        return RLB_E_ARGUMENT;
    rlb_state.dither_mode = mode;
    return 0;
}

int RLB_GetDitherMode() { return rlb_state.dither_mode; }
int RLB_GetAliasMode() { return rlb_state.alias_mode; }

int RLB_SetAliasMode(int mode)
{
    if (mode < 0 || mode > 2)
        return RLB_E_ARGUMENT;
    rlb_state.alias_mode = mode;
    return 0;
}

int RLB_SetAliasQuality(int quality)
{
    if (quality < 0 || quality > 100)
        return RLB_E_ARGUMENT;
    rlb_state.alias_quality = quality;
    return 0;
}

// The hooks are borrowed, not copied, so they must outlive any drawing; passing null disables
// drawing.
void RLB_SetDrawHooks(const RlbDrawHooks *hooks) { rlb_state.hooks = hooks; }
const RlbDrawHooks *RLB_GetDrawHooks() { return rlb_state.hooks; }

int RLB_Draw(int handle, intptr_t dc, int x, int y, int width, int height, int transparent)
{
    RlbImage *img = rlb_image(handle);
    if (!img)
        return RLB_E_HANDLE;
    const RlbDrawHooks *h = rlb_state.hooks;
    // With no hook or an empty display rectangle, nothing is drawn and the call still succeeds.
    if (!h || !h->stretch_dib || img->disp_w < 1 || img->disp_h < 1)
        return 0;
    // Only the display rectangle of the image is passed as the source area. A false result from
    // the hook becomes RLB_E_WRITE.
    return h->stretch_dib(dc, x, y, width, height, img->dib, img->disp_x, img->disp_y,
                          img->disp_w, img->disp_h, transparent) ? 0 : RLB_E_WRITE;
}
