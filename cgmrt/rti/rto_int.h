// Records and helpers shared by the writer's own files: the output slot, the
// element being written and the parameter encoders beneath the element table.
// Binary elements are encoded twice by the same code: once to measure their
// parameter length (the header carries it), once to write them.
#pragma once

#include "rto.h"

struct CgmInputContext;

constexpr size_t RTO_BUFFER_SIZE     = 32768;   // output and collection buffers
constexpr size_t RTO_BUFFER_USABLE   = 32767;
constexpr uint32_t RTO_PARTITION     = 32704;   // every partition but the last
constexpr uint32_t RTO_STRING_PIECE  = 32767;   // longest binary string piece
constexpr int    RTO_LINE_WIDTH      = 100;     // clear-text line length

struct CgmOutputSlot {
    int32_t  encoding;               // RTO_ENC_BINARY or RTO_ENC_TEXT
    uint8_t *start, *pos, *end;      // owned output buffer; end = start + 32767
    FILE    *stream;                 // owned unless caller_stream
    int32_t  vdc_type;               // 0 integer, 1 real
    int32_t  colour_mode;            // 0 indexed, 1 direct
    int32_t  line_width_mode, marker_size_mode, edge_width_mode;   // 0 absolute, 1 scaled
    int32_t  colour_prec, colour_index_prec, index_prec, integer_prec,
             vdc_integer_prec;       // codes 0..3: 8, 16, 24, 32 bits
    int32_t  real_prec, real_decimals;
    int32_t  vdc_real_prec, vdc_real_decimals;
    int32_t  collecting;             // binary metafile defaults go to the collection
    int32_t  text_defaults;          // inside clear-text metafile defaults
    uint8_t *coll_start, *coll_pos, *coll_end;   // owned collection buffer
    int32_t  caller_stream;          // closing flushes the stream and leaves it open
    // the modes a picture starts with, as the reader restores them at BEGIN PICTURE
    int32_t  pic_colour_mode, pic_line_width_mode, pic_marker_size_mode,
             pic_edge_width_mode, pic_vdc_integer_prec, pic_vdc_real_prec;
    uint32_t record_style;           // the reader's data-record style for this file
};

struct RtoState {
    CgmOutputSlot       *slots[RTO_MAX_OUTPUTS];   // owned
    int                  current = -1;
    int                  open_count;
    void              *(*alloc)(size_t);
    void               (*release)(void *);
    const CgmKeywordRow *keywords;
    const CgmEnumRow    *enums;
};
extern RtoState rto_state;   // defined in rto_output.cpp

inline CgmOutputSlot *rto_cur()
{
    return rto_state.current >= 0 ? rto_state.slots[rto_state.current] : nullptr;
}

// A growable byte buffer through the writer's allocation hooks.
struct RtoBuffer {
    uint8_t *data;   // owned
    size_t   len, cap;
};
int  RTOP_BufferAppend(RtoBuffer *b, const void *p, size_t n);
void RTOP_BufferFree(RtoBuffer *b);

enum RtoSink : int {
    RTO_SINK_MEASURE = 0,   // binary: count the parameter bytes
    RTO_SINK_OUTPUT,        // the current output
    RTO_SINK_BUFFER,        // a data record being gathered
};

// The element being written (one per element operation).
struct CgmOutputElement {
    uint32_t   element;          // CgmElementIndex
    uint64_t   length;           // binary parameter bytes, measured first
    uint64_t   written;          // parameter bytes written (or measured) so far
    uint32_t   partition_left;   // bytes still free in the current partition
    int        more;             // another partition follows the current one
    int        pad;              // the last partition is odd: a zero byte ends it
    int        line_length;      // characters on the current clear-text line
    int        sink;             // RtoSink
    int        text;             // clear-text encoding
    RtoBuffer *buffer;           // RTO_SINK_BUFFER
    int        tokens;           // tokens put into the buffer so far
};

int RTO_Fail(int code);
void RTOP_KeepPictureDefaults(CgmOutputSlot *s);
void RTOP_RestorePictureDefaults(CgmOutputSlot *s);
void *RTO_Alloc(size_t size);
void  RTO_Free(void *p);

// ---- Output layer ----
int RTO_WriteBytes(const void *bytes, size_t count);
int RTO_FlushBuffer(CgmOutputSlot *slot);
int RTO_BeginElement(CgmOutputElement *e);
int RTO_EndElement(CgmOutputElement *e);
int RTO_EncodeBinaryHeader(CgmOutputElement *e, uint8_t out[4], int *header_length);

// ---- Parameter encoders (to the element's sink) ----
enum RtoIntKind : int {
    RTO_K_8 = 0, RTO_K_16, RTO_K_24, RTO_K_32,   // fixed widths
    RTO_K_COLOUR,        // colour precision
    RTO_K_COLOUR_INDEX,  // colour index precision
    RTO_K_INDEX,         // index precision
    RTO_K_ENUM,          // 16 bits
    RTO_K_INTEGER,       // integer precision
    RTO_K_VDC_INTEGER,   // VDC integer precision
};
enum RtoRealKind : int { RTO_R_FIXED32 = 0, RTO_R_FIXED64, RTO_R_FLOAT, RTO_R_DOUBLE,
                         RTO_R_REAL = 4, RTO_R_VDC = 5 };

int RTO_IntegerSize(int kind);    // bytes, or 0 for an undefined kind (3008 set)
int RTO_RealSize(int code);       // bytes, or 0 for an undefined code (3010 set)
int RTO_PutRawBytes(CgmOutputElement *e, const void *bytes, size_t count);
int RTO_PutToken(CgmOutputElement *e, const char *text, size_t n, size_t wrap_length);
int RTO_PutInteger(CgmOutputElement *e, int kind, int64_t value);
int RTO_PutReal(CgmOutputElement *e, int kind, double value);
int RTO_PutVdc(CgmOutputElement *e, CgmVdc value);
int RTO_PutPoint(CgmOutputElement *e, const CgmPoint *p);
int RTO_PutPoints(CgmOutputElement *e, const CgmPoint *p, uint32_t n);
int RTO_PutColor(CgmOutputElement *e, int direct, const uint32_t c[3]);
int RTO_PutEnum(CgmOutputElement *e, const uint8_t *rows, int count, int32_t value);
int RTO_PutString(CgmOutputElement *e, const char *text, size_t n);
// Cell values from packed or run-length data (binary layout) as clear-text tokens.
// Most cell values a clear-text cell array or pattern is written with.
constexpr uint64_t RTO_MAX_TEXT_CELLS = uint64_t(1) << 24;

struct RtoCells {
    const uint8_t *data;
    uint64_t       size;
    int64_t        nx, ny;          // cells per row, rows
    uint32_t       components;      // 1, or 3 in direct colour
    uint32_t       bits;            // bits per component value: 1..32
    int32_t        rep;             // 0 run length, 1 packed
    uint32_t       count_bits;      // run-length counts: 8, 16, 24 or 32
    uint32_t       row_align;       // rows start on multiples of this many bytes
};
// Calls fn for every value, row by row; 1 when the data runs out (3009 set).
int RTOP_ForEachCell(const RtoCells *c, int (*fn)(void *ctx, uint32_t value), void *ctx);

// ---- Structured data records ----
// Wrapped (one string parameter) or inline, as a reader of this file takes records.
int  RTO_PutDataRecord(CgmOutputElement *e, const CgmDataMember *members, uint32_t count);
int  RTO_CheckDataMember(const CgmDataMember *m, int depth);
