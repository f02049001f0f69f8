// The input window of an open file and the element loop: the window is
// refilled from the stream as the read position nears its end, element headers
// are read (binary words or clear-text keywords), and each element is either
// dispatched to its decoder or skipped. BEGIN METAFILE DEFAULTS REPLACEMENT
// re-dispatches the complete elements held in its binary parameters.
#include <algorithm>
#include <cstring>

#include "nc_status.h"
#include "rti_int.h"

int RTIP_RefillWindow(int *moved)
{
    CgmInputContext *c = rtip_cur();
    if (moved)
        *moved = 0;
    if (!c->several)
        return 0;
    if (c->unread == 0)
        return c->encoding == RTI_ENC_BINARY ? RTI_FAIL(RTI_E_TRUNCATED) : 0;
    size_t tail = size_t(c->end - c->pos);
    memmove(c->base, c->pos, tail);
    c->window_offset += uint64_t(c->pos - c->base);
    size_t want = c->capacity - tail;
    if (want > c->unread)
        want = size_t(c->unread);
    size_t got = fread(c->base + tail, 1, want, c->stream);
    c->pos = c->base;
    c->end = c->base + tail + got;
    c->unread -= got;
    if (moved)
        *moved = 1;
    if (got != want || ferror(c->stream))
        return RTI_FAIL(RTI_E_REFILL);
    return 0;
}

int RTIP_EnsureBytesSlow(size_t n, int *moved)
{
    CgmInputContext *c = rtip_cur();
    if (moved)
        *moved = 0;
    if (size_t(c->end - c->pos) >= n)
        return 0;
    bool binary = c->encoding == RTI_ENC_BINARY;
    if (!c->several || c->unread == 0)
        return binary ? RTI_FAIL(RTI_E_TRUNCATED) : 0;
    if (RTIP_RefillWindow(moved))
        return 1;
    if (binary && size_t(c->end - c->pos) < n)
        return RTI_FAIL(RTI_E_TRUNCATED);
    return 0;
}

int RTIP_SavePosition(RtiSavedPosition *s)
{
    CgmInputContext *c = rtip_cur();
    s->data_offset = c->window_offset + uint64_t(c->pos - c->base);
    s->pos = c->pos;
    return 0;
}

int RTIP_RestorePosition(const RtiSavedPosition *s)
{
    CgmInputContext *c = rtip_cur();
    if (s->data_offset >= c->window_offset &&
        s->data_offset <= c->window_offset + uint64_t(c->end - c->base)) {
        c->pos = c->base + (s->data_offset - c->window_offset);
        return 0;
    }
    if (fseek(c->stream, long(c->start_offset + s->data_offset), SEEK_SET) != 0)
        return RTI_FAIL(RTI_E_SEEK);
    c->window_offset = s->data_offset;
    c->unread = c->data_length - s->data_offset;
    c->pos = c->end = c->base;
    return RTIP_RefillWindow(nullptr);
}

int RTIP_ReadBinaryHeader(int full, uint32_t *index, uint32_t *length, uint32_t *cont)
{
    CgmInputContext *c = rtip_cur();
    if (RTIP_EnsureBytes(2, nullptr))
        return 1;
    uint32_t w = uint32_t(c->pos[0]) << 8 | c->pos[1];
    c->pos += 2;
    if (!full) {
        *length = w & 0x7FFF;
        *cont = w >> 15;
        return 0;
    }
    *index = RTIP_LookupBinary(int(w >> 12), int((w >> 5) & 0x7F));
    *length = w & 31;
    *cont = 0;
    if (*length == 31) {
        if (RTIP_EnsureBytes(2, nullptr))
            return 1;
        uint32_t w2 = uint32_t(c->pos[0]) << 8 | c->pos[1];
        c->pos += 2;
        *length = w2 & 0x7FFF;
        *cont = w2 >> 15;
    }
    if (*index == CGM_ENDMF) {
        *length = 0;
        *cont = 0;
    }
    return 0;
}

// Skips n bytes of the window and stream (no partition bookkeeping).
static int skip_raw(CgmInputContext *c, uint64_t n)
{
    while (n) {
        if (c->pos >= c->end && RTIP_RefillWindow(nullptr))
            return 1;
        if (c->pos >= c->end)
            return RTI_FAIL(RTI_E_TRUNCATED);
        size_t take = size_t(std::min<uint64_t>(n, uint64_t(c->end - c->pos)));
        c->pos += take;
        n -= take;
    }
    return 0;
}

int RTIP_FinishBinary(CgmDispatchRecord *r)
{
    CgmInputContext *c = rtip_cur();
    if (!r->cont && r->remaining + r->pad <= size_t(c->end - c->pos)) {
        c->pos += r->remaining + r->pad;   // the usual case: the rest lies in the window
        r->remaining = 0;
        r->pad = 0;
        return 0;
    }
    for (;;) {
        if (skip_raw(c, uint64_t(r->remaining) + r->pad))
            return 1;
        r->remaining = 0;
        r->pad = 0;
        if (!r->cont)
            return 0;
        uint32_t len, cont, dummy;
        if (RTIP_ReadBinaryHeader(0, &dummy, &len, &cont))
            return 1;
        r->remaining = len;
        r->cont = cont;
        r->pad = (len & 1) && !cont;
    }
}

int RTIP_SkipTextElement(CgmInputContext *c)
{
    RTIP_EnsureBytes(RTI_TEXT_AHEAD, nullptr);
    RtiText t = RTIP_TextAt(c);
    for (;;) {
        size_t safe = t.pos;   // start of the token being passed over
        if (t.pos >= t.len) {
            if (c->unread == 0) {
                RTIP_TextCommit(c, &t);
                return 0;   // the element ends where the data ends
            }
            if (RTIP_TextEnsure(c, &t, RTI_TEXT_AHEAD))
                return 1;
            continue;
        }
        char ch = t.s[t.pos];
        if (ch == ';' || ch == '/') {
            t.pos++;
            RTIP_SkipWhiteSpace(&t);
            RTIP_TextCommit(c, &t);
            return 0;
        }
        if (ch == '%' || ch == '"' || ch == '\'') {
            bool done;
            if (ch == '%') {
                const void *close = memchr(t.s + t.pos + 1, '%', t.len - t.pos - 1);
                done = close != nullptr;
                if (done)
                    t.pos = size_t(static_cast<const char *>(close) - t.s) + 1;
            } else {
                // a string: the delimiter written twice stands for itself
                size_t p = t.pos + 1;
                done = false;
                while (p < t.len) {
                    if (t.s[p] == ch) {
                        if (p + 1 < t.len && t.s[p + 1] == ch) {
                            p += 2;
                            continue;
                        }
                        if (p + 1 >= t.len && c->unread)
                            break;   // the doubling may continue in the next window
                        done = true;
                        t.pos = p + 1;
                        break;
                    }
                    p++;
                }
            }
            if (!done) {
                if (c->unread == 0) {
                    t.pos = t.len;
                    continue;
                }
                t.pos = safe;
                size_t before = t.len - t.pos;
                if (RTIP_TextEnsure(c, &t, RTI_WINDOW_SIZE))
                    return 1;
                if (t.len <= before)   // a token longer than the window
                    return RTI_FAIL(RTI_E_SYNTAX);
            }
            continue;
        }
        t.pos++;
    }
}

int RTIP_SkipElement(CgmDispatchRecord *r)
{
    CgmInputContext *c = rtip_cur();
    if (c->encoding == RTI_ENC_BINARY)
        return RTIP_FinishBinary(r);
    return RTIP_SkipTextElement(c);
}

int RTIP_DispatchElement(uint32_t index, uint32_t user, CgmDispatchRecord *r)
{
    CgmInputContext *c = rtip_cur();
    if (RTIP_DataExhausted(c) && index != CGM_ENDMF)
        return RTI_FAIL(RTI_E_NO_END);
    RtiDecoder decoder = index < CGM_CALLBACK_COUNT ? rti_state.handlers[index] : nullptr;
    r->element = index;
    r->user = user;
    if (!decoder)
        return RTIP_SkipElement(r);
    return decoder(r);
}

static bool always_decoded(uint32_t index)
{
    switch (index) {
    case CGM_MFDESC: case CGM_ENDMF: case CGM_VDCTYPE: case CGM_INTEGERPREC:
    case CGM_REALPREC: case CGM_INDEXPREC: case CGM_COLRPREC: case CGM_COLRINDEXPREC:
    case CGM_MAXCOLRINDEX: case CGM_BEGMFDEFAULTS: case CGM_COLRMODE: case CGM_LINEWIDTHMODE:
    case CGM_MARKERSIZEMODE: case CGM_EDGEWIDTHMODE: case CGM_VDCINTEGERPREC:
    case CGM_VDCREALPREC:
        return true;
    default:
        return false;
    }
}

// Whether a clear-text element whose parameters fail to parse may be passed
// over: not the delimiters (what they open would stay half open) nor the
// elements that set how later elements are decoded.
static bool skippable(uint32_t index)
{
    return index < CGM_ELEMENT_COUNT && !always_decoded(index) &&
           rti_state.keywords[index].cls != 0;
}

static bool syntax_fault(int code)
{
    return code == RTI_E_SYNTAX || code == RTI_E_RECORD_SYNTAX;
}

// Passes over the rest of a clear-text element whose decoder failed on its
// parameters, from just after its keyword through its terminator; the read
// goes on after it. 1 (the decoder's fault kept) when the element has no
// terminator before the end of the data.
static int pass_over(CgmInputContext *c, const RtiSavedPosition *params)
{
    int code = NcLastError;
    uint64_t offset = rti_state.element_offset;
    if (RTIP_RestorePosition(params) || RTIP_SkipTextElement(c))
        return 1;
    NcLastError = code;
    rti_state.element_offset = offset;
    if (RTIP_DataExhausted(c))
        return 1;
    RTIP_NoteSkipped();
    NcLastError = -1;
    return 0;
}

// Reads the next element's header into r; 1 with the code set (or, for clear
// text that holds no keyword, with no reader code).
static int read_element_header(CgmInputContext *c, CgmDispatchRecord *r)
{
    RTIP_MarkElementStart(c);
    if (RTIP_DataExhausted(c))
        return RTI_FAIL(RTI_E_NO_END);
    *r = CgmDispatchRecord{};
    if (c->encoding == RTI_ENC_BINARY) {
        uint32_t len, cont;
        if (c->end - c->pos >= 4) {
            // the usual case: the whole header lies in the window
            uint32_t w = uint32_t(c->pos[0]) << 8 | c->pos[1];
            r->element = rtip_binary_index.index[w >> 12][(w >> 5) & 0x7F];
            len = w & 31;
            c->pos += 2;
            if (len == 31) {
                uint32_t w2 = uint32_t(c->pos[0]) << 8 | c->pos[1];
                c->pos += 2;
                len = w2 & 0x7FFF;
                r->cont = w2 >> 15;
            }
            if (r->element == CGM_ENDMF)
                len = r->cont = 0;
            r->remaining = len;
            r->pad = (len & 1) && !r->cont;
            return 0;
        }
        if (RTIP_ReadBinaryHeader(1, &r->element, &len, &cont))
            return 1;
        r->remaining = len;
        r->cont = cont;
        r->pad = (len & 1) && !cont;
        return 0;
    }
    RTIP_EnsureBytes(RTI_TEXT_AHEAD, nullptr);
    RtiText t = RTIP_TextAt(c);
    RTIP_SkipWhiteSpace(&t);
    RTIP_TextCommit(c, &t);
    RTIP_MarkElementStart(c);
    if (RTIP_DataExhausted(c))
        return RTI_FAIL(RTI_E_NO_END);
    t = RTIP_TextAt(c);
    if (!RTIP_MatchClearTextKeyword(&t, &r->element))
        return 1;
    RTIP_TextCommit(c, &t);
    return 0;
}

int RTIP_ParseElements(int file, uint32_t skip, uint32_t user)
{
    rti_state.current = file;
    CgmInputContext *c = rtip_cur();
    bool in_defaults = false;   // clear-text defaults are read element by element here
    for (;;) {
        CgmDispatchRecord r;
        if (read_element_header(c, &r)) {
            RTIP_NoteFault();
            return 1;
        }
        uint32_t index = r.element;
        rti_state.element = index;
        bool decode = !skip || always_decoded(index) ||
                      (index < CGM_CALLBACK_COUNT && c->callbacks[index]);
        RtiSavedPosition params{};
        bool text = c->encoding == RTI_ENC_TEXT;
        if (text)
            RTIP_SavePosition(&params);
        int rc = decode ? RTIP_DispatchElement(index, user, &r) : RTIP_SkipElement(&r);
        if (rc && text && syntax_fault(RTI_GetLastError()) && skippable(index))
            rc = pass_over(c, &params);
        if (rc && RTI_GetLastError() != RTI_E_STOPPED) {
            RTIP_NoteFault();
            return 1;
        }
        // a picture starts with the modes of the defaults, whatever the last picture set;
        // one inside the defaults is only an element of them, as in binary
        if (index == CGM_BEGPIC && !in_defaults)
            RTIP_RestorePictureDefaults(c);
        else if (index == CGM_ENDMFDEFAULTS)
            RTIP_KeepPictureDefaults(c);
        if (index == CGM_BEGMFDEFAULTS)
            in_defaults = c->encoding == RTI_ENC_TEXT;
        else if (index == CGM_ENDMFDEFAULTS)
            in_defaults = false;
        if (rc)
            return 1;
        if (c->close_pending)
            return RTI_FAIL(RTI_E_ABORTED);
        if (index == CGM_ENDMF || r.element == CGM_ENDMF)   // also one inside the defaults
            return 0;
        if (RTIP_DataExhausted(c)) {
            RTIP_MarkElementStart(c);
            RTI_FAIL(RTI_E_NO_END);
            RTIP_NoteFault();
            return 1;
        }
    }
}
