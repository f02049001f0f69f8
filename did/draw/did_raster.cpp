// Cell and tile arrays on the device. An axis-aligned cell array goes to the
// raster slot with only its visible cells; a rotated, skewed or mirrored one
// is drawn cell by cell; a tile array tile by tile through the tile slot,
// each tile keeping its scaled copy in its cell data between redraws.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "did_int.h"
#include "geo.h"
#include "img.h"
#include "ras.h"

namespace {

// Tiles held in the table, at most tiles across by tiles down.
int tile_count(const QlTileArray *t)
{
    long long n = (long long)t->tiles_path * t->tiles_line;
    return int(std::min<long long>(n, t->tiles_held));
}

DidPoint corner(const float *c)
{
    return DidPoint{c[0], c[1]};
}

// Cells [lo, hi] of n that cover the device span [v0, v1] of cells starting
// at `origin` with size `step` (either sign); false when none does.
bool visible_cells(float origin, float step, int n, float v0, float v1, int *lo, int *hi)
{
    double a = (double(v0) - origin) / step, b = (double(v1) - origin) / step;
    double first = std::floor(std::min(a, b)), last = std::ceil(std::max(a, b)) - 1;
    if (last < 0 || first > n - 1)
        return false;
    *lo = int(std::max(first, 0.0));
    *hi = int(std::min(last, double(n - 1)));
    return *hi >= *lo;
}

// Where a DIB's palette starts: after its header, whose size opens it.
size_t palette_offset(const uint8_t *dib)
{
    return uint32_t(dib[0]) | uint32_t(dib[1]) << 8 | uint32_t(dib[2]) << 16 |
           uint32_t(dib[3]) << 24;
}

// What the raster slot leaves undrawn of the array's transparent cell colour:
// the palette entry that has it (rasters of 1 to 8 bits) or the colour itself
// as 0xRRGGBB (24-bit rasters); -1 for none.
int transparent_key(const QlCellArray *cell, RasterImage *raster)
{
    if (!cell->transparent_on || !cell->transparent)
        return -1;
    int h = 0, w = 0, bits = 0;
    const uint8_t *dib = RAS_GetInfo(raster, &h, &w, &bits, nullptr, nullptr, nullptr);
    const DidNamedColor &c = *cell->transparent;
    if (dib && bits == 24)
        return int(uint32_t(c.red & 0xFF) << 16 | uint32_t(c.green & 0xFF) << 8 |
                   uint32_t(c.blue & 0xFF));
    if (!dib || bits < 1 || bits > 8)
        return -1;
    const uint8_t *entry = dib + palette_offset(dib);   // blue, green, red, 0
    for (int i = 0; i < (1 << bits); i++, entry += 4)
        if (entry[2] == c.red && entry[1] == c.green && entry[0] == c.blue)
            return i;
    return -1;
}

void put_entry(uint8_t *entry, int red, int green, int blue)
{
    entry[0] = uint8_t(blue), entry[1] = uint8_t(green), entry[2] = uint8_t(red);
}

// The two palette entries of a 1-bit raster take the array's background and
// foreground colours while it is drawn, and are given back afterwards.
class TwoColours {
public:
    explicit TwoColours(RasterImage *raster)
    {
        int h = 0, w = 0, bits = 0;
        uint8_t *dib = RAS_GetInfo(raster, &h, &w, &bits, nullptr, nullptr, nullptr);
        if (dib && bits == 1) {
            entries_ = dib + palette_offset(dib);
            std::memcpy(saved_, entries_, sizeof saved_);
        }
    }
    ~TwoColours()
    {
        if (entries_)
            std::memcpy(entries_, saved_, sizeof saved_);
    }
    TwoColours(const TwoColours &) = delete;
    TwoColours &operator=(const TwoColours &) = delete;

    void set(int index, const DidNamedColor *c)
    {
        if (entries_ && c)
            put_entry(entries_ + 4 * index, c->red, c->green, c->blue);
    }
    void set(int index, const int32_t rgb[3])
    {
        if (entries_)
            put_entry(entries_ + 4 * index, rgb[0], rgb[1], rgb[2]);
    }

private:
    uint8_t *entries_ = nullptr;
    uint8_t saved_[8] = {};
};

// Cell by cell through slot 30: rotated, skewed or mirrored arrays.
int draw_cells(DidDevice *dev, const QlCellArray *cell)
{
    DidPoint p = corner(cell->p), r = corner(cell->r), q = corner(cell->q);
    float cross = (r.x - p.x) * (q.y - p.y) - (r.y - p.y) * (q.x - p.x);
    if (std::fabs(cross) < 1e-7f || cell->nx > DID_PATTERN_MAX_SIDE ||
        cell->ny > DID_PATTERN_MAX_SIDE)
        return 0;
    DidPoint d[3] = {p, r, q};
    for (DidPoint &x : d) {
        x = did_map(*dev->current, x);
        x = DidPoint{DID_Round(x.x), DID_Round(x.y)};
    }
    int *g = &did_state.grid[0][0];
    int *col_dx = g, *col_dy = g + DID_PATTERN_MAX_SIDE, *row_dx = g + 2 * DID_PATTERN_MAX_SIDE,
        *row_dy = g + 3 * DID_PATTERN_MAX_SIDE;
    if (!GEO_ParallelogramGrid(d[0], d[1], d[2], cell->nx, cell->ny, col_dx, col_dy, row_dx,
                               row_dy))
        return 0;
    ImgImage *img = nullptr;
    if (cell->raster)
        img = RAS_ToImage(cell->raster);   // rows from the first one
    else if (cell->image && IMG_Duplicate(cell->image, &img) != IMG_OK)
        img = nullptr;
    if (!img)
        return 0;
    int rc = 1;
    if (int(IMG_GetWidth(img)) == cell->nx && int(IMG_GetHeight(img)) == cell->ny) {
        int on = dev->override_mode != 0;
        rc = dev->ops->draw_image_cells(dev, img, d[0].x, d[0].y, col_dx, col_dy, row_dx, row_dy,
                                        on ? dev->override_rgb[0] : 0,
                                        on ? dev->override_rgb[1] : 0,
                                        on ? dev->override_rgb[2] : 0, on);
    }
    IMG_Free(img);
    return rc;
}

} // namespace

int DID_DrawCellArrayFrame(DidDevice *dev, const QlCellArray *cell, int)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!cell || !dev->override_mode || !dev->ops->draw_polygon)
        return 1;
    DidNamedColor colour{"frame", dev->override_rgb[0], dev->override_rgb[1],
                         dev->override_rgb[2]};
    QlLineProps line{};
    line.line_type = 1;
    line.width = 0.5f;
    line.color = &colour;
    line.transparency = 1;
    QlFillProps fill{};
    fill.interior_style = 5;   // empty
    fill.edge_visible = 1;
    if (dev->ops->set_attributes)
        dev->ops->set_attributes(dev, &line, &fill, 3, 0);
    QlPoint frame[5] = {{cell->p[0], cell->p[1], 0}, {cell->r[0], cell->r[1], 0},
                        {cell->q[0], cell->q[1], 0}, {cell->s[0], cell->s[1], 0},
                        {cell->p[0], cell->p[1], 0}};
    return dev->ops->draw_polygon(dev, frame, 5, 0, 2, 1, 0) ? 1 : 0;
}

int DID_DrawCellArray(DidDevice *dev, QlCellArray *cell)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!cell || (!cell->raster && !cell->image))
        return 0;
    RasterImage *raster = cell->raster, *temp = nullptr;
    if (!raster) {   // an image alone is drawn through a raster made of it
        temp = RAS_CreateFromImage(cell->image, 0);
        if (!temp)
            return 0;
        raster = temp;
    }
    int h = 0, w = 0, bits = 0;
    RAS_GetInfo(raster, &h, &w, &bits, nullptr, nullptr, nullptr);
    int rc = 0;
    DidPoint p = did_map(*dev->current, corner(cell->p));
    DidPoint q = did_map(*dev->current, corner(cell->q));
    // Cells span P to Q: the size of one on the device (either sign).
    float cx = (q.x - p.x) / float(std::max(w, 1)), cy = (q.y - p.y) / float(std::max(h, 1));
    if (w > 1 && h > 1 && std::fabs(cx * cy) >= 1e-7f && std::isfinite(cx) && std::isfinite(cy)) {
        DID_GetDeviceColormap(dev);
        const float dw = dev->device_width, dh = dev->device_height;
        float x0 = std::clamp(std::min(p.x, q.x), 0.0f, dw), x1 = std::clamp(std::max(p.x, q.x), 0.0f, dw);
        float y0 = std::clamp(std::min(p.y, q.y), 0.0f, dh), y1 = std::clamp(std::max(p.y, q.y), 0.0f, dh);
        int c0, c1, r0, r1;
        rc = 1;   // nothing of it on the device is no failure
        if (x1 > x0 && y1 > y0 && visible_cells(p.x, cx, w, x0, x1, &c0, &c1) &&
            visible_cells(p.y, cy, h, y0, y1, &r0, &r1)) {
            // Device box of the visible cells; rows going up draw upside down.
            float xa = p.x + c0 * cx, xb = p.x + (c1 + 1) * cx;
            float ya = p.y + r0 * cy, yb = p.y + (r1 + 1) * cy;
            int left = int(DID_Round(std::min(xa, xb))), right = int(DID_Round(std::max(xa, xb)));
            int top = int(DID_Round(std::min(ya, yb))), bottom = int(DID_Round(std::max(ya, yb)));
            bool up = cy < 0;
            // The library flips the whole raster: its rows count from the other end then.
            DidPoint a{float(c0), float(up ? h - 1 - r1 : r0)};
            DidPoint b{float(c1), float(up ? h - 1 - r0 : r1)};
            int height = std::max(bottom - top, 1);
            // Clear cells in the background, set ones in the foreground; a
            // highlight recolours the set cells, whose entry stays the one a
            // transparent foreground leaves out.
            TwoColours two(raster);
            two.set(0, cell->background);
            two.set(1, cell->foreground);
            int clear = transparent_key(cell, raster);
            if (dev->override_mode)
                two.set(1, dev->override_rgb);
            if (DID_DrawRasterHandle(dev, raster, &a, &b, left, top, std::max(right - left, 1),
                                     up ? -height : height, clear >= 0 ? &clear : nullptr) == 1)
                DID_DrawCellArrayFrame(dev, cell, 1);
        }
    }
    if (temp)
        RAS_Release(temp);
    return rc;
}

int DID_DrawCellArrayObject(DidDevice *dev, QlCellArray *cell, int skip_test, int function,
                            int mode, intptr_t pass)
{
    (void)function, (void)mode, (void)pass;
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!cell || cell->nx < 1 || cell->ny < 1)
        return 0;
    if (!did_box_visible(dev, cell->box, skip_test))
        return 1;
    DidPoint p = did_map(*dev->current, corner(cell->p));
    DidPoint q = did_map(*dev->current, corner(cell->q));
    bool aligned = std::fabs(cell->p[1] - cell->r[1]) < 0.000001f &&
                   std::fabs(cell->q[0] - cell->r[0]) < 0.000001f;
    int rc;
    if (aligned && q.x > p.x && dev->ops->draw_raster_handle && cell->nx > 1 && cell->ny > 1) {
        DID_DrawCellArray(dev, cell);
        rc = 1;
    } else if (dev->ops->draw_image_cells) {
        rc = draw_cells(dev, cell);
    } else {
        rc = 1;
    }
    return did_finish_extent(dev, rc, cell->box, skip_test);
}

int DID_DrawTileArrayObject(DidDevice *dev, QlTileArray *t, int skip_test, int function,
                            int mode, intptr_t pass)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!t || !t->tiles)
        return 1;
    if (!did_box_visible(dev, t->box, skip_test))
        return 1;
    if (!(t->cells_unit_path > 0) || !(t->cells_unit_line > 0) || t->tiles_path < 1 ||
        t->tiles_line < 1)
        return 0;
    // Tiles run along x (path 0 or 180), rows along y; other paths would need
    // the tiles turned, which the tile slot does not do.
    if (t->path_dir != 0 && t->path_dir != 180)
        return 0;
    const float tw = float(t->tile_cells_path) / t->cells_unit_path;
    const float th = float(t->tile_cells_line) / t->cells_unit_line;
    const float ux = t->path_dir == 180 ? -1.0f : 1.0f;
    const float vy = t->line_dir == 90 ? ux : -ux;   // the line turns from the path
    const int count = tile_count(t);
    const DidMatrix &m = *dev->current;
    const float dw = dev->device_width, dh = dev->device_height;
    int rc = 1;
    for (int k = 0; k < count; k++) {
        QlTile &tile = t->tiles[k];
        if (!tile.image)
            continue;   // nothing decoded for it
        int r = k / t->tiles_path, c = k % t->tiles_path;
        DidPoint a = did_map(m, {t->x + c * tw * ux, t->y + r * th * vy});
        DidPoint b = did_map(m, {t->x + (c + 1) * tw * ux, t->y + (r + 1) * th * vy});
        a = {DID_Round(a.x), DID_Round(a.y)};
        b = {DID_Round(b.x), DID_Round(b.y)};
        if (std::max(a.x, b.x) < 0 || std::min(a.x, b.x) >= dw || std::max(a.y, b.y) < 0 ||
            std::min(a.y, b.y) >= dh)
            continue;   // off the device
        // The far corner is the last pixel of the tile: neighbours meet, not overlap.
        b.x += b.x > a.x ? -1.0f : b.x < a.x ? 1.0f : 0.0f;
        b.y += b.y > a.y ? -1.0f : b.y < a.y ? 1.0f : 0.0f;
        if (!tile.cell_data && !(dev->flags & 1) && dev->ops->alloc_cell_data) {
            DidCellData blank{};
            tile.cell_data = static_cast<DidCellData *>(dev->ops->alloc_cell_data(dev, &blank));
        }
        // Set cells of a bitonal tile in its foreground (black without one).
        const DidNamedColor *fg = tile.foreground;
        const int colour = fg ? int(uint32_t(fg->red & 0xFF) | uint32_t(fg->green & 0xFF) << 8 |
                                    uint32_t(fg->blue & 0xFF) << 16)
                              : -1;
        rc = DID_DrawRasterTile(dev, tile.image, a.x, a.y, b.x, b.y, tile.cell_data, nullptr,
                                colour, function, mode, pass);
    }
    return did_finish_extent(dev, rc, t->box, skip_test);
}
