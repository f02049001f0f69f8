// Text drawing: one line of text through the glyph rasterizer into the
// device (glyph bitmaps as 16-bit runs; text under 3 device pixels as a
// stroke through its box), glyph outlines collected as point lists, and the
// small process-wide text state (orientation override, line spacing, caret).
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
#include "nc_status.h"

// Draws one text line into a device and turns text into glyph outlines. DID_DrawTextObject checks
// visibility and marks the state busy. It fills an optional background, sets the attributes, and
// then either strokes the text box (device height under 3) or loads the font and rasterizes each
// character after setting its escapement. DID_TextToOutlines runs the same set-up, setup_glyphs,
// in outline mode 2. It gathers each glyph's points into heap polyline bodies instead of drawing
// them. did_text_state is shared by all of these; its orientation override counts only while
// ovr_applies is set, which happens only during a draw with skip_test 1.
DidTextState did_text_state;

namespace {

constexpr float LINE = DID_TEXT_LINE_PITCH;
constexpr float SMALL_TEXT = 3.0f;   // device pixels below which text is a stroke

// A null pointer and an empty string both count as blank; only u' ' is treated as a space, so a
// tab makes the text non-blank.
bool blank(const char16_t *s)
{
    for (; s && *s; s++)
        if (*s != u' ')
            return false;
    return true;
}

// True only while a skip-test-1 draw is running and the override differs from the identity (a=1,
// b=0, c=0, d=1).
bool override_rotates()
{
    const DidTextState &t = did_text_state;
    return t.ovr_applies && !(t.ovr_c == 0 && t.ovr_d == 1 && t.ovr_a == 1 && t.ovr_b == 0);
}

// Applies the override as (a x + c y, b x + d y); with a=0, b=1, c=-1, d=0, the point (1,0)
// becomes (0,1).
void rotate(float *x, float *y)
{
    const DidTextState &t = did_text_state;
    // Both results are computed before either is stored, because ry still needs the original *x.
    const float rx = t.ovr_a * *x + t.ovr_c * *y, ry = t.ovr_b * *x + t.ovr_d * *y;
    *x = rx;
    *y = ry;
}

// Slot stubs: an empty slot succeeds without effect.
int set_attributes(DidDevice *dev, const QlLineProps *line, const QlFillProps *fill, int function)
{
    if (!dev->ops->set_attributes)
        return 1;
    return dev->ops->set_attributes(dev, line, fill, function, 0);
}

int draw_polygon(DidDevice *dev, const QlPoint *pts, int n, int closure, int interior, int edge,
                 int pass)
{
    if (!dev->ops->draw_polygon)
        return 1;
    return dev->ops->draw_polygon(dev, pts, n, closure, interior, edge, pass);
}

// Orientation vectors a text is drawn with: its own, turned by the
// override while that applies.
void orientation(const QlTextProps &p, bool use_override, DidTextSpecs *sp)
{
    sp->up_x = p.up_x;
    sp->up_y = p.up_y;
    sp->base_x = p.base_x;
    sp->base_y = p.base_y;
    // draw_glyphs passes true and DID_TextToOutlines passes false, so outlines always keep the
    // text's own up and base vectors.
    if (use_override && override_rotates()) {
        rotate(&sp->up_x, &sp->up_y);
        rotate(&sp->base_x, &sp->base_y);
    }
}

// Shared by drawing and outline collection: glue state, output mode and
// specs for a text of device height d. 0 when the font cannot be used.
int setup_glyphs(DidDevice *dev, const QlText *line, float d, int mode, bool use_override,
                 DidTextSpecs *sp, float esc[2])
{
    // The order matters: the start point needs the orientation matrix, and the glue state needs
    // the start point before specs are set.
    const QlTextProps &p = line->text;
    if (FNT_LoadFontFile(p.font_entry) != 0)
        return 0;
    DidMatrix orient;
    DID_TextOrientationMatrix(&p, &orient);
    DidPoint start;
    if (!DID_TextStartPoint(&line->body, &p, &orient, &start))
        return 0;
    // The glue state keeps a pointer to the caller's esc array, so the array must outlive the
    // character loop; each later write to it changes what that state refers to.
    FntGlueState gs = {dev, start.x, start.y, *dev->current, p.x_spacing, p.y_spacing, esc};
    FNT_GlueSetState(&gs);
    DID_SelectGlyphOutput(mode);
    *sp = DidTextSpecs{d * p.font_entry->size_factor, p.expansion, 0, 1, 1, 0, mode == 2, mode};
    orientation(p, use_override, sp);
    // The negated comparison also rejects a NaN size.
    if (!(sp->size > 0))
        return 0;
    return DID_SetTextFontSpecs(sp);
}

// Escapement of one character in 16.16 device units, y up.
void escapement(unsigned code, float d, const QlTextProps &p, const DidTextSpecs &sp, float esc[2])
{
    // The up part depends only on the height and y_spacing, so every character gets the same up
    // component; only the base part scales with the character width w.
    int32_t w = 0;
    FNT_RasterCharWidth(code, &w);
    const float A = std::fabs(float(w) * sp.size * sp.aspect);
    // For example d=10 and y_spacing 1 give 10 × 1.55 × 65536 = 1015808.
    const float up = d * LINE * p.y_spacing * 65536.0f;
    esc[0] = sp.up_x * up + sp.base_x * A * p.x_spacing;
    esc[1] = sp.up_y * up + sp.base_y * A * p.x_spacing;
}

// Length of the image of the vector (h,0) under the current matrix's linear part; a=2, b=0, h=5
// gives 10.
float device_height(DidDevice *dev, float h)
{
    const DidMatrix &m = *dev->current;
    return std::hypot(m.a * h, m.b * h);
}

// Glyphs of the line through the bitmap output.
int draw_glyphs(DidDevice *dev, const QlText *line, float d)
{
    // Bitmap output mode 5 with the override honoured. A failed character does not stop the loop;
    // the remaining characters are still drawn and the result becomes 0.
    const QlTextProps &p = line->text;
    float esc[2] = {0, 0};
    DidTextSpecs sp;
    if (!setup_glyphs(dev, line, d, 5, true, &sp, esc))
        return 0;
    int ok = 1;
    for (const char16_t *c = line->body.text; *c; c++) {
        const unsigned code = FNT_CharCode(*c);
        // The escapement is written before the character is made, so the glue state points at this
        // character's advance.
        escapement(code, d, p, sp, esc);
        if (!FNT_RasterMakeChar(code))
            ok = 0;
    }
    return ok;
}

} // namespace

// Restores every member default: identity override, glue word 1, line spacing 1, zeroed caret and
// outline buffer.
void DID_ResetTextState()
{
    did_text_state = DidTextState{};
}

// When on, unit x maps to the given base vector and unit y to the given up vector; when off, the
// identity is restored. Either way the override takes effect only during a skip-test-1 draw.
int DID_SetTextTransformOverride(float up_x, float up_y, float base_x, float base_y, int on)
{
    DidTextState &t = did_text_state;
    if (on) {
        t.ovr_c = up_x;
        t.ovr_d = up_y;
        t.ovr_a = base_x;
        t.ovr_b = base_y;
    } else {
        t.ovr_c = 0;
        t.ovr_d = 1;
        t.ovr_a = 1;
        t.ovr_b = 0;
    }
    return 1;
}

int DID_SetTextLineSpacing(float factor)
{
    // Multiplies the line pitch in DID_LayoutTextLines.
    did_text_state.line_spacing = factor;
    return 1;
}

int DID_SetTextLineWidth(int32_t width)
{
    // Pen width for text drawn through the glyph path; text under 3 device pixels uses its own
    // height instead.
    did_text_state.line_width = width;
    return 1;
}

int DID_GetLastTextEnd(DidPoint *out)
{
    // caret_pen is written only when DID_TextGlyphBox measures a line ending in '_'; otherwise it
    // keeps the earlier value or zero.
    if (!out)
        return 0;
    *out = did_text_state.caret_pen;
    return 1;
}

int DID_ClearLastText(DidDevice *dev)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // Clears the world box of the last measured trailing underscore.
    return DID_ClearRect(dev, &did_text_state.caret_lo, &did_text_state.caret_hi, 1);
}

int DID_TextLength(const QlText *line)
{
    // A null line counts as length 0.
    return line ? int(NC_WcsLen(line->body.text)) : 0;
}

int DID_TextNoData()
{
    return 0;
}

void DID_SetGlueWord(int word)
{
    did_text_state.glue_word = word;
}

int DID_GetGlueWord()
{
    return did_text_state.glue_word;
}

// Points from the glue are integers. With m they go through the full affine map (a x + c y + e, b
// x + d y + f); without it they are copied as floats.
int DID_CollectGlyphOutline(const DidMatrix *m, DidPoint **out, int *out_count)
{
    if (!out || !out_count)
        return 0;
    int n = 0;
    const DidIntPoint *pts = FNT_GlueOutlinePoints(&n);
    // The module's single buffer is returned, so the next call overwrites the points handed out
    // before.
    DidPoint *buf = did_text_state.outline;
    for (int i = 0; i < n; i++) {
        const float x = float(pts[i].x), y = float(pts[i].y);
        buf[i] = m ? DidPoint{m->a * x + m->c * y + m->e, m->b * x + m->d * y + m->f}
                   : DidPoint{x, y};
    }
    *out = buf;
    *out_count = n;
    return 1;
}

int DID_DrawSmallText(DidDevice *dev, const QlText *line, int pass)
{
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!line || !dev->ops->draw_polygon)
        return 1;
    const QlBox &b = line->box;
    const QlTextProps &p = line->text;
    // Rotated or sloped text is drawn as one diagonal of its box.
    if (override_rotates() || p.base_y != 0) {
        QlPoint pts[2] = {{b.xmin, b.ymin, 0}, {b.xmax, b.ymax, 0}};
        // When base_x and base_y differ in sign, the y values swap so the diagonal falls; base
        // (0.7,-0.7) gives (xmin,ymax) to (xmax,ymin).
        if ((p.base_x < 0) != (p.base_y < 0) && p.base_x != 0 && p.base_y != 0) {
            pts[0].y = b.ymax;
            pts[1].y = b.ymin;
        }
        return draw_polygon(dev, pts, 2, 0, 0, 1, pass);
    }
    // Horizontal text becomes a closed rectangle inset by half the height; box y 0..10 with height
    // 4 gives 2..8.
    const float lo = b.ymin + p.height / 2, hi = b.ymax - p.height / 2;
    const QlPoint pts[5] = {{b.xmin, lo, 0}, {b.xmax, lo, 0}, {b.xmax, hi, 0}, {b.xmin, hi, 0},
                            {b.xmin, lo, 0}};
    return draw_polygon(dev, pts, 5, 0, 0, 1, pass);
}

int DID_DrawTextObject(DidDevice *dev, const QlText *line, int skip_test, int function, int mode,
                       int pass)
{
    DidTextState &t = did_text_state;
    // A draw or a split is already running; 0 is returned without a failure code.
    if (t.busy)
        return 0;
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    // Empty text succeeds without drawing, and so does invisible text unless skip_test is 1.
    if (!line || NC_WcsLen(line->body.text) == 0)
        return 1;
    const DidBox box = {line->box.xmin, line->box.ymin, line->box.xmax, line->box.ymax};
    if (skip_test != 1 && !DID_BoxVisible(dev, &box))
        return 1;
    const bool show_box = dev->box_visible != 0;
    if (blank(line->body.text))
        return 1;

    t.busy = true;
    // The override is honoured only for this skip-test-1 draw and is switched off again at the
    // end.
    t.ovr_applies = skip_test == 1;
    const QlTextProps &p = line->text;
    const float d = device_height(dev, p.height);
    const bool butt_caps = DID_GetButtCaps() != 0;
    // Butt caps are turned off while text is drawn and restored afterwards; there is no return
    // between here and the restore, so busy and the caps are always reset.
    if (butt_caps)
        DID_SetButtCaps(dev, 0);

    QlLineProps lp = {};
    lp.line_type = 1;
    // Small text is stroked with a pen as wide as its device height.
    lp.width = d < SMALL_TEXT ? d : float(t.line_width);
    lp.color = p.color;
    int ok = 1;
    // Transparency 0 means an opaque background: a filled rectangle with no edge, drawn before the
    // glyphs.
    if (p.transparency == 0) {
        QlFillProps bg = {};
        bg.interior_style = 2;
        bg.color = p.aux_color;
        bg.edge_visible = 0;
        if (set_attributes(dev, &lp, &bg, function)) {
            // The margin is in world units; height 10 gives 1.5 on each side.
            const float g = 0.15f * p.height;
            const QlBox &b = line->box;
            const QlPoint pts[5] = {{b.xmin - g, b.ymin - g, 0}, {b.xmax + g, b.ymin - g, 0},
                                    {b.xmax + g, b.ymax + g, 0}, {b.xmin - g, b.ymax + g, 0},
                                    {b.xmin - g, b.ymin - g, 0}};
            ok = draw_polygon(dev, pts, 5, 2, 7, 0, pass);
        } else {
            // A background failure still lets the glyphs be drawn, but the result becomes 0.
            ok = 0;
        }
    }
    QlFillProps glyphs = {};
    glyphs.interior_style = 0;
    glyphs.edge_visible = 1;
    glyphs.color = p.color;
    if (set_attributes(dev, &lp, &glyphs, function)) {
        const int drawn = d < SMALL_TEXT ? DID_DrawSmallText(dev, line, pass)
                                         : draw_glyphs(dev, line, d);
        ok = ok && drawn;
    } else {
        ok = 0;
    }
    // The extent box is drawn after the glyphs, so it lies on top of them.
    if (show_box && dev->ops->draw_extent_box)
        dev->ops->draw_extent_box(dev, &box);

    if (butt_caps)
        DID_SetButtCaps(dev, 1);
    t.ovr_applies = false;
    t.busy = false;
    return ok;
}

int DID_TextToOutlines(DidDevice *dev, const QlText *line, const DidMatrix *m,
                       QlPolylineBody **out, int *out_count)
{
    // The count is zeroed first, so a caller that passes it sees 0 on every early return.
    if (out_count)
        *out_count = 0;
    if (!dev)
        return DID_FAIL(DID_E_NULL_DEVICE);
    if (!line || !m || !out || !out_count)
        return 0;
    if (blank(line->body.text))
        return 1;
    const QlTextProps &p = line->text;
    const float d = device_height(dev, p.height);
    float esc[2] = {0, 0};
    DidTextSpecs sp;
    if (!setup_glyphs(dev, line, d, 2, false, &sp, esc))
        return 0;
    // The glue maps escapements through the device matrix: hand it the
    // text-space vector whose image is the device-space escapement.
    const DidMatrix &cm = *dev->current;
    // A singular device matrix cannot be inverted for the escapement conversion, so the call
    // fails.
    const double det = double(cm.a) * cm.d - double(cm.b) * cm.c;
    if (det == 0)
        return 0;
    const int saved_word = DID_GetGlueWord();
    // Glue word 0 means glyphs are collected and not drawn; the saved value is restored on every
    // path that reaches the loop.
    DID_SetGlueWord(0);
    int ok = 1;
    for (const char16_t *c = line->body.text; ok && *c; c++) {
        const unsigned code = FNT_CharCode(*c);
        float dev_esc[2];
        escapement(code, d, p, sp, dev_esc);
        // The escapement is computed y up; negating y gives the device-space vector.
        dev_esc[1] = -dev_esc[1];
        // Solves cm × esc = dev_esc through the 2×2 inverse; a cm scaling by 2 halves dev_esc.
        esc[0] = float((cm.d * dev_esc[0] - cm.c * dev_esc[1]) / det);
        esc[1] = float((-cm.b * dev_esc[0] + cm.a * dev_esc[1]) / det);
        // Unlike drawing, a character the rasterizer rejects is skipped and does not count as a
        // failure.
        if (!FNT_RasterMakeChar(code))
            continue;
        DidPoint *pts = nullptr;
        int n = 0;
        DID_CollectGlyphOutline(&dev->inverse_view, &pts, &n);
        if (n == 0)
            continue;
        auto *list = static_cast<QlPoint *>(calloc(size_t(n), sizeof(QlPoint)));
        auto *grown = static_cast<QlPolylineBody *>(
            realloc(*out, size_t(*out_count + 1) * sizeof(QlPolylineBody)));
        // *out takes the grown array before the failure check, so on a later failure it still
        // points at valid memory; the bodies already appended stay there, counted in *out_count.
        if (grown)
            *out = grown;
        if (!list || !grown) {
            free(list);
            ok = 0;
            break;
        }
        // Outline points come back in world units through inverse_view, and are then mapped
        // through m.
        for (int i = 0; i < n; i++)
            list[i] = QlPoint{m->a * pts[i].x + m->c * pts[i].y + m->e,
                              m->b * pts[i].x + m->d * pts[i].y + m->f, 0};
        (*out)[(*out_count)++] = QlPolylineBody{0, n, list, nullptr};
    }
    DID_SetGlueWord(saved_word);
    return ok;
}
