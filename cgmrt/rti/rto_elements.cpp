// The writer's element table: one parameter encoder per element family, chosen
// per element by the decoder column of the element table (rti_elements.h), so
// that every element is written with the parameters its reader decodes. Each
// encoder takes the record the element's reader callback receives. Binary
// elements run their encoder twice: once to measure, once to write.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "nc_status.h"
#include "rti_enum_rows.h"
#include "rti_int.h"
#include "rto_int.h"

namespace {

// ASF types in clear text: attribute element keywords, then the group keywords
const uint8_t asf_elements[] = {
    CGM_LINETYPE,  CGM_LINEWIDTH, CGM_LINECOLR,  CGM_MARKERTYPE, CGM_MARKERSIZE,
    CGM_MARKERCOLR, CGM_TEXTFONTINDEX, CGM_TEXTPREC, CGM_CHAREXPAN, CGM_CHARSPACE,
    CGM_TEXTCOLR,  CGM_INTSTYLE,  CGM_FILLCOLR,  CGM_HATCHINDEX, CGM_PATINDEX,
    CGM_EDGETYPE,  CGM_EDGEWIDTH, CGM_EDGECOLR};
// Indexed by ASF type minus 18: types 18 to 23 pick these six group keywords from the enumeration
// table, while types 0 to 17 pick the attribute element keywords above from the element keyword
// table. For example, type 19 is asf_groups[1].
const uint8_t asf_groups[]   = {CGM_KW_ALL, CGM_KW_ALLLINE, CGM_KW_ALLMARKER,
                                CGM_KW_ALLTEXT, CGM_KW_ALLFILL, CGM_KW_ALLEDGE};

// Passes the keyword rows together with their size in bytes, so RTO_PutEnum can bound the value
// against the table it was given. A value outside the table is refused there, not in the encoders.
#define ENUM(e, rows, v) RTO_PutEnum((e), (rows), int(sizeof(rows)), (v))

// An encoder writes one element's parameters from its record and answers 0, or non-zero with the
// code already in NcLastError. It must write the same bytes in both passes, because the measured
// length frames the written element.
typedef int (*Encoder)(CgmOutputElement *e, const void *rec);

// The current output. The encoders read its precisions and modes, which after_element keeps up to
// date.
CgmOutputSlot *slot()
{
    return rto_cur();
}

// Reinterprets the untyped record as the type the element's reader callback receives. The caller's
// element number alone decides which type that is.
template <class T>
const T &arg(const void *rec)
{
    return *static_cast<const T *>(rec);
}

// Writes n points under the current VDC type and precision.
int points(CgmOutputElement *e, const CgmPoint *p, uint32_t n)
{
    return RTO_PutPoints(e, p, n);
}

// direct selects the RGB form (c.c); otherwise the same record is written as a colour index.
int colour(CgmOutputElement *e, const CgmColour &c, bool direct)
{
    return RTO_PutColor(e, direct ? 1 : 0, c.c);
}

int string(CgmOutputElement *e, const CgmString &s)
{
    return RTO_PutString(e, s.text, s.length);
}

// Lists that an element must not leave empty, and forms binary cannot carry.
int incremental_in_binary(const CgmOutputElement *e, uint32_t incremental)
{
    // The element's keyword row gives its class and id. A row of class 4, id 0 counts as
    // incremental even when the record's flag is clear. Clear text carries either form, so only
    // binary fails.
    const CgmKeywordRow &row = rto_state.keywords[e->element];
    return !e->text && (incremental || (row.cls == 4 && row.id == 0))
               ? RTO_Fail(RTO_E_INCREMENTAL) : 0;
}

// ---- Encoders by element family (named after the reader's decoders) ----

int enc_NoParams(CgmOutputElement *, const void *) { return 0; }

// Clear text writes nothing, and a null record means zero bytes. Binary writes the count as zero
// bytes in chunks of at most 256, so 600 is written as 256, 256 and 88.
int enc_Noop(CgmOutputElement *e, const void *rec)
{
    if (e->text || !rec)
        return 0;
    static const uint8_t zeros[256] = {};
    for (uint32_t n = arg<uint32_t>(rec); n;) {
        uint32_t take = n < sizeof zeros ? n : uint32_t(sizeof zeros);
        if (RTO_PutRawBytes(e, zeros, take))
            return NcLastError;
        n -= take;
    }
    return 0;
}

int enc_String(CgmOutputElement *e, const void *rec) { return string(e, arg<CgmString>(rec)); }

// The kind sets the precision the value is written in: colour index for MAXCOLRINDEX, plain
// integer for the version and the two colour precisions, index for the rest.
int enc_Index(CgmOutputElement *e, const void *rec)
{
    int kind = RTO_K_INDEX;
    if (e->element == CGM_MAXCOLRINDEX)
        kind = RTO_K_COLOUR_INDEX;
    else if (e->element == CGM_MFVERSION || e->element == CGM_COLRPREC ||
             e->element == CGM_COLRINDEXPREC)
        kind = RTO_K_INTEGER;
    // A colour index is taken as unsigned, so -1 is written as 4294967295, not as a negative
    // value.
    int32_t v = arg<int32_t>(rec);
    return RTO_PutInteger(e, kind, kind == RTO_K_COLOUR_INDEX ? int64_t(uint32_t(v)) : v);
}

// The one-enumeration elements: the keywords by element.
int enc_Enumerated(CgmOutputElement *e, const void *rec)
{
    int32_t v = arg<int32_t>(rec);
    switch (e->element) {
    case CGM_INTSTYLE:   return ENUM(e, kw_intstyle, v);
    case CGM_TEXTPREC:   return ENUM(e, kw_textprec, v);
    case CGM_TEXTPATH:   return ENUM(e, kw_textpath, v);
    case CGM_CHARCODING: return ENUM(e, kw_coding, v);
    case CGM_VDCTYPE:    return ENUM(e, kw_vdctype, v);
    case CGM_COLRMODE:   return ENUM(e, kw_colrmode, v);
    case CGM_LINEWIDTHMODE:
    case CGM_MARKERSIZEMODE:
    case CGM_EDGEWIDTHMODE: return ENUM(e, kw_widthmode, v);
    default:             return ENUM(e, kw_onoff, v);
    }
}

// Written under the slot's current real precision, the general form as opposed to the fixed forms
// chosen in enc_ScaleMode.
int enc_RealValue(CgmOutputElement *e, const void *rec)
{
    return RTO_PutReal(e, RTO_R_REAL, arg<double>(rec));
}

int enc_ScaleMode(CgmOutputElement *e, const void *rec)
{
    // The mode keyword is written before the factor, in the reader's order.
    const auto &s = arg<RtoScaleMode>(rec);
    // binary: always floating point, single or double by the real precision's width
    int rp = slot()->real_prec;
    // With real_prec FIXED32 or FLOAT the factor goes out as single-precision floating point. Any
    // other code, such as FIXED64 or DOUBLE, gives double.
    int kind = e->text ? RTO_R_REAL
             : rp == RTO_R_FIXED32 || rp == RTO_R_FLOAT ? RTO_R_FLOAT : RTO_R_DOUBLE;
    if (ENUM(e, kw_scalemode, s.mode))
        return NcLastError;
    return RTO_PutReal(e, kind, s.factor);
}

int enc_LineCap(CgmOutputElement *e, const void *rec)
{
    const auto &p = arg<RtoIntPair>(rec);
    // The || short-circuits, so the second value is not written once the first has failed.
    return RTO_PutInteger(e, RTO_K_INDEX, p.first) || RTO_PutInteger(e, RTO_K_INDEX, p.second)
               ? NcLastError : 0;
}

// Shared with INDEXPREC. Binary carries only the bit count (first); clear text carries both
// smallest and largest, the pair after_element reads back.
int enc_IntegerPrecision(CgmOutputElement *e, const void *rec)
{
    const auto &p = arg<RtoIntPair>(rec);
    if (RTO_PutInteger(e, RTO_K_INTEGER, p.first))
        return NcLastError;
    return e->text ? RTO_PutInteger(e, RTO_K_INTEGER, p.second) : 0;
}

int enc_RealPrecision(CgmOutputElement *e, const void *rec)
{
    const auto &p = arg<RtoRealPrecision>(rec);
    // In clear text the record holds the smallest and largest reals and the decimal count.
    if (e->text)
        return RTO_PutReal(e, RTO_R_REAL, p.a) || RTO_PutReal(e, RTO_R_REAL, p.b) ||
               RTO_PutInteger(e, RTO_K_INTEGER, p.c) ? NcLastError : 0;
    // Binary truncates the double fields to integers: {0, 9, 23} is written as form 0, then 9 and
    // 23. That is the single-float combination real_code recognises.
    return RTO_PutInteger(e, RTO_K_ENUM, int64_t(p.a)) ||
           RTO_PutInteger(e, RTO_K_INTEGER, int64_t(p.b)) ||
           RTO_PutInteger(e, RTO_K_INTEGER, p.c) ? NcLastError : 0;
}

int enc_ColourValueExtent(CgmOutputElement *e, const void *rec)
{
    const auto &x = arg<RtoColourExtent>(rec);
    // Extent values are always written in the direct RGB form, whatever the colour mode is.
    uint32_t lo[3] = {x.min.red, x.min.green, x.min.blue};
    uint32_t hi[3] = {x.max.red, x.max.green, x.max.blue};
    return RTO_PutColor(e, 1, lo) || RTO_PutColor(e, 1, hi) ? NcLastError : 0;
}

int enc_Colour(CgmOutputElement *e, const void *rec)
{
    const auto &c = arg<CgmColour>(rec);
    // BACKCOLR is always direct. Other colour elements are direct only when the record's mode is
    // 1, and indexed otherwise.
    return colour(e, c, e->element == CGM_BACKCOLR || c.mode == 1);
}

int enc_Size(CgmOutputElement *e, const void *rec)
{
    const auto &s = arg<CgmSize>(rec);
    const CgmOutputSlot *o = slot();
    // The mode comes from the slot, set by the matching ...MODE element. Any element other than
    // LINEWIDTH or MARKERSIZE uses the edge width mode.
    int mode = e->element == CGM_LINEWIDTH    ? o->line_width_mode
             : e->element == CGM_MARKERSIZE   ? o->marker_size_mode
                                              : o->edge_width_mode;
    // rep 1 holds a real and anything else holds an integer, so both are turned into a double
    // first.
    double real = s.rep == 1 ? s.value.r : double(s.value.i);
    // Mode 1 is written as a real regardless of the VDC type. Otherwise the size is a VDC of the
    // slot's VDC type.
    if (mode == 1)
        return RTO_PutReal(e, RTO_R_REAL, real);
    CgmVdc v{};
    // Integer VDC: an integer record is copied, and a real is truncated toward zero when it lies
    // strictly between -2^31 and 2^31. So 3.7 becomes 3, while 3e9 fails with RTO_E_NO_FIT before
    // anything is written.
    if (o->vdc_type == 1)
        v.r = real;
    else if (s.rep == 0)
        v.i = s.value.i;
    else if (real > -2147483648.0 && real < 2147483648.0)
        v.i = int32_t(real);
    else
        return RTO_Fail(RTO_E_NO_FIT);
    return RTO_PutVdc(e, v);
}

int enc_VdcValue(CgmOutputElement *e, const void *rec) { return RTO_PutVdc(e, arg<CgmVdc>(rec)); }

// The point encoders differ only in the fixed count they read from the record array: 1, 2, 3 or 5.
int enc_Point(CgmOutputElement *e, const void *rec)
{
    return points(e, static_cast<const CgmPoint *>(rec), 1);
}

int enc_PointPair(CgmOutputElement *e, const void *rec)
{
    return points(e, static_cast<const CgmPoint *>(rec), 2);
}

int enc_ThreePoints(CgmOutputElement *e, const void *rec)
{
    return points(e, static_cast<const CgmPoint *>(rec), 3);
}

int enc_EllipticalArc(CgmOutputElement *e, const void *rec)
{
    return points(e, static_cast<const CgmPoint *>(rec), 5);
}

int enc_Arc3PointClose(CgmOutputElement *e, const void *rec)
{
    const auto &a = arg<CgmArc3PointClose>(rec);
    // The three points are written before the close keyword, which is checked against kw_close.
    return points(e, a.p, 3) || ENUM(e, kw_close, a.close) ? NcLastError : 0;
}

int enc_ArcCentre(CgmOutputElement *e, const void *rec)
{
    const auto &a = arg<CgmArcCentre>(rec);
    // The three points are followed by the radius as one VDC value.
    return points(e, a.p, 3) || RTO_PutVdc(e, a.radius) ? NcLastError : 0;
}

int enc_ArcCentreClose(CgmOutputElement *e, const void *rec)
{
    const auto &a = arg<CgmArcCentreClose>(rec);
    return points(e, a.p, 3) || RTO_PutVdc(e, a.radius) || ENUM(e, kw_close, a.close)
               ? NcLastError : 0;
}

int enc_EllipArcClose(CgmOutputElement *e, const void *rec)
{
    const auto &a = arg<CgmEllipArcClose>(rec);
    return points(e, a.p, 5) || ENUM(e, kw_close, a.close) ? NcLastError : 0;
}

int enc_Circle(CgmOutputElement *e, const void *rec)
{
    const auto &c = arg<CgmCircle>(rec);
    // The centre point, then the radius.
    return RTO_PutPoint(e, &c.centre) || RTO_PutVdc(e, c.radius) ? NcLastError : 0;
}

int enc_Text(CgmOutputElement *e, const void *rec)
{
    const auto &t = arg<CgmTextArgs>(rec);
    // Position, final flag, then text. This is the order the reader decodes, and a failing step
    // stops the chain.
    return RTO_PutPoint(e, &t.position) || ENUM(e, kw_final, t.final) || string(e, t.text)
               ? NcLastError : 0;
}

int enc_RestrictedText(CgmOutputElement *e, const void *rec)
{
    const auto &t = arg<CgmRestrictedTextArgs>(rec);
    // The two extents come first as VDCs, then the fields that TEXT also has.
    return RTO_PutVdc(e, t.width) || RTO_PutVdc(e, t.height) ||
           RTO_PutPoint(e, &t.position) || ENUM(e, kw_final, t.final) || string(e, t.text)
               ? NcLastError : 0;
}

int enc_AppendText(CgmOutputElement *e, const void *rec)
{
    const auto &t = arg<CgmFlagString>(rec);
    // APPENDTEXT and MESSAGE share the flag-and-string record, but the flag is checked against
    // different keyword tables.
    return ENUM(e, kw_final, t.flag) || string(e, t.text) ? NcLastError : 0;
}

int enc_Message(CgmOutputElement *e, const void *rec)
{
    const auto &t = arg<CgmFlagString>(rec);
    return ENUM(e, kw_action, t.flag) || string(e, t.text) ? NcLastError : 0;
}

int enc_TextAlign(CgmOutputElement *e, const void *rec)
{
    const auto &t = arg<CgmTextAlignArgs>(rec);
    return ENUM(e, kw_halign, t.horizontal) || ENUM(e, kw_valign, t.vertical) ||
           RTO_PutReal(e, RTO_R_REAL, t.cont_horizontal) ||
           RTO_PutReal(e, RTO_R_REAL, t.cont_vertical) ? NcLastError : 0;
}

int enc_Escape(CgmOutputElement *e, const void *rec)
{
    const auto &t = arg<CgmIdString>(rec);
    // The identifier is a plain integer, followed by the data string.
    return RTO_PutInteger(e, RTO_K_INTEGER, t.id) || string(e, t.data) ? NcLastError : 0;
}

int enc_BeginAps(CgmOutputElement *e, const void *rec)
{
    const auto &b = arg<CgmBeginApsArgs>(rec);
    // Two strings, then the inheritance keyword.
    return string(e, b.id) || string(e, b.type) || ENUM(e, kw_inherit, b.inheritance)
               ? NcLastError : 0;
}

int enc_SymbolSize(CgmOutputElement *e, const void *rec)
{
    const auto &s = arg<CgmSymbolSizeArgs>(rec);
    // The mode keyword, then two VDC values.
    return ENUM(e, kw_symsize, s.mode) || RTO_PutVdc(e, s.first) || RTO_PutVdc(e, s.second)
               ? NcLastError : 0;
}

int enc_TranspCellColour(CgmOutputElement *e, const void *rec)
{
    const auto &t = arg<CgmTranspCellColourArgs>(rec);
    // The on/off indicator, then the colour, which is direct when the colour record's mode is 1.
    return ENUM(e, kw_onoff, t.indicator) || colour(e, t.colour, t.colour.mode == 1)
               ? NcLastError : 0;
}

int enc_HatchStyleDef(CgmOutputElement *e, const void *rec)
{
    const auto &h = arg<CgmHatchStyleArgs>(rec);
    // Checked before either loop reads gaps and line_types, whose arrays hold CGM_HATCH_LINES
    // entries.
    if (h.lines < 0 || h.lines > CGM_HATCH_LINES)
        return RTO_Fail(RTO_E_NO_FIT);   // the record holds at most 8 lines
    if (RTO_PutInteger(e, RTO_K_INDEX, h.index) || ENUM(e, kw_hatch, h.style) ||
        RTO_PutPoint(e, &h.first) || RTO_PutPoint(e, &h.second) ||
        RTO_PutVdc(e, h.duty_cycle) || RTO_PutInteger(e, RTO_K_INTEGER, h.lines))
        return NcLastError;
    // All gaps are written, then all line types, not in pairs. With lines = 2 the tail is 2, gap0,
    // gap1, type0, type1.
    for (int32_t i = 0; i < h.lines; i++)
        if (RTO_PutInteger(e, RTO_K_INTEGER, h.gaps[i]))
            return NcLastError;
    for (int32_t i = 0; i < h.lines; i++)
        if (RTO_PutInteger(e, RTO_K_INDEX, h.line_types[i]))
            return NcLastError;
    return 0;
}

int enc_PointList(CgmOutputElement *e, const void *rec)
{
    const auto &l = arg<CgmPointList>(rec);
    // The incremental check comes first, so a refused form writes nothing, not even in the
    // measuring pass.
    if (incremental_in_binary(e, l.incremental))
        return NcLastError;
    return points(e, l.points, l.count);
}

int enc_Symbol(CgmOutputElement *e, const void *rec)
{
    const auto &s = arg<CgmSymbolArgs>(rec);
    if (incremental_in_binary(e, s.incremental))
        return NcLastError;
    // The symbol index precedes the point list.
    return RTO_PutInteger(e, RTO_K_INDEX, s.symbol) || points(e, s.points, s.count)
               ? NcLastError : 0;
}

int enc_PolyBezier(CgmOutputElement *e, const void *rec)
{
    const auto &b = arg<CgmPolyBezierArgs>(rec);
    // No incremental check here: the record is taken as given.
    return RTO_PutInteger(e, RTO_K_INDEX, b.continuity) || points(e, b.points, b.count)
               ? NcLastError : 0;
}

int enc_PolygonSet(CgmOutputElement *e, const void *rec)
{
    const auto &s = arg<CgmPolygonSetArgs>(rec);
    if (incremental_in_binary(e, s.incremental))
        return NcLastError;
    for (uint32_t i = 0; i < s.count; i++) {
        // A vertex whose edge flag is outside 0 to 3 fails before that vertex is written. The
        // measuring pass meets the same check, so nothing reaches the output.
        if (s.vertices[i].edge < 0 || s.vertices[i].edge > 3)
            return RTO_Fail(RTO_E_RANGE);
        if (RTO_PutPoint(e, &s.vertices[i].point) || ENUM(e, kw_edge, s.vertices[i].edge))
            return NcLastError;
    }
    return 0;
}

int enc_Gdp(CgmOutputElement *e, const void *rec)
{
    const auto &g = arg<CgmGdpArgs>(rec);
    if (RTO_PutInteger(e, RTO_K_INTEGER, g.id))
        return NcLastError;
    // Only binary writes the point count ahead of the points. Clear text writes the points and
    // string without it.
    if (!e->text && RTO_PutInteger(e, RTO_K_INTEGER, g.count))
        return NcLastError;
    return points(e, g.points, g.count) || string(e, g.data) ? NcLastError : 0;
}

int enc_ColourTable(CgmOutputElement *e, const void *rec)
{
    const auto &t = arg<CgmColourTableArgs>(rec);
    // The starting index is followed by one direct RGB triple per entry. With count 0, only the
    // starting index is written.
    if (RTO_PutInteger(e, RTO_K_COLOUR_INDEX, t.start))
        return NcLastError;
    for (uint32_t i = 0; i < t.count; i++) {
        uint32_t c[3] = {t.entries[i].red, t.entries[i].green, t.entries[i].blue};
        if (RTO_PutColor(e, 1, c))
            return NcLastError;
    }
    return 0;
}

int enc_Asf(CgmOutputElement *e, const void *rec)
{
    const auto &a = arg<CgmAsfArgs>(rec);
    for (uint32_t i = 0; i < a.count; i++) {
        int32_t type = a.types[i];
        // Binary writes type and value as raw pairs, with no range check on either.
        if (!e->text) {
            // the binary type is a plain 16-bit value
            if (RTO_PutInteger(e, RTO_K_ENUM, type) || RTO_PutInteger(e, RTO_K_ENUM, a.values[i]))
                return NcLastError;
            continue;
        }
        // Clear text has keywords only for types 0 to 23.
        if (type < 0 || type > 23)
            return RTO_Fail(RTO_E_RANGE);
        const char *word;
        size_t n;
        if (type < 18) {
            word = rto_state.keywords[asf_elements[type]].keyword;
            n = rto_state.keywords[asf_elements[type]].length;
        } else {
            word = rto_state.enums[asf_groups[type - 18]].keyword;
            n = rto_state.enums[asf_groups[type - 18]].length;
        }
        // The type's keyword is written as a bare token, then the value is checked against
        // kw_indiv.
        if (RTO_PutToken(e, word, n, n) || ENUM(e, kw_indiv, a.values[i]))
            return NcLastError;
    }
    return 0;
}

int enc_CharSetList(CgmOutputElement *e, const void *rec)
{
    const auto &l = arg<CgmCharSetListArgs>(rec);
    // An empty list is refused in both encodings.
    if (l.count < 1)
        return RTO_Fail(RTO_E_EMPTY_LIST);
    // Each entry is a character-set keyword followed by its designation string.
    for (uint32_t i = 0; i < l.count; i++)
        if (ENUM(e, kw_charset, l.types[i]) || string(e, l.designations[i]))
            return NcLastError;
    return 0;
}

int enc_StringList(CgmOutputElement *e, const void *rec)
{
    const auto &l = arg<CgmStringListArgs>(rec);
    if (l.count < 1)
        return RTO_Fail(RTO_E_EMPTY_LIST);
    for (uint32_t i = 0; i < l.count; i++)
        if (string(e, l.names[i]))
            return NcLastError;
    return 0;
}

// An element number that no binary code reads back as itself: UNKNOWN
// gets a class and id that the table does not hold.
void binary_code(uint32_t element, int32_t *cls, int32_t *id)
{
    // Any other element gets the class and id in its keyword row.
    const CgmKeywordRow &row = rto_state.keywords[element];
    *cls = row.cls;
    *id = row.id;
    if (element == CGM_UNKNOWN) {
        *cls = 15;
        *id = 127;
    }
}

int enc_ElementList(CgmOutputElement *e, const void *rec)
{
    const auto &l = arg<RtoElementList>(rec);
    uint32_t kept = 0;
    // All entries are range-checked before any are written, so a bad one at the end still leaves
    // the output untouched. ENDMFDEFAULTS is counted out of kept.
    for (uint32_t i = 0; i < l.count; i++) {
        if (l.elements[i] >= CGM_CALLBACK_COUNT)
            return RTO_Fail(RTO_E_RANGE);
        kept += l.elements[i] != CGM_ENDMFDEFAULTS;   // no binary code
    }
    if (!e->text) {
        // Binary fails when nothing is left to list, for example a list holding only
        // ENDMFDEFAULTS.
        if (kept == 0)
            return RTO_Fail(RTO_E_EMPTY_LIST);
        // The count written is kept, not l.count, so it matches the class/id pairs that follow.
        if (RTO_PutInteger(e, RTO_K_INTEGER, kept))
            return NcLastError;
        for (uint32_t i = 0; i < l.count; i++) {
            if (l.elements[i] == CGM_ENDMFDEFAULTS)
                continue;
            int32_t cls, id;
            binary_code(l.elements[i], &cls, &id);
            if (RTO_PutInteger(e, RTO_K_INDEX, cls) || RTO_PutInteger(e, RTO_K_INDEX, id))
                return NcLastError;
        }
        return 0;
    }
    // one quoted string of keywords separated by blanks
    RtoBuffer b{};
    // Clear text keeps every entry, ENDMFDEFAULTS included. An empty list gives an empty string.
    int rc = 0;
    for (uint32_t i = 0; i < l.count && !rc; i++) {
        const CgmKeywordRow &row = rto_state.keywords[l.elements[i]];
        // A blank goes before every keyword but the first, so two entries give "k1 k2". The loop
        // stops at the first failed append.
        rc = (i && RTOP_BufferAppend(&b, " ", 1)) || RTOP_BufferAppend(&b, row.keyword, row.length);
    }
    if (!rc)
        rc = RTO_PutString(e, reinterpret_cast<const char *>(b.data), b.len);
    // The buffer is freed on both the success and the failure path.
    RTOP_BufferFree(&b);
    return rc ? NcLastError : 0;
}

// The local colour precision: binary the bits as given; clear text the largest value.
int put_cell_precision(CgmOutputElement *e, uint32_t bits, int code)
{
    // Binary writes the bits as given, 0 included.
    if (!e->text)
        return RTO_PutInteger(e, RTO_K_INTEGER, bits);
    // A bit count of 0 takes its width from the precision code: code 2 gives 24 bits, so the token
    // is 16777215. 32 bits gives 4294967295, ten digits, which fits t.
    uint32_t b = bits ? bits : uint32_t(code + 1) * 8;
    if (b > 32)
        return RTO_Fail(RTO_E_CELL_TEXT);
    // in decimal even past 32 signed bits: a reader takes the largest value's range
    char t[16];
    int n = snprintf(t, sizeof t, "%llu", (1ull << b) - 1);
    return RTO_PutToken(e, t, size_t(n), size_t(n));
}

int put_cell_token(void *ctx, uint32_t v)
{
    // Adapter for RTOP_ForEachCell: the context is the element, and each cell value goes out as a
    // plain integer token.
    return RTO_PutInteger(static_cast<CgmOutputElement *>(ctx), RTO_K_INTEGER, v);
}

// Cell values: binary the bytes as they are, clear text one integer per value.
int put_cells(CgmOutputElement *e, const RtoCells &c)
{
    // Binary copies the cell bytes unchanged, and zero bytes write nothing.
    if (!e->text)
        return c.size ? RTO_PutRawBytes(e, c.data, c.size) : 0;
    // Run lengths can describe far more cells than their bytes: clear text
    // writes every cell, so a cell array of more than 2^24 values is refused.
    if (c.bits > 32 || c.nx < 0 || c.ny < 0 ||
        uint64_t(c.nx) * uint64_t(c.ny) * c.components > RTO_MAX_TEXT_CELLS)
        return RTO_Fail(RTO_E_CELL_TEXT);
    return RTOP_ForEachCell(&c, put_cell_token, e);
}

int enc_PatternTable(CgmOutputElement *e, const void *rec)
{
    const auto &t = arg<CgmPatternTableArgs>(rec);
    // Pattern tables take the colour precision whatever the colour mode is.
    int code = slot()->colour_prec;
    if (RTO_PutInteger(e, RTO_K_INDEX, t.index) || RTO_PutInteger(e, RTO_K_INTEGER, t.nx) ||
        RTO_PutInteger(e, RTO_K_INTEGER, t.ny) || put_cell_precision(e, t.bits, code))
        return NcLastError;
    // Recomputed here because a precision of 0 still needs a real width for unpacking clear-text
    // cells.
    uint32_t bits = t.bits ? t.bits : uint32_t(code + 1) * 8;
    // Components are 3 in mode 1 and 1 otherwise. The table passes 1 and 16 where the cell array
    // passes its rep and its integer width.
    RtoCells c{t.data, t.size, t.nx, t.ny, t.mode == 1 ? 3u : 1u, bits, 1, 16, 2};
    return put_cells(e, c);
}

int enc_CellArray(CgmOutputElement *e, const void *rec)
{
    const auto &a = arg<CgmCellArrayArgs>(rec);
    const CgmOutputSlot *o = slot();
    // Direct cells use the colour precision, and indexed cells the colour index precision.
    int code = a.mode == 1 ? o->colour_prec : o->colour_index_prec;
    if (RTO_PutPoint(e, &a.p) || RTO_PutPoint(e, &a.q) || RTO_PutPoint(e, &a.r) ||
        RTO_PutInteger(e, RTO_K_INTEGER, a.nx) || RTO_PutInteger(e, RTO_K_INTEGER, a.ny) ||
        put_cell_precision(e, a.bits, code))
        return NcLastError;
    // Only binary writes the representation mode, after the precision.
    if (!e->text && RTO_PutInteger(e, RTO_K_ENUM, a.rep))
        return NcLastError;
    // every row starts on 16 bits, as in a binary cell list
    uint32_t bits = a.bits ? a.bits : uint32_t(code + 1) * 8;
    RtoCells c{a.data, a.size, a.nx, a.ny, a.mode == 1 ? 3u : 1u, bits, a.rep,
               (a.integer_prec & 3) * 8 + 8, 2};
    return put_cells(e, c);
}

int enc_BeginTileArray(CgmOutputElement *e, const void *rec)
{
    const auto &b = arg<CgmBeginTileArrayArgs>(rec);
    // Position and the two direction keywords come first.
    if (RTO_PutPoint(e, &b.position) || ENUM(e, kw_cellpath, b.cell_path) ||
        ENUM(e, kw_lineprog, b.line_progression))
        return NcLastError;
    // Tile counts and cell counts, then the two cell sizes as reals, then the image offsets and
    // sizes. This follows the reader's order.
    const int32_t counts[] = {b.tiles_path, b.tiles_line, b.cells_path, b.cells_line};
    for (int32_t v : counts)
        if (RTO_PutInteger(e, RTO_K_INTEGER, v))
            return NcLastError;
    if (RTO_PutReal(e, RTO_R_REAL, b.cell_size_path) ||
        RTO_PutReal(e, RTO_R_REAL, b.cell_size_line))
        return NcLastError;
    const int32_t image[] = {b.offset_path, b.offset_line, b.ncells_path, b.ncells_line};
    for (int32_t v : image)
        if (RTO_PutInteger(e, RTO_K_INTEGER, v))
            return NcLastError;
    return 0;
}

// The method record and the tile's bytes; clear text writes the bytes as
// hexadecimal digits, two per byte.
int tile_body(CgmOutputElement *e, const CgmDataMember *method, const uint8_t *data,
              uint32_t size)
{
    // Only the first member is checked, and only when a method record is present.
    if (method && RTO_CheckDataMember(method, 0))
        return NcLastError;
    // The record holds one member, or none when there is no method.
    if (RTO_PutDataRecord(e, method, method ? 1 : 0))
        return NcLastError;
    if (!e->text)
        return size ? RTO_PutRawBytes(e, data, size) : 0;
    static const char hex[] = "0123456789ABCDEF";
    char t[64];
    // Clear text groups the bytes into tokens of at most 32 bytes (64 digits). A byte 0x3C is
    // written as "3C".
    for (uint32_t i = 0; i < size;) {
        size_t n = 0;
        for (; n < sizeof t && i < size; i++) {
            t[n++] = hex[data[i] >> 4];
            t[n++] = hex[data[i] & 15];
        }
        if (RTO_PutToken(e, t, n, n))
            return NcLastError;
    }
    return 0;
}

int enc_Tile(CgmOutputElement *e, const void *rec)
{
    const auto &t = arg<CgmTileArgs>(rec);
    // Compression types outside 0 to 9 are refused before anything is written.
    if (t.compression < 0 || t.compression > 9)
        return RTO_Fail(RTO_E_RANGE);
    // The compression type goes out at index precision, and padding and cell bits at integer
    // precision.
    if (RTO_PutInteger(e, RTO_K_INDEX, t.compression) ||
        RTO_PutInteger(e, RTO_K_INTEGER, t.row_padding) ||
        RTO_PutInteger(e, RTO_K_INTEGER, t.cell_bits))
        return NcLastError;
    return tile_body(e, t.method, t.data, t.size);
}

int enc_BitonalTile(CgmOutputElement *e, const void *rec)
{
    const auto &t = arg<CgmBitonalTileArgs>(rec);
    // 7 (JPEG) does not code two colours; 9 is deflate
    if (t.compression < 0 || t.compression > 9 || t.compression == 7)
        return RTO_Fail(RTO_E_RANGE);
    if (RTO_PutInteger(e, RTO_K_INDEX, t.compression) ||
        RTO_PutInteger(e, RTO_K_INTEGER, t.row_padding) ||
        colour(e, t.background, t.mode == 1) || colour(e, t.foreground, t.mode == 1))
        return NcLastError;
    bool no_data = t.compression == 0 || t.compression == 1;   // one colour: no bits
    // Even when size is non-zero, types 0 and 1 write only the method record.
    return tile_body(e, t.method, t.data, no_data ? 0 : t.size);
}

int enc_ApsAttribute(CgmOutputElement *e, const void *rec)
{
    const auto &a = arg<CgmApsAttributeArgs>(rec);
    // The first member is checked before the name, so a refusal writes nothing.
    if (a.count && RTO_CheckDataMember(&a.members[0], 0))
        return NcLastError;
    if (RTO_PutString(e, a.name, a.name_length))
        return NcLastError;
    // An empty record is no bytes in binary: read back in either record style
    // that gives no member, where an empty wrapped record can read as a member.
    if (!e->text && a.count == 0)
        return 0;
    // Clear text always writes the record, even an empty one.
    return RTO_PutDataRecord(e, a.members, a.count) ? NcLastError : 0;
}

// Families written by a shared encoder.
#define enc_InteriorStyle  enc_Enumerated
// These macros let the element table's decoder column name an encoder that several families share.
#define enc_TextPrecision  enc_Enumerated
#define enc_TextPath       enc_Enumerated
#define enc_CharCoding     enc_Enumerated
#define enc_OnOff          enc_Enumerated
#define enc_Mode           enc_Enumerated
#define enc_VdcType        enc_Enumerated
#define enc_IndexPrecision enc_IntegerPrecision
#define enc_VectorPair     enc_PointPair
#define enc_MetafileDefaults enc_NoParams   // bracketed by RTO_Begin/EndMetafileDefaults
// Families without an encoder expand to null here. encoder_of then returns null, and write_element
// answers RTO_E_RANGE.
constexpr Encoder enc_None = nullptr;

// One entry per row of rti_elements.h in its order: the decoder column is pasted onto enc_ to name
// the encoder.
const Encoder encoders[CGM_ELEMENT_COUNT] = {
#define CGM_ELEMENT(name, cls, id, decoder) enc_##decoder,
#include "rti_elements.h"
#undef CGM_ELEMENT
};

// The encoder of an element: its family's, and the extent that only the writer writes.
Encoder encoder_of(uint32_t element)
{
    // MAXVDCEXT is written as a point pair even though its table row is not used for it. Elements
    // at or beyond CGM_CALLBACK_COUNT have no encoder.
    if (element == CGM_MAXVDCEXT)
        return enc_PointPair;
    return element < CGM_CALLBACK_COUNT ? encoders[element] : nullptr;
}

// ---- Decoding state that elements change (as the reader changes it) ----

int code_from_bits(int64_t bits)
{
    // Only 8, 16, 24 and 32 bits give a code, from 0 to 3. Any other value gives -1, which
    // set_code ignores.
    switch (bits) {
    case 8:  return 0;
    case 16: return 1;
    case 24: return 2;
    case 32: return 3;
    default: return -1;
    }
}

int code_from_largest(int64_t largest)
{
    // The code of the smallest width that holds the largest value: 255 gives 0, 256 and 65535 give
    // 1, 16777215 gives 2, and 16777216 gives 3. A negative value gives 0.
    return largest < 256 ? 0 : largest < 65536 ? 1 : largest <= 16777215 ? 2 : 3;
}

void set_code(int32_t *field, int code)
{
    // A negative code leaves the slot's precision as it was, so an unrecognised precision changes
    // nothing.
    if (code >= 0)
        *field = code;
}

int real_code(const RtoRealPrecision &p)
{
    // The four binary combinations of form, whole or exponent bits, and fraction bits that name a
    // precision code. Anything else gives -1.
    if (p.a == 0 && p.b == 9 && p.c == 23)
        return RTO_R_FLOAT;
    if (p.a == 0 && p.b == 12 && p.c == 52)
        return RTO_R_DOUBLE;
    if (p.a == 1 && p.b == 16 && p.c == 16)
        return RTO_R_FIXED32;
    if (p.a == 1 && p.b == 32 && p.c == 32)
        return RTO_R_FIXED64;
    return -1;
}

void set_mode(int32_t *field, int32_t v)
{
    // Only 0 and 1 change the mode. The named mode operations already refuse other values.
    if (v == 0 || v == 1)
        *field = v;
}

void after_element(CgmOutputSlot *s, uint32_t element, const void *rec)
{
    // Runs only after the element was written, so a refused element leaves the slot's state as it
    // was.
    bool text = s->encoding == RTO_ENC_TEXT;
    switch (element) {
    case CGM_COLRPREC:
    case CGM_COLRINDEXPREC: {
        int32_t v = arg<int32_t>(rec);
        // Clear text states the largest value and binary the bit count: 255 in text and 8 in
        // binary both give code 0.
        set_code(element == CGM_COLRPREC ? &s->colour_prec : &s->colour_index_prec,
                 text ? code_from_largest(v) : code_from_bits(v));
        break;
    }
    case CGM_INTEGERPREC:
    case CGM_VDCINTEGERPREC:
    case CGM_INDEXPREC: {
        const auto &p = arg<RtoIntPair>(rec);
        int32_t *field = element == CGM_INTEGERPREC ? &s->integer_prec
                       : element == CGM_INDEXPREC   ? &s->index_prec
                                                    : &s->vdc_integer_prec;
        // Clear text keys on the largest value (second), binary on the bit count (first).
        set_code(field, text ? code_from_largest(p.second) : code_from_bits(p.first));
        break;
    }
    case CGM_REALPREC:
    case CGM_VDCREALPREC: {
        const auto &p = arg<RtoRealPrecision>(rec);
        bool vdc = element == CGM_VDCREALPREC;
        if (text) {
            // the decimals, kept within what a real token is read back with
            int32_t d = p.c < 0 ? 0 : p.c > 40 ? 40 : p.c;
            *(vdc ? &s->vdc_real_decimals : &s->real_decimals) = d;
        } else {
            // Binary keeps the old code unless the triple matches one of real_code's four.
            set_code(vdc ? &s->vdc_real_prec : &s->real_prec, real_code(p));
        }
        break;
    }
    case CGM_VDCTYPE:        set_mode(&s->vdc_type, arg<int32_t>(rec)); break;
    case CGM_COLRMODE:       set_mode(&s->colour_mode, arg<int32_t>(rec)); break;
    case CGM_LINEWIDTHMODE:  set_mode(&s->line_width_mode, arg<int32_t>(rec)); break;
    case CGM_MARKERSIZEMODE: set_mode(&s->marker_size_mode, arg<int32_t>(rec)); break;
    case CGM_EDGEWIDTHMODE:  set_mode(&s->edge_width_mode, arg<int32_t>(rec)); break;
    case CGM_BEGPIC:   // one inside the defaults is only an element of them
        // In binary defaults (collecting) or inside text defaults, BEGPIC leaves the picture state
        // untouched.
        if (!s->collecting && !s->text_defaults)
            RTOP_RestorePictureDefaults(s);
        break;
    case CGM_MFDESC:
        // Only the first description decides the style: once it is non-zero, later MFDESC elements
        // leave it.
        if (s->record_style == 0) {
            // the data-record style a reader takes from this description
            CgmInputContext probe{};
            const auto &d = arg<CgmString>(rec);
            // Runs the reader's own classifier on a scratch context, so the writer settles on the
            // style the reader will take.
            RTIP_ClassifyProducer(&probe, d.text, d.length);
            s->record_style = probe.record_style;
        }
        break;
    default: break;
    }
}

// The data-record style of an element with a record, as the reader decides it
// at a file's first record: no style yet means wrapped; a style decided by the
// record's first byte (binary, 16- or 32-bit index precision) takes an empty
// record for inline. The slot holds the style the element is encoded in; the
// file keeps *after once the element is written.
int record_style(CgmOutputSlot *s, uint32_t element, const void *rec, uint32_t *after)
{
    // Only APSATTR, TILE and BITONALTILE carry a data record. Every other element returns at once
    // with both styles unchanged.
    const CgmDataMember *first = nullptr;
    bool data_follows = false;
    if (element == CGM_APSATTR) {
        const auto &a = arg<CgmApsAttributeArgs>(rec);
        first = a.count ? a.members : nullptr;
    } else if (element == CGM_TILE) {
        const auto &t = arg<CgmTileArgs>(rec);
        first = t.method;
        data_follows = t.size > 0;
    } else if (element == CGM_BITONALTILE) {
        const auto &t = arg<CgmBitonalTileArgs>(rec);
        first = t.method;
        // Bitonal types 0 and 1 write no data bytes, matching enc_BitonalTile.
        data_follows = t.size > 0 && t.compression != 0 && t.compression != 1;
    } else {
        return 0;
    }
    if (s->record_style == 0) {
        // The first record of a file with no style yet is wrapped (2), both for this element and
        // after it.
        s->record_style = *after = 2;
    } else if (s->record_style == 1) {
        // Style 1 is decided by the record's first byte only in binary with index precision code 1
        // or 3.
        bool by_byte = s->encoding == RTO_ENC_BINARY && (s->index_prec == 1 || s->index_prec == 3);
        *after = 2;
        if (by_byte && !first) {
            // the reader would read the tile's bytes as the record: no form tells them apart
            if (data_follows)
                return RTO_Fail(RTO_E_NO_FIT);
            // For example, style 1, binary, index precision code 1, and a tile with no method and
            // size 0: this element is encoded as 3 and the file keeps 2.
            s->record_style = 3;   // nothing written; with no byte there the reader takes wrapped
        } else {
            s->record_style = 2;
        }
    }
    // binary inline: a missing record would be read from the tile's bytes
    if (s->record_style == 3 && s->encoding == RTO_ENC_BINARY && !first && data_follows)
        return RTO_Fail(RTO_E_NO_FIT);
    return 0;
}

// Writes one element: measured first (nothing is written when its values are
// refused), then framed and written, then the slot's state follows it.
int write_element(uint32_t element, const void *rec)
{
    // Not null-checked here: every caller has checked for a selected output first.
    CgmOutputSlot *s = rto_cur();
    Encoder enc = encoder_of(element);
    if (!enc)
        return RTO_Fail(RTO_E_RANGE);
    // ENDMF while binary defaults are still collecting is refused outright.
    if (element == CGM_ENDMF && s->collecting)
        return RTO_Fail(RTO_E_COLLECTION);   // the metafile defaults were never ended
    uint32_t style_before = s->record_style, style_after = s->record_style;
    // The style is decided before measuring, because the encoders write the record in the slot's
    // style.
    if (record_style(s, element, rec, &style_after))
        return NcLastError;
    CgmOutputElement e{};
    e.element = element;
    e.text = s->encoding == RTO_ENC_TEXT;
    // The first pass only counts bytes into e.written, so a refusal leaves no partial element
    // behind.
    e.sink = RTO_SINK_MEASURE;
    if (enc(&e, rec)) {
        s->record_style = style_before;   // not written: the reader has not decided either
        return NcLastError;
    }
    e.length = e.written;
    e.sink = RTO_SINK_OUTPUT;
    if (s->collecting && !e.text) {
        // an element that does not fit the defaults is left out whole
        uint64_t parts = e.length > 32767 ? (e.length - 32768) / RTO_PARTITION + 2 : 1;
        uint64_t framed = (e.length < 31 ? 2 : 4) + e.length + 2 * (parts - 1) + (e.length & 1);
        if (framed > uint64_t(s->coll_end - s->coll_pos)) {
            s->record_style = style_before;
            return RTO_Fail(RTO_E_COLLECTION);
        }
    }
    // Second pass, now framed with the measured length. The encoder must write exactly the
    // measured bytes.
    int rc = RTO_BeginElement(&e) || enc(&e, rec) || RTO_EndElement(&e);
    // The style after the element is kept even when the write pass has failed.
    s->record_style = style_after;
    if (rc)
        return NcLastError;
    after_element(s, element, rec);
    // Only a completed ENDMF outside the defaults flushes the buffered output.
    if (element == CGM_ENDMF && !s->collecting && RTO_FlushBuffer(s))
        return NcLastError;
    return 0;
}

} // namespace

int RTO_BeginMetafileDefaults()
{
    CgmOutputSlot *s = rto_cur();
    if (!s)
        return RTO_Fail(RTO_E_NOT_OPEN);
    // Clear text writes the bracket at once and marks the slot as inside the defaults. BEGPIC then
    // leaves picture defaults alone.
    if (s->encoding == RTO_ENC_TEXT) {
        if (write_element(CGM_BEGMFDEFAULTS, nullptr))
            return NcLastError;
        s->text_defaults = 1;
        return 0;
    }
    if (s->collecting)
        return RTO_Fail(RTO_E_RANGE);   // no defaults inside the defaults
    // Binary instead collects the following elements from coll_start. write_element checks each
    // one against the room left up to coll_end.
    s->collecting = 1;
    s->coll_pos = s->coll_start;
    return 0;
}

int RTO_EndMetafileDefaults()
{
    CgmOutputSlot *s = rto_cur();
    if (!s)
        return RTO_Fail(RTO_E_NOT_OPEN);
    if (s->encoding == RTO_ENC_TEXT) {
        // The bracket element goes out first, then the picture defaults are kept from the state
        // the defaults set.
        if (write_element(CGM_ENDMFDEFAULTS, nullptr))
            return NcLastError;
        s->text_defaults = 0;
        RTOP_KeepPictureDefaults(s);
        return 0;
    }
    if (!s->collecting)
        return RTO_Fail(RTO_E_RANGE);   // binary has no end without its beginning
    // Collecting is cleared before framing. If the write fails, the defaults are ended anyway and
    // the collected bytes dropped when coll_pos is reset below.
    s->collecting = 0;
    CgmOutputElement e{};
    e.element = CGM_BEGMFDEFAULTS;
    // The collected bytes, already framed element by element, become the body of one BEGMFDEFAULTS
    // element.
    e.length = uint64_t(s->coll_pos - s->coll_start);
    e.sink = RTO_SINK_OUTPUT;
    int rc = RTO_BeginElement(&e) || RTO_PutRawBytes(&e, s->coll_start, size_t(e.length)) ||
             RTO_EndElement(&e);
    s->coll_pos = s->coll_start;
    if (rc)
        return NcLastError;
    // Only a successful write keeps the state set inside the defaults as the picture defaults.
    RTOP_KeepPictureDefaults(s);
    return 0;
}

int RTO_WriteElement(uint32_t element, const void *record)
{
    // an element needs a selected output; one left unselected fails cleanly
    if (!rto_cur())
        return RTO_Fail(RTO_E_NOT_OPEN);
    // The two bracket elements never reach an encoder: they go to the operations that open and
    // close the defaults.
    if (element == CGM_BEGMFDEFAULTS)
        return RTO_BeginMetafileDefaults();
    if (element == CGM_ENDMFDEFAULTS)
        return RTO_EndMetafileDefaults();
    return write_element(element, record);
}

// ---- The named operations: each one element family ----

static bool one_of(uint32_t element, std::initializer_list<uint32_t> list)
{
    // A linear search of the short allowed lists.
    for (uint32_t e : list)
        if (e == element)
            return true;
    return false;
}

static int write_if(bool allowed, uint32_t element, const void *record)
{
    // Elements outside an operation's family are refused with RTO_E_RANGE before RTO_WriteElement
    // is called.
    return allowed ? RTO_WriteElement(element, record) : RTO_Fail(RTO_E_RANGE);
}

int RTO_WriteNoParams(uint32_t element)
{
    // The two bracket elements are accepted here and routed to the defaults operations by
    // RTO_WriteElement.
    return write_if(one_of(element, {CGM_ENDMF, CGM_BEGPICBODY, CGM_ENDPIC, CGM_BEGAPSBODY,
                                     CGM_ENDAPS, CGM_ENDTILEARRAY, CGM_BEGFIGURE, CGM_ENDFIGURE,
                                     CGM_BEGMFDEFAULTS, CGM_ENDMFDEFAULTS}),
                    element, nullptr);
}

int RTO_WriteStringElement(uint32_t element, const CgmString *s)
{
    return write_if(one_of(element, {CGM_BEGMF, CGM_BEGPIC, CGM_MFDESC}), element, s);
}

int RTO_WriteIntegerElement(uint32_t element, int32_t value)
{
    // Any element whose decoder family is Index is accepted, as the element table names it.
    bool index = encoder_of(element) == enc_Index;
    return write_if(index, element, &value);
}

int RTO_WriteIntegerPrecision(uint32_t element, int32_t first, int32_t second)
{
    RtoIntPair p{first, second};
    // INDEXPREC has its own operation, RTO_WriteIndexPrecision.
    return write_if(one_of(element, {CGM_INTEGERPREC, CGM_VDCINTEGERPREC}), element, &p);
}

int RTO_WriteIndexPrecision(int32_t first, int32_t second)
{
    RtoIntPair p{first, second};
    // The only accepted element is fixed, so no list check is needed.
    return RTO_WriteElement(CGM_INDEXPREC, &p);
}

int RTO_WriteRealPrecision(uint32_t element, double a, double b, int32_t c)
{
    // In binary, a and b are truncated to integers by enc_RealPrecision.
    RtoRealPrecision p{a, b, c};
    return write_if(one_of(element, {CGM_REALPREC, CGM_VDCREALPREC}), element, &p);
}

// Through the mode operation, so only 0 and 1 are accepted.
int RTO_WriteVdcType(int32_t value) { return RTO_WriteModeElement(CGM_VDCTYPE, value); }

int RTO_WriteCharacterCoding(int32_t value)
{
    // Values 0 to 3 are checked here, before any keyword lookup.
    return value < 0 || value > 3 ? RTO_Fail(RTO_E_RANGE)
                                  : RTO_WriteElement(CGM_CHARCODING, &value);
}

int RTO_WriteElementList(const RtoElementList *list)
{
    return RTO_WriteElement(CGM_MFELEMLIST, list);
}

int RTO_WriteColorValueExtent(const CgmRgb *min, const CgmRgb *max)
{
    // Copies both colours into one record. Both pointers are dereferenced.
    RtoColourExtent x{*min, *max};
    return RTO_WriteElement(CGM_COLRVALUEEXT, &x);
}

int RTO_WriteCharacterSetList(const CgmCharSetListArgs *list)
{
    return RTO_WriteElement(CGM_CHARSETLIST, list);
}

int RTO_WriteStringList(uint32_t element, const CgmStringListArgs *list)
{
    return write_if(one_of(element, {CGM_FONTLIST, CGM_SYMBOLLIBLIST}), element, list);
}

int RTO_WriteModeElement(uint32_t element, int32_t value)
{
    // Both element and value are checked, so after_element's set_mode always updates the slot for
    // these.
    bool ok = one_of(element, {CGM_COLRMODE, CGM_LINEWIDTHMODE, CGM_MARKERSIZEMODE,
                               CGM_EDGEWIDTHMODE, CGM_VDCTYPE}) && (value == 0 || value == 1);
    return write_if(ok, element, &value);
}

int RTO_WriteScaleMode(int32_t mode, double factor)
{
    // The mode is not checked here; ENUM refuses values outside kw_scalemode.
    RtoScaleMode s{mode, factor};
    return RTO_WriteElement(CGM_SCALEMODE, &s);
}

int RTO_WritePointPair(uint32_t element, const CgmPoint *first, const CgmPoint *second)
{
    // Both points are copied into one array. MAXVDCEXT qualifies because encoder_of gives it
    // enc_PointPair, and the VectorPair family shares that encoder.
    CgmPoint p[2] = {*first, *second};
    return write_if(encoder_of(element) == enc_PointPair, element, p);
}

int RTO_WriteOnOffElement(uint32_t element, int32_t value)
{
    // Three elements only, though other on/off elements share the encoder.
    return write_if(one_of(element, {CGM_TRANSPARENCY, CGM_CLIP, CGM_EDGEVIS}), element, &value);
}

int RTO_WriteColor(uint32_t element, const CgmColour *c)
{
    // Any element of the Colour family, BACKCOLR included, which is always written direct.
    bool ok = encoder_of(element) == enc_Colour;
    return write_if(ok, element, c);
}

int RTO_WriteColorTable(const CgmColourTableArgs *t) { return RTO_WriteElement(CGM_COLRTABLE, t); }

int RTO_WriteWidth(uint32_t element, const CgmSize *width)
{
    // The size's form follows the slot's mode for the element, set by the matching ...MODE
    // element.
    if (!one_of(element, {CGM_LINEWIDTH, CGM_MARKERSIZE, CGM_EDGEWIDTH}))
        return 1;
    return RTO_WriteElement(element, width);
}

int RTO_WriteRealElement(uint32_t element, double value)
{
    // The value is written under the slot's current real precision.
    return write_if(one_of(element, {CGM_CHAREXPAN, CGM_CHARSPACE}), element, &value);
}

int RTO_WriteCharHeight(CgmVdc height) { return RTO_WriteElement(CGM_CHARHEIGHT, &height); }
// A single CgmPoint written under the current VDC type.
int RTO_WriteFillReferencePoint(const CgmPoint *p) { return RTO_WriteElement(CGM_FILLREFPT, p); }
// These enumerated values are range-checked by RTO_PutEnum against each element's keyword table.
int RTO_WriteInteriorStyle(int32_t v) { return RTO_WriteElement(CGM_INTSTYLE, &v); }
int RTO_WriteTextPrecision(int32_t v) { return RTO_WriteElement(CGM_TEXTPREC, &v); }
int RTO_WriteTextPath(int32_t v) { return RTO_WriteElement(CGM_TEXTPATH, &v); }
// Horizontal and vertical keywords, then the two continuous alignment reals.
int RTO_WriteTextAlignment(const CgmTextAlignArgs *a) { return RTO_WriteElement(CGM_TEXTALIGN, a); }
int RTO_WriteHatchStyleDef(const CgmHatchStyleArgs *d) { return RTO_WriteElement(CGM_HATCHSTYLEDEF, d); }
int RTO_WritePatternTable(const CgmPatternTableArgs *t) { return RTO_WriteElement(CGM_PATTABLE, t); }

int RTO_WritePointList(uint32_t element, const CgmPointList *list)
{
    // Any element whose encoder is the point-list one. Incremental forms are refused in binary by
    // the encoder.
    bool ok = encoder_of(element) == enc_PointList;
    return write_if(ok, element, list);
}

int RTO_WritePolygonSet(uint32_t element, const CgmPolygonSetArgs *set)
{
    // Each vertex's edge flag must lie between 0 and 3, or the whole set is refused.
    return write_if(one_of(element, {CGM_POLYGONSET, CGM_INCRPOLYGONSET}), element, set);
}

int RTO_WritePolyBezier(const CgmPolyBezierArgs *c) { return RTO_WriteElement(CGM_POLYBEZIER, c); }

int RTO_WriteSymbol(uint32_t element, const CgmSymbolArgs *symbol)
{
    // Whether the element uses incremental form decides the binary refusal.
    return write_if(one_of(element, {CGM_SYMBOL, CGM_INCRSYMBOL}), element, symbol);
}

int RTO_WriteSymbolSize(const CgmSymbolSizeArgs *s) { return RTO_WriteElement(CGM_SYMBOLSIZE, s); }
int RTO_WriteText(const CgmTextArgs *t) { return RTO_WriteElement(CGM_TEXT, t); }
int RTO_WriteRestrictedText(const CgmRestrictedTextArgs *t) { return RTO_WriteElement(CGM_RESTRTEXT, t); }
int RTO_WriteCircle(const CgmCircle *c) { return RTO_WriteElement(CGM_CIRCLE, c); }
// The three points are read from the array in order.
int RTO_WriteArc3Point(const CgmPoint arc[3]) { return RTO_WriteElement(CGM_ARC3PT, arc); }
int RTO_WriteArc3PointClose(const CgmArc3PointClose *a) { return RTO_WriteElement(CGM_ARC3PTCLOSE, a); }
int RTO_WriteArcCentre(const CgmArcCentre *a) { return RTO_WriteElement(CGM_ARCCTR, a); }
int RTO_WriteArcCentreClose(const CgmArcCentreClose *a) { return RTO_WriteElement(CGM_ARCCTRCLOSE, a); }
int RTO_WriteEllipse(const CgmPoint e[3]) { return RTO_WriteElement(CGM_ELLIPSE, e); }
// Five points read in order from the array.
int RTO_WriteEllipticalArc(const CgmPoint a[5]) { return RTO_WriteElement(CGM_ELLIPARC, a); }
int RTO_WriteEllipticalArcClose(const CgmEllipArcClose *a) { return RTO_WriteElement(CGM_ELLIPARCCLOSE, a); }
// Cell data that clear text cannot carry is refused by the encoder with RTO_E_CELL_TEXT.
int RTO_WriteCellArray(const CgmCellArrayArgs *c) { return RTO_WriteElement(CGM_CELLARRAY, c); }
int RTO_WriteBeginTileArray(const CgmBeginTileArrayArgs *a) { return RTO_WriteElement(CGM_BEGTILEARRAY, a); }
// The data-record style is settled by record_style before either pass.
int RTO_WriteTile(const CgmTileArgs *t) { return RTO_WriteElement(CGM_TILE, t); }
int RTO_WriteBitonalTile(const CgmBitonalTileArgs *t) { return RTO_WriteElement(CGM_BITONALTILE, t); }
int RTO_WriteTransparentCellColor(const CgmTranspCellColourArgs *v) { return RTO_WriteElement(CGM_TRANSPCELLCOLR, v); }
int RTO_WriteBeginAps(const CgmBeginApsArgs *a) { return RTO_WriteElement(CGM_BEGAPS, a); }
// With binary and no members, only the name is written.
int RTO_WriteApsAttribute(const CgmApsAttributeArgs *a) { return RTO_WriteElement(CGM_APSATTR, a); }

int RTO_WriteApplicationData(uint32_t element, const CgmIdString *data)
{
    // Two elements only; each is written by the encoder its decoder family names.
    return write_if(one_of(element, {CGM_APPLDATA, CGM_ESCAPE}), element, data);
}
