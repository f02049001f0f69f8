// The writer's output layer: output slots and their buffers, element framing
// (binary headers and partitions, clear-text keywords, line layout and
// terminators) and the parameter encoders that both encodings share.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "nc_status.h"
#include "rti_int.h"
#include "rto_int.h"

// The writer's single global state. current keeps its default of -1 until RTO_SelectOutput picks a
// slot, and every encoder reaches that slot through rto_cur().
RtoState rto_state;

// Stores the code in NcLastError and hands it back, so a failure returns in one statement. Callers
// that see a nonzero result from a nested call return NcLastError, relying on that call having set
// it.
int RTO_Fail(int code)
{
    NcLastError = code;
    return code;
}

void *RTO_Alloc(size_t size)
{
    // Without an allocation hook, plain malloc is used. A null result already carries
    // RTO_E_NO_MEMORY, so callers only test the pointer.
    void *p = rto_state.alloc ? rto_state.alloc(size) : malloc(size);
    if (!p)
        RTO_Fail(RTO_E_NO_MEMORY);
    return p;
}

void RTO_Free(void *p)
{
    // Null is ignored, which lets the open and close paths free partly built slots without
    // checking each pointer.
    if (!p)
        return;
    if (rto_state.release)
        rto_state.release(p);
    else
        free(p);
}

int RTOP_BufferAppend(RtoBuffer *b, const void *p, size_t n)
{
    // Capacity starts at 256 and doubles until the new bytes fit. With len 200, cap 256 and n 400,
    // 600 bytes are needed, so 256 becomes 512 and then 1024. A failed allocation leaves the old
    // data and length as they were.
    if (b->len + n > b->cap) {
        size_t cap = b->cap ? b->cap : 256;
        while (cap < b->len + n)
            cap *= 2;
        auto *data = static_cast<uint8_t *>(RTO_Alloc(cap));
        if (!data)
            return RTO_E_NO_MEMORY;
        if (b->len)
            memcpy(data, b->data, b->len);
        RTO_Free(b->data);
        b->data = data;
        b->cap = cap;
    }
    if (n)
        memcpy(b->data + b->len, p, n);
    b->len += n;
    return 0;
}

void RTOP_BufferFree(RtoBuffer *b)
{
    // The record is zeroed after release, so a second free or a fresh append starts from an empty
    // buffer.
    RTO_Free(b->data);
    *b = RtoBuffer{};
}

// ---- Output management ----

static void close_slot(int index);

// Open slots are closed before the new hooks are installed, so their memory goes back through the
// hook that allocated it. Then the error is cleared, the selection dropped and the keyword and
// enumeration tables loaded.
int RTO_Init(void *(*alloc_hook)(size_t), void (*release_hook)(void *))
{
    // outputs left open by an earlier file are closed, not lost
    for (int i = 0; i < RTO_MAX_OUTPUTS; i++)
        if (rto_state.slots[i])
            close_slot(i);
    NcLastError = -1;
    rto_state.current = -1;
    rto_state.open_count = 0;
    rto_state.alloc = alloc_hook;
    rto_state.release = release_hook;
    RTI_GetKeywordTables(&rto_state.keywords, &rto_state.enums);
    return 0;
}

int RTO_OpenOutput(const char *path, FILE *stream, int use_stream)
{
    // The tables are also fetched here, so opening works even when RTO_Init was never called.
    if (!rto_state.keywords)
        RTI_GetKeywordTables(&rto_state.keywords, &rto_state.enums);
    int index = -1;
    for (int i = 0; i < RTO_MAX_OUTPUTS && index < 0; i++)
        if (!rto_state.slots[i])
            index = i;
    // Failure returns -1 rather than a code; the reason is left in NcLastError.
    if (rto_state.open_count >= RTO_MAX_OUTPUTS || index < 0) {
        RTO_Fail(RTO_E_TOO_MANY);
        return -1;
    }
    // The writer's own stream is opened in binary mode, so no newline translation touches binary
    // elements. With use_stream set, the caller's stream must be given, and this call never opens
    // or closes it.
    if (!use_stream) {
        stream = path ? fopen(path, "wb") : nullptr;
        if (!stream) {
            RTO_Fail(RTO_E_OPEN);
            return -1;
        }
    } else if (!stream) {
        RTO_Fail(RTO_E_OPEN);
        return -1;
    }
    // The three allocations are chained, so a failure skips the rest. The cleanup then frees what
    // exists, relying on RTO_Free ignoring null, and closes only a stream this call opened.
    auto *out = static_cast<uint8_t *>(RTO_Alloc(RTO_BUFFER_SIZE));
    auto *coll = out ? static_cast<uint8_t *>(RTO_Alloc(RTO_BUFFER_SIZE)) : nullptr;
    auto *slot = coll ? static_cast<CgmOutputSlot *>(RTO_Alloc(sizeof(CgmOutputSlot))) : nullptr;
    if (!slot) {
        RTO_Free(out);
        RTO_Free(coll);
        if (!use_stream)
            fclose(stream);
        return -1;
    }
    *slot = CgmOutputSlot{};
    // The slot was zeroed first, so its encoding and precisions stay zero until
    // RTO_SetOutputDefaults runs.
    slot->start = slot->pos = out;
    // end stops one byte short of the 32768 bytes allocated; both buffers hold at most
    // RTO_BUFFER_USABLE bytes.
    slot->end = out + RTO_BUFFER_USABLE;
    slot->coll_start = slot->coll_pos = coll;
    slot->coll_end = coll + RTO_BUFFER_USABLE;
    slot->stream = stream;
    slot->caller_stream = use_stream ? 1 : 0;
    rto_state.slots[index] = slot;
    rto_state.open_count++;
    return index;
}

// Snapshot of the six modes a picture starts with. RTOP_KeepPictureDefaults takes it again and
// RTOP_RestorePictureDefaults copies it back.
static void keep_picture_defaults(CgmOutputSlot *s)
{
    s->pic_colour_mode = s->colour_mode;
    s->pic_line_width_mode = s->line_width_mode;
    s->pic_marker_size_mode = s->marker_size_mode;
    s->pic_edge_width_mode = s->edge_width_mode;
    s->pic_vdc_integer_prec = s->vdc_integer_prec;
    s->pic_vdc_real_prec = s->vdc_real_prec;
}

// Puts the slot in its starting state: integer VDC, indexed colour, scaled widths and sizes, 8-bit
// colour and colour index, 16-bit index, integer and VDC integer, and real and VDC real code 0
// (RTO_R_FIXED32) with 4 decimals. It must run before the first element, since the encoding
// decides all framing.
int RTO_SetOutputDefaults(int index, int encoding)
{
    if (index < 0 || index >= RTO_MAX_OUTPUTS)
        return RTO_Fail(RTO_E_BAD_INDEX);
    CgmOutputSlot *s = rto_state.slots[index];
    if (!s)
        return RTO_Fail(RTO_E_NOT_OPEN);
    if (encoding != RTO_ENC_BINARY && encoding != RTO_ENC_TEXT)
        return RTO_Fail(RTO_E_ENCODING);
    s->encoding = encoding;
    s->vdc_type = 0;
    s->colour_mode = 0;
    s->line_width_mode = s->marker_size_mode = s->edge_width_mode = 1;
    s->colour_prec = 0;
    s->colour_index_prec = 0;
    s->index_prec = 1;
    s->integer_prec = 1;
    s->vdc_integer_prec = 1;
    s->real_prec = 0;
    s->real_decimals = 4;
    s->vdc_real_prec = 0;
    s->vdc_real_decimals = 4;
    s->collecting = 0;
    s->text_defaults = 0;
    s->record_style = 0;
    keep_picture_defaults(s);
    return 0;
}

void RTOP_KeepPictureDefaults(CgmOutputSlot *s)
{
    keep_picture_defaults(s);
}

void RTOP_RestorePictureDefaults(CgmOutputSlot *s)
{
    s->colour_mode = s->pic_colour_mode;
    s->line_width_mode = s->pic_line_width_mode;
    s->marker_size_mode = s->pic_marker_size_mode;
    s->edge_width_mode = s->pic_edge_width_mode;
    s->vdc_integer_prec = s->pic_vdc_integer_prec;
    s->vdc_real_prec = s->pic_vdc_real_prec;
}

// The encoding is checked before opening, so no file is created for a bad one. The result of
// RTO_SetOutputDefaults can go unchecked because the index and encoding are already known to pass
// its tests.
int RTI_CreateCgmFile(const char *path, int encoding)
{
    if (encoding != RTO_ENC_BINARY && encoding != RTO_ENC_TEXT) {
        RTO_Fail(RTO_E_ENCODING);
        return -1;
    }
    int index = RTO_OpenOutput(path, nullptr, 0);
    if (index < 0)
        return -1;
    RTO_SetOutputDefaults(index, encoding);
    return index;
}

// Only the selected output receives bytes. A slot missing its stream or either buffer is refused.
int RTO_SelectOutput(int index)
{
    if (index < 0 || index >= RTO_MAX_OUTPUTS)
        return RTO_Fail(RTO_E_BAD_INDEX);
    CgmOutputSlot *s = rto_state.slots[index];
    if (!s || !s->stream || !s->start || !s->coll_start)
        return RTO_Fail(RTO_E_NOT_OPEN);
    rto_state.current = index;
    return 0;
}

// Expects an existing slot at index, which every caller checks. Clearing current keeps rto_cur()
// from returning the slot once it is freed.
static void close_slot(int index)
{
    CgmOutputSlot *s = rto_state.slots[index];
    if (rto_state.current == index)
        rto_state.current = -1;
    if (s->start && s->stream) {
        // The final flush runs with the earlier code saved and put back, so an error from a
        // previous call stays readable after closing.
        int saved = NcLastError;
        RTO_FlushBuffer(s);   // a failure of the last flush is not reported
        NcLastError = saved;
    }
    RTO_Free(s->start);
    RTO_Free(s->coll_start);
    if (s->stream) {
        if (s->caller_stream)
            fflush(s->stream);
        else
            fclose(s->stream);
    }
    RTO_Free(s);
    rto_state.slots[index] = nullptr;
    rto_state.open_count--;
}

int RTO_CloseOutput(int index)
{
    if (index < 0 || index >= RTO_MAX_OUTPUTS)
        return RTO_Fail(RTO_E_BAD_INDEX);
    if (!rto_state.slots[index])
        return RTO_Fail(RTO_E_NOT_OPEN);
    close_slot(index);
    return 0;
}

// Besides closing every slot, this drops the hooks, so allocations after it use malloc and free
// until RTO_Init sets new ones.
int RTI_CloseAllOutput()
{
    for (int i = 0; i < RTO_MAX_OUTPUTS; i++)
        if (rto_state.slots[i])
            close_slot(i);
    rto_state.current = -1;
    rto_state.open_count = 0;
    rto_state.alloc = nullptr;
    rto_state.release = nullptr;
    return 0;
}

int RTO_LastError()
{
    // Only codes 3000 to 3999 count as writer errors; any other value in the shared NcLastError
    // reads as -1.
    return NcLastError >= 3000 && NcLastError <= 3999 ? NcLastError : -1;
}

// ---- Buffering ----

int RTO_FlushBuffer(CgmOutputSlot *s)
{
    if (!s || !s->start || !s->stream)
        return RTO_Fail(RTO_E_NOT_OPEN);
    // On a short write, pos is left where it was, so the unwritten bytes stay buffered.
    size_t n = size_t(s->pos - s->start);
    if (n && fwrite(s->start, 1, n, s->stream) != n)
        return RTO_Fail(RTO_E_SHORT_WRITE);
    s->pos = s->start;
    return 0;
}

int RTO_WriteBytes(const void *bytes, size_t count)
{
    CgmOutputSlot *s = rto_cur();
    if (!s)
        return RTO_Fail(RTO_E_NOT_OPEN);
    const uint8_t *b = static_cast<const uint8_t *>(bytes);
    // While collecting, a piece goes to the collection buffer whole or not at all: one larger than
    // the free room fails with RTO_E_COLLECTION, copies nothing and flushes nothing.
    if (s->collecting) {
        if (count > size_t(s->coll_end - s->coll_pos))
            return RTO_Fail(RTO_E_COLLECTION);
        memcpy(s->coll_pos, b, count);
        s->coll_pos += count;
        return 0;
    }
    // A nearly full buffer is emptied before copying. The loop then flushes only while bytes
    // remain, so a call may leave the buffer exactly full for the next call to flush.
    if (s->end - s->pos < 16 && RTO_FlushBuffer(s))
        return NcLastError;
    // Example: into an empty buffer of 32767 usable bytes, 40000 bytes go as 32767 copied and
    // flushed, then 7233 left buffered.
    while (count) {
        size_t room = size_t(s->end - s->pos);
        size_t take = count < room ? count : room;
        memcpy(s->pos, b, take);
        s->pos += take;
        b += take;
        count -= take;
        if (count && RTO_FlushBuffer(s))
            return NcLastError;
    }
    return 0;
}

// ---- Element framing ----

static void put_word(uint8_t *out, uint32_t w)
{
    // High byte first, as every binary header word is written.
    out[0] = uint8_t(w >> 8);
    out[1] = uint8_t(w);
}

// Length of the partition that starts with rest bytes still to write.
static uint32_t partition_length(uint64_t rest)
{
    // Example: 40000 bytes left give a partition of 32704 and leave 7296 for the next; 32767 or
    // fewer fit one partition whole.
    return rest > 32767 ? RTO_PARTITION : uint32_t(rest);
}

int RTO_EncodeBinaryHeader(CgmOutputElement *e, uint8_t out[4], int *header_length)
{
    // Precondition: e->element indexes the keyword table. The class takes bits 12 to 15, the id
    // bits 5 to 11 and a short length bits 0 to 4.
    const CgmKeywordRow &row = rto_state.keywords[e->element];
    if (row.cls < 0 || row.cls > 15 || row.id < 0 || row.id > 127)
        return RTO_Fail(RTO_E_RANGE);
    uint32_t head = uint32_t(row.cls) << 12 | uint32_t(row.id) << 5;
    // Lengths up to 30 fit the first word; 31 there marks the long form, whose second word holds
    // the first partition length plus bit 15 when more partitions follow. Example for class 4, id
    // 1: length 10 gives 0x402A, and length 40000 gives 0x403F then 0xFFC0.
    if (e->length < 31) {
        put_word(out, head | uint32_t(e->length));
        *header_length = 2;
    } else {
        put_word(out, head | 31);
        uint32_t first = partition_length(e->length);
        put_word(out + 2, (e->length > 32767 ? 0x8000u : 0) | first);
        *header_length = 4;
    }
    return 0;
}

int RTO_BeginElement(CgmOutputElement *e)
{
    // written restarts at zero, so the same element record can go through the measuring pass and
    // then the writing pass.
    e->written = 0;
    // Clear text starts with the keyword, whose length starts the line count that RTO_PutToken
    // wraps against.
    if (e->text) {
        const CgmKeywordRow &row = rto_state.keywords[e->element];
        e->line_length = int(row.length);
        return RTO_WriteBytes(row.keyword, row.length);
    }
    uint8_t head[4];
    int n;
    if (RTO_EncodeBinaryHeader(e, head, &n))
        return NcLastError;
    // Precondition: e->length holds the measured parameter length. Example: length 7 opens one
    // partition of 7 with pad set. Length 40000 opens 32704 with more set, and the last
    // partition's pad is decided when it opens.
    e->partition_left = partition_length(e->length);
    e->more = e->length > 32767;
    e->pad = !e->more && (e->length & 1);
    return RTO_WriteBytes(head, size_t(n));
}

int RTO_EndElement(CgmOutputElement *e)
{
    // Clear text was never measured, so no length is compared; the element just ends with a
    // semicolon and a line feed.
    if (e->text)
        return RTO_WriteBytes(";\n", 2);
    // Writing more or fewer bytes than were measured fails here, so both passes must put the same
    // parameters.
    if (e->written != e->length)
        return RTO_Fail(RTO_E_NO_FIT);
    // The pad byte follows an odd last partition and is not part of the measured length.
    if (e->pad) {
        uint8_t zero = 0;
        return RTO_WriteBytes(&zero, 1);
    }
    return 0;
}

// Before each piece of a binary parameter: opens the next partition when the
// current one is full.
static int continue_partition(CgmOutputElement *e)
{
    // A new partition header is written only when the next byte needs room, so a parameter ending
    // exactly at a partition's end opens no empty partition.
    if (e->partition_left)
        return 0;
    uint64_t rest = e->length - e->written;
    // Running out of partitions while bytes remain means more was written than measured.
    if (e->written >= e->length || !e->more)
        return RTO_Fail(RTO_E_NO_FIT);
    // Example: length 40000 with 32704 written leaves 7296, an even last partition with no pad and
    // header word 0x1C80.
    uint32_t part = partition_length(rest);
    e->more = rest > 32767;
    e->pad = !e->more && (part & 1);
    e->partition_left = part;
    uint8_t head[2];
    put_word(head, (e->more ? 0x8000u : 0) | part);
    return RTO_WriteBytes(head, 2);
}

int RTO_PutRawBytes(CgmOutputElement *e, const void *bytes, size_t count)
{
    // The measuring pass only counts. Partition headers are never counted, matching the length the
    // element header carries.
    if (e->sink == RTO_SINK_MEASURE) {
        e->written += count;
        return 0;
    }
    // A data record being gathered takes raw bytes without partitions; the string that wraps it
    // adds its own framing later.
    if (e->sink == RTO_SINK_BUFFER)
        return RTOP_BufferAppend(e->buffer, bytes, count);
    CgmOutputSlot *s = rto_cur();
    // The fast path needs room in both the partition and the output buffer. Collecting is excluded
    // so those bytes reach the collection buffer through RTO_WriteBytes.
    if (count <= e->partition_left && !s->collecting && count <= size_t(s->end - s->pos)) {
        // the common case: the bytes fit the partition and the output buffer
        const uint8_t *b = static_cast<const uint8_t *>(bytes);
        if (count <= 16) {
            for (size_t i = 0; i < count; i++)
                s->pos[i] = b[i];
        } else {
            memcpy(s->pos, b, count);
        }
        s->pos += count;
        e->partition_left -= uint32_t(count);
        e->written += count;
        return 0;
    }
    // Each step fills at most the rest of the current partition, and continue_partition opens the
    // next one between pieces.
    const uint8_t *b = static_cast<const uint8_t *>(bytes);
    while (count) {
        if (continue_partition(e))
            return NcLastError;
        size_t take = count < e->partition_left ? count : e->partition_left;
        if (RTO_WriteBytes(b, take))
            return NcLastError;
        e->partition_left -= uint32_t(take);
        e->written += take;
        b += take;
        count -= take;
    }
    return 0;
}

int RTO_PutToken(CgmOutputElement *e, const char *text, size_t n, size_t wrap_length)
{
    // Clear text is not measured, so tokens put while measuring are dropped.
    if (e->sink == RTO_SINK_MEASURE)
        return 0;
    if (e->sink == RTO_SINK_BUFFER) {
        // Tokens in a gathered record are separated by one blank, with none before the first.
        if (e->tokens++ && RTOP_BufferAppend(e->buffer, " ", 1))
            return NcLastError;
        return RTOP_BufferAppend(e->buffer, text, n);
    }
    // A token wraps only when the line already holds something and the blank plus wrap_length
    // would pass 100 columns. Example: at line length 95, a 5-character token gives 101, so a line
    // feed comes first and the line restarts at 6.
    bool wrap = e->line_length > 0 && size_t(e->line_length) + 1 + wrap_length > RTO_LINE_WIDTH;
    if (wrap)
        e->line_length = 0;
    char lead[2] = {'\n', ' '};
    if (n <= 62) {
        // short tokens with their line feed and blank in one piece
        char t[64];
        size_t k = 0;
        if (wrap)
            t[k++] = '\n';
        t[k++] = ' ';
        memcpy(t + k, text, n);
        if (RTO_WriteBytes(t, k + n))
            return NcLastError;
    } else if (RTO_WriteBytes(lead + (wrap ? 0 : 1), wrap ? 2 : 1) || RTO_WriteBytes(text, n)) {
        return NcLastError;
    }
    // wrap_length, not n, is counted, so a quoted string holding a line feed adds only its part
    // before the first line feed.
    e->line_length += int(1 + wrap_length);
    return 0;
}

// ---- Parameter encoders ----

static int precision_code(const CgmOutputSlot *s, int kind)
{
    // Fixed kinds 0 to 3 are their own precision codes, and enumerations are always 16 bits. The
    // other kinds read the slot, and an unknown kind gives -1.
    switch (kind) {
    case RTO_K_8: case RTO_K_16: case RTO_K_24: case RTO_K_32: return kind;
    case RTO_K_COLOUR:       return s->colour_prec;
    case RTO_K_COLOUR_INDEX: return s->colour_index_prec;
    case RTO_K_INDEX:        return s->index_prec;
    case RTO_K_ENUM:         return RTO_K_16;
    case RTO_K_INTEGER:      return s->integer_prec;
    case RTO_K_VDC_INTEGER:  return s->vdc_integer_prec;
    default:                 return -1;
    }
}

int RTO_IntegerSize(int kind)
{
    int code = precision_code(rto_cur(), kind);
    if (code < 0 || code > 3) {
        RTO_Fail(RTO_E_KIND);
        return 0;
    }
    // Codes 0 to 3 mean 1 to 4 bytes; with integer precision 1, an integer takes 2 bytes.
    return code + 1;
}

int RTO_RealSize(int code)
{
    const CgmOutputSlot *s = rto_cur();
    // RTO_R_REAL and RTO_R_VDC resolve to the slot's codes. Codes 0 and 2 then take 4 bytes, and 1
    // and 3 take 8.
    if (code == RTO_R_REAL)
        code = s->real_prec;
    else if (code == RTO_R_VDC)
        code = s->vdc_real_prec;
    switch (code) {
    case RTO_R_FIXED32: case RTO_R_FLOAT:  return 4;
    case RTO_R_FIXED64: case RTO_R_DOUBLE: return 8;
    default:
        RTO_Fail(RTO_E_REAL_CODE);
        return 0;
    }
}

// Writes the low bytes of v, most significant first, through RTO_PutRawBytes, so the measuring
// pass counts them like any other bytes.
static int put_be(CgmOutputElement *e, uint64_t v, int bytes)
{
    uint8_t b[8];
    for (int i = 0; i < bytes; i++)
        b[i] = uint8_t(v >> (8 * (bytes - 1 - i)));
    return RTO_PutRawBytes(e, b, size_t(bytes));
}

// The binary bytes of an integer parameter into out: their count, or 0 with
// the code set (an undefined kind, or a value outside its precision).
static int encode_integer(const CgmOutputSlot *s, int kind, int64_t value, uint8_t *out)
{
    int code = precision_code(s, kind);
    if (code < 0 || code > 3) {
        RTO_Fail(RTO_E_KIND);
        return 0;
    }
    // The range is the width's signed one: 16 bits give -32768 to 32767. Colour kinds are
    // unsigned, 8 bits giving 0 to 255. Fixed widths accept both, so RTO_K_8 takes -128 to 255.
    // Enumerations lie above RTO_K_32 and keep the signed range.
    int size = code + 1, bits = size * 8;
    // a value outside its precision is refused, never wrapped
    int64_t lo = -(int64_t(1) << (bits - 1)), hi = (int64_t(1) << (bits - 1)) - 1;
    if (kind == RTO_K_COLOUR || kind == RTO_K_COLOUR_INDEX)
        lo = 0, hi = (int64_t(1) << bits) - 1;
    else if (kind <= RTO_K_32)
        hi = (int64_t(1) << bits) - 1;   // fixed widths carry signed and unsigned values
    if (value < lo || value > hi) {
        RTO_Fail(RTO_E_NO_FIT);
        return 0;
    }
    // Two's complement, high byte first: at 16 bits, -2 is FF FE and 300 is 01 2C.
    for (int i = 0; i < size; i++)
        out[i] = uint8_t(uint64_t(value) >> (8 * (size - 1 - i)));
    return size;
}

int RTO_PutInteger(CgmOutputElement *e, int kind, int64_t value)
{
    if (e->text) {
        if (e->sink == RTO_SINK_MEASURE)
            return 0;   // the measuring pass only checks
        char t[32];
        int n;
        // Example: 4294967295 becomes 16#FFFFFFFF.
        if (value > INT32_MAX) {
            // past 32 signed bits a based integer, which the reader takes as 32 bits
            n = snprintf(t, sizeof t, "16#%llX", static_cast<unsigned long long>(value));
            if (n <= 0 || size_t(n) >= sizeof t)
                return RTO_Fail(RTO_E_FORMAT_INT);
        } else {
            char digits[24];
            // The magnitude is taken in unsigned arithmetic, so INT64_MIN negates without
            // overflow. Digits come out lowest first and are copied back in reverse behind the
            // sign.
            uint64_t u = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
            int k = 0;
            do {
                digits[k++] = char('0' + u % 10);
                u /= 10;
            } while (u);
            n = 0;
            if (value < 0)
                t[n++] = '-';
            while (k)
                t[n++] = digits[--k];
        }
        return RTO_PutToken(e, t, size_t(n), size_t(n));
    }
    // Four bytes suffice because precision codes stop at 3. encode_integer returns 0 with the code
    // set when the value does not fit.
    uint8_t b[4];
    int size = encode_integer(rto_cur(), kind, value, b);
    return size ? RTO_PutRawBytes(e, b, size_t(size)) : NcLastError;
}

// Decimals printed with trailing zeros dropped: 12.5000 -> 12.50, 3.0000 -> 3.0.
static int format_real(double v, int decimals, char *t, size_t cap)
{
    if (!std::isfinite(v))
        return -1;
    int n = snprintf(t, cap, "%.*f", decimals, v);
    if (n <= 0 || size_t(n) >= cap)
        return -1;
    // Only a number with a decimal point is trimmed, so 100 at 0 decimals keeps its zeros. One
    // zero always remains after the last nonzero digit or after the point.
    if (strchr(t, '.'))
        while (n > 2 && t[n - 1] == '0' && t[n - 2] == '0')
            t[--n] = 0;
    return n;
}

int RTO_PutReal(CgmOutputElement *e, int kind, double v)
{
    const CgmOutputSlot *s = rto_cur();
    if (e->text) {
        // While measuring, clear text only rejects the non-finite values the writing pass would
        // refuse.
        if (e->sink == RTO_SINK_MEASURE)
            return std::isfinite(v) ? 0 : RTO_Fail(RTO_E_FORMAT_REAL);
        // 400 characters hold any finite double in %f form: at most 309 whole digits, a sign, the
        // point and at most 40 decimals after clamping.
        char t[400];
        int decimals = kind == RTO_R_VDC ? s->vdc_real_decimals : s->real_decimals;
        int n = format_real(v, decimals < 0 ? 0 : decimals > 40 ? 40 : decimals, t, sizeof t);
        if (n < 0)
            return RTO_Fail(RTO_E_FORMAT_REAL);
        return RTO_PutToken(e, t, size_t(n), size_t(n));
    }
    // RTO_R_REAL and RTO_R_VDC resolve to the slot's precision codes; the other codes are used as
    // given.
    int code = kind == RTO_R_REAL ? s->real_prec : kind == RTO_R_VDC ? s->vdc_real_prec : kind;
    switch (code) {
    case RTO_R_FIXED32:
    case RTO_R_FIXED64: {
        // a value whose whole part does not fit is refused, never wrapped
        double whole = std::floor(v);
        // The whole part must fit 16 signed bits for 32-bit fixed point or 32 for 64-bit. The
        // fraction is the remainder times 2^16 or 2^32, rounded down. Example with FIXED32 and
        // -1.25: whole -2, fraction 0.75 gives 49152, written FF FE C0 00.
        double limit = code == RTO_R_FIXED32 ? 32768.0 : 2147483648.0;
        if (!std::isfinite(v) || whole < -limit || whole >= limit)
            return RTO_Fail(RTO_E_NO_FIT);
        double scale = code == RTO_R_FIXED32 ? 65536.0 : 4294967296.0;
        double frac = std::floor(scale * (v - whole));
        if (frac >= scale)   // rounding of the scaled fraction
            frac = scale - 1;
        int bytes = code == RTO_R_FIXED32 ? 2 : 4;
        return put_be(e, uint64_t(int64_t(whole)), bytes) ||
               put_be(e, uint64_t(frac), bytes) ? NcLastError : 0;
    }
    case RTO_R_FLOAT: {
        // Magnitudes past the largest float are refused, so the conversion never yields infinity.
        if (!std::isfinite(v) || std::fabs(v) > 3.4028234663852886e38)
            return RTO_Fail(RTO_E_NO_FIT);
        float f = float(v);
        uint32_t bits;
        // The float's bit pattern is copied out, and put_be writes it most significant byte first
        // whatever the host byte order.
        memcpy(&bits, &f, 4);
        return put_be(e, bits, 4);
    }
    case RTO_R_DOUBLE: {
        if (!std::isfinite(v))
            return RTO_Fail(RTO_E_NO_FIT);
        uint64_t bits;
        memcpy(&bits, &v, 8);
        return put_be(e, bits, 8);
    }
    default:
        return RTO_Fail(RTO_E_REAL_CODE);
    }
}

int RTO_PutVdc(CgmOutputElement *e, CgmVdc value)
{
    if (rto_cur()->vdc_type == 0)
        return RTO_PutInteger(e, RTO_K_VDC_INTEGER, value.i);
    return RTO_PutReal(e, RTO_R_VDC, value.r);
}

int RTO_PutPoint(CgmOutputElement *e, const CgmPoint *p)
{
    const CgmOutputSlot *s = rto_cur();
    // Both coordinates are encoded into one array of at most 8 bytes before anything is put, so a
    // y out of range leaves no x behind.
    if (!e->text && s->vdc_type == 0) {
        // both integer coordinates in one piece
        uint8_t b[8];
        int nx = encode_integer(s, RTO_K_VDC_INTEGER, p->x.i, b);
        int ny = nx ? encode_integer(s, RTO_K_VDC_INTEGER, p->y.i, b + nx) : 0;
        return ny ? RTO_PutRawBytes(e, b, size_t(nx + ny)) : NcLastError;
    }
    if (RTO_PutVdc(e, p->x))
        return NcLastError;
    return RTO_PutVdc(e, p->y);
}

int RTO_PutPoints(CgmOutputElement *e, const CgmPoint *p, uint32_t n)
{
    const CgmOutputSlot *s = rto_cur();
    if (e->text || s->vdc_type != 0) {
        for (uint32_t i = 0; i < n; i++)
            if (RTO_PutPoint(e, &p[i]))
                return NcLastError;
        return 0;
    }
    // integer VDC: checked once in the measuring pass, then written in pieces
    int code = precision_code(s, RTO_K_VDC_INTEGER);
    if (code < 0 || code > 3)
        return RTO_Fail(RTO_E_KIND);
    int size = code + 1;
    // Signed range of the VDC integer width: 16 bits give -32768 to 32767.
    int64_t hi = (int64_t(1) << (size * 8 - 1)) - 1, lo = -hi - 1;
    if (e->sink == RTO_SINK_MEASURE) {
        for (uint32_t i = 0; i < n; i++)
            if (p[i].x.i < lo || p[i].x.i > hi || p[i].y.i < lo || p[i].y.i > hi)
                return RTO_Fail(RTO_E_NO_FIT);
        // The measuring pass counts two coordinates of size bytes per point; 100 points at 16 bits
        // give 400 bytes.
        e->written += uint64_t(n) * 2 * uint64_t(size);
        return 0;
    }
    // The writing pass does no range check and relies on measuring having checked the same points;
    // each value is cut to size bytes.
    uint8_t buf[512];
    size_t k = 0;
    for (uint32_t i = 0; i < n; i++) {
        for (int32_t v : {p[i].x.i, p[i].y.i})
            for (int b = size - 1; b >= 0; b--)
                buf[k++] = uint8_t(uint32_t(v) >> (8 * b));
        // The buffer is passed on once fewer than 8 bytes, one whole point at 32 bits, are free.
        // At 16 bits that happens after 127 points, with 508 bytes.
        if (k + 8 > sizeof buf) {
            if (RTO_PutRawBytes(e, buf, k))
                return NcLastError;
            k = 0;
        }
    }
    return k ? RTO_PutRawBytes(e, buf, k) : 0;
}

int RTO_PutColor(CgmOutputElement *e, int direct, const uint32_t c[3])
{
    // Indexed colour uses only c[0] at colour index precision. Direct colour puts all three
    // components at colour precision and stops at the first failure.
    if (!direct)
        return RTO_PutInteger(e, RTO_K_COLOUR_INDEX, c[0]);
    for (int i = 0; i < 3; i++)
        if (RTO_PutInteger(e, RTO_K_COLOUR, c[i]))
            return NcLastError;
    return 0;
}

int RTO_PutEnum(CgmOutputElement *e, const uint8_t *rows, int count, int32_t value)
{
    // value must lie in 0 to count-1. Binary writes it as a 16-bit integer; clear text maps it
    // through rows to its keyword row.
    if (value < 0 || value >= count)
        return RTO_Fail(RTO_E_RANGE);
    if (!e->text)
        return RTO_PutInteger(e, RTO_K_ENUM, value);
    const CgmEnumRow &row = rto_state.enums[rows[value]];
    return RTO_PutToken(e, row.keyword, row.length, row.length);
}

// Clear text: the string quoted, the enclosing character doubled inside it.
static int put_quoted(CgmOutputElement *e, const char *text, size_t n)
{
    if (e->sink == RTO_SINK_MEASURE)
        return 0;
    // Both quote characters are counted to pick the enclosing one that needs fewer doublings.
    size_t apostrophes = 0, quotes = 0;
    for (size_t i = 0; i < n; i++) {
        apostrophes += text[i] == '\'';
        quotes += text[i] == '"';
    }
    char q = '"';
    // The apostrophe encloses when the text has double quotes and either no apostrophes or at
    // least as many double quotes, so a tie goes to the apostrophe. Example: say "hi" becomes 'say
    // "hi"', and it's becomes "it's".
    if (quotes && (!apostrophes || quotes >= apostrophes))
        q = '\'';
    size_t doubled = q == '"' ? quotes : apostrophes;
    // Exact size: the text, one extra character per doubled quote and the two enclosing quotes.
    size_t total = n + doubled + 2;
    char *t = static_cast<char *>(RTO_Alloc(total));
    if (!t)
        return NcLastError;
    size_t k = 0, wrap = 0;
    t[k++] = q;
    for (size_t i = 0; i < n; i++) {
        if (text[i] == q)
            t[k++] = q;
        t[k++] = text[i];
    }
    t[k++] = q;
    const void *lf = memchr(t, '\n', k);
    // Only the part up to the first line feed counts for wrapping, since the rest of the token
    // lies on later lines.
    wrap = lf ? size_t(static_cast<const char *>(lf) - t) : k;
    int rc = RTO_PutToken(e, t, k, wrap);
    RTO_Free(t);
    return rc;
}

int RTO_PutString(CgmOutputElement *e, const char *text, size_t n)
{
    if (e->text)
        return put_quoted(e, text, n);
    // one byte below 255; else 255 and 16-bit lengths, a longer string in
    // pieces of 32767 bytes, bit 15 of each length telling that a piece follows
    if (n < 255) {
        uint8_t len = uint8_t(n);
        if (RTO_PutRawBytes(e, &len, 1))
            return NcLastError;
        return RTO_PutRawBytes(e, text, n);
    }
    // Example: 40000 bytes give 255, then 0xFFFF with 32767 bytes, then 0x1C41 with 7233 bytes.
    // Exactly 255 bytes give 255, then 0x00FF with the bytes.
    uint8_t mark = 255;
    if (RTO_PutRawBytes(e, &mark, 1))
        return NcLastError;
    do {
        size_t piece = n < RTO_STRING_PIECE ? n : RTO_STRING_PIECE;
        uint32_t word = uint32_t(piece) | (n > piece ? 0x8000u : 0);
        if (put_be(e, word, 2) || RTO_PutRawBytes(e, text, piece))
            return NcLastError;
        text += piece;
        n -= piece;
    } while (n);
    return 0;
}

// ---- Cell values ----

namespace {

// Reads values most significant bit first; bit counts from the start of data, and size is in
// bytes.
struct BitCursor {
    const uint8_t *data;
    uint64_t       size;
    uint64_t       bit;   // position in bits

    bool take(uint32_t bits, uint32_t *v)
    {
        // A read past the end fails and leaves bit where it was.
        if (bit + bits > size * 8)
            return false;
        uint32_t r = 0;
        for (uint32_t i = 0; i < bits; i++, bit++)
            r = r << 1 | ((data[bit >> 3] >> (7 - (bit & 7))) & 1u);
        *v = r;
        return true;
    }
    bool take_aligned(uint32_t bits, uint32_t *v)
    {
        // At a byte boundary with a whole number of bytes, the value is built byte by byte; any
        // other read goes bit by bit.
        if ((bit & 7) == 0 && bits % 8 == 0) {
            uint64_t byte = bit >> 3;
            uint32_t n = bits / 8;
            if (byte + n > size)
                return false;
            uint32_t r = 0;
            for (uint32_t i = 0; i < n; i++)
                r = r << 8 | data[byte + i];
            bit += bits;
            *v = r;
            return true;
        }
        return take(bits, v);
    }
    void align(uint32_t bytes)
    {
        // Rounds bit up to a multiple of bytes*8: with 2 bytes, bit 13 becomes 16 and 16 stays.
        uint64_t unit = uint64_t(bytes) * 8;
        bit = (bit + unit - 1) / unit * unit;
    }
};

} // namespace

int RTOP_ForEachCell(const RtoCells *c, int (*fn)(void *, uint32_t), void *ctx)
{
    if (c->nx < 0 || c->ny < 0 || c->bits < 1 || c->bits > 32 || c->components < 1)
        return RTO_Fail(RTO_E_NO_FIT);
    if (c->nx == 0 || c->ny == 0)
        return 0;   // no cell: rows of nothing are not walked
    BitCursor cur{c->data, c->size, 0};
    // Rows start on 2-byte boundaries unless row_align sets another multiple.
    uint32_t align = c->row_align ? c->row_align : 2;
    for (int64_t y = 0; y < c->ny; y++) {
        int64_t x = 0;
        while (x < c->nx) {
            uint32_t run = 1;
            // Run-length data carries a count before each value, and a zero count is refused.
            // Packed data is a run of one per value.
            if (c->rep == 0 && (!cur.take_aligned(c->count_bits, &run) || run == 0))
                return RTO_Fail(RTO_E_NO_FIT);
            uint32_t v[3];
            for (uint32_t k = 0; k < c->components; k++)
                if (!cur.take_aligned(c->bits, &v[k]))
                    return RTO_Fail(RTO_E_NO_FIT);
            // A run may not cross the end of its row. Example: nx 4 with 8-bit counts and values,
            // bytes 03 07 01 09 give cells 7, 7, 7, 9.
            if (run > uint64_t(c->nx - x))
                return RTO_Fail(RTO_E_NO_FIT);
            for (uint32_t r = 0; r < run; r++)
                for (uint32_t k = 0; k < c->components; k++)
                    if (fn(ctx, v[k]))
                        return NcLastError;
            x += run;
        }
        // Bits left at a row's end are skipped: five 1-bit packed cells use 5 bits, and the next
        // row starts at bit 16.
        cur.align(align);
    }
    return 0;
}

// ---- Structured data records ----

namespace {

// Binary integer kind of each integer data type; -1 for the other types.
const int8_t member_kind[23] = {
    -1, -1, RTO_K_COLOUR_INDEX, -1, RTO_K_INTEGER, RTO_K_ENUM, RTO_K_INTEGER, -1, RTO_K_8,
    RTO_K_16, RTO_K_32, RTO_K_INDEX, -1, -1, -1, RTO_K_INTEGER, -1, RTO_K_COLOUR, RTO_K_8,
    RTO_K_32, RTO_K_16, RTO_K_16, RTO_K_16};

constexpr int MAX_DEPTH = 8;   // as deep as the reader reads

// Types 1 to 22 are accepted except 7.
bool valid_type(uint32_t type)
{
    return type >= 1 && type <= 22 && type != 7;
}

int put_member(CgmOutputElement *e, const CgmDataMember *m, bool wrapped, int depth);

// A nested record or a whole wrapped record: its members gathered into a
// buffer, then written as one string parameter.
int put_wrapped(CgmOutputElement *e, const CgmDataMember *members, uint32_t count, int depth)
{
    // Members go through a sub-element with the same encoding and a buffer sink. Binary members
    // arrive as raw bytes without partitions, and clear-text members as blank-separated tokens.
    RtoBuffer b{};
    CgmOutputElement sub{};
    sub.element = e->element;
    sub.sink = RTO_SINK_BUFFER;
    sub.text = e->text;
    sub.buffer = &b;
    int rc = 0;
    for (uint32_t i = 0; i < count && !rc; i++)
        rc = put_member(&sub, &members[i], true, depth);
    // The gathered bytes become one string parameter of e: quoted in clear text, length-prefixed
    // in binary and counted there by the measuring pass.
    if (!rc)
        rc = RTO_PutString(e, reinterpret_cast<const char *>(b.data), b.len);
    RTOP_BufferFree(&b);
    return rc;
}

int put_member(CgmOutputElement *e, const CgmDataMember *m, bool wrapped, int depth)
{
    if (!valid_type(m->type))
        return RTO_Fail(RTO_E_RECORD_TYPE);
    // Depths 0 to 8 are accepted, nine levels in all.
    if (depth > MAX_DEPTH)
        return RTO_Fail(RTO_E_NO_FIT);
    // Each member starts with its type at index precision and its count at integer precision,
    // followed by count values.
    if (RTO_PutInteger(e, RTO_K_INDEX, m->type) || RTO_PutInteger(e, RTO_K_INTEGER, m->count))
        return NcLastError;
    if (m->count && !m->values)
        return RTO_Fail(RTO_E_NO_FIT);
    for (uint32_t i = 0; i < m->count; i++) {
        int rc;
        switch (m->type) {
        case 1: {
            const CgmDataMember *nested = &static_cast<const CgmDataMember *>(m->values)[i];
            // In a wrapped record, each nested member becomes its own string parameter; an inline
            // record puts nested members directly.
            rc = wrapped ? put_wrapped(e, nested, 1, depth + 1)
                         : put_member(e, nested, false, depth + 1);
            break;
        }
        case 3: {
            const CgmRgb &c = static_cast<const CgmRgb *>(m->values)[i];
            uint32_t v[3] = {c.red, c.green, c.blue};
            rc = RTO_PutColor(e, 1, v);
            break;
        }
        case 12:
            rc = RTO_PutReal(e, RTO_R_REAL, static_cast<const double *>(m->values)[i]);
            break;
        case 13:
        case 14: {
            const CgmString &s = static_cast<const CgmString *>(m->values)[i];
            rc = RTO_PutString(e, s.text, s.length);
            break;
        }
        case 16:
            rc = RTO_PutVdc(e, static_cast<const CgmVdc *>(m->values)[i]);
            break;
        default: {
            int32_t v = static_cast<const int32_t *>(m->values)[i];
            // member_kind holds -1 only for types handled above or refused by valid_type, so every
            // type reaching here has an integer kind.
            int kind = member_kind[m->type];
            // unsigned types carry their 32 bits as they are
            bool is_unsigned = m->type == 2 || m->type == 17 || m->type >= 18;
            rc = RTO_PutInteger(e, kind, is_unsigned ? int64_t(uint32_t(v)) : int64_t(v));
            break;
        }
        }
        if (rc)
            return rc;
    }
    return 0;
}

} // namespace

// Checks the type and nesting depth of a member and its nested members, with put_member's limits,
// without writing. Values of non-nested types are not looked at.
int RTO_CheckDataMember(const CgmDataMember *m, int depth)
{
    if (!valid_type(m->type))
        return RTO_Fail(RTO_E_RECORD_TYPE);
    if (depth > MAX_DEPTH)
        return RTO_Fail(RTO_E_NO_FIT);
    if (m->type == 1 && m->count) {
        if (!m->values)
            return RTO_Fail(RTO_E_NO_FIT);
        for (uint32_t i = 0; i < m->count; i++)
            if (RTO_CheckDataMember(&static_cast<const CgmDataMember *>(m->values)[i], depth + 1))
                return NcLastError;
    }
    return 0;
}

int RTO_PutDataRecord(CgmOutputElement *e, const CgmDataMember *members, uint32_t count)
{
    // the style the reader takes for this file: inline (3) or wrapped; clear
    // text reads a quoted string as a record in either style, so an empty
    // record is one and tile digits after it are not taken for a member
    if (rto_cur()->record_style == 3 && !(e->text && count == 0)) {
        // Inline members are written at depth 0 straight into the element.
        for (uint32_t i = 0; i < count; i++)
            if (put_member(e, &members[i], false, 0))
                return NcLastError;
        return 0;
    }
    return put_wrapped(e, members, count, 0);
}
