// Glyph rasterizer over FreeType: one process-wide instance holding the
// loaded TrueType font, the glyph matrix and the registered output
// functions. Given a character it hands the glyph to those functions as an
// outline flattened to line segments or as runs of set bitmap pixels.
// Units: glyph matrix, coordinates, widths and boxes are 16.16 fixed point;
// widths are fractions of the em, coordinates and boxes are output units
// (the em mapped through the glyph matrix). Bitmap y grows downward from the
// bitmap's top row; outline and box y follow the matrix.
// Operations answer 1 for success and 0 for failure.
#pragma once

#include <cstddef>
#include <cstdint>

// Glyph matrix: x' = xx X + xy Y + dx, y' = yx X + yy Y + dy, with (X, Y) in
// ems, y up. 16.16 fixed point.
struct FntSpecs {
    int32_t xx, xy, dx, yx, yy, dy;
    int     outline;   // 1: outline output, 0: bitmap output
};

struct FntBox {
    int32_t xmin, xmax, ymin, ymax;   // 16.16 output units
};

// Outline output, called in this order for each glyph: open_outline,
// start_new_char (not called), per contour start_contour then line_to for
// each further point and close_contour, then close_outline.
struct FntOutlineFuncs {
    void (*open_outline)(int32_t set_width_x, int32_t set_width_y,
                         int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax);
    void (*start_new_char)();
    void (*start_contour)(int32_t x, int32_t y, int outside);   // 16.16
    void (*curve_to)(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
    void (*line_to)(int32_t x, int32_t y);                       // 16.16
    void (*close_contour)();
    int  (*close_outline)();
};

// Bitmap output: open_bitmap, set_bitmap_bits for each run of set pixels
// (x2 exclusive), close_bitmap. Positions are 16.16: the bitmap's left edge
// and its bottom edge (y up) relative to the glyph origin.
struct FntBitmapFuncs {
    void (*open_bitmap)(int32_t set_width_x, int32_t set_width_y,
                        int32_t xorg, int32_t yorg, int16_t width, int16_t height);
    void (*set_bitmap_bits)(int16_t y, int16_t x1, int16_t x2);
    void (*open_other)();   // never called by this rasterizer
    int  (*close_bitmap)();
};

// Font kinds: which character map of the font the codes go through.
enum FntFontKind { FNT_KIND_SYMBOL = 0, FNT_KIND_UNICODE = 1, FNT_KIND_ROMAN = 2 };

int  FNT_RasterReset(int protocol, int font_type);
// Loads the TrueType font in buf (borrowed; must outlive the font) under a
// kind; the collection member is FNT_LoadedCollectionIndex(). Non-zero on
// success. A font without the kind's character map is refused.
int  FNT_RasterLoadTrueType(const unsigned char *buf, size_t size, int kind);
void FNT_RasterReleaseTrueType();
void FNT_RasterShutdown();                 // also releases the font

int  FNT_RasterSetSpecs(const FntSpecs *specs);
void FNT_RasterSetOutlineOutput(const FntOutlineFuncs *funcs);   // borrowed
void FNT_RasterSetBitmapOutput(const FntBitmapFuncs *funcs);     // borrowed
// Runs the output functions of the current mode for one glyph.
int  FNT_RasterMakeChar(unsigned code);
// Advance width in 16.16 ems.
int  FNT_RasterCharWidth(unsigned code, int32_t *width);
// Box of the glyph's outline through the glyph matrix.
int  FNT_RasterCharBox(unsigned code, FntBox *box);
