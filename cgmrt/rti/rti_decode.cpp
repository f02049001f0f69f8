// Element decoders with fixed parameters: each reads its element's parameters
// in the file's encoding, calls the element's callback with the decoded values
// and then applies the element's change of the file's decoding state
// (precisions, VDC type, colour and width modes), also after a stop.
#include <cstring>
#include <iterator>

#include "rti_enum_rows.h"
#include "rti_int.h"

namespace {

// sizeof gives the byte size of the rows table, which is passed as its count.
#define ENUM(p, rows, v) RTIP_ParamEnum((p), (rows), int(sizeof(rows)), (v))

RtiArena scratch_arena()
{
    // The arena starts at the beginning of the shared scratch buffer on every call, so strings
    // decoded for one element live only until the next one.
    return RtiArena{rti_state.scratch, RTI_SCRATCH_SIZE};
}

// Binary bit count -> precision code; -1 leaves the precision unchanged.
int code_from_bits(int32_t bits)
{
    // Binary precision elements carry a bit count. For example, 16 gives code 1, and 12 gives -1,
    // which leaves the precision unchanged.
    switch (bits) {
    case 8:  return 0;
    case 16: return 1;
    case 24: return 2;
    case 32: return 3;
    default: return -1;
    }
}

// Clear-text largest value -> precision code.
int code_from_largest(int32_t largest)
{
    // For example, 255 gives 0, 65535 gives 1, 16777215 gives 2 and 16777216 gives 3. Negative
    // values give 0.
    if (largest < 256)
        return 0;
    if (largest < 65536)
        return 1;
    if (largest <= 16777215)
        return 2;
    return 3;
}

void set_code(uint32_t *field, int code)
{
    // A negative code leaves the field as it was.
    if (code >= 0)
        *field = uint32_t(code);
}

// n points in a row: an element's fixed points.
int read_point_run(RtiParams *p, CgmPoint *pts, int n)
{
    // Stops at the first point that fails; the points before it stay filled.
    for (int i = 0; i < n; i++)
        if (RTIP_ParamPoint(p, &pts[i]))
            return 1;
    return 0;
}

// Delivers the record, ends the element and frees the string that did not fit
// the scratch buffer.
template <class T>
int deliver_and_free(RtiParams *p, const T *args, char *own)
{
    // own is freed only after the callback and RTIP_Finish have returned, so the text stays
    // readable during the call.
    int rc = RTIP_Finish(p, RTIP_Deliver(p, args));
    RTIP_Free(own);
    return rc;
}

} // namespace

int RTIP_DecodeNoParams(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    // Only the binary path is checked here. In clear text, RTIP_ParamEnd checks that nothing
    // follows.
    if (!p.text && RTIP_MoreParams(r))
        return 1;   // parameter bytes where none belong: no reader code
    if (RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p));
}

int RTIP_DecodeNoop(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    if (p.text) {
        // the terminator is consumed too, so that the next keyword can be read
        RTIP_ReadTerminator(&p.t);
        return RTIP_Finish(&p, RTIP_Deliver(&p, uint32_t(0)));
    }
    CgmInputContext *c = p.c;
    // In binary, every partition is skipped. The count comes from the change in absolute stream
    // offset (window_offset plus pos minus base), so window refills in between do not disturb it.
    // For example, 5 bytes plus a pad byte from offset 100 end at 106 and add 6.
    uint64_t skipped = 0;   // pad bytes included
    for (;;) {
        uint64_t start = c->window_offset + uint64_t(c->pos - c->base);
        uint32_t len = r->remaining, pad = r->pad;
        if (RTIP_SkipBytes(r, len))
            return 1;
        // RTIP_SkipBytes never steps over the pad byte, so the pad byte is consumed here directly.
        if (pad) {
            if (RTIP_EnsureBytes(1, nullptr))
                return 1;
            c->pos++;
            r->pad = 0;
        }
        skipped += c->window_offset + uint64_t(c->pos - c->base) - start;
        if (!r->cont)
            break;
        // The partition was emptied by the skip, so this reads the next header.
        if (RTIP_NextPartition(r))
            return 1;
    }
    return RTIP_Finish(&p, RTIP_Deliver(&p, uint32_t(skipped)));
}

int RTIP_DecodeString(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    RtiArena a = scratch_arena();
    // The string starts empty, pointing into the scratch arena. In binary no end check follows the
    // string.
    CgmString s{0, reinterpret_cast<const char *>(a.next)};
    char *own = nullptr;
    if (p.text) {
        if (RTIP_ParamString(&p, &a, &s, &own) || RTIP_ParamEnd(&p))
            return 1;
    } else if (RTIP_ParamString(&p, &a, &s, &own)) {
        return 1;
    }
    // For the metafile description, the text is also used to classify the file's producer before
    // delivery.
    if (r->element == CGM_MFDESC)
        RTIP_ClassifyProducer(p.c, s.text, s.length);
    return deliver_and_free(&p, &s, own);
}

int RTIP_DecodeIndex(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    // The maximum colour index uses colour index precision. Version and the two colour precision
    // elements are plain integers, and everything else uses index precision.
    int kind = RTI_K_INDEX;
    if (r->element == CGM_MAXCOLRINDEX)
        kind = RTI_K_COLOUR_INDEX;
    else if (r->element == CGM_MFVERSION || r->element == CGM_COLRPREC ||
             r->element == CGM_COLRINDEXPREC)
        kind = RTI_K_INTEGER;
    int32_t v;
    if (RTIP_ParamInt(&p, kind, &v) || RTIP_ParamEnd(&p))
        return 1;
    int d = RTIP_Deliver(&p, v);
    int rc = RTIP_Finish(&p, d);
    // The precision changes only after delivery and Finish, and only when delivery returned a
    // non-negative result. The callback therefore sees the value under the old state.
    if (d >= 0 && (r->element == CGM_COLRPREC || r->element == CGM_COLRINDEXPREC)) {
        // Binary carries bits and clear text carries the largest value. For example, binary 16 and
        // text 65535 both give code 1.
        int code = p.text ? code_from_largest(v) : code_from_bits(v);
        set_code(r->element == CGM_COLRPREC ? &p.c->colour_prec : &p.c->colour_index_prec,
                 code);
    }
    return rc;
}

// Reads one enumerated value against rows and delivers it. *delivered is -1 when reading fails, so
// callers skip their state change.
static int decode_enum(CgmDispatchRecord *r, const uint8_t *rows, int count, int32_t *v,
                       int *delivered)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    if (RTIP_ParamEnum(&p, rows, count, v) || RTIP_ParamEnd(&p)) {
        *delivered = -1;
        return 1;
    }
    *delivered = RTIP_Deliver(&p, *v);
    return RTIP_Finish(&p, *delivered);
}

int RTIP_DecodeInteriorStyle(CgmDispatchRecord *r)
{
    int32_t v;
    int d;
    return decode_enum(r, kw_intstyle, sizeof kw_intstyle, &v, &d);
}

int RTIP_DecodeTextPrecision(CgmDispatchRecord *r)
{
    int32_t v;
    int d;
    return decode_enum(r, kw_textprec, sizeof kw_textprec, &v, &d);
}

int RTIP_DecodeTextPath(CgmDispatchRecord *r)
{
    int32_t v;
    int d;
    return decode_enum(r, kw_textpath, sizeof kw_textpath, &v, &d);
}

int RTIP_DecodeCharCoding(CgmDispatchRecord *r)
{
    int32_t v;
    int d;
    return decode_enum(r, kw_coding, sizeof kw_coding, &v, &d);
}

int RTIP_DecodeOnOff(CgmDispatchRecord *r)
{
    int32_t v;
    int d;
    return decode_enum(r, kw_onoff, sizeof kw_onoff, &v, &d);
}

int RTIP_DecodeMode(CgmDispatchRecord *r)
{
    CgmInputContext *c = rtip_cur();
    // Colour mode and the three width modes share this decoder. The element decides which keyword
    // table is used and which field is set.
    bool colour = r->element == CGM_COLRMODE;
    int32_t v = -1;
    int d;
    int rc = colour ? decode_enum(r, kw_colrmode, sizeof kw_colrmode, &v, &d)
                    : decode_enum(r, kw_widthmode, sizeof kw_widthmode, &v, &d);
    // Only values 0 and 1 are stored. Other values are delivered but leave the mode unchanged.
    if (d >= 0 && (v == 0 || v == 1)) {
        switch (r->element) {
        case CGM_COLRMODE:       c->colour_mode = uint32_t(v); break;
        case CGM_LINEWIDTHMODE:  c->line_width_mode = uint32_t(v); break;
        case CGM_MARKERSIZEMODE: c->marker_size_mode = uint32_t(v); break;
        case CGM_EDGEWIDTHMODE:  c->edge_width_mode = uint32_t(v); break;
        default: break;
        }
    }
    return rc;
}

int RTIP_DecodeVdcType(CgmDispatchRecord *r)
{
    CgmInputContext *c = rtip_cur();
    int32_t v = -1;
    int d;
    int rc = decode_enum(r, kw_vdctype, sizeof kw_vdctype, &v, &d);
    // RTIP_ReadVdc treats 0 as integer and anything else as real, so only these two values are
    // ever stored.
    if (d >= 0 && (v == 0 || v == 1))
        c->vdc_type = uint32_t(v);
    return rc;
}

int RTIP_DecodeRealValue(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    double v;
    if (RTIP_ParamReal(&p, RTI_R_REAL, &v) || RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, v));
}

int RTIP_DecodeScaleMode(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    int32_t mode;
    double factor;
    // the factor is always floating point, single or double by the real precision width
    int kind = (p.c->real_prec == RTI_R_FIXED32 || p.c->real_prec == RTI_R_FLOAT)
                   ? RTI_R_FLOAT : RTI_R_DOUBLE;
    if (ENUM(&p, kw_scalemode, &mode))
        return 1;
    // clear text may leave out the factor: 1.0 then
    factor = 1.0;
    // Binary always reads the factor. Clear text reads it only when another parameter remains.
    if ((!p.text || RTIP_ParamMore(&p)) && RTIP_ParamReal(&p, kind, &factor))
        return 1;
    if (RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, mode, factor));
}

int RTIP_DecodeLineCap(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    int32_t a, b;
    if (RTIP_ParamInt(&p, RTI_K_INDEX, &a) || RTIP_ParamInt(&p, RTI_K_INDEX, &b) ||
        RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, a, b));
}

static int decode_precision(CgmDispatchRecord *r, uint32_t *field)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    // b starts at 0 so that binary, which carries only the bit count in a, still delivers a
    // defined second value.
    int32_t a, b = 0;
    if (p.text) {
        if (RTIP_ParamInt(&p, RTI_K_INTEGER, &a) || RTIP_ParamInt(&p, RTI_K_INTEGER, &b) ||
            RTIP_ParamEnd(&p))
            return 1;
    } else if (RTIP_ParamInt(&p, RTI_K_INTEGER, &a)) {
        return 1;
    }
    int d = RTIP_Deliver(&p, a, b);
    int rc = RTIP_Finish(&p, d);
    if (d >= 0)
        set_code(field, p.text ? code_from_largest(b) : code_from_bits(a));
    return rc;
}

int RTIP_DecodeIntegerPrecision(CgmDispatchRecord *r)
{
    CgmInputContext *c = rtip_cur();
    // Integer precision and VDC integer precision share this decoder, and the element picks the
    // field.
    return decode_precision(r, r->element == CGM_INTEGERPREC ? &c->integer_prec
                                                              : &c->vdc_integer_prec);
}

int RTIP_DecodeIndexPrecision(CgmDispatchRecord *r)
{
    return decode_precision(r, &rtip_cur()->index_prec);
}

int RTIP_DecodeRealPrecision(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    double a, b;
    int32_t n;
    // In clear text the three values are delivered and no precision state changes.
    if (p.text) {
        if (RTIP_ParamReal(&p, RTI_R_REAL, &a) || RTIP_ParamReal(&p, RTI_R_REAL, &b) ||
            RTIP_ParamInt(&p, RTI_K_INTEGER, &n) || RTIP_ParamEnd(&p))
            return 1;
        return RTIP_Finish(&p, RTIP_Deliver(&p, a, b, n));
    }
    int32_t form, whole;
    if (RTIP_ParamInt(&p, RTI_K_ENUM, &form) || RTIP_ParamInt(&p, RTI_K_INTEGER, &whole) ||
        RTIP_ParamInt(&p, RTI_K_INTEGER, &n))
        return 1;
    int d = RTIP_Deliver(&p, double(form), double(whole), n);
    int rc = RTIP_Finish(&p, d);
    if (d >= 0) {
        // Only four binary triples set a code. For example, form 0, whole 9 and fraction 23 give
        // FLOAT, while form 1, 16 and 16 give FIXED32. Any other triple leaves the precision
        // unchanged.
        int code = -1;
        if (form == 0 && whole == 9 && n == 23)
            code = RTI_R_FLOAT;
        else if (form == 0 && whole == 12 && n == 52)
            code = RTI_R_DOUBLE;
        else if (form == 1 && whole == 16 && n == 16)
            code = RTI_R_FIXED32;
        else if (form == 1 && whole == 32 && n == 32)
            code = RTI_R_FIXED64;
        set_code(r->element == CGM_REALPREC ? &p.c->real_prec : &p.c->vdc_real_prec, code);
    }
    return rc;
}

int RTIP_DecodeColourValueExtent(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmColour lo, hi;
    if (RTIP_ParamColour(&p, 1, &lo) || RTIP_ParamColour(&p, 1, &hi) || RTIP_ParamEnd(&p))
        return 1;
    // The extent is always read as two direct colours and delivered as RGB triples, whatever the
    // colour mode.
    CgmRgb a{lo.c[0], lo.c[1], lo.c[2]}, b{hi.c[0], hi.c[1], hi.c[2]};
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmRgb *>(&a),
                                        static_cast<const CgmRgb *>(&b)));
}

int RTIP_DecodeColour(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmColour col;
    // Background colour is always direct; other colours follow the current colour mode.
    uint32_t mode = r->element == CGM_BACKCOLR ? 1 : p.c->colour_mode;
    if (RTIP_ParamColour(&p, mode, &col) || RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmColour *>(&col)));
}

int RTIP_DecodeSize(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmSize s{};
    // The element picks its size mode. Mode 1 reads a real with rep 1. Any other mode reads a VDC,
    // with rep set to the current VDC type.
    s.mode = r->element == CGM_LINEWIDTH    ? p.c->line_width_mode
           : r->element == CGM_MARKERSIZE   ? p.c->marker_size_mode
                                            : p.c->edge_width_mode;
    int rc;
    if (s.mode == 1) {
        s.rep = 1;
        rc = RTIP_ParamReal(&p, RTI_R_REAL, &s.value.r);
    } else {
        s.rep = p.c->vdc_type;
        rc = RTIP_ParamVdc(&p, &s.value);
    }
    if (rc || RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmSize *>(&s)));
}

int RTIP_DecodeVdcValue(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmVdc v;
    if (RTIP_ParamVdc(&p, &v) || RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmVdc *>(&v)));
}

static int decode_points(CgmDispatchRecord *r, int n)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    // The array holds 5 points, the largest n any caller passes (elliptical arc).
    CgmPoint pts[5];
    if (read_point_run(&p, pts, n) || RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmPoint *>(pts)));
}

int RTIP_DecodePoint(CgmDispatchRecord *r)         { return decode_points(r, 1); }
int RTIP_DecodePointPair(CgmDispatchRecord *r)     { return decode_points(r, 2); }
int RTIP_DecodeVectorPair(CgmDispatchRecord *r)    { return decode_points(r, 2); }
int RTIP_DecodeThreePoints(CgmDispatchRecord *r)   { return decode_points(r, 3); }
int RTIP_DecodeEllipticalArc(CgmDispatchRecord *r) { return decode_points(r, 5); }

int RTIP_DecodeArc3PointClose(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmArc3PointClose a{};
    // std::size keeps the point count tied to the record's array.
    if (read_point_run(&p, a.p, int(std::size(a.p))) ||
        ENUM(&p, kw_close, &a.close) || RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmArc3PointClose *>(&a)));
}

int RTIP_DecodeArcCentre(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmArcCentre a{};
    if (read_point_run(&p, a.p, int(std::size(a.p))) ||
        RTIP_ParamVdc(&p, &a.radius) || RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmArcCentre *>(&a)));
}

int RTIP_DecodeArcCentreClose(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmArcCentreClose a{};
    if (read_point_run(&p, a.p, int(std::size(a.p))) ||
        RTIP_ParamVdc(&p, &a.radius) || ENUM(&p, kw_close, &a.close) || RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmArcCentreClose *>(&a)));
}

int RTIP_DecodeEllipArcClose(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmEllipArcClose a{};
    if (read_point_run(&p, a.p, int(std::size(a.p))) ||
        ENUM(&p, kw_close, &a.close) || RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmEllipArcClose *>(&a)));
}

int RTIP_DecodeCircle(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmCircle a{};
    if (RTIP_ParamPoint(&p, &a.centre) || RTIP_ParamVdc(&p, &a.radius) || RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmCircle *>(&a)));
}

int RTIP_DecodeText(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    RtiArena a = scratch_arena();
    CgmTextArgs t{};
    char *own = nullptr;
    // The order is fixed: position, final flag, then the string in the scratch arena.
    if (RTIP_ParamPoint(&p, &t.position) || ENUM(&p, kw_final, &t.final) ||
        RTIP_ParamString(&p, &a, &t.text, &own) || RTIP_ParamEnd(&p))
        return 1;
    return deliver_and_free(&p, &t, own);
}

int RTIP_DecodeRestrictedText(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    RtiArena a = scratch_arena();
    CgmRestrictedTextArgs t{};
    char *own = nullptr;
    if (RTIP_ParamVdc(&p, &t.width) || RTIP_ParamVdc(&p, &t.height) ||
        RTIP_ParamPoint(&p, &t.position) || ENUM(&p, kw_final, &t.final) ||
        RTIP_ParamString(&p, &a, &t.text, &own) || RTIP_ParamEnd(&p))
        return 1;
    return deliver_and_free(&p, &t, own);
}

static int decode_flag_string(CgmDispatchRecord *r, const uint8_t *rows, int count)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    RtiArena a = scratch_arena();
    CgmFlagString f{};
    char *own = nullptr;
    if (RTIP_ParamEnum(&p, rows, count, &f.flag) || RTIP_ParamString(&p, &a, &f.text, &own) ||
        RTIP_ParamEnd(&p))
        return 1;
    return deliver_and_free(&p, &f, own);
}

int RTIP_DecodeAppendText(CgmDispatchRecord *r)
{
    return decode_flag_string(r, kw_final, sizeof kw_final);
}

int RTIP_DecodeMessage(CgmDispatchRecord *r)
{
    return decode_flag_string(r, kw_action, sizeof kw_action);
}

int RTIP_DecodeTextAlign(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmTextAlignArgs t{};
    if (ENUM(&p, kw_halign, &t.horizontal) || ENUM(&p, kw_valign, &t.vertical) ||
        RTIP_ParamReal(&p, RTI_R_REAL, &t.cont_horizontal) ||
        RTIP_ParamReal(&p, RTI_R_REAL, &t.cont_vertical) || RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmTextAlignArgs *>(&t)));
}

int RTIP_DecodeEscape(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    RtiArena a = scratch_arena();
    CgmIdString e{};
    char *own = nullptr;
    // The identifier is read as a plain integer, and the data follows as a string.
    if (RTIP_ParamInt(&p, RTI_K_INTEGER, &e.id) || RTIP_ParamString(&p, &a, &e.data, &own) ||
        RTIP_ParamEnd(&p))
        return 1;
    return deliver_and_free(&p, &e, own);
}

int RTIP_DecodeBeginAps(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    RtiArena a = scratch_arena();
    CgmBeginApsArgs b{};
    char *own1 = nullptr, *own2 = nullptr;
    // Both strings share one scratch arena, and either may spill into its own block.
    int rc = RTIP_ParamString(&p, &a, &b.id, &own1) || RTIP_ParamString(&p, &a, &b.type, &own2) ||
             ENUM(&p, kw_inherit, &b.inheritance) || RTIP_ParamEnd(&p);
    if (!rc)
        rc = RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmBeginApsArgs *>(&b)));
    // Both blocks are freed on success and on failure, after delivery when it happened.
    RTIP_Free(own1);
    RTIP_Free(own2);
    return rc;
}

int RTIP_DecodeSymbolSize(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmSymbolSizeArgs s{};
    // The mode comes first, then two VDCs in the current VDC type.
    if (ENUM(&p, kw_symsize, &s.mode) || RTIP_ParamVdc(&p, &s.first) ||
        RTIP_ParamVdc(&p, &s.second) || RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmSymbolSizeArgs *>(&s)));
}

int RTIP_DecodeTranspCellColour(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmTranspCellColourArgs t{};
    // The cell colour follows the current colour mode.
    if (ENUM(&p, kw_onoff, &t.indicator) || RTIP_ParamColour(&p, p.c->colour_mode, &t.colour) ||
        RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmTranspCellColourArgs *>(&t)));
}

int RTIP_DecodeHatchStyleDef(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmHatchStyleArgs h{};
    if (RTIP_ParamInt(&p, RTI_K_INDEX, &h.index) || ENUM(&p, kw_hatch, &h.style) ||
        RTIP_ParamPoint(&p, &h.first) || RTIP_ParamPoint(&p, &h.second) ||
        RTIP_ParamVdc(&p, &h.duty_cycle) || RTIP_ParamInt(&p, RTI_K_INTEGER, &h.lines))
        return 1;
    // the record keeps 8 lines; further values are read and dropped
    int32_t v;
    for (int32_t i = 0; i < h.lines; i++) {
        if (RTIP_ParamInt(&p, RTI_K_INTEGER, &v))
            return 1;
        if (i < CGM_HATCH_LINES)
            h.gaps[i] = v;
    }
    for (int32_t i = 0; i < h.lines; i++) {
        if (RTIP_ParamInt(&p, RTI_K_INDEX, &v))
            return 1;
        if (i < CGM_HATCH_LINES)
            h.line_types[i] = v;
    }
    if (RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmHatchStyleArgs *>(&h)));
}
