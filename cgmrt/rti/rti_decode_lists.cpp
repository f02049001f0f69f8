// Element decoders with lists and data blocks: point lists, polygon sets,
// colour tables, name lists, cell arrays, pattern tables, tiles, and the
// binary METAFILE DEFAULTS REPLACEMENT that re-dispatches the elements it holds.
// Lists are built in the scratch buffer; point lists and polygon sets that
// outgrow it move to the reader's list block, so they are bounded only by the
// items the element holds. A data block that does not fit gets its own block,
// sized by bytes actually in the file.
#include <algorithm>
#include <cstring>

#include "nc_status.h"
#include "rti_enum_rows.h"
#include "rti_int.h"

namespace {

constexpr uint32_t MAX_ITEMS     = UINT32_MAX - 1;   // point lists, polygon sets
constexpr uint32_t MAX_COLOURS   = 43689;
constexpr uint32_t MAX_ASF       = 255;
constexpr uint32_t MAX_CHARSETS  = 255;
constexpr uint32_t MAX_NAMES     = 512;
constexpr uint32_t MAX_ELEMENTS  = 131071;

RtiArena scratch_arena()
{
    return RtiArena{rti_state.scratch, RTI_SCRATCH_SIZE};
}

// Clear text: room for the next list item in the window.
int item_ahead(RtiParams *p)
{
    return p->text ? RTIP_TextEnsure(p->c, &p->t, RTI_ITEM_AHEAD) : 0;
}

// Whether a list has a further item: makes room first in clear text.
int more_items(RtiParams *p, bool *more)
{
    if (item_ahead(p))
        return 1;
    *more = RTIP_ParamMore(p);
    return 0;
}

int list_full(const RtiParams *p)
{
    (void)p;
    return RTI_FAIL(RTI_E_CAPACITY);
}

// Whether a list has a further item that fits: a list already holding cap
// items fails.
int next_item(RtiParams *p, uint32_t count, uint32_t cap, bool *more)
{
    if (more_items(p, more))
        return 1;
    if (*more && count >= cap)
        return list_full(p);
    return 0;
}

// A list whose items start in the scratch buffer and move to the reader's list
// block when they outgrow it.
template <class T>
struct GrowList {
    T       *items = reinterpret_cast<T *>(rti_state.scratch);
    size_t   room = RTI_SCRATCH_SIZE / sizeof(T);   // items that fit
    uint32_t count = 0;

    // Room for at least one more item; 1 when memory ran out or the count is at its bound.
    int reserve(const RtiParams *p)
    {
        if (count >= MAX_ITEMS)
            return list_full(p);
        if (count < room)
            return 0;
        size_t bytes;
        void *moved = RTIP_GrowList(items, size_t(count) * sizeof(T), &bytes);
        if (!moved)
            return 1;
        items = static_cast<T *>(moved);
        room = bytes / sizeof(T);
        return 0;
    }
    // Bytes of the scratch buffer after the list (none once the list moved out of it).
    RtiArena rest() const
    {
        if (reinterpret_cast<uint8_t *>(items) != rti_state.scratch)
            return scratch_arena();
        size_t used = size_t(count) * sizeof(T);
        return RtiArena{rti_state.scratch + used, RTI_SCRATCH_SIZE - used};
    }
};

// Points to the element's end, or to most points.
int read_points(RtiParams *p, GrowList<CgmPoint> *l, uint32_t most = MAX_ITEMS)
{
    while (l->count < most) {
        bool more;
        if (more_items(p, &more))
            return 1;
        if (!more)
            return 0;
        if (l->reserve(p))
            return 1;
        // as many points as can be read in one pass: binary, those that lie
        // whole in the partition and the window; clear text, plainly written ones
        size_t want = std::min<size_t>(l->room, most) - l->count, got = 0;
        if (!p->text)
            got = RTIP_ReadPointRun(p->r, l->items + l->count, want);
        else if (!p->first && p->c->vdc_type == 0)
            got = RTIP_ReadIntegerPointRun(&p->t, l->items + l->count, want);
        l->count += uint32_t(got);
        if (got)
            continue;
        if (RTIP_ParamPoint(p, &l->items[l->count]))
            return 1;
        l->count++;
    }
    return 0;
}

// A leading index (symbol number, continuity), then points to the element's end.
int read_index_points(RtiParams *p, int32_t *index, GrowList<CgmPoint> *l)
{
    return RTIP_ParamInt(p, RTI_K_INDEX, index) || read_points(p, l) || RTIP_ParamEnd(p);
}

// A string that must lie in the arena: one longer than the scratch buffer fails.
int read_name(RtiParams *p, RtiArena *a, CgmString *s)
{
    char *own = nullptr;
    if (RTIP_ParamString(p, a, s, &own))
        return 1;
    if (own) {
        RTIP_Free(own);
        return RTI_FAIL(RTI_E_CAPACITY);
    }
    return 0;
}

// Bits per cell value from the precision parameter (0: the file's precision).
uint32_t cell_bits(const RtiParams *p, int32_t prec, uint32_t code)
{
    if (p->text) {
        if (prec == 0)
            return code == 0 ? 8 : code == 1 ? 16 : 32;
        return prec <= 255 ? 8 : prec <= 65535 ? 16 : 32;
    }
    if (prec == 0)
        return (code + 1) * 8;
    return uint32_t(prec);
}

// Room for bytes in the arena, or else an own block in *own; null when there is no memory.
uint8_t *take_block(RtiArena *a, size_t bytes, uint8_t **own)
{
    auto *dst = static_cast<uint8_t *>(RTIP_ArenaTake(a, bytes));
    if (!dst)
        dst = *own = static_cast<uint8_t *>(RTIP_Malloc(bytes));
    return dst;
}

// Binary: the element's remaining bytes copied into the arena or an own block.
int copy_data(RtiParams *p, RtiArena *a, const uint8_t **data, uint32_t *size, uint8_t **own)
{
    *own = nullptr;
    uint64_t bytes;
    if (RTIP_MeasureData(p->r, &bytes))
        return 1;
    if (bytes > UINT32_MAX)
        return RTI_FAIL(RTI_E_CAPACITY);
    uint8_t *dst = take_block(a, size_t(bytes), own);
    if (!dst)
        return 1;
    if (RTIP_CopyData(p->r, dst, bytes)) {
        RTIP_Free(*own);
        *own = nullptr;
        return 1;
    }
    *data = dst;
    *size = uint32_t(bytes);
    return 0;
}

// Delivers a record with a data block (the callback is asked whether it keeps
// it), ends the element and frees the block when it is an own one.
template <class T>
int deliver_data(RtiParams *p, const T *args, uint8_t *own)
{
    uint32_t keep = 0;
    int rc = RTIP_Finish(p, RTIP_Deliver(p, args, &keep));
    RTIP_Free(own);
    return rc;
}

// Clear text: bytes that the rest of the data can still hold (a value takes at
// least one character), to bound value counts taken from the file.
uint64_t text_left(const RtiParams *p)
{
    return uint64_t(p->t.len - p->t.pos) + p->c->unread;
}

// Clear text: count values stored in width bytes each into dst, optionally a
// zero byte after each row of row_values whose byte count is odd.
int read_text_values(RtiParams *p, uint8_t *dst, uint64_t count, uint32_t width, bool lsb,
                     uint64_t row_values, bool pad_rows)
{
    uint64_t k = 0;
    for (uint64_t i = 0; i < count; i++) {
        if (item_ahead(p))
            return 1;
        int32_t v;
        if (RTIP_ParamInt(p, RTI_K_INTEGER, &v))
            return 1;
        uint32_t u = uint32_t(v);
        for (uint32_t b = 0; b < width; b++) {
            uint32_t shift = lsb ? 8 * b : 8 * (width - 1 - b);
            dst[k++] = uint8_t(u >> shift);
        }
        if (pad_rows && row_values && (i + 1) % row_values == 0 && (row_values * width) % 2)
            dst[k++] = 0;
    }
    return 0;
}

} // namespace

int RTIP_DecodePointList(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmPointList l{};
    GrowList<CgmPoint> pts;
    uint32_t e = r->element;
    l.incremental = e == CGM_INCRLINE || e == CGM_INCRDISJTLINE || e == CGM_INCRMARKER ||
                    e == CGM_INCRPOLYGON;
    if (read_points(&p, &pts) || RTIP_ParamEnd(&p))
        return 1;
    l.count = pts.count;
    l.points = pts.items;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmPointList *>(&l)));
}

int RTIP_DecodeSymbol(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmSymbolArgs s{};
    GrowList<CgmPoint> pts;
    s.incremental = r->element == CGM_INCRSYMBOL;
    if (read_index_points(&p, &s.symbol, &pts))
        return 1;
    s.count = pts.count;
    s.points = pts.items;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmSymbolArgs *>(&s)));
}

int RTIP_DecodePolyBezier(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmPolyBezierArgs b{};
    GrowList<CgmPoint> pts;
    if (read_index_points(&p, &b.continuity, &pts))
        return 1;
    b.count = pts.count;
    b.points = pts.items;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmPolyBezierArgs *>(&b)));
}

int RTIP_DecodePolygonSet(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmPolygonSetArgs s{};
    GrowList<CgmPolygonVertex> v;
    s.incremental = r->element == CGM_INCRPOLYGONSET;
    for (;;) {
        bool more;
        if (more_items(&p, &more))
            return 1;
        if (!more)
            break;
        if (v.reserve(&p))
            return 1;
        CgmPolygonVertex &x = v.items[v.count];
        if (RTIP_ParamPoint(&p, &x.point) ||
            RTIP_ParamEnum(&p, kw_edge, int(sizeof kw_edge), &x.edge))
            return 1;
        v.count++;
    }
    if (RTIP_ParamEnd(&p))
        return 1;
    s.count = v.count;
    s.vertices = v.items;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmPolygonSetArgs *>(&s)));
}

int RTIP_DecodeGdp(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmGdpArgs g{};
    GrowList<CgmPoint> pts;
    char *own = nullptr;
    if (RTIP_ParamInt(&p, RTI_K_INTEGER, &g.id))
        return 1;
    if (!p.text) {
        // the stated count is read point by point, never reserved ahead
        int32_t n;
        if (RTIP_ParamInt(&p, RTI_K_INTEGER, &n))
            return 1;
        if (n < 0)
            return RTI_FAIL(RTI_E_CAPACITY);
        if (read_points(&p, &pts, uint32_t(n)))
            return 1;
        if (pts.count < uint32_t(n))
            return RTI_FAIL(RTI_E_PAST_ELEMENT);
    } else {
        // points until the data record's quoted string
        for (;;) {
            if (item_ahead(&p))
                return 1;
            RtiText probe = p.t;
            RTIP_ReadSeparator(&probe);
            int ch = probe.pos < probe.len ? probe.s[probe.pos] : -1;
            if (ch == '"' || ch == '\'' || ch == ';' || ch == '/' || ch < 0)
                break;
            if (pts.reserve(&p) || RTIP_ParamPoint(&p, &pts.items[pts.count]))
                return 1;
            pts.count++;
        }
    }
    g.count = pts.count;
    RtiArena a = pts.rest();
    g.data = CgmString{0, reinterpret_cast<const char *>(a.next)};
    if (RTIP_ParamMore(&p) && RTIP_ParamString(&p, &a, &g.data, &own))
        return 1;
    if (RTIP_ParamEnd(&p)) {
        RTIP_Free(own);
        return 1;
    }
    g.points = pts.items;
    int rc = RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmGdpArgs *>(&g)));
    RTIP_Free(own);
    return rc;
}

int RTIP_DecodeColourTable(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmColourTableArgs t{};
    auto *rgb = reinterpret_cast<CgmRgb *>(rti_state.scratch);
    int32_t start;
    if (RTIP_ParamInt(&p, RTI_K_COLOUR_INDEX, &start))
        return 1;
    t.start = uint32_t(start);
    for (;;) {
        bool more;
        if (next_item(&p, t.count, MAX_COLOURS, &more))
            return 1;
        if (!more)
            break;
        int saved = NcLastError;
        CgmColour c;
        if (RTIP_ParamColour(&p, 1, &c)) {
            if (t.count == 0)
                return 1;
            // the entries read so far are delivered; the rest of the element is passed over
            NcLastError = saved;
            if (p.text) {
                RTIP_TextCommit(p.c, &p.t);
                if (RTIP_SkipTextElement(p.c))
                    return 1;
                p.t = RTIP_TextAt(p.c);
                p.t.pos = 0;
            }
            t.entries = rgb;
            int d = RTIP_Deliver(&p, static_cast<const CgmColourTableArgs *>(&t));
            return RTIP_Finish(&p, d);
        }
        rgb[t.count++] = CgmRgb{c.c[0], c.c[1], c.c[2]};
    }
    if (RTIP_ParamEnd(&p))
        return 1;
    t.entries = rgb;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmColourTableArgs *>(&t)));
}

int RTIP_DecodeAsf(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    auto *types = reinterpret_cast<int32_t *>(rti_state.scratch);
    int32_t *values = types + MAX_ASF;
    CgmAsfArgs a{0, types, values};
    for (;;) {
        bool more;
        if (next_item(&p, a.count, MAX_ASF, &more))
            return 1;
        if (!more)
            break;
        if (p.text) {
            if (RTIP_ParamSep(&p))
                return 1;
            if (!RTIP_ReadAsfPair(&p.t, &types[a.count], &values[a.count]))
                return RTI_FAIL(RTI_E_SYNTAX);
        } else if (RTIP_ParamInt(&p, RTI_K_ENUM, &types[a.count]) ||
                   RTIP_ParamEnum(&p, kw_indiv, 2, &values[a.count])) {
            return 1;
        }
        a.count++;
    }
    if (RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmAsfArgs *>(&a)));
}

int RTIP_DecodeCharSetList(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    RtiArena a = scratch_arena();
    auto *types = static_cast<int32_t *>(RTIP_ArenaTake(&a, MAX_CHARSETS * sizeof(int32_t)));
    auto *names = static_cast<CgmString *>(RTIP_ArenaTake(&a, MAX_CHARSETS * sizeof(CgmString)));
    CgmCharSetListArgs l{0, types, names};
    for (;;) {
        bool more;
        if (next_item(&p, l.count, MAX_CHARSETS, &more))
            return 1;
        if (!more)
            break;
        if (p.text) {
            if (RTIP_ParamSep(&p))
                return 1;
            if (!RTIP_ReadCharSetEntry(&p.t, &types[l.count], reinterpret_cast<char *>(a.next),
                                       a.room, &names[l.count]))
                return RTI_FAIL(RTI_E_SYNTAX);
            RTIP_ArenaTake(&a, names[l.count].length);
        } else if (RTIP_ParamEnum(&p, kw_charset, int(sizeof kw_charset), &types[l.count]) ||
                   read_name(&p, &a, &names[l.count])) {
            return 1;
        }
        l.count++;
    }
    if (RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmCharSetListArgs *>(&l)));
}

int RTIP_DecodeStringList(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    RtiArena a = scratch_arena();
    auto *names = static_cast<CgmString *>(RTIP_ArenaTake(&a, MAX_NAMES * sizeof(CgmString)));
    CgmStringListArgs l{0, names};
    for (;;) {
        bool more;
        if (next_item(&p, l.count, MAX_NAMES, &more))
            return 1;
        if (!more)
            break;
        if (read_name(&p, &a, &names[l.count]))
            return 1;
        l.count++;
    }
    if (RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmStringListArgs *>(&l)));
}

static uint32_t element_from_code(int32_t cls, int32_t id)
{
    if (cls == -1) {
        const CgmKeywordRow *rows;
        const CgmEnumRow *enums;
        RTI_GetKeywordTables(&rows, &enums);
        for (uint32_t i = 0; i < CGM_ELEMENT_COUNT; i++)
            if (rows[i].cls == -1 && rows[i].id == id)
                return i;
        return CGM_UNKNOWN;
    }
    return RTIP_LookupBinary(cls, id);
}

int RTIP_DecodeElementList(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    auto *list = reinterpret_cast<uint32_t *>(rti_state.scratch);
    CgmElementListArgs l{0, list};
    if (!p.text) {
        int32_t n;
        if (RTIP_ParamInt(&p, RTI_K_INTEGER, &n))
            return 1;
        if (n < 0 || uint32_t(n) > MAX_ELEMENTS)
            return RTI_FAIL(RTI_E_CAPACITY);
        for (int32_t i = 0; i < n; i++) {
            int32_t cls, id;
            if (RTIP_ParamInt(&p, RTI_K_INDEX, &cls) || RTIP_ParamInt(&p, RTI_K_INDEX, &id))
                return 1;
            list[l.count++] = element_from_code(cls, id);
        }
    } else {
        // one string of keywords separated by white space; the list follows it
        RtiArena a = scratch_arena();
        CgmString s;
        char *own = nullptr;
        if (RTIP_ParamString(&p, &a, &s, &own))
            return 1;
        list = reinterpret_cast<uint32_t *>(a.next);
        l.elements = list;
        size_t cap = a.room / sizeof(uint32_t);
        RtiText t{s.text, 0, s.length, 0};
        char word[RTI_TOKEN_SIZE];
        size_t n;
        for (;;) {
            RTIP_SkipWhiteSpace(&t);
            if (t.pos >= t.len)
                break;
            if (!RTIP_ReadWord(&t, word, &n)) {
                t.pos++;   // a character that is no part of a keyword
                continue;
            }
            if (l.count >= MAX_ELEMENTS || l.count >= cap)
                return RTI_FAIL(RTI_E_CAPACITY);
            list[l.count++] = n < RTI_TOKEN_SIZE ? RTIP_LookupKeyword(word, n) : CGM_UNKNOWN;
        }
    }
    if (RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmElementListArgs *>(&l)));
}

int RTIP_DecodePatternTable(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmPatternTableArgs t{};
    int32_t prec;
    t.mode = p.c->colour_mode;
    if (RTIP_ParamInt(&p, RTI_K_INDEX, &t.index) || RTIP_ParamInt(&p, RTI_K_INTEGER, &t.nx) ||
        RTIP_ParamInt(&p, RTI_K_INTEGER, &t.ny) || RTIP_ParamInt(&p, RTI_K_INTEGER, &prec))
        return 1;
    t.bits = cell_bits(&p, prec, p.c->colour_prec);
    RtiArena a = scratch_arena();
    uint8_t *own = nullptr;
    if (!p.text) {
        if (copy_data(&p, &a, &t.data, &t.size, &own))
            return 1;
    } else {
        uint64_t comps = t.mode == 1 ? 3 : 1;
        if (t.nx < 0 || t.ny < 0)
            return RTI_FAIL(RTI_E_SYNTAX);
        uint64_t count = uint64_t(t.nx) * uint64_t(t.ny) * comps;
        uint32_t width = t.bits / 8;
        if (count > text_left(&p) || count * width > UINT32_MAX)
            return RTI_FAIL(RTI_E_SYNTAX);
        size_t bytes = size_t(count * width);
        uint8_t *dst = take_block(&a, bytes, &own);
        if (!dst)
            return 1;
        if (read_text_values(&p, dst, count, width, true, 0, false) || RTIP_ParamEnd(&p)) {
            RTIP_Free(own);
            return 1;
        }
        t.data = dst;
        t.size = uint32_t(bytes);
    }
    int rc = RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmPatternTableArgs *>(&t)));
    RTIP_Free(own);
    return rc;
}

int RTIP_DecodeCellArray(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmCellArrayArgs ca{};
    int32_t prec;
    ca.mode = p.c->colour_mode;
    ca.integer_prec = p.c->integer_prec;
    if (RTIP_ParamPoint(&p, &ca.p) || RTIP_ParamPoint(&p, &ca.q) || RTIP_ParamPoint(&p, &ca.r) ||
        RTIP_ParamInt(&p, RTI_K_INTEGER, &ca.nx) || RTIP_ParamInt(&p, RTI_K_INTEGER, &ca.ny) ||
        RTIP_ParamInt(&p, RTI_K_INTEGER, &prec))
        return 1;
    ca.bits = cell_bits(&p, prec, ca.mode == 1 ? p.c->colour_prec : p.c->colour_index_prec);
    int64_t comps = ca.mode == 1 ? 3 : 1;
    RtiArena a = scratch_arena();
    uint8_t *own = nullptr;
    if (!p.text) {
        if (RTIP_ParamInt(&p, RTI_K_ENUM, &ca.rep) || copy_data(&p, &a, &ca.data, &ca.size, &own))
            return 1;
        ca.layout = 1;
        // an empty row count has no per-row remainder to look at
        // (counts from the file: their product can pass 64 bits, so in doubles)
        if (ca.ny != 0) {
            double cells = double(ca.nx) * double(ca.ny) * double(comps);
            ca.layout = (double(ca.size) - cells) / double(ca.ny) > 1.0 ? 3 : 1;
        }
    } else {
        if (ca.nx < 0 || ca.ny < 0)
            return RTI_FAIL(RTI_E_SYNTAX);
        uint64_t row = uint64_t(ca.nx) * uint64_t(comps);
        uint64_t count = row * uint64_t(ca.ny);
        uint32_t width = ca.bits / 8;
        uint64_t row_bytes = row * width + (width == 1 ? (row & 1) : 0);
        if (count > text_left(&p) || row_bytes * uint64_t(ca.ny) > UINT32_MAX)
            return RTI_FAIL(RTI_E_SYNTAX);
        size_t bytes = size_t(row_bytes * uint64_t(ca.ny));
        uint8_t *dst = take_block(&a, bytes, &own);
        if (!dst)
            return 1;
        if (read_text_values(&p, dst, count, width, false, row, width == 1) ||
            RTIP_ParamEnd(&p)) {
            RTIP_Free(own);
            return 1;
        }
        ca.rep = 1;
        ca.data = dst;
        ca.size = uint32_t(bytes);
        ca.layout = width == 4 ? 3 : 1;
    }
    return deliver_data(&p, &ca, own);
}

int RTIP_DecodeBeginTileArray(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmBeginTileArrayArgs b{};
    b.mode = p.c->colour_mode;
    if (RTIP_ParamPoint(&p, &b.position) ||
        RTIP_ParamEnum(&p, kw_cellpath, int(sizeof kw_cellpath), &b.cell_path) ||
        RTIP_ParamEnum(&p, kw_lineprog, int(sizeof kw_lineprog), &b.line_progression) ||
        RTIP_ParamInt(&p, RTI_K_INTEGER, &b.tiles_path) ||
        RTIP_ParamInt(&p, RTI_K_INTEGER, &b.tiles_line) ||
        RTIP_ParamInt(&p, RTI_K_INTEGER, &b.cells_path) ||
        RTIP_ParamInt(&p, RTI_K_INTEGER, &b.cells_line) ||
        RTIP_ParamReal(&p, RTI_R_REAL, &b.cell_size_path) ||
        RTIP_ParamReal(&p, RTI_R_REAL, &b.cell_size_line) ||
        RTIP_ParamInt(&p, RTI_K_INTEGER, &b.offset_path) ||
        RTIP_ParamInt(&p, RTI_K_INTEGER, &b.offset_line) ||
        RTIP_ParamInt(&p, RTI_K_INTEGER, &b.ncells_path) ||
        RTIP_ParamInt(&p, RTI_K_INTEGER, &b.ncells_line) || RTIP_ParamEnd(&p))
        return 1;
    return RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmBeginTileArrayArgs *>(&b)));
}

// Clear text: the hexadecimal digits of a bit stream up to the terminator
// (left for the caller), separators and comments between them, read across
// window refills. With dst, two digits fill each byte, the first the high half.
static int hex_stream(RtiParams *p, uint8_t *dst, uint64_t bytes, uint64_t *digits)
{
    *digits = 0;
    uint64_t n = 0;
    for (;;) {
        if (RTIP_TextEnsure(p->c, &p->t, RTI_ITEM_AHEAD))
            return 1;
        RtiText &t = p->t;
        while (t.pos < t.len) {
            int ch = static_cast<unsigned char>(t.s[t.pos]);
            if (ch == ';' || ch == '/') {
                *digits = n;
                return 0;
            }
            if (ch == ',' || RTIP_IsWhiteSpace(ch)) {
                t.pos++;
                continue;
            }
            if (ch == '%') {
                if (RTIP_SkipComment(&t))
                    continue;
                // a comment running past the window: refill, or fail when none comes
                size_t before = t.len - t.pos;
                if (RTIP_TextEnsure(p->c, &p->t, RTI_WINDOW_SIZE))
                    return 1;
                if (p->t.len <= before)
                    return RTI_FAIL(RTI_E_SYNTAX);
                continue;
            }
            int h = ch <= '9' ? ch - '0' : (ch | 0x20) - 'a' + 10;
            if (!RTIP_IsHexDigit(ch))
                return RTI_FAIL(RTI_E_SYNTAX);
            if (dst && n / 2 < bytes) {
                if (n % 2 == 0)
                    dst[n / 2] = uint8_t(h << 4);
                else
                    dst[n / 2] |= uint8_t(h);
            }
            n++;
            t.pos++;
        }
        if (p->c->unread == 0)
            return RTI_FAIL(RTI_E_SYNTAX);   // the data ends before the terminator
    }
}

// The method parameters and the bit stream shared by TILE and BITONAL TILE.
static int read_tile_body(RtiParams *p, RtiArena *a, CgmDataMember *method,
                          const CgmDataMember **method_out, const uint8_t **data,
                          uint32_t *size, uint8_t **own)
{
    uint32_t count = 0;
    *own = nullptr;
    *method_out = nullptr;
    if (RTIP_ReadDataRecord(p, method, 1, &count, a, -1))
        return 1;
    if (count)
        *method_out = method;
    if (!p->text)
        return copy_data(p, a, data, size, own);
    // counted first over as many windows as the digits take, then read again
    RTIP_TextCommit(p->c, &p->t);
    p->t = RTIP_TextAt(p->c);
    RtiSavedPosition saved;
    uint64_t digits;
    if (RTIP_SavePosition(&saved) || hex_stream(p, nullptr, 0, &digits) ||
        RTIP_RestorePosition(&saved))
        return 1;
    p->t = RTIP_TextAt(p->c);
    uint64_t bytes = (digits + 1) / 2;
    if (bytes > UINT32_MAX)
        return RTI_FAIL(RTI_E_CAPACITY);
    uint8_t *dst = take_block(a, size_t(bytes), own);
    if (!dst)
        return 1;
    if (hex_stream(p, dst, bytes, &digits) || RTIP_ParamEnd(p)) {
        RTIP_Free(*own);
        *own = nullptr;
        return 1;
    }
    *data = dst;
    *size = uint32_t(bytes);
    return 0;
}

int RTIP_DecodeTile(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmTileArgs t{};
    t.mode = p.c->colour_mode;
    CgmDataMember method{};
    RtiArena a = scratch_arena();
    uint8_t *own = nullptr;
    if (RTIP_ParamInt(&p, RTI_K_INDEX, &t.compression) ||
        RTIP_ParamInt(&p, RTI_K_INTEGER, &t.row_padding) ||
        RTIP_ParamInt(&p, RTI_K_INTEGER, &t.cell_bits) ||
        read_tile_body(&p, &a, &method, &t.method, &t.data, &t.size, &own))
        return 1;
    return deliver_data(&p, &t, own);
}

int RTIP_DecodeBitonalTile(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    CgmBitonalTileArgs t{};
    t.mode = p.c->colour_mode;
    CgmDataMember method{};
    RtiArena a = scratch_arena();
    uint8_t *own = nullptr;
    if (RTIP_ParamInt(&p, RTI_K_INDEX, &t.compression) ||
        RTIP_ParamInt(&p, RTI_K_INTEGER, &t.row_padding) ||
        RTIP_ParamColour(&p, t.mode, &t.background) ||
        RTIP_ParamColour(&p, t.mode, &t.foreground) ||
        read_tile_body(&p, &a, &method, &t.method, &t.data, &t.size, &own))
        return 1;
    return deliver_data(&p, &t, own);
}

int RTIP_DecodeMetafileDefaults(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    if (p.text) {
        // the default elements follow as ordinary elements up to ENDMFDEFAULTS
        if (RTIP_ParamEnd(&p))
            return 1;
        return RTIP_Finish(&p, RTIP_Deliver(&p));
    }
    CgmInputContext *c = p.c;
    int d = RTIP_Deliver(&p);
    if (d < 0)
        return 1;
    bool stopped = d > 0;
    while (RTIP_MoreParams(r)) {
        if (r->remaining == 0) {
            if (RTIP_NextPartition(r))
                return 1;
            continue;
        }
        // an inner header lies wholly in the current partition
        if (r->remaining < 2 || RTIP_EnsureBytes(2, nullptr))
            return r->remaining < 2 ? RTI_FAIL(RTI_E_PAST_ELEMENT) : 1;
        if ((c->pos[1] & 31) == 31 && r->remaining < 4)
            return RTI_FAIL(RTI_E_PAST_ELEMENT);
        uint64_t before = c->window_offset + uint64_t(c->pos - c->base);
        CgmDispatchRecord inner{};
        uint32_t len, cont;
        if (RTIP_ReadBinaryHeader(1, &inner.element, &len, &cont))
            return 1;
        inner.remaining = len;
        inner.cont = cont;
        inner.pad = (len & 1) && !cont;
        uint64_t header = c->window_offset + uint64_t(c->pos - c->base) - before;
        if (!cont && header + len + (len & 1) > r->remaining)
            return RTI_FAIL(RTI_E_PAST_ELEMENT);
        int rc;
        if (inner.element == CGM_BEGMFDEFAULTS)
            rc = RTIP_SkipElement(&inner);   // no nesting
        else
            rc = RTIP_DispatchElement(inner.element, r->user, &inner);
        if (rc) {
            if (RTI_GetLastError() != RTI_E_STOPPED)
                return 1;
            stopped = true;
        }
        if (inner.element == CGM_ENDMF) {
            // as in the file: the metafile ends here, the defaults stay open
            r->element = CGM_ENDMF;
            return stopped ? RTI_FAIL(RTI_E_STOPPED) : 0;
        }
        uint64_t used = c->window_offset + uint64_t(c->pos - c->base) - before;
        if (used > r->remaining)
            return RTI_FAIL(RTI_E_PAST_ELEMENT);
        r->remaining -= uint32_t(used);
    }
    if (RTIP_FinishBinary(r))
        return 1;
    RTIP_KeepPictureDefaults(c);
    r->element = CGM_ENDMFDEFAULTS;
    d = RTIP_Deliver(&p);
    r->element = CGM_BEGMFDEFAULTS;
    if (d < 0)
        return 1;
    if (stopped || d > 0) {
        RTI_FAIL(RTI_E_STOPPED);
        return 1;
    }
    return 0;
}
