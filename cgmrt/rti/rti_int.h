// Records and helpers shared by the reader's own files: the process-wide reader
// state, the per-file input context with its 64 KB window, the dispatch record
// that the element loop hands to a decoder, and the parameter readers.
// Invariant: base <= pos <= end <= base + window capacity; every read checks the
// bytes between pos and end and the bytes left in the element's partition.
#pragma once

#include <cstdio>

#include "rti.h"

constexpr size_t RTI_WINDOW_SIZE  = 65536;
constexpr size_t RTI_WINDOW_GUARD = 5;        // zero bytes after the window
constexpr size_t RTI_SCRATCH_SIZE = 524288;   // decoded parameter data
constexpr int    RTI_MAX_FILES    = 10;
constexpr size_t RTI_TEXT_AHEAD   = 32768;    // clear text before each keyword
constexpr size_t RTI_ITEM_AHEAD   = 8192;     // clear text before each list item
constexpr size_t RTI_TOKEN_SIZE   = 256;      // clear-text token buffers
constexpr size_t RTI_TEXT_LEAD    = 4096;     // white space and comments read before BEGMF

enum RtiEncoding : uint32_t {
    RTI_ENC_UNKNOWN   = 0,
    RTI_ENC_CHARACTER = 1,
    RTI_ENC_BINARY    = 2,
    RTI_ENC_TEXT      = 3,
};

struct CgmInputContext {
    uint32_t           encoding;   // RTI_ENC_BINARY or RTI_ENC_TEXT
    CgmElementCallback callbacks[CGM_CALLBACK_COUNT];
    uint8_t           *base;       // owned: window, capacity + guard bytes
    uint8_t           *pos;        // read position
    uint8_t           *end;        // end of valid data
    FILE              *stream;     // owned
    uint64_t           window_offset;   // offset of base in the CGM data
    uint64_t           unread;          // CGM data bytes not yet read from the stream
    uint32_t           several;         // data longer than one window
    uint32_t           vdc_type;        // 0 integer, 1 real
    uint32_t           colour_mode;     // 0 indexed, 1 direct
    uint32_t           line_width_mode, marker_size_mode, edge_width_mode;   // 0 abs, 1 scaled
    uint32_t           colour_prec, colour_index_prec, index_prec, integer_prec,
                       vdc_integer_prec;    // codes 0..3: 8, 16, 24, 32 bits
    uint32_t           real_prec, vdc_real_prec;   // 0 fixed 32, 1 fixed 64, 2 float, 3 double
    uint32_t           record_style;    // 0 unknown, 1 first record decides, 2 wrapped, 3 inline
    // picture descriptor and control modes as each BEGIN PICTURE restores them:
    // the defaults, as the defaults replacement changed them
    uint32_t           pic_colour_mode, pic_line_width_mode, pic_marker_size_mode,
                       pic_edge_width_mode, pic_vdc_integer_prec, pic_vdc_real_prec;
    // not part of the file's decoding state
    uint64_t           start_offset;    // bytes before the metafile in the file
    uint64_t           data_length;     // CGM data bytes (file less start offset)
    size_t             capacity;        // window capacity in bytes
    uint32_t           parsing;         // a parse of this file is running
    uint32_t           close_pending;   // closed from inside one of its callbacks
};

struct CgmDispatchRecord {
    uint32_t element;     // CgmElementIndex
    uint32_t cont;        // further partitions follow the current one
    uint32_t pad;         // a zero byte follows the current partition: its length is odd
                          // and it is the element's last (partitions before it run on)
    uint32_t remaining;   // bytes of the current partition not yet read
    uint32_t user;        // from RTI_ParseCgmFile
};

typedef int (*RtiDecoder)(CgmDispatchRecord *);

struct RtiState {
    bool              initialised;
    void           *(*alloc)(size_t);      // allocation hook
    void            (*release)(void *);    // release hook
    uint8_t          *scratch;             // owned, RTI_SCRATCH_SIZE bytes
    uint8_t          *list;                // owned: lists that outgrow the scratch buffer
    size_t            list_bytes;
    CgmInputContext  *slots[RTI_MAX_FILES];   // owned
    int               open_count;
    int               current = -1;        // file being parsed, -1 none
    int               option;
    const CgmKeywordRow *keywords;
    const CgmEnumRow    *enums;
    const RtiDecoder    *handlers;         // CGM_CALLBACK_COUNT entries
    const char          *fail_file;        // where the last failure was raised
    int                  fail_line;
    uint64_t             element_offset;   // file offset of the element being read
    uint32_t             element;          // its index; CGM_ELEMENT_COUNT before its header
};
extern RtiState rti_state;   // defined in rti_reader.cpp only

// Every failure passes here: stores the code in NcLastError, keeps where it
// was raised (the last one wins; RTI_Term clears it) and answers 1.
int RTI_Fail(int code, const char *file, int line);
#define RTI_FAIL(code) RTI_Fail((code), __FILE__, __LINE__)

uint32_t RTIP_DetectEncoding(const uint8_t *b);   // 4 bytes: an RtiEncoding
void *RTIP_Malloc(size_t n);
// Moves a list of bytes at items (the scratch buffer or the list block) into a
// list block of at least twice that size; answers the new place and its size in
// *room, or null when there is no memory (code 2003, items left as they were).
void *RTIP_GrowList(const void *items, size_t bytes, size_t *room);
void  RTIP_Free(void *p);
const RtiDecoder *RTIP_HandlerTable();
inline CgmInputContext *rtip_cur() { return rti_state.slots[rti_state.current]; }

// ---- Element table lookups (rti_table.cpp) ----
uint32_t RTIP_LookupBinary(int cls, int id);          // element index, alternatives mapped
struct RtiBinaryIndex {
    uint8_t index[16][128];   // class, id -> element index, alternatives mapped
};
extern const RtiBinaryIndex rtip_binary_index;
uint32_t RTIP_LookupKeyword(const char *word, size_t n);   // upper-cased word

// ---- Input window and element loop (rti_loop.cpp) ----
int  RTIP_ParseElements(int file, uint32_t skip, uint32_t user);
void RTIP_MarkElementStart(const CgmInputContext *c);   // the element starts at the read point
void RTIP_NoteFault();   // the parse fails at the element marked last
void RTIP_NoteSkipped(); // the element marked last is passed over
int  RTIP_RefillWindow(int *moved);
int  RTIP_EnsureBytesSlow(size_t n, int *moved);
// Makes n bytes available from the read position (refilling the window when
// fewer are left); *moved says whether the window moved.
inline int RTIP_EnsureBytes(size_t n, int *moved)
{
    const CgmInputContext *c = rtip_cur();
    if (size_t(c->end - c->pos) >= n) {
        if (moved)
            *moved = 0;
        return 0;
    }
    return RTIP_EnsureBytesSlow(n, moved);
}
inline bool RTIP_DataExhausted(const CgmInputContext *c)
{
    return c->pos >= c->end && c->unread == 0;
}
int  RTIP_ReadBinaryHeader(int full, uint32_t *index, uint32_t *length, uint32_t *cont);
int  RTIP_SkipElement(CgmDispatchRecord *r);
int  RTIP_DispatchElement(uint32_t index, uint32_t user, CgmDispatchRecord *r);
int  RTIP_FinishBinary(CgmDispatchRecord *r);   // skip the element's unread bytes

struct RtiSavedPosition {
    uint64_t data_offset;   // offset of the read point in the CGM data
    uint8_t *pos;
};
int RTIP_SavePosition(RtiSavedPosition *s);
int RTIP_RestorePosition(const RtiSavedPosition *s);

// ---- Binary parameter readers (rti_binary.cpp) ----
enum RtiIntKind : int {
    RTI_U8 = 0, RTI_U16, RTI_U24, RTI_U32, RTI_S8, RTI_S16, RTI_S24, RTI_S32,
    RTI_K_COLOUR = 8,   // colour precision, unsigned
    RTI_K_COLOUR_INDEX, // colour index precision, unsigned
    RTI_K_INDEX,        // index precision, signed
    RTI_K_ENUM,         // 16 bits signed
    RTI_K_INTEGER,      // integer precision, signed
    RTI_K_VDC_INTEGER,  // VDC integer precision, signed
};
enum RtiRealKind : int { RTI_R_FIXED32 = 0, RTI_R_FIXED64, RTI_R_FLOAT, RTI_R_DOUBLE,
                         RTI_R_REAL = 4, RTI_R_VDC = 5 };

bool RTIP_MoreParams(const CgmDispatchRecord *r);
int  RTIP_NextPartition(CgmDispatchRecord *r);
int  RTIP_ReadBytes(CgmDispatchRecord *r, void *dst, size_t count, int reverse);
int  RTIP_SkipBytes(CgmDispatchRecord *r, size_t count);
// The precision code (0..7: unsigned 8..32 bits, then signed 8..32 bits) of a kind.
inline int RTIP_KindCode(const CgmInputContext *c, int kind)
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
// The bytes of a value of precision code `code`, most significant first, from
// wherever they lie; 2014 for a code outside 0..7.
int RTIP_ReadWordSlow(CgmDispatchRecord *r, int code, uint32_t *raw);
inline int rtip_read_word(CgmDispatchRecord *r, int code, uint32_t *raw)
{
    CgmInputContext *c = rtip_cur();
    uint32_t nb = uint32_t(code & 3) + 1;
    if (code < 0 || code > 7 || r->remaining < nb || size_t(c->end - c->pos) < nb)
        return RTIP_ReadWordSlow(r, code, raw);
    // the usual case: the value lies whole in the partition and the window
    const uint8_t *b = c->pos;
    uint32_t v = 0;
    for (uint32_t i = 0; i < nb; i++)
        v = v << 8 | b[i];
    c->pos += nb;
    r->remaining -= nb;
    *raw = v;
    return 0;
}
inline int RTIP_ReadInteger(CgmDispatchRecord *r, int kind, int32_t *v)
{
    *v = 0;
    uint32_t raw;
    int code = RTIP_KindCode(rtip_cur(), kind);
    if (rtip_read_word(r, code, &raw))
        return 1;
    if (code >= 4) {
        int bits = ((code & 3) + 1) * 8;
        if (bits < 32 && (raw & (1u << (bits - 1))))
            raw |= ~0u << bits;   // sign-extend from the value's width
    }
    *v = int32_t(raw);
    return 0;
}
inline int RTIP_ReadUnsigned(CgmDispatchRecord *r, int kind, uint32_t *v)
{
    return rtip_read_word(r, RTIP_KindCode(rtip_cur(), kind), v);
}
int  RTIP_ReadReal(CgmDispatchRecord *r, int kind, double *v);
int  RTIP_ReadVdc(CgmDispatchRecord *r, uint32_t vdc_type, CgmVdc *v);
int  RTIP_ReadPoint(CgmDispatchRecord *r, CgmPoint *p);
// Decodes up to most points in one pass over the bytes that both the current
// partition and the window hold; answers how many. 0 when the next point
// crosses a partition or window edge (or the precision is invalid): read that
// one with RTIP_ReadPoint.
size_t RTIP_ReadPointRun(CgmDispatchRecord *r, CgmPoint *pts, size_t most);
int  RTIP_ReadColour(CgmDispatchRecord *r, uint32_t mode, CgmColour *c);
// String bytes go into buf when they fit capacity, else into an own block that
// is returned in *own (the caller frees it with RTIP_Free).
int  RTIP_ReadString(CgmDispatchRecord *r, char *buf, size_t capacity, CgmString *s,
                     char **own);
int  RTIP_MeasureData(CgmDispatchRecord *r, uint64_t *bytes);
int  RTIP_CopyData(CgmDispatchRecord *r, uint8_t *dst, uint64_t bytes);

// ---- Clear-text token readers (rti_text.cpp) ----
// A reader answers 1 when it found its token (position after it) and 0 when it
// did not (position unchanged); white-space and comment skippers never fail.
struct RtiText {
    const char *s;     // text: the window from the read position
    size_t      pos;   // offset into s
    size_t      len;   // text length
    int         at_end;
};

bool RTIP_IsIdentifierChar(int ch);
bool RTIP_IsWhiteSpace(int ch);
bool RTIP_IsHexDigit(int ch);
int  RTIP_SkipComment(RtiText *t);
void RTIP_SkipWhiteSpace(RtiText *t);
int  RTIP_AtWhiteSpace(RtiText *t);
int  RTIP_NeedWhiteSpace(RtiText *t);
int  RTIP_ReadComma(RtiText *t);
int  RTIP_ReadSeparator(RtiText *t);
int  RTIP_ReadTerminator(RtiText *t);
int  RTIP_MatchClearTextKeyword(RtiText *t, uint32_t *index);
// word: RTI_TOKEN_SIZE bytes, terminated; *n its length (a longer word is cut
// and marked by n == RTI_TOKEN_SIZE so it matches nothing)
int  RTIP_ReadWord(RtiText *t, char *word, size_t *n);
int  RTIP_ReadWordToSeparator(RtiText *t, char *word, size_t *n);
int  RTIP_ReadWordToTerminator(RtiText *t, char *word, size_t *n);
int  RTIP_MatchEnumRows(const char *word, size_t n, const uint8_t *rows, int count);
int  RTIP_MatchElementRows(const char *word, size_t n, const uint8_t *rows, int count);
int  RTIP_ReadSign(RtiText *t, int *sign);
int  RTIP_ReadDigits(RtiText *t, long *v);
int  RTIP_ReadDecimalInteger(RtiText *t, long *v);
int  RTIP_ReadRadixPrefix(RtiText *t, int *radix);
int  RTIP_ReadHexDigits(RtiText *t, char *digits, size_t *n);
uint32_t RTIP_ConvertRadix(const char *digits, size_t n, int radix);
int  RTIP_ReadBasedInteger(RtiText *t, long *v);
int  RTIP_ReadIntegerToken(RtiText *t, int32_t *v);
int  RTIP_ReadDecimalPointReal(RtiText *t, double *v);
int  RTIP_ReadMantissa(RtiText *t, double *v);
int  RTIP_ReadExponentInteger(RtiText *t, long *v);
int  RTIP_ReadExponentReal(RtiText *t, double *v);
int  RTIP_ReadRealToken(RtiText *t, double *v);
int  RTIP_ReadVdcToken(RtiText *t, uint32_t vdc_type, CgmVdc *v);
int  RTIP_ReadVdcPair(RtiText *t, uint32_t vdc_type, CgmVdc *a, CgmVdc *b);
int  RTIP_ReadPointToken(RtiText *t, uint32_t vdc_type, CgmPoint *p);
// Integer VDC: up to most points, each after a separator, read in one pass
// while they are written plainly (blanks, a comma, decimal digits); answers how
// many. 0 when the next item is anything else: read it with the readers above.
size_t RTIP_ReadIntegerPointRun(RtiText *t, CgmPoint *pts, size_t most);
int  RTIP_ReadColourToken(RtiText *t, uint32_t mode, CgmColour *c);
int  RTIP_ReadThreeIntegers(RtiText *t, int32_t v[3]);
// Copies the string into buf (capacity bytes); answers 0 also when it does not fit.
int  RTIP_ReadQuotedString(RtiText *t, char *buf, size_t capacity, CgmString *s);
int  RTIP_ReadStringSeparator(RtiText *t, char *buf, size_t capacity, CgmString *s);
int  RTIP_ReadStringTerminator(RtiText *t, char *buf, size_t capacity, CgmString *s);
int  RTIP_ReadCloseType(RtiText *t, int32_t *v);
int  RTIP_ReadEdgeFlag(RtiText *t, int32_t *v);
int  RTIP_ReadEdgePoint(RtiText *t, uint32_t vdc_type, CgmPolygonVertex *v);
int  RTIP_ReadAsfPair(RtiText *t, int32_t *type, int32_t *value);
int  RTIP_ReadCharSetEntry(RtiText *t, int32_t *type, char *buf, size_t capacity,
                           CgmString *s);
int  RTIP_CountHexBytes(RtiText *t, size_t *bytes);
int  RTIP_ReadHexBytes(RtiText *t, uint8_t *dst, size_t bytes);

// The text of the current file's window from its read position.
RtiText RTIP_TextAt(const CgmInputContext *c);
// Moves the read position past what t consumed.
void RTIP_TextCommit(CgmInputContext *c, const RtiText *t);
// Commits t, makes n bytes available and fetches t again.
int  RTIP_TextEnsure(CgmInputContext *c, RtiText *t, size_t n);   // 1: refill failed
// Skips one clear-text element from the read position through its terminator.
int  RTIP_SkipTextElement(CgmInputContext *c);

// ---- Decoders (rti_decode*.cpp) and data records (rti_sdr.cpp) ----
#define CGM_ELEMENT(name, cls, id, decoder) int RTIP_Decode##decoder(CgmDispatchRecord *r);
#include "rti_elements.h"
#undef CGM_ELEMENT

void RTIP_KeepPictureDefaults(CgmInputContext *c);
void RTIP_RestorePictureDefaults(CgmInputContext *c);
void RTIP_ClassifyProducer(CgmInputContext *c, const char *desc, size_t n);
int  RTIP_ProducerVersion(const char *upper, size_t n);

// Arena over a caller-given buffer: values are laid out rounded up to 8 bytes.
struct RtiArena {
    uint8_t *next;
    size_t   room;
};
void *RTIP_ArenaTake(RtiArena *a, size_t bytes);   // null when no room

// Parameter access shared by both encodings, used by decoders and data records.
struct RtiParams {
    CgmDispatchRecord *r;
    CgmInputContext   *c;
    bool               text;
    RtiText            t;       // clear text: the element's text
    bool               first;   // clear text: next parameter follows the keyword
};
inline void RTIP_ParamsBegin(RtiParams *p, CgmDispatchRecord *r)
{
    p->r = r;
    p->c = rtip_cur();
    p->text = p->c->encoding == RTI_ENC_TEXT;
    p->first = true;
    if (p->text)
        p->t = RTIP_TextAt(p->c);
    else
        p->t = RtiText{};
}
int  RTIP_ParamSep(RtiParams *p);    // clear text: white space or separator
bool RTIP_ParamMore(RtiParams *p);   // more parameters before the element's end
int  RTIP_ParamInt(RtiParams *p, int kind, int32_t *v);
int  RTIP_ParamReal(RtiParams *p, int kind, double *v);
int  RTIP_ParamVdc(RtiParams *p, CgmVdc *v);
int  RTIP_ParamPoint(RtiParams *p, CgmPoint *pt);
int  RTIP_ParamColour(RtiParams *p, uint32_t mode, CgmColour *c);
int  RTIP_ParamEnum(RtiParams *p, const uint8_t *rows, int count, int32_t *v);
int  RTIP_ParamString(RtiParams *p, RtiArena *a, CgmString *s, char **own);
int  RTIP_ParamEnd(RtiParams *p);    // clear text: the terminator

int RTIP_DataRecordStyle(RtiParams *p);   // 1 wrapped, 0 inline
int RTIP_ReadDataRecord(RtiParams *p, CgmDataMember *members, uint32_t most,
                        uint32_t *count, RtiArena *a, int appended);
int  RTIP_ReadDataMember(RtiParams *p, int wrapped, CgmDataMember *m, RtiArena *a, int depth);

// Calls the element's callback, when the file has one, with the record and the
// given arguments: 0 go on, 1 stop asked (code 2026 set), -1 abort (2013 set).
template <class... A>
int RTIP_Deliver(RtiParams *p, A... args)
{
    uint32_t e = p->r->element;
    CgmElementCallback cb = e < CGM_CALLBACK_COUNT ? p->c->callbacks[e] : nullptr;
    if (!cb)
        return 0;
    CgmElementRecord rec{e, p->r->user};
    auto fn = reinterpret_cast<int (*)(CgmElementRecord *, A...)>(
        reinterpret_cast<void (*)()>(cb));
    int res = fn(&rec, args...);
    if (res == -2) {
        RTI_FAIL(RTI_E_STOPPED);
        return 1;
    }
    if (res == 0 || res == -1) {
        RTI_FAIL(RTI_E_ABORTED);
        return -1;
    }
    return 0;
}

// Ends an element after its callback: the rest of a binary element is skipped,
// clear text moves past the consumed text. Answers the decoder's result.
int RTIP_FinishSlow(RtiParams *p, int delivered);
inline int RTIP_Finish(RtiParams *p, int delivered)
{
    CgmDispatchRecord *r = p->r;
    CgmInputContext *c = p->c;
    if (delivered == 0 && !p->text && !r->cont &&
        r->remaining + r->pad <= size_t(c->end - c->pos)) {
        // the usual case: the rest of a binary element lies in the window
        c->pos += r->remaining + r->pad;
        r->remaining = 0;
        r->pad = 0;
        return 0;
    }
    return RTIP_FinishSlow(p, delivered);
}
