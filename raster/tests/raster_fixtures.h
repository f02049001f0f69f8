// Fixtures of the raster tests: small images made at test time, and TIFF files
// written and read through libtiff so that our codecs meet another writer.
#pragma once

#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// A path in the test's temporary folder, removed when the fixture goes.
struct TempPath {
    std::string path;
    explicit TempPath(const std::string &name)
        : path(::testing::TempDir() + "vt_raster_" + std::to_string(getpid()) + "_" + name)
    {
    }
    ~TempPath() { std::remove(path.c_str()); }
    const char *c_str() const { return path.c_str(); }
};

// A 1-bit drawing-like picture: rows packed, 1 white, 0 black (lines, boxes, noise).
inline std::vector<uint8_t> fax_picture(int width, int height, unsigned seed)
{
    size_t rb = size_t(width + 7) / 8;
    std::vector<uint8_t> px(rb * size_t(height), 0xFF);
    std::mt19937 rng(seed);
    auto clear = [&](int x, int y) {
        if (x >= 0 && x < width && y >= 0 && y < height)
            px[size_t(y) * rb + size_t(x) / 8] &= uint8_t(~(0x80 >> (x % 8)));
    };
    for (int i = 0; i < 12; i++) {   // boxes and lines
        int x0 = int(rng() % unsigned(width)), y0 = int(rng() % unsigned(height));
        int w = int(rng() % unsigned(width / 2 + 1)), h = int(rng() % unsigned(height / 2 + 1));
        for (int x = x0; x < x0 + w; x++) {
            clear(x, y0);
            clear(x, y0 + h);
        }
        for (int y = y0; y < y0 + h; y++) {
            clear(x0, y);
            clear(x0 + w, y);
        }
    }
    for (int i = 0; i < width * height / 50; i++)   // specks
        clear(int(rng() % unsigned(width)), int(rng() % unsigned(height)));
    // Pad bits stay 0, as the decoder writes them.
    if (width % 8)
        for (int y = 0; y < height; y++)
            px[size_t(y) * rb + rb - 1] &= uint8_t(0xFF00 >> (width % 8));
    return px;
}

// A TIFF opened for writing one strip of the whole image.
inline TIFF *tiff_open_strip(const char *path, int width, int height, int bits, int samples,
                             uint16_t compression)
{
    TIFF *t = TIFFOpen(path, "w");
    if (!t)
        return nullptr;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                 samples == 3 ? PHOTOMETRIC_RGB : bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    return t;
}

// Writes one strip with libtiff's own encoder; compression a COMPRESSION_ value.
// One-bit data are written min-is-white (libtiff's fax bit sense: 1 black).
inline bool tiff_write_strip(const char *path, int width, int height, int bits, int samples,
                             uint16_t compression, const std::vector<uint8_t> &data,
                             uint32_t group3_options = 0)
{
    TIFF *t = tiff_open_strip(path, width, height, bits, samples, compression);
    if (!t)
        return false;
    if (compression == COMPRESSION_CCITTFAX3)
        TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, group3_options);
    bool ok = TIFFWriteEncodedStrip(t, 0, const_cast<uint8_t *>(data.data()), tmsize_t(data.size())) >= 0;
    TIFFClose(t);
    return ok;
}

// The first strip's bytes as stored (still compressed).
inline std::vector<uint8_t> tiff_raw_strip(const char *path)
{
    std::vector<uint8_t> raw;
    TIFF *t = TIFFOpen(path, "r");
    if (!t)
        return raw;
    uint64_t *counts = nullptr;
    if (TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts) && counts) {
        raw.resize(size_t(counts[0]));
        if (TIFFReadRawStrip(t, 0, raw.data(), tmsize_t(raw.size())) < 0)
            raw.clear();
    }
    TIFFClose(t);
    return raw;
}

// Writes already-compressed strip bytes under the given compression tag.
inline bool tiff_write_raw_strip(const char *path, int width, int height, int bits, uint16_t compression,
                                 const std::vector<uint8_t> &raw)
{
    TIFF *t = tiff_open_strip(path, width, height, bits, 1, compression);
    if (!t)
        return false;
    bool ok = TIFFWriteRawStrip(t, 0, const_cast<uint8_t *>(raw.data()), tmsize_t(raw.size())) >= 0;
    TIFFClose(t);
    return ok;
}

// The first strip decoded by libtiff.
inline std::vector<uint8_t> tiff_decoded_strip(const char *path)
{
    std::vector<uint8_t> px;
    TIFF *t = TIFFOpen(path, "r");
    if (!t)
        return px;
    px.resize(size_t(TIFFStripSize(t)));
    if (TIFFReadEncodedStrip(t, 0, px.data(), tmsize_t(px.size())) < 0)
        px.clear();
    TIFFClose(t);
    return px;
}

inline std::vector<uint8_t> inverted(std::vector<uint8_t> v)
{
    for (uint8_t &b : v)
        b = uint8_t(~b);
    return v;
}

// The bits of bytes as a string of '0' and '1', most significant first.
inline std::string bit_string(const uint8_t *p, size_t bits)
{
    std::string s;
    for (size_t i = 0; i < bits; i++)
        s += (p[i / 8] & (0x80 >> (i % 8))) ? '1' : '0';
    return s;
}
