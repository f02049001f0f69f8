// The reader driven over one input held in memory. An input of even length is
// parsed with every element decoded and every callback registered, one of odd
// length with the skip flag and no callbacks, so that mutation reaches both
// walks at the cost of one parse. Callbacks touch every byte handed to them,
// so that a value pointing outside its buffer is found.
#pragma once

#include <cstdint>

#include "memory_file.h"
#include "ni_msgstack.h"
#include "rti.h"

namespace rti_fuzz {

// volatile keeps the sums from being dropped as unused, and with them the reads in touch.
inline volatile uint32_t sink;

// Reads each of the n bytes once, so a pointer or length that reaches past its buffer shows up as
// an out-of-bounds read under a memory checker; an n of zero reads nothing.
inline void touch(const void *p, size_t n)
{
    const uint8_t *b = static_cast<const uint8_t *>(p);
    uint32_t s = 0;
    for (size_t i = 0; i < n; i++)
        s += b[i];
    sink = sink + s;
}

// A string is read over its length bytes; no terminator is sought.
inline void touch(const CgmString &s) { touch(s.text, s.length); }

// Walks a structured data member. Nested members recurse one level deeper each time, up to depth
// 20, and a count of zero reads nothing. Element sizes go by kind: colours by CgmRgb, reals and
// VDCs 8 bytes, every other kind 4 bytes, so three reals read 24 bytes.
inline void touch_member(const CgmDataMember &m, int depth = 0)
{
    if (!m.count || depth > 20)
        return;
    switch (m.kind) {
    case CGM_VALUES_MEMBERS:
        for (uint32_t i = 0; i < m.count; i++)
            touch_member(static_cast<const CgmDataMember *>(m.values)[i], depth + 1);
        break;
    case CGM_VALUES_STRING:
        for (uint32_t i = 0; i < m.count; i++)
            touch(static_cast<const CgmString *>(m.values)[i]);
        break;
    case CGM_VALUES_COLOUR: touch(m.values, m.count * sizeof(CgmRgb)); break;
    case CGM_VALUES_REAL:
    case CGM_VALUES_VDC:    touch(m.values, m.count * 8u); break;
    default:                touch(m.values, m.count * 4u); break;
    }
}

// Elements whose arguments are plain numbers have no buffer to read, so these callbacks only
// return 1, as every callback here does.
inline int plain(CgmElementRecord *) { return 1; }
inline int u32(CgmElementRecord *, uint32_t) { return 1; }
inline int i32(CgmElementRecord *, int32_t) { return 1; }
inline int i32x2(CgmElementRecord *, int32_t, int32_t) { return 1; }
inline int f64(CgmElementRecord *, double) { return 1; }
inline int i32f64(CgmElementRecord *, int32_t, double) { return 1; }
inline int realprec(CgmElementRecord *, double, double, int32_t) { return 1; }
// Each of the two colours is read as 12 bytes.
inline int rgb2(CgmElementRecord *, const CgmRgb *a, const CgmRgb *b) { touch(a, 12); touch(b, 12); return 1; }
inline int str(CgmElementRecord *, const CgmString *s) { touch(*s); return 1; }
inline int colour(CgmElementRecord *, const CgmColour *c) { touch(c, sizeof *c); return 1; }
inline int size(CgmElementRecord *, const CgmSize *s) { touch(s, sizeof *s); return 1; }
inline int vdc(CgmElementRecord *, const CgmVdc *v) { touch(v, sizeof *v); return 1; }
// Reads N points. listen gives N as each element's fixed point count: 1 for the fill reference
// point, 2 for the VDC extent, rectangles and orientations, 3 for ellipses and three-point arcs,
// and 5 for elliptical arcs.
template <int N>
int pts(CgmElementRecord *, const CgmPoint *p) { touch(p, N * sizeof *p); return 1; }
// Reads the whole fixed-size argument block of type T.
template <class T>
int block(CgmElementRecord *, const T *t) { touch(t, sizeof *t); return 1; }
inline int text(CgmElementRecord *, const CgmTextArgs *t) { touch(t->text); return 1; }
inline int rtext(CgmElementRecord *, const CgmRestrictedTextArgs *t) { touch(t->text); return 1; }
inline int flagstr(CgmElementRecord *, const CgmFlagString *t) { touch(t->text); return 1; }
inline int idstr(CgmElementRecord *, const CgmIdString *t) { touch(t->data); return 1; }
inline int aps(CgmElementRecord *, const CgmBeginApsArgs *t) { touch(t->id); touch(t->type); return 1; }
// The list callbacks read count points from the array, so the count the reader reports must not
// exceed what it allocated.
inline int list(CgmElementRecord *, const CgmPointList *l) { touch(l->points, l->count * sizeof(CgmPoint)); return 1; }
inline int symbol(CgmElementRecord *, const CgmSymbolArgs *l) { touch(l->points, l->count * sizeof(CgmPoint)); return 1; }
inline int bezier(CgmElementRecord *, const CgmPolyBezierArgs *l) { touch(l->points, l->count * sizeof(CgmPoint)); return 1; }
inline int pset(CgmElementRecord *, const CgmPolygonSetArgs *l) { touch(l->vertices, l->count * sizeof(CgmPolygonVertex)); return 1; }
// The GDP callback reads its points and also its data string.
inline int gdp(CgmElementRecord *, const CgmGdpArgs *g) { touch(g->points, g->count * sizeof(CgmPoint)); touch(g->data); return 1; }
inline int ctable(CgmElementRecord *, const CgmColourTableArgs *t) { touch(t->entries, t->count * sizeof(CgmRgb)); return 1; }
// Reads count 4-byte types and as many 4-byte values.
inline int asf(CgmElementRecord *, const CgmAsfArgs *a) { touch(a->types, a->count * 4u); touch(a->values, a->count * 4u); return 1; }
// Reads the 4-byte types, then each designation string.
inline int charsets(CgmElementRecord *, const CgmCharSetListArgs *l)
{
    touch(l->types, l->count * 4u);
    for (uint32_t i = 0; i < l->count; i++)
        touch(l->designations[i]);
    return 1;
}
inline int names(CgmElementRecord *, const CgmStringListArgs *l)
{
    for (uint32_t i = 0; i < l->count; i++)
        touch(l->names[i]);
    return 1;
}
inline int elements(CgmElementRecord *, const CgmElementListArgs *l) { touch(l->elements, l->count * 4u); return 1; }
inline int pattern(CgmElementRecord *, const CgmPatternTableArgs *p) { touch(p->data, p->size); return 1; }
// Besides reading the cell data, this sets the value behind keep to 0; the tile callbacks leave
// theirs unchanged.
inline int cells(CgmElementRecord *, const CgmCellArrayArgs *c, uint32_t *keep) { touch(c->data, c->size); *keep = 0; return 1; }
// Reads the tile data and, when a method member is given, walks it as structured data.
inline int tile(CgmElementRecord *, const CgmTileArgs *t, uint32_t *)
{
    touch(t->data, t->size);
    if (t->method)
        touch_member(*t->method);
    return 1;
}
inline int bitonal(CgmElementRecord *, const CgmBitonalTileArgs *t, uint32_t *)
{
    touch(t->data, t->size);
    if (t->method)
        touch_member(*t->method);
    return 1;
}
// The name is read over name_length bytes, and each of the count members is walked.
inline int apsattr(CgmElementRecord *, const CgmApsAttributeArgs *a)
{
    touch(a->name, a->name_length);
    for (uint32_t i = 0; i < a->count; i++)
        touch_member(a->members[i]);
    return 1;
}

// Registers one callback for each element code on the open file f. plain already has the callback
// type; the others take different arguments and are wrapped in RTI_Callback.
inline void listen(int f)
{
    // Binds the one callback to each listed element code of file f.
    auto on = [f](std::initializer_list<int> els, CgmElementCallback cb) {
        for (int e : els)
            RTI_SetElementCallback(f, e, cb);
    };
    on({CGM_ENDMF, CGM_BEGPICBODY, CGM_ENDPIC, CGM_ENDMFDEFAULTS, CGM_BEGAPSBODY, CGM_ENDAPS,
        CGM_ENDTILEARRAY, CGM_BEGFIGURE, CGM_ENDFIGURE, CGM_BEGMFDEFAULTS}, plain);
    on({CGM_NOOP}, RTI_Callback(u32));
    on({CGM_BEGMF, CGM_BEGPIC, CGM_MFDESC}, RTI_Callback(str));
    on({CGM_LINETYPE, CGM_MFVERSION, CGM_COLRPREC, CGM_COLRINDEXPREC, CGM_MAXCOLRINDEX,
        CGM_LINEINDEX, CGM_MARKERINDEX, CGM_MARKERTYPE, CGM_TEXTINDEX, CGM_TEXTFONTINDEX,
        CGM_CHARSETINDEX, CGM_ALTCHARSETINDEX, CGM_FILLINDEX, CGM_HATCHINDEX, CGM_PATINDEX,
        CGM_EDGEINDEX, CGM_EDGETYPE, CGM_LINEJOIN, CGM_LINETYPECONT, CGM_RESTRTEXTTYPE,
        CGM_SYMBOLLIBINDEX, CGM_INTSTYLE, CGM_TEXTPREC, CGM_TEXTPATH, CGM_CHARCODING,
        CGM_TRANSPARENCY, CGM_CLIP, CGM_EDGEVIS, CGM_COLRMODE, CGM_LINEWIDTHMODE,
        CGM_MARKERSIZEMODE, CGM_EDGEWIDTHMODE, CGM_VDCTYPE}, RTI_Callback(i32));
    on({CGM_CHAREXPAN, CGM_CHARSPACE}, RTI_Callback(f64));
    on({CGM_SCALEMODE}, RTI_Callback(i32f64));
    on({CGM_LINECAP, CGM_INTEGERPREC, CGM_VDCINTEGERPREC, CGM_INDEXPREC}, RTI_Callback(i32x2));
    on({CGM_REALPREC, CGM_VDCREALPREC}, RTI_Callback(realprec));
    on({CGM_COLRVALUEEXT}, RTI_Callback(rgb2));
    on({CGM_LINECOLR, CGM_FILLCOLR, CGM_EDGECOLR, CGM_BACKCOLR, CGM_AUXCOLR, CGM_MARKERCOLR,
        CGM_TEXTCOLR, CGM_SYMBOLCOLR}, RTI_Callback(colour));
    on({CGM_LINEWIDTH, CGM_MARKERSIZE, CGM_EDGEWIDTH}, RTI_Callback(size));
    on({CGM_CHARHEIGHT}, RTI_Callback(vdc));
    on({CGM_FILLREFPT}, RTI_Callback(pts<1>));
    on({CGM_VDCEXT, CGM_CLIPRECT, CGM_RECT, CGM_CHARORI, CGM_PATSIZE, CGM_SYMBOLORI},
       RTI_Callback(pts<2>));
    on({CGM_ELLIPSE, CGM_ARC3PT}, RTI_Callback(pts<3>));
    on({CGM_ELLIPARC}, RTI_Callback(pts<5>));
    on({CGM_ARC3PTCLOSE}, RTI_Callback(block<CgmArc3PointClose>));
    on({CGM_ARCCTR}, RTI_Callback(block<CgmArcCentre>));
    on({CGM_ARCCTRCLOSE}, RTI_Callback(block<CgmArcCentreClose>));
    on({CGM_ELLIPARCCLOSE}, RTI_Callback(block<CgmEllipArcClose>));
    on({CGM_CIRCLE}, RTI_Callback(block<CgmCircle>));
    on({CGM_TEXT}, RTI_Callback(text));
    on({CGM_RESTRTEXT}, RTI_Callback(rtext));
    on({CGM_APNDTEXT, CGM_MESSAGE}, RTI_Callback(flagstr));
    on({CGM_TEXTALIGN}, RTI_Callback(block<CgmTextAlignArgs>));
    on({CGM_ESCAPE, CGM_APPLDATA}, RTI_Callback(idstr));
    on({CGM_BEGAPS}, RTI_Callback(aps));
    on({CGM_LINE, CGM_POLYGON, CGM_INCRLINE, CGM_DISJTLINE, CGM_INCRDISJTLINE, CGM_MARKER,
        CGM_INCRMARKER, CGM_INCRPOLYGON}, RTI_Callback(list));
    on({CGM_SYMBOL, CGM_INCRSYMBOL}, RTI_Callback(symbol));
    on({CGM_POLYBEZIER}, RTI_Callback(bezier));
    on({CGM_POLYGONSET, CGM_INCRPOLYGONSET}, RTI_Callback(pset));
    on({CGM_GDP}, RTI_Callback(gdp));
    on({CGM_COLRTABLE}, RTI_Callback(ctable));
    on({CGM_ASF}, RTI_Callback(asf));
    on({CGM_CHARSETLIST}, RTI_Callback(charsets));
    on({CGM_FONTLIST, CGM_SYMBOLLIBLIST}, RTI_Callback(names));
    on({CGM_MFELEMLIST}, RTI_Callback(elements));
    on({CGM_SYMBOLSIZE}, RTI_Callback(block<CgmSymbolSizeArgs>));
    on({CGM_TRANSPCELLCOLR}, RTI_Callback(block<CgmTranspCellColourArgs>));
    on({CGM_HATCHSTYLEDEF}, RTI_Callback(block<CgmHatchStyleArgs>));
    on({CGM_PATTABLE}, RTI_Callback(pattern));
    on({CGM_CELLARRAY}, RTI_Callback(cells));
    on({CGM_BEGTILEARRAY}, RTI_Callback(block<CgmBeginTileArrayArgs>));
    on({CGM_TILE}, RTI_Callback(tile));
    on({CGM_BITONALTILE}, RTI_Callback(bitonal));
    on({CGM_APSATTR}, RTI_Callback(apsattr));
}

// Each input starts with RTI_Init and ends with RTI_Term and cleared messages, even when the file
// fails to open, so no reader state or message is carried to the next input.
inline void run(const uint8_t *data, size_t size)
{
    // Null when the memory file could not be made or written; the reader is then never
    // initialised.
    const char *path = fuzz_input::input().hold(data, size);
    if (!path)
        return;
    // The low bit of the length: 7 bytes give 1, the skip flag, and 8 bytes give 0.
    const uint32_t skip = size & 1;
    RTI_Init(nullptr, nullptr);
    uint32_t enc, header;
    // A negative handle means the file did not open; enc and header are not used here.
    int file = RTI_OpenCgmFile(path, &enc, &header);
    if (file >= 0) {
        // The callbacks are registered before the parse, since the parse is what calls them.
        if (!skip)
            listen(file);
        RTI_ParseCgmFile(file, skip, 0);
    }
    RTI_Term();
    NC_ClearMessages();
}

} // namespace rti_fuzz
