// Binary parameter readers (ISO 8632-3): integers, reals, VDC, points,
// colours, strings and raw data, read from the current element's partitions.
// Every byte taken is checked against the partition's remaining count and the
// window; moving past a partition's end reads the next partition header.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "rti_int.h"

// True while the current partition still holds bytes or a continuation partition follows. When
// remaining is 0 and cont is clear, the element has no parameters left.
bool RTIP_MoreParams(const CgmDispatchRecord *r)
{
    return r->remaining > 0 || r->cont;
}

static int skip_pad(CgmInputContext *c, CgmDispatchRecord *r)
{
    // The pad flag is set only after an odd-length final partition. It says that one byte must be
    // stepped over before the next header.
    if (!r->pad)
        return 0;
    // The pad byte may lie beyond the window, so at least one byte is loaded before pos moves. A
    // failed load returns 1 with the flag still set.
    if (RTIP_EnsureBytes(1, nullptr))
        return 1;
    c->pos++;
    // The flag is cleared so that the pad byte is never skipped twice.
    r->pad = 0;
    return 0;
}

int RTIP_NextPartition(CgmDispatchRecord *r)
{
    // This is a no-op while the current partition still has bytes, so callers may use it as
    // "advance if exhausted".
    if (r->remaining)
        return 0;
    // An exhausted partition without a continuation flag is the end of the element. Reading
    // further is an error.
    if (!r->cont)
        return RTI_FAIL(RTI_E_PAST_ELEMENT);
    CgmInputContext *c = rtip_cur();
    if (skip_pad(c, r))
        return 1;
    uint32_t len, cont, dummy;
    // Only the length and continuation fields of the new header are used; the first output is
    // discarded.
    if (RTIP_ReadBinaryHeader(0, &dummy, &len, &cont))
        return 1;
    r->remaining = len;
    r->cont = cont;
    // Only a final partition of odd length is followed by a pad byte. For example, length 5 with
    // cont 0 sets pad 1, while length 5 with cont 1 sets pad 0.
    r->pad = (len & 1) && !cont;
    return 0;
}

// Copies count parameter bytes to dst, crossing partition headers and window refills as they come.
// With reverse set, the whole copied value is reversed afterwards.
int RTIP_ReadBytes(CgmDispatchRecord *r, void *dst, size_t count, int reverse)
{
    CgmInputContext *c = rtip_cur();
    uint8_t *d = static_cast<uint8_t *>(dst);
    size_t left = count;
    while (left) {
        // An exhausted partition is replaced by the next one. The loop retries because the new
        // partition may itself be empty.
        if (r->remaining == 0) {
            if (RTIP_NextPartition(r))
                return 1;
            continue;
        }
        // Each step is limited by the request, then by the partition, then by the window. Example:
        // left 6, remaining 4, window 3 takes 3 now, then 1 after a refill, then 2 from the next
        // partition.
        size_t take = std::min<size_t>(left, r->remaining);
        if (size_t(c->end - c->pos) < take) {
            // take from what the window holds, then refill for the rest
            take = size_t(c->end - c->pos);
            // The window is empty, so it is refilled and the step retried rather than copying zero
            // bytes.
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
    // Reversal happens after all pieces are gathered, so a value split across partitions is still
    // reversed as one unit.
    if (reverse)
        std::reverse(static_cast<uint8_t *>(dst), static_cast<uint8_t *>(dst) + count);
    return 0;
}

// Advances like RTIP_ReadBytes but copies nothing. An empty window is refilled before the
// three-way minimum is taken, so every step moves at least one byte.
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

// Reads a big-endian unsigned word of 1 to 4 bytes, sized by the low two bits of code. Code 0
// gives 1 byte and 3 gives 4 bytes; codes 4 to 7 repeat those sizes. The bytes 0x01 0x02 give
// 0x0102. Codes outside 0 to 7 fail, and *raw stays 0.
int RTIP_ReadWordSlow(CgmDispatchRecord *r, int code, uint32_t *raw)
{
    *raw = 0;
    if (code < 0 || code > 7)
        return RTI_FAIL(RTI_E_INT_PRECISION);
    size_t nb = size_t(code & 3) + 1;
    uint8_t b[4];
    if (RTIP_ReadBytes(r, b, nb, 0))
        return 1;
    uint32_t v = 0;
    for (size_t i = 0; i < nb; i++)
        v = v << 8 | b[i];
    *raw = v;
    return 0;
}

static double finite_or_zero(double d)
{
    return std::isfinite(d) ? d : 0.0;
}

int RTIP_ReadReal(CgmDispatchRecord *r, int kind, double *v)
{
    *v = 0.0;
    CgmInputContext *c = rtip_cur();
    // kind either names the file's real precision, names the VDC real precision, or is itself a
    // precision code. *v stays 0.0 whenever reading fails.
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
        // The bits are copied, not converted, to read them as an IEEE single. Infinities and NaN
        // then become 0.0.
        memcpy(&f, &bits, sizeof f);
        *v = finite_or_zero(double(f));
        return 0;
    }
    case RTI_R_DOUBLE: {
        uint32_t hi, lo;
        if (RTIP_ReadUnsigned(r, RTI_U32, &hi) || RTIP_ReadUnsigned(r, RTI_U32, &lo))
            return 1;
        // The high word comes first, so the 8 bytes form a big-endian double.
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
    // r is zeroed first, so an integer VDC always carries r equal to 0.0.
    v->r = 0.0;
    if (vdc_type == 0)
        return RTIP_ReadInteger(r, RTI_K_VDC_INTEGER, &v->i);
    return RTIP_ReadReal(r, RTI_R_VDC, &v->r);
}

int RTIP_ReadPoint(CgmDispatchRecord *r, CgmPoint *p)
{
    uint32_t t = rtip_cur()->vdc_type;
    // Both coordinates use the VDC type current at the call. If x fails, y is not read.
    return RTIP_ReadVdc(r, t, &p->x) || RTIP_ReadVdc(r, t, &p->y);
}

namespace {

// Point formats of the fast run: the VDC type with its precision code.
enum PointFormat { PF_I8, PF_I16, PF_I24, PF_I32, PF_FX32, PF_FX64, PF_F32, PF_F64, PF_NONE };

// Indexed by PointFormat and counts two coordinates per point. For example, PF_I24 is 2 × 3 = 6
// bytes and PF_FX64 is 2 × (4 + 4) = 16 bytes.
constexpr size_t point_bytes[] = {2, 4, 6, 8, 8, 16, 8, 16};

PointFormat point_format(const CgmInputContext *c)
{
    // An integer VDC type (0) uses the VDC integer precision; any other type uses the VDC real
    // precision.
    uint32_t code = c->vdc_type == 0 ? c->vdc_integer_prec : c->vdc_real_prec;
    if (code > 3 || c->vdc_type > 1)
        return PF_NONE;
    // The format is the family base plus the code. An integer type with code 2 gives PF_I8 + 2 =
    // PF_I24, and a real type with code 3 gives PF_FX32 + 3 = PF_F64.
    return PointFormat((c->vdc_type == 0 ? PF_I8 : PF_FX32) + code);
}

inline uint32_t be16(const uint8_t *b) { return uint32_t(b[0]) << 8 | b[1]; }
inline uint32_t be32(const uint8_t *b) { return be16(b) << 16 | be16(b + 2); }

inline CgmVdc int_vdc(int32_t v)
{
    // Mirrors RTIP_ReadVdc, which sets r to 0.0 before the integer.
    CgmVdc s;
    s.r = 0.0;
    s.i = v;
    return s;
}

inline CgmVdc real_vdc(double v)
{
    CgmVdc s;
    s.r = v;
    return s;
}

// One coordinate of the format at b, as RTIP_ReadVdc reads it.
template <PointFormat F>
inline CgmVdc coordinate(const uint8_t *b)
{
    if constexpr (F == PF_I8) {
        return int_vdc(int8_t(b[0]));
    } else if constexpr (F == PF_I16) {
        return int_vdc(int16_t(be16(b)));
    } else if constexpr (F == PF_I24) {
        // The three bytes are placed at the top of a 32-bit word, and an arithmetic shift of 8
        // sign-extends them. For example, FF FF FE becomes 0xFFFFFE00, which shifts to -2.
        return int_vdc(int32_t((be16(b) << 16 | uint32_t(b[2]) << 8)) >> 8);
    } else if constexpr (F == PF_I32) {
        return int_vdc(int32_t(be32(b)));
    } else if constexpr (F == PF_FX32) {
        // This is the same arithmetic as the 16.16 fixed path of RTIP_ReadReal.
        return real_vdc(int16_t(be16(b)) + be16(b + 2) / 65536.0);
    } else if constexpr (F == PF_FX64) {
        return real_vdc(int32_t(be32(b)) + be32(b + 4) / 4294967296.0);
    } else if constexpr (F == PF_F32) {
        // an all-ones exponent is an infinity or not a number: 0.0 then
        uint32_t bits = be32(b);
        bits = (bits & 0x7F800000u) == 0x7F800000u ? 0 : bits;
        float f;
        memcpy(&f, &bits, sizeof f);
        return real_vdc(double(f));
    } else {
        uint64_t bits = uint64_t(be32(b)) << 32 | be32(b + 4);
        // An all-ones double exponent is treated the same way and becomes 0.0.
        bits = (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull ? 0 : bits;
        double d;
        memcpy(&d, &bits, sizeof d);
        return real_vdc(d);
    }
}

// The points that lie whole in both the partition and the window, decoded.
template <PointFormat F>
size_t decode_points(CgmInputContext *c, CgmDispatchRecord *r, CgmPoint *out, size_t most)
{
    constexpr size_t size = point_bytes[F], half = size / 2;
    // Only whole points are taken. A point split across the partition end or the window end is
    // left in place. For example, size 4, remaining 10 and window 7 give n = min(most, 2, 1) = 1.
    size_t n = std::min<size_t>({most, r->remaining / size, size_t(c->end - c->pos) / size});
    const uint8_t *b = c->pos;
    for (size_t i = 0; i < n; i++, b += size) {
        out[i].x = coordinate<F>(b);
        out[i].y = coordinate<F>(b + half);
    }
    // pos and remaining advance together, so the record and the window stay in step just as they
    // do in RTIP_ReadBytes.
    c->pos += n * size;
    r->remaining -= uint32_t(n * size);
    return n;
}

} // namespace

// Decodes, without refills or headers, as many points as lie whole in the current partition and
// window. The result may be 0. Formats outside the table also return 0, and the points left over
// must be read one by one, for example with RTIP_ReadPoint.
size_t RTIP_ReadPointRun(CgmDispatchRecord *r, CgmPoint *pts, size_t most)
{
    CgmInputContext *c = rtip_cur();
    switch (point_format(c)) {
    case PF_I8:   return decode_points<PF_I8>(c, r, pts, most);
    case PF_I16:  return decode_points<PF_I16>(c, r, pts, most);
    case PF_I24:  return decode_points<PF_I24>(c, r, pts, most);
    case PF_I32:  return decode_points<PF_I32>(c, r, pts, most);
    case PF_FX32: return decode_points<PF_FX32>(c, r, pts, most);
    case PF_FX64: return decode_points<PF_FX64>(c, r, pts, most);
    case PF_F32:  return decode_points<PF_F32>(c, r, pts, most);
    case PF_F64:  return decode_points<PF_F64>(c, r, pts, most);
    default:      return 0;
    }
}

int RTIP_ReadColour(CgmDispatchRecord *r, uint32_t mode, CgmColour *col)
{
    *col = CgmColour{mode, {0, 0, 0}};
    // Mode 1 reads three direct components. Any other mode reads a single colour index into c[0].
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
    // A piece longer than the partition, with no continuation behind it, fails before anything is
    // allocated.
    if (len > r->remaining && !r->cont)
        return RTI_FAIL(RTI_E_PAST_ELEMENT);
    // The total is kept within what CgmString's 32-bit length can hold.
    if (*have + len > UINT32_MAX)
        return RTI_FAIL(RTI_E_CAPACITY);
    // room minus have is the free space in the current target. For example, capacity 64, have 60
    // and len 10 allocate exactly 70 bytes and copy the 60 already read, so each later piece grows
    // the block again.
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

// Reads a binary string: a one-byte length, or 255 followed by a 16-bit word. The text goes into
// buf while it fits in capacity; otherwise it goes into a block returned through *own for the
// caller to free. The result is a pointer and a length, with no terminator added. On failure *own
// is freed and reset to null.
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
        // For example, word 0x8005 gives more 1 and len 5, while 0x0005 gives a single last piece
        // of 5 bytes.
        more = len >> 15;   // further pieces follow, each with its own length word
        len &= 0x7FFF;
    }
    // A length byte below 255 is a one-piece string; for example, 3 reads three bytes.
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

// Counts the element's remaining data bytes over all continuation partitions without consuming
// them. It walks a copy of the record, skipping bytes and reading each header, then restores the
// saved position. *r is not changed.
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
        // Pad bytes are skipped but not counted. For example, a final partition of 5 bytes adds 5
        // to total but advances 6.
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

// bytes is meant to come from RTIP_MeasureData on the same record, and dst must hold that many
// bytes.
int RTIP_CopyData(CgmDispatchRecord *r, uint8_t *dst, uint64_t bytes)
{
    return RTIP_ReadBytes(r, dst, size_t(bytes), 0);
}
