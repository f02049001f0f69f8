// Raster images on GDI device contexts. Opaque images go through one
// StretchDIBits; a transparent palette index (or colour, of 24-bit images)
// goes through a mask: the mask (transparent pixels white) is ANDed onto the
// device, then the image with those pixels made black is ORed on. The stretch mode of opaque images follows the
// image alias mode: none COLORONCOLOR, black BLACKONWHITE (thin dark lines
// survive reduction), grey HALFTONE.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ras_gdi.h"
#include "rlb.h"

namespace {

int device_bits(intptr_t dc)
{
    HDC h = reinterpret_cast<HDC>(dc);
    return GetDeviceCaps(h, BITSPIXEL) * GetDeviceCaps(h, PLANES);
}

int is_raster_printer(intptr_t dc)
{
    return GetDeviceCaps(reinterpret_cast<HDC>(dc), TECHNOLOGY) == DT_RASPRINTER;
}

uint32_t get32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The palette index of pixel x of a stored row of 1 or 8 bits.
int index_at(const uint8_t *row, int bits, int x)
{
    return bits == 1 ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x];
}

int stretch(HDC dc, int x, int y, int w, int h, const BITMAPINFO *info, const void *pixels, int sx,
            int sy, int sw, int sh, DWORD rop)
{
    // Rows are stored bottom-up: the source rectangle's y counts from the bottom.
    int ysrc = info->bmiHeader.biHeight - sy - sh;
    return StretchDIBits(dc, x, y, w, h, sx, ysrc, sw, sh, pixels, info, DIB_RGB_COLORS, rop) != 0;
}

int stretch_dib(intptr_t handle, int x, int y, int w, int h, const uint8_t *dib, int sx, int sy,
                int sw, int sh, int transparent)
{
    HDC dc = reinterpret_cast<HDC>(handle);
    const int width = int(get32(dib + 4)), height = int(get32(dib + 8)), bits = dib[14];
    const size_t palette = bits <= 8 ? size_t(4) << bits : 0;
    const uint8_t *pixels = dib + 40 + palette;
    // A mask and its image must pick the same source pixels: no blending there.
    const bool keyed = transparent >= 0 && (bits <= 8 || bits == 24);
    static const int modes[3] = {COLORONCOLOR, BLACKONWHITE, HALFTONE};
    int alias = keyed ? 0 : RLB_GetAliasMode();
    int old_mode = SetStretchBltMode(dc, modes[alias >= 0 && alias <= 2 ? alias : 0]);
    POINT old_origin;
    SetBrushOrgEx(dc, 0, 0, &old_origin);   // HALFTONE wants the brush origin set again
    int ok;
    if (!keyed) {
        ok = stretch(dc, x, y, w, h, reinterpret_cast<const BITMAPINFO *>(dib), pixels, sx, sy, sw, sh,
                     SRCCOPY);
    } else {
        // The mask: 1 (white) where the pixel is transparent.
        const size_t mstride = size_t(width + 31) / 32 * 4, stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
        std::vector<uint8_t> mask(40 + 8 + mstride * size_t(height), 0);
        std::memcpy(mask.data(), dib, 40);
        mask[14] = 1;
        std::memset(&mask[32], 0, 8);   // colour counts
        mask[40 + 4] = mask[40 + 5] = mask[40 + 6] = 0xFF;
        uint8_t *mpx = &mask[48];
        // Direct colour: a copy of the pixels with the transparent ones black.
        std::vector<uint8_t> cleared;
        if (bits == 24)
            cleared.assign(pixels, pixels + stride * size_t(height));
        for (int r = 0; r < height; r++) {
            const uint8_t *row = pixels + size_t(r) * stride;
            uint8_t *m = mpx + size_t(r) * mstride;
            for (int c = 0; c < width; c++) {
                if (bits == 24) {
                    const uint8_t *p = row + 3 * size_t(c);
                    if ((p[2] << 16 | p[1] << 8 | p[0]) != transparent)
                        continue;
                    std::memset(&cleared[size_t(r) * stride + 3 * size_t(c)], 0, 3);
                } else if (index_at(row, bits, c) != transparent) {
                    continue;
                }
                m[c >> 3] |= uint8_t(0x80 >> (c & 7));
            }
        }
        // The image's header and palette with the transparent entry black.
        std::vector<uint8_t> head(dib, dib + 40 + palette);
        if (bits <= 8)
            std::memset(&head[40 + 4 * size_t(transparent)], 0, 4);
        ok = stretch(dc, x, y, w, h, reinterpret_cast<const BITMAPINFO *>(mask.data()), mpx, sx, sy, sw, sh,
                     SRCAND) &&
             stretch(dc, x, y, w, h, reinterpret_cast<const BITMAPINFO *>(head.data()),
                     bits == 24 ? cleared.data() : pixels, sx, sy, sw, sh, SRCPAINT);
    }
    SetBrushOrgEx(dc, old_origin.x, old_origin.y, nullptr);
    SetStretchBltMode(dc, old_mode);
    return ok;
}

const RlbDrawHooks gdi_hooks = {
    .device_bits = device_bits,
    .is_raster_printer = is_raster_printer,
    .stretch_dib = stretch_dib,
};

} // namespace

void RAS_InstallGdiDrawing()
{
    RLB_SetDrawHooks(&gdi_hooks);
}
