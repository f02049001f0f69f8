// Raster files: detection by content, loading through the format readers, saving
// through the writers, and the library's own BMP, PCX and TGA codecs.
//
// BMP: file header (14 bytes, "BM", offset of the pixels at 10), info header
// (12-byte core or 40 bytes and longer), palette, rows bottom-up unless the
// height is negative; 1, 4, 8, 16, 24, 32 bits, RLE4/RLE8 and bit fields.
// PCX: 128-byte header (0x0A, version, encoding 1, bits, window, dpi, 16-colour
// palette, planes, bytes per line), run-length rows (0xC0 | count, value), a
// 256-colour palette after 0x0C at the end for 8 bits. TGA: 18-byte header
// (id length, colour-map type, image type 1/2/3 or RLE 9/10/11, map first,
// length and entry size, origin, size, depth, descriptor), id, map, pixels.
#include <cstdlib>
#include <vector>

#include "rlb_int.h"

namespace {

// Files larger than 1 GiB are refused before any memory is allocated.
constexpr size_t MAX_FILE_BYTES = size_t(1) << 30;

// Reads the file from offset to its end.
int read_from(FILE *f, long offset, std::vector<uint8_t> &out)
{
    // The size is found by seeking to the end. A negative offset, or one past the end, fails with
    // RLB_E_OPEN.
    if (!f || offset < 0 || std::fseek(f, 0, SEEK_END) != 0)
        return RLB_E_OPEN;
    long end = std::ftell(f);
    if (end < 0 || offset > end || std::fseek(f, offset, SEEK_SET) != 0)
        return RLB_E_OPEN;
    // n counts the bytes from offset to the end of the file.
    size_t n = size_t(end - offset);
    if (n > MAX_FILE_BYTES)
        return RLB_E_TOO_LARGE;
    out.resize(n);
    // An empty range skips fread and succeeds with an empty vector.
    if (n && std::fread(out.data(), 1, n, f) != n)
        return RLB_E_OPEN;
    return 0;
}

int read_path(const char *path, std::vector<uint8_t> &out)
{
    // A null path is reported the same way as a file that cannot be opened.
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return RLB_E_OPEN;
    int rc = read_from(f, 0, out);
    // The file is closed whether or not the read succeeded.
    std::fclose(f);
    return rc;
}

bool starts(const uint8_t *d, size_t n, const char *magic, size_t m)
{
    // The length is checked first, so a short buffer is never compared beyond n.
    return n >= m && std::memcmp(d, magic, m) == 0;
}

// ---- BMP ----

// Runs and escapes write indices into the 8-bit rows; false when a literal or
// delta passes the end of the data. A missing end-of-bitmap code is tolerated.
bool bmp_rle(const uint8_t *p, size_t n, Dib &d, bool four)
{
    // y starts at the bottom row and moves upward as the file's rows do.
    int x = 0, y = d.height - 1;   // file rows go upward: y counted from the top
    size_t i = 0;
    // Each code needs two bytes. Decoding also stops once y has left the top of the image.
    while (i + 1 < n && y >= 0) {
        int a = p[i], b = p[i + 1];
        i += 2;
        if (a > 0) {
            // This is an encoded run. For RLE4 the two nibbles of b alternate, high first, so a =
            // 5 and b = 0x12 give 1, 2, 1, 2, 1. Pixels past the width are dropped.
            for (int k = 0; k < a && x < d.width; k++, x++)
                d.row(y)[x] = uint8_t(four ? (k & 1 ? b & 15 : b >> 4) : b);
        } else if (b == 0) {   // end of line
            x = 0;
            y--;
        } else if (b == 1) {   // end of bitmap
            return true;
        } else if (b == 2) {   // delta
            // A delta needs two more bytes, which move the position right and upward.
            if (i + 2 > n)
                return false;
            x += p[i];
            y -= p[i + 1];
            i += 2;
        } else {               // b literal indices, padded to a word
            // RLE4 packs two indices per byte, so 5 literals take 3 bytes.
            size_t bytes = four ? (size_t(b) + 1) / 2 : size_t(b);
            if (i + bytes > n)
                return false;
            for (int k = 0; k < b; k++, x++) {
                uint8_t v = four ? uint8_t(k & 1 ? p[i + size_t(k / 2)] & 15 : p[i + size_t(k / 2)] >> 4)
                                 : p[i + size_t(k)];
                // Literals past the width are dropped, but x still advances.
                if (x < d.width)
                    d.row(y)[x] = v;
            }
            // The literal bytes are padded to an even count, so 3 bytes advance i by 4.
            i += (bytes + 1) & ~size_t(1);
        }
    }
    // Running out of data also counts as success. Rows not reached are left untouched.
    return true;
}

// This counts the mask's trailing zero bits, so 0x3E0 gives 5. A zero mask gives 0.
int mask_shift(uint32_t m)
{
    int s = 0;
    while (m && !(m & 1)) {
        m >>= 1;
        s++;
    }
    return s;
}

int mask_value(uint32_t v, uint32_t m)
{
    if (!m)
        return 0;
    int s = mask_shift(m);
    // The field is scaled from its own maximum to 0..255. A 5-bit field holding 16 gives 16 * 255
    // / 31 = 131.
    uint32_t max = m >> s;
    return int(((v & m) >> s) * 255 / max);
}

} // namespace

uint8_t *rlb_read_bmp(const uint8_t *p, size_t n, int *error, int *)
{
    *error = RLB_E_DAMAGED;
    // 26 bytes cover the file header and every core-header field read below.
    if (n < 26 || p[0] != 'B' || p[1] != 'M')
        return nullptr;
    uint32_t offset = rlb_get32(p + 10), hs = rlb_get32(p + 14);
    // The header is either a 12-byte core header or 40 to 1024 bytes, and it must lie inside the
    // data.
    if ((hs != 12 && (hs < 40 || hs > 1024)) || 14 + size_t(hs) > n)
        return nullptr;
    int32_t w, h;
    int bits;
    // Without bit fields, 16-bit pixels use 5 bits per channel. An alpha mask of 0 means there is
    // no alpha.
    uint32_t compression = 0, colours = 0, masks[4] = {0x7C00, 0x3E0, 0x1F, 0};
    int xdpi = 0, ydpi = 0;
    if (hs == 12) {
        w = rlb_get16(p + 18);
        // In a core header the height is a signed 16-bit value, so a negative height still marks
        // top-down rows.
        h = int16_t(rlb_get16(p + 20));
        bits = rlb_get16(p + 24);
    } else {
        w = int32_t(rlb_get32(p + 18));
        h = int32_t(rlb_get32(p + 22));
        bits = rlb_get16(p + 28);
        compression = rlb_get32(p + 30);
        // Pixels per metre become dots per inch. 2835 gives 2835 * 254 / 10000 = 72.
        xdpi = int(rlb_get32(p + 38) * 254 / 10000);
        ydpi = int(rlb_get32(p + 42) * 254 / 10000);
        colours = rlb_get32(p + 46);
    }
    bool top_down = h < 0;
    // INT32_MIN is rejected because it cannot be negated.
    if (h == INT32_MIN)
        return nullptr;
    h = top_down ? -h : h;
    // Uncompressed 32-bit pixels use 8-bit fields and no alpha mask, so they come out as 24 bits.
    if (bits == 32 && compression == 0) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    if (compression == 3) {   // bit fields after a 40-byte header, or inside a longer one
        size_t at = 14 + 40;
        if (at + 12 > n)
            return nullptr;
        for (int i = 0; i < 3; i++)
            masks[i] = rlb_get32(p + at + 4 * size_t(i));
        // The alpha mask is taken only when the header is at least 56 bytes long.
        masks[3] = hs >= 56 && at + 16 <= n ? rlb_get32(p + at + 12) : 0;
    } else if (compression == 1 ? bits != 8 : compression == 2 ? bits != 4 : compression != 0) {
        *error = RLB_E_UNSUPPORTED;
        return nullptr;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        *error = RLB_E_UNSUPPORTED;
        return nullptr;
    }
    // 4-bit indices widen to 8 bits. 16-bit pixels, and 32-bit pixels without alpha, become 24
    // bits. Every other depth keeps its bits.
    int out_bits = bits == 4 ? 8 : bits == 16 || (bits == 32 && !masks[3]) ? 24 : bits;
    // rlb_new_dib sets its own error when it fails. After it succeeds the error is reset to
    // damaged for the checks that follow.
    uint8_t *dib = rlb_new_dib(w, h, out_bits, error);
    if (!dib)
        return nullptr;
    *error = RLB_E_DAMAGED;
    Dib d = rlb_view(dib);
    rlb_set_dpi(dib, xdpi, ydpi);
    if (bits <= 8) {
        // A colour count of 0, or one at or above 1 << bits, means the full table. For 8 bits that
        // is 256 entries.
        size_t entry = hs == 12 ? 3 : 4, count = colours && colours < (1u << bits) ? colours : 1u << bits;
        // With a 40-byte header, bit-field masks sit between the header and the palette.
        size_t at = 14 + hs + (compression == 3 && hs == 40 ? 12 : 0);
        // Only three colour bytes are copied per entry. Copying stops early when the data ends.
        for (size_t i = 0; i < count && at + entry <= n; i++, at += entry)
            std::memcpy(d.palette + 4 * i, p + at, 3);
    }
    // The pixel offset must point inside the data.
    if (offset >= n) {
        std::free(dib);
        return nullptr;
    }
    const uint8_t *px = p + offset;
    size_t avail = n - offset;
    if (compression == 1 || compression == 2) {
        // RLE4 also writes into 8-bit rows, because 4-bit images were widened.
        if (!bmp_rle(px, avail, d, compression == 2)) {
            std::free(dib);
            return nullptr;
        }
        return dib;
    }
    size_t stride = rlb_stride(w, bits);
    // Dividing avoids overflow in stride * h.
    if (avail / stride < size_t(h)) {
        std::free(dib);
        return nullptr;
    }
    for (int y = 0; y < h; y++) {
        // Unless the height was negative, file rows run bottom-up and are flipped here.
        const uint8_t *src = px + size_t(top_down ? y : h - 1 - y) * stride;
        uint8_t *dst = d.row(y);
        // Rows of the same depth are copied verbatim. 32-bit rows are always decoded because their
        // masks may place the channels anywhere.
        if (bits == out_bits && bits != 32) {
            std::memcpy(dst, src, d.stride);
            continue;
        }
        for (int x = 0; x < w; x++) {
            if (bits == 4) {
                // The high nibble holds the even pixel.
                dst[x] = uint8_t(x & 1 ? src[x >> 1] & 15 : src[x >> 1] >> 4);
                continue;
            }
            uint32_t v = bits == 16 ? rlb_get16(src + 2 * x) : rlb_get32(src + 4 * x);
            uint8_t *q = dst + size_t(x) * size_t(out_bits / 8);
            // Output bytes are blue, green, red and then alpha.
            q[0] = uint8_t(mask_value(v, masks[2]));
            q[1] = uint8_t(mask_value(v, masks[1]));
            q[2] = uint8_t(mask_value(v, masks[0]));
            if (out_bits == 32)
                q[3] = uint8_t(mask_value(v, masks[3]));
        }
    }
    return dib;
}

int rlb_write_bmp(const uint8_t *dib, const char *path, bool rle)
{
    Dib d = rlb_view(const_cast<uint8_t *>(dib));
    // 16-bit images are saved as 24-bit BMP files.
    int bits = d.bits == 16 ? 24 : d.bits;
    uint8_t *conv = nullptr;
    int error = 0;
    if (bits != d.bits) {
        conv = rlb_convert_copy(dib, 24, RLB_DITHER_NONE, &error);
        if (!conv)
            return error;
        d = rlb_view(conv);
    }
    // The 8-bit copy is made from the original dib with diffusion. Any 24-bit copy made above is
    // discarded.
    if (rle && bits != 8) {   // run lengths code 8-bit indices
        std::free(conv);
        conv = rlb_convert_copy(dib, 8, RLB_DITHER_DIFFUSION, &error);
        if (!conv)
            return error;
        d = rlb_view(conv);
        bits = 8;
    }
    std::vector<uint8_t> body;
    if (rle) {
        // Encoded runs of up to 255 equal indices; each row ends with 0 0.
        for (int y = d.height - 1; y >= 0; y--) {
            const uint8_t *r = d.row(y);
            for (int x = 0; x < d.width;) {
                int run = 1;
                while (x + run < d.width && run < 255 && r[x + run] == r[x])
                    run++;
                body.push_back(uint8_t(run));
                body.push_back(r[x]);
                x += run;
            }
            body.push_back(0);
            body.push_back(0);
        }
        // The final 0 0 becomes 0 1.
        if (!body.empty())
            body.back() = 1;   // the last end of line becomes the end of the bitmap
    }
    // Palette entries are 4 bytes each, so 1 bit gives 8 bytes and 8 bits give 1024.
    size_t palette = bits <= 8 ? size_t(4) << bits : 0;
    size_t image = rle ? body.size() : d.stride * size_t(d.height);
    // The dib begins with RLB_HEADER bytes laid out as the BMP info header. They are copied after
    // the 14-byte file header and then patched.
    std::vector<uint8_t> head(14 + RLB_HEADER, 0);
    head[0] = 'B';
    head[1] = 'M';
    // These fields are the total file size and the offset of the pixels.
    rlb_put32(&head[2], uint32_t(head.size() + palette + image));
    rlb_put32(&head[10], uint32_t(head.size() + palette));
    std::memcpy(&head[14], conv ? conv : dib, RLB_HEADER);
    // Compression is 1 for RLE8 and 0 otherwise.
    rlb_put32(&head[14 + 16], rle ? 1 : 0);
    rlb_put32(&head[14 + 20], uint32_t(image));
    // dots per inch to pixels per metre
    rlb_put32(&head[14 + 24], uint32_t(uint64_t(rlb_get32(dib + 24)) * 10000 / 254));
    rlb_put32(&head[14 + 28], uint32_t(uint64_t(rlb_get32(dib + 28)) * 10000 / 254));
    FILE *f = std::fopen(path, "wb");
    // ok requires the open and every write to succeed. A failed open also ends in RLB_E_WRITE.
    bool ok = f && std::fwrite(head.data(), 1, head.size(), f) == head.size() &&
              (!palette || std::fwrite(d.palette, 1, palette, f) == palette) &&
              std::fwrite(rle ? body.data() : d.pixels, 1, image, f) == image;
    // fclose flushes buffered data, so its failure also counts as a write error.
    if (f && std::fclose(f) != 0)
        ok = false;
    std::free(conv);
    return ok ? 0 : RLB_E_WRITE;
}

// ---- PCX ----

uint8_t *rlb_read_pcx(const uint8_t *p, size_t n, int *error, int *)
{
    *error = RLB_E_DAMAGED;
    // The file needs the 128-byte header, the 0x0A first byte and run-length encoding 1.
    if (n < 128 || p[0] != 0x0A || p[2] != 1)
        return nullptr;
    int bits = p[3], planes = p[65];
    // The window is inclusive, so xmin 0 and xmax 639 give 640. A reversed window gives a value
    // below 1, which is rejected further down.
    int w = rlb_get16(p + 8) - rlb_get16(p + 4) + 1, h = rlb_get16(p + 10) - rlb_get16(p + 6) + 1;
    size_t line = rlb_get16(p + 66);
    // Indices of up to 8 bits, packed in one plane or split over bit planes;
    // or three planes of 8-bit red, green and blue.
    int out_bits;
    if (bits == 1 && planes == 1)
        out_bits = 1;
    else if ((bits == 1 || bits == 2 || bits == 4 || bits == 8) && planes >= 1 && bits * planes <= 8)
        out_bits = 8;
    else if (bits == 8 && planes == 3)
        out_bits = 24;
    else {
        *error = RLB_E_UNSUPPORTED;
        return nullptr;
    }
    // Each plane's line of bytes must hold w * bits bits.
    if (w < 1 || h < 1 || line * 8 < size_t(w) * size_t(bits))
        return nullptr;
    uint8_t *dib = rlb_new_dib(w, h, out_bits, error);
    if (!dib)
        return nullptr;
    *error = RLB_E_DAMAGED;
    Dib d = rlb_view(dib);
    rlb_set_dpi(dib, rlb_get16(p + 12), rlb_get16(p + 14));
    if (out_bits == 1) {
        // Only entry 1 is set, to white.
        d.palette[4] = d.palette[5] = d.palette[6] = 0xFF;   // 0 black, 1 white
    } else if (bits * planes <= 4) {
        // The 16-entry header palette at byte 16 is stored red, green, blue and is reversed into
        // the dib's order.
        for (int i = 0; i < 16; i++) {
            d.palette[4 * i] = p[16 + 3 * i + 2];
            d.palette[4 * i + 1] = p[16 + 3 * i + 1];
            d.palette[4 * i + 2] = p[16 + 3 * i];
        }
    } else if (out_bits == 8) {
        // The 256-colour palette follows a 0x0C byte at the end; files before
        // version 5 may have none and are read as grey.
        if (n >= 128 + 769 && p[n - 769] == 0x0C) {
            // The palette is the last 768 bytes of the file.
            const uint8_t *pal = p + n - 768;
            for (int i = 0; i < 256; i++) {
                d.palette[4 * i] = pal[3 * i + 2];
                d.palette[4 * i + 1] = pal[3 * i + 1];
                d.palette[4 * i + 2] = pal[3 * i];
            }
        } else if (p[1] >= 5) {
            std::free(dib);
            return nullptr;
        } else {
            rlb_grey_palette(d);
        }
    }
    // One decoded row holds line bytes per plane, with the planes one after another.
    std::vector<uint8_t> scan(line * size_t(planes));
    size_t i = 128;
    for (int y = 0; y < h; y++) {
        for (size_t k = 0; k < scan.size();) {
            if (i >= n) {
                std::free(dib);
                return nullptr;
            }
            uint8_t b = p[i++];
            size_t count = 1;
            // A byte with the top two bits set is a count in its low 6 bits, followed by the
            // value. 0xC3 0x07 gives three 7s, and a count of 0 writes nothing.
            if ((b & 0xC0) == 0xC0) {
                count = b & 0x3F;
                if (i >= n) {
                    std::free(dib);
                    return nullptr;
                }
                b = p[i++];
            }
            // A run is cut off at the end of the row. Its excess is dropped, and the next row
            // starts with a fresh code.
            for (; count && k < scan.size(); count--)
                scan[k++] = b;
        }
        uint8_t *row = d.row(y);
        for (int x = 0; x < w; x++) {
            if (out_bits == 1) {
                if (scan[size_t(x) >> 3] & (0x80 >> (x & 7)))
                    row[x >> 3] |= uint8_t(0x80 >> (x & 7));
            } else if (out_bits == 8) {
                // Plane k holds bits k * bits and up of the index.
                size_t bit = size_t(x) * size_t(bits);
                int v = 0;
                for (int pl = 0; pl < planes; pl++) {
                    uint8_t b = scan[size_t(pl) * line + (bit >> 3)];
                    // With 4 one-bit planes, x = 10 reads bit 5 of byte 1 in each plane, and plane
                    // pl supplies bit pl of the index.
                    v |= ((b >> (8 - bits - int(bit & 7))) & ((1 << bits) - 1)) << (pl * bits);
                }
                row[x] = uint8_t(v);
            } else {
                for (int c = 0; c < 3; c++)
                    row[3 * x + 2 - c] = scan[size_t(c) * line + size_t(x)];
            }
        }
    }
    return dib;
}

// ---- TGA ----

bool rlb_is_tga(const uint8_t *p, size_t n)
{
    // The colour-map type must be 0 or 1.
    if (n < 18 || p[1] > 1)
        return false;
    int type = p[2], depth = p[16];
    bool mapped = type == 1 || type == 9, grey = type == 3 || type == 11, truecolour = type == 2 || type == 10;
    if (!mapped && !grey && !truecolour)
        return false;
    if (mapped != (p[1] == 1))
        return false;
    // Mapped images need 8-bit indices, a map length above 0 and a map entry size of 15, 16, 24 or
    // 32 bits.
    if (mapped && (depth != 8 || rlb_get16(p + 5) == 0 || (p[7] != 15 && p[7] != 16 && p[7] != 24 && p[7] != 32)))
        return false;
    if (grey && depth != 8)
        return false;
    if (truecolour && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return false;
    // Width and height must be nonzero, and the two top descriptor bits must be clear.
    return rlb_get16(p + 12) > 0 && rlb_get16(p + 14) > 0 && (p[17] & 0xC0) == 0;
}

namespace {

// A colour of 15/16, 24 or 32 bits to blue, green, red, alpha.
void tga_colour(const uint8_t *s, int bits, uint8_t q[4])
{
    if (bits <= 16) {
        // Channels are 5 bits each with blue lowest. The top bit is ignored and alpha is 255.
        // 0x7C00 gives pure red.
        unsigned v = rlb_get16(s);
        q[0] = uint8_t((v & 31) * 255 / 31);
        q[1] = uint8_t(((v >> 5) & 31) * 255 / 31);
        q[2] = uint8_t(((v >> 10) & 31) * 255 / 31);
        q[3] = 255;
    } else {
        // 24-bit and 32-bit colours are already stored as blue, green, red.
        q[0] = s[0];
        q[1] = s[1];
        q[2] = s[2];
        q[3] = bits == 32 ? s[3] : 255;
    }
}

} // namespace

uint8_t *rlb_read_tga(const uint8_t *p, size_t n, int *error, int *)
{
    *error = RLB_E_DAMAGED;
    if (!rlb_is_tga(p, n))
        return nullptr;
    int type = p[2], depth = p[16], w = rlb_get16(p + 12), h = rlb_get16(p + 14);
    int map_first = rlb_get16(p + 3), map_len = rlb_get16(p + 5), map_bits = p[7];
    bool rle = type >= 9, top = p[17] & 0x20, mapped = p[1] == 1;
    int alpha_bits = p[17] & 15;
    // Mapped and grey images become 8 bits. 32-bit pixels become 32 bits only when the descriptor
    // declares alpha bits. Everything else becomes 24 bits.
    int out_bits = type == 1 || type == 9 || type == 3 || type == 11 ? 8 : depth == 32 && alpha_bits ? 32 : 24;
    uint8_t *dib = rlb_new_dib(w, h, out_bits, error);
    if (!dib)
        return nullptr;
    *error = RLB_E_DAMAGED;
    Dib d = rlb_view(dib);
    // The image id field is skipped.
    size_t i = 18 + size_t(p[0]);
    if (mapped) {
        // Map entries take whole bytes, so 15 bits take 2.
        size_t entry = size_t(map_bits + 7) / 8;
        if (i + entry * size_t(map_len) > n) {
            std::free(dib);
            return nullptr;
        }
        for (int k = 0; k < map_len; k++, i += entry) {
            // Entries are placed at map_first + k so that stored pixel values index the palette
            // directly. Slots from 256 up are skipped.
            int idx = map_first + k;
            if (idx < 256 && out_bits == 8) {
                uint8_t q[4];
                tga_colour(p + i, map_bits, q);
                std::memcpy(d.palette + 4 * idx, q, 3);
            }
        }
    } else if (out_bits == 8) {
        rlb_grey_palette(d);
    }
    // Pixels take whole bytes, so depth 15 takes 2.
    const size_t px = size_t(depth + 7) / 8;
    int run = 0;          // pixels left of the current packet
    bool repeat = false;
    const uint8_t *value = nullptr;
    for (int y = 0; y < h; y++) {
        // Descriptor bit 0x20 marks the first stored row as the top row.
        uint8_t *row = d.row(top ? y : h - 1 - y);
        for (int x = 0; x < w; x++) {
            // run is kept between rows, so a packet may continue onto the next row.
            if (rle && run == 0) {
                // Every packet needs its header byte plus at least one pixel.
                if (i + 1 + px > n) {
                    std::free(dib);
                    return nullptr;
                }
                // The header's high bit marks a repeat, and its low 7 bits hold the count minus 1.
                // 0x83 repeats one pixel four times.
                repeat = p[i] & 0x80;
                run = (p[i] & 0x7F) + 1;
                i++;
                if (repeat) {
                    value = p + i;
                    i += px;
                }
            }
            const uint8_t *s;
            if (rle && repeat) {
                s = value;
            } else {
                // Raw and uncompressed pixels are bounds-checked one by one.
                if (i + px > n) {
                    std::free(dib);
                    return nullptr;
                }
                s = p + i;
                i += px;
            }
            if (rle)
                run--;
            if (out_bits == 8)
                row[x] = s[0];
            else {
                uint8_t q[4];
                tga_colour(s, depth, q);
                std::memcpy(row + size_t(x) * size_t(out_bits / 8), q, size_t(out_bits / 8));
            }
        }
    }
    return dib;
}

// ---- detection, loading, saving ----

int RLB_DetectMemory(const uint8_t *p, size_t n)
{
    // TIFF is recognised by its byte-order mark, and rlb_tiff_code chooses the code.
    if (starts(p, n, "II*\0", 4) || starts(p, n, "MM\0*", 4))
        return rlb_tiff_code(p, n);
    if (starts(p, n, "\x89PNG\r\n\x1a\n", 8))
        return RLB_PNG;
    if (starts(p, n, "\xFF\xD8\xFF", 3))
        return RLB_JPEG;
    if (starts(p, n, "GIF87a", 6) || starts(p, n, "GIF89a", 6))
        return RLB_GIF;
    // The BMP compression field at byte 30 separates run-length files. Reading it needs 34 bytes.
    if (starts(p, n, "BM", 2) && n >= 34)
        return rlb_get32(p + 30) == 1 || rlb_get32(p + 30) == 2 ? RLB_BMP_RLE : RLB_BMP;
    // PCX is recognised by its header bytes: 0x0A, a version up to 5, and encoding 1.
    if (n >= 128 && p[0] == 0x0A && p[1] <= 5 && p[2] == 1)
        return RLB_PCX;
    // TGA has no signature, so it is tried last and judged by the consistency of its header.
    if (rlb_is_tga(p, n))
        return p[2] >= 9 ? RLB_TGA_RLE : RLB_TGA;
    return RLB_E_FORMAT;
}

int RLB_Detect(const char *path)
{
    // The headers decide, except for TIFF, whose directory may stand anywhere.
    FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f)
        return RLB_E_OPEN;
    uint8_t head[128];
    // At most 128 bytes are read. A shorter file is judged on whatever was read.
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // Every format except TIFF is decided from these bytes alone.
    if (n < 4 || !(starts(head, n, "II*\0", 4) || starts(head, n, "MM\0*", 4)))
        return RLB_DetectMemory(head, n);
    std::vector<uint8_t> data;
    // The file is reopened and read in full.
    int rc = read_path(path, data);
    return rc < 0 ? rc : RLB_DetectMemory(data.data(), data.size());
}

int RLB_LoadMemory(const uint8_t *p, size_t n)
{
    // A negative detection result is returned as the error.
    int code = RLB_DetectMemory(p, n);
    if (code < 0)
        return code;
    uint8_t *(*reader)(const uint8_t *, size_t, int *, int *);
    switch (code) {
    case RLB_PNG: reader = rlb_read_png; break;
    case RLB_JPEG: reader = rlb_read_jpeg; break;
    case RLB_GIF: reader = rlb_read_gif; break;
    case RLB_BMP:
    case RLB_BMP_RLE: reader = rlb_read_bmp; break;
    case RLB_PCX: reader = rlb_read_pcx; break;
    case RLB_TGA:
    case RLB_TGA_RLE: reader = rlb_read_tga; break;
    // Every code not listed above goes to the TIFF reader.
    default: reader = rlb_read_tiff; break;
    }
    // A reader that leaves error non-negative is reported as damaged. transparent starts at -1 and
    // readers may change it.
    int error = RLB_E_DAMAGED, transparent = -1;
    uint8_t *dib = reader(p, n, &error, &transparent);
    if (!dib)
        return error < 0 ? error : RLB_E_DAMAGED;
    return rlb_adopt(dib, transparent);
}

int RLB_Load(const char *path)
{
    std::vector<uint8_t> data;
    int rc = read_path(path, data);
    return rc < 0 ? rc : RLB_LoadMemory(data.data(), data.size());
}

int RLB_LoadAt(FILE *file, long offset)
{
    std::vector<uint8_t> data;
    // The caller's FILE is not closed here.
    int rc = read_from(file, offset, data);
    return rc < 0 ? rc : RLB_LoadMemory(data.data(), data.size());
}

int RLB_Save(int handle, const char *path, int format)
{
    // The handle is checked before the path. BMP and JPEG are saved without the transparent value.
    RlbImage *img = rlb_image(handle);
    if (!img)
        return RLB_E_HANDLE;
    if (!path)
        return RLB_E_ARGUMENT;
    switch (format) {
    case RLB_TIFF:
    case RLB_TIFF_RLE:
    case RLB_TIFF_LZW:
    case RLB_TIFF_G4:
    case RLB_TIFF_PACK:
    case RLB_TIFF_JPEG:
    case RLB_TIFF_G3: return rlb_write_tiff(img->dib, path, format, img->transparent);
    case RLB_BMP:
    case RLB_BMP_RLE: return rlb_write_bmp(img->dib, path, format == RLB_BMP_RLE);
    case RLB_PNG: return rlb_write_png(img->dib, path, img->transparent);
    case RLB_JPEG: return rlb_write_jpeg(img->dib, path);
    case RLB_GIF: return rlb_write_gif(img->dib, path, img->transparent);
    default: return RLB_E_UNSUPPORTED;
    }
}
