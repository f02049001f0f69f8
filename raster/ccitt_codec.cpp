// ITU-T fax coder: decodes T.4 (modified Huffman, one- and two-dimensional) and
// T.6 rows, encodes T.6. A row is held as its changing elements: the pixel
// positions where a run ends, runs alternating white and black from white (a
// row that starts black has a first element 0), followed by sentinels at the
// width. Codes are read and written most significant bit first.
#include <cstdlib>
#include <cstring>

#include "codec.h"

namespace {

struct Code {
    uint16_t bits;   // code word, right-aligned
    uint8_t len;
};

// Terminating codes (runs 0..63), then make-up codes 64..1728 (27).
const Code white_codes[64 + 27] = {
    {0x35, 8}, {0x7, 6},   {0x7, 4},   {0x8, 4},   {0xB, 4},   {0xC, 4},   {0xE, 4},   {0xF, 4},
    {0x13, 5}, {0x14, 5},  {0x7, 5},   {0x8, 5},   {0x8, 6},   {0x3, 6},   {0x34, 6},  {0x35, 6},
    {0x2A, 6}, {0x2B, 6},  {0x27, 7},  {0xC, 7},   {0x8, 7},   {0x17, 7},  {0x3, 7},   {0x4, 7},
    {0x28, 7}, {0x2B, 7},  {0x13, 7},  {0x24, 7},  {0x18, 7},  {0x2, 8},   {0x3, 8},   {0x1A, 8},
    {0x1B, 8}, {0x12, 8},  {0x13, 8},  {0x14, 8},  {0x15, 8},  {0x16, 8},  {0x17, 8},  {0x28, 8},
    {0x29, 8}, {0x2A, 8},  {0x2B, 8},  {0x2C, 8},  {0x2D, 8},  {0x4, 8},   {0x5, 8},   {0xA, 8},
    {0xB, 8},  {0x52, 8},  {0x53, 8},  {0x54, 8},  {0x55, 8},  {0x24, 8},  {0x25, 8},  {0x58, 8},
    {0x59, 8}, {0x5A, 8},  {0x5B, 8},  {0x4A, 8},  {0x4B, 8},  {0x32, 8},  {0x33, 8},  {0x34, 8},
    {0x1B, 5}, {0x12, 5},  {0x17, 6},  {0x37, 7},  {0x36, 8},  {0x37, 8},  {0x64, 8},  {0x65, 8},
    {0x68, 8}, {0x67, 8},  {0xCC, 9},  {0xCD, 9},  {0xD2, 9},  {0xD3, 9},  {0xD4, 9},  {0xD5, 9},
    {0xD6, 9}, {0xD7, 9},  {0xD8, 9},  {0xD9, 9},  {0xDA, 9},  {0xDB, 9},  {0x98, 9},  {0x99, 9},
    {0x9A, 9}, {0x18, 6},  {0x9B, 9},
};
const Code black_codes[64 + 27] = {
    {0x37, 10}, {0x2, 3},   {0x3, 2},   {0x2, 2},   {0x3, 3},   {0x3, 4},   {0x2, 4},   {0x3, 5},
    {0x5, 6},   {0x4, 6},   {0x4, 7},   {0x5, 7},   {0x7, 7},   {0x4, 8},   {0x7, 8},   {0x18, 9},
    {0x17, 10}, {0x18, 10}, {0x8, 10},  {0x67, 11}, {0x68, 11}, {0x6C, 11}, {0x37, 11}, {0x28, 11},
    {0x17, 11}, {0x18, 11}, {0xCA, 12}, {0xCB, 12}, {0xCC, 12}, {0xCD, 12}, {0x68, 12}, {0x69, 12},
    {0x6A, 12}, {0x6B, 12}, {0xD2, 12}, {0xD3, 12}, {0xD4, 12}, {0xD5, 12}, {0xD6, 12}, {0xD7, 12},
    {0x6C, 12}, {0x6D, 12}, {0xDA, 12}, {0xDB, 12}, {0x54, 12}, {0x55, 12}, {0x56, 12}, {0x57, 12},
    {0x64, 12}, {0x65, 12}, {0x52, 12}, {0x53, 12}, {0x24, 12}, {0x37, 12}, {0x38, 12}, {0x27, 12},
    {0x28, 12}, {0x58, 12}, {0x59, 12}, {0x2B, 12}, {0x2C, 12}, {0x5A, 12}, {0x66, 12}, {0x67, 12},
    {0xF, 10},  {0xC8, 12}, {0xC9, 12}, {0x5B, 12}, {0x33, 12}, {0x34, 12}, {0x35, 12}, {0x6C, 13},
    {0x6D, 13}, {0x4A, 13}, {0x4B, 13}, {0x4C, 13}, {0x4D, 13}, {0x72, 13}, {0x73, 13}, {0x74, 13},
    {0x75, 13}, {0x76, 13}, {0x77, 13}, {0x52, 13}, {0x53, 13}, {0x54, 13}, {0x55, 13}, {0x5A, 13},
    {0x5B, 13}, {0x64, 13}, {0x65, 13},
};
// Make-up codes 1792..2560 shared by both colours.
const Code extended_codes[13] = {
    {0x8, 11},  {0xC, 11},  {0xD, 11},  {0x12, 12}, {0x13, 12}, {0x14, 12}, {0x15, 12},
    {0x16, 12}, {0x17, 12}, {0x1C, 12}, {0x1D, 12}, {0x1E, 12}, {0x1F, 12},
};

// Two-dimensional mode codes: pass, horizontal, V0, VR1..VR3, VL1..VL3.
enum { MODE_PASS, MODE_HORIZONTAL, MODE_V0 };
// Indexed by mode number: entry 2 is V0, entries 3..5 shift right by 1..3 and entries 6..8 shift
// left by 1..3, which matches mode_offset below.
const Code mode_codes[9] = {
    {0x1, 4}, {0x1, 3}, {0x1, 1}, {0x3, 3}, {0x3, 6}, {0x3, 7}, {0x2, 3}, {0x2, 6}, {0x2, 7},
};
const int mode_offset[9] = {0, 0, 0, 1, 2, 3, -1, -2, -3};
const Code eol_code = {0x1, 12};

// Decoding tables indexed by the next 13 (runs) or 7 (modes) bits: value and length.
// Run values: 0..63 terminating, >= 64 make-up length; length 0 marks no valid code.
enum { RUN_BITS = 13, MODE_BITS = 7 };
// value is a run length or a mode index; len is the code length to consume, and 0 marks a bit
// pattern no code starts with.
struct Entry {
    int16_t value;
    uint8_t len;
};
struct Tables {
    bool made;
    Entry white[1 << RUN_BITS], black[1 << RUN_BITS];
    Entry mode[1 << MODE_BITS];
};
// Zero-initialised at load, so every slot that make_tables does not fill keeps len 0 and reads as
// invalid.
Tables tables;

// Stores the entry at every index whose top c.len bits equal the code, so one peek of `bits` bits
// finds it whatever bits follow. Example: V0 {0x1, 1} in the 7-bit mode table has shift 6 and
// fills indices 64..127.
void fill(Entry *table, int bits, const Code &c, int value)
{
    int shift = bits - c.len;
    for (int i = 0; i < (1 << shift); i++)
        table[(c.bits << shift) | i] = Entry{int16_t(value), c.len};
}

// Runs once; later calls return early because of tables.made.
void make_tables()
{
    if (tables.made)
        return;
    for (int i = 0; i < 64 + 27; i++) {
        // Terminating codes keep their index as the run; make-up index i stands for (i - 63) * 64,
        // so index 64 gives 64 and index 90 gives 1728.
        int run = i < 64 ? i : (i - 63) * 64;
        fill(tables.white, RUN_BITS, white_codes[i], run);
        fill(tables.black, RUN_BITS, black_codes[i], run);
    }
    for (int i = 0; i < 13; i++) {
        // Shared make-up codes continue the sequence at 1792 in steps of 64, so index 12 gives
        // 2560.
        fill(tables.white, RUN_BITS, extended_codes[i], 1792 + i * 64);
        fill(tables.black, RUN_BITS, extended_codes[i], 1792 + i * 64);
    }
    for (int i = 0; i < 9; i++)
        fill(tables.mode, MODE_BITS, mode_codes[i], i);
    tables.made = true;
}

struct CcittContext {
    int mode;
    int width;
    // Between calls, this is also the bit offset of the next unread or unwritten bit in the byte
    // the caller passes first.
    int bit_position;     // bits used of the current stream byte (0..7)
    uint8_t partial;      // encoder: the incomplete last byte
    bool started;         // encoder: first row coded
    int *reference;       // changing elements of the previous row + sentinels (owned)
    int *coding;          // changing elements being built + sentinels (owned)
    // Set to width + 2 by CCITT_Open; each list has capacity + SENTINELS + 2 slots.
    int capacity;         // elements each list holds before its sentinels
};

CcittContext *ccitt_contexts[3];
enum { SENTINELS = 4 };

// Maps a handle outside 0..2, or a free slot, to null.
CcittContext *context(int handle)
{
    return handle >= 0 && handle < 3 ? ccitt_contexts[handle] : nullptr;
}

// Writes width into the first element and the sentinels, which is the element list of an all-white
// row: a single white run that ends at the width.
void set_white(int *list, int width)
{
    for (int i = 0; i < SENTINELS + 1; i++)
        list[i] = width;
}

// ---- bit reader over [p, p + size) ----

struct Reader {
    const uint8_t *p;
    size_t size;
    size_t bit;   // absolute bit position from p

    // Reads four bytes from the current byte, shifts out the bits already used, then keeps the top
    // n bits. At most 7 bits are shifted out, so 25 valid bits remain.
    uint32_t peek(int n) const   // next n (<= 24) bits, zeros past the end
    {
        size_t i = bit >> 3;
        uint32_t v = 0;
        for (int b = 0; b < 4; b++)
            v = v << 8 | (i + b < size ? p[i + b] : 0);
        return (v << (bit & 7)) >> (32 - n);
    }
    // On failure bit stays where it was.
    bool skip(int n)   // false when that passes the end
    {
        if (bit + size_t(n) > size * 8)
            return false;
        bit += size_t(n);
        return true;
    }
};

// One run of a colour (terminating code after any make-ups); -1 invalid.
int read_run(Reader &r, bool black)
{
    const Entry *t = black ? tables.black : tables.white;
    int total = 0;
    for (;;) {
        Entry e = t[r.peek(RUN_BITS)];
        if (e.len == 0 || !r.skip(e.len))
            return -1;
        // Make-up values add up until a terminating code (value below 64) ends the run. Example:
        // 1792 followed by 8 gives 1800.
        total += e.value;
        if (e.value < 64)
            return total;
        // Bounds runs made of many make-up codes.
        if (total > (1 << 24))
            return -1;
    }
}

// Moves past an EOL (11 or more zero bits, then 1) when one is next.
bool find_eol(Reader &r)
{
    // Counts zero bits from the current position and steps over whole zero bytes when
    // byte-aligned; any number of fill zeros before the 1 is accepted.
    size_t b = r.bit, zeros = 0, end = r.size * 8;
    while (b < end && !(r.p[b >> 3] & (0x80 >> (b & 7)))) {
        if ((b & 7) == 0 && r.p[b >> 3] == 0 && b + 8 <= end) {
            b += 8;
            zeros += 8;
            continue;
        }
        b++;
        zeros++;
    }
    // Too few zeros, or no 1 before the end of the data, leaves r.bit unchanged.
    if (zeros < 11 || b >= end)
        return false;
    r.bit = b + 1;
    return true;
}

bool push(CcittContext *c, int &n, int pos)
{
    if (n >= c->capacity)
        return false;   // zero-length runs piling up: a corrupt row
    c->coding[n++] = pos;
    return true;
}

// Alternates white and black runs from white until the width is reached; returns the element
// count. A zero-length run repeats the previous position, and a row that starts black begins with
// element 0.
int decode_1d(CcittContext *c, Reader &r)
{
    int n = 0, a0 = 0;
    bool black = false;
    while (a0 < c->width) {
        int run = read_run(r, black);
        if (run < 0)
            return -1;
        // Clamps to the width, so a run that overshoots ends the row exactly at the width.
        a0 = a0 + run > c->width ? c->width : a0 + run;
        if (!push(c, n, a0))
            return -1;
        black = !black;
    }
    return n;
}

// The first element of the reference past a0 with the colour's parity; from
// index *bi on (the caller's hint never lies past the answer).
int find_b1(const int *ref, int *bi, int a0, bool start, bool black)
{
    // Steps back one from the hint because the hint may sit on the element just passed.
    int i = *bi > 0 ? *bi - 1 : 0;
    // The width sentinels end the scan because a0 is below the width. At the row start, an element
    // equal to a0 counts, so a reference that starts black yields b1 = 0.
    while (start ? ref[i] < a0 : ref[i] <= a0) {
        i++;
    }
    // Even indices end white runs and odd indices end black runs; the index is moved to the parity
    // that matches the current colour.
    if ((i & 1) != int(black))
        i++;
    *bi = i;
    return ref[i];
}

// Decodes one row against the reference row. a0 is the current position and black is the colour of
// the run that starts there; start is true only for the first mode of the row.
int decode_2d(CcittContext *c, Reader &r)
{
    const int width = c->width;
    const int *ref = c->reference;
    int n = 0, a0 = 0, bi = 0;
    bool black = false, start = true;
    while (a0 < width) {
        Entry e = tables.mode[r.peek(MODE_BITS)];
        if (e.len == 0 || !r.skip(e.len))
            return -1;
        int b1 = find_b1(ref, &bi, a0, start, black);
        // Keeps ref[bi + 1] inside the list's capacity + SENTINELS + 2 slots.
        if (bi >= c->capacity + 2)
            return -1;
        int b2 = ref[bi + 1];
        start = false;
        // Pass mode moves a0 to b2 in the same colour and records nothing, unless b2 reaches the
        // width; then the width is pushed to close the row.
        if (e.value == MODE_PASS) {
            a0 = b2 > width ? width : b2;
            if (a0 >= width && !push(c, n, width))
                return -1;
        } else if (e.value == MODE_HORIZONTAL) {
            // Horizontal mode gives two runs: first in the current colour, then in the other.
            // After the pair the colour is again the current one, so black is not flipped.
            int r1 = read_run(r, black);
            int r2 = r1 < 0 ? -1 : read_run(r, !black);
            if (r2 < 0)
                return -1;
            int a1 = a0 + r1 > width ? width : a0 + r1;
            int a2 = a1 + r2 > width ? width : a1 + r2;
            if (!push(c, n, a1) || !push(c, n, a2))
                return -1;
            a0 = a2;
        } else {
            // Vertical modes place a1 relative to b1 and flip the colour. Example: VL2 with b1 =
            // 10 gives a1 = 8, which is rejected if a0 is 9.
            int a1 = b1 + mode_offset[e.value];
            if (a1 < a0 || a1 < 0)
                return -1;
            if (a1 > width)
                a1 = width;
            if (!push(c, n, a1))
                return -1;
            a0 = a1;
            black = !black;
        }
    }
    return n;
}

// Writes the row's bits from its n changing elements: white 1, black 0.
void render(const int *list, int n, int width, uint8_t *row)
{
    // Starts all black (0) and ORs in only the white runs.
    std::memset(row, 0, size_t(width + 7) / 8);
    int x = 0;
    for (int i = 0; i < n && x < width; i++) {
        int end = list[i] > width ? width : list[i];
        if (!(i & 1) && end > x) {   // white run [x, end)
            int a = x, b = end;
            // The run lies inside one byte. The first mask keeps bits from a on and the second
            // keeps bits through b - 1. Example: a = 2, b = 5 gives 0x3F & 0xF8 = 0x38.
            if ((a >> 3) == ((b - 1) >> 3)) {
                row[a >> 3] |= uint8_t((0xFF >> (a & 7)) & (0xFF00 >> (((b - 1) & 7) + 1)));
            } else {
                row[a >> 3] |= uint8_t(0xFF >> (a & 7));
                int full0 = (a >> 3) + 1, full1 = b >> 3;
                if (full1 > full0)
                    std::memset(row + full0, 0xFF, size_t(full1 - full0));
                // Low byte of 0xFF00 >> (b & 7) sets the top b & 7 bits of the last, partial byte.
                if (b & 7)
                    row[b >> 3] |= uint8_t(0xFF00 >> (b & 7));
            }
        }
        // x never moves back, so an element smaller than its predecessor renders as an empty run.
        x = end > x ? end : x;
    }
}

// ---- encoder ----

struct Writer {
    uint8_t *out;
    int bit;   // bits used of *out

    // Writes len bits most significant first, at most the room left in the current byte per step.
    // The current byte must already hold its earlier bits, and each byte that is started is zeroed
    // first.
    void put(uint32_t bits, int len)
    {
        while (len > 0) {
            int room = 8 - bit, take = len < room ? len : room;
            uint32_t v = (bits >> (len - take)) & ((1u << take) - 1);
            *out = uint8_t(*out | (v << (room - take)));
            bit += take;
            len -= take;
            if (bit == 8) {
                *++out = 0;
                bit = 0;
            }
        }
    }
    void put(const Code &c) { put(c.bits, c.len); }
};

// Writes as many 2560 make-up codes as needed, then at most one more make-up code, then the
// terminating code for the remainder. Example: 5200 gives 2560, then 2640 leaves 80, which is
// written as 64 and then 16.
void put_run(Writer &w, int run, bool black)
{
    const Code *t = black ? black_codes : white_codes;
    while (run > 2560) {
        w.put(extended_codes[12]);
        run -= 2560;
    }
    if (run >= 64) {
        int m = run / 64;   // 1..40
        // m = 1..27 uses the colour's own make-up code (index 64 is 64); m = 28..40 uses the
        // shared codes from 1792.
        w.put(m <= 27 ? t[63 + m] : extended_codes[m - 28]);
        run -= m * 64;
    }
    w.put(t[run]);
}

// Changing elements of a packed row: the end of each run, white first.
int bits_to_changes(const uint8_t *row, int width, int *list)
{
    // A set bit is white. Each element is the position where the current colour stops, and the
    // last element is the width. A row whose first pixel is black begins with element 0.
    int n = 0, x = 0;
    bool white = true;
    while (x < width) {
        // Skip whole bytes of the current colour, then single bits.
        uint8_t whole = white ? 0xFF : 0x00;
        while (x < width) {
            // Whole bytes are taken only when all 8 bits lie inside the width.
            if ((x & 7) == 0 && x + 8 <= width && row[x >> 3] == whole) {
                x += 8;
                continue;
            }
            bool bit = row[x >> 3] & (0x80 >> (x & 7));
            if (bit != white)
                break;
            x++;
        }
        list[n++] = x;
        white = !white;
    }
    return n;
}

} // namespace

// Modes 0..3 and widths 1..65535 are accepted. The first free of the three slots becomes the
// handle, and -1 means none is free. calloc leaves bit_position, partial and started at zero.
int CCITT_Open(int mode, int width)
{
    if (mode < 0 || mode > 3 || width < 1 || width > 65535)
        return -1;
    int h = 0;
    while (h < 3 && ccitt_contexts[h])
        h++;
    if (h == 3)
        return -1;
    make_tables();
    auto *c = static_cast<CcittContext *>(std::calloc(1, sizeof(CcittContext)));
    if (!c)
        return -1;
    c->mode = mode;
    c->width = width;
    c->capacity = width + 2;
    size_t n = size_t(c->capacity + SENTINELS + 2);
    c->reference = static_cast<int *>(std::malloc(n * sizeof(int)));
    c->coding = static_cast<int *>(std::malloc(n * sizeof(int)));
    if (!c->reference || !c->coding) {
        std::free(c->reference);
        std::free(c->coding);
        std::free(c);
        return -1;
    }
    // The first decoded two-dimensional row is coded against an all-white row.
    set_white(c->reference, width);
    ccitt_contexts[h] = c;
    return h;
}

void CCITT_Close(int handle)
{
    CcittContext *c = context(handle);
    if (!c)
        return;
    std::free(c->reference);
    std::free(c->coding);
    std::free(c);
    // Frees the slot, so a later CCITT_Open can hand out this handle again.
    ccitt_contexts[handle] = nullptr;
}

int CCITT_DecodeRows(int handle, int rows, uint8_t *pixels, const uint8_t *stream, size_t size)
{
    CcittContext *c = context(handle);
    if (!c || rows < 0 || (rows && !pixels) || (size && !stream))
        return -1;
    // Resumes at the bit offset carried over from the previous call, counted from the first byte
    // of this stream.
    Reader r{stream, size, size_t(c->bit_position)};
    if (r.bit > size * 8)
        r.bit = size * 8;
    const size_t row_bytes = size_t(c->width + 7) / 8;
    for (int y = 0; y < rows; y++) {
        int n;
        switch (c->mode) {
        case CCITT_MH:
            n = decode_1d(c, r);
            // The next row starts on the next byte boundary.
            r.bit = (r.bit + 7) & ~size_t(7);   // the next row starts on a byte
            break;
        case CCITT_G3_1D:
            // An EOL is optional here; when none is found, the row is decoded from the current
            // bit.
            find_eol(r);
            n = decode_1d(c, r);
            break;
        case CCITT_G3_2D: {
            bool two_d = false;
            if (find_eol(r)) {
                if (r.bit >= size * 8)
                    return -1;
                // The tag bit after an EOL selects the coding: 1 for one-dimensional, 0 for
                // two-dimensional. A row with no EOL before it is decoded one-dimensionally.
                two_d = !(r.p[r.bit >> 3] & (0x80 >> (r.bit & 7)));
                r.bit++;
            }
            n = two_d ? decode_2d(c, r) : decode_1d(c, r);
            break;
        }
        default:
            n = decode_2d(c, r);
            break;
        }
        // A failing row returns -1 without storing bit_position. Rows decoded before it in this
        // call are already rendered and have replaced the reference.
        if (n < 0)
            return -1;
        for (int i = 0; i < SENTINELS; i++)
            c->coding[n + i] = c->width;
        render(c->coding, n, c->width, pixels + size_t(y) * row_bytes);
        // Swaps the lists so the decoded row becomes the reference for the next row.
        int *t = c->reference;
        c->reference = c->coding;
        c->coding = t;
    }
    if (r.bit > size * 8)
        r.bit = size * 8;
    // Example: r.bit = 45 returns 5 consumed bytes and keeps 5 as bit_position, so the next call
    // passes the stream from that sixth byte.
    c->bit_position = int(r.bit & 7);
    return int(r.bit >> 3);
}

int CCITT_EncodeRows(int handle, uint8_t *output, const uint8_t *row)
{
    CcittContext *c = context(handle);
    // G3_2D and G4 both pass this test and are coded the same way.
    if (!c || !output || c->mode == CCITT_MH || c->mode == CCITT_G3_1D)
        return -1;
    // Writing restarts on the partial byte left by the previous call, which is stored into
    // output[0].
    Writer w{output, c->bit_position};
    *output = c->partial;
    // Ends the block with two EOL codes. The count includes a final partial byte, and the state
    // resets so the next row starts a new block against a white reference.
    if (!row) {
        w.put(eol_code);
        w.put(eol_code);
        int n = int(w.out - output) + (w.bit ? 1 : 0);
        c->bit_position = 0;
        c->partial = 0;
        c->started = false;
        set_white(c->reference, c->width);
        return n;
    }
    if (!c->started) {
        set_white(c->reference, c->width);
        c->started = true;
    }
    const int width = c->width;
    int *cur = c->coding;
    int n = bits_to_changes(row, width, cur);
    for (int i = 0; i < SENTINELS; i++)
        cur[n + i] = width;
    const int *ref = c->reference;
    int a0 = 0, ai = 0, bi = 0;
    bool black = false, start = true;
    while (a0 < width) {
        // a1 is the next changing element of the row being coded past a0, using the same start
        // rule as find_b1.
        while (start ? cur[ai] < a0 : cur[ai] <= a0)
            ai++;
        int a1 = cur[ai];
        int b1 = find_b1(ref, &bi, a0, start, black);
        int b2 = ref[bi + 1];
        // If b2 lies left of a1, the reference run is passed; a0 moves to b2 and the colour stays.
        if (b2 < a1) {
            w.put(mode_codes[MODE_PASS]);
            a0 = b2;
        } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
            int d = a1 - b1;
            // d = 0 selects entry 2 (V0), d > 0 selects 3..5, and d < 0 selects 6..8. Example: d =
            // -1 selects 6.
            w.put(mode_codes[d == 0 ? 2 : d > 0 ? 2 + d : 5 - d]);
            a0 = a1;
            black = !black;
        } else {
            int a2 = cur[ai + 1];
            w.put(mode_codes[MODE_HORIZONTAL]);
            put_run(w, a1 - a0, black);
            put_run(w, a2 - a1, !black);
            a0 = a2;
        }
        start = false;
    }
    // The coded row becomes the reference and the old reference list is reused for the next row.
    c->reference = cur;
    c->coding = const_cast<int *>(ref);
    c->bit_position = w.bit;
    // Keeps the incomplete byte so the next call can rewrite it at output[0]; the count returned
    // covers only complete bytes.
    c->partial = *w.out;
    return int(w.out - output);
}
