// Text of the model drawn glyph by glyph through the font rasterizer: lines
// split and laid out, widths and extent boxes measured, glyphs drawn into
// the device (tiny text as a stroke) or turned into outline point lists.
// A text line is a QlText record: body (text, location), box, properties.
// Lengths are world units unless a name says device; measuring happens at a
// fixed resolution where the text height is 300 units.
// Return convention: 1 success, 0 failure; a null device sets 4002.
#pragma once

#include <cstdint>

#include "did_types.h"
#include "ni_records.h"

struct DidDevice;

constexpr float DID_TEXT_LINE_PITCH = 1.55f;   // line and column pitch in text heights

// What DID_SetTextFontSpecs hands the rasterizer.
struct DidTextSpecs {
    float size;            // device units of one em
    float aspect;          // glyph width relative to height
    float up_x, up_y;      // orientation
    float base_x, base_y;
    int   outline;         // 1 for glyph output mode 2
    int   mode;            // 2 outline, 0 and 5 bitmap
};

int DID_SplitTextLines(DidDevice *dev, const QlText *text, QlText **out_lines, int *out_count);
int DID_LayoutTextLines(QlText *lines, int count, const DidMatrix *orient, const DidPoint *location);
int DID_TextExtent(const QlText *line, QlBox *out);
// box holds the starting box (world) and receives the grown one.
int DID_TextGlyphBox(const QlText *line, const DidMatrix *orient, const DidPoint *start, QlBox *box);
int DID_MeasureTextWidth(const QlTextBody *body, const QlTextProps *props, int pad, float *out);
int DID_TextSize(const QlText *line, int tall, float *out_height, float *out_width);
int DID_TextStartPoint(const QlTextBody *body, const QlTextProps *props, const DidMatrix *orient,
                       DidPoint *out);
int DID_TextAnchorOffset(const QlTextBody *body, const QlTextProps *props, DidPoint *out);
// function is the drawing function the attributes are set with (3: copy);
// mode is handed by the model's renderer and not read here.
int DID_DrawTextObject(DidDevice *dev, const QlText *line, int skip_test, int function, int mode,
                       int pass);
int DID_DrawSmallText(DidDevice *dev, const QlText *line, int pass);
// One outline point list (world units through m) per drawn glyph, appended
// to *out (heap array of heap bodies, owned by the caller).
int DID_TextToOutlines(DidDevice *dev, const QlText *line, const DidMatrix *m,
                       QlPolylineBody **out, int *out_count);

int DID_SetTextTransformOverride(float up_x, float up_y, float base_x, float base_y, int on);
int DID_SetTextLineSpacing(float factor);
int DID_SetTextLineWidth(int32_t width);
int DID_GetLastTextEnd(DidPoint *out);
int DID_ClearLastText(DidDevice *dev);
int DID_TextLength(const QlText *line);
int DID_TextNoData();
void DID_SetGlueWord(int word);   // 1: glyph outlines are drawn; else only collected
int  DID_GetGlueWord();

int DID_TextOrientationMatrix(const QlTextProps *props, DidMatrix *out);
int DID_TextMeasureMatrix(float height, DidMatrix *out, DidMatrix *inverse);
int DID_SetupTextFont(const QlTextProps *props, const DidMatrix *m, DidMatrix *out,
                      DidMatrix *inverse, int request, int upright);
int DID_SetTextFontSpecs(const DidTextSpecs *specs);
int DID_SelectGlyphOutput(int mode);
int DID_GlyphOutputMode(float size, int *out_mode);
// Points of the glue's last glyph outline through m (or as they are) into a
// buffer of the text module; valid until the next call.
int DID_CollectGlyphOutline(const DidMatrix *m, DidPoint **out, int *out_count);

// Process-wide text state; DID_ResetTextState restores the start values.
struct DidTextState {
    bool      busy = false;          // drawing or splitting: no re-entry
    float     ovr_c = 0, ovr_d = 1;  // override: (x, y) -> (a x + c y, b x + d y)
    float     ovr_a = 1, ovr_b = 0;
    bool      ovr_applies = false;   // only while a text is drawn with skip test 1
    int32_t   line_width = 0;        // glyph outline pen width
    float     line_spacing = 1.0f;
    DidPoint  caret_lo = {}, caret_hi = {}, caret_pen = {};   // world
    int       glue_word = 1;
    float     adv_a = 0, adv_b = 0, adv_c = 0, adv_d = 0;     // advance scale of the last specs
    float     first_x = 0, first_y = 0;                       // first column of the glyph matrix
    DidPoint  outline[2048] = {};    // DID_CollectGlyphOutline's buffer
};
extern DidTextState did_text_state;
void DID_ResetTextState();
