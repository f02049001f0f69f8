// Raster objects: a tile array composed into one cell array and a cell array
// cut back into a one-tile tile array; the compression codes of both and the
// format flags by which raster and CGM files are named.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ni_int.h"
#include "ql_object.h"
#include "ras.h"

namespace {

// Tile compression types.
enum { TILE_NULL_BG = 0, TILE_NULL_FG = 1, TILE_T6 = 2, TILE_T4_1D = 3, TILE_T4_2D = 4,
       TILE_BITMAP = 5, TILE_RUN_LENGTH = 6, TILE_JPEG = 7, TILE_LZW = 8, TILE_DEFLATE = 9 };

// One row of code_map: a cell-array compression code and its tile type.
struct CodePair {
    uint32_t cell, tile;
};
// Cell-array compression code and the tile type it is written as; read back
// the same way (other tile types read as packed cells).
const CodePair code_map[] = {
    {0, TILE_RUN_LENGTH}, {1, TILE_BITMAP}, {2, TILE_NULL_FG}, {3, TILE_NULL_BG},
    {4, TILE_T6},         {5, TILE_T4_1D},  {6, TILE_T4_2D},   {8, TILE_RUN_LENGTH},
    {9, TILE_LZW},        {10, TILE_JPEG},  {11, TILE_DEFLATE},
};

// Returns the first match in table order; run-length tiles appear twice and read back as cell code
// 0. An unlisted tile type reads as 1.
uint32_t tile_to_cell_code(uint32_t tile)
{
    for (const CodePair &c : code_map)
        if (c.tile == tile)
            return c.cell;
    return 1;
}

// Cell codes missing from the table, such as 7, become bitmap tiles; cell code 8 is written as run
// length and so reads back as 0.
uint32_t cell_to_tile_code(uint32_t cell)
{
    for (const CodePair &c : code_map)
        if (c.cell == cell)
            return c.tile;
    return TILE_BITMAP;
}

// Unit vector of an angle in whole degrees (multiples of 90 exact).
void direction(int32_t degrees, float out[2])
{
    // Brings any angle into 0..359, so -90 becomes 270 and gives (0, -1); angles off the four axes
    // use float cos and sin.
    int d = ((degrees % 360) + 360) % 360;
    out[0] = d == 0 ? 1.0f : d == 180 ? -1.0f : d == 90 || d == 270 ? 0.0f : std::cos(d * 3.14159265f / 180);
    out[1] = d == 90 ? 1.0f : d == 270 ? -1.0f : d == 0 || d == 180 ? 0.0f : std::sin(d * 3.14159265f / 180);
}

// All-zero corners mean none were set; the caller then places the image by position and directions
// instead.
bool has_corners(const QlTileArray *t)
{
    for (const auto &c : t->corners)
        if (c[0] != 0 || c[1] != 0)
            return true;
    return false;
}

// The part of the tile grid that the image covers: the cells from the image
// offset on, as many as the array names, cut to the grid; the whole grid when
// those numbers do not fit it.
struct Crop {
    int x, y, w, h;
};
// Example: a 100 x 50 grid, offset (10, 5) and cell counts 40 and 0 give x 10, y 5, w 40, h 45,
// since a count below 1 keeps the rest of the grid. An offset outside the grid ignores the counts
// too.
Crop image_crop(const QlTileArray *t, int grid_w, int grid_h)
{
    Crop c{0, 0, grid_w, grid_h};
    if (t->offset_path >= 0 && t->offset_path < grid_w && t->offset_line >= 0 &&
        t->offset_line < grid_h) {
        c.x = t->offset_path;
        c.y = t->offset_line;
        c.w = grid_w - c.x;
        c.h = grid_h - c.y;
        if (t->cells_path >= 1 && t->cells_path < c.w)
            c.w = t->cells_path;
        if (t->cells_line >= 1 && t->cells_line < c.h)
            c.h = t->cells_line;
    }
    return c;
}

void clear(ImgImage *img)
{
    // Full row bytes include row padding, so the whole buffer is zeroed; nothing happens when the
    // image has no pixels.
    if (uint8_t *px = IMG_GetPixels(img))
        memset(px, 0, size_t(IMG_GetFullRowBytes(img)) * IMG_GetHeight(img));
}

// A tile-sized block painted for a tile that has no image: the background
// (null background or a failed decode) or the foreground (null foreground).
ImgImage *uniform_tile(const ImgImage *like, const QlTile &tile, int w, int h)
{
    ImgImage *img = nullptr;
    // Made in the format of the output image so it can be copied into it without conversion.
    if (IMG_CreateLike(like, uint32_t(w), uint32_t(h), &img) != IMG_OK || !img)
        return nullptr;
    const bool fg = tile.compression == TILE_NULL_FG;
    const uint32_t type = IMG_GetFormatType(img);
    clear(img);
    // Bitonal blocks stay zero for background and get all bits set for foreground; RGB and 32-bit
    // blocks take the named colour, white for background and black for foreground when none is
    // given; other formats write value 1 for foreground and stay 0 otherwise.
    if (type == IMG_FMT_1BIT) {
        if (fg)
            memset(IMG_GetPixels(img), 0xFF, size_t(IMG_GetFullRowBytes(img)) * uint32_t(h));
    } else if (type == IMG_FMT_RGB || type == IMG_FMT_32BIT) {
        const DidNamedColor *c = fg ? tile.foreground : tile.background;
        uint8_t rgb[4] = {fg ? uint8_t(0) : uint8_t(255), fg ? uint8_t(0) : uint8_t(255),
                          fg ? uint8_t(0) : uint8_t(255), 0};
        if (c) {
            rgb[0] = uint8_t(c->red);
            rgb[1] = uint8_t(c->green);
            rgb[2] = uint8_t(c->blue);
        }
        IMG_Fill(img, rgb);
    } else if (fg) {
        memset(IMG_GetPixels(img), 1, size_t(IMG_GetFullRowBytes(img)) * uint32_t(h));
    }
    return img;
}

// The pixel format the tiles are composed in: the one their images share,
// else 24-bit RGB; null when no tile has an image and none is bitonal.
const ImgPixelFormat *compose_format(const QlTileArray *t, int n)
{
    const ImgImage *first = nullptr;
    bool mixed = false, bitonal = false;
    for (int i = 0; i < n; i++) {
        const QlTile &tile = t->tiles[i];
        // A tile counts as bitonal by bit 1 of its flags, even when it has no image.
        bitonal |= (tile.flags & 1) != 0;
        if (!tile.image)
            continue;
        if (!first)
            first = tile.image;
        else if (IMG_GetFormatType(tile.image) != IMG_GetFormatType(first))
            mixed = true;
    }
    // Images of differing format types are composed as RGB, and compose converts each one.
    if (mixed)
        return &IMG_FormatRGB;
    if (first)
        return IMG_GetFormat(first);
    return bitonal ? &IMG_Format1Bit : nullptr;
}

// The tiles composed into one new image of w x h cells whose first cell is
// cell (crop.x, crop.y) of the grid; null when it cannot be made.
ImgImage *compose(const QlTileArray *t, int n, const Crop &crop)
{
    const ImgPixelFormat *fmt = compose_format(t, n);
    if (!fmt)
        return nullptr;
    const int tw = t->tile_cells_path, th = t->tile_cells_line;
    ImgColormap *cmap = nullptr;
    // The colormap comes from the first tile whose image already has the chosen format type; with
    // none, the attribute is passed with a count of 0.
    for (int i = 0; i < n && !cmap; i++)
        if (t->tiles[i].image && IMG_GetFormatType(t->tiles[i].image) == fmt->type)
            cmap = IMG_GetColormap(t->tiles[i].image);
    const ImgAttr attrs[] = {{IMG_ATTR_COLORMAP, (intptr_t)cmap}};
    ImgImage *out = nullptr;
    if (IMG_Create(&out, fmt, uint32_t(crop.w), uint32_t(crop.h), attrs, cmap ? 1 : 0) !=
            IMG_OK ||
        !out)
        return nullptr;
    clear(out);
    const int per_row = t->tiles_path;
    for (int i = 0; i < n; i++) {
        const QlTile &tile = t->tiles[i];
        // Tiles lie row by row, tiles_path to a row, shifted by the crop origin. With 3 tiles a
        // row, 64 x 64 tiles and crop x 10, tile 4 starts at gx 54, gy 64.
        const int gx = (i % per_row) * tw - crop.x, gy = (i / per_row) * th - crop.y;
        const int x0 = gx < 0 ? 0 : gx, y0 = gy < 0 ? 0 : gy;
        const int x1 = std::min(gx + tw, crop.w), y1 = std::min(gy + th, crop.h);
        // Tiles wholly outside the crop are skipped, and so are tiles past held, which leaves
        // their cells cleared.
        if (x1 <= x0 || y1 <= y0)
            continue;
        ImgImage *src = tile.image, *made = nullptr;
        // Converted images and uniform blocks are held in made and freed after the copy; the
        // tile's own image is never freed here.
        if (src && IMG_GetFormatType(src) != fmt->type) {
            if (IMG_Convert(src, nullptr, fmt, &made) != IMG_OK)
                made = nullptr;
            src = made;
        }
        if (!src)
            src = made = uniform_tile(out, tile, tw, th);
        if (src) {
            const int sw = int(IMG_GetWidth(src)), sh = int(IMG_GetHeight(src));
            // Also limited by the source size, so an image smaller than a tile is not read past
            // its edge; the source offset is nonzero only for tiles cut by the crop's left or top.
            const int w = std::min(x1 - x0, sw - (x0 - gx)), h = std::min(y1 - y0, sh - (y0 - gy));
            if (w > 0 && h > 0)
                IMG_CopyRect(out, x0, y0, w, h, src, x0 - gx, y0 - gy, nullptr);
        }
        IMG_Free(made);
    }
    return out;
}

} // namespace

// Changes t: the first tile's image can be taken over and the colormap moves to out. On success
// out is overwritten whole; out is left for the caller to free.
int QL_TileArrayToCellArray(QlCellArray *out, QlTileArray *t)
{
    if (!out || !t || !t->tiles || t->tiles_held < 1 || t->tile_cells_path < 1 ||
        t->tile_cells_line < 1 || t->tiles_path < 1 || t->tiles_line < 1)
        return 0;
    // Caps the tile count at the grid size; the product is taken in long long so that large grids
    // cannot overflow int.
    const int held = std::min<long long>(t->tiles_held, (long long)t->tiles_path * t->tiles_line);
    // Only the rows of tiles that were read are composed.
    const int rows = (held + t->tiles_path - 1) / t->tiles_path;
    const long long gw = (long long)t->tiles_path * t->tile_cells_path;
    const long long gh = (long long)rows * t->tile_cells_line;
    if (gw > INT32_MAX || gh > INT32_MAX)
        return 0;
    const Crop crop = image_crop(t, int(gw), int(gh));
    const QlTile &first = t->tiles[0];
    ImgImage *img = nullptr;
    const bool whole = crop.x == 0 && crop.y == 0 && crop.w == int(gw) && crop.h == int(gh);
    // One tile that exactly fills an uncropped grid is used as it is instead of being composed.
    if (held == 1 && whole && first.image && int(IMG_GetWidth(first.image)) == crop.w &&
        int(IMG_GetHeight(first.image)) == crop.h) {
        img = first.image;   // taken over
        t->tiles[0].image = nullptr;
    } else {
        img = compose(t, held, crop);
    }
    if (!img)
        return 0;

    *out = QlCellArray{};
    // Compression, precision, padding and the user fields come from the first tile only.
    out->compression = tile_to_cell_code(first.compression);
    out->color_precision = first.color_precision;
    out->row_padding = first.row_padding;
    out->user_free = first.free_fn;
    out->user_word = first.word;
    out->pixels = nullptr;
    out->flags = 1;
    // Colours come from the first bitonal tile; without one they stay null from the reset above.
    for (int i = 0; i < held; i++) {
        if (t->tiles[i].flags & 1) {
            out->foreground = t->tiles[i].foreground;
            out->background = t->tiles[i].background;
            break;
        }
    }
    out->transparent = t->transparent;
    out->transparent_on = t->transparent_on;
    out->colormap = t->colormap;
    t->colormap = nullptr;
    out->nx = crop.w;
    out->ny = crop.h;

    // Corners: P the first cell, R the end of the first row, Q opposite P.
    const float W = t->cells_unit_path > 0 ? crop.w / t->cells_unit_path : float(crop.w);
    const float H = t->cells_unit_line > 0 ? crop.h / t->cells_unit_line : float(crop.h);
    float u[2], v[2];
    if (has_corners(t)) {
        // Corners of the whole grid as the import placed them: the image's
        // share of them along both sides.
        const float *p0 = t->corners[0], *r0 = t->corners[2], *s0 = t->corners[3];
        // The height share uses every tile row, not only those read, so the per-cell scale stays
        // the same when fewer rows were read.
        const float fw = float(gw), fh = float(t->tiles_line) * float(t->tile_cells_line);
        for (int k = 0; k < 2; k++) {
            // Per-cell steps: P at (0, 0) and R at (50, 0) over a grid 100 cells wide give u (0.5,
            // 0), so crop x 10 moves P by 5.
            u[k] = (r0[k] - p0[k]) / fw;
            v[k] = (s0[k] - p0[k]) / fh;
        }
        for (int k = 0; k < 2; k++) {
            out->p[k] = p0[k] + u[k] * crop.x + v[k] * crop.y;
            out->r[k] = out->p[k] + u[k] * crop.w;
            out->s[k] = out->p[k] + v[k] * crop.h;
            out->q[k] = out->r[k] + v[k] * crop.h;
        }
    } else {
        direction(t->path_dir, u);
        direction(t->path_dir + (t->line_dir == 90 ? 90 : 270), v);
        out->p[0] = t->x;
        out->p[1] = t->y;
        for (int k = 0; k < 2; k++) {
            out->r[k] = out->p[k] + W * u[k];
            out->s[k] = out->p[k] + H * v[k];
            out->q[k] = out->r[k] + H * v[k];
        }
    }
    QL_CellArrayExtent(out);

    out->raster = RAS_CreateFromImage(img, 0);
    // The image is released whether or not the raster was made; on failure the body fields under
    // 0x3FF are freed, but not out itself.
    IMG_Free(img);
    if (!out->raster) {
        QL_FreeCellArrayBody(out, 0x3FF, 0);
        return 0;
    }
    RAS_SetFlag(out->raster, int(out->compression));
    return 1;
}

int QL_CellArrayToTileArray(QlTileArray *out, const QlCellArray *c)
{
    if (!out || !c || c->nx < 1 || c->ny < 1)
        return 0;
    *out = QlTileArray{};
    // The whole cell array becomes one tile whose size equals the array's cell counts.
    out->tiles = (QlTile *)calloc(1, sizeof(QlTile));
    if (!out->tiles)
        return 0;
    out->tiles_held = 1;
    out->x = c->p[0];
    out->y = c->p[1];
    out->path_dir = 0;
    out->line_dir = 1;
    out->tiles_path = out->tiles_line = 1;
    out->tile_cells_path = out->cells_path = c->nx;
    out->tile_cells_line = out->cells_line = c->ny;
    const float dx = c->r[0] - c->p[0], dy = c->r[1] - c->q[1];
    // Cells per unit is the cell count over the corner distance, 0 when the distance is 0: 200
    // cells across 50 units give 4.
    out->cells_unit_path = dx != 0 ? c->nx / dx : 0;
    out->cells_unit_line = dy != 0 ? c->ny / dy : 0;
    out->transparent = c->transparent;
    out->transparent_on = c->transparent_on;

    QlTile &tile = out->tiles[0];
    tile.compression = cell_to_tile_code(c->compression);
    ImgImage *img = nullptr;
    // A held image is preferred and duplicated so the cell array keeps its own; otherwise the
    // image is made from the raster.
    if (c->image) {
        if (IMG_Duplicate(c->image, &img) != IMG_OK)
            img = nullptr;
    } else if (c->raster) {
        img = RAS_ToImage(c->raster);
    }
    if (!img) {
        // Frees what the body holds so far, but not out itself.
        QL_FreeTileArrayBody(out, 0x7FFFF, 0);
        return 0;
    }
    // JPEG tiles keep only images that are not bitonal or indexed: bitonal images are relabelled
    // bitmap and indexed ones are converted to RGB.
    if (tile.compression == TILE_JPEG) {
        if (IMG_GetFormatType(img) == IMG_FMT_1BIT) {
            tile.compression = TILE_BITMAP;
        } else if (IMG_GetFormatType(img) == IMG_FMT_INDEXED) {
            ImgImage *rgb = nullptr;
            if (IMG_Convert(img, nullptr, &IMG_FormatRGB, &rgb) != IMG_OK || !rgb) {
                IMG_Free(img);
                QL_FreeTileArrayBody(out, 0x7FFFF, 0);
                return 0;
            }
            IMG_Free(img);
            img = rgb;
        }
    }
    tile.row_padding = c->row_padding;
    tile.color_precision = c->color_precision;
    tile.image = img;
    tile.pixels = IMG_GetPixels(img);
    tile.background = c->background;
    tile.foreground = c->foreground;
    // Bit 1 marks the tile bitonal, the bit that compose_format and the colour search read.
    if (IMG_GetFormatType(img) == IMG_FMT_1BIT)
        tile.flags |= 1;
    // The tile array gets its own copy of the image's colormap.
    if (ImgColormap *cm = IMG_GetColormap(img))
        IMG_DuplicateColormap(cm, &out->colormap);
    return 1;
}

int QL_RasterFormatFromName(const char *name, uint32_t *flags)
{
    static const struct {
        const char *name;
        uint32_t    flag;
    } names[] = {{"ras", 0x200},   {"tif", 0x4},          {"png", 0x1000000}, {"gif", 0x8},
                 {"pcx", 0x800},   {"bmp", 0x40},         {"jpg", 0x1000},    {"tga", 0x80},
                 {"eps", 0x100},   {"pict", 0x4000},      {"img", 0x20000},   {"singlecgm", 0x1},
                 {"cmp", 0x2}};
    uint32_t f = 0x100000;
    int found = 0;
    for (const auto &n : names) {
        // Exact-case match; a null name matches nothing and returns 0 with the fallback flag.
        if (name && strcmp(name, n.name) == 0) {
            f = n.flag;
            found = 1;
            break;
        }
    }
    if (flags)
        *flags = f;
    return found;
}

int QL_RasterFormatFromCode(int code, uint32_t *flags)
{
    static const struct {
        int      code;
        uint32_t flag;
    } codes[] = {{0, 0x4},          {7, 0x4},        {8, 0x4},        {9, 0x4},
                 {10, 0x4},         {16, 0x4},       {17, 0x4},       {40, 0x4},
                 {46, 0x4},         {47, 0x4},       {51, 0x4},       {1, 0x40},
                 {12, 0x40},        {2, 0x800},      {3, 0x80},       {32, 0x80},
                 {4, 0x8},          {44, 0x8},       {6, 0x40000000}, {13, 0x1000},
                 {14, 0x100},       {45, 0x100},     {63, 0x100},     {68, 0x100},
                 {15, 0x4000},      {20, 0x400000},  {31, 0x2000},    {37, 0x200},
                 {43, 0x1000000},   {66, 0x800000},  {67, 0x2000000}};
    uint32_t f = 0x100000;
    int found = 0;
    // Several detection codes share one flag, such as eleven codes for 0x4; an unlisted code
    // returns 0 with the fallback flag, and flags may be null.
    for (const auto &c : codes) {
        if (c.code == code) {
            f = c.flag;
            found = 1;
            break;
        }
    }
    if (flags)
        *flags = f;
    return found;
}
