// The raster file library under the image wrapper: images addressed by small
// integer handles, each held as one packed device-independent bitmap (40-byte
// header, full palette for 1 and 8 bits, rows padded to 4 bytes, bottom row
// first, no compression). Depths are 1, 8, 16 (5-5-5), 24 (blue, green, red)
// and 32 (blue, green, red, alpha). The header's resolution words hold dots per
// inch. Readers: TIFF, BMP, PNG, JPEG, GIF, PCX, TGA; writers: TIFF, BMP, PNG,
// JPEG, GIF.
//
// Return convention: handles are 0 or more; operations answer 0 or a negative
// RLB_E_ code; detection answers a format code or a negative code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum RlbError {
    RLB_E_OPEN        = -1,   // the file cannot be opened or read
    RLB_E_FORMAT      = -2,   // no reader knows the data
    RLB_E_DAMAGED     = -3,   // the data are damaged or truncated
    RLB_E_UNSUPPORTED = -4,   // a variant of the format this library does not read or write
    RLB_E_TOO_LARGE   = -5,   // the image exceeds the size limits
    RLB_E_NO_MEMORY   = -6,
    RLB_E_HANDLE      = -7,   // no image with that handle
    RLB_E_ARGUMENT    = -8,
    RLB_E_WRITE       = -9,   // the file cannot be written
};

// Format codes of detection and saving.
enum RlbFormat {
    RLB_TIFF        = 0,    // uncompressed
    RLB_BMP         = 1,
    RLB_PCX         = 2,
    RLB_TGA         = 3,
    RLB_GIF         = 4,
    RLB_TIFF_RLE    = 7,    // modified Huffman
    RLB_TIFF_OTHER  = 8,    // read only: any further TIFF compression
    RLB_TIFF_LZW    = 9,
    RLB_TIFF_G4     = 10,
    RLB_BMP_RLE     = 12,
    RLB_JPEG        = 13,
    RLB_TIFF_PACK   = 16,   // PackBits
    RLB_TGA_RLE     = 32,
    RLB_TIFF_JPEG   = 40,
    RLB_PNG         = 43,
    RLB_TIFF_G3     = 51,
};

// Text of an error code, for the messages of callers.
const char *RLB_ErrorText(int code);

int  RLB_Detect(const char *path);                        // format code or negative
int  RLB_DetectMemory(const uint8_t *data, size_t size);
int  RLB_Load(const char *path);                          // handle or negative
int  RLB_LoadAt(FILE *file, long offset);                 // the image from offset to the end
int  RLB_LoadMemory(const uint8_t *data, size_t size);
int  RLB_CreateFromDib(const uint8_t *dib);               // copies a packed DIB
void RLB_Free(int handle);
void RLB_FreeAll();
// The image's own DIB, which the caller may read and patch in place (sizes and
// palette excepted); null for a bad handle.
uint8_t *RLB_GetDib(int handle, int *width, int *height, int *bits);
size_t   RLB_DibBytes(const uint8_t *dib);                // 0 for a header that is not valid

int  RLB_Save(int handle, const char *path, int format);

int  RLB_GetDisplayRect(int handle, int *x, int *y, int *width, int *height);
int  RLB_SetDisplayRect(int handle, int x, int y, int width, int height);

int  RLB_Rotate(int handle, int angle);                   // 1/100 degree, counter-clockwise; multiples of 90
int  RLB_Flip(int handle);                                // top to bottom
int  RLB_Adjust1Bit(int handle);                          // set bits foreground; again to undo
int  RLB_Resize(int handle, int width, int height);       // nearest pixel
int  RLB_ResizeSmooth(int handle, int width, int height); // area average for 24 and 32 bits
int  RLB_To1Bit(int handle, int method);                  // RLB_DITHER_*
int  RLB_To8Bit(int handle, int method);
int  RLB_ToPalette(int handle, const uint8_t *rgbquads, int count);   // null: exact or cube
int  RLB_Promote8(int handle);
int  RLB_Promote24(int handle);

enum { RLB_DITHER_NONE = 0, RLB_DITHER_ORDERED = 1, RLB_DITHER_DIFFUSION = 2 };

int  RLB_SetDitherMode(int mode);       // 0..2
int  RLB_SetAliasMode(int mode);        // 0 none, 1 black, 2 grey
int  RLB_SetAliasQuality(int quality);  // 0..100
int  RLB_GetDitherMode();
int  RLB_GetAliasMode();

int  RLB_SetTransparentIndex(int handle, int index);
int  RLB_TransparentValue(int handle);   // index, or -1 for none

// Drawing goes through the platform's hooks; without them nothing is drawn.
struct RlbDrawHooks {
    int (*device_bits)(intptr_t dc);        // bits per pixel of the device
    int (*is_raster_printer)(intptr_t dc);
    // Draws the DIB's rectangle (sx, sy, sw, sh; top-left origin) into the device
    // rectangle; transparent -1 or what is left undrawn: the palette index, or
    // the colour 0xRRGGBB of a 24-bit DIB.
    int (*stretch_dib)(intptr_t dc, int x, int y, int width, int height, const uint8_t *dib,
                       int sx, int sy, int sw, int sh, int transparent);
};
void RLB_SetDrawHooks(const RlbDrawHooks *hooks);   // borrowed; null removes them
const RlbDrawHooks *RLB_GetDrawHooks();
int  RLB_Draw(int handle, intptr_t dc, int x, int y, int width, int height, int transparent);
