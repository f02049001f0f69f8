// Raster drawing of the GDI device: images placed 1:1 with StretchDIBits (with
// an optional transparent colour), tiles and cell arrays scaled to their
// device corners (only the visible part; the scaled copy is kept in the
// tile's cell data until its corners change), rasters of the raster file
// library, and device pixels read back into a raster.
#define NOMINMAX   // std::min and std::max, not the Win32 macros
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "didw_int.h"
#include "img.h"
#include "ras.h"

namespace {

// A packed DIB of an image's rectangle: header, colour table, rows top-down.
struct Dib {
    std::vector<uint8_t> info;   // BITMAPINFOHEADER and colour table
    // Pixel rows top-down, each padded to a multiple of 4 bytes. The buffer is all zero before
    // filling, so pixels that cannot be read stay at index 0.
    std::vector<uint8_t> bits;
    const BITMAPINFO *header() const { return reinterpret_cast<const BITMAPINFO *>(info.data()); }
};

// Writes n colours as RGBQUAD entries right after the header and records n in biClrUsed. info must
// already be sized for n entries, as make_dib does before calling. COLORREF keeps red in the low
// byte while RGBQUAD starts with blue, hence the reordering.
void set_table(Dib &d, int n, const COLORREF *colors)
{
    auto *hdr = reinterpret_cast<BITMAPINFOHEADER *>(d.info.data());
    hdr->biClrUsed = DWORD(n);
    auto *q = reinterpret_cast<RGBQUAD *>(d.info.data() + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < n; i++)
        q[i] = RGBQUAD{GetBValue(colors[i]), GetGValue(colors[i]), GetRValue(colors[i]), 0};
}

// The rectangle (sx, sy, w, h) of img as a DIB; 1-bit pixels become c0 and c1.
// 16- and 32-bit images come as 24-bit ones; false for an unreadable image.
bool make_dib(ImgImage *img, int sx, int sy, int w, int h, COLORREF c0, COLORREF c1, Dib &d)
{
    // Owns the 24-bit copy made for 16- and 32-bit images, released before returning.
    ImgImage *rgb = nullptr;
    uint32_t type = IMG_GetFormatType(img);
    if (type == IMG_FMT_16BIT || type == IMG_FMT_32BIT) {
        if (IMG_Convert(img, nullptr, &IMG_FormatRGB, &rgb) != IMG_OK || !rgb)
            return false;
        img = rgb;
        type = IMG_FMT_RGB;
    }
    // Any type other than 1-bit and RGB gets 8 bits; the unknown type is rejected just after.
    const int bpp = type == IMG_FMT_1BIT ? 1 : type == IMG_FMT_RGB ? 24 : 8;
    if (type == IMG_FMT_UNKNOWN) {
        IMG_Free(rgb);
        return false;
    }
    // Only 1-bit and 8-bit DIBs carry a colour table: 2 or 256 entries. 24-bit DIBs have none.
    const int table = bpp == 1 ? 2 : bpp == 8 ? 256 : 0;
    d.info.assign(sizeof(BITMAPINFOHEADER) + size_t(table) * sizeof(RGBQUAD), 0);
    auto *hdr = reinterpret_cast<BITMAPINFOHEADER *>(d.info.data());
    hdr->biSize = sizeof(BITMAPINFOHEADER);
    hdr->biWidth = w;
    hdr->biHeight = -h;   // rows top-down
    hdr->biPlanes = 1;
    hdr->biBitCount = WORD(bpp);
    hdr->biCompression = BI_RGB;
    if (bpp == 1) {
        COLORREF two[2] = {c0, c1};
        set_table(d, 2, two);
    } else if (bpp == 8) {
        COLORREF colors[256];
        // Only indexed images have a colormap; other 8-bit images get the grey ramp below.
        const ImgColormap *cm = type == IMG_FMT_INDEXED ? IMG_GetColormap(img) : nullptr;
        int n = cm ? std::min(IMG_GetColormapSize(cm), 256) : 256;
        for (int i = 0; i < 256; i++) {
            // Entries past the colormap, or a colormap without channels, fall back to grey level
            // i. One or two channels give grey from channel 0; three or more give red, green and
            // blue from channels 0 to 2.
            if (!cm || i >= n || cm->channels < 1) {
                colors[i] = RGB(i, i, i);
            } else if (cm->channels >= 3) {
                colors[i] = RGB(IMG_ColormapValue(cm, 0, i), IMG_ColormapValue(cm, 1, i),
                                IMG_ColormapValue(cm, 2, i));
            } else {
                int v = IMG_ColormapValue(cm, 0, i);
                colors[i] = RGB(v, v, v);
            }
        }
        set_table(d, 256, colors);
    }
    // Rows padded to 4 bytes.
    const size_t stride = (size_t(w) * size_t(bpp) + 31) / 32 * 4;
    // Example for the stride above: w = 10 at 1 bit gives (10 + 31) / 32 * 4 = 4 bytes; w = 5 at
    // 24 bits gives (120 + 31) / 32 * 4 = 16 bytes, of which 15 carry pixels.
    d.bits.assign(stride * size_t(h), 0);
    for (int y = 0; y < h; y++) {
        uint8_t *out = d.bits.data() + size_t(y) * stride;
        for (int x = 0; x < w;) {
            // Untiled images hand out a whole row; tiled ones a tile's row.
            ImgTile *tile = nullptr;
            int tx = 0, ty = 0;
            const uint8_t *px = IMG_PixelAddress(img, sx + x, sy + y, &tile, &tx, &ty);
            // An unreadable pixel ends the row; the rest of it stays zero.
            if (!px)
                break;
            int run = w - x;
            // Within a tile the run stops at the tile's right edge, since px only points into that
            // tile. For example, tile width 64 with tx = 60 gives at most 4 pixels.
            if (tile)
                run = std::min(run, int(IMG_GetTileWidth(img)) - tx);
            // Keeps the loop advancing even if the tile offset leaves no room.
            if (run <= 0)
                run = 1;
            switch (bpp) {
            case 1:
                // Bits are fetched one at a time by absolute column. Each set bit lands
                // most-significant-first in the DIB row, the order 1-bit DIBs use.
                for (int i = 0; i < run; i++) {
                    const uint8_t *p = IMG_PixelAddress(img, sx + x + i, sy + y, nullptr, nullptr,
                                                        nullptr);
                    if (p && IMG_GetPixelBit(img, p, uint32_t(sx + x + i)))
                        out[(x + i) >> 3] |= uint8_t(0x80 >> ((x + i) & 7));
                }
                break;
            case 8:
                // Indices or grey levels are copied as they are; the colour table built above
                // gives them their colours.
                std::memcpy(out + x, px, size_t(run));
                break;
            default:
                for (int i = 0; i < run; i++) {
                    // 24-bit DIBs store blue first, so the three bytes of each pixel are written
                    // in reverse order.
                    out[3 * (x + i)] = px[3 * i + 2];
                    out[3 * (x + i) + 1] = px[3 * i + 1];
                    out[3 * (x + i) + 2] = px[3 * i];
                }
                break;
            }
            x += run;
        }
    }
    IMG_Free(rgb);
    return true;
}

void select_palette(DidwPrivate *p)
{
    // Realizes the device palette into the current DC only when one exists. Callers do this after
    // didw_make_device_colormap and before blitting.
    if (didw_palette_exists() && p->current_dc)
        didw_realize_in(p->current_dc);
}

bool raster_printer(HDC dc)
{
    // Raster printers get the plain copy: didw_draw_image does not attempt the masked transparent
    // copy on them.
    return GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER;
}

// Copies the DIB to (tx, ty), leaving the pixels of the transparent colour as they were.
void transparent_blit(HDC dc, const Dib &d, int w, int h, int tx, int ty, COLORREF transparent)
{
    // Three memory DCs: src holds the image, mask a 1-bit map of the transparent pixels, and work
    // the result, composed before a single copy to the device.
    HDC src = CreateCompatibleDC(dc), mask = CreateCompatibleDC(dc), work = CreateCompatibleDC(dc);
    HBITMAP sbmp = CreateCompatibleBitmap(dc, w, h);
    HBITMAP mbmp = CreateBitmap(w, h, 1, 1, nullptr);
    HBITMAP wbmp = CreateCompatibleBitmap(dc, w, h);
    // If any DC or bitmap could not be created nothing is drawn, but whatever was created is still
    // released below.
    if (src && mask && work && sbmp && mbmp && wbmp) {
        HGDIOBJ so = SelectObject(src, sbmp), mo = SelectObject(mask, mbmp),
                wo = SelectObject(work, wbmp);
        SetDIBitsToDevice(src, 0, 0, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), d.bits.data(),
                          d.header(), DIB_RGB_COLORS);
        // Mask: 1 where the image has the transparent colour.
        SetBkColor(src, transparent);
        // Copying colour to monochrome sets mask bits to 1 where src pixels equal src's background
        // colour, and to 0 elsewhere.
        BitBlt(mask, 0, 0, w, h, src, 0, 0, SRCCOPY);
        // work starts as a copy of the device area under the image.
        BitBlt(work, 0, 0, w, h, dc, tx, ty, SRCCOPY);
        // In monochrome-to-colour blits, mask bits of 1 take the background colour and 0 the text
        // colour. Here 1 becomes white, so ANDing keeps the target where transparent and blackens
        // it elsewhere.
        SetBkColor(work, RGB(255, 255, 255));
        SetTextColor(work, RGB(0, 0, 0));
        BitBlt(work, 0, 0, w, h, mask, 0, 0, SRCAND);        // keep the target where transparent
        // Colours reversed: mask 1 becomes black and 0 white, so ANDing clears the image only at
        // transparent pixels.
        SetBkColor(src, RGB(0, 0, 0));
        SetTextColor(src, RGB(255, 255, 255));
        BitBlt(src, 0, 0, w, h, mask, 0, 0, SRCAND);         // the image cleared there
        // ORing the two halves leaves the target at transparent pixels and the image elsewhere;
        // the next line writes the whole rectangle at once.
        BitBlt(work, 0, 0, w, h, src, 0, 0, SRCPAINT);
        BitBlt(dc, tx, ty, w, h, work, 0, 0, SRCCOPY);
        // The original bitmaps are selected back so the created ones can be deleted below.
        SelectObject(src, so);
        SelectObject(mask, mo);
        SelectObject(work, wo);
    }
    for (HBITMAP b : {sbmp, mbmp, wbmp})
        if (b)
            DeleteObject(b);
    for (HDC c : {src, mask, work})
        if (c)
            DeleteDC(c);
}

// Foreground of 1-bit images: the descriptor's colour when its flag says so.
bool descriptor_color(const uint32_t *descriptor, COLORREF *out)
{
    // Bit DIDW_DESC_FOREGROUND of word 0 says whether bytes 60 to 62 carry red, green and blue;
    // didw_draw_raster_tile fills its descriptor the same way.
    if (!descriptor || !(descriptor[0] & DIDW_DESC_FOREGROUND))
        return false;
    const uint8_t *b = reinterpret_cast<const uint8_t *>(descriptor);
    *out = RGB(b[60], b[61], b[62]);
    return true;
}

// A copy of the rectangle (x, y, w, h) of img.
ImgImage *crop(ImgImage *img, int x, int y, int w, int h)
{
    ImgImage *dst = nullptr;
    // The copy has img's format and the given size. Pixels that cannot be read stay as the new
    // image holds them. 1-bit pixels move bit by bit using source bit index x + c; other depths
    // move as bits / 8 whole bytes.
    if (IMG_CreateLike(img, uint32_t(w), uint32_t(h), &dst) != IMG_OK || !dst)
        return nullptr;
    const uint32_t bits = IMG_GetBitsPerPixel(img);
    const size_t bytes = bits / 8;
    for (int r = 0; r < h; r++) {
        uint8_t *row = IMG_PixelAddress(dst, 0, r, nullptr, nullptr, nullptr);
        for (int c = 0; c < w && row; c++) {
            const uint8_t *s = IMG_PixelAddress(img, x + c, y + r, nullptr, nullptr, nullptr);
            if (!s)
                continue;
            if (bits == 1)
                IMG_PutPixelBit(dst, row + c / 8, uint32_t(c), IMG_GetPixelBit(img, s, uint32_t(x + c)));
            else
                std::memcpy(row + size_t(c) * bytes, s, bytes);
        }
    }
    return dst;
}

// Nearest-pixel enlargement of img to the destination [left, left + w) x
// [top, top + h), made for the visible device box [vl, vr] x [vt, vb] only.
ImgImage *sample(ImgImage *img, int left, int w, bool mx, int vl, int vr, int top, int h, bool my,
                 int vt, int vb)
{
    // The output covers only the visible box, ow by oh pixels; for example vl = 0 and vr = 99 give
    // ow = 100.
    const int ow = vr - vl + 1, oh = vb - vt + 1;
    const int64_t iw = IMG_GetWidth(img), ih = IMG_GetHeight(img);
    ImgImage *dst = nullptr;
    if (IMG_CreateLike(img, uint32_t(ow), uint32_t(oh), &dst) != IMG_OK || !dst)
        return nullptr;
    // Source columns are computed once and reused for every row.
    std::vector<int> cols(static_cast<size_t>(ow));
    for (int j = 0; j < ow; j++) {
        // Device column vl + j becomes an offset d into the destination, counted from the right
        // edge when mirrored, then source column d * iw / w. Example with left = -5, w = 40, iw =
        // 10, vl = 0: j = 0 gives d = 5 and column 1; mirrored, d = 34 and column 8.
        int64_t d = mx ? int64_t(left) + w - 1 - (vl + j) : int64_t(vl) + j - left;
        cols[size_t(j)] = int(std::clamp<int64_t>(d * iw / w, 0, iw - 1));
    }
    const uint32_t bits = IMG_GetBitsPerPixel(img);
    const size_t bytes = bits / 8;
    for (int r = 0; r < oh; r++) {
        int64_t d = my ? int64_t(top) + h - 1 - (vt + r) : int64_t(vt) + r - top;
        // Rows use the same mapping; the clamp keeps edge rounding inside the image.
        int sy = int(std::clamp<int64_t>(d * ih / h, 0, ih - 1));
        uint8_t *row = IMG_PixelAddress(dst, 0, r, nullptr, nullptr, nullptr);
        for (int j = 0; j < ow && row; j++) {
            int sx = cols[size_t(j)];
            const uint8_t *s = IMG_PixelAddress(img, sx, sy, nullptr, nullptr, nullptr);
            if (!s)
                continue;
            if (bits == 1)
                IMG_PutPixelBit(dst, row + j / 8, uint32_t(j), IMG_GetPixelBit(img, s, uint32_t(sx)));
            else
                std::memcpy(row + size_t(j) * bytes, s, bytes);
        }
    }
    return dst;
}

bool close_to(float a, float b)
{
    // Absolute tolerance: cached corners count only when practically equal to the new ones.
    return std::fabs(a - b) <= 1e-6f;
}

// One axis of a tile: the image columns [c0, c1) that cover the visible
// device span [vl, vr] of a destination [lo, lo + len) and where their
// scaled copy starts on the device.
struct Span {
    // c0 is the first image column used and c1 is one past the last. pos is the device coordinate
    // where their scaled copy starts, and len is its device length, at least 1.
    int c0, c1, pos, len;
};

Span visible_span(int lo, int len, bool mirrored, int image_len, int vl, int vr)
{
    // f is device pixels per image pixel, at most 1 in the reductions that call this. The visible
    // span becomes offsets from the destination start, or from its end when mirrored, which are
    // then divided by f.
    double f = double(len) / double(image_len);
    double hi = double(lo) + len;
    double d0 = mirrored ? hi - (vr + 1) : vl - lo;
    double d1 = mirrored ? hi - vl : vr + 1 - lo;
    Span s;
    // The 1e-9 nudges keep floor and ceil from moving a whole step on rounding error. c1 is at
    // least c0 + 1, so one column is always taken.
    s.c0 = std::clamp(int(std::floor(d0 / f + 1e-9)), 0, image_len - 1);
    s.c1 = std::clamp(int(std::ceil(d1 / f - 1e-9)), s.c0 + 1, image_len);
    s.len = std::max(1, int(std::lround(s.c1 * f)) - int(std::lround(s.c0 * f)));
    // Example with lo = -4, len = 10, image_len = 20, vl = 0, vr = 5: f = 0.5, d0 = 4 and d1 = 10,
    // so c0 = 8, c1 = 20, len = 10 - 4 = 6, pos = 0. Mirrored: d0 = 0 and d1 = 6, so c0 = 0, c1 =
    // 12, len = 6, pos = 6 - 6 = 0.
    s.pos = mirrored ? int(hi) - int(std::lround(s.c1 * f)) : lo + int(std::lround(s.c0 * f));
    return s;
}

} // namespace

int didw_draw_image(DidDevice *dev, ImgImage *image, const uint32_t *descriptor, int sx, int sy,
                    int width, int height, int tx, int ty, int transparent, int color_a,
                    int color_b, int color_c)
{
    // Returns 0 only without private data. A missing DC or image, an empty rectangle or a failed
    // conversion all return 1 with nothing drawn.
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    if (!p->current_dc || !image)
        return 1;
    const int iw = int(IMG_GetWidth(image)), ih = int(IMG_GetHeight(image));
    // Clamping trims the source rectangle to the image. With width 100, sx = 90 and width = 30
    // give width 10; sx = 120 becomes 100 and width 0, which returns.
    sx = std::clamp(sx, 0, iw);
    sy = std::clamp(sy, 0, ih);
    width = std::min(width, iw - sx);
    height = std::min(height, ih - sy);
    if (width <= 0 || height <= 0)
        return 1;
    // With palette_flag set, the device colormap has to be ready before the palette is realized
    // and the DIB drawn.
    if (p->palette_flag && !didw_make_device_colormap(dev))
        return 1;
    COLORREF fg = RGB(0, 0, 0);
    bool has_fg = descriptor_color(descriptor, &fg);
    // transparent == 1 asks for the masked copy, except on raster printers. Without a descriptor
    // colour, the foreground of 1-bit images then comes from the low 24 bits of color_a.
    const bool clear = transparent == 1 && !raster_printer(p->current_dc);
    if (clear && !has_fg)
        fg = COLORREF(color_a) & 0xFFFFFF;
    Dib d;
    // 1-bit images draw 0 bits in the device background and 1 bits in fg.
    if (!make_dib(image, sx, sy, width, height, p->background, fg, d))
        return 1;
    select_palette(p);
    if (clear) {
        // The transparent key is the device background when color_b equals color_c, otherwise the
        // low 24 bits of color_c.
        COLORREF key = color_b == color_c ? p->background : COLORREF(color_c) & 0xFFFFFF;
        transparent_blit(p->current_dc, d, width, height, tx, ty, key);
    } else {
        // Source and destination sizes are equal, so the DIB is placed 1:1 at (tx, ty).
        StretchDIBits(p->current_dc, tx, ty, width, height, 0, 0, width, height, d.bits.data(),
                      d.header(), DIB_RGB_COLORS, SRCCOPY);
    }
    return 1;
}

int didw_draw_raster_handle(DidDevice *dev, RasterImage *raster, const DidPoint *a,
                            const DidPoint *b, int x, int y, int width, int height,
                            const int *transparent)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    if (!p->current_dc || !raster || !a || !b)
        return 1;
    // Unlike didw_draw_image, a colormap failure here returns 0.
    if (p->palette_flag && !didw_make_device_colormap(dev))
        return 0;
    select_palette(p);
    // The corners, the source rectangle and the transparency pointer go to RAS_Draw unchanged,
    // with the DC passed as an integer handle; its result is returned.
    return RAS_Draw(raster, reinterpret_cast<intptr_t>(p->current_dc), a->x, a->y, b->x, b->y, x,
                    y, width, height, transparent);
}

void *didw_alloc_cell_data(DidDevice *, const void *desc)
{
    if (!desc)
        return nullptr;
    // The copy must not share a scaled image with desc, so it starts empty and invalid.
    // didw_draw_raster_tile then builds its own scaled image on first use.
    auto *d = static_cast<DidCellData *>(DID_ALLOC(sizeof(DidCellData)));
    if (!d)
        return nullptr;
    *d = *static_cast<const DidCellData *>(desc);
    d->scaled = nullptr;   // the copy starts without a scaled image
    d->valid = 0;
    return d;
}

void didw_free_cell_data(DidDevice *, void *record)
{
    DID_FreeCellData(record);
}

int didw_draw_raster_tile(DidDevice *dev, ImgImage *image, float x1, float y1, float x2, float y2,
                          void *cache, int *out_offset, int color, int, int, intptr_t)
{
    DidwPrivate *p = didw_private(dev);
    if (!p)
        return 0;
    if (!p->current_dc || !image)
        return 1;
    if (p->palette_flag && !didw_make_device_colormap(dev))
        return 0;
    if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2)))
        return 1;
    // When bit 0 of dev->flags is set, the cache is neither read nor written; each call rescales
    // and frees its scaled image after drawing.
    auto *cd = (dev->flags & 1) ? nullptr : static_cast<DidCellData *>(cache);
    const float corners[4] = {x1, y1, x2, y2};
    const int dw = DID_GetDeviceWidth(dev), dh = DID_GetDeviceHeight(dev);
    ImgImage *draw = nullptr;    // what goes to the device
    ImgImage *made = nullptr;    // a new scaled image (kept in the cache or freed)
    int px = 0, py = 0;
    // The cached image is reused only for the same source, device size and corners within 1e-6. A
    // null scaled image means the source was drawn unscaled.
    if (cd && cd->valid && cd->source == image && cd->device_size[0] == dw &&
        cd->device_size[1] == dh && close_to(cd->corners[0], x1) && close_to(cd->corners[1], y1) &&
        close_to(cd->corners[2], x2) && close_to(cd->corners[3], y2)) {
        draw = cd->scaled ? cd->scaled : image;
        px = cd->place[0];
        py = cd->place[1];
    } else {
        // Corners beyond the 32-bit range are far outside: clamp before truncating.
        auto to_int = [](float v) { return int(std::clamp(v, -1e9f, 1e9f)); };
        int ix1 = to_int(x1), iy1 = to_int(y1), ix2 = to_int(x2), iy2 = to_int(y2);
        // Corners given right to left or bottom to top mirror that axis. For example, x1 = 10 and
        // x2 = 3 give left = 3, w = 8 and mx set.
        const bool mx = ix2 < ix1, my = iy2 < iy1;
        const int left = std::min(ix1, ix2), top = std::min(iy1, iy2);
        const int w = std::abs(ix2 - ix1) + 1, h = std::abs(iy2 - iy1) + 1;
        // A destination wholly off the device leaves nothing to draw or cache.
        if (left + w <= 0 || left >= dw || top + h <= 0 || top >= dh)
            return 1;
        // vl..vr and vt..vb are the visible device pixels, both ends included.
        const int vl = std::max(left, 0), vr = std::min(left + w, dw) - 1;
        const int vt = std::max(top, 0), vb = std::min(top + h, dh) - 1;
        const int iw = int(IMG_GetWidth(image)), ih = int(IMG_GetHeight(image));
        // Same size and orientation: the image goes out unscaled at its top-left corner.
        if (w == iw && h == ih && !mx && !my) {
            draw = image;
            px = left;
            py = top;
        } else if (w <= iw && h <= ih) {
            // Reduction: the visible part goes through the image scaler, which
            // keeps thin lines of 1-bit drawings.
            Span sx = visible_span(left, w, mx, iw, vl, vr);
            Span sy = visible_span(top, h, my, ih, vt, vb);
            ImgImage *part = image, *cut = nullptr;
            // Cropping happens only when the visible columns or rows leave out part of the image.
            if (sx.c0 > 0 || sy.c0 > 0 || sx.c1 < iw || sy.c1 < ih) {
                cut = crop(image, sx.c0, sy.c0, sx.c1 - sx.c0, sy.c1 - sy.c0);
                if (!cut)
                    return 0;
                part = cut;
            }
            ImgOptions o = {};
            o.flags = IMG_OPT_SCALE_MODE;
            o.scale_mode = 1;   // nearest pixel, also when reducing
            // The factor maps the chosen columns onto their device span; for example, 12 columns
            // onto 6 pixels gives 0.5. Factors are negated on mirrored axes.
            float fx = float(sx.len) / float(sx.c1 - sx.c0);
            float fy = float(sy.len) / float(sy.c1 - sy.c0);
            unsigned rc = IMG_ScaleDispatch(part, mx ? -fx : fx, my ? -fy : fy, &o, &made);
            IMG_Free(cut);
            if (rc != IMG_OK || !made)
                return 0;
            draw = made;
            px = sx.pos;
            py = sy.pos;
        } else {
            // Enlargement: only the visible device pixels are made.
            made = sample(image, left, w, mx, vl, vr, top, h, my, vt, vb);
            if (!made)
                return 0;
            draw = made;
            px = vl;
            py = vt;
        }
        // The previous scaled image is freed and replaced, and made is cleared so it is not freed
        // below. When unscaled, made is null and the cache records that.
        if (cd) {
            IMG_Free(cd->scaled);
            std::memcpy(cd->corners, corners, sizeof(corners));
            cd->visible[0] = vl, cd->visible[1] = vt, cd->visible[2] = vr, cd->visible[3] = vb;
            cd->place[0] = px, cd->place[1] = py;
            cd->device_size[0] = dw, cd->device_size[1] = dh;
            cd->scaled = made;
            cd->source = image;
            cd->valid = 1;
            made = nullptr;   // the cache holds it now
        }
    }
    // Callers learn the device position of the drawn image's top-left corner.
    if (out_offset) {
        out_offset[0] = px;
        out_offset[1] = py;
    }
    uint32_t desc[16] = {};
    if (IMG_GetFormatType(draw) == IMG_FMT_1BIT) {
        // color keeps red in the low byte, so 0x0000FF gives red 255. Negative colours give black,
        // and override_mode replaces all three with dev->override_rgb.
        int32_t rgb[3] = {color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF};
        if (color < 0)
            rgb[0] = rgb[1] = rgb[2] = 0;
        if (dev->override_mode)
            std::memcpy(rgb, dev->override_rgb, sizeof(rgb));
        desc[0] = DIDW_DESC_FOREGROUND;
        uint8_t *b = reinterpret_cast<uint8_t *>(desc);
        b[60] = uint8_t(rgb[0]), b[61] = uint8_t(rgb[1]), b[62] = uint8_t(rgb[2]);
    }
    // The whole prepared image is drawn as a plain 1:1 copy at (px, py), never transparent.
    didw_draw_image(dev, draw, desc, 0, 0, int(IMG_GetWidth(draw)), int(IMG_GetHeight(draw)), px,
                    py, 0, 0, 0, 0);
    // Frees only a scaled image that the cache did not take.
    IMG_Free(made);
    return 1;
}

int didw_read_image(DidDevice *dev, const DidBox *box, intptr_t, int height, int width,
                    int depth, RasterImage **out, int *out_error)
{
    // Both outputs start as failure, so every early return leaves *out null and *out_error 1.
    if (out)
        *out = nullptr;
    if (out_error)
        *out_error = 1;
    DidwPrivate *p = didw_private(dev);
    if (!p || !out)
        return 0;
    // Without a box, the rectangle starts at the device origin with the given size.
    int left = 0, top = 0, w = width, h = height;
    if (box) {
        DidPoint a{box->xmin, box->ymin}, b{box->xmax, box->ymax};
        DID_WorldToDevice(dev, &a);
        DID_WorldToDevice(dev, &b);
        // The world box becomes rounded device corners. A nonzero width or height replaces the
        // box's extent, and values are clamped to ±1e6 before conversion to int.
        float ax = DID_Round(a.x), ay = DID_Round(a.y), bx = DID_Round(b.x), by = DID_Round(b.y);
        left = int(std::clamp(std::min(ax, bx), -1e6f, 1e6f));
        top = int(std::clamp(std::min(ay, by), -1e6f, 1e6f));
        w = width ? width : int(std::min(std::fabs(bx - ax), 1e6f)) + 1;
        h = height ? height : int(std::min(std::fabs(by - ay), 1e6f)) + 1;
        // A rectangle starting left of or above the device is cut there; for example, left = -3, w
        // = 10 becomes left = 0, w = 7.
        if (left < 0)
            w += left, left = 0;
        if (top < 0)
            h += top, top = 0;
    }
    const int kind = dev->drawable_kind;
    // Only these drawable kinds are read back; any other returns 0.
    const bool readable = kind == DID_DRAW_WINDOW || kind == DID_DRAW_OFFSCREEN ||
                          kind == DID_DRAW_PATTERN || kind == DID_DRAW_ALT_DC ||
                          kind == DID_DRAW_RAW_DC;
    if (!readable || !p->current_dc || w <= 0 || h <= 0 || w > 32767 || h > 32767)
        return 0;
    // The rectangle is copied into a 24-bit DIB section, whatever the device's depth.
    const size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
    // Header and pixels share one buffer, the packed DIB that RAS_CreateFromDib takes. Rows are 3
    // * w bytes rounded up to 4, so w = 5 gives 16.
    std::vector<uint8_t> dib(sizeof(BITMAPINFOHEADER) + stride * size_t(h), 0);
    auto *hdr = reinterpret_cast<BITMAPINFOHEADER *>(dib.data());
    hdr->biSize = sizeof(BITMAPINFOHEADER);
    hdr->biWidth = w;
    hdr->biHeight = -h;
    hdr->biPlanes = 1;
    hdr->biBitCount = 24;
    hdr->biCompression = BI_RGB;
    void *bits = nullptr;
    HDC mdc = CreateCompatibleDC(p->current_dc);
    // The DIB section gives GDI a 24-bit target, so BitBlt converts from whatever depth the device
    // has.
    HBITMAP section = mdc ? CreateDIBSection(mdc, reinterpret_cast<BITMAPINFO *>(hdr),
                                             DIB_RGB_COLORS, &bits, nullptr, 0)
                          : nullptr;
    bool copied = false;
    if (section && bits) {
        HGDIOBJ old = SelectObject(mdc, section);
        copied = BitBlt(mdc, 0, 0, w, h, p->current_dc, left, top, SRCCOPY) != 0;
        // GDI may batch drawing, so flushing makes the section's bits current before they are
        // copied.
        GdiFlush();
        if (copied)
            std::memcpy(dib.data() + sizeof(BITMAPINFOHEADER), bits, stride * size_t(h));
        SelectObject(mdc, old);
    }
    if (section)
        DeleteObject(section);
    if (mdc)
        DeleteDC(mdc);
    RasterImage *r = copied ? RAS_CreateFromDib(dib.data()) : nullptr;
    if (!r)
        return 0;
    // A requested depth other than 24 converts the raster; 0 or less keeps 24 bits.
    if (depth > 0 && depth != 24)
        RAS_ConvertDepth(r, depth, 0, nullptr);
    *out = r;
    if (out_error)
        *out_error = 0;
    return 1;
}
