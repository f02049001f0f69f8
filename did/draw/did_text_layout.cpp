// Text layout and measurement: lines split at line feeds and placed along
// the up vector, start points from alignment and path, advance widths and
// glyph extent boxes measured in a fixed measuring space (text height 300),
// and the font set-up that hands the glyph matrix to the rasterizer.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "did.h"
#include "did_text.h"
#include "fnt_catalog.h"
#include "fnt_glue.h"
#include "fnt_raster.h"
#include "nc_strings.h"

namespace {

// Measures and places text lines. DID_SplitTextLines cuts text at line feeds, DID_LayoutTextLines
// positions the lines, and DID_TextExtent gives each line a box from its start point and glyph
// extents. Start points, widths and boxes come from a measuring matrix built by
// DID_ComputeViewMatrix over a 600 by 600 view spanning twice the text height. DID_SetupTextFont
// loads the font and builds specs from that matrix. DID_SetTextFontSpecs converts the specs to
// 16.16 for the rasterizer and records the advance and first-column values in did_text_state.
// Character width and box queries, and DID_TextGlyphBox's use of those values, depend on a set-up
// call coming first.
constexpr float LINE = DID_TEXT_LINE_PITCH;

// Only the linear part is applied and translation is ignored, so this maps offsets and vectors,
// not positions.
DidPoint linear(const DidMatrix &m, float x, float y)
{
    return DidPoint{m.a * x + m.c * y, m.b * x + m.d * y};
}

// The determinant is computed in double precision; a zero or non-finite determinant fails. For
// example {2,0,0,2,4,6} inverts to {0.5,0,0,0.5,-2,-3}.
bool invert(const DidMatrix &m, DidMatrix *out)
{
    const double det = double(m.a) * m.d - double(m.b) * m.c;
    if (det == 0 || !std::isfinite(det))
        return false;
    const double a = m.d / det, b = -m.b / det, c = -m.c / det, d = m.a / det;
    *out = DidMatrix{float(a), float(b), float(c), float(d), float(-(a * m.e + c * m.f)),
                     float(-(b * m.e + d * m.f))};
    return true;
}

// First matrix applied, then second.
DidMatrix compose(const DidMatrix &first, const DidMatrix &second)
{
    const DidMatrix &s = second, &f = first;
    return DidMatrix{s.a * f.a + s.c * f.b, s.b * f.a + s.d * f.b,
                     s.a * f.c + s.c * f.d, s.b * f.c + s.d * f.d,
                     s.a * f.e + s.c * f.f + s.e, s.b * f.e + s.d * f.f + s.f};
}

// Converts to 16.16 fixed point with truncation toward zero; 1.5 gives 98304. NaN (the only value
// where v == v is false) gives 0, and out-of-range values clamp to ±2147483647.
int32_t fix16(double v)
{
    v *= 65536.0;
    if (!(v == v))
        return 0;
    return int32_t(std::clamp(v, -2147483647.0, 2147483647.0));
}

void grow(QlBox *b, float x, float y)
{
    b->xmin = std::min(b->xmin, x);
    b->xmax = std::max(b->xmax, x);
    b->ymin = std::min(b->ymin, y);
    b->ymax = std::max(b->ymax, y);
}

// Split lines are allocated zeroed, so entries never filled hold null pointers and freeing them
// has no effect.
void free_lines(QlText *lines, int count)
{
    for (int i = 0; i < count; i++) {
        free(lines[i].body.text);
        free(lines[i].text.font);
    }
    free(lines);
}

bool override_rotates()
{
    const DidTextState &t = did_text_state;
    return t.ovr_applies && !(t.ovr_c == 0 && t.ovr_d == 1 && t.ovr_a == 1 && t.ovr_b == 0);
}

} // namespace

int DID_TextOrientationMatrix(const QlTextProps *props, DidMatrix *out)
{
    if (!out)
        return 0;
    *out = props ? DidMatrix{props->base_x, props->base_y, props->up_x, props->up_y, 0, 0}
                 : DidMatrix{1, 0, 0, 1, 0, 0};
    return 1;
}

int DID_TextMeasureMatrix(float height, DidMatrix *out, DidMatrix *inverse)
{
    // A NaN, infinite, zero or negative height fails before any view matrix is built.
    if (!(height > 0) || !std::isfinite(height))
        return 0;
    const DidPoint centre = {0, 0};
    DidMatrix m = {1, 0, 0, 1, 0, 0};
    DID_ComputeViewMatrix(2 * height, &centre, 600, 600, &m);
    DidMatrix inv;
    if (!invert(m, &inv))
        return 0;
    *out = m;
    if (inverse)
        *inverse = inv;
    return 1;
}

int DID_SelectGlyphOutput(int mode)
{
    // Modes other than 0, 2 and 5 register no output but still report success.
    if (mode == 2)
        FNT_GlueRegisterOutline();
    else if (mode == 0 || mode == 5)
        FNT_GlueRegisterBitmap();
    return 1;
}

int DID_GlyphOutputMode(float size, int *out_mode)
{
    // Every positive size picks bitmap mode 5; a NaN or non-positive size fails.
    if (!out_mode || !(size > 0))
        return 0;
    *out_mode = 5;
    return 1;
}

int DID_SetTextFontSpecs(const DidTextSpecs *sp)
{
    DidTextState &t = did_text_state;
    const float S = DID_Round(sp->size), Sx = DID_Round(sp->size * sp->aspect);
    // Outline mode flips the second row of the glyph matrix, which holds the y terms.
    const float s = sp->mode == 2 ? -1.0f : 1.0f;
    // For example size 24, aspect 1, base (1,0), up (0,1) and bitmap mode give 1572864, 0, 0, 0,
    // 1572864, 0 with flag 0.
    FntSpecs specs = {fix16(double(Sx) * sp->base_x), fix16(double(S) * sp->up_x), 0,
                      fix16(double(Sx) * sp->base_y * s), fix16(double(S) * sp->up_y * s), 0,
                      sp->mode == 2 ? 1 : 0};
    FNT_GlueSetScale(Sx * sp->base_x);
    t.adv_a = sp->size * sp->aspect;
    t.adv_b = t.adv_c = 0;
    t.adv_d = s * S;
    // DID_TextGlyphBox reads first_x and first_y to advance its pen.
    t.first_x = Sx * sp->base_x;
    t.first_y = Sx * sp->base_y * s;
    return FNT_RasterSetSpecs(&specs);
}

int DID_SetupTextFont(const QlTextProps *props, const DidMatrix *m, DidMatrix *out,
                      DidMatrix *inverse, int request, int upright)
{
    if (!props || FNT_LoadFontFile(props->font_entry) != 0)
        return 0;
    DidMatrix meas, inv;
    if (!DID_TextMeasureMatrix(props->height, &meas, &inv))
        return 0;
    // The caller's matrix is applied first, then the measuring matrix; *inverse still receives the
    // inverse of the measuring matrix alone.
    if (m)
        meas = compose(*m, meas);
    if (out)
        *out = meas;
    if (inverse)
        *inverse = inv;
    // The font size is the measured length of one text height times the font's size factor.
    const DidPoint h = linear(meas, props->height, 0);
    const float size = std::hypot(h.x, h.y) * props->font_entry->size_factor;
    const int mode = request == 0 ? 2 : 5;
    if (!(size > 0))
        return 0;
    DidTextSpecs sp = {size, props->expansion, 0, 1, 1, 0, mode == 2, mode};
    // upright keeps the default axes; otherwise the text's own axes are used, turned by the
    // override while it applies.
    if (!upright) {
        sp.up_x = props->up_x;
        sp.up_y = props->up_y;
        sp.base_x = props->base_x;
        sp.base_y = props->base_y;
        if (override_rotates()) {
            const DidTextState &t = did_text_state;
            sp.up_x = t.ovr_a * props->up_x + t.ovr_c * props->up_y;
            sp.up_y = t.ovr_b * props->up_x + t.ovr_d * props->up_y;
            sp.base_x = t.ovr_a * props->base_x + t.ovr_c * props->base_y;
            sp.base_y = t.ovr_b * props->base_x + t.ovr_d * props->base_y;
        }
    }
    DID_SelectGlyphOutput(mode);
    return DID_SetTextFontSpecs(&sp);
}

int DID_MeasureTextWidth(const QlTextBody *body, const QlTextProps *props, int pad, float *out)
{
    if (!body || !props || !out || !body->text)
        return 0;
    const size_t n = NC_WcsLen(body->text);
    // Empty text measures as width 1.
    if (n == 0) {
        *out = 1.0f;
        return 1;
    }
    DidMatrix meas, inv;
    if (!DID_SetupTextFont(props, nullptr, &meas, &inv, 1, 1))
        return 0;
    const double scale = FNT_GlueGetScale();
    double sum = 0, last_adv = 0;
    // Each advance is scaled by the glue scale and converted from 16.16.
    for (size_t i = 0; i < n; i++) {
        int32_t w = 0;
        FNT_RasterCharWidth(FNT_CharCode(body->text[i]), &w);
        last_adv = w * scale / 65536.0;
        sum += last_adv;
    }
    FntBox box;
    if (FNT_RasterCharBox(FNT_CharCode(body->text[n - 1]), &box))
        sum -= last_adv - box.xmax / 65536.0;   // the last character counts by its ink
    if (pad) {
        int32_t w = 0;
        FNT_RasterCharWidth(FNT_CharCode('A'), &w);
        sum += 2.0 * w * scale / 65536.0;
    }
    // A zero total, for example from only zero-width characters, is a failure.
    if (sum == 0)
        return 0;
    *out = float(inv.a * sum) * std::fabs(props->x_spacing);
    return 1;
}

int DID_TextStartPoint(const QlTextBody *body, const QlTextProps *props, const DidMatrix *orient,
                       DidPoint *out)
{
    if (!body || !props || !out)
        return 0;
    *out = DidPoint{body->x, body->y};
    const size_t n = NC_WcsLen(body->text);
    const uint32_t path = props->path;
    // Empty text, and justification 2 on paths 0 or 3, keep the body location unchanged.
    if (n == 0 || (props->justification == 2 && (path == 0 || path == 3)))
        return 1;
    const float h = props->height;
    float dx = 0, dy = 0;
    // Vertical paths treat a column as 0.7 heights wide.
    if (path == 2 || path == 3) {
        const float w = 0.7f * h;
        dx = props->halign == 3 ? -w : props->halign == 2 ? -w / 2 : 0;
        // The column height T counts one height plus a line pitch per extra character; n=3, h=10,
        // y_spacing 1 give T=41, so path 2 with valign 3 gives dy=10.5.
        const float T = LINE * std::fabs(props->y_spacing) * float(n - 1) * h + h;
        const bool top = props->valign == 1 || props->valign == 2;
        if (path == 2)
            dy = top ? -h : props->valign == 3 ? T / 2 - h : T - h;
        else
            dy = top ? -T : props->valign == 3 ? -T / 2 : 0;
    } else {
        dy = (props->valign == 1 || props->valign == 2) ? -h : props->valign == 3 ? -h / 2 : 0;
        QlTextBody measured = *body;
        char16_t *copy = nullptr;
        // A trailing underscore is left out of the measured width unless halign is 1; the zeroed
        // buffer of n holds n−1 characters and the terminator.
        if (props->halign != 1 && body->text[n - 1] == u'_') {
            copy = static_cast<char16_t *>(calloc(n, sizeof(char16_t)));
            if (!copy)
                return 0;
            memcpy(copy, body->text, (n - 1) * sizeof(char16_t));
            measured.text = copy;
        }
        float W = 0;
        const int ok = DID_MeasureTextWidth(&measured, props, 0, &W);
        free(copy);
        if (!ok)
            return 0;
        if (props->halign == 2)
            W /= 2;
        if (path == 1)
            dx = props->halign == 3 ? -0.7f * h : W - 0.7f * h;
        else
            dx = props->halign == 1 ? 0 : -W;
    }
    DidMatrix o = {1, 0, 0, 1, 0, 0};
    if (orient)
        o = *orient;
    else
        DID_TextOrientationMatrix(props, &o);
    // The (dx,dy) offset is in text axes and is turned into world by the orientation's linear
    // part.
    const DidPoint d = linear(o, dx, dy);
    out->x += d.x;
    out->y += d.y;
    return 1;
}

int DID_TextAnchorOffset(const QlTextBody *body, const QlTextProps *props, DidPoint *out)
{
    if (!body || !props || !out)
        return 0;
    *out = DidPoint{body->x, body->y};
    const uint32_t path = props->path, ha = props->halign, va = props->valign;
    // These alignment and path pairs already put the anchor at the body location.
    if ((ha == 3 && path == 0) || (ha == 1 && path == 1) || (va == 5 && path == 2) ||
        (va == 1 && path == 3))
        return 1;
    if (path == 2 || path == 3) {
        // Vertical text moves along the up vector by its character count in line pitches, and by
        // half that for valign 3.
        float len = float(NC_WcsLen(body->text)) * LINE * props->y_spacing * props->height;
        if (va == 3)
            len /= 2;
        out->x += props->up_x * len;
        out->y += props->up_y * len;
        return 1;
    }
    float W = 0;
    if (!DID_MeasureTextWidth(body, props, 0, &W))
        return 0;
    if (ha == 2)
        W /= 2;
    // Horizontal text moves along the base vector by the measured width; halign 2 halves it and
    // path 1 reverses it. A width of 8 with halign 2 and base (1,0) moves x by 4.
    if (path == 1)
        W = -W;
    out->x += props->base_x * W;
    out->y += props->base_y * W;
    return 1;
}

int DID_TextSize(const QlText *line, int tall, float *out_height, float *out_width)
{
    if (!line || !out_height || !out_width)
        return 0;
    const QlTextProps &p = line->text;
    if (FNT_LoadFontFile(p.font_entry) != 0)
        return 0;
    const size_t n = NC_WcsLen(line->body.text);
    const float h = p.height;
    const bool vertical = p.path == 2 || p.path == 3;
    float w = 0;
    // Empty text is half a height wide, and vertical text is 0.7 heights wide without measuring.
    if (n == 0)
        w = 0.5f * h;
    else if (vertical)
        w = 0.7f * h;
    else if (!DID_MeasureTextWidth(&line->body, &p, 0, &w))
        return 0;
    float height = tall ? 1.28f * h : h;
    // A vertical column's height ignores tall and y_spacing; n=4 and h=10 give 56.5.
    if (vertical && n > 0)
        height = float(n - 1) * LINE * h + h;
    *out_height = height;
    *out_width = w;
    return 1;
}

int DID_TextGlyphBox(const QlText *line, const DidMatrix *, const DidPoint *start, QlBox *box)
{
    const QlTextProps &p = line->text;
    DidMatrix meas, inv;
    // The non-upright bitmap set-up makes first_x and first_y follow the text orientation.
    if (!DID_SetupTextFont(&p, nullptr, &meas, &inv, 1, 0))
        return 0;
    // Measuring space: world through the measuring matrix's linear part, y up.
    auto to_meas = [&](float x, float y) {
        DidPoint q = linear(meas, x, y);
        return DidPoint{q.x, -q.y};
    };
    auto to_world = [&](float x, float y) { return linear(inv, x, -y); };
    // The incoming box is turned into measuring space and re-sorted, because the y flip swaps
    // minimum and maximum.
    const DidPoint lo = to_meas(box->xmin, box->ymin), hi = to_meas(box->xmax, box->ymax);
    QlBox mb = {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::max(lo.x, hi.x), std::max(lo.y, hi.y)};
    DidPoint pen = to_meas(start->x, start->y);
    const DidPoint hv = linear(meas, p.height, 0);
    const float Hm = std::hypot(hv.x, hv.y);
    const DidTextState &t = did_text_state;
    const size_t n = NC_WcsLen(line->body.text);
    for (size_t i = 0; i < n; i++) {
        const char16_t c = line->body.text[i];
        const unsigned code = FNT_CharCode(c);
        FntBox gb = {0, 0, 0, 0};
        FNT_RasterCharBox(code, &gb);
        const float xmin = gb.xmin / 65536.0f, xmax = gb.xmax / 65536.0f;
        const float ymin = gb.ymin / 65536.0f, ymax = gb.ymax / 65536.0f;
        // Each glyph box is widened vertically by 10% of its height, or 25% for an underscore.
        const float pad = std::fabs(ymax - ymin) * (c == u'_' ? 0.25f : 0.1f);
        grow(&mb, pen.x + xmin, pen.y + ymin - pad);
        grow(&mb, pen.x + xmax, pen.y + ymax + pad);
        // A trailing underscore records its widened box and the pen position in world units;
        // DID_ClearLastText and DID_GetLastTextEnd read these.
        if (i == n - 1 && c == u'_') {
            did_text_state.caret_lo = to_world(pen.x + xmin, pen.y + ymin - pad);
            did_text_state.caret_hi = to_world(pen.x + xmax, pen.y + ymax + pad);
            did_text_state.caret_pen = to_world(pen.x, pen.y);
        }
        int32_t w = 0;
        FNT_RasterCharWidth(code, &w);
        pen.x += float(w * (1.0 + t.first_x) / 65536.0) * p.x_spacing;
        // The pen moves up by one line pitch per character, plus a width-scaled step when the
        // glyph matrix has a y term.
        pen.y += p.y_spacing * LINE * Hm;
        if (t.first_y != 0)
            pen.y += float(w * double(t.first_y) / 65536.0);
    }
    const DidPoint a = to_world(mb.xmin, mb.ymin), b = to_world(mb.xmax, mb.ymax);
    *box = QlBox{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return 1;
}

int DID_TextExtent(const QlText *line, QlBox *out)
{
    if (!line || !out)
        return 0;
    const QlTextProps &p = line->text;
    const float h = p.height;
    // A box of ±0.001 heights around the location makes empty text still have a nonzero extent.
    QlBox box = {line->body.x - 0.001f * h, line->body.y - 0.001f * h,
                 line->body.x + 0.001f * h, line->body.y + 0.001f * h};
    if (NC_WcsLen(line->body.text) > 0) {
        // A font or measuring failure returns 0 and leaves *out untouched.
        if (FNT_LoadFontFile(p.font_entry) != 0)
            return 0;
        DidMatrix orient;
        DID_TextOrientationMatrix(&p, &orient);
        DidPoint start;
        if (!DID_TextStartPoint(&line->body, &p, &orient, &start) ||
            !DID_TextGlyphBox(line, &orient, &start, &box))
            return 0;
    }
    // A final margin of 1% of the height is added; height 10 gives 0.1.
    const float g = 0.01f * std::fabs(h);
    *out = QlBox{box.xmin - g, box.ymin - g, box.xmax + g, box.ymax + g};
    return 1;
}

int DID_LayoutTextLines(QlText *lines, int count, const DidMatrix *orient, const DidPoint *location)
{
    if (!lines || count < 1 || !orient || !location)
        return 0;
    const float h = lines[0].text.height;
    // The pitch comes from the first line's height only.
    const float L = h * LINE * did_text_state.line_spacing;
    const uint32_t j = lines[0].text.justification;
    float off = 0;
    // Justification 1, 4 or 7 centres the block. Count 3 with L 15.5 gives offset 15.5; count 2, h
    // 10 and L 15.5 give 15.5 − 2.75 = 12.75.
    if (j == 1 || j == 4 || j == 7)
        off = count % 2 == 0 ? L * float(count / 2) - (L - h) / 2 : L * float(count / 2);
    else if (j != 0 && j != 3 && j != 6)
        off = L * float(count - 1);
    DidPoint at = {location->x + orient->c * off, location->y + orient->d * off};
    // The first line is raised along the up vector by the offset, and each following line steps
    // down by one pitch.
    for (int i = 0; i < count; i++) {
        lines[i].body.x = at.x;
        lines[i].body.y = at.y;
        at.x -= orient->c * L;
        at.y -= orient->d * L;
    }
    return 1;
}

int DID_SplitTextLines(DidDevice *dev, const QlText *text, QlText **out_lines, int *out_count)
{
    // Splitting is refused while a draw or another split is running.
    if (!text || !out_lines || !out_count || did_text_state.busy)
        return 0;
    *out_lines = nullptr;
    *out_count = 0;
    // With a device, a text whose box is off view yields no lines.
    if (dev) {
        const DidBox box = {text->box.xmin, text->box.ymin, text->box.xmax, text->box.ymax};
        if (!DID_BoxVisible(dev, &box))
            return 0;
    }
    const char16_t *s = text->body.text;
    const size_t len = NC_WcsLen(s);
    int n = 1;
    for (size_t i = 0; i < len; i++)
        n += s[i] == 10;
    // A single line gives count 1 with *out_lines left null, so the caller keeps the original
    // text.
    if (n == 1) {
        *out_count = 1;
        return 1;
    }
    did_text_state.busy = true;
    auto *lines = static_cast<QlText *>(calloc(size_t(n), sizeof(QlText)));
    bool ok = lines != nullptr;
    size_t pos = 0;
    for (int i = 0; ok && i < n; i++) {
        QlText &l = lines[i];
        l.body = text->body;
        // The text and font pointers are cleared before copying, so the cleanup below never frees
        // the caller's strings.
        l.body.text = nullptr;
        l.text = text->text;
        l.text.font = nullptr;
        l.group = text->group;
        size_t end = pos;
        while (end < len && s[end] != 10)
            end++;
        // A carriage return cuts the line there, so "ab\r\ncd" becomes "ab" and "cd". A trailing
        // line feed adds an empty last line.
        size_t keep = pos;
        while (keep < end && s[keep] != 13)
            keep++;
        l.body.text = static_cast<char16_t *>(calloc(keep - pos + 1, sizeof(char16_t)));
        if (text->text.font)
            l.text.font = strdup(text->text.font);
        ok = l.body.text && (!text->text.font || l.text.font);
        if (ok)
            memcpy(l.body.text, s + pos, (keep - pos) * sizeof(char16_t));
        pos = end + 1;
    }
    if (ok) {
        DidMatrix orient;
        DID_TextOrientationMatrix(&text->text, &orient);
        const DidPoint location = {text->body.x, text->body.y};
        DID_LayoutTextLines(lines, n, &orient, &location);
        for (int i = 0; i < n; i++)
            DID_TextExtent(&lines[i], &lines[i].box);
    }
    // busy is cleared on both outcomes before returning.
    did_text_state.busy = false;
    if (!ok) {
        if (lines)
            free_lines(lines, n);
        return 0;
    }
    *out_lines = lines;
    *out_count = n;
    return 1;
}
