// LZW coder with codes of 9 to 12 bits: TIFF convention (most significant bit
// first, the width grows one code early) or GIF convention (least significant
// bit first, the width grows at the power of two). A stream may be cut over
// several calls: the context keeps the position, the current string and, in the
// decoder, the symbols that did not fit.
#include <cstdlib>
#include <cstring>

#include "codec.h"

namespace {

enum { HASH_SLOTS = 5003, TABLE = 4096, MAX_WIDTH = 12 };

} // namespace

// A decoder's string: its prefix code, its last and first symbols, its length,
// and where it last stood whole in the output (counted over all calls).
struct Entry {
    uint64_t at;
    uint16_t prefix;
    uint16_t length;
    uint8_t suffix;
    uint8_t first;
};

namespace {

struct LzwContext {
    int flags;
    int code_size;     // bits per symbol, 2..8
    int clear;         // 1 << code_size; EOI is clear + 1
    int width;         // current code width; 0 in an encoder before its stream starts
    int bit_offset;    // bits used of the current byte
    int prev;          // encoder: code of the string so far; decoder: previous code or -1
    int next;          // next table entry
    int pending;       // encoder: carried partial byte; decoder: first symbol of the last string
    int depth;         // decoder: symbols waiting on the stack
    int growth;        // encoder: 1 GIF style; decoder: next code at which the width grows
    bool ended;        // decoder: EOI read (whole-stream mode starts afresh each call)
    uint64_t total;    // decoder: symbols written by all calls
    uint64_t prev_at;  // decoder: where the previous code's string starts in that count
    int32_t *codes;    // encoder: code per hash slot (owned)
    int32_t *hash;     // encoder: (symbol << 12) + prefix per slot, -1 empty (owned)
    struct Entry *table;   // decoder: the string of each code (owned)
    uint8_t *stack;    // decoder: symbols of a string being unwound, reversed (owned)
};

LzwContext *lzw_contexts[3];

bool lsb(const LzwContext *c) { return c->flags & LZW_LSB_FIRST; }

void reset_hash(LzwContext *c)
{
    for (int i = 0; i < HASH_SLOTS; i++)
        c->hash[i] = -1;
}

void reset_decoder_table(LzwContext *c)
{
    c->width = c->code_size + 1;
    c->next = c->clear + 2;
    c->growth = lsb(c) ? 1 << c->width : (1 << c->width) - 1;
}

void reset_decoder(LzwContext *c)
{
    c->bit_offset = 0;
    c->depth = 0;
    c->prev = -1;
    c->ended = false;
    reset_decoder_table(c);
}

LzwContext *context(int handle)
{
    return handle >= 0 && handle < 3 ? lzw_contexts[handle] : nullptr;
}

void free_context(LzwContext *c)
{
    std::free(c->codes);
    std::free(c->table);
    std::free(c->hash);
    std::free(c->stack);
    std::free(c);
}

// Writes code at the bit offset of *out; whole bytes advance *out, the partial
// byte stays at **out.
void put_code(LzwContext *c, uint8_t *&out, unsigned code)
{
    int k = c->bit_offset, total = k + c->width;
    uint32_t v;
    if (lsb(c)) {
        v = (out[0] & ((1u << k) - 1)) | (code << k);
        for (; total >= 8; total -= 8, v >>= 8)
            *out++ = uint8_t(v);
        if (total)
            out[0] = uint8_t(v & ((1u << total) - 1));
    } else {
        v = (uint32_t(out[0] >> (8 - k)) << c->width) | code;
        for (; total >= 8; total -= 8)
            *out++ = uint8_t(v >> (total - 8));
        if (total)
            out[0] = uint8_t(v << (8 - total));
    }
    c->bit_offset = total;
}

void grow_encoder(LzwContext *c)
{
    if (c->next == (1 << c->width) + c->growth && c->width < MAX_WIDTH)
        c->width++;
}

} // namespace

int LZW_Open(int flags, int code_size, int max_width)
{
    if (max_width != MAX_WIDTH || code_size > 8 || flags < 0 || flags > 7)
        return -1;
    int h = 0;
    while (h < 3 && lzw_contexts[h])
        h++;
    if (h == 3)
        return -1;
    auto *c = static_cast<LzwContext *>(std::calloc(1, sizeof(LzwContext)));
    if (!c)
        return -1;
    c->flags = flags;
    c->code_size = code_size < 2 ? 2 : code_size;
    c->clear = 1 << c->code_size;
    bool ok;
    if (flags & LZW_ENCODE) {
        c->growth = lsb(c) ? 1 : 0;
        c->codes = static_cast<int32_t *>(std::calloc(HASH_SLOTS, sizeof(int32_t)));
        c->hash = static_cast<int32_t *>(std::calloc(HASH_SLOTS, sizeof(int32_t)));
        ok = c->codes && c->hash;
    } else {
        c->table = static_cast<Entry *>(std::calloc(TABLE, sizeof(Entry)));
        c->stack = static_cast<uint8_t *>(std::calloc(TABLE, 1));
        ok = c->table && c->stack;
        if (ok) {
            for (int i = 0; i < c->clear; i++)
                c->table[i] = Entry{0, 0, 1, uint8_t(i), uint8_t(i)};
            reset_decoder(c);
        }
    }
    if (!ok) {
        free_context(c);
        return -1;
    }
    lzw_contexts[h] = c;
    return h;
}

void LZW_Close(int handle)
{
    LzwContext *c = context(handle);
    if (!c)
        return;
    free_context(c);
    lzw_contexts[handle] = nullptr;
}

int LZW_Encode(int handle, uint8_t *output, const uint8_t *input, int count, int, int final)
{
    LzwContext *c = context(handle);
    if (!c || !(c->flags & LZW_ENCODE) || !output || count < 0 || (count && !input))
        return -1;
    uint8_t *out = output;
    const uint8_t *in = input, *end = input + count;
    const unsigned mask = unsigned(c->clear - 1);
    if ((c->flags & LZW_WHOLE) || c->width == 0) {
        c->pending = 0;
        out[0] = 0;
        c->bit_offset = 0;
        c->width = c->code_size + 1;
        c->next = c->clear + 2;
        reset_hash(c);
        put_code(c, out, unsigned(c->clear));
        c->prev = in < end ? int(*in++ & mask) : -1;
    } else {
        out[0] = uint8_t(c->pending);
    }
    int cur = c->prev;
    const int clear_at = TABLE + c->growth - 2;
    for (; in < end; in++) {
        int sym = int(*in & mask);
        if (cur < 0) {   // a stream whose first call had no symbols
            cur = sym;
            continue;
        }
        int32_t key = (sym << 12) + cur;
        int slot = (sym << 4) ^ cur;
        if (c->hash[slot] == key) {
            cur = c->codes[slot];
            continue;
        }
        if (c->hash[slot] != -1) {
            int step = slot == 0 ? 1 : HASH_SLOTS - slot;
            bool found = false;
            for (;;) {
                slot -= step;
                if (slot < 0)
                    slot += HASH_SLOTS;
                if (c->hash[slot] == key) {
                    found = true;
                    break;
                }
                if (c->hash[slot] == -1)
                    break;
            }
            if (found) {
                cur = c->codes[slot];
                continue;
            }
        }
        put_code(c, out, unsigned(cur));
        c->codes[slot] = c->next++;
        c->hash[slot] = key;
        grow_encoder(c);
        if (c->next >= clear_at) {
            put_code(c, out, unsigned(c->clear));
            c->width = c->code_size + 1;
            c->next = c->clear + 2;
            reset_hash(c);
        }
        cur = sym;
    }
    if ((c->flags & LZW_WHOLE) || final) {
        if (cur >= 0) {
            put_code(c, out, unsigned(cur));
            if (c->next == (1 << c->width) + c->growth - 1 && c->width < MAX_WIDTH)
                c->width++;
        }
        put_code(c, out, unsigned(c->clear + 1));
        int n = int(out - output) + (c->bit_offset ? 1 : 0);
        c->width = 0;   // the next call starts a new stream
        c->pending = 0;
        c->bit_offset = 0;
        return n;
    }
    c->prev = cur;
    c->pending = c->bit_offset ? out[0] : 0;
    return int(out - output);
}

int LZW_Decode(int handle, uint8_t *output, const uint8_t *input, size_t size, int room)
{
    LzwContext *c = context(handle);
    if (!c || (c->flags & LZW_ENCODE) || room < 0 || (room && !output) || (size && !input))
        return -1;
    if (c->flags & LZW_WHOLE)
        reset_decoder(c);
    uint8_t *out = output, *const out_end = output + room;
    const uint64_t base = c->total;   // the count of output[0]
    while (c->depth > 0 && out < out_end)
        *out++ = c->stack[--c->depth];

    // The state lives in locals: stores through the output may alias anything.
    Entry *const table = c->table;
    const bool little = lsb(c);
    const int clear = c->clear, eoi = clear + 1;
    int width = c->width, next = c->next, limit = c->growth, prev = c->prev, first = c->pending;
    uint64_t prev_at = c->prev_at;
    bool ended = c->ended;
    // Bit accumulator: most significant bits first (left-aligned) or least first
    // (right-aligned); avail bits are valid. The first byte's used bits are skipped.
    uint64_t acc = 0;
    int avail = 0;
    size_t pos = 0;
    if (size > 0 && c->bit_offset > 0) {
        acc = little ? uint64_t(input[0]) >> c->bit_offset : uint64_t(uint8_t(input[0] << c->bit_offset)) << 56;
        avail = 8 - c->bit_offset;
        pos = 1;
    }
    int result = 0;
    while (out < out_end && !ended) {
        if (avail < width) {
            while (avail <= 56 && pos < size) {
                acc |= little ? uint64_t(input[pos]) << avail : uint64_t(input[pos]) << (56 - avail);
                avail += 8;
                pos++;
            }
            if (avail < width)
                break;   // the input ends: the position is kept for the next call
        }
        int code;
        if (little) {
            code = int(acc & ((1u << width) - 1));
            acc >>= width;
        } else {
            code = int(acc >> (64 - width));
            acc <<= width;
        }
        avail -= width;

        if (code == eoi) {
            ended = true;
            break;
        }
        if (code == clear) {
            width = c->code_size + 1;
            next = clear + 2;
            limit = little ? 1 << width : (1 << width) - 1;
            prev = -1;
            continue;
        }
        if (prev < 0) {   // first code of a stream or after CLEAR: a symbol
            if (code >= clear) {
                result = -1;
                break;
            }
            prev_at = base + uint64_t(out - output);
            *out++ = uint8_t(code);
            prev = first = code;
            continue;
        }
        if (code > next || (code == next && next >= TABLE)) {
            result = -1;
            break;
        }
        const bool unknown = code == next;   // the string is prev's and its first symbol
        const int from = unknown ? prev : code;
        const int len = table[from].length + (unknown ? 1 : 0);
        const int head = table[from].first;
        // Where the string already stands whole in this call's output, if it does.
        const uint64_t src = unknown ? prev_at : table[code].at;
        const uint64_t here = base + uint64_t(out - output);
        if (out_end - out >= len) {
            if (code < clear) {
                *out = uint8_t(code);
            } else if (src >= base) {
                // Strings are contiguous: the copy's source ends at or before out.
                const uint8_t *q = output + (src - base);
                const int n = unknown ? len - 1 : len;
                if (n > 16)
                    std::memcpy(out, q, size_t(n));
                else
                    for (int i = 0; i < n; i++)
                        out[i] = q[i];
                if (unknown)
                    out[len - 1] = uint8_t(head);
            } else {
                uint8_t *p = out + len;
                if (unknown)
                    *--p = uint8_t(head);
                int cc = from;
                while (cc >= clear) {
                    *--p = table[cc].suffix;
                    cc = table[cc].prefix;
                }
                *--p = uint8_t(cc);
            }
            out += len;
        } else {
            // Not enough room: the string waits reversed on the stack.
            int depth = 0;
            if (unknown)
                c->stack[depth++] = uint8_t(head);
            int cc = from;
            while (cc >= clear) {
                c->stack[depth++] = table[cc].suffix;
                cc = table[cc].prefix;
            }
            c->stack[depth++] = uint8_t(cc);
            while (depth > 0 && out < out_end)
                *out++ = c->stack[--depth];
            c->depth = depth;
        }
        if (next < TABLE) {   // a full table takes no more entries until CLEAR
            table[next] = Entry{prev_at, uint16_t(prev), uint16_t(table[prev].length + 1), uint8_t(head),
                                table[prev].first};
            next++;
            if (next >= limit && width < MAX_WIDTH) {
                limit += 1 << width;
                width++;
            }
        }
        prev_at = here;
        first = head;
        prev = code;
    }
    if (result < 0)
        return -1;   // the context is not written back
    c->width = width;
    c->next = next;
    c->growth = limit;
    c->prev = prev;
    c->pending = first;
    c->ended = ended;
    c->prev_at = prev_at;
    c->total = base + uint64_t(out - output);
    // Bits consumed from the start of input, the ones used by earlier calls
    // included (with no input read they are all there is).
    size_t bits = pos > 0 ? pos * 8 - size_t(avail) : size_t(c->bit_offset);
    c->bit_offset = int(bits & 7);
    if ((c->flags & LZW_WHOLE) && !ended && out < out_end)
        return -1;   // the stream ended before its data
    return int(bits >> 3);
}

void ReverseBitsInBuffer(uint8_t *buffer, size_t count)
{
    static uint8_t table[256];
    static bool made;
    if (!made) {
        for (int i = 0; i < 256; i++) {
            int r = 0;
            for (int b = 0; b < 8; b++)
                if (i & (1 << b))
                    r |= 0x80 >> b;
            table[i] = uint8_t(r);
        }
        made = true;
    }
    for (size_t i = 0; i < count; i++)
        buffer[i] = table[buffer[i]];
}
