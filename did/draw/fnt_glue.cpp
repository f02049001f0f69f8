// Rasterizer output into the device. Outline glyphs are collected as device
// points and drawn with one polyline call for all their contours; bitmap
// glyphs as runs of set pixels drawn as disjoint 16-bit segments. The pen
// advances by the escapement of the previous character, mapped into device
// pixels: outlines through the matrix's linear part, bitmaps as given.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "did_text.h"
#include "fnt_int.h"
#include "fnt_raster.h"

namespace {

// Every glue routine reads and writes this one process-wide record, so only one text can be in
// flight at a time.
FntGlue &G()
{
    return fnt_state.glue;
}

// Nearest integer, exact halves toward zero.
int32_t round_i(double v)
{
    // Works on the magnitude so both signs round alike. For 2.5, floor(3.0) is 3 and exactly 0.5
    // above, so 2 is kept; for 2.4, floor(2.9) is 2 and stays; for -2.5 the result is -2.
    double r = std::floor(std::fabs(v) + 0.5);
    if (r - std::fabs(v) == 0.5)
        r -= 1.0;
    // Saturates before the cast so a huge value cannot overflow int32_t.
    r = std::min(r, 2147483647.0);
    return int32_t(v < 0 ? -r : r);
}

void esc_now(double *x, double *y)
{
    // With no escapement set, the character advances by nothing.
    const float *e = G().state.escapement;
    *x = e ? e[0] : 0.0;
    *y = e ? e[1] : 0.0;
}

// --- outline output ---------------------------------------------------------

void open_outline(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    FntGlue &g = G();
    g.point_count = 0;
    double ex, ey;
    esc_now(&ex, &ey);
    // The first outline after FNT_GlueSetState stays at the text origin. Each later one moves the
    // pen by the previous character's escapement through the matrix's linear part only, with no
    // translation. With a = d = 2, b = c = 0 and prev_esc_x = 10 * 65536, pen_dx grows by 20.
    if (!g.outline_first) {
        const DidMatrix &m = g.state.matrix;
        const double px = g.prev_esc_x / 65536.0, py = g.prev_esc_y / 65536.0;
        g.pen_dx += round_i(m.a * px + m.c * py);
        g.pen_dy += round_i(m.b * px + m.d * py);
    }
    g.outline_first = false;
    // The current escapement is stored as clamped 16.16 integers and is applied when the next
    // outline opens.
    g.prev_esc_x = int32_t(std::clamp(ex, -2147483647.0, 2147483647.0));
    g.prev_esc_y = int32_t(std::clamp(ey, -2147483647.0, 2147483647.0));
}

void start_new_char()
{
    printf("[_DID_TDISStartNewChar]\n");
}

void add_point(int32_t x, int32_t y)
{
    FntGlue &g = G();
    // At most FNT_GLUE_MAX_POINTS - 1 (2047) points are kept.
    if (g.point_count >= FNT_GLUE_MAX_POINTS - 1)
        return;   // the rest of a very complex glyph is dropped
    // Converts 16.16 to whole device units; 0x18000 (1.5) rounds to 1.
    g.points[g.point_count++] = DidIntPoint{round_i(x / 65536.0), round_i(y / 65536.0)};
}

void start_contour(int32_t x, int32_t y, int)
{
    // The contour flag is ignored. A contour's start is appended like any other point, so the list
    // carries no contour boundaries.
    add_point(x, y);
}

// The rasterizer's walk flattens curves into line_to calls, so nothing arrives here to add.
void curve_to(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
}

void line_to(int32_t x, int32_t y)
{
    add_point(x, y);
}

void close_contour()
{
}

int close_outline()
{
    FntGlue &g = G();
    const DidMatrix &m = g.state.matrix;
    // The text origin is mapped through the full matrix, translation included, and the pen offset
    // is added. The sum shifts every collected point into device space.
    const int32_t ox = round_i(m.a * g.state.x + m.c * g.state.y + m.e) + g.pen_dx;
    const int32_t oy = round_i(m.b * g.state.x + m.d * g.state.y + m.f) + g.pen_dy;
    for (int i = 0; i < g.point_count; i++) {
        g.points[i].x += ox;
        g.points[i].y += oy;
    }
    const int word = DID_GetGlueWord();
    // Any other word leaves the shifted points in place for FNT_GlueOutlinePoints and returns that
    // word.
    if (word != 1)
        return word;   // collecting outlines, not drawing
    DidDevice *dev = g.state.device;
    // Without a device or its polyline operation, nothing is drawn and 0 is returned.
    if (!dev || !dev->ops || !dev->ops->draw_device_polyline)
        return 0;
    return dev->ops->draw_device_polyline(dev, g.points, g.point_count);
}

// Installed by FNT_GlueRegisterOutline; the rasterizer keeps a pointer to it.
const FntOutlineFuncs outline_funcs = {
    .open_outline = open_outline,
    .start_new_char = start_new_char,
    .start_contour = start_contour,
    .curve_to = curve_to,
    .line_to = line_to,
    .close_contour = close_contour,
    .close_outline = close_outline,
};

// --- bitmap output ----------------------------------------------------------

int16_t int_part(int32_t v)
{
    // Takes the integer part of a 16.16 value, truncated toward zero, so -1.5 (-0x18000) gives -1.
    // The magnitude is formed in 64 bits, so the most negative int32_t does not overflow on
    // negation.
    int32_t m = (v < 0 ? -int64_t(v) : int64_t(v)) >> 16;
    return int16_t(v < 0 ? -m : m);
}

void open_bitmap(int32_t, int32_t, int32_t xpos, int32_t ypos, int16_t width, int16_t height)
{
    FntGlue &g = G();
    g.run_count = 0;
    // The first bitmap after FNT_GlueRegisterBitmap sets the pen from the origin mapped through
    // the full matrix. Later bitmaps add the previous escapement to acc unmapped, in 16.16.
    if (g.bitmap_first) {
        const DidMatrix &m = g.state.matrix;
        g.pen_x = m.a * g.state.x + m.c * g.state.y + m.e;
        g.pen_y = m.b * g.state.x + m.d * g.state.y + m.f;
        g.bitmap_first = false;
    } else {
        g.acc_x += g.prev_x;
        g.acc_y += g.prev_y;
    }
    double ex, ey;
    esc_now(&ex, &ey);
    g.prev_x = float(ex);
    g.prev_y = float(ey);
    g.bm_width = width;
    g.bm_height = height;
    // Glyph placement relative to the pen, in whole pixels: bm_yoff is the bottom row's height
    // above the baseline.
    g.bm_xoff = int_part(xpos);
    g.bm_yoff = int_part(ypos);
}

void set_bitmap_bits(int16_t y, int16_t x1, int16_t x2)
{
    FntGlue &g = G();
    // Empty runs are skipped, and at most 2047 runs are kept per glyph.
    if (x2 - x1 < 1 || g.run_count >= FNT_GLUE_MAX_POINTS - 1)
        return;
    int16_t *r = g.runs[g.run_count++];
    // The segment slot draws up to its second point, not through it.
    r[0] = x1;
    // The same row is used for both ends, so each segment is horizontal.
    r[1] = y;
    r[2] = x2;
    r[3] = y;
}

void open_other()
{
}

int close_bitmap()
{
    FntGlue &g = G();
    // acc_x is 16.16 while pen_x and bm_xoff are already whole pixels.
    const double x = double(g.pen_x) + g.acc_x / 65536.0 + g.bm_xoff;
    // The y axis is flipped relative to glyph space. The glyph top, bm_yoff + bm_height above the
    // baseline, is subtracted from pen_y, so row 0 lands there. With pen_y 100, height 12 and yoff
    // -2, y is 90.
    const double y = double(g.pen_y) - g.acc_y / 65536.0 - g.bm_height - g.bm_yoff;
    DidDevice *dev = g.state.device;
    if (!dev || !dev->ops || !dev->ops->draw_segments16)
        return 1;
    // Offsets that do not fit 16 bits would wrap onto the screen; such a
    // glyph lies outside any device and is not drawn.
    const int32_t dx = round_i(x), dy = round_i(y);
    // A glyph with no runs draws nothing, and that counts as success.
    if (dx < -32767 || dx > 32767 || dy < -32767 || dy > 32767 || g.run_count == 0)
        return 1;
    return dev->ops->draw_segments16(dev, int16_t(g.run_count), &g.runs[0][0], int16_t(dx),
                                     int16_t(dy));
}

// Installed by FNT_GlueRegisterBitmap.
const FntBitmapFuncs bitmap_funcs = {
    .open_bitmap = open_bitmap,
    .set_bitmap_bits = set_bitmap_bits,
    .open_other = open_other,
    .close_bitmap = close_bitmap,
};

} // namespace

void FNT_GlueSetState(const FntGlueState *state)
{
    FntGlue &g = G();
    g.state = *state;
    // Only the outline pen is reset here; the bitmap pen is reset by FNT_GlueRegisterBitmap. The
    // state must be set before the first glyph, because both open routines read it.
    g.pen_dx = g.pen_dy = 0;
    g.prev_esc_x = g.prev_esc_y = 0;
    g.outline_first = true;
}

void FNT_GlueGetState(FntGlueState *out)
{
    *out = G().state;
}

void FNT_GlueRegisterOutline()
{
    FNT_RasterSetOutlineOutput(&outline_funcs);
}

void FNT_GlueRegisterBitmap()
{
    FntGlue &g = G();
    // The next bitmap takes its start from the state's origin again.
    g.bitmap_first = true;
    g.acc_x = g.acc_y = 0;
    FNT_RasterSetBitmapOutput(&bitmap_funcs);
}

void FNT_GlueSetWord(intptr_t word)
{
    G().word = word;
}

intptr_t FNT_GlueGetWord()
{
    return G().word;
}

void FNT_GlueSetScale(float scale)
{
    G().scale = scale;
}

float FNT_GlueGetScale()
{
    return G().scale;
}

const DidIntPoint *FNT_GlueOutlinePoints(int *count)
{
    *count = G().point_count;
    // After close_outline, these points already include the origin and pen offset.
    return G().points;
}

const unsigned char *FNT_GlueFontData(const unsigned char *buffer, size_t size, uint32_t offset)
{
    if (!buffer)
        return nullptr;
    uint64_t member = 0;
    const int index = FNT_LoadedCollectionIndex();
    // Offsets below 13 lie in the collection header. There, the chosen member's directory offset
    // is read as a big-endian 32-bit value at 12 + 4 * index: for index 2, bytes 20..23. If those
    // bytes hold 0x1000, offset 4 maps to 0x1004.
    if (index >= 0 && offset < 13) {
        const uint64_t at = 12 + 4 * uint64_t(index);
        if (at + 4 > size)
            return nullptr;
        member = uint64_t(buffer[at]) << 24 | uint64_t(buffer[at + 1]) << 16 |
                 uint64_t(buffer[at + 2]) << 8 | buffer[at + 3];
    }
    // The sum is formed in 64 bits so it cannot wrap before the bounds check.
    const uint64_t at = member + offset;
    if (at >= size)
        return nullptr;
    return buffer + at;
}

int FNT_GlueOpenCharData(const char *path, size_t capacity)
{
    // A second open first releases the previous file and buffer.
    FNT_GlueCloseCharData();
    FntGlue &g = G();
    g.char_file = path ? fopen(path, "rb") : nullptr;
    // A zero capacity still gets a one-byte buffer, so failure is judged only by null.
    g.char_buf = static_cast<unsigned char *>(malloc(capacity ? capacity : 1));
    if (!g.char_file || !g.char_buf) {
        FNT_GlueCloseCharData();
        return 0;
    }
    g.char_cap = capacity;
    return 1;
}

int FNT_GlueReadCharData(long offset, size_t size, size_t buffer_offset, FntChunk *out)
{
    FntGlue &g = G();
    *out = FntChunk{nullptr, 0};
    const char *error = nullptr;
    if (!g.char_file || fseek(g.char_file, offset, SEEK_SET) != 0)
        error = "****** Error in seeking character\n";
    else if (buffer_offset > g.char_cap || size > g.char_cap - buffer_offset)
        error = "****** Character buffer overflow\n";
    else if (fread(g.char_buf + buffer_offset, 1, size, g.char_file) != size)
        error = "****** Error on reading character data\n";
    if (error) {
        printf("%s", error);
        // The file is closed but the buffer kept. Later reads then fail at the seek until the file
        // is reopened.
        if (g.char_file)
            fclose(g.char_file);
        g.char_file = nullptr;
        return 0;
    }
    g.last_chunk = FntChunk{g.char_buf + buffer_offset, size};
    *out = g.last_chunk;
    return 1;
}

void FNT_GlueCloseCharData()
{
    FntGlue &g = G();
    if (g.char_file)
        fclose(g.char_file);
    free(g.char_buf);
    // Every field is reset, so a repeated call does nothing more.
    g.char_file = nullptr;
    g.char_buf = nullptr;
    g.char_cap = 0;
    g.last_chunk = FntChunk{nullptr, 0};
}

int FNT_GlueType1Bytes()
{
    printf("t1_get_bytes should not be called!!!!\n");
    return 0;
}

bool FNT_GlueReadFontBuffer(unsigned char **out, size_t size, FILE *file)
{
    *out = static_cast<unsigned char *>(malloc(size ? size : 1));
    if (!*out) {
        fprintf(stderr, "Couldn't allocate font buffer.\n");
        return false;
    }
    // Reads from the start of the file whatever its current position. On failure, *out is freed
    // and set to null so the caller owns nothing.
    if (!file || fseek(file, 0, SEEK_SET) != 0 || fread(*out, 1, size, file) != size) {
        fprintf(stderr, "Error reading font file.\n");
        free(*out);
        *out = nullptr;
        return false;
    }
    return true;
}
