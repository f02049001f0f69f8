// Pixel-format descriptors, the format classes and their copy-rectangle
// operations, class choice and the conversion entry point. Descriptors and
// classes are constant tables; images point at a class and copy a descriptor.
#include <algorithm>
#include <cstring>

#include "img.h"

// These are constant descriptors. Images copy one in IMG_Create, and IMG_ClassOf matches that copy
// back to a class by comparing layout fields.
const ImgPixelFormat IMG_Format1Bit = {IMG_FMT_1BIT, 0, 1, 1, {1, 0, 0, 0}, {0, 0, 0, 0}, 1};
const ImgPixelFormat IMG_FormatIndexed = {IMG_FMT_INDEXED, 3, 0, 8, {8, 0, 0, 0}, {0, 0, 0, 0}, 1};
const ImgPixelFormat IMG_Format16Bit = {IMG_FMT_16BIT, 0, 1, 16, {1, 5, 5, 5}, {1, 5, 5, 0}, 4};
const ImgPixelFormat IMG_FormatRGB = {IMG_FMT_RGB, 0, 1, 24, {8, 8, 8, 0}, {8, 8, 0, 0}, 3};
const ImgPixelFormat IMG_Format32Bit = {IMG_FMT_32BIT, 0, 1, 32, {8, 8, 8, 8}, {8, 8, 8, 0}, 4};
const ImgPixelFormat IMG_FormatGrey = {IMG_FMT_GREY, 1, 1, 8, {8, 0, 0, 0}, {0, 0, 0, 0}, 1};

// The type field is not compared, only the layout fields. Widths are compared for as many entries
// as there are channels, at most 4. A null on either side is no match.
int IMG_SameFormat(const ImgPixelFormat *a, const ImgPixelFormat *b)
{
    if (!a || !b)
        return 0;
    if (a->model != b->model || a->self_contained != b->self_contained || a->bits != b->bits ||
        a->channels != b->channels)
        return 0;
    for (uint32_t i = 0; i < a->channels && i < 4; i++)
        if (a->widths[i] != b->widths[i] || a->widths2[i] != b->widths2[i])
            return 0;
    return 1;
}

// ---- pixel cursors ----

// Address of the byte holding pixel (x, y); tiled images go through the grid.
static uint8_t *at(ImgImage *img, uint32_t x, uint32_t y)
{
    // Tiled images have no single buffer, so the address comes from IMG_PixelAddress, which may
    // load the tile.
    if (img->flags & IMG_IS_TILED)
        return IMG_PixelAddress(img, int(x), int(y), nullptr, nullptr, nullptr);
    if (!img->pixels)
        return nullptr;
    // For sub-byte depths the byte index is floored: 1-bit pixel 13 lies in byte 1 of its row.
    return img->pixels + uint64_t(y) * img->row_bytes + (uint64_t(x) * img->format.bits) / 8;
}

// For 1-bit pixel 13 the offset is 5, which gives mask 0x04 in MSB order and 0x20 in LSB order.
static uint8_t bit_mask(const ImgImage *img, uint32_t x)
{
    uint32_t bit = IMG_GetBitOffset(img, x);
    return img->bit_order == IMG_BIT_ORDER_LSB ? uint8_t(1u << bit) : uint8_t(0x80u >> bit);
}

// Holds the clipped source and destination origins and the clipped size. up makes the source rows
// run backwards.
struct CopyRect {
    uint32_t sx, sy, dx, dy, w, h;
    bool up;
};

// Clips the request; false when nothing is left to copy.
static bool clip_rect(const ImgImage *src, const ImgOptions *opts, int sx, int sy,
                      const ImgImage *dst, int dx, int dy, int w, int h, CopyRect *r)
{
    // A negative origin clamps to 0 without shrinking the size. An origin past the edge clamps to
    // the edge, which leaves zero width.
    auto lim = [](int v, uint32_t hi) { return v < 0 ? 0u : std::min(uint32_t(v), hi); };
    r->sx = lim(sx, src->width);
    r->sy = lim(sy, src->height);
    r->dx = lim(dx, dst->width);
    r->dy = lim(dy, dst->height);
    r->up = opts && (opts->flags & (IMG_OPT_UPWARD | IMG_OPT_IN_PLACE));
    if (w <= 0 || h <= 0)
        return false;
    // Example: source width 100, sx 90, w 20, destination width 50 and dx 0 give a width of
    // min(20, 10, 50) = 10.
    r->w = std::min({uint32_t(w), src->width - r->sx, dst->width - r->dx});
    r->h = std::min({uint32_t(h), src->height - r->sy, dst->height - r->dy});
    return r->w > 0 && r->h > 0;
}

// The copy shared by every class: bytes per pixel, or 0 for bit by bit.
static unsigned copy_pixels(ImgImage *src, const ImgOptions *opts, int sx, int sy, ImgImage *dst,
                            int dx, int dy, int w, int h, uint32_t bytes)
{
    // Only bits per pixel must match, not the full format. An empty clipped rectangle counts as
    // success.
    if (!src || !dst)
        return IMG_E_BAD_ARGUMENT;
    if (src->format.bits != dst->format.bits)
        return IMG_E_BAD_ARGUMENT;
    CopyRect r;
    if (!clip_rect(src, opts, sx, sy, dst, dx, dy, w, h, &r))
        return IMG_OK;
    // With up set, the source is read from row height - sy - 1 downward while destination rows
    // still increase from dy, so the rows land in reverse order. Height 10 with sy 2 reads rows 7,
    // 6, 5 and so on.
    uint32_t srow = r.up ? src->height - r.sy - 1 : r.sy;
    // Whole row spans move at once only for byte-sized pixels in contiguous buffers. Tiled images
    // can change tile mid-row and 1-bit pixels share bytes, so both go pixel by pixel.
    bool fast = bytes && !(src->flags & IMG_IS_TILED) && !(dst->flags & IMG_IS_TILED);
    for (uint32_t i = 0; i < r.h; i++) {
        uint32_t drow = r.dy + i;
        if (fast) {
            uint8_t *s = at(src, r.sx, srow), *d = at(dst, r.dx, drow);
            if (!s || !d)
                return IMG_E_BAD_ARGUMENT;
            // memmove rather than memcpy, because source and destination may be one image with
            // overlapping spans.
            std::memmove(d, s, size_t(r.w) * bytes);
        } else {
            for (uint32_t x = 0; x < r.w; x++) {
                uint8_t *s = at(src, r.sx + x, srow), *d = at(dst, r.dx + x, drow);
                if (!s || !d)
                    return IMG_E_BAD_ARGUMENT;
                if (bytes) {
                    std::memmove(d, s, bytes);
                } else {
                    // Each destination bit is set or cleared from the source bit, and the other
                    // pixels in the byte stay untouched. The two masks differ when the images use
                    // different bit orders or offsets.
                    uint8_t m = bit_mask(dst, r.dx + x);
                    if (*s & bit_mask(src, r.sx + x))
                        *d |= m;
                    else
                        *d &= uint8_t(~m);
                }
            }
        }
        srow = r.up ? srow - 1 : srow + 1;
    }
    return IMG_OK;
}

// Fill of the 16- and 32-bit copies when no source is given.
static unsigned fill_rect(const ImgOptions *opts, ImgImage *dst, int dx, int dy, int w, int h,
                          uint32_t bytes)
{
    // Without IMG_OPT_FILL the fill is white.
    uint8_t r = 255, g = 255, b = 255;
    if (opts && (opts->flags & IMG_OPT_FILL)) {
        r = opts->fill_rgb[0];
        g = opts->fill_rgb[1];
        b = opts->fill_rgb[2];
    }
    if (w <= 0 || h <= 0)
        return IMG_OK;
    // Clipped the same way as clip_rect: negative origins clamp to 0 and the size to what remains.
    uint32_t x0 = dx < 0 ? 0 : std::min(uint32_t(dx), dst->width);
    uint32_t y0 = dy < 0 ? 0 : std::min(uint32_t(dy), dst->height);
    uint32_t ww = std::min(uint32_t(w), dst->width - x0), hh = std::min(uint32_t(h), dst->height - y0);
    for (uint32_t y = 0; y < hh; y++)
        for (uint32_t x = 0; x < ww; x++) {
            uint8_t *d = at(dst, x0 + x, y0 + y);
            if (!d)
                return IMG_E_BAD_ARGUMENT;
            if (bytes == 4) {
                d[0] = r;
                d[1] = g;
                d[2] = b;   // byte 3 stays
            } else {
                // 5-bit units: the products wrap at 8 bits.
                d[0] = uint8_t((r * 8) | (g / 4));
                // For white, d[0] is the low byte of 2040 | 63, which is 0xFF, and this byte is
                // the low byte of 16320 | 510, which is 0xFE.
                d[1] = uint8_t((g * 64) | (b * 2));
            }
        }
    return IMG_OK;
}

// Passing 0 bytes per pixel selects the bit-by-bit path.
static unsigned copy_1bit(ImgImage *s, const ImgOptions *o, int sx, int sy, ImgImage *d, int dx,
                          int dy, int w, int h)
{
    return copy_pixels(s, o, sx, sy, d, dx, dy, w, h, 0);
}

static unsigned copy_indexed(ImgImage *s, const ImgOptions *o, int sx, int sy, ImgImage *d,
                             int dx, int dy, int w, int h)
{
    // A nonzero word4 under IMG_OPT_WORD4 makes the indexed copy refuse with IMG_E_NO_OPERATION
    // before anything is clipped.
    if (o && (o->flags & IMG_OPT_WORD4) && o->word4 != 0)
        return IMG_E_NO_OPERATION;
    return copy_pixels(s, o, sx, sy, d, dx, dy, w, h, 1);
}

// The 16- and 32-bit copies also check the depths, so a mismatched pair is
// refused instead of read past its rows.
static unsigned copy_16bit(ImgImage *s, const ImgOptions *o, int sx, int sy, ImgImage *d, int dx,
                           int dy, int w, int h)
{
    if (!d)
        return IMG_E_BAD_ARGUMENT;
    // A null source fills the destination rectangle instead, but only when the destination is
    // 16-bit; copy_pixels would reject the null source.
    if (!s)
        return d->format.bits == 16 ? fill_rect(o, d, dx, dy, w, h, 2) : IMG_E_BAD_ARGUMENT;
    return copy_pixels(s, o, sx, sy, d, dx, dy, w, h, 2);
}

static unsigned copy_rgb(ImgImage *s, const ImgOptions *o, int sx, int sy, ImgImage *d, int dx,
                         int dy, int w, int h)
{
    return copy_pixels(s, o, sx, sy, d, dx, dy, w, h, 3);
}

static unsigned copy_32bit(ImgImage *s, const ImgOptions *o, int sx, int sy, ImgImage *d, int dx,
                           int dy, int w, int h)
{
    if (!d)
        return IMG_E_BAD_ARGUMENT;
    // As for 16-bit: a null source fills, and only a 32-bit destination is accepted.
    if (!s)
        return d->format.bits == 32 ? fill_rect(o, d, dx, dy, w, h, 4) : IMG_E_BAD_ARGUMENT;
    return copy_pixels(s, o, sx, sy, d, dx, dy, w, h, 4);
}

// ReturnZero: the operations of a format nothing recognises succeed without effect.
static unsigned zero_scale(ImgImage *, float, float, const ImgOptions *, ImgImage **out)
{
    // The fallback scale reports success with no output image.
    if (out)
        *out = nullptr;
    return IMG_OK;
}
static unsigned zero_reserved() { return IMG_OK; }
static unsigned zero_convert(ImgImage *, const ImgOptions *, const ImgPixelFormat *, ImgImage **)
{
    return IMG_OK;
}
static unsigned zero_copy(ImgImage *, const ImgOptions *, int, int, ImgImage *, int, int, int, int)
{
    return IMG_OK;
}

// Each class is a dispatch table: IMG_Convert calls convert, and the copy routines above serve
// copy_rect. A null entry means the format lacks that operation.
static const ImgFormatClass class_1bit = {
    .scale = IMG_Scale1Bit,
    .reserved2 = nullptr,
    .reserved3 = nullptr,
    .convert = IMG_ConvertFrom1Bit,
    .copy_rect = copy_1bit,
    .reserved6 = nullptr,
    .reserved7 = nullptr,
};
static const ImgFormatClass class_indexed = {
    .scale = nullptr,
    .reserved2 = nullptr,
    .reserved3 = nullptr,
    .convert = IMG_ConvertFromIndexed,
    .copy_rect = copy_indexed,
    .reserved6 = nullptr,
    .reserved7 = nullptr,
};
static const ImgFormatClass class_16bit = {
    .scale = nullptr,
    .reserved2 = nullptr,
    .reserved3 = nullptr,
    .convert = IMG_ConvertFrom16Bit,
    .copy_rect = copy_16bit,
    .reserved6 = nullptr,
    .reserved7 = nullptr,
};
static const ImgFormatClass class_rgb = {
    .scale = nullptr,
    .reserved2 = nullptr,
    .reserved3 = nullptr,
    .convert = IMG_ConvertFromRGB,
    .copy_rect = copy_rgb,
    .reserved6 = nullptr,
    .reserved7 = nullptr,
};
static const ImgFormatClass class_32bit = {
    .scale = nullptr,
    .reserved2 = nullptr,
    .reserved3 = nullptr,
    .convert = IMG_ConvertFrom32Bit,
    .copy_rect = copy_32bit,
    .reserved6 = nullptr,
    .reserved7 = nullptr,
};
// Grey images have no copy operation, and their conversion does nothing but reports success.
static const ImgFormatClass class_grey = {
    .scale = nullptr,
    .reserved2 = nullptr,
    .reserved3 = nullptr,
    .convert = zero_convert,
    .copy_rect = nullptr,
    .reserved6 = nullptr,
    .reserved7 = nullptr,
};
// Every entry is filled, so each operation on an unrecognised format can be called and succeeds
// without effect.
static const ImgFormatClass class_fallback = {
    .scale = zero_scale,
    .reserved2 = zero_reserved,
    .reserved3 = zero_reserved,
    .convert = zero_convert,
    .copy_rect = zero_copy,
    .reserved6 = zero_reserved,
    .reserved7 = zero_reserved,
};

// Searches the table in order, and the first layout match wins. When type is given, it receives
// that table descriptor's type. No match gives the fallback class and IMG_FMT_UNKNOWN.
const ImgFormatClass *IMG_ClassOf(const ImgPixelFormat *fmt, uint32_t *type)
{
    struct Row { const ImgPixelFormat *fmt; const ImgFormatClass *cls; };
    static const Row rows[] = {
        {&IMG_Format1Bit, &class_1bit},   {&IMG_FormatIndexed, &class_indexed},
        {&IMG_Format16Bit, &class_16bit}, {&IMG_FormatRGB, &class_rgb},
        {&IMG_Format32Bit, &class_32bit}, {&IMG_FormatGrey, &class_grey},
    };
    for (const Row &r : rows)
        if (IMG_SameFormat(fmt, r.fmt)) {
            if (type)
                *type = r.fmt->type;
            return r.cls;
        }
    if (type)
        *type = IMG_FMT_UNKNOWN;
    return &class_fallback;
}

unsigned IMG_Convert(ImgImage *src, const ImgOptions *opts, const ImgPixelFormat *fmt,
                     ImgImage **out)
{
    // *out is cleared before the other checks, so it is null on every early failure.
    if (!out)
        return IMG_E_BAD_ARGUMENT;
    *out = nullptr;
    if (!src || !fmt)
        return IMG_E_BAD_ARGUMENT;
    if (!src->cls->convert)
        return IMG_E_NO_OPERATION;
    // In place, the class converts into src itself.
    if (opts && (opts->flags & IMG_OPT_IN_PLACE)) {
        *out = src;
    } else {
        // Otherwise a new image of the target format and the same size is made with the source's
        // row alignment. Only the first n attributes are passed, so the zero entry is never read.
        ImgAttr attrs[2] = {{IMG_ATTR_ALIGN, intptr_t(src->row_align)}, {0, 0}};
        int n = 1;
        // A view value of 1 makes the new image a view of src through IMG_ATTR_PARENT. It then
        // takes its pixels, row bytes and colormap from src instead of allocating.
        if (opts && (opts->flags & IMG_OPT_VIEW) && opts->view == 1)
            attrs[n++] = ImgAttr{IMG_ATTR_PARENT, reinterpret_cast<intptr_t>(src)};
        unsigned rc = IMG_Create(out, fmt, src->width, src->height, attrs, n);
        if (rc != IMG_OK)
            return rc;
    }
    // The source's class, not the target's, performs the conversion.
    return src->cls->convert(src, opts, fmt, out);
}
