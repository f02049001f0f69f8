// Tile arrays: the BEGIN TILE ARRAY geometry as a tile-array body, and each
// TILE or BITONAL TILE decoded into an image of its tile-table entry through
// the raster codecs (fax, LZW, JPEG, zlib, PNG).
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codec.h"
#include "cvt.h"
#include "cvt_int.h"
#include "ni.h"
#include "ras.h"
#include "rlb.h"

namespace {

// Tile compression codes as CVT_TileToTile switches on them; codes 0 and 1 carry no cell data and
// yield no image.
enum { TILE_NULL_BG = 0, TILE_NULL_FG = 1, TILE_T6 = 2, TILE_T4_1D = 3, TILE_T4_2D = 4,
       TILE_BITMAP = 5, TILE_RUN_LENGTH = 6, TILE_JPEG = 7, TILE_LZW = 8, TILE_DEFLATE = 9 };

// Unit vector of a direction in whole degrees.
DidPoint unit(int32_t degrees)
{
    // Folds any whole-degree angle into 0..359 first, so -90 becomes 270; 270 and any other
    // remainder fall to {0, -1}.
    switch (((degrees % 360) + 360) % 360) {
    case 0:   return {1, 0};
    case 90:  return {0, 1};
    case 180: return {-1, 0};
    default:  return {0, -1};
    }
}

// Owns one malloc or calloc block and frees it on every return path, so the early CVT_FAILED exits
// below leak nothing.
struct Buffer {
    uint8_t *p = nullptr;
    ~Buffer() { free(p); }
};

// The cells of a tile over data.
CvtCells tile_cells(const CvtTileInput *in, int32_t tw, int32_t th, const uint8_t *data,
                    size_t size)
{
    // A bitonal tile is always read as mode 0 with one bit per cell, whatever in->mode and
    // in->bits hold; the byte count is clamped because the cells take a 32-bit size.
    return CVT_MakeCells(in->bitonal ? 0 : in->mode, tw, th, in->bitonal ? 1 : uint32_t(in->bits),
                         data, uint32_t(std::min<size_t>(size, UINT32_MAX)));
}

// Decoded cell rows (packed as a bitmap tile would carry them) into an image.
int rows_to_image(ImgImage **out, const CvtTileInput *in, int32_t tw, int32_t th,
                  const uint8_t *data, size_t size, uint32_t row_align, const ImgColormap *cmap,
                  const CvtColourExtent *ext)
{
    CvtCells c = tile_cells(in, tw, th, data, size);
    // The caller's row alignment replaces the one the cells were built with, so rows are stepped
    // with that padding.
    c.row_align = row_align;
    return CVT_CellsToImage(out, &c, cmap, ext);
}

// Fax-coded rows: 1 in the code is white, so every bit is complemented to
// make set bits the foreground. Rows that could not be decoded stay clear.
int fax_tile(ImgImage **out, int mode, const CvtTileInput *in, int32_t tw, int32_t th)
{
    // Each row takes at least one bit of code.
    if (tw > 65535 || uint64_t(th) > uint64_t(in->size) * 8 + 8)
        return CVT_FAILED;
    // Bytes per packed one-bit row, e.g. tw = 10 gives 2.
    const size_t row = (size_t(tw) + 7) / 8;
    Buffer rows;
    if (!(rows.p = (uint8_t *)calloc(size_t(th), row)))
        return CVT_FAILED;
    int done = 0;
    // A second pass runs only when the first decoded no row, and only for T.4 one-dimensional
    // code, which is retried as CCITT_MH; other modes get m = -1 and stop.
    for (int attempt = 0; attempt < 2 && done == 0; attempt++) {
        // T.4 one-dimensional code comes with or without end-of-line codes.
        const int m = attempt == 0 ? mode : mode == CCITT_G3_1D ? CCITT_MH : -1;
        if (m < 0)
            break;
        int h = CCITT_Open(m, tw);
        if (h < 0)
            return CVT_FAILED;
        size_t at = 0;
        // Rows are decoded one at a time so a bad row ends the tile without losing the rows before
        // it; afterwards done is the count of rows decoded.
        for (done = 0; done < th; done++) {
            int used = CCITT_DecodeRows(h, 1, rows.p + size_t(done) * row, in->data + at,
                                        in->size - at);
            if (used < 0)
                break;
            at += size_t(used);
        }
        CCITT_Close(h);
    }
    if (done == 0)
        return CVT_FAILED;
    // Only the decoded rows are inverted; the calloc'd rows after them stay zero.
    for (size_t i = 0; i < size_t(done) * row; i++)
        rows.p[i] = uint8_t(~rows.p[i]);
    // The copy marks the rows as one bit per cell; they are byte-aligned, so alignment 1 is
    // passed.
    CvtTileInput bits = *in;
    bits.bitonal = 1;
    return rows_to_image(out, &bits, tw, th, rows.p, size_t(th) * row, 1, nullptr, nullptr);
}

// A JPEG tile as a 24-bit image (grey widened), cut or padded to the tile.
int jpeg_tile(ImgImage **out, const CvtTileInput *in, int32_t tw, int32_t th)
{
    int w = 0, h = 0, comps = 0;
    if (!JPG_ReadHeader(in->data, in->size, &w, &h, &comps) || w < 1 || h < 1 ||
        (comps != 1 && comps != 3))
        return CVT_FAILED;
    // The stream's image may not be much larger than the tile.
    if (uint64_t(w) * uint64_t(h) > 4 * uint64_t(tw) * uint64_t(th))
        return CVT_FAILED;
    // The decoder writes tightly packed rows of comps bytes per pixel, so this is the whole buffer
    // it needs.
    const size_t bytes = size_t(w) * size_t(h) * size_t(comps);
    Buffer px;
    if (!(px.p = (uint8_t *)malloc(bytes)))
        return CVT_FAILED;
    if (!JPG_DecompressFromMemory(in->data, in->size, px.p, bytes))
        return CVT_FAILED;
    ImgImage *img = nullptr;
    if (IMG_Create(&img, &IMG_FormatRGB, uint32_t(tw), uint32_t(th), nullptr, 0) != IMG_OK ||
        !img)
        return CVT_FAILED;
    const size_t stride = IMG_GetFullRowBytes(img);
    uint8_t *dst = IMG_GetPixels(img);
    // White fill, so any part of the tile the stream does not reach stays white.
    memset(dst, 255, stride * size_t(th));
    // Only the overlap of stream and tile is copied; a grey sample is repeated into all three
    // channels.
    const int cw = std::min(w, tw), ch = std::min(h, th);
    for (int y = 0; y < ch; y++) {
        const uint8_t *s = px.p + size_t(y) * size_t(w) * size_t(comps);
        uint8_t *d = dst + size_t(y) * stride;
        for (int x = 0; x < cw; x++)
            for (int k = 0; k < 3; k++)
                d[3 * x + k] = s[comps == 3 ? 3 * x + k : x];
    }
    *out = img;
    return CVT_OK;
}

// Bytes of the packed rows of a tile, rows padded to align bytes.
uint64_t packed_bytes(const CvtTileInput *in, int32_t tw, int32_t th, uint32_t align)
{
    // Row bytes for the tile's cell width and precision at the given alignment, times the row
    // count.
    return CVT_CellRowBytes(tw, in->bitonal ? 0 : int(in->mode),
                            in->bitonal ? 1 : uint32_t(in->bits), align) *
           uint64_t(th);
}

// Rows as the tile's data expand them: padded rows when the data fill them,
// else rows without padding.
uint32_t layout_of(const CvtTileInput *in, int32_t tw, int32_t th, uint32_t align, size_t made)
{
    // E.g. when padded rows need 1000 bytes but the codec produced 900, the data are read as
    // unpadded rows (alignment 0).
    return made >= packed_bytes(in, tw, th, align) ? align : 0;
}

int lzw_tile(ImgImage **out, const CvtTileInput *in, int32_t tw, int32_t th, uint32_t align,
             const ImgColormap *cmap, const CvtColourExtent *ext)
{
    const uint64_t need = packed_bytes(in, tw, th, align);
    // One 12-bit code expands to at most 4096 bytes.
    if (need > uint64_t(in->size) * 2731 + 4096 || need > IMG_MAX_BUFFER_BYTES)
        return CVT_FAILED;
    Buffer px;
    // One spare byte past need; calloc zeroes whatever the decoder leaves unwritten.
    if (!(px.p = (uint8_t *)calloc(1, size_t(need) + 1)))
        return CVT_FAILED;
    int h = LZW_Open(0, 8, 12);
    if (h < 0)
        return CVT_FAILED;
    // The output is capped at need bytes.
    int used = LZW_Decode(h, px.p, in->data, in->size, int(need));
    LZW_Close(h);
    // A result of zero or less is taken as failure.
    if (used <= 0)
        return CVT_FAILED;
    if (in->bitonal)   // coded with set bits as the background
        for (uint64_t i = 0; i < need; i++)
            px.p[i] = uint8_t(~px.p[i]);
    // LZW rows are always read with the padded layout, unlike the deflate path.
    return rows_to_image(out, in, tw, th, px.p, size_t(need), align, cmap, ext);
}

int zlib_tile(ImgImage **out, const CvtTileInput *in, int32_t tw, int32_t th, uint32_t align,
              const ImgColormap *cmap, const CvtColourExtent *ext)
{
    static const uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // A stream with the PNG signature is loaded as a whole raster and keeps its own size; the
    // packed-row path is skipped.
    if (in->size >= 8 && memcmp(in->data, png_signature, 8) == 0) {
        int handle = RLB_LoadMemory(in->data, in->size);
        if (handle < 0)
            return CVT_FAILED;
        RasterImage *r = RAS_CreateFromHandle(handle, 0);
        if (!r) {
            // The loaded handle is released here when no raster could be made from it.
            RLB_Free(handle);
            return CVT_FAILED;
        }
        *out = RAS_ToImage(r);
        RAS_Release(r);
        return *out ? CVT_OK : CVT_FAILED;
    }
    const uint64_t need = packed_bytes(in, tw, th, align);
    // Deflate expands by at most 1032 to 1.
    if (need > uint64_t(in->size) * 1032 + 1024 || need > IMG_MAX_BUFFER_BYTES)
        return CVT_FAILED;
    Buffer px;
    if (!(px.p = (uint8_t *)calloc(1, size_t(need) + 1)))
        return CVT_FAILED;
    // On entry the buffer capacity, on return the bytes uncompress produced.
    uLongf made = uLongf(need);
    int rc = uncompress(px.p, &made, in->data, uLong(in->size));
    // Z_BUF_ERROR still leaves the bytes decoded so far in px, so a short or overlong stream gives
    // a partial tile rather than a failure.
    if (rc != Z_OK && rc != Z_BUF_ERROR)
        return CVT_FAILED;
    // The count actually produced picks padded or unpadded rows.
    return rows_to_image(out, in, tw, th, px.p, size_t(need),
                         layout_of(in, tw, th, align, size_t(made)), cmap, ext);
}

} // namespace

// Alignment in bytes: 8, 16, 24 or 32 give 1 to 4 (e.g. 16 gives 2), codes 0 to 3 give 1 to 4
// (e.g. 2 gives 3), anything else 1.
uint32_t CVT_TileRowAlign(int32_t indicator)
{
    if (indicator >= 8 && indicator <= 32 && indicator % 8 == 0)
        return uint32_t(indicator / 8);   // given in bits
    if (indicator >= 0 && indicator <= 3)
        return uint32_t(indicator + 1);   // given as a code
    return 1;
}

int CVT_CgmBeginTileArrayToTileArray(QlTileArray *out, const CgmBeginTileArrayArgs *rec,
                                     int vdc_type, int scale_flag, float s, const DidMatrix *m)
{
    if (!out)
        return CVT_FAILED;
    *out = QlTileArray{};
    if (!rec || !m || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    // Geometry out of range answers CVT_NOTHING, which is kept apart from the CVT_FAILED of bad
    // arguments.
    if (rec->tiles_path < 1 || rec->tiles_line < 1 || rec->cells_path < 1 || rec->cells_line < 1 ||
        uint64_t(rec->cells_path) * uint64_t(rec->cells_line) > CVT_MAX_TILE_CELLS ||
        uint64_t(rec->tiles_path) * uint64_t(rec->tiles_line) > IMG_MAX_TILES ||
        rec->cell_path < 0 || rec->cell_path > 3 || rec->line_progression < 0 ||
        rec->line_progression > 1)
        return CVT_NOTHING;
    const double size_p = rec->cell_size_path, size_l = rec->cell_size_line;
    // The negated comparisons also reject NaN sizes.
    if (!(size_p > 0) || !(size_l > 0) || !std::isfinite(size_p) || !std::isfinite(size_l))
        return CVT_NOTHING;
    DidPoint pos = cvt_transform(cvt_vdc(rec->position.x, vdc_type),
                                 cvt_vdc(rec->position.y, vdc_type), scale_flag, s, *m);
    out->x = pos.x;
    out->y = pos.y;
    out->path_dir = rec->cell_path * 90;
    // line_dir is relative to the cell path: line progression 0 turns 90 degrees from it, 1 turns
    // 270.
    out->line_dir = rec->line_progression == 0 ? 90 : 270;
    out->tiles_path = rec->tiles_path;
    out->tiles_line = rec->tiles_line;
    out->tile_cells_path = rec->cells_path;
    out->tile_cells_line = rec->cells_line;
    // With scale_flag 1 and a nonzero s the cell sizes are divided by s; otherwise they are kept
    // as given.
    out->cells_unit_path = float(scale_flag == 1 && s != 0 ? size_p / s : size_p);
    out->cells_unit_line = float(scale_flag == 1 && s != 0 ? size_l / s : size_l);
    out->offset_path = rec->offset_path;
    out->offset_line = rec->offset_line;
    out->cells_path = rec->ncells_path;
    out->cells_line = rec->ncells_line;

    // Grid corners in VDC, each through the import transform: the position is
    // the image's first cell, the grid starts the image offset before it.
    const DidPoint u = unit(out->path_dir), v = unit(out->path_dir + out->line_dir);
    const double x = cvt_vdc(rec->position.x, vdc_type), y = cvt_vdc(rec->position.y, vdc_type);
    // The offsets and grid lengths are counts of cells divided by the cell sizes.
    const double ox = rec->offset_path / size_p, oy = rec->offset_line / size_l;
    const double gw = double(rec->tiles_path) * rec->cells_path / size_p;
    const double gh = double(rec->tiles_line) * rec->cells_line / size_l;
    const double p0[2] = {x - ox * u.x - oy * v.x, y - ox * u.y - oy * v.y};
    const double corner[4][2] = {
        {p0[0], p0[1]},
        {p0[0] + gw * u.x + gh * v.x, p0[1] + gw * u.y + gh * v.y},
        {p0[0] + gw * u.x, p0[1] + gw * u.y},
        {p0[0] + gh * v.x, p0[1] + gh * v.y},
    };
    for (int i = 0; i < 4; i++) {
        DidPoint d = cvt_transform(corner[i][0], corner[i][1], scale_flag, s, *m);
        out->corners[i][0] = d.x;
        out->corners[i][1] = d.y;
    }
    // The extent is worked out from the corners, so it must come after they are filled.
    QL_TileArrayExtent(out);
    return CVT_OK;
}

int CVT_TileToTile(QlTile *out, const QlTileArray *array, const CvtTileInput *in,
                   const ImgColormap *cmap, const CvtColourExtent *ext)
{
    if (!out)
        return CVT_FAILED;
    *out = QlTile{};
    // Null data is accepted only with size 0.
    if (!array || !in || (!in->data && in->size))
        return CVT_FAILED;
    out->compression = uint32_t(in->compression);
    out->row_padding = uint32_t(in->row_padding);
    // Bitonal tiles record precision 1 and flag 1; other tiles record the cell bits and flag 0.
    out->color_precision = in->bitonal ? 1 : uint32_t(in->bits);
    out->flags = in->bitonal ? 1 : 0;
    const int32_t tw = array->tile_cells_path, th = array->tile_cells_line;
    if (tw < 1 || th < 1)
        return CVT_FAILED;
    const uint32_t align = CVT_TileRowAlign(in->row_padding);
    ImgImage *img = nullptr;
    int rc;
    switch (in->compression) {
    case TILE_NULL_BG:
    case TILE_NULL_FG:
        // Null tiles succeed with no image: out->image and out->pixels stay null.
        return CVT_OK;
    case TILE_T6:
        rc = fax_tile(&img, CCITT_G4, in, tw, th);
        break;
    case TILE_T4_1D:
        rc = fax_tile(&img, CCITT_G3_1D, in, tw, th);
        break;
    case TILE_T4_2D:
        rc = fax_tile(&img, CCITT_G3_2D, in, tw, th);
        break;
    case TILE_BITMAP:
        // Uncompressed rows are read straight from the record at the padding alignment.
        rc = rows_to_image(&img, in, tw, th, in->data, in->size, align, cmap, ext);
        break;
    case TILE_RUN_LENGTH: {
        CvtCells c = tile_cells(in, tw, th, in->data, in->size);
        // Run-length cells are read with the input's count width; no row alignment is applied
        // here.
        c.run_length = 1;
        c.count_bytes = in->count_bytes;
        rc = CVT_CellsToImage(&img, &c, cmap, ext);
        break;
    }
    case TILE_JPEG:
        rc = jpeg_tile(&img, in, tw, th);
        break;
    case TILE_LZW:
        rc = lzw_tile(&img, in, tw, th, align, cmap, ext);
        break;
    case TILE_DEFLATE:
        rc = zlib_tile(&img, in, tw, th, align, cmap, ext);
        break;
    default:
        return CVT_FAILED;
    }
    if (rc != CVT_OK || !img) {
        // A codec may fail after making an image, so whatever img holds is released.
        IMG_Free(img);
        return CVT_FAILED;
    }
    // The tile takes the image; pixels points into its buffer and is valid only while the image
    // lives.
    out->image = img;
    out->pixels = IMG_GetPixels(img);
    return CVT_OK;
}
