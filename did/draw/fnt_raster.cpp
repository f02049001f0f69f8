// Glyph rasterizer over FreeType. Glyphs are loaded unscaled and unhinted,
// mapped through the glyph matrix in double precision, then either flattened
// into line segments for the outline output or scan-converted into a 1-bit
// bitmap whose runs go to the bitmap output. The face reads the catalogue's
// loaded buffer in place; the buffer outlives the face.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_ADVANCES_H

#include "fnt_int.h"
#include "fnt_raster.h"

// One instance, created on first use by raster(). face is null until FNT_RasterLoadTrueType
// succeeds. specs_set is cleared by each load, so FNT_RasterSetSpecs must follow it.
struct FntRaster {
    FT_Library             lib;       // owned
    FT_Face                face;      // owned; null when no font is loaded
    FntSpecs               specs;
    bool                   specs_set;
    const FntOutlineFuncs *outline;   // borrowed
    const FntBitmapFuncs  *bitmap;    // borrowed
};

namespace {

// Scale of 16.16 values.
constexpr double FIX = 65536.0;
constexpr int    MAX_BITMAP_ROWS = 2048;   // the glue keeps at most 2047 runs
constexpr int    MAX_BITMAP_COLS = 8192;
// 2^30 in 26.6 is 2^24 output units.
constexpr double MAX_26_6 = double(1 << 30);   // keeps scan conversion in range
constexpr double FLATNESS = 0.2;               // output units a flattened curve may stray
constexpr double HINTED_MAX_PX = 64.0;         // largest em, in pixels, of hinted bitmaps

FntRaster *raster()
{
    if (!fnt_state.raster) {
        // calloc leaves face and both output pointers null until set.
        auto *r = static_cast<FntRaster *>(calloc(1, sizeof(FntRaster)));
        if (!r)
            return nullptr;
        if (FT_Init_FreeType(&r->lib) != 0) {
            free(r);
            return nullptr;
        }
        fnt_state.raster = r;
    }
    return fnt_state.raster;
}

int32_t clamp32(double v)
{
    // Only NaN fails v == v; it maps to 0, and other values saturate.
    if (!(v == v))
        return 0;
    return int32_t(std::clamp(v, -2147483647.0, 2147483647.0));
}

// Loads the glyph of code unscaled and maps its points to 26.6 output units.
FT_Outline *load_glyph(FntRaster *r, unsigned code, double *width_em)
{
    // Needs both a face and specs.
    if (!r->face || !r->specs_set)
        return nullptr;
    FT_UInt gid = FT_Get_Char_Index(r->face, code);
    if (FT_Load_Glyph(r->face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING))
        return nullptr;
    FT_GlyphSlot slot = r->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return nullptr;
    const double upem = r->face->units_per_EM;
    *width_em = double(slot->metrics.horiAdvance) / upem;
    const FntSpecs &s = r->specs;
    FT_Outline *o = &slot->outline;
    for (int i = 0; i < o->n_points; i++) {
        // Font units over units_per_EM give em fractions. Specs hold 16.16 output units per em,
        // and /FIX * 64 turns them into 26.6. With xx = 12 * 65536 and x = 1024 of 2048, ex is
        // 0.5: 6 units, or 384 in 26.6.
        const double ex = double(o->points[i].x) / upem, ey = double(o->points[i].y) / upem;
        const double x = (s.xx * ex + s.xy * ey + s.dx) / FIX * 64.0;
        const double y = (s.yx * ex + s.yy * ey + s.dy) / FIX * 64.0;
        // The glyph slot's points are rewritten in place and stay valid until the face loads
        // another glyph.
        o->points[i].x = FT_Pos(std::clamp(x, -MAX_26_6, MAX_26_6));
        o->points[i].y = FT_Pos(std::clamp(y, -MAX_26_6, MAX_26_6));
    }
    return o;
}

// --- outline decomposition into line segments -----------------------------

struct Walk {
    const FntOutlineFuncs *out;
    FT_Vector              last;
    bool                   open;
};

int32_t fix(FT_Pos v26_6)
{
    // 26.6 to 16.16 is a factor of 2^10.
    return clamp32(double(v26_6) * 1024.0);
}

void emit_line(Walk *w, double x, double y)
{
    if (w->out->line_to)
        w->out->line_to(clamp32(x * 1024.0), clamp32(y * 1024.0));
}

int segments_for(double deviation_26_6)
{
    // Chooses n = ceil(sqrt(dev / FLATNESS)), kept within 1..64. A deviation of 64 (one unit)
    // gives ceil(2.24) = 3 segments.
    const double dev = std::fabs(deviation_26_6) / 64.0;
    int n = int(std::ceil(std::sqrt(dev / FLATNESS)));
    return std::clamp(n, 1, 64);
}

int walk_move(const FT_Vector *to, void *user)
{
    auto *w = static_cast<Walk *>(user);
    // A new contour first closes the one still open.
    if (w->open && w->out->close_contour)
        w->out->close_contour();
    if (w->out->start_contour)
        w->out->start_contour(fix(to->x), fix(to->y), 1);
    w->last = *to;
    w->open = true;
    return 0;
}

int walk_line(const FT_Vector *to, void *user)
{
    auto *w = static_cast<Walk *>(user);
    emit_line(w, double(to->x), double(to->y));
    w->last = *to;
    return 0;
}

int walk_conic(const FT_Vector *c, const FT_Vector *to, void *user)
{
    auto *w = static_cast<Walk *>(user);
    const double x0 = w->last.x, y0 = w->last.y;
    // A quadratic strays from its chord by at most a quarter of this second difference.
    const double dx = x0 - 2.0 * c->x + to->x, dy = y0 - 2.0 * c->y + to->y;
    const int n = segments_for(std::hypot(dx, dy) / 4.0);
    // Points are evaluated at t = i / n, so the last segment ends exactly on the endpoint.
    for (int i = 1; i <= n; i++) {
        const double t = double(i) / n, u = 1.0 - t;
        emit_line(w, u * u * x0 + 2 * u * t * c->x + t * t * to->x,
                  u * u * y0 + 2 * u * t * c->y + t * t * to->y);
    }
    w->last = *to;
    return 0;
}

int walk_cubic(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user)
{
    auto *w = static_cast<Walk *>(user);
    const double x0 = w->last.x, y0 = w->last.y;
    const double d1 = std::hypot(x0 - 2.0 * c1->x + c2->x, y0 - 2.0 * c1->y + c2->y);
    const double d2 = std::hypot(double(c1->x) - 2.0 * c2->x + to->x,
                                 double(c1->y) - 2.0 * c2->y + to->y);
    // Three quarters of the larger second difference of the control points serves as the curve's
    // deviation.
    const int n = segments_for(std::max(d1, d2) * 0.75);
    for (int i = 1; i <= n; i++) {
        const double t = double(i) / n, u = 1.0 - t;
        const double a = u * u * u, b = 3 * u * u * t, cc = 3 * u * t * t, d = t * t * t;
        emit_line(w, a * x0 + b * c1->x + cc * c2->x + d * to->x,
                  a * y0 + b * c1->y + cc * c2->y + d * to->y);
    }
    w->last = *to;
    return 0;
}

// The escapement is the matrix's first column times the advance in em, so it is in 16.16. With xx
// = 12 * 65536 and width 0.5, swx is 6 * 65536.
void set_width(const FntSpecs &s, double width_em, int32_t *swx, int32_t *swy)
{
    *swx = clamp32(s.xx * width_em);
    *swy = clamp32(s.yx * width_em);
}

int make_outline(FntRaster *r, FT_Outline *o, double width_em)
{
    const FntOutlineFuncs *out = r->outline;
    FT_BBox box = {0, 0, 0, 0};
    // An exact box rather than the control box. An empty glyph, such as a space, keeps a zero box
    // but still opens and closes, so the pen advances.
    if (o->n_points > 0)
        FT_Outline_Get_BBox(o, &box);
    int32_t swx, swy;
    set_width(r->specs, width_em, &swx, &swy);
    if (out->open_outline)
        out->open_outline(swx, swy, fix(box.xMin), fix(box.xMax), fix(box.yMin), fix(box.yMax));
    Walk w = {out, {0, 0}, false};
    if (o->n_points > 0) {
        static const FT_Outline_Funcs funcs = {walk_move, walk_line, walk_conic, walk_cubic, 0, 0};
        // A failed decomposition returns 0 before close_outline runs.
        if (FT_Outline_Decompose(o, &funcs, &w) != 0)
            return 0;
    }
    if (w.open && out->close_contour)
        out->close_contour();
    if (out->close_outline)
        out->close_outline();
    return 1;
}

// Hands the rows of a 1-bit bitmap (first row on top) to the bitmap output as
// runs of set pixels, x2 exclusive.
void emit_rows(const FntBitmapFuncs *out, const unsigned char *bits, int pitch, int width,
               int height)
{
    for (int row = 0; row < height; row++) {
        const unsigned char *p = bits + ptrdiff_t(row) * pitch;
        int x = 0;
        while (x < width) {
            // Bits are read most significant first within each byte.
            while (x < width && !(p[x >> 3] & (0x80 >> (x & 7))))
                x++;
            const int start = x;
            while (x < width && (p[x >> 3] & (0x80 >> (x & 7))))
                x++;
            if (x > start && out->set_bitmap_bits)
                out->set_bitmap_bits(int16_t(row), int16_t(start), int16_t(x));
        }
    }
}

// Small glyphs are hinted and scan-converted by FreeType at their pixel size,
// so that stems land on whole pixels and no stroke drops out. The glyph
// matrix becomes a character size (the lengths of its columns) and a
// transform of unit columns. -1 when the glyph is not made this way (large
// or degenerate sizes), else the output's answer.
int make_hinted_bitmap(FntRaster *r, unsigned code)
{
    const FntSpecs &s = r->specs;
    // Column lengths give the character size in pixels; xx = 12 * 65536 with yx = 0 gives sx = 12.
    // The negated test also turns NaN away.
    const double sx = std::hypot(double(s.xx), double(s.yx)) / FIX;
    const double sy = std::hypot(double(s.xy), double(s.yy)) / FIX;
    if (!(sx >= 1.0 && sy >= 1.0 && sx <= HINTED_MAX_PX && sy <= HINTED_MAX_PX))
        return -1;
    FT_Face face = r->face;
    // At 72 dpi, a 26.6 point size equals pixels.
    if (FT_Set_Char_Size(face, FT_F26Dot6(std::lround(sx * 64)), FT_F26Dot6(std::lround(sy * 64)),
                         72, 72) != 0)
        return -1;
    const FT_UInt gid = FT_Get_Char_Index(face, code);
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face, gid, FT_LOAD_NO_SCALE, &advance) != 0)
        return -1;
    const double width_em = double(advance) / face->units_per_EM;
    // The columns are divided by their lengths, leaving unit-length 16.16 columns, and the
    // translation goes from 16.16 to 26.6.
    FT_Matrix m = {FT_Fixed(std::lround(s.xx / sx)), FT_Fixed(std::lround(s.xy / sy)),
                   FT_Fixed(std::lround(s.yx / sx)), FT_Fixed(std::lround(s.yy / sy))};
    FT_Vector delta = {FT_Pos(s.dx / 1024), FT_Pos(s.dy / 1024)};
    FT_Set_Transform(face, &m, &delta);
    int rc = FT_Load_Glyph(face, gid, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP);
    if (rc == 0 && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        // A glyph far outside its em (a damaged font) goes to the bounded
        // scan conversion instead of a bitmap of any size.
        FT_BBox cb;
        FT_Outline_Get_CBox(&face->glyph->outline, &cb);
        if (double(cb.xMax) - cb.xMin > MAX_BITMAP_COLS * 64.0 ||
            double(cb.yMax) - cb.yMin > MAX_BITMAP_ROWS * 64.0)
            rc = -1;
        else
            rc = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO);
    }
    // The transform is cleared on every path after it was set; the character size stays set.
    FT_Set_Transform(face, nullptr, nullptr);
    if (rc != 0)
        return -1;
    const FT_Bitmap &bm = face->glyph->bitmap;
    // A non-empty bitmap that is not 1-bit falls back to the unhinted scan conversion.
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO && bm.rows > 0 && bm.width > 0)
        return -1;
    const int width = int(bm.width), height = int(bm.rows);
    const FntBitmapFuncs *out = r->bitmap;
    int32_t swx, swy;
    set_width(s, width_em, &swx, &swy);
    // bottom is the lowest row's height above the baseline, matching what make_bitmap passes.
    const long left = face->glyph->bitmap_left, bottom = face->glyph->bitmap_top - long(height);
    if (out->open_bitmap)
        out->open_bitmap(swx, swy, int32_t(left) * 65536, int32_t(bottom) * 65536,
                         int16_t(width), int16_t(height));
    if (width > 0 && height > 0 && bm.buffer && bm.pitch > 0)
        emit_rows(out, bm.buffer, bm.pitch, width, height);
    return out->close_bitmap ? out->close_bitmap() : 1;
}

int make_bitmap(FntRaster *r, FT_Outline *o, double width_em)
{
    const FntBitmapFuncs *out = r->bitmap;
    int32_t swx, swy;
    set_width(r->specs, width_em, &swx, &swy);
    FT_BBox cb = {0, 0, 0, 0};
    if (o->n_points > 0)
        FT_Outline_Get_CBox(o, &cb);
    // The control box is widened to whole pixels. yMin -130 and yMax 700 in 26.6 give y0 = -3 and
    // y1 = 11, a height of 14.
    long x0 = long(std::floor(cb.xMin / 64.0)), y0 = long(std::floor(cb.yMin / 64.0));
    long x1 = long(std::ceil(cb.xMax / 64.0)), y1 = long(std::ceil(cb.yMax / 64.0));
    x0 = std::clamp(x0, -32767L, 32767L);
    // Width is capped at MAX_BITMAP_COLS and all bounds at 16 bits.
    x1 = std::clamp(x1, x0, std::min(x0 + MAX_BITMAP_COLS, 32767L));
    y1 = std::clamp(y1, -32767L, 32767L);
    y0 = std::clamp(y0, std::max(y1 - MAX_BITMAP_ROWS, -32767L), y1);   // keep the top rows
    const int width = int(x1 - x0), height = int(y1 - y0);

    if (out->open_bitmap)
        out->open_bitmap(swx, swy, int32_t(x0) * 65536, int32_t(y0) * 65536,
                         int16_t(width), int16_t(height));
    int ok = 1;
    if (width > 0 && height > 0) {
        FT_Bitmap bm;
        memset(&bm, 0, sizeof bm);
        bm.rows = unsigned(height);
        bm.width = unsigned(width);
        bm.pitch = (width + 7) / 8;   // positive: the first row is the top one
        bm.pixel_mode = FT_PIXEL_MODE_MONO;
        bm.num_grays = 2;
        bm.buffer = static_cast<unsigned char *>(calloc(size_t(bm.pitch), size_t(height)));
        if (!bm.buffer) {
            ok = 0;
        } else {
            // Moves the box's bottom-left corner to the bitmap origin.
            FT_Outline_Translate(o, -x0 * 64, -y0 * 64);
            if (FT_Outline_Get_Bitmap(r->lib, o, &bm) != 0)
                ok = 0;
            if (ok)
                emit_rows(out, bm.buffer, bm.pitch, width, height);
            free(bm.buffer);
        }
    }
    // close_bitmap runs even after a failure; its answer is not returned.
    if (out->close_bitmap)
        out->close_bitmap();
    return ok;
}

} // namespace

int FNT_RasterReset(int protocol, int font_type)
{
    // Its arguments are ignored; it only makes sure the instance exists.
    return raster() ? 1 : 0;
}

int FNT_RasterLoadTrueType(const unsigned char *buf, size_t size, int kind)
{
    FntRaster *r = raster();
    if (!r || !buf || size == 0)
        return 0;
    // Any earlier face is released first, so a failed load leaves no face.
    FNT_RasterReleaseTrueType();
    int index = FNT_LoadedCollectionIndex();
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(r->lib, buf, FT_Long(size), index < 0 ? 0 : index, &face) != 0)
        return 0;
    static const FT_Encoding encodings[] = {
        FT_ENCODING_MS_SYMBOL, FT_ENCODING_UNICODE, FT_ENCODING_APPLE_ROMAN,
    };
    // kind indexes the encodings: 0 symbol, 1 Unicode, 2 Roman. units_per_EM must be positive
    // because glyph loading divides by it.
    const bool usable = FT_IS_SCALABLE(face) && face->units_per_EM > 0 && kind >= 0 &&
                        kind <= 2 && FT_Select_Charmap(face, encodings[kind]) == 0;
    if (!usable) {
        FT_Done_Face(face);
        return 0;
    }
    // The face reads buf in place, so buf must outlive it.
    r->face = face;
    r->specs_set = false;
    return 1;
}

void FNT_RasterReleaseTrueType()
{
    FntRaster *r = fnt_state.raster;
    if (r && r->face) {
        FT_Done_Face(r->face);
        r->face = nullptr;
    }
}

void FNT_RasterShutdown()
{
    FntRaster *r = fnt_state.raster;
    if (!r)
        return;
    FNT_RasterReleaseTrueType();
    FT_Done_FreeType(r->lib);
    free(r);
    fnt_state.raster = nullptr;
}

int FNT_RasterSetSpecs(const FntSpecs *specs)
{
    FntRaster *r = fnt_state.raster;
    // Fails without a face, so specs can only be set after a load.
    if (!r || !r->face || !specs)
        return 0;
    r->specs = *specs;
    r->specs_set = true;
    return 1;
}

void FNT_RasterSetOutlineOutput(const FntOutlineFuncs *funcs)
{
    if (FntRaster *r = raster())
        r->outline = funcs;
}

void FNT_RasterSetBitmapOutput(const FntBitmapFuncs *funcs)
{
    if (FntRaster *r = raster())
        r->bitmap = funcs;
}

int FNT_RasterMakeChar(unsigned code)
{
    FntRaster *r = fnt_state.raster;
    if (!r || !r->face || !r->specs_set)
        return 0;
    // Bitmap output tries the hinted path first. -1 falls through to the unhinted scan conversion,
    // while outline output is never hinted.
    if (!r->specs.outline) {
        if (!r->bitmap)
            return 0;
        const int hinted = make_hinted_bitmap(r, code);
        if (hinted >= 0)
            return hinted;
    }
    double width = 0;
    FT_Outline *o = load_glyph(r, code, &width);
    if (!o)
        return 0;
    if (r->specs.outline)
        return r->outline ? make_outline(r, o, width) : 0;
    return make_bitmap(r, o, width);
}

int FNT_RasterCharWidth(unsigned code, int32_t *width)
{
    *width = 0;
    FntRaster *r = fnt_state.raster;
    if (!r || !r->face)
        return 0;
    FT_Fixed adv = 0;
    if (FT_Get_Advance(r->face, FT_Get_Char_Index(r->face, code), FT_LOAD_NO_SCALE, &adv) != 0)
        return 0;
    *width = clamp32(double(adv) * FIX / r->face->units_per_EM);
    return 1;
}

int FNT_RasterCharBox(unsigned code, FntBox *box)
{
    *box = FntBox{0, 0, 0, 0};
    FntRaster *r = fnt_state.raster;
    double width = 0;
    FT_Outline *o = r ? load_glyph(r, code, &width) : nullptr;
    if (!o)
        return 0;
    // An empty glyph succeeds with the zero box.
    if (o->n_points == 0)
        return 1;
    FT_BBox b;
    FT_Outline_Get_BBox(o, &b);
    *box = FntBox{fix(b.xMin), fix(b.xMax), fix(b.yMin), fix(b.yMax)};
    return 1;
}
