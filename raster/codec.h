// Codecs of compressed raster tiles: LZW, ITU-T fax (T.4 / T.6) and JPEG held
// in memory. Each coder keeps at most three contexts, addressed by handles 0..2;
// nothing here is re-entrant (one user-interface thread).
//
// Return convention: the LZW and fax coders answer byte counts or -1; the JPEG
// compressor a byte count or -1, the decompressor 1 or 0. Every decoder takes
// the length of its input and never reads past it.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- LZW ----

enum {
    LZW_ENCODE      = 0x1,   // else decode
    LZW_WHOLE       = 0x2,   // every call is one complete stream
    LZW_LSB_FIRST   = 0x4,   // GIF packing and width growth (else TIFF: MSB first, early growth)
};

int  LZW_Open(int flags, int code_size, int max_width);   // max_width must be 12
void LZW_Close(int handle);
// Codes count symbols into output, which must hold (count + 2) * 12 / 8 + 2 bytes.
// Answers the bytes written; an incomplete last byte is counted (and the stream
// ended) only with LZW_WHOLE or final, else it is carried to output[0] of the next call.
int  LZW_Encode(int handle, uint8_t *output, const uint8_t *input, int count, int unused,
                int final);
// Decodes from input (size bytes) until room symbols are written, EOI is read or
// the input ends; answers the input bytes consumed, -1 for a corrupt stream (with
// LZW_WHOLE, a stream that ends before EOI with room left is corrupt too).
int  LZW_Decode(int handle, uint8_t *output, const uint8_t *input, size_t size, int room);
void ReverseBitsInBuffer(uint8_t *buffer, size_t count);

// ---- fax ----

enum {
    CCITT_MH     = 0,   // modified Huffman rows, each from a byte boundary, no EOL
    CCITT_G3_1D  = 1,   // T.4 one-dimensional with EOL codes
    CCITT_G4     = 2,   // T.6
    CCITT_G3_2D  = 3,   // T.4 two-dimensional: EOL and tag bit before each row
};

int  CCITT_Open(int mode, int width);
void CCITT_Close(int handle);
// Rows are (width + 7) / 8 bytes, first pixel in the top bit, 1 white, 0 black.
// Decodes rows rows from stream (size bytes); answers the bytes consumed (the byte
// holding the next unread bit not counted: the next call starts there), or -1 for
// an invalid code or a stream that ends inside a row.
int  CCITT_DecodeRows(int handle, int rows, uint8_t *pixels, const uint8_t *stream, size_t size);
// Appends the T.6 code of one row to output and answers the complete bytes
// written (the partial last byte is written again at output[0] of the next call);
// row null ends the block. output must hold 2 * width + 16 bytes. -1 for a handle
// without context or a one-dimensional mode.
int  CCITT_EncodeRows(int handle, uint8_t *output, const uint8_t *row);

// ---- JPEG in memory ----

void JPG_SetQuality(int quality);   // clamped to 0..100; 75 at start
int  JPG_GetQuality();
// components bytes per pixel (3 RGB, else grey), rows packed, top row first.
// Answers the bytes of the complete stream, or -1 (also when it does not fit).
int  JPG_CompressToMemory(const uint8_t *pixels, int width, int height, int components,
                          uint8_t *buffer, size_t capacity);
// Decodes into pixels (capacity bytes; rows of width x components packed); 0 when
// the stream is damaged or its image does not fit the buffer.
int  JPG_DecompressFromMemory(const uint8_t *data, size_t size, uint8_t *pixels,
                              size_t capacity);
// Size of the stream's image without decoding it; 1, or 0 for a damaged header.
int  JPG_ReadHeader(const uint8_t *data, size_t size, int *width, int *height, int *components);
