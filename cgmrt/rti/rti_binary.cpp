// Binary parameter readers (ISO 8632-3): integers, reals, VDC, points,
// colours, strings and raw data, read from the current element's partitions.
// Every byte taken is checked against the partition's remaining count and the
// window; moving past a partition's end reads the next partition header.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "rti_int.h"

bool RTIP_MoreParams(const CgmDispatchRecord *r)
{
    return r->remaining > 0 || r->cont;
}

static int skip_pad(CgmInputContext *c, CgmDispatchRecord *r)
{
    if (!r->pad)
        return 0;
    if (RTIP_EnsureBytes(1, nullptr))
        return 1;
    c->pos++;
    r->pad = 0;
    return 0;
}

int RTIP_NextPartition(CgmDispatchRecord *r)
{
    if (r->remaining)
        return 0;
    if (!r->cont)
        return RTI_FAIL(RTI_E_PAST_ELEMENT);
    CgmInputContext *c = rtip_cur();
    if (skip_pad(c, r))
        return 1;
    uint32_t len, cont, dummy;
    if (RTIP_ReadBinaryHeader(0, &dummy, &len, &cont))
        return 1;
    r->remaining = len;
    r->cont = cont;
    r->pad = (len & 1) && !cont;
    return 0;
}

int RTIP_ReadBytes(CgmDispatchRecord *r, void *dst, size_t count, int reverse)
{
    CgmInputContext *c = rtip_cur();
    uint8_t *d = static_cast<uint8_t *>(dst);
    size_t left = count;
    while (left) {
        if (r->remaining == 0) {
            if (RTIP_NextPartition(r))
                return 1;
            continue;
        }
        size_t take = std::min<size_t>(left, r->remaining);
        if (size_t(c->end - c->pos) < take) {
            // take from what the window holds, then refill for the rest
            take = size_t(c->end - c->pos);
            if (take == 0) {
                if (RTIP_EnsureBytes(1, nullptr))
                    return 1;
                continue;
            }
        }
        memcpy(d, c->pos, take);
        c->pos += take;
        r->remaining -= uint32_t(take);
        d += take;
        left -= take;
    }
    if (reverse)
        std::reverse(static_cast<uint8_t *>(dst), static_cast<uint8_t *>(dst) + count);
    return 0;
}

int RTIP_SkipBytes(CgmDispatchRecord *r, size_t count)
{
    CgmInputContext *c = rtip_cur();
    while (count) {
        if (r->remaining == 0) {
            if (RTIP_NextPartition(r))
                return 1;
            continue;
        }
        if (c->pos >= c->end && RTIP_EnsureBytes(1, nullptr))
            return 1;
        size_t take = std::min<size_t>({count, r->remaining, size_t(c->end - c->pos)});
        c->pos += take;
        r->remaining -= uint32_t(take);
        count -= take;
    }
    return 0;
}

// The precision code (0..7: unsigned 8..32 bits, then signed 8..32 bits) of a kind.
static int kind_code(const CgmInputContext *c, int kind)
{
    switch (kind) {
    case RTI_K_COLOUR:       return int(c->colour_prec);
    case RTI_K_COLOUR_INDEX: return int(c->colour_index_prec);
    case RTI_K_INDEX:        return int(c->index_prec) + 4;
    case RTI_K_ENUM:         return RTI_S16;
    case RTI_K_INTEGER:      return int(c->integer_prec) + 4;
    case RTI_K_VDC_INTEGER:  return int(c->vdc_integer_prec) + 4;
    default:                 return kind;
    }
}

static int read_word(CgmDispatchRecord *r, int kind, uint32_t *raw, int *code_out)
{
    CgmInputContext *c = rtip_cur();
    int code = kind_code(c, kind);
    if (code < 0 || code > 7)
        return RTI_FAIL(RTI_E_INT_PRECISION);
    size_t nb = size_t(code & 3) + 1;
    uint8_t tmp[4];
    const uint8_t *b;
    if (r->remaining >= nb && size_t(c->end - c->pos) >= nb) {
        b = c->pos;
        c->pos += nb;
        r->remaining -= uint32_t(nb);
    } else {
        if (RTIP_ReadBytes(r, tmp, nb, 0))
            return 1;
        b = tmp;
    }
    uint32_t v = 0;
    for (size_t i = 0; i < nb; i++)
        v = v << 8 | b[i];
    *raw = v;
    *code_out = code;
    return 0;
}

int RTIP_ReadInteger(CgmDispatchRecord *r, int kind, int32_t *v)
{
    *v = 0;
    uint32_t raw;
    int code;
    if (read_word(r, kind, &raw, &code))
        return 1;
    if (code >= 4) {
        int bits = ((code & 3) + 1) * 8;
        if (bits < 32 && (raw & (1u << (bits - 1))))
            raw |= ~0u << bits;   // sign-extend from the value's width
    }
    *v = int32_t(raw);
    return 0;
}

int RTIP_ReadUnsigned(CgmDispatchRecord *r, int kind, uint32_t *v)
{
    *v = 0;
    int code;
    return read_word(r, kind, v, &code);
}

static double finite_or_zero(double d)
{
    return std::isfinite(d) ? d : 0.0;
}

int RTIP_ReadReal(CgmDispatchRecord *r, int kind, double *v)
{
    *v = 0.0;
    CgmInputContext *c = rtip_cur();
    int code = kind == RTI_R_REAL ? int(c->real_prec)
             : kind == RTI_R_VDC  ? int(c->vdc_real_prec)
                                  : kind;
    switch (code) {
    case RTI_R_FIXED32: {
        int32_t whole;
        uint32_t frac;
        if (RTIP_ReadInteger(r, RTI_S16, &whole) || RTIP_ReadUnsigned(r, RTI_U16, &frac))
            return 1;
        *v = whole + frac / 65536.0;
        return 0;
    }
    case RTI_R_FIXED64: {
        int32_t whole;
        uint32_t frac;
        if (RTIP_ReadInteger(r, RTI_S32, &whole) || RTIP_ReadUnsigned(r, RTI_U32, &frac))
            return 1;
        *v = whole + frac / 4294967296.0;
        return 0;
    }
    case RTI_R_FLOAT: {
        uint32_t bits;
        if (RTIP_ReadUnsigned(r, RTI_U32, &bits))
            return 1;
        float f;
        memcpy(&f, &bits, sizeof f);
        *v = finite_or_zero(double(f));
        return 0;
    }
    case RTI_R_DOUBLE: {
        uint32_t hi, lo;
        if (RTIP_ReadUnsigned(r, RTI_U32, &hi) || RTIP_ReadUnsigned(r, RTI_U32, &lo))
            return 1;
        uint64_t bits = uint64_t(hi) << 32 | lo;
        double d;
        memcpy(&d, &bits, sizeof d);
        *v = finite_or_zero(d);
        return 0;
    }
    default:
        return RTI_FAIL(RTI_E_REAL_PRECISION);
    }
}

int RTIP_ReadVdc(CgmDispatchRecord *r, uint32_t vdc_type, CgmVdc *v)
{
    v->r = 0.0;
    if (vdc_type == 0)
        return RTIP_ReadInteger(r, RTI_K_VDC_INTEGER, &v->i);
    return RTIP_ReadReal(r, RTI_R_VDC, &v->r);
}

int RTIP_ReadPoint(CgmDispatchRecord *r, CgmPoint *p)
{
    uint32_t t = rtip_cur()->vdc_type;
    return RTIP_ReadVdc(r, t, &p->x) || RTIP_ReadVdc(r, t, &p->y);
}

int RTIP_ReadColour(CgmDispatchRecord *r, uint32_t mode, CgmColour *col)
{
    *col = CgmColour{mode, {0, 0, 0}};
    if (mode == 1)
        return RTIP_ReadUnsigned(r, RTI_K_COLOUR, &col->c[0]) ||
               RTIP_ReadUnsigned(r, RTI_K_COLOUR, &col->c[1]) ||
               RTIP_ReadUnsigned(r, RTI_K_COLOUR, &col->c[2]);
    return RTIP_ReadUnsigned(r, RTI_K_COLOUR_INDEX, &col->c[0]);
}

// One piece of a string appended at *dst (buf while it fits, then an own block).
static int read_piece(CgmDispatchRecord *r, char **own, size_t *have, size_t *room, char **dst,
                      uint32_t len)
{
    if (len > r->remaining && !r->cont)
        return RTI_FAIL(RTI_E_PAST_ELEMENT);
    if (*have + len > UINT32_MAX)
        return RTI_FAIL(RTI_E_CAPACITY);
    if (len > *room - *have) {
        // the pieces so far move to a block that takes this one too; each piece
        // is at most 32767 bytes and must stand in the element
        size_t grown = *have + len;
        char *block = static_cast<char *>(RTIP_Malloc(grown));
        if (!block)
            return 1;
        if (*have)
            memcpy(block, *dst, *have);
        RTIP_Free(*own);
        *own = block;
        *dst = block;
        *room = grown;
    }
    if (RTIP_ReadBytes(r, *dst + *have, len, 0))
        return 1;
    *have += len;
    return 0;
}

int RTIP_ReadString(CgmDispatchRecord *r, char *buf, size_t capacity, CgmString *s,
                    char **own)
{
    *own = nullptr;
    *s = CgmString{0, buf};
    if (!RTIP_MoreParams(r))
        return 0;   // no parameter bytes left: an empty string
    uint32_t len;
    if (RTIP_ReadUnsigned(r, RTI_U8, &len))
        return 1;
    uint32_t more = 0;
    if (len == 255) {
        if (RTIP_ReadUnsigned(r, RTI_U16, &len))
            return 1;
        more = len >> 15;   // further pieces follow, each with its own length word
        len &= 0x7FFF;
    }
    char *dst = buf;
    size_t have = 0, room = capacity;
    // crosses partition boundaries as often as the element has them
    for (;;) {
        if (read_piece(r, own, &have, &room, &dst, len)) {
            RTIP_Free(*own);
            *own = nullptr;
            return 1;
        }
        if (!more)
            break;
        uint32_t w;
        if (RTIP_ReadUnsigned(r, RTI_U16, &w)) {
            RTIP_Free(*own);
            *own = nullptr;
            return 1;
        }
        more = w >> 15;
        len = w & 0x7FFF;
    }
    *s = CgmString{uint32_t(have), dst};
    return 0;
}

int RTIP_MeasureData(CgmDispatchRecord *r, uint64_t *bytes)
{
    *bytes = 0;
    RtiSavedPosition saved;
    CgmDispatchRecord walk = *r;
    if (RTIP_SavePosition(&saved))
        return 1;
    uint64_t total = 0;
    CgmInputContext *c = rtip_cur();
    for (;;) {
        total += walk.remaining;
        // skip the partition's bytes in the window and stream
        uint64_t n = uint64_t(walk.remaining) + walk.pad;
        while (n) {
            if (c->pos >= c->end && RTIP_EnsureBytes(1, nullptr))
                return 1;
            size_t take = size_t(std::min<uint64_t>(n, uint64_t(c->end - c->pos)));
            c->pos += take;
            n -= take;
        }
        if (!walk.cont)
            break;
        uint32_t len, cont, dummy;
        if (RTIP_ReadBinaryHeader(0, &dummy, &len, &cont))
            return 1;
        walk.remaining = len;
        walk.cont = cont;
        walk.pad = (len & 1) && !cont;
    }
    if (RTIP_RestorePosition(&saved))
        return 1;
    *bytes = total;
    return 0;
}

int RTIP_CopyData(CgmDispatchRecord *r, uint8_t *dst, uint64_t bytes)
{
    return RTIP_ReadBytes(r, dst, size_t(bytes), 0);
}
