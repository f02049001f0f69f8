// Shared parts of the conversions: the process-wide state, the built-in
// character-set tables and the point helpers of the numeric conventions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cvt.h"

// One built-in 96-position table: entry i is the UCS-2 character of code
// position base + (i mod 6) * 16 + (i div 6).
struct CvtBuiltinSet {
    uint8_t  type;        // 0 94-character set, 1 96-character set
    uint8_t  final;       // final byte of the designation
    uint8_t  base;        // 0x20 or 0xA0
    uint16_t codes[96];
};

extern const CvtBuiltinSet cvt_builtin_sets[];
extern const int           cvt_builtin_set_count;

// The static parameter records of the arc export, overwritten by each call.
struct CvtArcRecords {
    CgmCircle         circle;
    CgmArc3PointClose arc3;           // ARC 3 POINT uses its points
    CgmArcCentre      centre;
    CgmArcCentreClose centre_close;
    CgmEllipArcClose  ellipse;        // ELLIPSE and ELLIPTICAL ARC use its points
};

struct CvtState {
    CvtCharsetTable *first;              // owned; loaded tables in load order
    CvtCharsetTable *last;
    int32_t          count;
    bool             pending;            // a continuation point waits for APPEND TEXT
    DidPoint         continuation;
    int32_t          scale_basic = 1;    // ScaleBasicRestrictedText: 1 until set
    CvtArcRecords    arc;
};
extern CvtState cvt_state;   // defined in cvt_text.cpp

// A VDC value as a double by VDC type (0 integer, 1 real).
inline double cvt_vdc(const CgmVdc &v, int vdc_type)
{
    return vdc_type == CVT_VDC_INTEGER ? double(v.i) : v.r;
}

inline bool cvt_vdc_type_ok(int vdc_type)
{
    return vdc_type == CVT_VDC_INTEGER || vdc_type == CVT_VDC_REAL;
}

// A point through the import transform (double precision), then the scale.
inline DidPoint cvt_transform(double x, double y, int scale_flag, float s, const DidMatrix &m)
{
    double tx = double(m.a) * x + double(m.c) * y + double(m.e);
    double ty = double(m.b) * x + double(m.d) * y + double(m.f);
    if (scale_flag == 1) {
        tx *= s;
        ty *= s;
    }
    return DidPoint{float(tx), float(ty)};
}

// A vector through the linear part of the transform, then the scale.
inline DidPoint cvt_transform_vector(double x, double y, int scale_flag, float s,
                                     const DidMatrix &m)
{
    double tx = double(m.a) * x + double(m.c) * y;
    double ty = double(m.b) * x + double(m.d) * y;
    if (scale_flag == 1) {
        tx *= s;
        ty *= s;
    }
    return DidPoint{float(tx), float(ty)};
}

// An export value: scaled when asked, then a double (real VDC) or a rounded
// integer (integer VDC) in the slot.
inline CgmVdc cvt_out_vdc(double v, int vdc_type, int scale_flag, float s)
{
    if (scale_flag == 1)
        v *= s;
    CgmVdc out;
    memset(&out, 0, sizeof out);   // integer slots carry zeros in their upper bytes
    if (vdc_type == CVT_VDC_INTEGER)
        out.i = CVT_RoundVdc(v);
    else
        out.r = v;
    return out;
}

// The rounding rule on a double, not clamped.
double cvt_round_half_toward_zero(double v);

// Numbers of a character-set table file into out (up to capacity); answers
// how many the data holds.
size_t cvt_parse_charset_numbers(const char *data, size_t size, uint16_t *out, size_t capacity);
void   cvt_free_charset_tables();

// UTF-8 into out (null: count only); answers the characters, up to the first
// zero character, a sequence of four or more bytes, or a truncated sequence.
size_t cvt_decode_utf8(const unsigned char *data, size_t size, char16_t *out);
