// Round trips of CGM files through the reader and the writer, for tests, the
// fuzz target and the benchmark: every decoded element is handed, as the
// record its callback received, to a copier (the writer) or a recorder (an
// element stream of plain values that two reads are compared by).
// Between the two encodings the precision elements differ in form: the
// copier writes its own and the comparison leaves them out.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nc_status.h"
#include "rti.h"
#include "rto.h"
#include "rto_int.h"

namespace cgm_rt {

// The callback families: the shape of the record an element's callback receives.
enum Family {
    // Each family names the record layout that an element's callback passes on. Recorder::element
    // switches on it to pick the struct to cast the record to. F_NONE comes with a null record.
    F_NONE, F_NOOP, F_STRING, F_INT, F_REAL, F_INTPAIR, F_SCALE, F_REALPREC, F_EXTENT,
    F_COLOUR, F_SIZE, F_VDC, F_P1, F_P2, F_P3, F_P5, F_ARC3CLOSE, F_ARCCTR, F_ARCCTRCLOSE,
    F_ELLIPCLOSE, F_CIRCLE, F_TEXT, F_RTEXT, F_FLAGSTR, F_ALIGN, F_IDSTR, F_BEGAPS,
    F_POINTLIST, F_SYMBOL, F_BEZIER, F_PSET, F_GDP, F_CTABLE, F_ASF, F_CHARSETS, F_NAMES,
    F_ELEMENTS, F_SYMSIZE, F_TRANSP, F_HATCH, F_PATTERN, F_CELLS, F_BEGTILE, F_TILE,
    F_BITONAL, F_APSATTR,
};

// Copier and Recorder both implement this. For families built by value() or by the wrappers below,
// the record points at a local copy in the callback, so it is valid only during the call.
struct Handler {
    virtual ~Handler() = default;
    virtual void element(uint32_t element, Family family, const void *record) = 0;
};
// This is the one handler that every registered callback forwards to. read() sets it only while
// parsing, so only one read can run at a time.
inline Handler *current;

template <Family F>
int plain(CgmElementRecord *r)
{
    current->element(r->element, F, nullptr);
    return 1;
}
// The scalar arrives by value, and the handler receives the address of this copy.
template <Family F, class T>
int value(CgmElementRecord *r, T v)
{
    current->element(r->element, F, &v);
    return 1;
}
template <Family F, class T>
int pointer(CgmElementRecord *r, const T *p)
{
    current->element(r->element, F, p);
    return 1;
}
// The extra length pointer that these callbacks receive is not used. The record alone is passed
// on.
template <Family F, class T>
int data(CgmElementRecord *r, const T *p, uint32_t *)
{
    current->element(r->element, F, p);
    return 1;
}
// The two integers are packed into the same RtoIntPair struct that metafile_precisions hands to
// the writer, so the Copier can write the record unchanged.
inline int pair(CgmElementRecord *r, int32_t a, int32_t b)
{
    RtoIntPair p{a, b};
    current->element(r->element, F_INTPAIR, &p);
    return 1;
}
inline int scale(CgmElementRecord *r, int32_t mode, double factor)
{
    RtoScaleMode s{mode, factor};
    current->element(r->element, F_SCALE, &s);
    return 1;
}
inline int realprec(CgmElementRecord *r, double a, double b, int32_t c)
{
    RtoRealPrecision p{a, b, c};
    current->element(r->element, F_REALPREC, &p);
    return 1;
}
inline int extent(CgmElementRecord *r, const CgmRgb *a, const CgmRgb *b)
{
    RtoColourExtent x{*a, *b};
    current->element(r->element, F_EXTENT, &x);
    return 1;
}
inline int elements(CgmElementRecord *r, const CgmElementListArgs *l)
{
    RtoElementList x{l->count, l->elements};
    current->element(r->element, F_ELEMENTS, &x);
    return 1;
}

// Registers a callback for every element the reader decodes.
inline void listen(int f)
{
    // The lambda registers the same callback for every element in the list on the open file f.
    auto on = [f](std::initializer_list<int> els, CgmElementCallback cb) {
        for (int e : els)
            RTI_SetElementCallback(f, e, cb);
    };
    // These elements are recorded with no values, only their element code.
    on({CGM_ENDMF, CGM_BEGPICBODY, CGM_ENDPIC, CGM_ENDMFDEFAULTS, CGM_BEGAPSBODY, CGM_ENDAPS,
        CGM_ENDTILEARRAY, CGM_BEGFIGURE, CGM_ENDFIGURE, CGM_BEGMFDEFAULTS}, plain<F_NONE>);
    // For NOOP the value is the length that Recorder::element rounds up to even.
    on({CGM_NOOP}, RTI_Callback(value<F_NOOP, uint32_t>));
    on({CGM_BEGMF, CGM_BEGPIC, CGM_MFDESC}, RTI_Callback(pointer<F_STRING, CgmString>));
    on({CGM_LINETYPE, CGM_MFVERSION, CGM_COLRPREC, CGM_COLRINDEXPREC, CGM_MAXCOLRINDEX,
        CGM_LINEINDEX, CGM_MARKERINDEX, CGM_MARKERTYPE, CGM_TEXTINDEX, CGM_TEXTFONTINDEX,
        CGM_CHARSETINDEX, CGM_ALTCHARSETINDEX, CGM_FILLINDEX, CGM_HATCHINDEX, CGM_PATINDEX,
        CGM_EDGEINDEX, CGM_EDGETYPE, CGM_LINEJOIN, CGM_LINETYPECONT, CGM_RESTRTEXTTYPE,
        CGM_SYMBOLLIBINDEX, CGM_INTSTYLE, CGM_TEXTPREC, CGM_TEXTPATH, CGM_CHARCODING,
        CGM_TRANSPARENCY, CGM_CLIP, CGM_EDGEVIS, CGM_COLRMODE, CGM_LINEWIDTHMODE,
        CGM_MARKERSIZEMODE, CGM_EDGEWIDTHMODE, CGM_VDCTYPE},
       RTI_Callback(value<F_INT, int32_t>));
    on({CGM_CHAREXPAN, CGM_CHARSPACE}, RTI_Callback(value<F_REAL, double>));
    on({CGM_SCALEMODE}, RTI_Callback(scale));
    on({CGM_LINECAP, CGM_INTEGERPREC, CGM_VDCINTEGERPREC, CGM_INDEXPREC}, RTI_Callback(pair));
    on({CGM_REALPREC, CGM_VDCREALPREC}, RTI_Callback(realprec));
    on({CGM_COLRVALUEEXT}, RTI_Callback(extent));
    on({CGM_LINECOLR, CGM_FILLCOLR, CGM_EDGECOLR, CGM_BACKCOLR, CGM_AUXCOLR, CGM_MARKERCOLR,
        CGM_TEXTCOLR, CGM_SYMBOLCOLR}, RTI_Callback(pointer<F_COLOUR, CgmColour>));
    on({CGM_LINEWIDTH, CGM_MARKERSIZE, CGM_EDGEWIDTH}, RTI_Callback(pointer<F_SIZE, CgmSize>));
    on({CGM_CHARHEIGHT}, RTI_Callback(pointer<F_VDC, CgmVdc>));
    on({CGM_FILLREFPT}, RTI_Callback(pointer<F_P1, CgmPoint>));
    on({CGM_VDCEXT, CGM_CLIPRECT, CGM_RECT, CGM_CHARORI, CGM_PATSIZE, CGM_SYMBOLORI},
       RTI_Callback(pointer<F_P2, CgmPoint>));
    on({CGM_ELLIPSE, CGM_ARC3PT}, RTI_Callback(pointer<F_P3, CgmPoint>));
    on({CGM_ELLIPARC}, RTI_Callback(pointer<F_P5, CgmPoint>));
    on({CGM_ARC3PTCLOSE}, RTI_Callback(pointer<F_ARC3CLOSE, CgmArc3PointClose>));
    on({CGM_ARCCTR}, RTI_Callback(pointer<F_ARCCTR, CgmArcCentre>));
    on({CGM_ARCCTRCLOSE}, RTI_Callback(pointer<F_ARCCTRCLOSE, CgmArcCentreClose>));
    on({CGM_ELLIPARCCLOSE}, RTI_Callback(pointer<F_ELLIPCLOSE, CgmEllipArcClose>));
    on({CGM_CIRCLE}, RTI_Callback(pointer<F_CIRCLE, CgmCircle>));
    on({CGM_TEXT}, RTI_Callback(pointer<F_TEXT, CgmTextArgs>));
    on({CGM_RESTRTEXT}, RTI_Callback(pointer<F_RTEXT, CgmRestrictedTextArgs>));
    on({CGM_APNDTEXT, CGM_MESSAGE}, RTI_Callback(pointer<F_FLAGSTR, CgmFlagString>));
    on({CGM_TEXTALIGN}, RTI_Callback(pointer<F_ALIGN, CgmTextAlignArgs>));
    on({CGM_ESCAPE, CGM_APPLDATA}, RTI_Callback(pointer<F_IDSTR, CgmIdString>));
    on({CGM_BEGAPS}, RTI_Callback(pointer<F_BEGAPS, CgmBeginApsArgs>));
    on({CGM_LINE, CGM_POLYGON, CGM_INCRLINE, CGM_DISJTLINE, CGM_INCRDISJTLINE, CGM_MARKER,
        CGM_INCRMARKER, CGM_INCRPOLYGON}, RTI_Callback(pointer<F_POINTLIST, CgmPointList>));
    on({CGM_SYMBOL, CGM_INCRSYMBOL}, RTI_Callback(pointer<F_SYMBOL, CgmSymbolArgs>));
    on({CGM_POLYBEZIER}, RTI_Callback(pointer<F_BEZIER, CgmPolyBezierArgs>));
    on({CGM_POLYGONSET, CGM_INCRPOLYGONSET}, RTI_Callback(pointer<F_PSET, CgmPolygonSetArgs>));
    on({CGM_GDP}, RTI_Callback(pointer<F_GDP, CgmGdpArgs>));
    on({CGM_COLRTABLE}, RTI_Callback(pointer<F_CTABLE, CgmColourTableArgs>));
    on({CGM_ASF}, RTI_Callback(pointer<F_ASF, CgmAsfArgs>));
    on({CGM_CHARSETLIST}, RTI_Callback(pointer<F_CHARSETS, CgmCharSetListArgs>));
    on({CGM_FONTLIST, CGM_SYMBOLLIBLIST}, RTI_Callback(pointer<F_NAMES, CgmStringListArgs>));
    on({CGM_MFELEMLIST}, RTI_Callback(elements));
    on({CGM_SYMBOLSIZE}, RTI_Callback(pointer<F_SYMSIZE, CgmSymbolSizeArgs>));
    on({CGM_TRANSPCELLCOLR}, RTI_Callback(pointer<F_TRANSP, CgmTranspCellColourArgs>));
    on({CGM_HATCHSTYLEDEF}, RTI_Callback(pointer<F_HATCH, CgmHatchStyleArgs>));
    on({CGM_PATTABLE}, RTI_Callback(pointer<F_PATTERN, CgmPatternTableArgs>));
    // Cell arrays and tiles use data<>, whose callback takes an extra argument that is ignored.
    on({CGM_CELLARRAY}, RTI_Callback(data<F_CELLS, CgmCellArrayArgs>));
    on({CGM_BEGTILEARRAY}, RTI_Callback(pointer<F_BEGTILE, CgmBeginTileArrayArgs>));
    on({CGM_TILE}, RTI_Callback(data<F_TILE, CgmTileArgs>));
    on({CGM_BITONALTILE}, RTI_Callback(data<F_BITONAL, CgmBitonalTileArgs>));
    on({CGM_APSATTR}, RTI_Callback(pointer<F_APSATTR, CgmApsAttributeArgs>));
}

// This lists the seven precision elements. When encodings differ, the Copier drops them on input,
// compare() skips their items, and the Recorder marks all their values as encoding-only.
inline bool is_precision(uint32_t e)
{
    return e == CGM_INTEGERPREC || e == CGM_REALPREC || e == CGM_INDEXPREC ||
           e == CGM_COLRPREC || e == CGM_COLRINDEXPREC || e == CGM_VDCINTEGERPREC ||
           e == CGM_VDCREALPREC;
}

// Cell arrays of more values than this are compared by their header only: run
// lengths let a few bytes describe billions of cells.
constexpr uint64_t kMaxExpandedCells = uint64_t(1) << 22;

// Negative sizes are rejected. Example: 2048 x 2048 cells of one component is exactly 2^22 and
// passes, while 2049 x 2048 fails.
inline bool too_many_cells(int64_t nx, int64_t ny, uint32_t comps)
{
    return nx < 0 || ny < 0 || uint64_t(nx) * uint64_t(ny) * comps > kMaxExpandedCells;
}

// Pattern values as the reader leaves them: clear text least significant byte
// first and no row padding; binary most significant first, rows on 16 bits.
inline std::vector<uint32_t> pattern_values(const CgmPatternTableArgs &t, bool text, bool *ok)
{
    // Clear text: each value is w = bits / 8 bytes, assembled least significant first, so the
    // bytes 0x34 0x12 with 16 bits give 0x1234. Fewer than 8 bits, or data shorter than n x w
    // bytes, sets ok to false. Binary data goes through RTOP_ForEachCell, which calls push once
    // for each value.
    std::vector<uint32_t> v;
    *ok = true;
    uint32_t comps = t.mode == 1 ? 3 : 1;
    if (too_many_cells(t.nx, t.ny, comps)) {
        *ok = false;
        return v;
    }
    if (text) {
        uint32_t w = t.bits / 8;
        uint64_t n = uint64_t(t.nx) * uint64_t(t.ny) * comps;
        if (w < 1 || n * w > t.size) {
            *ok = false;
            return v;
        }
        for (uint64_t i = 0; i < n; i++) {
            uint32_t x = 0;
            for (uint32_t b = 0; b < w; b++)
                x |= uint32_t(t.data[i * w + b]) << (8 * b);
            v.push_back(x);
        }
        return v;
    }
    RtoCells c{t.data, t.size, t.nx, t.ny, comps, t.bits, 1, 16, 2};
    auto push = [](void *ctx, uint32_t x) {
        static_cast<std::vector<uint32_t> *>(ctx)->push_back(x);
        return 0;
    };
    // NcLastError is saved and restored so a failed decode made only for comparison does not
    // change the error that the caller reads after the writer or reader fails.
    int saved = NcLastError;
    *ok = RTOP_ForEachCell(&c, push, &v) == 0;
    NcLastError = saved;
    return v;
}

inline std::vector<uint32_t> cell_values(const CgmCellArrayArgs &a, bool *ok)
{
    std::vector<uint32_t> v;
    // Three components per cell when the mode is 1, else one. The eighth field comes from
    // integer_prec: (1 & 3) * 8 + 8 = 16.
    RtoCells c{a.data, a.size, a.nx, a.ny, a.mode == 1 ? 3u : 1u, a.bits, a.rep,
               (a.integer_prec & 3) * 8 + 8, 2};
    auto push = [](void *ctx, uint32_t x) {
        static_cast<std::vector<uint32_t> *>(ctx)->push_back(x);
        return 0;
    };
    int saved = NcLastError;
    *ok = a.bits >= 1 && a.bits <= 32 && !too_many_cells(a.nx, a.ny, c.components) &&
          RTOP_ForEachCell(&c, push, &v) == 0;
    NcLastError = saved;
    return v;
}

// ---- The copier ----

struct Copier : Handler {
    // True when the input was read from clear text. Together with target it decides cross().
    bool     source_text = false;
    int      target = RTO_ENC_BINARY;
    int      error = 0;             // the first writer failure
    // The element code of the first write that failed.
    uint32_t failed_element = 0;
    // This counts every write that was attempted, including the one that failed, but not the
    // writes skipped after it.
    size_t   elements = 0;

    // True when input and output encodings differ: a clear-text source with a binary target, or a
    // binary source with a clear-text target.
    bool cross() const { return source_text != (target == RTO_ENC_TEXT); }

    // Once a write has failed, every later write is skipped, so error and failed_element keep the
    // first failure.
    void write(uint32_t e, const void *rec)
    {
        if (error)
            return;
        if (RTO_WriteElement(e, rec)) {
            error = NcLastError;
            failed_element = e;
        }
        elements++;
    }

    // The precisions of the other encoding: 32-bit integers and double reals
    // in binary, ten decimals in clear text.
    void metafile_precisions()
    {
        if (target == RTO_ENC_TEXT) {
            RtoRealPrecision p{-1e9, 1e9, 10};
            write(CGM_REALPREC, &p);
            return;
        }
        RtoIntPair wide{32, 0};
        for (uint32_t e : {CGM_INTEGERPREC, CGM_INDEXPREC})
            write(e, &wide);
        int32_t bits = 32;
        for (uint32_t e : {CGM_COLRPREC, CGM_COLRINDEXPREC})
            write(e, &bits);
        RtoRealPrecision d{0, 12, 52};
        write(CGM_REALPREC, &d);
    }
    void picture_precisions()
    {
        if (target == RTO_ENC_TEXT) {
            RtoRealPrecision p{-1e9, 1e9, 10};
            write(CGM_VDCREALPREC, &p);
            return;
        }
        RtoIntPair wide{32, 0};
        write(CGM_VDCINTEGERPREC, &wide);
        RtoRealPrecision d{0, 12, 52};
        write(CGM_VDCREALPREC, &d);
    }

    void element(uint32_t e, Family f, const void *rec) override
    {
        // When the encodings differ, the source's precision elements are dropped, because they
        // describe the layout of the encoding that is being left.
        if (cross() && is_precision(e))
            return;
        // Clear-text pattern values are rewritten most significant byte first. A zero byte is
        // added after each row whose byte count is odd: 3 cells of 8 bits give 3 bytes plus 1 pad.
        // The row check also skips padding when nx is 0. If decoding fails, the original record is
        // written.
        if (f == F_PATTERN && source_text) {
            // clear-text values to the binary layout the writer takes
            const auto &t = *static_cast<const CgmPatternTableArgs *>(rec);
            bool ok;
            std::vector<uint32_t> v = pattern_values(t, true, &ok);
            std::vector<uint8_t> packed;
            uint32_t w = t.bits / 8, row = uint32_t(t.nx) * (t.mode == 1 ? 3 : 1);
            for (size_t i = 0; ok && i < v.size(); i++) {
                for (uint32_t b = 0; b < w; b++)
                    packed.push_back(uint8_t(v[i] >> (8 * (w - 1 - b))));
                if (row && (i + 1) % row == 0 && packed.size() % 2)
                    packed.push_back(0);
            }
            CgmPatternTableArgs copy = t;
            copy.data = packed.data();
            copy.size = uint32_t(packed.size());
            write(e, ok ? &copy : rec);
            return;
        }
        write(e, rec);
        // The replacement precisions must follow BEGMF or BEGPIC, never come before it, so they
        // are written after the element itself.
        if (cross() && e == CGM_BEGMF)
            metafile_precisions();
        if (cross() && e == CGM_BEGPIC)
            picture_precisions();
    }
};

// ---- The recorder ----

struct Value {
    // Only the member for the kind is meaningful: i for INT, r and tolerance for REAL, s for
    // BYTES.
    enum Kind : uint8_t { INT, REAL, BYTES } kind;
    // compare() skips values marked this way only when the two streams come from different
    // encodings.
    bool        encoding_only;   // a form of one encoding, left out between encodings
    int64_t     i;
    double      r, tolerance;
    std::string s;
};

// One decoded element and its values, in the order the Recorder pushed them.
struct Item {
    uint32_t           element;
    std::vector<Value> values;
};

// Each element becomes an Item of plain values, ready for compare(). text must be set before the
// first element, because tolerances depend on it.
struct Recorder : Handler {
    bool              text = false;
    std::vector<Item> items;
    // what real values are read with: clear-text decimals, binary precision codes
    int real_decimals = 4, vdc_decimals = 4;
    // Codes are 0-3, as mapped in follow(). pic_vdc_code keeps the VDC code in force at the end of
    // the metafile defaults, so each picture starts from it. A vdc_type of 0 means integer VDC;
    // any other value means real VDC.
    int real_code = 0, vdc_code = 0, pic_vdc_code = 0, vdc_type = 0;
    bool enc_only = false;

    // This is valid only after element() has pushed the current Item.
    Item *cur() { return &items.back(); }
    // Every value takes the enc_only flag that is current when it is pushed.
    void i(int64_t v) { cur()->values.push_back(Value{Value::INT, enc_only, v, 0, 0, {}}); }
    void s(const char *p, size_t n) { cur()->values.push_back(Value{Value::BYTES, enc_only, 0, 0, 0, std::string(p, n)}); }
    void s(const CgmString &x) { s(x.text, x.length); }
    // Clear text allows half of the last decimal: 4 decimals give 0.00005. The binary codes give
    // fixed 16.16 and 32.32 steps, a relative 1.2e-7 for single precision, and 0 (exact) for code
    // 3 or anything else.
    double tolerance(bool vdc, double v) const
    {
        if (text)
            return 0.5 * std::pow(10.0, -(vdc ? vdc_decimals : real_decimals));
        switch (vdc ? vdc_code : real_code) {
        case 0:  return 1.0 / 65536;
        case 1:  return 1.0 / 4294967296.0;
        case 2:  return std::fabs(v) * 1.2e-7;
        default: return 0;
        }
    }
    // The tolerance uses the precision in force now, so follow() must run after each element for
    // later values to use its settings.
    void r(double v, bool vdc = false)
    {
        cur()->values.push_back(Value{Value::REAL, enc_only, 0, v, tolerance(vdc, v), {}});
    }
    void vdc(const CgmVdc &v)
    {
        if (vdc_type == 0)
            i(v.i);
        else
            r(v.r, true);
    }
    // The count comes first, so point lists of different lengths differ at the count instead of at
    // a shifted coordinate.
    void pts(const CgmPoint *p, uint32_t n)
    {
        i(n);
        for (uint32_t k = 0; k < n; k++) {
            vdc(p[k].x);
            vdc(p[k].y);
        }
    }
    void colour(const CgmColour &c)
    {
        i(c.mode);
        // Mode 1 has three components. Any other mode has a single value.
        for (int k = 0; k < (c.mode == 1 ? 3 : 1); k++)
            i(c.c[k]);
    }
    void rgb(const CgmRgb &c)
    {
        i(c.red);
        i(c.green);
        i(c.blue);
    }
    // Members of type 1 are recorded recursively. Any type not listed is read as int32. A member
    // with null values records only its type and count.
    void member(const CgmDataMember &m, int depth)
    {
        i(m.type);
        i(m.count);
        for (uint32_t k = 0; k < m.count && m.values; k++) {
            switch (m.type) {
            case 1:  member(static_cast<const CgmDataMember *>(m.values)[k], depth + 1); break;
            case 3:  rgb(static_cast<const CgmRgb *>(m.values)[k]); break;
            case 12: r(static_cast<const double *>(m.values)[k]); break;
            case 13:
            case 14: s(static_cast<const CgmString *>(m.values)[k]); break;
            case 16: vdc(static_cast<const CgmVdc *>(m.values)[k]); break;
            default: i(static_cast<const int32_t *>(m.values)[k]); break;
            }
        }
    }
    // The ok flag comes first, and values follow only when the decode succeeded.
    void values(const std::vector<uint32_t> &v, bool ok)
    {
        i(ok);
        if (ok)
            for (uint32_t x : v)
                i(x);
    }

    // The decoding state that follows the elements, as the reader keeps it.
    void follow(uint32_t e, const void *rec)
    {
        if (e == CGM_VDCTYPE) {
            int32_t v = *static_cast<const int32_t *>(rec);
            if (v == 0 || v == 1)
                vdc_type = v;
        } else if (e == CGM_REALPREC || e == CGM_VDCREALPREC) {
            const auto &p = *static_cast<const RtoRealPrecision *>(rec);
            bool v = e == CGM_VDCREALPREC;
            if (text) {
                int d = p.c < 0 ? 0 : p.c > 40 ? 40 : p.c;
                (v ? vdc_decimals : real_decimals) = d;
            } else {
                int code = p.a == 0 && p.b == 9 && p.c == 23    ? 2
                         : p.a == 0 && p.b == 12 && p.c == 52   ? 3
                         : p.a == 1 && p.b == 16 && p.c == 16   ? 0
                         : p.a == 1 && p.b == 32 && p.c == 32   ? 1 : -1;
                if (code >= 0)
                    (v ? vdc_code : real_code) = code;
            }
        } else if (e == CGM_BEGPIC) {
            vdc_code = pic_vdc_code;
        } else if (e == CGM_ENDMFDEFAULTS) {
            pic_vdc_code = vdc_code;
        }
    }

    // enc_only is reset for each element: true for precision elements, false otherwise. Some cases
    // then set it for the values that follow.
    void element(uint32_t e, Family f, const void *rec) override
    {
        items.push_back(Item{e, {}});
        enc_only = is_precision(e);
        switch (f) {
        case F_NONE: break;
        // the length counts the pad byte: an odd length comes back one longer
        case F_NOOP: enc_only = true; i((*static_cast<const uint32_t *>(rec) + 1) & ~1u); break;
        case F_STRING: s(*static_cast<const CgmString *>(rec)); break;
        case F_INT: i(*static_cast<const int32_t *>(rec)); break;
        case F_REAL: r(*static_cast<const double *>(rec)); break;
        case F_INTPAIR: {
            const auto &p = *static_cast<const RtoIntPair *>(rec);
            i(p.first);
            i(p.second);
            break;
        }
        case F_SCALE: {
            const auto &p = *static_cast<const RtoScaleMode *>(rec);
            i(p.mode);
            // binary: a single when the real precision is a 32-bit one
            double t = text ? tolerance(false, p.factor)
                     : real_code == 0 || real_code == 2 ? std::fabs(p.factor) * 1.2e-7 : 0;
            cur()->values.push_back(Value{Value::REAL, false, 0, p.factor, t, {}});
            break;
        }
        case F_REALPREC: {
            const auto &p = *static_cast<const RtoRealPrecision *>(rec);
            cur()->values.push_back(Value{Value::REAL, true, 0, p.a, 0, {}});
            cur()->values.push_back(Value{Value::REAL, true, 0, p.b, 0, {}});
            i(p.c);
            break;
        }
        case F_EXTENT: {
            const auto &x = *static_cast<const RtoColourExtent *>(rec);
            rgb(x.min);
            rgb(x.max);
            break;
        }
        case F_COLOUR: colour(*static_cast<const CgmColour *>(rec)); break;
        case F_SIZE: {
            const auto &z = *static_cast<const CgmSize *>(rec);
            i(z.mode);
            // A real size uses the VDC tolerance when the mode is 0, and the real tolerance
            // otherwise.
            if (z.rep == 1)
                r(z.value.r, z.mode == 0);
            else
                i(z.value.i);
            break;
        }
        case F_VDC: vdc(*static_cast<const CgmVdc *>(rec)); break;
        case F_P1: pts(static_cast<const CgmPoint *>(rec), 1); break;
        case F_P2: pts(static_cast<const CgmPoint *>(rec), 2); break;
        case F_P3: pts(static_cast<const CgmPoint *>(rec), 3); break;
        case F_P5: pts(static_cast<const CgmPoint *>(rec), 5); break;
        case F_ARC3CLOSE: {
            const auto &a = *static_cast<const CgmArc3PointClose *>(rec);
            pts(a.p, 3);
            i(a.close);
            break;
        }
        case F_ARCCTR: {
            const auto &a = *static_cast<const CgmArcCentre *>(rec);
            pts(a.p, 3);
            vdc(a.radius);
            break;
        }
        case F_ARCCTRCLOSE: {
            const auto &a = *static_cast<const CgmArcCentreClose *>(rec);
            pts(a.p, 3);
            vdc(a.radius);
            i(a.close);
            break;
        }
        case F_ELLIPCLOSE: {
            const auto &a = *static_cast<const CgmEllipArcClose *>(rec);
            pts(a.p, 5);
            i(a.close);
            break;
        }
        case F_CIRCLE: {
            const auto &c = *static_cast<const CgmCircle *>(rec);
            pts(&c.centre, 1);
            vdc(c.radius);
            break;
        }
        case F_TEXT: {
            const auto &t = *static_cast<const CgmTextArgs *>(rec);
            pts(&t.position, 1);
            i(t.final);
            s(t.text);
            break;
        }
        case F_RTEXT: {
            const auto &t = *static_cast<const CgmRestrictedTextArgs *>(rec);
            vdc(t.width);
            vdc(t.height);
            pts(&t.position, 1);
            i(t.final);
            s(t.text);
            break;
        }
        case F_FLAGSTR: {
            const auto &t = *static_cast<const CgmFlagString *>(rec);
            i(t.flag);
            s(t.text);
            break;
        }
        case F_ALIGN: {
            const auto &t = *static_cast<const CgmTextAlignArgs *>(rec);
            i(t.horizontal);
            i(t.vertical);
            r(t.cont_horizontal);
            r(t.cont_vertical);
            break;
        }
        case F_IDSTR: {
            const auto &t = *static_cast<const CgmIdString *>(rec);
            i(t.id);
            s(t.data);
            break;
        }
        case F_BEGAPS: {
            const auto &b = *static_cast<const CgmBeginApsArgs *>(rec);
            s(b.id);
            s(b.type);
            i(b.inheritance);
            break;
        }
        case F_POINTLIST: {
            const auto &l = *static_cast<const CgmPointList *>(rec);
            i(l.incremental);
            pts(l.points, l.count);
            break;
        }
        case F_SYMBOL: {
            const auto &l = *static_cast<const CgmSymbolArgs *>(rec);
            i(l.symbol);
            i(l.incremental);
            pts(l.points, l.count);
            break;
        }
        case F_BEZIER: {
            const auto &l = *static_cast<const CgmPolyBezierArgs *>(rec);
            i(l.continuity);
            pts(l.points, l.count);
            break;
        }
        case F_PSET: {
            const auto &l = *static_cast<const CgmPolygonSetArgs *>(rec);
            i(l.incremental);
            i(l.count);
            for (uint32_t k = 0; k < l.count; k++) {
                pts(&l.vertices[k].point, 1);
                i(l.vertices[k].edge);
            }
            break;
        }
        case F_GDP: {
            const auto &g = *static_cast<const CgmGdpArgs *>(rec);
            i(g.id);
            pts(g.points, g.count);
            s(g.data);
            break;
        }
        case F_CTABLE: {
            const auto &t = *static_cast<const CgmColourTableArgs *>(rec);
            i(t.start);
            i(t.count);
            for (uint32_t k = 0; k < t.count; k++)
                rgb(t.entries[k]);
            break;
        }
        case F_ASF: {
            const auto &a = *static_cast<const CgmAsfArgs *>(rec);
            i(a.count);
            for (uint32_t k = 0; k < a.count; k++) {
                i(a.types[k]);
                i(a.values[k]);
            }
            break;
        }
        case F_CHARSETS: {
            const auto &l = *static_cast<const CgmCharSetListArgs *>(rec);
            i(l.count);
            for (uint32_t k = 0; k < l.count; k++) {
                i(l.types[k]);
                s(l.designations[k]);
            }
            break;
        }
        case F_NAMES: {
            const auto &l = *static_cast<const CgmStringListArgs *>(rec);
            i(l.count);
            for (uint32_t k = 0; k < l.count; k++)
                s(l.names[k]);
            break;
        }
        case F_ELEMENTS: {
            // between encodings: no binary code for ENDMFDEFAULTS, one for
            // every incremental form
            const auto &l = *static_cast<const RtoElementList *>(rec);
            const CgmKeywordRow *rows;
            const CgmEnumRow *enums;
            RTI_GetKeywordTables(&rows, &enums);
            for (uint32_t k = 0; k < l.count; k++) {
                uint32_t x = l.elements[k];
                if (x == CGM_ENDMFDEFAULTS)
                    continue;
                // ENDMFDEFAULTS is skipped. Every element whose keyword row has class 4 and id 0
                // is recorded as CGM_INCRLINE, so the two encodings list them alike. Codes beyond
                // the table are checked before indexing and recorded as they are.
                i(x < CGM_ELEMENT_COUNT && rows[x].cls == 4 && rows[x].id == 0 ? CGM_INCRLINE : x);
            }
            break;
        }
        case F_SYMSIZE: {
            const auto &z = *static_cast<const CgmSymbolSizeArgs *>(rec);
            i(z.mode);
            vdc(z.first);
            vdc(z.second);
            break;
        }
        case F_TRANSP: {
            const auto &t = *static_cast<const CgmTranspCellColourArgs *>(rec);
            i(t.indicator);
            colour(t.colour);
            break;
        }
        case F_HATCH: {
            const auto &h = *static_cast<const CgmHatchStyleArgs *>(rec);
            i(h.index);
            i(h.style);
            pts(&h.first, 1);
            pts(&h.second, 1);
            vdc(h.duty_cycle);
            i(h.lines);
            // Only up to CGM_HATCH_LINES gap and type pairs are read, even when the recorded line
            // count is larger.
            for (int k = 0; k < h.lines && k < CGM_HATCH_LINES; k++) {
                i(h.gaps[k]);
                i(h.line_types[k]);
            }
            break;
        }
        case F_PATTERN: {
            const auto &t = *static_cast<const CgmPatternTableArgs *>(rec);
            i(t.mode);
            i(t.index);
            i(t.nx);
            i(t.ny);
            bool ok;
            // Pattern data is decoded in this stream's own layout, so both encodings give
            // comparable values.
            std::vector<uint32_t> v = pattern_values(t, text, &ok);
            values(v, ok);
            break;
        }
        case F_CELLS: {
            const auto &a = *static_cast<const CgmCellArrayArgs *>(rec);
            i(a.mode);
            pts(&a.p, 1);
            pts(&a.q, 1);
            pts(&a.r, 1);
            i(a.nx);
            i(a.ny);
            bool ok;
            std::vector<uint32_t> v = cell_values(a, &ok);
            values(v, ok);
            // Undecodable cell data adds its raw bytes as encoding-only. Within one encoding they
            // must match exactly; across encodings only the ok flag and the header are compared.
            if (!ok) {
                // data that does not decode is compared as it stands
                enc_only = true;
                s(reinterpret_cast<const char *>(a.data), a.size);
            }
            break;
        }
        case F_BEGTILE: {
            const auto &b = *static_cast<const CgmBeginTileArrayArgs *>(rec);
            i(b.mode);
            pts(&b.position, 1);
            for (int32_t v : {b.cell_path, b.line_progression, b.tiles_path, b.tiles_line,
                              b.cells_path, b.cells_line})
                i(v);
            r(b.cell_size_path);
            r(b.cell_size_line);
            for (int32_t v : {b.offset_path, b.offset_line, b.ncells_path, b.ncells_line})
                i(v);
            break;
        }
        case F_TILE: {
            const auto &t = *static_cast<const CgmTileArgs *>(rec);
            i(t.mode);
            i(t.compression);
            i(t.row_padding);
            i(t.cell_bits);
            i(t.method != nullptr);
            if (t.method)
                member(*t.method, 0);
            s(reinterpret_cast<const char *>(t.data), t.size);
            break;
        }
        case F_BITONAL: {
            const auto &t = *static_cast<const CgmBitonalTileArgs *>(rec);
            i(t.mode);
            i(t.compression);
            i(t.row_padding);
            colour(t.background);
            colour(t.foreground);
            i(t.method != nullptr);
            if (t.method)
                member(*t.method, 0);
            // Compression 0 or 1 records no data bytes. Other values compare the raw data.
            if (t.compression != 0 && t.compression != 1)   // one colour: no bits
                s(reinterpret_cast<const char *>(t.data), t.size);
            break;
        }
        case F_APSATTR: {
            const auto &a = *static_cast<const CgmApsAttributeArgs *>(rec);
            s(a.name, a.name_length);
            i(a.count);
            for (uint32_t k = 0; k < a.count; k++)
                member(a.members[k], 0);
            break;
        }
        }
        // The decoding state is updated only after this element's own values have been recorded
        // with the previous state.
        follow(e, rec);
    }
};

// Where two element streams first differ, or an empty string when they agree.
// cross: the streams were read in different encodings; exact: reals must be
// equal, not only within what their encodings carry.
inline std::string compare(const std::vector<Item> &a, const std::vector<Item> &b, bool cross,
                           bool exact)
{
    // When crossing encodings, precision items are removed before pairing, so the item numbers in
    // messages count only the items that are kept.
    auto keep = [cross](const std::vector<Item> &v) {
        std::vector<const Item *> out;
        for (const Item &it : v)
            if (!cross || !is_precision(it.element))
                out.push_back(&it);
        return out;
    };
    std::vector<const Item *> x = keep(a), y = keep(b);
    char where[160];
    for (size_t k = 0; k < x.size() && k < y.size(); k++) {
        const Item &p = *x[k], &q = *y[k];
        if (p.element != q.element) {
            snprintf(where, sizeof where, "item %zu: element %u against %u", k, p.element,
                     q.element);
            return where;
        }
        std::vector<const Value *> pv, qv;
        for (const Value &v : p.values)
            if (!cross || !v.encoding_only)
                pv.push_back(&v);
        for (const Value &v : q.values)
            if (!cross || !v.encoding_only)
                qv.push_back(&v);
        if (pv.size() != qv.size()) {
            snprintf(where, sizeof where, "item %zu (element %u): %zu values against %zu", k,
                     p.element, pv.size(), qv.size());
            return where;
        }
        for (size_t n = 0; n < pv.size(); n++) {
            const Value &u = *pv[n], &v = *qv[n];
            // Reals are compared within the larger of the two tolerances, with a small slack for
            // rounding in the tolerance itself. For example, 0.00005 against 1/65536 allows
            // 0.00005.
            bool same = u.kind == v.kind;
            if (same && u.kind == Value::INT)
                same = u.i == v.i;
            else if (same && u.kind == Value::BYTES)
                same = u.s == v.s;
            else if (same)
                same = exact ? u.r == v.r
                             : std::fabs(u.r - v.r) <= std::max(u.tolerance, v.tolerance) * 1.000001 +
                                                            1e-12 * std::fabs(u.r);
            if (!same) {
                snprintf(where, sizeof where, "item %zu (element %u) value %zu: %lld/%.17g against %lld/%.17g",
                         k, p.element, n, static_cast<long long>(u.i), u.r,
                         static_cast<long long>(v.i), v.r);
                return where;
            }
        }
    }
    // If one stream is a prefix of the other, the loop finds no mismatch, so only the element
    // counts differ.
    if (x.size() != y.size()) {
        snprintf(where, sizeof where, "%zu elements against %zu", x.size(), y.size());
        return where;
    }
    return std::string();
}

// Reads path with the handler on every element: 0, or the reader's code.
inline int read(const char *path, Handler *h, bool *text = nullptr)
{
    // Encoding 3 is clear text, as record() and copy() also assume.
    uint32_t enc = 0, header = 0;
    int f = RTI_OpenCgmFile(path, &enc, &header);
    if (f < 0)
        return NcLastError;
    if (text)
        *text = enc == 3;
    // Callbacks are registered on f before parsing. current is set only for the duration of the
    // parse.
    listen(f);
    current = h;
    int rc = RTI_ParseCgmFile(f, 0, 0);
    current = nullptr;
    return rc ? NcLastError : 0;
}

inline int record(const char *path, Recorder *r)
{
    uint32_t enc = 0, header = 0;
    // The encoding is looked up before reading, so text is set before any tolerance is computed.
    RTI_InquireCgmFile(path, &enc, &header);
    r->text = enc == 3;
    return read(path, r);
}

// Copies in_path to out_path in the encoding given: 0, the reader's code, or
// the writer's first failure in *write_error.
inline int copy(const char *in_path, const char *out_path, int encoding, int *write_error,
                uint32_t *failed_element = nullptr)
{
    Copier c;
    c.target = encoding;
    uint32_t enc = 0, header = 0;
    // source_text must be known before the first element arrives, because cross() decides whether
    // precision elements are dropped.
    RTI_InquireCgmFile(in_path, &enc, &header);
    c.source_text = enc == 3;
    RTO_Init(nullptr, nullptr);
    int slot = RTI_CreateCgmFile(out_path, encoding);
    *write_error = 0;
    // When the output cannot be created or selected, 0 is returned and the failure is in
    // *write_error, so callers must check both results.
    if (slot < 0 || RTO_SelectOutput(slot)) {
        *write_error = NcLastError;
        return 0;
    }
    int rc = read(in_path, &c);
    // Output is closed whether or not the read succeeded.
    RTI_CloseAllOutput();
    *write_error = c.error;
    if (failed_element)
        *failed_element = c.failed_element;
    return rc;
}

} // namespace cgm_rt
