// The raster file library's readers and writers over Debian's codec libraries:
// TIFF (libtiff), PNG (libpng), JPEG (libjpeg, through the in-memory codec) and
// GIF (giflib). Readers work on the file's bytes in memory; every size comes
// from the file and is checked against the library's limits before use.
#include <csetjmp>
#include <cstdlib>
#include <vector>

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include "codec.h"
#include "rlb_int.h"

namespace {

// ---- TIFF over memory ----

struct MemFile {
    // Borrowed bytes that libtiff reads from; they must stay alive until the TIFF handle built
    // over this MemFile is closed.
    const uint8_t *data;
    // pos is the read position. A seek may move it past size, and reads from there return no
    // bytes.
    size_t size, pos;
};

// Copies up to n bytes from pos and advances pos by the count copied. A negative request, or a
// position at or past the end, yields 0, so libtiff sees a short read at the end of the data.
tmsize_t mem_read(thandle_t h, void *buf, tmsize_t n)
{
    auto *m = static_cast<MemFile *>(h);
    if (n < 0)
        return 0;
    size_t k = m->pos < m->size ? std::min(size_t(n), m->size - m->pos) : 0;
    std::memcpy(buf, m->data + m->pos, k);
    m->pos += k;
    return tmsize_t(k);
}
// Handles are only opened for reading, so writes report 0 bytes.
tmsize_t mem_write(thandle_t, void *, tmsize_t) { return 0; }
// Seeks from the start, the current position or the end. The offset is added as an unsigned 64-bit
// value. A target more than 4 GiB past the end is refused with toff_t(-1), libtiff's failure
// value. Any nearer target is accepted, even past the data, where mem_read then returns nothing.
toff_t mem_seek(thandle_t h, toff_t off, int whence)
{
    auto *m = static_cast<MemFile *>(h);
    uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    uint64_t to = base + off;
    if (to > m->size + (uint64_t(1) << 32))
        return toff_t(-1);
    m->pos = size_t(to);
    return to;
}
// Closing frees nothing: the MemFile lives in the caller's frame and the bytes belong to the
// caller.
int mem_close(thandle_t) { return 0; }
toff_t mem_size(thandle_t h) { return static_cast<MemFile *>(h)->size; }
// Returning 0 tells libtiff that no mapping is available, so every byte comes through mem_read.
int mem_map(thandle_t, void **, toff_t *) { return 0; }
void mem_unmap(thandle_t, void *, toff_t) {}

// Opens the bytes for reading. The 'm' in the mode turns off libtiff's own memory mapping, in line
// with mem_map. Returns null when libtiff rejects the header.
TIFF *open_tiff(MemFile *m)
{
    // Damaged files are reported through our codes; libtiff's own lines stay quiet.
    TIFFSetErrorHandler(nullptr);
    // Both handlers are process-wide in libtiff, so they stay silenced for every later libtiff
    // call, the writer's included.
    TIFFSetWarningHandler(nullptr);
    return TIFFClientOpen("memory", "rm", m, mem_read, mem_write, mem_seek, mem_close, mem_size,
                          mem_map, mem_unmap);
}

// Resolution in dots per inch for the X or Y tag, rounded to nearest. It is 0 when the tag is
// missing, not positive, NaN or above a million. Centimetre units are scaled by 2.54: 118.11 per
// cm gives 118.11*2.54+0.5 = 300.5, truncated to 300. Any unit other than centimetres, none
// included, is taken as inches.
int tiff_dpi(TIFF *t, ttag_t tag)
{
    float v = 0;
    uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(t, tag, &v) || !(v > 0) || v > 1e6f)
        return 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    return int(unit == RESUNIT_CENTIMETER ? v * 2.54f + 0.5f : v + 0.5f);
}

// Any TIFF through libtiff's RGBA reader: 24 bits, or 32 when some pixel is not opaque.
uint8_t *tiff_rgba(TIFF *t, int w, int h, int *error)
{
    // Left uninitialised: pages are only touched as libtiff fills them.
    auto *raster = static_cast<uint32_t *>(std::malloc(size_t(w) * size_t(h) * 4));
    if (!raster) {
        *error = RLB_E_NO_MEMORY;
        return nullptr;
    }
    // ORIENTATION_TOPLEFT has libtiff fill the raster top row first; raster row y is then copied
    // to d.row(y).
    if (!TIFFReadRGBAImageOriented(t, uint32_t(w), uint32_t(h), raster, ORIENTATION_TOPLEFT, 0)) {
        std::free(raster);
        *error = RLB_E_DAMAGED;
        return nullptr;
    }
    // Every pixel is checked. A single alpha below 255 makes the whole DIB 32 bits; otherwise
    // alpha is dropped and the DIB takes 24 bits.
    bool alpha = false;
    for (size_t i = 0; i < size_t(w) * size_t(h); i++)
        alpha |= TIFFGetA(raster[i]) != 255;
    uint8_t *dib = rlb_new_dib(w, h, alpha ? 32 : 24, error);
    if (!dib) {
        std::free(raster);
        return nullptr;
    }
    Dib d = rlb_view(dib);
    for (int y = 0; y < h; y++) {
        uint8_t *q = d.row(y);
        // The output step is 4 bytes with alpha and 3 without. The TIFFGet macros take the
        // channels out of the packed value, and they are stored blue first as the DIB wants.
        for (int x = 0; x < w; x++, q += alpha ? 4 : 3) {
            uint32_t v = raster[size_t(y) * size_t(w) + size_t(x)];
            q[0] = uint8_t(TIFFGetB(v));
            q[1] = uint8_t(TIFFGetG(v));
            q[2] = uint8_t(TIFFGetR(v));
            if (alpha)
                q[3] = uint8_t(TIFFGetA(v));
        }
    }
    std::free(raster);
    return dib;
}

// Strip images of 1 to 8 bits in one sample, or 8-bit RGB(A), row by row.
uint8_t *tiff_scanlines(TIFF *t, int w, int h, int *error)
{
    // These defaults hold when a tag is absent. Photometric is read without a default, so a file
    // lacking it is taken as white-is-zero.
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    // For JPEG-in-TIFF with YCbCr, JPEGCOLORMODE_RGB makes libtiff's codec return RGB scanlines,
    // so the layout is treated as plain RGB from here on.
    if (compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR) {
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        photometric = PHOTOMETRIC_RGB;
    }
    bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
    bool mapped = photometric == PHOTOMETRIC_PALETTE;
    int bits;
    // Tiled and separate-plane files return null with *error untouched, which rlb_read_tiff takes
    // as the cue to use the RGBA reader.
    if (TIFFIsTiled(t) || planar != PLANARCONFIG_CONTIG)
        return nullptr;
    // Only one-bit grey stays packed. 2- and 4-bit samples, and one-bit palettes, are unpacked to
    // one byte per pixel. 8-bit RGB gives 24 bits and RGBA gives 32. Every other layout returns
    // null as above.
    if (spp == 1 && (grey || mapped) && (bps == 1 || bps == 2 || bps == 4 || bps == 8))
        bits = bps == 1 && grey ? 1 : 8;
    else if (photometric == PHOTOMETRIC_RGB && bps == 8 && (spp == 3 || spp == 4))
        bits = spp == 3 ? 24 : 32;
    else
        return nullptr;
    uint8_t *dib = rlb_new_dib(w, h, bits, error);
    if (!dib)
        return nullptr;
    Dib d = rlb_view(dib);
    bool white_zero = photometric == PHOTOMETRIC_MINISWHITE;
    if (mapped) {
        uint16_t *r, *g, *b;
        if (!TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b)) {
            std::free(dib);
            *error = RLB_E_DAMAGED;
            return nullptr;
        }
        // The colour map holds 1 << bps entries of 16 bits per channel. Only the high byte is
        // kept, so 65535 becomes 255, stored in the DIB's blue, green, red order.
        for (int i = 0; i < (1 << bps); i++) {
            d.palette[4 * i] = uint8_t(b[i] >> 8);
            d.palette[4 * i + 1] = uint8_t(g[i] >> 8);
            d.palette[4 * i + 2] = uint8_t(r[i] >> 8);
        }
    } else if (grey) {
        // Sample values scaled to 0..255, white-is-zero turned over.
        int levels = bits == 1 ? 2 : 1 << bps;
        for (int i = 0; i < levels; i++) {
            // Levels are spread evenly. For 4 bits, sample 5 gives 5*255/15 = 85, stored as 170
            // when white is zero.
            int v = i * 255 / (levels - 1);
            uint8_t g = uint8_t(white_zero ? 255 - v : v);
            d.palette[4 * i] = d.palette[4 * i + 1] = d.palette[4 * i + 2] = g;
        }
    }
    tmsize_t line = TIFFScanlineSize(t);
    std::vector<uint8_t> buf(size_t(line > 0 ? line : 0) + 8);
    for (int y = 0; y < h; y++) {
        // Scanlines are read in order from row 0. A zero line size or a failed read frees the DIB
        // and reports damage, after which rlb_read_tiff still tries the RGBA reader.
        if (line <= 0 || TIFFReadScanline(t, buf.data(), uint32_t(y), 0) < 0) {
            std::free(dib);
            *error = RLB_E_DAMAGED;
            return nullptr;
        }
        uint8_t *q = d.row(y);
        if (bits == 1) {
            // Packed one-bit rows are copied as stored. The palette built above gives the bits
            // their meaning, so white-is-zero needs no inversion here.
            std::memcpy(q, buf.data(), (size_t(w) + 7) / 8);
        } else if (bits == 8) {
            for (int x = 0; x < w; x++) {
                // Sub-byte samples are taken from the most significant bit down. With bps 4, pixel
                // 3 starts at bit 12, so it is the low nibble of byte 1.
                int bit = x * bps;
                q[x] = uint8_t((buf[size_t(bit >> 3)] >> (8 - bps - (bit & 7))) & ((1 << bps) - 1));
            }
        } else {
            // The RGB(A) sample order is swapped to the DIB's blue, green, red, and alpha stays
            // fourth.
            const int n = bits / 8;
            for (int x = 0; x < w; x++, q += n) {
                const uint8_t *s = &buf[size_t(x) * size_t(n)];
                q[0] = s[2];
                q[1] = s[1];
                q[2] = s[0];
                if (n == 4)
                    q[3] = s[3];
            }
        }
    }
    return dib;
}

} // namespace

// Maps the compression tag of the first directory to a format code for detection. A missing tag
// counts as uncompressed. Old- and new-style JPEG share RLB_TIFF_JPEG, and any unlisted scheme is
// RLB_TIFF_OTHER. Bytes that libtiff cannot open give RLB_E_DAMAGED.
int rlb_tiff_code(const uint8_t *data, size_t size)
{
    MemFile m{data, size, 0};
    TIFF *t = open_tiff(&m);
    if (!t)
        return RLB_E_DAMAGED;
    uint16_t c = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &c);
    TIFFClose(t);
    switch (c) {
    case COMPRESSION_NONE: return RLB_TIFF;
    case COMPRESSION_CCITTRLE: return RLB_TIFF_RLE;
    case COMPRESSION_CCITTFAX3: return RLB_TIFF_G3;
    case COMPRESSION_CCITTFAX4: return RLB_TIFF_G4;
    case COMPRESSION_LZW: return RLB_TIFF_LZW;
    case COMPRESSION_PACKBITS: return RLB_TIFF_PACK;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: return RLB_TIFF_JPEG;
    default: return RLB_TIFF_OTHER;
    }
}

// Decodes the first directory into a new DIB. TIFF carries no transparency index here, so that
// out-parameter is left alone.
uint8_t *rlb_read_tiff(const uint8_t *data, size_t size, int *error, int *)
{
    MemFile m{data, size, 0};
    TIFF *t = open_tiff(&m);
    *error = RLB_E_DAMAGED;
    if (!t)
        return nullptr;
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    uint8_t *dib = nullptr;
    // Both sides must lie in 1..RLB_MAX_SIDE, and the 32-bit worst case must fit
    // RLB_MAX_PIXEL_BYTES, before any buffer is sized. A zero side, including a missing tag,
    // counts as damage; otherwise an oversized image is too large.
    if (w < 1 || h < 1 || w > RLB_MAX_SIDE || h > RLB_MAX_SIDE ||
        uint64_t(w) * h * 4 > RLB_MAX_PIXEL_BYTES) {
        *error = w && h ? RLB_E_TOO_LARGE : RLB_E_DAMAGED;
    } else {
        // Layouts the row reader does not take go through libtiff's RGBA reader.
        *error = 0;
        dib = tiff_scanlines(t, int(w), int(h), error);
        // Every other failure of the row reader, whether an unsupported layout or a damaged
        // scanline, resets the code and retries through libtiff's RGBA reader.
        if (!dib && *error != RLB_E_TOO_LARGE && *error != RLB_E_NO_MEMORY) {
            *error = 0;
            dib = tiff_rgba(t, int(w), int(h), error);
        }
        // A missing resolution comes through as 0.
        if (dib)
            rlb_set_dpi(dib, tiff_dpi(t, TIFFTAG_XRESOLUTION), tiff_dpi(t, TIFFTAG_YRESOLUTION));
    }
    TIFFClose(t);
    return dib;
}

// Writes the DIB as a TIFF with the chosen compression; the last argument is not used. When the
// depth must change, a converted copy is written and then freed.
int rlb_write_tiff(const uint8_t *dib, const char *path, int format, int)
{
    Dib s = rlb_view(const_cast<uint8_t *>(dib));
    // The fax codings carry one bit only, so any depth is dithered down by error diffusion. 16-bit
    // 5-5-5 has no TIFF layout here and goes to 24 bits.
    bool fax = format == RLB_TIFF_G4 || format == RLB_TIFF_G3 || format == RLB_TIFF_RLE;
    int bits = fax ? 1 : s.bits == 16 ? 24 : s.bits;
    // JPEG takes 8-bit grey or 24-bit colour, so one-bit, 8-bit colour and 32-bit images become 24
    // bits.
    if (format == RLB_TIFF_JPEG && (bits == 1 || (bits == 8 && !rlb_is_grey_ramp(s)) || bits == 32))
        bits = 24;
    uint8_t *conv = nullptr;
    int error = 0;
    if (bits != s.bits) {
        conv = rlb_convert_copy(dib, bits, RLB_DITHER_DIFFUSION, &error);
        if (!conv)
            return error;
        s = rlb_view(conv);
    }
    TIFF *t = TIFFOpen(path, "w");
    if (!t) {
        std::free(conv);
        return RLB_E_WRITE;
    }
    uint16_t compression = format == RLB_TIFF_G4 ? COMPRESSION_CCITTFAX4
                         : format == RLB_TIFF_G3 ? COMPRESSION_CCITTFAX3
                         : format == RLB_TIFF_RLE ? COMPRESSION_CCITTRLE
                         : format == RLB_TIFF_LZW ? COMPRESSION_LZW
                         : format == RLB_TIFF_PACK ? COMPRESSION_PACKBITS
                         : format == RLB_TIFF_JPEG ? COMPRESSION_JPEG : COMPRESSION_NONE;
    bool grey8 = bits == 8 && rlb_is_grey_ramp(s);
    // A grey ramp is written as black-is-zero. Colour JPEG is declared YCbCr, and
    // JPEGCOLORMODE_RGB below lets libtiff accept RGB rows for it.
    uint16_t photometric = bits == 1 ? PHOTOMETRIC_MINISWHITE
                         : bits == 8 ? (grey8 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_PALETTE)
                         : compression == COMPRESSION_JPEG ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB;
    int spp = bits == 24 ? 3 : bits == 32 ? 4 : 1;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(s.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(s.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(bits == 1 ? 1 : 8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    if (compression == COMPRESSION_JPEG) {
        TIFFSetField(t, TIFFTAG_JPEGQUALITY, JPG_GetQuality());
        if (photometric == PHOTOMETRIC_YCBCR)
            TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    // The fourth sample is tagged as unassociated alpha.
    if (bits == 32) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // TIFF colour maps are 16-bit, in red, green and blue planes of 256 entries each. Multiplying
    // by 257 maps 255 to 65535 and 128 to 32896.
    std::vector<uint16_t> map(768);
    if (photometric == PHOTOMETRIC_PALETTE) {
        for (int i = 0; i < 256; i++) {
            map[size_t(i)] = uint16_t(s.palette[4 * i + 2] * 257);
            map[size_t(256 + i)] = uint16_t(s.palette[4 * i + 1] * 257);
            map[size_t(512 + i)] = uint16_t(s.palette[4 * i] * 257);
        }
        TIFFSetField(t, TIFFTAG_COLORMAP, &map[0], &map[256], &map[512]);
    }
    // Resolution comes from the caller's header words, which hold dots per inch. It is written
    // only when both are positive.
    int xdpi = int(rlb_get32(dib + 24)), ydpi = int(rlb_get32(dib + 28));
    if (xdpi > 0 && ydpi > 0) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, float(xdpi));
        TIFFSetField(t, TIFFTAG_YRESOLUTION, float(ydpi));
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    // A JPEG file gets one strip holding every row, rounded up to a multiple of 16: a 100-row
    // image declares 112 rows per strip. Other codings take libtiff's default strip size.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP,
                 compression == COMPRESSION_JPEG ? uint32_t((s.height + 15) / 16 * 16)
                                                 : TIFFDefaultStripSize(t, 0));
    // One-bit rows are written white-is-zero: the lighter palette entry becomes 0.
    const uint8_t *p = s.palette;
    // Palette entries 0 and 1 are compared by grey value. When entry 0 is the darker, every byte
    // is inverted so that 0 bits stand for the lighter colour; a black-then-white palette is
    // flipped.
    bool flip_bits = bits == 1 && rlb_grey(p[2], p[1], p[0]) < rlb_grey(p[6], p[5], p[4]);
    // One stride is enough in every case, because RGB(A) rows are as long as the BGR(A) rows they
    // come from.
    std::vector<uint8_t> line(s.stride);
    bool ok = true;
    for (int y = 0; y < s.height && ok; y++) {
        const uint8_t *r = s.row(y);
        if (bits == 1) {
            for (size_t i = 0; i < s.stride; i++)
                line[i] = flip_bits ? uint8_t(~r[i]) : uint8_t(r[i]);
            // Bits past the width are left as stored; readers ignore them.
        } else if (bits >= 24) {
            const int n = bits / 8;
            for (int x = 0; x < s.width; x++) {
                const uint8_t *q = r + size_t(x) * size_t(n);
                line[size_t(x) * size_t(n)] = q[2];
                line[size_t(x) * size_t(n) + 1] = q[1];
                line[size_t(x) * size_t(n) + 2] = q[0];
                if (n == 4)
                    line[size_t(x) * 4 + 3] = q[3];
            }
        } else {
            // 8-bit rows are already indices or grey levels and are copied unchanged.
            std::memcpy(line.data(), r, size_t(s.width));
        }
        // The loop stops at the first row libtiff refuses. The file is still closed and the result
        // is RLB_E_WRITE.
        ok = TIFFWriteScanline(t, line.data(), uint32_t(y), 0) >= 0;
    }
    TIFFClose(t);
    std::free(conv);
    return ok ? 0 : RLB_E_WRITE;
}

// ---- PNG ----

namespace {

// Read state of an in-memory PNG. pos never passes size, because png_read_mem refuses any read
// beyond it.
struct PngSource {
    const uint8_t *data;
    size_t size, pos;
};

// Either all n bytes are copied or none. A request past the end raises png_error, which png_fail
// turns into a longjmp back to rlb_read_png's setjmp.
void png_read_mem(png_structp png, png_bytep out, size_t n)
{
    auto *s = static_cast<PngSource *>(png_get_io_ptr(png));
    if (n > s->size - s->pos)
        png_error(png, "truncated");
    std::memcpy(out, s->data + s->pos, n);
    s->pos += n;
}

// Warnings are dropped. Errors abandon the decode or encode through the caller's setjmp point.
void png_quiet(png_structp, png_const_charp) {}
void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

} // namespace

// Decodes a PNG into a 1-, 8-, 24- or 32-bit DIB. *transparent is written only when a palette
// image stays at 8 bits or less. On a failure *error is RLB_E_DAMAGED unless a size or memory code
// replaced it.
uint8_t *rlb_read_png(const uint8_t *data, size_t size, int *error, int *transparent)
{
    *error = RLB_E_DAMAGED;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *error = RLB_E_NO_MEMORY;
        return nullptr;
    }
    PngSource src{data, size, 0};
    // Both are volatile because they change after setjmp and are used in the error branch after a
    // longjmp. The vector sits on the heap so that no destructor has to run across the jump.
    uint8_t *volatile dib = nullptr;
    std::vector<png_bytep> *volatile rows = new (std::nothrow) std::vector<png_bytep>;
    // setjmp returns 0 on the first pass. Each later png_error jumps back here, where the structs,
    // any DIB and the row vector are freed.
    if (!rows || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(dib);
        delete rows;
        return nullptr;
    }
    png_set_read_fn(png, &src, png_read_mem);
    // libpng rejects sides above RLB_MAX_SIDE while it reads the header, which ends in the longjmp
    // with damage as the code.
    png_set_user_limits(png, RLB_MAX_SIDE, RLB_MAX_SIDE);
    png_read_info(png, info);
    png_uint_32 w, h;
    int depth, type;
    png_get_IHDR(png, info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
    // The pixel-byte limit is checked against the 32-bit worst case before any buffer exists.
    if (uint64_t(w) * h * 4 > RLB_MAX_PIXEL_BYTES) {
        *error = RLB_E_TOO_LARGE;
        png_error(png, "too large");
    }
    // 16-bit samples are cut to 8, and interlaced passes are merged, so png_read_image delivers
    // whole final rows.
    png_set_strip_16(png);
    png_set_interlace_handling(png);
    bool trns = png_get_valid(png, info, PNG_INFO_tRNS);
    int bits;
    int trans_index = -1;
    // A palette with any partially transparent entry is expanded to BGRA and loses its index.
    // Otherwise the first fully transparent entry becomes the index: alphas 255, 0, 0 give index
    // 1.
    if (type == PNG_COLOR_TYPE_PALETTE) {
        // A palette whose alpha is all or nothing keeps its indices.
        png_bytep alpha = nullptr;
        int na = 0;
        if (trns)
            png_get_tRNS(png, info, &alpha, &na, nullptr);
        bool partial = false;
        for (int i = 0; i < na; i++) {
            if (alpha[i] != 0 && alpha[i] != 255)
                partial = true;
            if (alpha[i] == 0 && trans_index < 0)
                trans_index = i;
        }
        if (partial) {
            png_set_expand(png);
            png_set_bgr(png);
            bits = 32;
            trans_index = -1;
        } else {
            // One-bit palettes stay packed; 2- and 4-bit ones are unpacked to one byte per pixel.
            bits = depth == 1 ? 1 : 8;
            if (depth < 8 && depth > 1)
                png_set_packing(png);
        }
    } else if (type == PNG_COLOR_TYPE_GRAY && !trns) {
        // Grey without tRNS: 1 bit stays packed, while 2 and 4 bits are expanded to 8-bit levels
        // that match the grey palette set below.
        bits = depth == 1 ? 1 : 8;
        if (depth > 1 && depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
    } else if (type == PNG_COLOR_TYPE_RGB && !trns) {
        // Plain RGB is read straight into 24 bits, blue first.
        png_set_bgr(png);
        bits = 24;
    } else {
        // Everything else, meaning grey or RGB with tRNS and every type with alpha, ends as 32-bit
        // BGRA. An opaque alpha byte is added where the data have none.
        png_set_expand(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png);
        bits = 32;
    }
    // Applies the requested transformations so that the row layout matches the chosen depth before
    // the DIB is allocated.
    png_read_update_info(png, info);
    int err = 0;
    // A failed allocation keeps rlb_new_dib's code and jumps to the cleanup.
    dib = rlb_new_dib(int(w), int(h), bits, &err);
    if (!dib) {
        *error = err;
        png_error(png, "no image");
    }
    Dib d = rlb_view(dib);
    // Palette entries the file lacks keep what rlb_new_dib left. Entries beyond the DIB's count
    // are ignored.
    if (type == PNG_COLOR_TYPE_PALETTE && bits <= 8) {
        png_colorp pal = nullptr;
        int n = 0;
        png_get_PLTE(png, info, &pal, &n);
        for (int i = 0; i < n && i < d.entries(); i++) {
            d.palette[4 * i] = pal[i].blue;
            d.palette[4 * i + 1] = pal[i].green;
            d.palette[4 * i + 2] = pal[i].red;
        }
        *transparent = trans_index;
    } else if (bits <= 8) {
        rlb_grey_palette(d);
    }
    // Each row pointer targets the DIB's row y, so libpng decodes straight into the DIB with no
    // second copy.
    rows->resize(h);
    for (png_uint_32 y = 0; y < h; y++)
        (*rows)[y] = d.row(int(y));
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    png_uint_32 rx, ry;
    int unit;
    // Only metre-based pHYs gives a physical size. 3937 per metre becomes (3937*254 + 5000) /
    // 10000 = 100 dpi.
    if (png_get_pHYs(png, info, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER)
        rlb_set_dpi(dib, int((uint64_t(rx) * 254 + 5000) / 10000),   // nearest: 3937 is 100
                    int((uint64_t(ry) * 254 + 5000) / 10000));
    png_destroy_read_struct(&png, &info, nullptr);
    delete rows;
    return dib;
}

// Writes 1-, 8-, 24- and 32-bit DIBs directly and 16-bit ones through a 24-bit copy. transparent
// is a palette index and only counts for palette images.
int rlb_write_png(const uint8_t *dib, const char *path, int transparent)
{
    Dib s = rlb_view(const_cast<uint8_t *>(dib));
    uint8_t *conv = nullptr;
    int error = 0;
    if (s.bits == 16) {
        conv = rlb_convert_copy(dib, 24, RLB_DITHER_NONE, &error);
        if (!conv)
            return error;
        s = rlb_view(conv);
    }
    FILE *f = std::fopen(path, "wb");
    if (!f) {
        std::free(conv);
        return RLB_E_WRITE;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Any png_error while writing jumps here. The file is already open, so it is closed and left
    // in place.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::free(conv);
        return RLB_E_WRITE;
    }
    png_init_io(png, f);
    // An 8-bit grey ramp is written as a grey image. One-bit and other 8-bit images become palette
    // images of depth 1 or 8.
    bool grey = s.bits == 8 && rlb_is_grey_ramp(s);
    int type = s.bits <= 8 ? (grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE)
             : s.bits == 24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bits == 1 ? 1 : 8, type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color pal[256];
    png_byte alpha[256];
    if (type == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < s.entries(); i++) {
            pal[i].red = s.palette[4 * i + 2];
            pal[i].green = s.palette[4 * i + 1];
            pal[i].blue = s.palette[4 * i];
            alpha[i] = i == transparent ? 0 : 255;
        }
        png_set_PLTE(png, info, pal, s.entries());
        // tRNS stops at the transparent entry: index 5 writes six alpha values, the last 0. Later
        // entries default to opaque.
        if (transparent >= 0 && transparent < s.entries())
            png_set_tRNS(png, info, alpha, transparent + 1, nullptr);
    }
    int xdpi = int(rlb_get32(dib + 24)), ydpi = int(rlb_get32(dib + 28));
    // Dots per inch become dots per metre, truncated: 100 dpi gives 1000000/254 = 3937, which
    // reads back as 100.
    if (xdpi > 0 && ydpi > 0)
        png_set_pHYs(png, info, png_uint_32(xdpi * 10000 / 254), png_uint_32(ydpi * 10000 / 254),
                     PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // This is set after the header so that each BGR(A) row of the DIB is swapped to RGB(A) as it
    // is written.
    if (s.bits >= 24)
        png_set_bgr(png);
    for (int y = 0; y < s.height; y++)
        png_write_row(png, s.row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // fclose fails when buffered data cannot be flushed, and that is reported as a write error
    // too.
    bool ok = std::fclose(f) == 0;
    std::free(conv);
    return ok ? 0 : RLB_E_WRITE;
}

// ---- JPEG ----

uint8_t *rlb_read_jpeg(const uint8_t *data, size_t size, int *error, int *)
{
    // The header is read through the in-memory codec. Only 1, 3 or 4 components are accepted, and
    // four become 24-bit colour.
    int w = 0, h = 0, c = 0;
    *error = RLB_E_DAMAGED;
    if (!JPG_ReadHeader(data, size, &w, &h, &c) || (c != 1 && c != 3 && c != 4))
        return nullptr;
    // The DIB is made before the pixel buffer, so its size and allocation codes come first.
    uint8_t *dib = rlb_new_dib(w, h, c == 1 ? 8 : 24, error);
    if (!dib)
        return nullptr;
    std::vector<uint8_t> px;
    try {
        // Decoded pixels are packed: w*h*c bytes with no row padding.
        px.resize(size_t(w) * size_t(h) * size_t(c));
    } catch (...) {
        std::free(dib);
        *error = RLB_E_NO_MEMORY;
        return nullptr;
    }
    if (!JPG_DecompressFromMemory(data, size, px.data(), px.size())) {
        std::free(dib);
        *error = RLB_E_DAMAGED;
        return nullptr;
    }
    Dib d = rlb_view(dib);
    if (c == 1)
        rlb_grey_palette(d);
    for (int y = 0; y < h; y++) {
        const uint8_t *s = &px[size_t(y) * size_t(w) * size_t(c)];
        uint8_t *q = d.row(y);
        if (c == 1) {
            std::memcpy(q, s, size_t(w));
            continue;
        }
        for (int x = 0; x < w; x++, s += c, q += 3) {
            if (c == 3) {
                q[0] = s[2];
                q[1] = s[1];
                q[2] = s[0];
            } else {   // inverted CMYK as Adobe writes it
                // Each channel is scaled by the fourth: 200 with 128 in the fourth gives
                // 200*128/255 = 100.
                q[0] = uint8_t(s[2] * s[3] / 255);
                q[1] = uint8_t(s[1] * s[3] / 255);
                q[2] = uint8_t(s[0] * s[3] / 255);
            }
        }
    }
    return dib;
}

// Grey ramps are written as one-component JPEG. Everything else is written as three-component
// colour, through a 24-bit copy when needed.
int rlb_write_jpeg(const uint8_t *dib, const char *path)
{
    Dib s = rlb_view(const_cast<uint8_t *>(dib));
    bool grey = rlb_is_grey_ramp(s);
    uint8_t *conv = nullptr;
    int error = 0;
    if (!grey && s.bits != 24) {
        conv = rlb_convert_copy(dib, 24, RLB_DITHER_NONE, &error);
        if (!conv)
            return error;
        s = rlb_view(conv);
    }
    const int c = grey ? 1 : 3;
    std::vector<uint8_t> px(size_t(s.width) * size_t(s.height) * size_t(c));
    for (int y = 0; y < s.height; y++) {
        const uint8_t *r = s.row(y);
        uint8_t *q = &px[size_t(y) * size_t(s.width) * size_t(c)];
        if (grey) {
            std::memcpy(q, r, size_t(s.width));
            continue;
        }
        for (int x = 0; x < s.width; x++, r += 3, q += 3) {
            q[0] = r[2];
            q[1] = r[1];
            q[2] = r[0];
        }
    }
    // The converted copy is no longer needed once its pixels sit in px.
    std::free(conv);
    // The buffer has room for twice the raw pixels plus 64 KiB. The codec returns the byte count
    // written, or a negative value on failure.
    std::vector<uint8_t> out(px.size() * 2 + 65536);
    int n = JPG_CompressToMemory(px.data(), s.width, s.height, c, out.data(), out.size());
    if (n < 0)
        return RLB_E_WRITE;
    FILE *f = std::fopen(path, "wb");
    // A file that cannot be opened, a short write or a failed close all give RLB_E_WRITE.
    bool ok = f && std::fwrite(out.data(), 1, size_t(n), f) == size_t(n);
    if (f && std::fclose(f) != 0)
        ok = false;
    return ok ? 0 : RLB_E_WRITE;
}

// ---- GIF ----

namespace {

// giflib's input callback over a MemFile. At the end of the data it returns fewer bytes than
// asked, and giflib reports that as an error.
int gif_read_mem(GifFileType *gif, GifByteType *out, int n)
{
    auto *s = static_cast<MemFile *>(gif->UserData);
    size_t k = n > 0 && s->pos < s->size ? std::min(size_t(n), s->size - s->pos) : 0;
    std::memcpy(out, s->data + s->pos, k);
    s->pos += k;
    return int(k);
}

// The first image of the file into an 8-bit DIB; its transparency from the
// graphics control block before it.
uint8_t *gif_first_image(GifFileType *gif, int *error, int *transparent)
{
    GifRecordType type;
    int trans = -1;
    // Records are read in order until an image appears. A terminator or any giflib error before
    // that returns null, with *error as the caller set it.
    for (;;) {
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return nullptr;
        if (type == TERMINATE_RECORD_TYPE)
            return nullptr;
        if (type == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType *ext;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                return nullptr;
            // ext[0] is the block length, and a graphics control block needs 4 bytes. giflib gives
            // -1 as the transparent colour when the block's flag is unset, so each later block
            // replaces an earlier one.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
                    trans = gcb.TransparentColor;
            }
            // The remaining sub-blocks of the extension must be drained before the next record
            // type can be read.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    return nullptr;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return nullptr;
        const GifImageDesc &desc = gif->Image;
        // A local colour table wins over the global one. With neither, the palette stays as
        // rlb_new_dib made it.
        ColorMapObject *map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (desc.Width < 1 || desc.Height < 1)
            return nullptr;
        uint8_t *dib = rlb_new_dib(desc.Width, desc.Height, 8, error);
        if (!dib)
            return nullptr;
        *error = RLB_E_DAMAGED;
        Dib d = rlb_view(dib);
        for (int i = 0; map && i < map->ColorCount && i < 256; i++) {
            d.palette[4 * i] = map->Colors[i].Blue;
            d.palette[4 * i + 1] = map->Colors[i].Green;
            d.palette[4 * i + 2] = map->Colors[i].Red;
        }
        // Interlaced rows arrive in four passes; for 10 rows the order is 0, 8, 4, 2, 6, 1, 3, 5,
        // 7, 9.
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        bool ok = true;
        if (desc.Interlace) {
            for (int pass = 0; pass < 4 && ok; pass++)
                for (int y = start[pass]; y < desc.Height && ok; y += step[pass])
                    ok = DGifGetLine(gif, d.row(y), desc.Width) == GIF_OK;
        } else {
            for (int y = 0; y < desc.Height && ok; y++)
                ok = DGifGetLine(gif, d.row(y), desc.Width) == GIF_OK;
        }
        if (!ok) {
            std::free(dib);
            return nullptr;
        }
        *transparent = trans;
        // Transparency is handed out only with a finished image. Later images in the file are
        // never read.
        return dib;
    }
}

} // namespace

// Reads the first image of a GIF into an 8-bit DIB. *error stays RLB_E_DAMAGED whenever null comes
// back without a more precise code.
uint8_t *rlb_read_gif(const uint8_t *data, size_t size, int *error, int *transparent)
{
    MemFile m{data, size, 0};
    int err = 0;
    *error = RLB_E_DAMAGED;
    GifFileType *gif = DGifOpen(&m, gif_read_mem, &err);
    if (!gif)
        return nullptr;
    uint8_t *dib = gif_first_image(gif, error, transparent);
    // Closing frees giflib's state whether or not an image was read.
    DGifCloseFile(gif, &err);
    return dib;
}

// Writes one 8-bit image with a 256-entry global map. Other depths are first diffused into an
// 8-bit copy.
int rlb_write_gif(const uint8_t *dib, const char *path, int transparent)
{
    Dib s = rlb_view(const_cast<uint8_t *>(dib));
    uint8_t *conv = nullptr;
    int error = 0;
    if (s.bits != 8) {
        conv = rlb_convert_copy(dib, 8, RLB_DITHER_DIFFUSION, &error);
        if (!conv)
            return error;
        s = rlb_view(conv);
    }
    GifColorType colours[256];
    // All 256 entries are copied, so the map is always full size.
    for (int i = 0; i < 256; i++) {
        colours[i].Red = s.palette[4 * i + 2];
        colours[i].Green = s.palette[4 * i + 1];
        colours[i].Blue = s.palette[4 * i];
    }
    int err = 0;
    GifFileType *gif = EGifOpenFileName(path, false, &err);
    ColorMapObject *map = GifMakeMapObject(256, colours);
    bool ok = gif && map;
    if (ok) {
        // GIF89a is requested only when a transparency block follows, since the graphics control
        // extension belongs to that version.
        EGifSetGifVersion(gif, transparent >= 0);
        // Colour resolution is 8 and the background index is 0. The image below uses this global
        // map, as it passes no local one.
        ok = EGifPutScreenDesc(gif, s.width, s.height, 8, 0, map) == GIF_OK;
    }
    // An index outside 0..255 writes no transparency block.
    if (ok && transparent >= 0 && transparent < 256) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.DelayTime = 0;
        gcb.TransparentColor = transparent;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        // The 4-byte block carries the transparent index, with no delay and unspecified disposal.
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
    }
    if (ok)
        ok = EGifPutImageDesc(gif, 0, 0, s.width, s.height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < s.height; y++)
        ok = EGifPutLine(gif, s.row(y), s.width) == GIF_OK;
    // EGifCloseFile finishes the file and frees gif, even after a failed line.
    if (gif && EGifCloseFile(gif, &err) != GIF_OK)
        ok = false;
    // EGifPutScreenDesc keeps its own copy of the map, so the one made here is freed on every
    // path.
    GifFreeMapObject(map);
    std::free(conv);
    return ok ? 0 : RLB_E_WRITE;
}
