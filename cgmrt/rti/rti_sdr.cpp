// Structured data records (the parameters of APPLICATION STRUCTURE ATTRIBUTE
// and the method parameters of tiles): a sequence of members, each a data type,
// a count and that many values, written either wrapped in one string parameter
// or inline as the element's own parameters. Members are read into
// CgmDataMember records whose values are laid out in the scratch buffer; a
// wrapped record is read by making its string the input window for a while.
#include <cstring>

#include "rti_int.h"

namespace {

// Deeper nesting fails with RTI_E_CAPACITY, so nested member types read from the file cannot
// recurse without bound.
constexpr int MAX_DEPTH = 8;   // nested records

// Value kind of each data type 1..22; -1 invalid.
const int8_t kind_of_type[23] = {
    -1, CGM_VALUES_MEMBERS, CGM_VALUES_UINT, CGM_VALUES_COLOUR, CGM_VALUES_INT,
    CGM_VALUES_INT, CGM_VALUES_INT, -1, CGM_VALUES_INT, CGM_VALUES_INT, CGM_VALUES_INT,
    CGM_VALUES_INT, CGM_VALUES_REAL, CGM_VALUES_STRING, CGM_VALUES_STRING, CGM_VALUES_INT,
    CGM_VALUES_VDC, CGM_VALUES_UINT, CGM_VALUES_UINT, CGM_VALUES_UINT, CGM_VALUES_UINT,
    CGM_VALUES_UINT, CGM_VALUES_UINT};

// Binary integer kind of each integer data type.
const int8_t int_kind_of_type[23] = {
    -1, -1, RTI_K_COLOUR_INDEX, -1, RTI_K_INTEGER, RTI_K_ENUM, RTI_K_INTEGER, -1, RTI_S8,
    RTI_S16, RTI_S32, RTI_K_INDEX, -1, -1, -1, RTI_K_INTEGER, -1, RTI_K_COLOUR, RTI_U8,
    RTI_U32, RTI_U16, RTI_U16, RTI_U16};

size_t value_size(uint32_t kind)
{
    // Bytes per value in a member's array. Any kind not listed takes the VDC size.
    switch (kind) {
    case CGM_VALUES_MEMBERS: return sizeof(CgmDataMember);
    case CGM_VALUES_INT:
    case CGM_VALUES_UINT:    return 4;
    case CGM_VALUES_COLOUR:  return sizeof(CgmRgb);
    case CGM_VALUES_REAL:    return 8;
    case CGM_VALUES_STRING:  return sizeof(CgmString);
    default:                 return sizeof(CgmVdc);
    }
}

// Everything switch_window changes, so restore_window can bring back the element's window and
// reader state exactly.
struct SavedWindow {
    uint8_t *base, *pos, *end;
    uint64_t unread, window_offset;
    uint32_t several;
    size_t   capacity;
    uint32_t remaining, cont, pad;
    bool     first;
};

// Makes text[0..len) the whole input window (one window, nothing in the stream).
void switch_window(RtiParams *p, uint8_t *text, size_t len, SavedWindow *s)
{
    CgmInputContext *c = p->c;
    // The clear-text position is committed first, so the saved pos includes what was already read.
    if (p->text)
        RTIP_TextCommit(c, &p->t);
    *s = SavedWindow{c->base, c->pos, c->end, c->unread, c->window_offset, c->several,
                     c->capacity, p->r->remaining, p->r->cont, p->r->pad, p->first};
    c->base = c->pos = text;
    c->end = text + len;
    c->unread = 0;
    c->several = 0;
    c->capacity = len;
    // remaining is set to the string's length, so the binary reader treats the string as the whole
    // parameter data.
    p->r->remaining = uint32_t(len);
    p->r->cont = 0;
    p->r->pad = 0;
    // The first member token inside the string needs no separator.
    p->first = true;
    if (p->text)
        p->t = RTIP_TextAt(c);
}

void restore_window(RtiParams *p, const SavedWindow *s)
{
    CgmInputContext *c = p->c;
    c->base = s->base;
    c->pos = s->pos;
    c->end = s->end;
    c->unread = s->unread;
    c->window_offset = s->window_offset;
    c->several = s->several;
    c->capacity = s->capacity;
    p->r->remaining = s->remaining;
    p->r->cont = s->cont;
    p->r->pad = s->pad;
    p->first = s->first;
    // The text cursor is rebuilt from the restored context, at the position committed before the
    // switch.
    if (p->text)
        p->t = RTIP_TextAt(c);
}

// Clear text: the separator before a member's token (none at a record's start).
int text_sep(RtiParams *p)
{
    // At a record's start, leading white space is skipped and no separator is required. Failures
    // here use RTI_E_RECORD_SYNTAX, not RTI_E_SYNTAX.
    if (p->first) {
        p->first = false;
        RTIP_SkipWhiteSpace(&p->t);
        return 0;
    }
    return RTIP_ReadSeparator(&p->t) ? 0 : RTI_FAIL(RTI_E_RECORD_SYNTAX);
}

int text_int(RtiParams *p, int32_t *v)
{
    if (text_sep(p))
        return 1;
    return RTIP_ReadIntegerToken(&p->t, v) ? 0 : RTI_FAIL(RTI_E_RECORD_SYNTAX);
}

int member_int(RtiParams *p, int kind, int32_t *v)
{
    if (p->text)
        return text_int(p, v);
    // Same split as RTIP_ParamInt, except that negative kinds go to the signed reader. In clear
    // text the record's separator rules apply.
    if (kind == RTI_K_COLOUR || kind == RTI_K_COLOUR_INDEX || (kind >= 0 && kind <= RTI_U32)) {
        uint32_t u;
        int rc = RTIP_ReadUnsigned(p->r, kind, &u);
        *v = int32_t(u);
        return rc;
    }
    return RTIP_ReadInteger(p->r, kind, v);
}

// A string value or a wrapped record's text, into the arena; extra bytes are
// reserved after it (an appended character).
int member_string(RtiParams *p, RtiArena *a, CgmString *s, size_t extra, bool record_text)
{
    *s = CgmString{0, reinterpret_cast<const char *>(a->next)};
    // s points at the arena's next byte with length 0, so a failure leaves an empty string. The
    // room for the extra bytes is checked before anything is read.
    if (a->room < extra)
        return RTI_FAIL(RTI_E_CAPACITY);
    if (!p->text) {
        char *own = nullptr;
        if (RTIP_ReadString(p->r, reinterpret_cast<char *>(a->next), a->room - extra, s, &own))
            return 1;
        // A string the binary reader put in its own block is freed and reported as a capacity
        // failure, because member values must lie in the arena.
        if (own) {
            RTIP_Free(own);
            return RTI_FAIL(RTI_E_CAPACITY);
        }
    } else {
        // A wrapped record's text follows earlier element parameters, so it needs a plain
        // separator and fails as RTI_E_SYNTAX. A string member follows the record rules instead.
        int code = record_text ? RTI_E_SYNTAX : RTI_E_RECORD_SYNTAX;
        if (record_text ? !RTIP_ReadSeparator(&p->t) : text_sep(p) != 0)
            return RTI_FAIL(code);
        // first is cleared here because the wrapped-text path does not go through text_sep.
        p->first = false;
        if (!RTIP_ReadQuotedString(&p->t, reinterpret_cast<char *>(a->next), a->room - extra, s))
            return RTI_FAIL(code);
    }
    // The extra bytes are reserved with the string, so the byte the caller appends stays inside
    // reserved space.
    RTIP_ArenaTake(a, s->length + extra);
    return 0;
}

// Fills m->values[0..count) according to m->kind. Nested members are either read inline by
// recursion or each from its own wrapped string.
int read_values(RtiParams *p, int wrapped, CgmDataMember *m, RtiArena *a, int depth)
{
    CgmInputContext *c = p->c;
    for (uint32_t i = 0; i < m->count; i++) {
        switch (m->kind) {
        case CGM_VALUES_INT:
        case CGM_VALUES_UINT: {
            int32_t v;
            if (member_int(p, int_kind_of_type[m->type], &v))
                return 1;
            static_cast<int32_t *>(m->values)[i] = v;
            break;
        }
        case CGM_VALUES_COLOUR: {
            CgmColour col;
            if (p->text) {
                int32_t v[3];
                if (text_sep(p))
                    return 1;
                if (!RTIP_ReadThreeIntegers(&p->t, v))
                    return RTI_FAIL(RTI_E_RECORD_SYNTAX);
                col = CgmColour{1, {uint32_t(v[0]), uint32_t(v[1]), uint32_t(v[2])}};
            } else if (RTIP_ReadColour(p->r, 1, &col)) {
                return 1;
            }
            // Only the three components are kept; the colour's mode field is dropped.
            static_cast<CgmRgb *>(m->values)[i] = CgmRgb{col.c[0], col.c[1], col.c[2]};
            break;
        }
        case CGM_VALUES_REAL: {
            double v;
            if (p->text) {
                if (text_sep(p))
                    return 1;
                if (!RTIP_ReadRealToken(&p->t, &v))
                    return RTI_FAIL(RTI_E_RECORD_SYNTAX);
            } else if (RTIP_ReadReal(p->r, RTI_R_REAL, &v)) {
                return 1;
            }
            static_cast<double *>(m->values)[i] = v;
            break;
        }
        case CGM_VALUES_STRING:
            if (member_string(p, a, &static_cast<CgmString *>(m->values)[i], 0, false))
                return 1;
            break;
        case CGM_VALUES_VDC: {
            CgmVdc v;
            if (p->text) {
                if (text_sep(p))
                    return 1;
                if (!RTIP_ReadVdcToken(&p->t, c->vdc_type, &v))
                    return RTI_FAIL(RTI_E_RECORD_SYNTAX);
            } else if (RTIP_ReadVdc(p->r, c->vdc_type, &v)) {
                return 1;
            }
            static_cast<CgmVdc *>(m->values)[i] = v;
            break;
        }
        default: {   // nested members
            CgmDataMember *nested = &static_cast<CgmDataMember *>(m->values)[i];
            if (!wrapped) {
                if (RTIP_ReadDataMember(p, 0, nested, a, depth + 1))
                    return 1;
                break;
            }
            // a string holding one member (clear text: with a blank appended)
            CgmString s;
            // The extra byte reserved in clear text keeps the appended blank inside the arena.
            if (member_string(p, a, &s, p->text ? 1 : 0, false))
                return 1;
            uint8_t *text = reinterpret_cast<uint8_t *>(const_cast<char *>(s.text));
            size_t len = s.length;
            if (p->text)
                text[len++] = ' ';
            SavedWindow saved;
            // The string is the input while the nested member is read as wrapped. The window is
            // restored before rc is checked, so the element's window is back even on failure.
            switch_window(p, text, len, &saved);
            int rc = RTIP_ReadDataMember(p, 1, nested, a, depth + 1);
            restore_window(p, &saved);
            if (rc)
                return 1;
            break;
        }
        }
    }
    return 0;
}

} // namespace

// Reads a type as an index and a count as an integer, checks the type against the table, reserves
// count values in the arena and reads them. *m is zeroed first. A count of 0 gives kind INT with
// no values, and a negative count fails.
int RTIP_ReadDataMember(RtiParams *p, int wrapped, CgmDataMember *m, RtiArena *a, int depth)
{
    *m = CgmDataMember{};
    if (depth > MAX_DEPTH)
        return RTI_FAIL(RTI_E_CAPACITY);
    int32_t type, count;
    if (member_int(p, RTI_K_INDEX, &type))
        return 1;
    if (type < 1 || type > 22 || kind_of_type[type] < 0)
        return RTI_FAIL(RTI_E_RECORD_TYPE);
    if (member_int(p, RTI_K_INTEGER, &count))
        return 1;
    if (count < 0)
        return RTI_FAIL(p->text ? RTI_E_RECORD_SYNTAX : RTI_E_CAPACITY);
    m->type = uint32_t(type);
    if (count == 0) {
        m->kind = CGM_VALUES_INT;
        return 0;
    }
    m->count = uint32_t(count);
    m->kind = uint32_t(kind_of_type[type]);
    size_t size = value_size(m->kind);
    // the count comes from the file: it must fit the room before anything is reserved
    if (uint64_t(m->count) > a->room / size)
        return RTI_FAIL(RTI_E_CAPACITY);
    // ArenaTake rounds up to 8, so this can still fail after the division check. For example,
    // three 4-byte values need 12 bytes, which round to 16, and a room of 12 passes the check but
    // not this take.
    m->values = RTIP_ArenaTake(a, m->count * size);
    if (!m->values)
        return RTI_FAIL(RTI_E_CAPACITY);
    return read_values(p, wrapped, m, a, depth);
}

// Returns 1 for a wrapped record and 0 for inline. Style 0 becomes 2. Style 1 is resolved at the
// first record into 2 or 3 and stored, so later records in the file are read the same way.
int RTIP_DataRecordStyle(RtiParams *p)
{
    CgmInputContext *c = p->c;
    if (c->record_style == 0)
        c->record_style = 2;
    if (p->text) {
        // a quoted string is a wrapped record, anything else inline
        RtiText probe = p->t;
        // The separator is read on a copy and its result ignored; this is only a peek at the first
        // character.
        RTIP_ReadSeparator(&probe);
        int ch = probe.pos < probe.len ? probe.s[probe.pos] : -1;
        bool wrapped = ch == '"' || ch == '\'';
        if (c->record_style == 1)
            c->record_style = wrapped ? 2 : 3;
        return wrapped ? 1 : 0;
    }
    // When index_prec is 1 or 3 and a byte can be loaded, a nonzero first byte means wrapped and a
    // zero byte inline; otherwise the record is taken as wrapped.
    if (c->record_style == 1) {
        bool wrapped = true;
        if ((c->index_prec == 1 || c->index_prec == 3) && p->r->remaining > 0 &&
            RTIP_EnsureBytes(1, nullptr) == 0)
            wrapped = c->pos[0] != 0;
        c->record_style = wrapped ? 2 : 3;
    }
    return c->record_style == 2 ? 1 : 0;
}

static int read_members(RtiParams *p, int wrapped, CgmDataMember *members, uint32_t most,
                        uint32_t *count, RtiArena *a)
{
    // With room for one member, at most one is read, and only if parameters remain.
    if (most == 1) {
        if (p->text ? RTIP_ParamMore(p) : RTIP_MoreParams(p->r)) {
            if (RTIP_ReadDataMember(p, wrapped, &members[0], a, 0))
                return 1;
            *count = 1;
        }
        return 0;
    }
    while (*count < most) {
        if (p->text) {
            // Inline clear text makes sure at least RTI_ITEM_AHEAD bytes are buffered before each
            // member. Wrapped text is already wholly in its window.
            if (!wrapped && RTIP_TextEnsure(p->c, &p->t, RTI_ITEM_AHEAD))
                return 1;
            if (!RTIP_ParamMore(p))
                break;
        } else if (!RTIP_MoreParams(p->r)) {
            break;
        }
        if (RTIP_ReadDataMember(p, wrapped, &members[*count], a, 0))
            return 1;
        (*count)++;
    }
    return 0;
}

// appended is the character to add after a wrapped clear-text record, or negative to use the
// character after the string. An empty wrapped string gives zero members.
int RTIP_ReadDataRecord(RtiParams *p, CgmDataMember *members, uint32_t most, uint32_t *count,
                        RtiArena *a, int appended)
{
    *count = 0;
    // The first member is cleared so a caller sees a zeroed entry when none is read.
    members[0] = CgmDataMember{};
    int wrapped = RTIP_DataRecordStyle(p);
    if (!wrapped) {
        p->first = false;   // the record follows earlier parameters: a separator comes first
        return read_members(p, 0, members, most, count, a);
    }
    CgmString s;
    if (member_string(p, a, &s, p->text ? 1 : 0, true))
        return 1;
    if (s.length == 0)
        return 0;
    uint8_t *text = reinterpret_cast<uint8_t *>(const_cast<char *>(s.text));
    size_t len = s.length;
    if (p->text) {
        // an end for the member reader: the terminator, or the character after the string
        int ch = appended >= 0 ? appended : p->t.pos < p->t.len ? p->t.s[p->t.pos] : ' ';
        text[len++] = uint8_t(ch);
    }
    SavedWindow saved;
    switch_window(p, text, len, &saved);
    int rc = read_members(p, 1, members, most, count, a);
    restore_window(p, &saved);
    return rc;
}

// Reads the name string, then the record, both into scratch. The name's own block, if any, is
// freed on every path after the read. In clear text, leftover members beyond CGM_APS_MEMBERS are
// skipped up to the terminator, while fewer members followed by stray text fail.
int RTIP_DecodeApsAttribute(CgmDispatchRecord *r)
{
    RtiParams p;
    RTIP_ParamsBegin(&p, r);
    RtiArena a{rti_state.scratch, RTI_SCRATCH_SIZE};
    CgmString name;
    char *own = nullptr;
    if (RTIP_ParamString(&p, &a, &name, &own))
        return 1;
    if (own)   // the name has its own block: the values take the whole buffer
        a = RtiArena{rti_state.scratch, RTI_SCRATCH_SIZE};
    CgmDataMember members[CGM_APS_MEMBERS];
    uint32_t count = 0;
    int rc = RTIP_ReadDataRecord(&p, members, CGM_APS_MEMBERS, &count, &a, ';');
    if (!rc && p.text && !RTIP_ReadTerminator(&p.t)) {
        // members beyond the most are passed over up to the terminator
        if (count < CGM_APS_MEMBERS) {
            rc = RTI_FAIL(RTI_E_SYNTAX);
        } else {
            // The position is committed first so the skip starts after the last member read, then
            // the cursor is rebuilt from the context.
            RTIP_TextCommit(p.c, &p.t);
            rc = RTIP_SkipTextElement(p.c);
            p.t = RTIP_TextAt(p.c);
        }
    }
    if (rc) {
        RTIP_Free(own);
        return 1;
    }
    CgmApsAttributeArgs args{name.length, name.text, count, members};
    rc = RTIP_Finish(&p, RTIP_Deliver(&p, static_cast<const CgmApsAttributeArgs *>(&args)));
    // own is freed only after delivery, because name.text may point into it.
    RTIP_Free(own);
    return rc;
}
