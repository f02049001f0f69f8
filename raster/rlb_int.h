// Records and helpers shared by the raster file library's own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rlb.h"

enum { RLB_HEADER = 40, RLB_MAX_SIDE = 100000 };
constexpr size_t RLB_MAX_PIXEL_BYTES = size_t(1) << 29;   // pixels of one image

struct RlbImage {
    uint8_t *dib;                 // owned packed DIB, normalised (see rlb.h)
    int disp_x, disp_y, disp_w, disp_h;   // display rectangle, top-left origin
    int transparent;              // palette index drawn as transparent, or -1
    bool adjusted;                // RLB_Adjust1Bit applied and not undone
    bool adjust_inverted;         // that application inverted the bits
};

// A view of a normalised DIB.
struct Dib {
    int width, height, bits;
    size_t stride;                // bytes per stored row
    uint8_t *palette;             // RGBQUAD entries (1 << bits of them for 1 and 8 bits), or null
    uint8_t *pixels;              // bottom row first

    uint8_t *row(int y) const { return pixels + size_t(height - 1 - y) * stride; }   // y from the top
    int entries() const { return bits <= 8 ? 1 << bits : 0; }
};

inline uint32_t rlb_get32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline uint16_t rlb_get16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
inline void rlb_put32(uint8_t *p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24); }
inline void rlb_put16(uint8_t *p, unsigned v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }

inline size_t rlb_stride(int width, int bits) { return (size_t(width) * size_t(bits) + 31) / 32 * 4; }
// Grey value of a colour.
inline int rlb_grey(int r, int g, int b) { return (299 * r + 587 * g + 114 * b) / 1000; }

// A new zeroed DIB (dpi 0); null when the size is refused or memory is short.
uint8_t *rlb_new_dib(int width, int height, int bits, int *error);
Dib      rlb_view(uint8_t *dib);
void     rlb_set_dpi(uint8_t *dib, int xdpi, int ydpi);
// Fills the palette with a grey ramp of its entries.
void     rlb_grey_palette(Dib &d);
// True when the 8-bit palette is the grey ramp.
bool     rlb_is_grey_ramp(const Dib &d);
// The colour of pixel x of a stored row as red, green, blue, alpha.
void     rlb_pixel_rgba(const Dib &d, const uint8_t *row, int x, uint8_t rgba[4]);

// Makes a handle for a DIB (taken over); negative when the table is full.
int      rlb_adopt(uint8_t *dib, int transparent);
RlbImage *rlb_image(int handle);
// Replaces an image's DIB (the old one freed); the display rectangle becomes the whole image.
void     rlb_replace(RlbImage *img, uint8_t *dib);
// A converted copy of a DIB at the given depth (1, 8, 24 or 32); null and *error on failure.
uint8_t *rlb_convert_copy(const uint8_t *dib, int bits, int method, int *error);

// Readers of memory images: a new DIB, or null and *error. *transparent takes
// a palette index or stays -1.
uint8_t *rlb_read_tiff(const uint8_t *data, size_t size, int *error, int *transparent);
uint8_t *rlb_read_png(const uint8_t *data, size_t size, int *error, int *transparent);
uint8_t *rlb_read_jpeg(const uint8_t *data, size_t size, int *error, int *transparent);
uint8_t *rlb_read_gif(const uint8_t *data, size_t size, int *error, int *transparent);
uint8_t *rlb_read_bmp(const uint8_t *data, size_t size, int *error, int *transparent);
uint8_t *rlb_read_pcx(const uint8_t *data, size_t size, int *error, int *transparent);
uint8_t *rlb_read_tga(const uint8_t *data, size_t size, int *error, int *transparent);
// The TIFF compression's format code; negative when the data are no TIFF.
int      rlb_tiff_code(const uint8_t *data, size_t size);
bool     rlb_is_tga(const uint8_t *data, size_t size);

// Writers: 0 or a negative code.
int rlb_write_tiff(const uint8_t *dib, const char *path, int format, int transparent);
int rlb_write_png(const uint8_t *dib, const char *path, int transparent);
int rlb_write_jpeg(const uint8_t *dib, const char *path);
int rlb_write_gif(const uint8_t *dib, const char *path, int transparent);
int rlb_write_bmp(const uint8_t *dib, const char *path, bool rle);
