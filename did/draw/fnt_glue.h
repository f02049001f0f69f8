// Glue between the glyph rasterizer and the drawing device: the text drawer
// sets the glue state for a text and registers one output kind; the
// rasterizer's output functions then place each glyph at the pen, which
// advances by the escapement the drawer hands over per character, and draw
// it through the device (outlines: polyline of device points; bitmaps:
// 16-bit disjoint segments). Coordinates from the rasterizer are 16.16.
// State is process-wide; one text is rendered at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "did_types.h"

struct DidDevice;

constexpr int FNT_GLUE_MAX_POINTS = 2048;   // outline points and bitmap runs a glyph

// Set by the text drawer before each text.
struct FntGlueState {
    DidDevice   *device;       // borrowed
    float        x, y;         // text origin, world units
    DidMatrix    matrix;       // text space to device space
    float        spacing_x;    // kept for the text drawer
    float        spacing_y;
    const float *escapement;   // borrowed: the current character's escapement, 16.16
};

// Stores the state, clears the outline pen and marks the next outline first.
void FNT_GlueSetState(const FntGlueState *state);
void FNT_GlueGetState(FntGlueState *out);
void FNT_GlueRegisterOutline();   // outline output (glyph output mode 2)
void FNT_GlueRegisterBitmap();    // bitmap output (modes 0 and 5); clears the bitmap pen

// A word kept for the text drawer, and the scale it stores for its measurers.
void  FNT_GlueSetWord(intptr_t word);
intptr_t FNT_GlueGetWord();
void  FNT_GlueSetScale(float scale);
float FNT_GlueGetScale();

// Device points (x, y pairs) of the last glyph outline, pen offset included.
const DidIntPoint *FNT_GlueOutlinePoints(int *count);

// Data callbacks of the rasterizer.
// Address of offset within the loaded font buffer of size bytes; offsets
// below 13 are taken from the loaded collection member's table directory.
// Null when the result would lie outside the buffer.
const unsigned char *FNT_GlueFontData(const unsigned char *buffer, size_t size, uint32_t offset);

struct FntChunk {
    const unsigned char *address;
    size_t               size;
};
// Character data of fonts read from a file: the file and a buffer of
// capacity bytes; the reader copies size bytes at file offset into the
// buffer at buffer_offset and hands out that chunk. 1 on success; on a
// failure the message is printed, the file closed and 0 returned.
int  FNT_GlueOpenCharData(const char *path, size_t capacity);
int  FNT_GlueReadCharData(long offset, size_t size, size_t buffer_offset, FntChunk *out);
void FNT_GlueCloseCharData();
// Type 1 fonts are not read in pieces here: reports and answers 0.
int  FNT_GlueType1Bytes();
// Reads the whole of file into a new buffer of size bytes (*out, owned by
// the caller). False with a message on the standard error stream.
bool FNT_GlueReadFontBuffer(unsigned char **out, size_t size, FILE *file);
