// The raster image wrapper over the raster file library. A RasterImage holds
// one library image; ImgImage rows cross the border top row first (unless the
// caller asks otherwise) with red, green, blue order, DIB rows bottom row first
// with blue, green, red. One-bit images: bit 1 is the foreground (black).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ras.h"
#include "rlb.h"

namespace {

// A DIB is a 40-byte header followed by the palette, then the pixels.
const uint8_t *dib_palette(const uint8_t *dib) { return dib + 40; }

// Little-endian whatever the host order, matching the DIB layout.
uint32_t get32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void put32(uint8_t *p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24); }

bool usable(const RasterImage *r) { return r && r->handle >= 0; }

// Row bytes without padding.
size_t plain_row(int bits, int width) { return bits == 1 ? (size_t(width) + 7) / 8 : size_t(width) * size_t(bits / 8); }

// Row trim from the DIB: 2 when its rows carry 2 or 3 bytes of padding.
void set_trim(RasterImage *r)
{
    // The trim is read from a one-row size. For example, 24-bit width 2 gives a 6-byte row with
    // pad 2, so trim 2; 24-bit width 5 gives 15 bytes with pad 1, so trim 0. Without a DIB the
    // trim is left as it was.
    int w = 0, h = 0, bits = 0;
    if (!RLB_GetDib(r->handle, &w, &h, &bits))
        return;
    int pad = 0;
    RAS_DibImageSize(bits, w, 1, &pad);
    r->row_trim = pad >= 2 ? 2 : 0;
}

// handle is -1 so the object stays unusable until a library image is attached; status and refs
// start at 0.
RasterImage *new_object()
{
    auto *r = static_cast<RasterImage *>(std::calloc(1, sizeof(RasterImage)));
    if (r)
        r->handle = -1;
    return r;
}

// Wraps a handle: colour counts cleared, the row trim set; null (handle freed)
// for a negative one.
RasterImage *wrap(int handle)
{
    if (handle < 0)
        return nullptr;
    RasterImage *r = new_object();
    if (!r) {
        RLB_Free(handle);
        return nullptr;
    }
    r->status = handle;
    r->handle = handle;
    uint8_t *dib = RLB_GetDib(handle, nullptr, nullptr, nullptr);
    // Zeroing the header's colour-count fields makes the palette size follow from the bit depth
    // alone.
    put32(dib + 32, 0);
    put32(dib + 36, 0);
    set_trim(r);
    return r;
}

void swap_red_blue(uint8_t *row, size_t pixels)
{
    for (size_t i = 0; i < pixels; i++, row += 3) {
        uint8_t t = row[0];
        row[0] = row[2];
        row[2] = t;
    }
}

// Exchanges red and blue in every pixel of a 24-bit ImgImage.
void swap_image(ImgImage *img)
{
    // Unpacked rows are contiguous, so each row is swapped in one call. Tiled images are swapped
    // pixel by pixel, skipping any pixel whose address comes back null.
    for (uint32_t y = 0; y < IMG_GetHeight(img); y++) {
        if (!(img->flags & IMG_IS_TILED)) {
            swap_red_blue(IMG_PixelAddress(img, 0, int(y), nullptr, nullptr, nullptr), IMG_GetWidth(img));
            continue;
        }
        for (uint32_t x = 0; x < IMG_GetWidth(img); x++)
            if (uint8_t *p = IMG_PixelAddress(img, int(x), int(y), nullptr, nullptr, nullptr))
                swap_red_blue(p, 1);
    }
}

// An ImgColormap of a DIB's palette entries.
ImgColormap *palette_colormap(const uint8_t *dib, int count)
{
    std::vector<uint8_t> r(static_cast<size_t>(count)), g(r), b(r);
    const uint8_t *p = dib_palette(dib);
    for (int i = 0; i < count; i++) {
        // Each palette entry holds four bytes: blue, green, red and a spare byte.
        r[size_t(i)] = p[4 * i + 2];
        g[size_t(i)] = p[4 * i + 1];
        b[size_t(i)] = p[4 * i];
    }
    const void *tables[3] = {r.data(), g.data(), b.data()};
    ImgAttr attrs[3] = {{IMG_CMAP_INVERSE, 0}, {IMG_CMAP_VALUES_ENABLE, count},
                        {IMG_CMAP_VALUES, reinterpret_cast<intptr_t>(tables)}};
    // cmap starts null, so a creation that leaves it unset gives null.
    ImgColormap *cmap = nullptr;
    IMG_CreateColormap(&cmap, attrs, 3);
    return cmap;
}

// Copies picture row y of img (its stored row) into out, packed, as DIB pixels.
void image_row(ImgImage *img, uint32_t y, uint8_t *out, size_t bytes)
{
    // out must be zeroed first, because the 1-bit tiled path only sets bits and never clears them.
    const uint32_t bits = IMG_GetBitsPerPixel(img);
    if (!(img->flags & IMG_IS_TILED)) {
        if (const uint8_t *p = IMG_PixelAddress(img, 0, int(y), nullptr, nullptr, nullptr))
            std::memcpy(out, p, bytes);
        return;
    }
    for (uint32_t x = 0; x < IMG_GetWidth(img); x++) {
        const uint8_t *p = IMG_PixelAddress(img, int(x), int(y), nullptr, nullptr, nullptr);
        if (!p)
            continue;
        if (bits == 1) {
            // Bits are packed most significant first. For example, x = 10 sets 0x20 in out[1].
            if (IMG_GetPixelBit(img, p, x))
                out[x / 8] |= uint8_t(0x80 >> (x % 8));
        } else {
            std::memcpy(out + x * (bits / 8), p, bits / 8);
        }
    }
}

// Builds a library image from an ImgImage (the new-object path of RAS_CreateFromImage).
void build_from_image(RasterImage *r, ImgImage *img, int flip)
{
    const uint32_t type = IMG_GetFormatType(img);
    const int w = int(IMG_GetWidth(img)), h = int(IMG_GetHeight(img));
    // 32-bit images become 24-bit DIBs. An unknown type maps to 0, which RAS_DibImageSize rejects,
    // so no library image is made.
    int bits = type == IMG_FMT_1BIT ? 1 : type == IMG_FMT_INDEXED || type == IMG_FMT_GREY ? 8
             : type == IMG_FMT_16BIT ? 16 : type == IMG_FMT_RGB || type == IMG_FMT_32BIT ? 24 : 0;
    int pad = 0;
    int64_t image = RAS_DibImageSize(bits, w, h, &pad);
    if (image < 0)
        return;
    // Each DIB row is padded to 4 bytes. For example, 24-bit width 5 gives row 15, pad 1, stride
    // 16.
    const size_t row = plain_row(bits, w), stride = row + size_t(pad);
    // Two palette entries of 4 bytes for 1-bit (8 bytes), 256 entries for 8-bit (1024 bytes).
    const size_t palette = bits == 1 ? 8 : bits == 8 ? 1024 : 0;
    std::vector<uint8_t> dib;
    try {
        dib.assign(40 + palette + size_t(image), 0);
    } catch (...) {
        return;
    }
    // Rows go top-down unless the caller's first row is the bottom one; 1-bit
    // rows are always stored as given and flipped by the library afterwards.
    const bool bottom_up = flip == 1 || bits == 1;
    put32(&dib[0], 40);
    put32(&dib[4], uint32_t(w));
    // A negative DIB height marks rows stored top-down.
    put32(&dib[8], bottom_up ? uint32_t(h) : uint32_t(-h));
    dib[12] = 1;
    dib[14] = uint8_t(bits);
    put32(&dib[20], uint32_t(image));
    uint8_t *pal = &dib[40];
    if (bits == 1) {
        pal[0] = pal[1] = pal[2] = 0xFF;   // 0 white, 1 black
    } else if (bits == 8) {
        const ImgColormap *cm = IMG_GetColormap(img);
        for (int i = 0; i < 256; i++) {
            if (type == IMG_FMT_GREY)
                pal[4 * i] = pal[4 * i + 1] = pal[4 * i + 2] = uint8_t(i);
            else if (cm && i < IMG_GetColormapSize(cm)) {
                pal[4 * i + 2] = uint8_t(IMG_ColormapValue(cm, 0, i));
                pal[4 * i + 1] = uint8_t(IMG_ColormapValue(cm, 1, i));
                pal[4 * i] = uint8_t(IMG_ColormapValue(cm, 2, i));
            }
        }
    }
    uint8_t *px = pal + palette;
    // Sized for the source row, where 32-bit pixels take 4 bytes. The 4 extra bytes are slack that
    // image_row never fills.
    std::vector<uint8_t> src(plain_row(type == IMG_FMT_32BIT ? 32 : bits, w) + 4);
    for (int y = 0; y < h; y++) {
        uint8_t *out = px + size_t(y) * stride;
        // Cleared for each row because image_row only ORs 1-bit pixels in.
        std::fill(src.begin(), src.end(), 0);
        image_row(img, uint32_t(y), src.data(), src.size() - 4);
        if (type == IMG_FMT_32BIT) {   // red, green, blue, spare to blue, green, red
            for (int x = 0; x < w; x++) {
                out[3 * x] = src[4 * size_t(x) + 2];
                out[3 * x + 1] = src[4 * size_t(x) + 1];
                out[3 * x + 2] = src[4 * size_t(x)];
            }
        } else {
            std::memcpy(out, src.data(), row);
            // ImgImage keeps red first while DIB rows keep blue first.
            if (bits == 24)
                swap_red_blue(out, size_t(w));
        }
    }
    // The trim is the padding of the image's own (16-bit aligned) rows to 4 bytes.
    size_t own = img->flags & IMG_IS_TILED ? (row + 1) & ~size_t(1) : IMG_GetRowBytes(img);
    // For example, own rows of 6 bytes give trim 2, and 8 bytes give 0.
    r->row_trim = uint32_t((4 - own % 4) % 4);
    int handle = RLB_CreateFromDib(dib.data());
    r->status = handle;
    r->handle = handle;
    // The 1-bit rows were stored under a bottom-up header. When the caller's first row is the top
    // one, flipping puts them the right way up.
    if (handle >= 0 && bits == 1 && flip == 0)
        RLB_Flip(handle);
}

// Integer part of a coordinate; values beyond any image (or not numbers) give
// a value no image reaches.
int to_int(float v)
{
    // Values truncate toward zero, so 3.7 gives 3 and -2.5 gives -2. NaN fails both comparisons
    // and gives -1000000000.
    if (v >= 1e9f)
        return 1000000000;
    return v > -1e9f ? int(v) : -1000000000;
}

bool read_at(FILE *f, long offset, uint8_t *buf, size_t n)
{
    return std::fseek(f, offset, SEEK_SET) == 0 && std::fread(buf, 1, n, f) == n;
}

// The library handle of the TIFF preview of a DOS EPS file that starts at base.
int load_eps_preview(FILE *f, long base)
{
    // Header of the DOS EPS binary format; bytes 20 to 23 hold the TIFF preview's offset from
    // base.
    uint8_t head[32];
    if (!read_at(f, base, head, sizeof head))
        return -1;
    long tiff = long(get32(head + 20));
    // The library gets the stream rewound, together with the preview's offset from the start of
    // the file.
    std::rewind(f);
    int h = RLB_LoadAt(f, base + tiff);
    return h < 0 ? -1 : h;
}

// Reads up to max_lines lines (of at most 255 characters) and answers whether
// one starts with prefix.
bool line_starts(const char *path, const char *prefix, int max_lines)
{
    FILE *f = std::fopen(path, "r");
    if (!f)
        return false;
    char line[256];
    bool found = false;
    size_t n = std::strlen(prefix);
    // A line longer than 255 characters is read in pieces, and each piece counts as a line.
    for (int i = 0; i < max_lines && !found && std::fgets(line, sizeof line, f); i++)
        found = std::strncmp(line, prefix, n) == 0;
    std::fclose(f);
    return found;
}

} // namespace

// For example, 1-bit width 10 gives row 2 and pad 2, so 4 bytes a row. The product is 64-bit so
// that large images cannot overflow int.
int64_t RAS_DibImageSize(int bits, int width, int height, int *padding)
{
    if ((bits != 1 && bits != 8 && bits != 16 && bits != 24 && bits != 32) || width < 1 || height < 1)
        return -1;
    size_t row = plain_row(bits, width);
    int pad = int((4 - row % 4) % 4);
    if (padding)
        *padding = pad;
    return int64_t(row + size_t(pad)) * height;
}

int RAS_DetectFileType(const char *path)
{
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    uint8_t b[20];
    if (f) {
        bool whole = std::fread(b, 1, 20, f) == 20;
        std::fclose(f);
        // Files shorter than 20 bytes fail here, without a library test. A path that cannot be
        // opened skips the wrapper's own tests and goes straight to RLB_Detect.
        if (!whole)
            return -1;
        if (b[0] == 0xC5 && b[1] == 0xD0 && b[2] == 0xD3 && b[3] == 0xC6)
            return RAS_DETECT_DOS_EPS;
        if (b[0] == 0xAA && b[1] == 0xBB && b[2] == 0x00 && (b[3] == 0x12 || b[3] == 0x11))
            return RAS_DETECT_WRAPPED_EPS;
        if (std::memcmp(b, "/* Form", 7) == 0 || line_starts(path, "/* Form", 19))
            return RAS_DETECT_SUN_ICON;
        if (std::memcmp(b, "/*", 2) == 0 || line_starts(path, "#define", 39))
            return RAS_DETECT_XBITMAP;
    }
    int code = RLB_Detect(path);
    if (code >= 0)
        return code;
    // The TIFF byte-order headers are tried only after the library has not recognised the file.
    if (f && ((std::memcmp(b, "II*", 3) == 0 && b[3] == 0) || (std::memcmp(b, "MM", 2) == 0 && b[2] == 0 && b[3] == '*')))
        return RAS_DETECT_TIFF;
    return -1;
}

int RAS_LoadFile(const char *path, int kind, ImgImage **out, int *compression, int *transparent)
{
    if (!out || !compression)
        return -1;
    *out = nullptr;
    *compression = RAS_COMP_NONE;
    // Both outputs are reset before the path is checked, so a null path still leaves *out null.
    if (!path)
        return -1;
    // These paths report -1 even when *out receives an image.
    if (kind == RAS_KIND_XBITMAP) {
        IMG_ReadXBitmap(path, out);
        return -1;
    }
    if (kind == RAS_KIND_SUN_ICON) {
        IMG_ReadSunIcon(path, out);
        return -1;
    }
    if (kind == RAS_KIND_EPS || kind == RAS_KIND_EPS_ALT || kind == RAS_KIND_WRAPPED_EPS) {
        FILE *f = std::fopen(path, "rb");
        if (!f)
            return -1;
        int h = -1;
        if (kind == RAS_KIND_WRAPPED_EPS) {
            uint8_t head[20];
            // Bytes 8 to 11 of the wrapper header give the offset of the embedded file.
            long inner = read_at(f, 0, head, 12) ? long(get32(head + 8)) : -1;
            // The embedded file must be a DOS EPS: anything else has no preview to find.
            if (inner >= 0 && read_at(f, inner, head, 20) && head[0] == 0xC5 && head[1] == 0xD0 &&
                head[2] == 0xD3 && head[3] == 0xC6)
                h = load_eps_preview(f, inner);
        } else {
            h = load_eps_preview(f, 0);
        }
        std::fclose(f);
        // *transparent is written only when a preview was loaded.
        if (h >= 0 && transparent)
            *transparent = RLB_TransparentValue(h);
        return h;
    }
    int code = RLB_Detect(path);
    int h = RLB_Load(path);
    if (h < 0)
        return -1;
    // The library's detection codes map to compressions; unlisted codes, and a failed detection,
    // keep RAS_COMP_NONE.
    switch (code) {
    case 4: case 9: case 44: *compression = RAS_COMP_LZW; break;
    case 10: case 51: case 52: *compression = RAS_COMP_CCITT4; break;
    case 12: case 16: *compression = RAS_COMP_RLE; break;
    case 13: case 40: *compression = RAS_COMP_JPEG; break;
    case 43: *compression = RAS_COMP_PNG; break;
    default: break;
    }
    if (transparent)
        *transparent = RLB_TransparentValue(h);
    return h;
}

void RAS_GetHandleInfo(int handle, int *height, int *width, int *bits, int *xres, int *yres)
{
    int w = 0, h = 0, b = 0;
    const uint8_t *dib = RLB_GetDib(handle, &w, &h, &b);
    if (height)
        *height = h;
    if (width)
        *width = w;
    if (bits)
        *bits = b;
    if (xres)
        *xres = dib ? int(get32(dib + 24)) : 0;
    if (yres)
        *yres = dib ? int(get32(dib + 28)) : 0;
}

RasterImage *RAS_CreateFromDib(const uint8_t *dib)
{
    // A null dib passes -1, which wrap turns into null.
    return wrap(dib ? RLB_CreateFromDib(dib) : -1);
}

RasterImage *RAS_CreateFromHandle(int handle, int)
{
    // The handle is adopted: wrap frees it if allocation fails, and RAS_Release frees it later.
    return RLB_GetDib(handle, nullptr, nullptr, nullptr) ? wrap(handle) : nullptr;
}

RasterImage *RAS_CreateFromImage(ImgImage *img, int flip)
{
    if (!img)
        return nullptr;
    // An image made by RAS_ToSharedImage carries its RasterImage as user data. That object is
    // returned with one more reference, so each such call needs its own RAS_Release.
    if (auto *shared = reinterpret_cast<RasterImage *>(IMG_GetUserData(img))) {
        shared->refs++;
        return shared;
    }
    RasterImage *r = new_object();
    if (!r)
        return nullptr;
    build_from_image(r, img, flip);
    if (r->status < 0) {
        std::free(r);
        return nullptr;
    }
    return r;
}

RasterImage *RAS_Duplicate(RasterImage *image)
{
    if (!usable(image))
        return nullptr;
    // The copy is a separate library image made from the DIB, with its own reference count of 0.
    return RAS_CreateFromDib(RLB_GetDib(image->handle, nullptr, nullptr, nullptr));
}

int RAS_Release(RasterImage *image)
{
    if (!image)
        return 0;
    // refs counts extra holders; the handle and the object are freed only when it reaches 0.
    if (image->refs > 0) {
        image->refs--;
        return 1;
    }
    if (image->handle >= 0)
        RLB_Free(image->handle);
    std::free(image);
    return 1;
}

uint8_t *RAS_GetInfo(RasterImage *image, int *height, int *width, int *bits, int *depth_code,
                     int *xres, int *yres)
{
    int b = 0;
    RAS_GetHandleInfo(usable(image) ? image->handle : -1, height, width, &b, xres, yres);
    if (bits)
        *bits = b;
    if (depth_code)
        *depth_code = b == 1 ? IMG_FMT_1BIT : b == 8 ? IMG_FMT_INDEXED : b == 16 ? IMG_FMT_16BIT
                    : b == 24 ? IMG_FMT_RGB : b == 32 ? IMG_FMT_32BIT : IMG_FMT_UNKNOWN;
    return usable(image) ? RLB_GetDib(image->handle, nullptr, nullptr, nullptr) : nullptr;
}

int RAS_GetColormap(RasterImage *image, ImgColormap **out)
{
    if (!image)
        return 0;
    if (out)
        *out = nullptr;
    int bits = 0;
    const uint8_t *dib = usable(image) ? RLB_GetDib(image->handle, nullptr, nullptr, &bits) : nullptr;
    // Only 4- and 8-bit DIBs yield a colormap, yet the call answers 1 either way.
    if (out && dib && (bits == 4 || bits == 8))
        *out = palette_colormap(dib, 1 << bits);
    return 1;
}

int RAS_ConvertDepth(RasterImage *image, int bits, int mode, const ImgColormap *colormap)
{
    if (!usable(image))
        return 0;
    int present = 0;
    RLB_GetDib(image->handle, nullptr, nullptr, &present);
    std::vector<uint8_t> palette;
    if (colormap && bits == 8) {
        palette.assign(1024, 0);
        for (int i = 0; i < 256 && i < IMG_GetColormapSize(colormap); i++) {
            palette[size_t(4 * i + 2)] = uint8_t(IMG_ColormapValue(colormap, 0, i));
            palette[size_t(4 * i + 1)] = uint8_t(IMG_ColormapValue(colormap, 1, i));
            palette[size_t(4 * i)] = uint8_t(IMG_ColormapValue(colormap, 2, i));
        }
    }
    const int h = image->handle;
    // Only 1-, 8- and 24-bit sources convert. Other pairs, such as 8 to 8, change nothing and
    // still answer 1.
    if (present == 1 || present == 8 || present == 24) {
        if (bits == 1 && present != 1)
            RLB_To1Bit(h, mode == 0 ? RLB_DITHER_NONE : mode == 1 ? RLB_DITHER_ORDERED : RLB_DITHER_DIFFUSION);
        else if (bits == 8 && present == 1)
            RLB_Promote8(h);
        else if (bits == 24 && present != 24)
            RLB_Promote24(h);
        else if (bits == 8 && present == 24) {
            // With no palette, mode 0 becomes ordered dithering. A mode other than -1, 1 or 2 maps
            // to the supplied palette.
            if (palette.empty() && mode == 0)
                mode = 1;
            if (mode == -1)
                RLB_To8Bit(h, RLB_DITHER_NONE);
            else if (mode == 1)
                RLB_To8Bit(h, RLB_DITHER_ORDERED);
            else if (mode == 2)
                RLB_To8Bit(h, RLB_DITHER_DIFFUSION);
            else
                RLB_ToPalette(h, palette.empty() ? nullptr : palette.data(), 256);
        }
    }
    // A new depth changes row padding, so the trim is recomputed.
    set_trim(image);
    return 1;
}

int RAS_Rotate(RasterImage *image, int angle)
{
    if (!usable(image))
        return 0;
    // For example, an angle of 9000 is passed as 27000, and 0 as 36000.
    int rc = RLB_Rotate(image->handle, 36000 - angle);
    set_trim(image);
    return rc == 0;
}

int RAS_Resize(RasterImage *image, int width, int height, int mode)
{
    if (!usable(image))
        return 0;
    int w = 0, h = 0, bits = 0;
    RLB_GetDib(image->handle, &w, &h, &bits);
    // 8-bit images always use the plain resize.
    if (bits == 8)
        mode = 0;
    // When the size is unchanged, no library call is made.
    if (w == width && h == height)
        return 1;
    int rc = mode == 1 ? RLB_ResizeSmooth(image->handle, width, height)
                       : RLB_Resize(image->handle, width, height);
    set_trim(image);
    return rc == 0;
}

int RAS_Save(RasterImage *image, const char *path, int format, int resolution)
{
    if (!usable(image) || !path)
        return 0;
    // Resolution and transparency are set on a copy, so the image itself is unchanged.
    int copy = RLB_CreateFromDib(RLB_GetDib(image->handle, nullptr, nullptr, nullptr));
    if (copy < 0)
        return 0;
    uint8_t *dib = RLB_GetDib(copy, nullptr, nullptr, nullptr);
    put32(dib + 24, uint32_t(resolution));
    put32(dib + 28, uint32_t(resolution));
    RLB_SetTransparentIndex(copy, RLB_TransparentValue(image->handle));
    // Any existing file is removed first; if removal fails, the call goes on.
    std::remove(path);
    int rc = RLB_Save(copy, path, format);
    RLB_Free(copy);
    return rc == 0;
}

int RAS_Draw(RasterImage *image, intptr_t dc, float ax, float ay, float bx, float by, int x,
             int y, int width, int height, const int *transparent)
{
    if (!usable(image))
        return 1;
    // Corners are inclusive: ax 0 to bx 99 gives a width of 100.
    const int sw = to_int(bx - ax + 1), sh = to_int(by - ay + 1);
    const int sx = to_int(ax), sy = to_int(ay);
    uint8_t *dib = RLB_GetDib(image->handle, nullptr, nullptr, nullptr);
    int copy = RLB_CreateFromDib(dib);
    if (copy < 0)
        return 1;
    int w = 0, h = 0;
    RLB_GetDib(copy, &w, &h, nullptr);
    // A display rectangle is set only when the source rectangle is smaller than the image.
    const bool larger = w > sw || h > sh;
    if (larger)
        RLB_SetDisplayRect(copy, sx, sy, sw, sh);
    if (height < 0) {
        height = -height;
        RLB_Flip(copy);
    }
    const RlbDrawHooks *hooks = RLB_GetDrawHooks();
    // A raster printer draws without transparency.
    const bool printer = hooks && hooks->is_raster_printer && hooks->is_raster_printer(dc);
    if (transparent && !printer) {
        int bits = 0, second = -1, index = *transparent;
        RLB_GetDib(copy, nullptr, nullptr, &bits);
        int target = copy;
        if (bits == 24) {   // a colour, not an entry
            // An out-of-range colour is passed as -1, meaning nothing is transparent.
            RLB_Draw(copy, dc, x, y, width, height, index >= 0 && index <= 0xFFFFFF ? index : -1);
            RLB_Free(copy);
            return 1;
        }
        if (bits == 1) {
            // Promotion puts entry 0 at index 255 and entry 1 at index 0.
            second = RLB_CreateFromDib(RLB_GetDib(copy, nullptr, nullptr, nullptr));
            if (second >= 0) {
                RLB_Promote8(second);
                if (larger)
                    RLB_SetDisplayRect(second, sx, sy, sw, sh);
                target = second;
                // Any index other than 0 maps to 0, not only 1.
                index = index == 0 ? 255 : 0;
            }
        }
        RLB_SetTransparentIndex(target, index);
        RLB_Draw(target, dc, x, y, width, height, RLB_TransparentValue(target));
        if (second >= 0)
            RLB_Free(second);
    } else {
        RLB_Draw(copy, dc, x, y, width, height, -1);
    }
    RLB_Free(copy);
    return 1;
}

ImgImage *RAS_ToImage(RasterImage *image)
{
    if (!usable(image))
        return nullptr;
    const int handle = image->handle;
    int w = 0, h = 0, bits = 0;
    RLB_GetDib(handle, &w, &h, &bits);
    if (bits != 1 && bits != 8 && bits != 24)
        return nullptr;
    // The library image is flipped in place for the copy and flipped back at the end on every
    // path, including a failed creation. The same holds for the 1-bit adjustment.
    RLB_Flip(handle);
    if (bits == 1)
        RLB_Adjust1Bit(handle);
    const uint8_t *dib = RLB_GetDib(handle, nullptr, nullptr, nullptr);
    ImgColormap *cmap = bits == 8 ? palette_colormap(dib, 256) : nullptr;
    ImgAttr attrs[2] = {{IMG_ATTR_ALIGN, 16}, {IMG_ATTR_COLORMAP, reinterpret_cast<intptr_t>(cmap)}};
    ImgImage *img = nullptr;
    const ImgPixelFormat *fmt = bits == 1 ? &IMG_Format1Bit : bits == 8 ? &IMG_FormatIndexed : &IMG_FormatRGB;
    // An 8-bit image whose colormap could not be made creates nothing and returns null.
    if ((bits != 8 || cmap) && IMG_Create(&img, fmt, uint32_t(w), uint32_t(h), attrs, cmap ? 2 : 1) == IMG_OK) {
        int pad = 0;
        RAS_DibImageSize(bits, w, 1, &pad);
        const size_t stride = plain_row(bits, w) + size_t(pad);
        // The shorter of the DIB stride and the image's 16-byte-aligned row is copied. For
        // example, 24-bit width 5 gives 16 and 16.
        const size_t n = std::min<size_t>(stride, IMG_GetRowBytes(img));
        const uint8_t *px = dib + 40 + (bits == 1 ? 8 : bits == 8 ? 1024 : 0);
        for (int y = 0; y < h; y++)
            std::memcpy(IMG_PixelAddress(img, 0, y, nullptr, nullptr, nullptr), px + size_t(y) * stride, n);
        if (bits == 24)
            swap_image(img);
    }
    IMG_FreeColormap(cmap);
    RLB_Flip(handle);
    if (bits == 1)
        RLB_Adjust1Bit(handle);
    return img;
}

ImgImage *RAS_ToSharedImage(RasterImage *image)
{
    if (!usable(image))
        return nullptr;
    int w = 0, h = 0, bits = 0;
    uint8_t *dib = RLB_GetDib(image->handle, &w, &h, &bits);
    const ImgPixelFormat *fmt = bits == 1 ? &IMG_Format1Bit : bits == 8 ? &IMG_FormatIndexed
                              : bits == 16 ? &IMG_Format16Bit : bits == 24 ? &IMG_FormatRGB : &IMG_Format32Bit;
    ImgColormap *cmap = bits == 8 ? palette_colormap(dib, 256) : nullptr;
    uint8_t *pixels = dib + 40 + (bits == 1 ? 8 : bits == 8 ? 1024 : 0);
    // The pixels point into the DIB, and IMG_ATTR_OWN 0 leaves them owned by the DIB. The image is
    // valid only while this handle's DIB stays unchanged.
    ImgAttr attrs[4] = {{IMG_ATTR_PIXELS, reinterpret_cast<intptr_t>(pixels)}, {IMG_ATTR_OWN, 0},
                        {IMG_ATTR_ALIGN, 32}, {IMG_ATTR_COLORMAP, reinterpret_cast<intptr_t>(cmap)}};
    ImgImage *img = nullptr;
    if (bits == 8 && !cmap)
        return nullptr;
    unsigned rc = IMG_Create(&img, fmt, uint32_t(w), uint32_t(h), attrs, cmap ? 4 : 3);
    IMG_FreeColormap(cmap);
    if (rc != IMG_OK)
        return nullptr;
    // This swaps the shared DIB bytes themselves, which stay red-first until
    // RAS_RestoreSharedImage swaps them back.
    if (bits == 24)
        swap_image(img);
    // RAS_CreateFromImage finds this object through the user data.
    IMG_SetUserData(img, reinterpret_cast<uintptr_t>(image));
    return img;
}

void RAS_RestoreSharedImage(RasterImage *image, ImgImage *img)
{
    // Only RGB images were swapped, so only they are swapped back. A second call would reverse the
    // order again.
    if (usable(image) && img && IMG_GetFormatType(img) == IMG_FMT_RGB)
        swap_image(img);
}

// A non-negative library result answers 0; anything else answers -1.
int RAS_SetAliasMode(int mode) { return RLB_SetAliasMode(mode) >= 0 ? 0 : -1; }
int RAS_SetAliasQuality(int quality) { return RLB_SetAliasQuality(quality) >= 0 ? 0 : -1; }
int RAS_SetDitherMode(int mode) { return RLB_SetDitherMode(mode) >= 0 ? 0 : -1; }

int RAS_SaveFormatCode(int kind, int compression_index, int *code)
{
    int c;
    switch (kind) {
    case RAS_KIND_TIF:
        // For example, index 2 gives 9, and an index not listed gives 0.
        c = compression_index == 2 ? 9 : compression_index == 7 ? 10 : compression_index == 8 ? 16
          : compression_index == 9 ? 40 : compression_index == 10 ? 7 : 0;
        break;
    case RAS_KIND_GIF: c = 4; break;
    case RAS_KIND_BMP: c = compression_index == 8 ? 12 : 1; break;
    case RAS_KIND_JPG: c = 13; break;
    case RAS_KIND_PNG: c = 43; break;
    case RAS_KIND_SAVE_ALT: c = 6; break;
    // Unknown kinds answer 0 and leave *code untouched.
    default: return 0;
    }
    if (code)
        *code = c;
    return 1;
}

int RAS_FormatAcceptsDepth(int code, int bits)
{
    switch (code) {
    case 4:
    // Codes 4 and 12 take only 4- or 8-bit images. Codes not listed accept any depth.
    case 12: return bits == 4 || bits == 8;
    case 13:
    case 40: return bits == 8 || bits == 24;
    case 34: return bits <= 1;
    default: return 1;
    }
}

void RAS_Nop(RasterImage *, int, int) {}
void RAS_SetFlag(RasterImage *, int) {}
