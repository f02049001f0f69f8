// Strings and texts: CGM strings into NUL-terminated strings and into the
// model's 16-bit text through the designated character set, texts back into
// CGM strings, the TEXT, RESTRICTED TEXT and APPEND TEXT bodies, the
// completion of an imported text's property block, and the RESTRICTED TEXT
// record of an exported text. Also owns the conversions' process-wide state.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cvt.h"
#include "cvt_int.h"
#include "did_text.h"
#include "fnt_catalog.h"
#include "nc_strings.h"

// Zero-initialised at startup apart from scale_basic, which starts at 1; CVT_TermModule restores
// exactly this state.
CvtState cvt_state;

void CVT_TermModule()
{
    // The tables are freed before the reset, which would otherwise drop the first and last
    // pointers of the loaded list.
    cvt_free_charset_tables();
    cvt_state = CvtState{};
}

void CVT_FreeCgmString(CgmString *s)
{
    if (!s)
        return;
    free(const_cast<char *>(s->text));
    s->text = nullptr;
    s->length = 0;
}

// ---- Strings ----------------------------------------------------------------------------

int CVT_CgmStringToText(char **out, const CgmString *s)
{
    if (!out)
        return CVT_FAILED;
    *out = nullptr;
    if (!s || (s->length && !s->text))
        return CVT_FAILED;
    char *tmp = (char *)malloc(size_t(s->length) + 1);
    if (!tmp)
        return CVT_FAILED;
    // Zero bytes are dropped rather than ending the copy, so a string with embedded zeros keeps
    // the characters after them.
    size_t k = 0;
    for (uint32_t i = 0; i < s->length; i++)
        if (s->text[i])
            tmp[k++] = s->text[i];
    tmp[k] = 0;
    *out = NC_NormalizeNewlines(tmp, 0);
    free(tmp);
    return *out ? CVT_OK : CVT_FAILED;
}

// Decoding ends at a zero character, at a sequence of four to six bytes (lead
// 0xF0..0xFD), or where a sequence runs past the data. 0xFE and 0xFF, never
// lead bytes, are stepped over.
size_t cvt_decode_utf8(const unsigned char *p, size_t size, char16_t *out)
{
    size_t i = 0, n = 0;
    while (i < size) {
        // Example: the bytes E2 82 AC give 2 * 4096 + 2 * 64 + 0x2C = 0x20AC, and a lone byte
        // below 0x80 stands for itself.
        unsigned b0 = p[i];
        char16_t c;
        if (b0 < 0x80) {
            c = char16_t(b0);
            i += 1;
        } else if (b0 < 0xE0) {
            // i < size holds here, so size - i cannot wrap. A lead byte whose sequence runs past
            // the data ends decoding at that point.
            if (size - i < 2)
                break;
            c = char16_t((b0 & 0x1F) * 64 + (p[i + 1] & 0x3F));
            i += 2;
        } else if (b0 < 0xF0) {
            if (size - i < 3)
                break;
            c = char16_t((b0 & 0x0F) * 4096 + (p[i + 1] & 0x3F) * 64 + (p[i + 2] & 0x3F));
            i += 3;
        } else if (b0 < 0xFE) {
            break;
        } else {
            i += 1;
            continue;
        }
        if (c == 0)
            break;
        if (out)
            out[n] = c;
        n++;
    }
    return n;
}

static int decode_utf8_text(char16_t **out, const CgmString *s)
{
    const unsigned char *p = (const unsigned char *)s->text;
    // Two passes run over the same bytes: the first counts and the second fills. One more unit
    // holds the terminating zero.
    size_t n = cvt_decode_utf8(p, s->length, nullptr);
    char16_t *t = (char16_t *)malloc((n + 1) * sizeof(char16_t));
    if (!t)
        return CVT_FAILED;
    cvt_decode_utf8(p, s->length, t);
    t[n] = 0;
    *out = t;
    return CVT_OK;
}

// The type of the designated set; -1 without a list or for an index outside it.
static int designated_type(const CgmCharSetListArgs *list, int set)
{
    // set is 1-based, so set 1 is types[0]. No list, or a set out of range, gives -1, which the
    // conversions treat as raw bytes with no mapping.
    if (!list || list->count == 0 || !list->types || set < 1 || uint32_t(set) > list->count)
        return -1;
    return list->types[set - 1];
}

// The final character of a complete-code set's designation: "I" for UTF-8,
// "L" for UTF-16. Writers that store their strings in 16 bits give it as a
// zero byte and the character.
static char designation_final(const CgmCharSetListArgs *list, int set)
{
    // Without designations the final is 0, so the set is read neither as UTF-8 nor as UTF-16.
    if (!list->designations)
        return 0;
    const CgmString &d = list->designations[set - 1];
    char last = 0;
    for (uint32_t i = 0; d.text && i < d.length; i++)
        if (d.text[i])
            last = d.text[i];
    return last;
}

static bool designation_is_utf8(const CgmCharSetListArgs *list, int set)
{
    return designation_final(list, set) == 'I';
}

// UTF-16 big-endian code units; zero units are dropped.
static int decode_utf16_text(char16_t **out, const CgmString *s)
{
    const unsigned char *p = (const unsigned char *)s->text;
    // An odd last byte is ignored. Example: the bytes 00 41 give U+0041.
    uint32_t units = s->length / 2;
    char16_t *t = (char16_t *)malloc((size_t(units) + 1) * sizeof(char16_t));
    if (!t)
        return CVT_FAILED;
    size_t k = 0;
    for (uint32_t i = 0; i < units; i++)
        if (char16_t c = char16_t(p[2 * i] << 8 | p[2 * i + 1]))
            t[k++] = c;
    t[k] = 0;
    *out = t;
    return CVT_OK;
}

int CVT_CgmStringToWide(char16_t **out, const CgmString *s, const CgmCharSetListArgs *list,
                        int set, int alt_set)
{
    if (!out)
        return CVT_FAILED;
    *out = nullptr;
    if (!s || (s->length && !s->text))
        return CVT_FAILED;
    int type = designated_type(list, set);
    const unsigned char *p = (const unsigned char *)s->text;
    char16_t *t = nullptr;
    if (type == 4 && designation_is_utf8(list, set)) {
        if (decode_utf8_text(&t, s) != CVT_OK)
            return CVT_FAILED;
    } else if (type == 4 && designation_final(list, set) == 'L') {
        if (decode_utf16_text(&t, s) != CVT_OK)
            return CVT_FAILED;
    } else if (type == 2 || type == 3) {
        uint32_t codes = s->length / 2;
        t = (char16_t *)malloc((size_t(codes) + 1) * sizeof(char16_t));
        if (!t)
            return CVT_FAILED;
        size_t k = 0;
        for (uint32_t i = 0; i < codes; i++) {
            char16_t c = char16_t(p[2 * i] | p[2 * i + 1] << 8);
            if (c)
                t[k++] = c;
        }
        t[k] = 0;
    } else if (type >= -1 && type <= 4) {
        t = (char16_t *)malloc((size_t(s->length) + 1) * sizeof(char16_t));
        if (!t)
            return CVT_FAILED;
        size_t k = 0;
        for (uint32_t i = 0; i < s->length; i++)
            if (p[i])
                t[k++] = p[i];
        t[k] = 0;
    } else {
        return CVT_OK;   // a set type outside 0..4: no text
    }
    // The set's mapping is applied in place for every designated set; without a list (type -1) the
    // characters stay as decoded.
    if (type >= 0)
        CVT_CgmText2Wide(t, list, set, alt_set);
    *out = t;
    return CVT_OK;
}

int CVT_Utf8ToWide(char16_t **out, const CgmString *s)
{
    if (!out)
        return CVT_FAILED;
    *out = nullptr;
    if (!s || (s->length && !s->text))
        return CVT_FAILED;
    return decode_utf8_text(out, s);
}

int CVT_WideToCgmString(CgmString *out, const char16_t *text, const CgmCharSetListArgs *list,
                        int set, int alt_set)
{
    if (!out)
        return CVT_FAILED;
    out->length = 0;
    out->text = nullptr;
    if (!text)
        return CVT_FAILED;
    size_t n = NC_WcsLen(text);
    if (n == 0)
        return CVT_OK;
    int type = designated_type(list, set);
    if (type > 4 || type < -1)
        return CVT_OK;   // a set type outside 0..4: an empty string
    // Up to three bytes per character must fit the 32-bit length, so longer texts fail before
    // anything is allocated.
    if (n > (UINT32_MAX - 1) / 3)
        return CVT_FAILED;
    // The mapping works in place, so it runs on a copy. The encoding is then chosen by the same
    // rules as on import, and the buffer is sized for its worst case: 3n bytes for UTF-8, 2n for
    // the 16-bit forms and n otherwise.
    char16_t *copy = NC_WcsDup(text);
    if (!copy)
        return CVT_FAILED;
    if (type >= 0)
        CVT_Wide2CgmText(copy, list, set, alt_set);
    bool utf8 = type == 4 && designation_is_utf8(list, set);
    bool utf16 = type == 4 && designation_final(list, set) == 'L';
    size_t bytes = utf8 ? n * 3 : (type == 2 || type == 3 || utf16) ? n * 2 : n;
    unsigned char *b = (unsigned char *)malloc(bytes);
    if (!b) {
        free(copy);
        return CVT_FAILED;
    }
    size_t k = 0;
    for (size_t i = 0; i < n; i++) {
        char16_t c = copy[i];
        if (utf8) {
            // UTF-8 uses one, two or three bytes depending on the value, so U+00E9 becomes C3 A9.
            // Single-byte sets keep only the low byte of each character.
            if (c < 0x80) {
                b[k++] = (unsigned char)c;
            } else if (c < 0x800) {
                b[k++] = (unsigned char)(0xC0 | c >> 6);
                b[k++] = (unsigned char)(0x80 | (c & 0x3F));
            } else {
                b[k++] = (unsigned char)(0xE0 | c >> 12);
                b[k++] = (unsigned char)(0x80 | (c >> 6 & 0x3F));
                b[k++] = (unsigned char)(0x80 | (c & 0x3F));
            }
        } else if (utf16) {   // big-endian code units
            b[k++] = (unsigned char)(c >> 8);
            b[k++] = (unsigned char)(c & 0xFF);
        } else if (type == 2 || type == 3) {
            b[k++] = (unsigned char)(c & 0xFF);
            b[k++] = (unsigned char)(c >> 8);
        } else {
            b[k++] = (unsigned char)(c & 0xFF);
        }
    }
    free(copy);
    out->length = uint32_t(k);
    out->text = (const char *)b;
    return CVT_OK;
}

// ---- Text bodies ----------------------------------------------------------------------------

// The body's text from a CGM string; a set type that gives no text gives an empty one.
static int body_text(QlTextBody *out, const CgmString *s, const CgmCharSetListArgs *list,
                     int set, int alt_set)
{
    char16_t *t = nullptr;
    if (CVT_CgmStringToWide(&t, s, list, set, alt_set) != CVT_OK)
        return CVT_FAILED;
    // A set type that yields no string still gets an allocated empty text, so the body's text is
    // never null after success.
    if (!t) {
        t = (char16_t *)calloc(1, sizeof(char16_t));
        if (!t)
            return CVT_FAILED;
    }
    out->text = t;
    out->charset = set;
    out->alt_charset = alt_set;
    return CVT_OK;
}

int CVT_CgmTextToText(QlTextBody *out, const CgmTextArgs *rec, int vdc_type, int scale_flag,
                      float s, const DidMatrix *m, const CgmCharSetListArgs *list, int set,
                      int alt_set)
{
    if (!out)
        return CVT_FAILED;
    // text is nulled before any check, so the caller can always free it.
    out->text = nullptr;
    if (!rec || !m || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    DidPoint p = cvt_transform(cvt_vdc(rec->position.x, vdc_type),
                               cvt_vdc(rec->position.y, vdc_type), scale_flag, s, *m);
    out->x = p.x;
    out->y = p.y;
    out->z = 0;
    return body_text(out, &rec->text, list, set, alt_set);
}

int CVT_CgmTextPlacement(QlTextBody *out, const CgmRestrictedTextArgs *rec, int vdc_type,
                         int scale_flag, float s, const DidMatrix *m, float *box_width,
                         float *box_height, const CgmCharSetListArgs *list, int set,
                         int alt_set)
{
    if (box_width)
        *box_width = 0;
    if (box_height)
        *box_height = 0;
    if (!out)
        return CVT_FAILED;
    out->text = nullptr;
    if (!rec || !m || !box_width || !box_height || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    DidPoint p = cvt_transform(cvt_vdc(rec->position.x, vdc_type),
                               cvt_vdc(rec->position.y, vdc_type), scale_flag, s, *m);
    out->x = p.x;
    out->y = p.y;
    out->z = 0;
    // The box is only scaled, not passed through the matrix, so a rotation or shear in m does not
    // change its size.
    double w = cvt_vdc(rec->width, vdc_type), h = cvt_vdc(rec->height, vdc_type);
    if (scale_flag == 1) {
        w *= s;
        h *= s;
    }
    *box_width = float(w);
    *box_height = float(h);
    return body_text(out, &rec->text, list, set, alt_set);
}

int CVT_CgmAppendTextToText(QlTextBody *out, const CgmFlagString *rec,
                            const CgmCharSetListArgs *list, int set, int alt_set)
{
    if (!out || !rec)
        return CVT_FAILED;
    out->text = nullptr;
    if (!cvt_state.pending)
        return CVT_NOTHING;
    // The continuation is consumed before the text is converted, so it is used only once even when
    // the conversion fails. The stored point is used as it is, with no transform.
    cvt_state.pending = false;
    out->x = cvt_state.continuation.x;
    out->y = cvt_state.continuation.y;
    out->z = 0;
    return body_text(out, &rec->text, list, set, alt_set);
}

int CVT_RecordTextContinuation(const QlTextBody *body, const QlTextProps *props)
{
    DidPoint p{};
    // Without an end point a later APPEND TEXT has nowhere to go: it is skipped.
    if (!body || !props || !DID_TextAnchorOffset(body, props, &p)) {
        cvt_state.pending = false;
        return CVT_FAILED;
    }
    // Each successful call replaces the point left by a previous text.
    cvt_state.pending = true;
    cvt_state.continuation = p;
    return CVT_OK;
}

int CVT_SetScaleBasicRestrictedText(int value)
{
    // Any value is stored; CVT_MeasureImportedText treats 0 specially and every other value alike.
    cvt_state.scale_basic = value;
    return CVT_OK;
}

// ---- Measuring an imported text -----------------------------------------------------------

static bool normalise(float *x, float *y)
{
    double len = std::sqrt(double(*x) * *x + double(*y) * *y);
    // Vectors shorter than 0.005, and NaN ones, are refused. Example: (3,4) becomes (0.6,0.8).
    if (!(len >= 0.005))
        return false;
    *x = float(*x / len);
    *y = float(*y / len);
    return true;
}

static uint32_t justification_code(uint32_t h, uint32_t v)
{
    // Horizontal alignment 1..3 picks a group of three codes, and vertical alignment 3, 4 or 5
    // moves within it: h 2 with v 4 gives 5. Other vertical values add nothing, and an h outside
    // 1..3 gives 2.
    if (h < 1 || h > 3)
        return 2;
    uint32_t code = (h - 1) * 3;
    if (v == 3)
        code += 1;
    else if (v == 4 || v == 5)
        code += 2;
    return code;
}

// 2 with some character above 255, else 1 with some in 160..255, else 0.
static uint32_t char_class(const char16_t *t)
{
    uint32_t cls = 0;
    for (; t && *t; t++) {
        if (*t > 255)
            return 2;
        if (*t >= 160)
            cls = 1;
    }
    return cls;
}

int CVT_MeasureImportedText(QlTextProps *props, const QlTextBody *body, int restricted,
                            float box_width, float box_height, int restricted_type)
{
    if (!props || !body)
        return CVT_FAILED;
    QlTextProps &p = *props;
    // Both vectors are normalised in place; if the up vector fails, the base vector has already
    // been changed.
    if (!normalise(&p.base_x, &p.base_y) || !normalise(&p.up_x, &p.up_y))
        return CVT_NOTHING;
    const bool empty = !body->text || !body->text[0];
    // A restricted text takes the box height, or the text height when the box has none. A nonempty
    // restricted text also loses its spacing.
    float H = box_height;
    if (restricted) {
        if (H == 0)
            H = p.height;
        if (!(H >= 0.002f))
            return CVT_NOTHING;
        if (!empty)
            p.spacing = 0;
    } else if (!(p.height >= 0.002f)) {
        return CVT_NOTHING;
    }
    // The step is spacing + 1 along the path. Path 1 runs toward negative x, path 2 toward
    // negative y, path 3 toward positive y, and any other path toward positive x.
    float step = p.spacing + 1;
    switch (p.path) {
    case 1: p.x_spacing = -step; p.y_spacing = 0; break;
    case 2: p.x_spacing = 0; p.y_spacing = -step; break;
    case 3: p.x_spacing = 0; p.y_spacing = step; break;
    default: p.x_spacing = step; p.y_spacing = 0; break;
    }
    // Alignments 0 and 4 (horizontal) and 0 and 6 (vertical) are replaced by the path's default.
    // For path 0 with both replaced, this gives h 1, v 4 and justification code 2.
    if (p.halign == 0 || p.halign == 4)
        p.halign = p.path == 0 ? 1 : p.path == 1 ? 3 : 2;
    if (p.valign == 0 || p.valign == 6)
        p.valign = p.path == 2 ? 1 : 4;
    p.justification = justification_code(p.halign, p.valign);
    p.word19 = 1;
    p.word20 = 0;

    // The props have already been changed when the font fails here. A font found neither as a
    // family nor by adding an alias fails, and an entry with no face name takes a copy of the font
    // name.
    if (!p.font)
        return CVT_FAILED;
    FontCatalogEntry *entry = nullptr;
    FNT_FindFamily(p.font, &entry);
    if (!entry && (FNT_AddAlias(p.font, &entry) != 0 || !entry))
        return CVT_FAILED;
    if (!entry->face_name || !entry->face_name[0]) {
        char *name = NC_StrDup(p.font);
        if (!name)
            return CVT_FAILED;
        free(entry->face_name);
        entry->face_name = name;
    }
    p.font_entry = entry;

    if (restricted) {
        const bool basic_off = restricted_type == 1 && cvt_state.scale_basic == 0;
        const bool across = p.path == 0 || p.path == 1;
        // Horizontal paths take the box height directly for restricted types 2 and 4, and 0.78125
        // of it otherwise, so 10 gives 7.8125. With scale_basic 0, a type 1 text keeps its height.
        if (across) {
            if (restricted_type == 2 || restricted_type == 4)
                p.height = H;
            else if (!basic_off)
                p.height = H * 0.78125f;
        }
        if (!empty && across) {
            p.expansion = 1.0f;
            float w = 0;
            // The expansion is the box width over the width measured at expansion 1. It is skipped
            // when a type 1 text under scale_basic 0 already fits. With scale_basic 0 it is halved
            // above 1 and raised to 0.8 below that: box 30 over width 20 gives 1.5, halved to
            // 0.75, which the floor does not touch.
            if (DID_MeasureTextWidth(body, &p, basic_off ? 1 : 0, &w) && w != 0) {
                if (!(basic_off && w <= box_width)) {
                    float e = box_width / w;
                    if (cvt_state.scale_basic == 0) {
                        if (e > 1.0f)
                            e *= 0.5f;
                        else if (e < 0.8f)
                            e = 0.8f;
                    }
                    p.expansion = e;
                }
            }
        } else if (!empty) {
            // Vertical paths fit all characters into the box height, each after the first adding
            // 1.55 heights. Example: 3 characters in 10 give 10 / 4.1, about 2.44.
            size_t n = NC_WcsLen(body->text) - 1;
            p.height = float(H / (double(n) * 1.55 + 1.0));
            p.expansion = 1.0f;
        }
    }
    p.char_class = char_class(body->text);
    return CVT_OK;
}

// ---- Export ---------------------------------------------------------------------------------

int CVT_TextToCgmRestrictedText(CgmRestrictedTextArgs *out, int vdc_type, int scale_flag,
                                float s, const QlText *text, int tall,
                                const CgmCharSetListArgs *list, int set, int alt_set)
{
    if (!out)
        return CVT_FAILED;
    memset(out, 0, sizeof *out);
    if (!text || !cvt_vdc_type_ok(vdc_type))
        return CVT_FAILED;
    float h = 0, w = 0;
    // DID_TextSize gives the height and width for tall, and the position and size are then scaled
    // together.
    if (!DID_TextSize(text, tall, &h, &w))
        return CVT_FAILED;
    double x = text->body.x, y = text->body.y, dw = w, dh = h;
    if (scale_flag == 1) {
        x *= s;
        y *= s;
        dw *= s;
        dh *= s;
    }
    // Real boxes are at least 0.005 wide and 0.002 high, and integer boxes at least 1 in each
    // direction; integer positions are rounded like coordinates.
    if (vdc_type == CVT_VDC_REAL) {
        out->width.r = dw > 0.005 ? dw : 0.005;
        out->height.r = dh > 0.002 ? dh : 0.002;
        out->position.x.r = x;
        out->position.y.r = y;
    } else {
        int32_t iw = CVT_RoundVdc(dw), ih = CVT_RoundVdc(dh);
        out->width.i = iw > 1 ? iw : 1;
        out->height.i = ih > 1 ? ih : 1;
        out->position.x.i = CVT_RoundVdc(x);
        out->position.y.i = CVT_RoundVdc(y);
    }
    out->final = 1;
    const char16_t empty[1] = {0};
    // A null text goes out as an empty string, which CVT_WideToCgmString answers with length 0.
    if (CVT_WideToCgmString(&out->text, text->body.text ? text->body.text : empty, list, set,
                            alt_set) != CVT_OK)
        return CVT_FAILED;
    return CVT_OK;
}
