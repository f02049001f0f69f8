// Deep copies of images and the attribute changes after creation. A copy never
// shares storage: it owns its pixels, tiles, colormap, side record and chained image.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "img.h"

// Size of the optional side record that a copy duplicates.
enum { IMG_SIDE_RECORD_BYTES = 276 };

// The offset within the byte comes from `IMG_GetBitOffset`. LSB order counts up from bit 0, and
// any other order counts down from bit 7: offset 2 is mask 0x04 in LSB order and 0x20 otherwise.
bool IMG_GetPixelBit(const ImgImage *img, const uint8_t *p, uint32_t x)
{
    uint32_t bit = IMG_GetBitOffset(img, x);
    return *p & (img->bit_order == IMG_BIT_ORDER_LSB ? 1u << bit : 0x80u >> bit);
}

// Sets or clears only that bit; the byte's other pixels are kept.
void IMG_PutPixelBit(const ImgImage *img, uint8_t *p, uint32_t x, bool on)
{
    uint32_t bit = IMG_GetBitOffset(img, x);
    uint8_t m = uint8_t(img->bit_order == IMG_BIT_ORDER_LSB ? 1u << bit : 0x80u >> bit);
    *p = on ? uint8_t(*p | m) : uint8_t(*p & ~m);
}

// Copies every pixel of src into dst (same size and format). Only the
// image's own rows are read: a view's last row ends inside its parent.
static void copy_pixels_of(ImgImage *src, ImgImage *dst)
{
    uint32_t bpp = src->format.bits;
    // Row length is width * bits rounded up to bytes, so ten 1-bit pixels give 2 bytes. Whole-row
    // copies are used only when neither image is tiled and pixels fill whole bytes; otherwise
    // pixels are copied one at a time.
    size_t row = size_t((uint64_t(src->width) * bpp + 7) / 8);
    bool per_pixel = (src->flags & IMG_IS_TILED) || (dst->flags & IMG_IS_TILED) || bpp % 8;
    for (uint32_t y = 0; y < src->height; y++) {
        if (!per_pixel) {
            uint8_t *s = IMG_PixelAddress(src, 0, int(y), nullptr, nullptr, nullptr);
            uint8_t *d = IMG_PixelAddress(dst, 0, int(y), nullptr, nullptr, nullptr);
            if (s && d)
                std::memcpy(d, s, row);
            continue;
        }
        for (uint32_t x = 0; x < src->width; x++) {
            uint8_t *s = IMG_PixelAddress(src, int(x), int(y), nullptr, nullptr, nullptr);
            uint8_t *d = IMG_PixelAddress(dst, int(x), int(y), nullptr, nullptr, nullptr);
            if (!s || !d)
                continue;
            if (bpp % 8)
                IMG_PutPixelBit(dst, d, x, IMG_GetPixelBit(src, s, x));
            else
                std::memcpy(d, s, bpp / 8);
        }
    }
}

// `*out` is null on every failure and receives the copy only once everything, chained images
// included, has been duplicated.
unsigned IMG_Duplicate(const ImgImage *img, ImgImage **out)
{
    if (!out)
        return IMG_E_BAD_ARGUMENT;
    *out = nullptr;
    if (!img)
        return IMG_E_BAD_ARGUMENT;
    // Built through IMG_Create so that the copy's grid and buffers follow the
    // same rules (and size checks) as any new image.
    ImgAttr attrs[8];
    int n = 0;
    // Attribute value 1 stands for MSB order, as `IMG_SetAttributes` reads it.
    attrs[n++] = ImgAttr{IMG_ATTR_BIT_ORDER, img->bit_order == IMG_BIT_ORDER_MSB};
    attrs[n++] = ImgAttr{IMG_ATTR_ROW_BYTES, intptr_t(img->row_bytes)};
    if (img->colormap)
        attrs[n++] = ImgAttr{IMG_ATTR_COLORMAP, reinterpret_cast<intptr_t>(img->colormap)};
    bool tiled = img->flags & IMG_IS_TILED;
    if (tiled) {
        attrs[n++] = ImgAttr{IMG_ATTR_TILE_WIDTH, intptr_t(img->tile_width)};
        attrs[n++] = ImgAttr{IMG_ATTR_TILE_HEIGHT, intptr_t(img->tile_height)};
        attrs[n++] = ImgAttr{IMG_ATTR_TILE_LIMIT, intptr_t(img->tile_limit)};
        attrs[n++] = ImgAttr{IMG_ATTR_DEFER, 0};
    }
    ImgImage *copy = nullptr;
    unsigned rc = IMG_Create(&copy, &img->format, img->width, img->height, attrs, n);
    if (rc != IMG_OK)
        return rc;
    // Format and row alignment are taken straight from the source after creation, and of the
    // source's flags only the `IMG_ATTR14` bit is carried over.
    copy->format = img->format;
    copy->row_align = img->row_align;
    copy->flags |= img->flags & IMG_ATTR14;
    copy->tile_io = img->tile_io;
    if (!img->colormap && copy->colormap) {   // the source had none: neither has the copy
        IMG_FreeColormap(copy->colormap);
        copy->colormap = nullptr;
    }
    // The side record is copied at its fixed size and owned by the copy through `IMG_OWNS_SIDE`. A
    // failed allocation frees the whole copy.
    if (img->side) {
        copy->side = std::malloc(IMG_SIDE_RECORD_BYTES);
        if (!copy->side) {
            IMG_Free(copy);
            return IMG_E_NO_MEMORY;
        }
        std::memcpy(copy->side, img->side, IMG_SIDE_RECORD_BYTES);
        copy->flags |= IMG_OWNS_SIDE;
    }

    copy_pixels_of(const_cast<ImgImage *>(img), copy);
    // Chained images are copied recursively; a failure anywhere in the chain frees this copy and
    // returns that status.
    if (img->chained) {
        rc = IMG_Duplicate(img->chained, &copy->chained);
        if (rc != IMG_OK) {
            IMG_Free(copy);
            return rc;
        }
    }
    *out = copy;
    return IMG_OK;
}

// Attributes are applied in order. A colormap failure returns at once, leaving earlier attributes
// applied and later ones unapplied; unknown keys are ignored.
unsigned IMG_SetAttributes(ImgImage *img, const ImgAttr *attrs, int count)
{
    if (!img)
        return IMG_E_BAD_ARGUMENT;
    for (int i = 0; attrs && i < count; i++) {
        intptr_t v = attrs[i].value;
        switch (attrs[i].key) {
        case IMG_ATTR_PIXELS:
            // The old buffer is freed only when the image owns it and it is not shared, user data,
            // tiled or a view.
            if ((img->flags & IMG_OWNS_PIXELS) && !img->shared && !img->user_data &&
                !(img->flags & (IMG_IS_TILED | IMG_IS_VIEW)))
                std::free(img->pixels);
            img->pixels = reinterpret_cast<uint8_t *>(v);
            // An untiled image's first tile follows the new buffer and is marked resident only
            // when that buffer is non-null.
            if (img->first_tile && !(img->flags & IMG_IS_TILED)) {
                img->first_tile->data = img->first_tile->current = img->pixels;
                if (img->pixels)
                    img->first_tile->flags |= IMG_TILE_RESIDENT;
            }
            break;
        case 2:
        case IMG_ATTR_OWN:
            // Ownership is claimed only when pixels are present.
            if (img->pixels)
                img->flags |= IMG_OWNS_PIXELS;
            break;
        case IMG_ATTR_COLORMAP: {
            // A null value keeps the current colormap.
            if (!v)
                break;
            ImgColormap *copy = nullptr;
            // The image always holds its own duplicate, and the caller keeps theirs. The old
            // colormap is freed only after the duplicate succeeds.
            unsigned rc = IMG_DuplicateColormap(reinterpret_cast<const ImgColormap *>(v), &copy);
            if (rc != IMG_OK)
                return rc;
            IMG_FreeColormap(img->colormap);
            img->colormap = copy;
            break;
        }
        case IMG_ATTR_BIT_ORDER:
            // Any non-zero value selects MSB order; zero selects LSB.
            img->bit_order = v ? IMG_BIT_ORDER_MSB : IMG_BIT_ORDER_LSB;
            break;
        default: break;
        }
    }
    return IMG_OK;
}
