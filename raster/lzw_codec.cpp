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
    int32_t *codes;    // encoder: code per hash slot; decoder: prefix per entry (owned)
    uint8_t *suffix;   // decoder: last symbol per entry (owned)
    uint16_t *length;  // decoder: string length per entry (owned)
    int32_t *hash;     // encoder: (symbol << 12) + prefix per slot, -1 empty (owned)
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
    std::free(c->suffix);
    std::free(c->length);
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
        c->codes = static_cast<int32_t *>(std::calloc(TABLE, sizeof(int32_t)));
        c->suffix = static_cast<uint8_t *>(std::calloc(TABLE, 1));
        c->length = static_cast<uint16_t *>(std::calloc(TABLE, sizeof(uint16_t)));
        c->stack = static_cast<uint8_t *>(std::calloc(TABLE, 1));
        ok = c->codes && c->suffix && c->length && c->stack;
        if (ok) {
            for (int i = 0; i < c->clear; i++) {
                c->suffix[i] = uint8_t(i);
                c->length[i] = 1;
            }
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
    uint8_t *out = output, *out_end = output + room;
    while (c->depth > 0 && out < out_end)
        *out++ = c->stack[--c->depth];

    const bool little = lsb(c);
    const int clear = c->clear, eoi = clear + 1;
    size_t pos = 0;
    int k = c->bit_offset;
    while (out < out_end && !c->ended) {
        // Fetch the next code; stop (keeping the position) when the input ends.
        int w = c->width;
        size_t need = size_t(k + w + 7) >> 3;
        if (size - pos < need)
            break;
        uint32_t b0 = input[pos], b1 = need > 1 ? input[pos + 1] : 0,
                 b2 = need > 2 ? input[pos + 2] : 0;
        int code;
        if (little)
            code = int(((b0 | b1 << 8 | b2 << 16) >> k) & ((1u << w) - 1));
        else
            code = int(((b0 << 16 | b1 << 8 | b2) >> (24 - k - w)) & ((1u << w) - 1));
        pos += size_t(k + w) >> 3;
        k = (k + w) & 7;

        if (code == eoi) {
            c->ended = true;
            break;
        }
        if (code == clear) {
            reset_decoder_table(c);
            c->prev = -1;
            continue;
        }
        if (c->prev < 0) {   // first code of a stream or after CLEAR: a symbol
            if (code >= clear)
                return -1;
            *out++ = uint8_t(code);
            c->prev = code;
            c->pending = code;
            continue;
        }
        if (code > c->next || (code == c->next && c->next >= TABLE))
            return -1;
        int len = code == c->next ? c->length[c->prev] + 1 : c->length[code];
        int first;
        if (out_end - out >= len) {
            // The whole string fits: write it backwards straight into the output.
            uint8_t *p = out + len;
            int cc = code;
            if (code == c->next) {
                *--p = uint8_t(c->pending);
                cc = c->prev;
            }
            while (cc >= clear) {
                *--p = c->suffix[cc];
                cc = c->codes[cc];
            }
            *--p = uint8_t(cc);
            first = cc;
            out += len;
        } else {
            int cc = code;
            if (code == c->next) {
                c->stack[c->depth++] = uint8_t(c->pending);
                cc = c->prev;
            }
            while (cc >= clear) {
                c->stack[c->depth++] = c->suffix[cc];
                cc = c->codes[cc];
            }
            c->stack[c->depth++] = uint8_t(cc);
            first = cc;
            while (c->depth > 0 && out < out_end)
                *out++ = c->stack[--c->depth];
        }
        if (c->next < TABLE) {   // a full table takes no more entries until CLEAR
            c->codes[c->next] = c->prev;
            c->suffix[c->next] = uint8_t(first);
            c->length[c->next] = uint16_t(c->length[c->prev] + 1);
            c->next++;
            if (c->next >= c->growth && c->width < MAX_WIDTH) {
                c->growth += 1 << c->width;
                c->width++;
            }
        }
        c->pending = first;
        c->prev = code;
    }
    c->bit_offset = k;
    if ((c->flags & LZW_WHOLE) && !c->ended && out < out_end)
        return -1;   // the stream ended before its data
    return int(pos);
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
