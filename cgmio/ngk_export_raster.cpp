// Raster objects of a save: each cell array (and tile array, composed first)
// written as one packed CELL ARRAY of 8-bit cells, RGB in direct-colour
// pictures and the nearest entries of the picture's colour map otherwise.
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "cvt.h"
#include "nc_status.h"
#include "ngk_export.h"
#include "ngk_export_int.h"
#include "ni_int.h"
#include "ql_object.h"
#include "ras.h"

namespace {

// The colour of each pixel of a row as 0xRRGGBB.
void row_colours(ImgImage *img, uint32_t y, const QlCellArray *c, uint32_t *out)
{
    // Each pixel comes out as 0xRRGGBB and depends on the format. 1-bit pixels take the cell's
    // foreground, or black when it is unset, and its background, or white when it is unset.
    // Indexed and grey pixels go through the colour map, or repeat their byte in all three
    // channels when there is none; for example, 0x80 becomes 0x808080. Any other format is read as
    // three bytes per pixel.
    const uint32_t w = IMG_GetWidth(img), type = IMG_GetFormatType(img);
    const uint8_t *row = IMG_PixelAddress(img, 0, int(y), nullptr, nullptr, nullptr);
    const ImgColormap *cm = IMG_GetColormap(img);
    // Each channel keeps only its low 8 bits.
    auto rgb = [](const DidNamedColor *e, uint32_t dflt) {
        return e ? uint32_t(e->red & 255) << 16 | uint32_t(e->green & 255) << 8 |
                       uint32_t(e->blue & 255)
                 : dflt;
    };
    const uint32_t fg = rgb(c->foreground, 0), bg = rgb(c->background, 0xFFFFFF);
    for (uint32_t x = 0; x < w; x++) {
        if (type == IMG_FMT_1BIT) {
            out[x] = IMG_GetPixelBit(img, row + x / 8, x) ? fg : bg;
        } else if (type == IMG_FMT_INDEXED || type == IMG_FMT_GREY) {
            uint32_t v = 0;
            for (int k = 0; k < 3; k++)
                v = v << 8 | uint32_t(cm ? IMG_ColormapValue(cm, k, row[x]) : row[x]);
            out[x] = v;
        } else {
            out[x] = uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2];
        }
    }
}

// The picture colour-map entry nearest to a colour.
int32_t nearest_index(uint32_t rgb, std::unordered_map<uint32_t, int32_t> &memo)
{
    // The memo lives for one call of ngk_image_cells, so each distinct colour is searched only
    // once per image.
    auto it = memo.find(rgb);
    if (it != memo.end())
        return it->second;
    const int r = int(rgb >> 16), g = int(rgb >> 8 & 255), b = int(rgb & 255);
    int32_t best = 0;
    long best_d = -1;
    const auto &t = ni_export.colour_triples;
    // Uses squared RGB distance; a tie keeps the earlier entry, because the comparison is strict,
    // and an empty table gives index 0.
    for (size_t i = 0; i < t.size(); i++) {
        long dr = long(t[i].red) - r, dg = long(t[i].green) - g, db = long(t[i].blue) - b;
        long d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = int32_t(i);
        }
    }
    memo.emplace(rgb, best);
    return best;
}

CgmPoint vdc_point(const float *p)
{
    CgmPoint out{};
    out.x.i = NI_WorldToVdc(p[0]);
    out.y.i = NI_WorldToVdc(p[1]);
    return out;
}

CgmPoint vdc_corner(const float *p)
{
    return vdc_point(p);
}

} // namespace

int ngk_image_cells(ImgImage *src, const DidNamedColor *fg, const DidNamedColor *bg,
                    std::vector<uint8_t> &data)
{
    const int32_t nx = int32_t(IMG_GetWidth(src)), ny = int32_t(IMG_GetHeight(src));
    const int direct = ni_export.direct ? 1 : 0;
    // The stride rounds each row up to an even byte count. For example, 5 pixels take 6 bytes in
    // indexed mode and 15 bytes padded to 16 in direct mode.
    const size_t row_bytes = size_t(nx) * (direct ? 3 : 1);
    const size_t stride = row_bytes + (row_bytes & 1);
    std::vector<uint32_t> colours;
    // An allocation failure is caught here and reported as 0, which the callers treat as a failed
    // write.
    try {
        data.assign(stride * size_t(ny), 0);
        colours.assign(size_t(nx), 0);
    } catch (...) {
        return 0;
    }
    QlCellArray two{};
    two.foreground = const_cast<DidNamedColor *>(fg);
    two.background = const_cast<DidNamedColor *>(bg);
    std::unordered_map<uint32_t, int32_t> memo;
    for (int32_t y = 0; y < ny; y++) {
        row_colours(src, uint32_t(y), &two, colours.data());
        uint8_t *out = data.data() + size_t(y) * stride;
        for (int32_t x = 0; x < nx; x++) {
            const uint32_t v = colours[size_t(x)];
            if (direct) {
                out[3 * x] = uint8_t(v >> 16);
                out[3 * x + 1] = uint8_t(v >> 8);
                out[3 * x + 2] = uint8_t(v);
            } else {
                out[x] = uint8_t(nearest_index(v, memo));
            }
        }
    }
    return 1;
}

namespace {

int write_cells(const QlCellArray *c)
{
    // A raster is converted only when the cell array has no image, and only that converted image
    // is freed below.
    ImgImage *img = c->image ? nullptr : RAS_ToImage(c->raster);
    ImgImage *src = c->image ? c->image : img;
    if (!src)
        return 1;
    std::vector<uint8_t> data;
    const int ok = ngk_image_cells(src, c->foreground, c->background, data);
    CgmCellArrayArgs a{};
    a.mode = ni_export.direct ? 1 : 0;
    a.p = vdc_corner(c->p);
    a.q = vdc_corner(c->q);
    a.r = vdc_corner(c->r);
    // The dimensions are read before the image is freed, and the result of the cell conversion is
    // checked only afterwards, so the converted image is released on both paths.
    a.nx = int32_t(IMG_GetWidth(src));
    a.ny = int32_t(IMG_GetHeight(src));
    IMG_Free(img);
    if (!ok)
        return 1;
    a.bits = 8;
    a.rep = 1;
    a.size = uint32_t(data.size());
    a.data = data.data();
    a.layout = 1;
    a.integer_prec = 1;
    return RTO_WriteCellArray(&a) ? 1 : 0;
}

} // namespace

// Returns 1 for a null object, a missing body or any kind other than the two array kinds. A tile
// array is copied and composed into a cell array first, and both temporaries are freed whatever
// the result.
int ngk_write_raster(NiSheet *, NiObject *o)
{
    if (!o)
        return 1;
    if (o->kind == NI_KIND_CELLARRAY)
        return o->body.cell ? write_cells(o->body.cell) : 1;
    if (o->kind != NI_KIND_TILEARRAY || !o->body.tile)
        return 1;
    QlTileArray copy{};
    QlCellArray cells{};
    int rc = 1;
    if (QL_CopyTileArrayBody(&copy, o->body.tile, 0x7FFFF) && QL_TileArrayToCellArray(&cells, &copy))
        rc = write_cells(&cells);
    QL_FreeTileArrayBody(&copy, 0x7FFFF, 0);
    QL_FreeCellArrayBody(&cells, 0x3FF, 0);
    return rc;
}
