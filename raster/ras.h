// The raster image wrapper: RasterImage objects over the images of the raster
// file library (rlb.h), file detection and loading (with the X bitmap, Sun icon
// and EPS preview paths of its own), conversion to and from ImgImage, depth
// changes, rotation, resizing, saving and drawing.
//
// Return convention: the RAS_ operations answer 1 or 0 (null for objects);
// detection answers a code (0 or more) or -1; loading a handle or -1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "img.h"

// One reference-counted image of the library.
struct RasterImage {
    int32_t status;       // result of the call that made the image: handle or negative
    int32_t handle;       // library handle; -1 without an image
    uint32_t row_trim;    // bytes dropped from each DIB row when copied into 16-bit aligned rows
    uint32_t refs;        // further holders; 0 when made
};

// Kinds of raster file (the model's format flags) that the wrapper reads itself.
enum {
    RAS_KIND_TIF          = 0x4,
    RAS_KIND_GIF          = 0x8,
    RAS_KIND_BMP          = 0x40,
    RAS_KIND_EPS          = 0x100,
    RAS_KIND_JPG          = 0x1000,
    RAS_KIND_XBITMAP      = 0x400000,
    RAS_KIND_SUN_ICON     = 0x800000,
    RAS_KIND_PNG          = 0x1000000,
    RAS_KIND_WRAPPED_EPS  = 0x2000000,
    RAS_KIND_EPS_ALT      = 0x8000000,
    RAS_KIND_SAVE_ALT     = 0x40000000,
};

// Detection codes of the wrapper's own tests.
enum { RAS_DETECT_TIFF = 0, RAS_DETECT_XBITMAP = 20, RAS_DETECT_SUN_ICON = 66,
       RAS_DETECT_WRAPPED_EPS = 67, RAS_DETECT_DOS_EPS = 68 };

// Compression codes reported by loading.
enum { RAS_COMP_RLE = 0, RAS_COMP_NONE = 1, RAS_COMP_CCITT4 = 4, RAS_COMP_LZW = 9,
       RAS_COMP_JPEG = 10, RAS_COMP_PNG = 11 };

int  RAS_DetectFileType(const char *path);
// X bitmaps and Sun icons come back through out with the result -1.
int  RAS_LoadFile(const char *path, int kind, ImgImage **out, int *compression, int *transparent);
void RAS_GetHandleInfo(int handle, int *height, int *width, int *bits, int *xres, int *yres);

RasterImage *RAS_CreateFromDib(const uint8_t *dib);
RasterImage *RAS_CreateFromHandle(int handle, int unused);
// flip 0: the image's first row is the picture's top row; 1: its bottom row.
RasterImage *RAS_CreateFromImage(ImgImage *img, int flip);
RasterImage *RAS_Duplicate(RasterImage *image);
int  RAS_Release(RasterImage *image);

// The image's DIB (null without one); depth code is the ImgFormatType of its bits.
uint8_t *RAS_GetInfo(RasterImage *image, int *height, int *width, int *bits, int *depth_code,
                     int *xres, int *yres);
int  RAS_GetColormap(RasterImage *image, ImgColormap **out);
int  RAS_ConvertDepth(RasterImage *image, int bits, int mode, const ImgColormap *colormap);
int  RAS_Rotate(RasterImage *image, int angle);   // 1/100 degree
int  RAS_Resize(RasterImage *image, int width, int height, int mode);
int  RAS_Save(RasterImage *image, const char *path, int format, int resolution);
// Draws the source rectangle between corners a and b (image pixels) into the
// device rectangle; a negative height draws upside down. transparent: the
// palette index left undrawn, or the colour 0xRRGGBB of a 24-bit image. Always 1.
int  RAS_Draw(RasterImage *image, intptr_t dc, float ax, float ay, float bx, float by, int x,
              int y, int width, int height, const int *transparent);
ImgImage *RAS_ToImage(RasterImage *image);
ImgImage *RAS_ToSharedImage(RasterImage *image);
void RAS_RestoreSharedImage(RasterImage *image, ImgImage *img);

int  RAS_SetAliasMode(int mode);      // 0 accepted, -1 not
int  RAS_SetAliasQuality(int quality);
int  RAS_SetDitherMode(int mode);

// savewindow compression index: 0 none, 2 lzw, 7 g4, 8 packbits, 9 jpeg, 10 huffman, 11 png.
int  RAS_SaveFormatCode(int kind, int compression_index, int *code);
int  RAS_FormatAcceptsDepth(int code, int bits);
void RAS_Nop(RasterImage *image, int a, int b);
void RAS_SetFlag(RasterImage *image, int word);

// Byte size of a DIB's rows: -1 for another depth or an empty size.
int64_t RAS_DibImageSize(int bits, int width, int height, int *padding);
