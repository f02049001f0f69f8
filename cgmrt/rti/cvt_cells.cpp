// Cell data of CELL ARRAY, PATTERN TABLE and uncompressed or run-length
// tiles turned into raster images: 1-bit, 8-bit indexed or 24-bit RGB.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvt.h"
#include "cvt_int.h"
#include "ni.h"
#include "ras.h"

namespace {

// Reads fields of 1 to 32 bits, most significant bit first; zeros past the end.
struct BitReader {
    const uint8_t *data;
    uint64_t       size;    // bytes
    uint64_t       pos = 0; // bits

    bool at_end() const { return pos >= size * 8; }
    uint32_t read(uint32_t bits)
    {
        uint32_t v = 0;
        if ((pos & 7) == 0 && (bits & 7) == 0) {
            for (uint32_t b = 0; b < bits; b += 8, pos += 8)
                v = (v << 8) | (pos / 8 < size ? data[pos / 8] : 0u);
            return v;
        }
        for (uint32_t b = 0; b < bits; b++, pos++) {
            uint32_t bit = pos / 8 < size ? (data[pos / 8] >> (7 - pos % 8)) & 1u : 0u;
            v = (v << 1) | bit;
        }
        return v;
    }
    void align(uint32_t bytes)
    {
        uint64_t unit = uint64_t(bytes) * 8;
        pos = (pos + unit - 1) / unit * unit;
    }
};

// The 8-bit level of a direct colour component: through the colour value
// extent when one is given, else its top 8 bits.
uint8_t level(uint32_t v, uint32_t bits, const CvtColourExtent *ext)
{
    if (!ext || ext->lo == ext->hi)
        return bits > 8 ? uint8_t(v >> (bits - 8)) : uint8_t(v);
    double out = std::trunc(((double)v - ext->lo) * 255.0 / ((double)ext->hi - ext->lo));
    return out < 0 ? 0 : out > 255 ? 255 : uint8_t(out);
}

bool precision_ok(uint32_t bits)
{
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 ||
           bits == 32;
}

// Writes one cell (components already read) into row x of the image.
struct CellWriter {
    ImgImage *img;
    uint32_t  type;
    uint32_t  bits;
    const CvtColourExtent *ext;

    void put(uint8_t *row, int32_t x, const uint32_t c[3]) const
    {
        if (type == IMG_FMT_1BIT) {
            if (c[0] & 1)
                row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        } else if (type == IMG_FMT_RGB) {
            for (int k = 0; k < 3; k++)
                row[3 * size_t(x) + k] = level(c[k], bits, ext);
        } else {
            row[x] = uint8_t(c[0]);
        }
    }
};

// Packed rows: every cell in turn, each row from a boundary of align bytes
// (0: no row boundaries, the cells run on).
void read_packed(const CvtCells &src, const CellWriter &w, uint32_t align)
{
    BitReader in{src.data, src.size};
    const int comps = src.mode == 1 ? 3 : 1;
    const size_t stride = IMG_GetFullRowBytes(w.img);
    uint8_t *px = IMG_GetPixels(w.img);
    for (int32_t y = 0; y < src.ny && !in.at_end(); y++) {
        uint8_t *row = px + size_t(y) * stride;
        for (int32_t x = 0; x < src.nx; x++) {
            uint32_t c[3] = {0, 0, 0};
            for (int k = 0; k < comps; k++)
                c[k] = in.read(src.bits);
            w.put(row, x, c);
        }
        if (align)
            in.align(align);
    }
}

// Run-length rows: runs of {count, colour} until the row is full, each row
// from a 16-bit boundary. A run longer than the rest of its row is cut.
void read_runs(const CvtCells &src, const CellWriter &w)
{
    BitReader in{src.data, src.size};
    const int comps = src.mode == 1 ? 3 : 1;
    const size_t stride = IMG_GetFullRowBytes(w.img);
    uint8_t *px = IMG_GetPixels(w.img);
    const uint32_t count_bits = 8 * src.count_bytes;
    for (int32_t y = 0; y < src.ny && !in.at_end(); y++) {
        uint8_t *row = px + size_t(y) * stride;
        int32_t x = 0;
        while (x < src.nx && !in.at_end()) {
            uint32_t n = in.read(count_bits);
            uint32_t c[3] = {0, 0, 0};
            for (int k = 0; k < comps; k++)
                c[k] = in.read(src.bits);
            for (uint32_t i = 0; i < n && x < src.nx; i++, x++)
                w.put(row, x, c);
        }
        in.align(2);
    }
}

} // namespace

uint64_t CVT_CellRowBytes(int32_t nx, int mode, uint32_t bits, uint32_t align)
{
    uint64_t row_bits = uint64_t(nx < 0 ? 0 : nx) * (mode == 1 ? 3 : 1) * bits;
    uint64_t unit = uint64_t(align ? align : 1) * 8;
    return (row_bits + unit - 1) / unit * (unit / 8);
}

int CVT_CellsToImage(ImgImage **out, const CvtCells *src, const ImgColormap *cmap,
                     const CvtColourExtent *ext)
{
    if (!out)
        return CVT_FAILED;
    *out = nullptr;
    if (!src)
        return CVT_FAILED;
    if (src->nx < 1 || src->ny < 1)
        return CVT_NOTHING;
    if (!precision_ok(src->bits) || src->row_align > 4 ||
        (!src->data && src->size))
        return CVT_FAILED;
    if (src->bits == 1 && src->mode == 1) {
        fprintf(stderr, "*** [CVT_CellsToImage] ignores direct 1 bit color ***\n");
        return CVT_FAILED;
    }
    const uint64_t cells = uint64_t(src->nx) * uint64_t(src->ny);
    uint32_t align = src->row_align ? src->row_align : 2;
    if (src->run_length) {
        if (src->count_bytes < 1 || src->count_bytes > 4)
            return CVT_FAILED;
        // A run takes at least a count and a colour: cells beyond what the
        // data could describe are refused before anything is allocated.
        const uint64_t run_bits = 8 * src->count_bytes + src->bits * (src->mode == 1 ? 3 : 1);
        const uint64_t runs = uint64_t(src->size) * 8 / run_bits + 1;
        const uint64_t longest = src->count_bytes >= 3 ? (1ull << 24) : (1ull << (8 * src->count_bytes));
        if (cells > runs * longest)
            return CVT_FAILED;
    } else {
        // Rows padded as stated; data too short for that but long enough for
        // rows without padding are read as such; shorter data is refused.
        const uint64_t padded = CVT_CellRowBytes(src->nx, int(src->mode), src->bits, align);
        const uint64_t tight_bits = cells * (src->mode == 1 ? 3 : 1) * src->bits;
        if (padded * uint64_t(src->ny) > src->size) {
            if ((tight_bits + 7) / 8 > src->size)
                return CVT_FAILED;
            align = 0;
        }
    }
    const ImgPixelFormat *fmt = src->bits == 1 && !src->byte_indexes ? &IMG_Format1Bit
                              : src->mode == 1 ? &IMG_FormatRGB
                                               : &IMG_FormatIndexed;
    if (fmt == &IMG_FormatIndexed && !cmap)
        return CVT_FAILED;
    const ImgAttr attrs[] = {{IMG_ATTR_BIT_ORDER, 1}, {IMG_ATTR_COLORMAP, (intptr_t)cmap}};
    ImgImage *img = nullptr;
    if (IMG_Create(&img, fmt, uint32_t(src->nx), uint32_t(src->ny), attrs,
                   fmt == &IMG_FormatIndexed ? 2 : 1) != IMG_OK ||
        !img || !IMG_GetPixels(img))
        return CVT_FAILED;
    memset(IMG_GetPixels(img), 0, size_t(IMG_GetFullRowBytes(img)) * uint32_t(src->ny));
    const CellWriter w{img, IMG_GetFormatType(img), src->bits, ext};
    if (src->run_length)
        read_runs(*src, w);
    else
        read_packed(*src, w, align);
    *out = img;
    return CVT_OK;
}

CvtCells CVT_CellArrayCells(const CgmCellArrayArgs *rec)
{
    CvtCells c = CVT_MakeCells(rec->mode, rec->nx, rec->ny, rec->bits, rec->data, rec->size);
    c.run_length = rec->rep == 0;
    c.count_bytes = (rec->integer_prec & 3) + 1;
    // Rows start at 16-bit boundaries; 32-bit ones where the reader saw them.
    c.row_align = 2;
    if (rec->layout == 3 && !c.run_length) {
        const uint64_t r32 = CVT_CellRowBytes(rec->nx, int(rec->mode), rec->bits, 4);
        if (r32 != CVT_CellRowBytes(rec->nx, int(rec->mode), rec->bits, 2) && rec->ny > 0 &&
            r32 * uint64_t(rec->ny) <= rec->size)
            c.row_align = 4;
    }
    return c;
}

int CVT_CgmCellArrayToCellArray(QlCellArray *out, const CgmCellArrayArgs *rec,
                                const ImgColormap *cmap, const CvtColourExtent *ext,
                                int vdc_type, int scale_flag, float s, const DidMatrix *m)
{
    if (!out)
        return CVT_FAILED;
    *out = QlCellArray{};
    if (!rec || !m || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    if (rec->nx < 1 || rec->ny < 1)
        return CVT_NOTHING;
    const CgmPoint *corner[3] = {&rec->p, &rec->q, &rec->r};
    float *to[3] = {out->p, out->q, out->r};
    for (int i = 0; i < 3; i++) {
        DidPoint d = cvt_transform(cvt_vdc(corner[i]->x, vdc_type), cvt_vdc(corner[i]->y, vdc_type),
                                   scale_flag, s, *m);
        to[i][0] = d.x;
        to[i][1] = d.y;
    }
    // The fourth corner completes the parallelogram: S = P - (R - Q).
    out->s[0] = out->p[0] - (out->r[0] - out->q[0]);
    out->s[1] = out->p[1] - (out->r[1] - out->q[1]);
    out->nx = rec->nx;
    out->ny = rec->ny;
    out->compression = rec->rep == 0 ? 0 : 1;
    out->color_precision = rec->bits;
    out->row_padding = 1;
    const CvtCells cells = CVT_CellArrayCells(rec);
    ImgImage *img = nullptr;
    int rc = CVT_CellsToImage(&img, &cells, cmap, ext);
    if (rc != CVT_OK)
        return rc;
    out->raster = RAS_CreateFromImage(img, 0);
    IMG_Free(img);
    if (!out->raster)
        return CVT_FAILED;
    QL_CellArrayExtent(out);
    return CVT_OK;
}

int CVT_CgmPatternToImage(ImgImage **out, const CgmPatternTableArgs *rec,
                          const ImgColormap *cmap, const CvtColourExtent *ext)
{
    if (!out)
        return CVT_FAILED;
    *out = nullptr;
    if (!rec)
        return CVT_FAILED;
    // Rows padded to 16 bits when the data hold them, else whole bytes.
    CvtCells c = CVT_MakeCells(rec->mode, rec->nx, rec->ny, rec->bits, rec->data, rec->size);
    c.row_align = 2;
    c.byte_indexes = 1;
    if (c.nx < 1 || c.ny < 1)
        return CVT_NOTHING;
    const uint64_t need =
        (uint64_t(c.nx) * uint64_t(c.ny) * (c.mode == 1 ? 3 : 1) * c.bits + 7) / 8;
    if (need > c.size)
        return CVT_NOTHING;   // short data: the pattern is skipped
    return CVT_CellsToImage(out, &c, cmap, ext);
}
