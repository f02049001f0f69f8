// The reader's public operations: start and stop, encoding detection, opening
// and closing input files, callback registration and the parse entry point.
// Opening pushes its failure texts on the message stack; every other failure
// only sets its code in NcLastError.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nc_strings.h"
#include "ni_msgstack.h"
#include "nc_status.h"
#include "rti_int.h"

// The one global state that every open file shares: input slots, scratch and list buffers,
// allocation hooks, current file and failure location.
RtiState rti_state;

namespace {
// Set by RTIP_NoteFault. RTI_Init and each RTI_ParseCgmFile clear it.
struct LastFault {
    bool     set;
    RtiFault fault;
} last_fault;

// Reset by RTI_Init and RTI_OpenCgmFile but not by parsing, so counts add up over several parse
// calls on one file.
struct Skipped {
    uint32_t count;
    RtiFault first;
} skipped;
}

void RTIP_MarkElementStart(const CgmInputContext *c)
{
    // The absolute file offset adds the lead before the metafile, the window's offset in the data
    // and the position inside the window. For example, start 3, window at 8192 and pos 10 give
    // 8205. element stays CGM_ELEMENT_COUNT until the element is known.
    rti_state.element_offset = c->start_offset + c->window_offset + uint64_t(c->pos - c->base);
    rti_state.element = CGM_ELEMENT_COUNT;
}

void RTIP_NoteFault()
{
    // Each call overwrites the previous fault, so only the latest is kept.
    last_fault = {true, {NcLastError, rti_state.element_offset, rti_state.element}};
}

void RTIP_NoteSkipped()
{
    // The post-increment means only the first skipped element's details are stored; later ones are
    // only counted.
    if (skipped.count++ == 0)
        skipped.first = {NcLastError, rti_state.element_offset, rti_state.element};
}

uint32_t RTI_GetSkippedElements(RtiFault *first)
{
    // *first is written only when first is non-null and at least one element was skipped.
    if (first && skipped.count)
        *first = skipped.first;
    return skipped.count;
}

int RTI_GetLastFault(RtiFault *fault)
{
    // Returns 1 when no fault has been recorded since the last init or parse. fault may be null to
    // only test.
    if (!last_fault.set)
        return 1;
    if (fault)
        *fault = last_fault.fault;
    return 0;
}

// Always returns 1, so callers can return the RTI_FAIL result directly.
int RTI_Fail(int code, const char *file, int line)
{
    NcLastError = code;
    rti_state.fail_file = file;
    rti_state.fail_line = line;
    return 1;
}

namespace {

void push_message(const char *source, int line, const char *fmt, const char *arg)
{
    char text[1200];
    // Messages longer than the buffer are truncated by snprintf.
    snprintf(text, sizeof text, fmt, arg);
    NC_PushMessage(text, NC_SEVERITY_ERROR, source, uint32_t(line));
}

struct Inquiry {
    uint32_t encoding;
    uint64_t start;   // bytes of blanks and tabs before the metafile
    uint64_t size;    // file size, 0 when unknown
};

} // namespace

uint32_t RTIP_DetectEncoding(const uint8_t *b)
{
    // Needs at least 4 readable bytes at b. The clear-text test ignores case, so "begmf" is also
    // recognised.
    if (b[0] == 0x00 && b[1] >= 0x20 && b[1] <= 0x3F)
        return RTI_ENC_BINARY;
    if (toupper(b[0]) == 'B' && toupper(b[1]) == 'E' && toupper(b[2]) == 'G' &&
        toupper(b[3]) == 'M')
        return RTI_ENC_TEXT;
    if (b[0] == '0' && b[1] == ' ')
        return RTI_ENC_CHARACTER;
    return RTI_ENC_UNKNOWN;
}

// Clear text may open with any white space and comments before BEGMF: the
// length of that lead within the bytes given (all of them when it does not end
// there).
static size_t text_lead(const uint8_t *b, size_t n)
{
    size_t p = 0;
    while (p < n) {
        if (b[p] == '%') {
            // The search for the closing percent sign starts after the opening one; n - p - 1 is
            // the count of bytes left after it.
            const void *close = memchr(b + p + 1, '%', n - p - 1);
            if (!close)
                return n;
            p = size_t(static_cast<const uint8_t *>(close) - b) + 1;
        } else if (isspace(b[p])) {
            p++;
        } else {
            break;
        }
    }
    return p;
}

// Checks, in order, an empty path, a directory and read rights, then reads the first bytes to find
// the encoding and the lead before the metafile. Each failure pushes its own message. A file whose
// encoding is not recognised still returns 0, with encoding left zeroed.
static int inquire(const char *path, Inquiry *q)
{
    *q = Inquiry{};
    if (!path || !*path) {
        push_message("RTIP_InquireCgmFile", __LINE__,
                     "Unable to open CGM file '%s'.\nThe file does not exist.", "");
        return RTI_FAIL(RTI_E_NOT_FOUND);
    }
    if (NC_FileTest(path, NC_FILE_DIR)) {
        push_message("RTIP_InquireCgmFile", __LINE__, "Unable to open '%s', it is a directory.",
                     path);
        return RTI_FAIL(RTI_E_NOT_FOUND);
    }
    if (!NC_FileTest(path, NC_FILE_READ)) {
        struct stat st;
        // stat tells an existing file without read rights from one that does not exist.
        if (stat(path, &st) == 0) {
            push_message("RTIP_InquireCgmFile", __LINE__,
                         "Unable to open CGM file '%s'.\nThe user has no read rights.", path);
            return RTI_FAIL(RTI_E_NO_READ_RIGHTS);
        }
        push_message("RTIP_InquireCgmFile", __LINE__,
                     "Unable to open CGM file '%s'.\nThe file does not exist.", path);
        return RTI_FAIL(RTI_E_NOT_FOUND);
    }
    FILE *f = fopen(path, "rb");
    if (!f) {
        push_message("RTIP_InquireCgmFile", __LINE__,
                     "Unable to open CGM file '%s'.\nThe file failed opening for binary read.",
                     path);
        return RTI_FAIL(RTI_E_OPEN);
    }
    uint8_t head[RTI_TEXT_LEAD];
    size_t got = fread(head, 1, sizeof head, f);
    // Only a read that got nothing and set the error flag fails. A short read from a small file is
    // normal.
    bool failed = got == 0 && ferror(f);
    fclose(f);
    if (failed) {
        push_message("RTIP_InquireCgmFile", __LINE__,
                     "Unable to read CGM file '%s'.\nThe file failed a binary read request.",
                     path);
        return RTI_FAIL(RTI_E_FIRST_READ);
    }
    struct stat st;
    // size stays 0 when stat fails or the file is empty.
    if (stat(path, &st) == 0 && st.st_size > 0)
        q->size = uint64_t(st.st_size);
    if (got < 4)
        return 0;
    // up to 26 blanks and tabs may stand before the metafile
    size_t first = got < 32 ? got : 32;
    // Each offset is tried only while blanks or tabs precede it; the first other byte stops the
    // scan. p + 5 < first keeps the 4 bytes tested inside what was read; with 32 bytes, offsets 0
    // to 26 are tried.
    for (size_t p = 0; p + 5 < first; p++) {
        uint32_t enc = RTIP_DetectEncoding(head + p);
        if (enc != RTI_ENC_UNKNOWN) {
            q->encoding = enc;
            q->start = p;
            return 0;
        }
        if (head[p] != ' ' && head[p] != '\t')
            break;
    }
    // Fallback for clear text led by comments or other white space such as newlines. The lead is
    // measured over all bytes read, not just the first 32.
    size_t p = text_lead(head, got);
    if (p + 5 <= got && RTIP_DetectEncoding(head + p) == RTI_ENC_TEXT) {
        q->encoding = RTI_ENC_TEXT;
        q->start = p;
    }
    return 0;
}

void *RTIP_Malloc(size_t n)
{
    // The allocation hook given to RTI_Init is used when set. On failure a message is pushed,
    // RTI_E_NO_MEMORY is set and null is returned.
    void *p = rti_state.alloc ? rti_state.alloc(n) : malloc(n);
    if (!p) {
        char text[96];
        snprintf(text, sizeof text, "Memory allocation failed with request for %zu bytes.", n);
        NC_PushMessage(text, NC_SEVERITY_ERROR, "RTIP_Buffer", __LINE__);
        RTI_FAIL(RTI_E_NO_MEMORY);
    }
    return p;
}

void *RTIP_GrowList(const void *items, size_t bytes, size_t *room)
{
    // The block holds at least twice the bytes copied and at least twice the scratch size. *room
    // receives its capacity. On allocation failure null is returned and the list is unchanged.
    size_t want = std::max(2 * bytes, 2 * RTI_SCRATCH_SIZE);
    // An existing list large enough is reused, unless items already is that list, in which case a
    // larger block is always made.
    if (items != rti_state.list && rti_state.list_bytes >= want) {
        memcpy(rti_state.list, items, bytes);
        *room = rti_state.list_bytes;
        return rti_state.list;
    }
    auto *block = static_cast<uint8_t *>(RTIP_Malloc(want));
    if (!block)
        return nullptr;
    memcpy(block, items, bytes);
    // The old block is freed only after the copy, because items may point into it.
    RTIP_Free(rti_state.list);
    rti_state.list = block;
    rti_state.list_bytes = want;
    *room = want;
    return block;
}

void RTIP_Free(void *p)
{
    if (!p)
        return;
    // The release hook should match the allocation hook, since blocks from either path come here.
    if (rti_state.release)
        rti_state.release(p);
    else
        free(p);
}

int RTI_Init(void *(*alloc_hook)(size_t), void (*release_hook)(void *))
{
    // A second init first closes every open file and frees the buffers.
    if (rti_state.initialised)
        RTI_Term();
    // -1 stands for no error; RTI_GetLastError reports anything outside 2000..2999 as -1.
    NcLastError = -1;
    last_fault = {};
    skipped = {};
    rti_state.alloc = alloc_hook;
    rti_state.release = release_hook;
    rti_state.scratch = static_cast<uint8_t *>(RTIP_Malloc(RTI_SCRATCH_SIZE));
    if (!rti_state.scratch) {
        // Clearing the whole state also drops the hooks and leaves the reader uninitialised.
        rti_state = RtiState{};
        return 1;
    }
    rti_state.open_count = 0;
    rti_state.current = -1;
    rti_state.option = 0;
    RTI_GetKeywordTables(&rti_state.keywords, &rti_state.enums);
    rti_state.handlers = RTIP_HandlerTable();
    rti_state.initialised = true;
    return 0;
}

static void close_input(int file)
{
    // An empty slot is a no-op, so RTI_Term can sweep all slots.
    CgmInputContext *c = rti_state.slots[file];
    if (!c)
        return;
    RTIP_Free(c->base);
    if (c->stream)
        fclose(c->stream);
    RTIP_Free(c);
    rti_state.slots[file] = nullptr;
    rti_state.open_count--;
    // current is reset so it never names a closed slot.
    if (rti_state.current == file)
        rti_state.current = -1;
}

int RTI_Term()
{
    for (int i = 0; i < RTI_MAX_FILES; i++)
        close_input(i);
    RTIP_Free(rti_state.scratch);
    RTIP_Free(rti_state.list);
    // The reset also clears initialised, so files cannot be opened until RTI_Init runs again.
    rti_state = RtiState{};
    return 0;
}

int RTI_SetOption(int option)
{
    // Out-of-range values leave the current option unchanged.
    if (option < 0 || option > 4095)
        return RTI_FAIL(RTI_E_OPTION);
    rti_state.option = option;
    return 0;
}

// Runs the same checks as opening without keeping the file open. The outputs are zeroed first so
// they are defined on failure, and *header is always left 0.
int RTI_InquireCgmFile(const char *path, uint32_t *encoding, uint32_t *header)
{
    *encoding = 0;
    *header = 0;
    Inquiry q;
    if (inquire(path, &q))
        return 1;
    *encoding = q.encoding;
    return 0;
}

static void init_context(CgmInputContext *c, uint32_t encoding)
{
    // A new file starts with no callbacks. Its precisions and modes are set to starting values,
    // which also become the picture defaults.
    for (auto &cb : c->callbacks)
        cb = nullptr;
    c->encoding = encoding;
    c->vdc_type = 0;
    c->colour_mode = 0;
    c->line_width_mode = c->marker_size_mode = c->edge_width_mode = 1;
    c->colour_prec = 0;
    c->colour_index_prec = 0;
    c->index_prec = 1;
    c->integer_prec = 1;
    c->vdc_integer_prec = 1;
    c->real_prec = 0;
    c->vdc_real_prec = 0;
    c->record_style = 0;
    RTIP_KeepPictureDefaults(c);
}

// Snapshot of the six values that RTIP_RestorePictureDefaults puts back; the two lists must name
// the same fields.
void RTIP_KeepPictureDefaults(CgmInputContext *c)
{
    c->pic_colour_mode = c->colour_mode;
    c->pic_line_width_mode = c->line_width_mode;
    c->pic_marker_size_mode = c->marker_size_mode;
    c->pic_edge_width_mode = c->edge_width_mode;
    c->pic_vdc_integer_prec = c->vdc_integer_prec;
    c->pic_vdc_real_prec = c->vdc_real_prec;
}

void RTIP_RestorePictureDefaults(CgmInputContext *c)
{
    c->colour_mode = c->pic_colour_mode;
    c->line_width_mode = c->pic_line_width_mode;
    c->marker_size_mode = c->pic_marker_size_mode;
    c->edge_width_mode = c->pic_edge_width_mode;
    c->vdc_integer_prec = c->pic_vdc_integer_prec;
    c->vdc_real_prec = c->pic_vdc_real_prec;
}

// Takes the lowest free slot and allocates a buffer for one window of the data after the lead,
// plus a zeroed guard. It reads the first window and returns the slot, or -1. The caller must
// still run init_context.
static int open_input(const char *path, const Inquiry &q)
{
    if (!rti_state.initialised) {
        RTI_FAIL(RTI_E_NOT_OPEN);
        return -1;
    }
    int slot = -1;
    for (int i = 0; i < RTI_MAX_FILES && slot < 0; i++)
        if (!rti_state.slots[i])
            slot = i;
    // open_count is checked as well as the slot search, so both must agree before a file is added.
    if (rti_state.open_count >= RTI_MAX_FILES || slot < 0) {
        NC_PushMessage("Too many CGM files currently open for parsing.", NC_SEVERITY_ERROR,
                       "RTIP_OpenCgmFile", __LINE__);
        RTI_FAIL(RTI_E_TOO_MANY_FILES);
        return -1;
    }
    FILE *f = fopen(path, "rb");
    if (!f) {
        push_message("RTIP_OpenCgmFile", __LINE__,
                     "Unable to open CGM file '%s'.\nThe file failed opening for binary read.",
                     path);
        RTI_FAIL(RTI_E_OPEN);
        return -1;
    }
    // The data length excludes the lead: size 100000 with start 3 gives 99997. It is 0 when the
    // size is unknown.
    uint64_t length = q.size > q.start ? q.size - q.start : 0;
    // Data beyond one window is left in the stream and counted in unread.
    size_t window = length < RTI_WINDOW_SIZE ? size_t(length) : RTI_WINDOW_SIZE;
    size_t capacity = window;
    uint8_t *base = static_cast<uint8_t *>(RTIP_Malloc(capacity + RTI_WINDOW_GUARD));
    if (!base) {
        NC_PushMessage("Unable to obtain memory for parsing buffer.", NC_SEVERITY_ERROR,
                       "RTIP_OpenCgmFile", __LINE__);
        fclose(f);
        return -1;
    }
    // The guard bytes after the window are zeroed, so reads just past its end see zeros.
    memset(base + capacity, 0, RTI_WINDOW_GUARD);
    // The lead is skipped only when there is one. A short first read fails, because the window
    // size came from stat.
    if ((q.start && fseek(f, long(q.start), SEEK_SET) != 0) ||
        fread(base, 1, window, f) != window || ferror(f)) {
        push_message("RTIP_OpenCgmFile", __LINE__,
                     "Unable to read CGM file '%s'.\nThe file failed a binary read request.",
                     path);
        RTIP_Free(base);
        fclose(f);
        RTI_FAIL(RTI_E_FIRST_READ);
        return -1;
    }
    auto *c = static_cast<CgmInputContext *>(RTIP_Malloc(sizeof(CgmInputContext)));
    if (!c) {
        NC_PushMessage("Unable to obtain memory for data block.", NC_SEVERITY_ERROR,
                       "RTIP_OpenCgmFile", __LINE__);
        RTIP_Free(base);
        fclose(f);
        return -1;
    }
    // The context is zeroed so every field not set below, such as parsing, close_pending and
    // callbacks, starts cleared.
    memset(static_cast<void *>(c), 0, sizeof *c);
    c->base = c->pos = base;
    c->end = base + window;
    c->stream = f;
    c->window_offset = 0;
    c->unread = length - window;
    c->several = length > RTI_WINDOW_SIZE;
    c->start_offset = q.start;
    c->data_length = length;
    c->capacity = capacity;
    rti_state.slots[slot] = c;
    rti_state.open_count++;
    return slot;
}

int RTI_OpenCgmFile(const char *path, uint32_t *encoding, uint32_t *header)
{
    *encoding = 0;
    *header = 0;
    // Skipped-element counts start over for each opened file.
    skipped = {};
    Inquiry q;
    if (inquire(path, &q))
        return -1;
    *encoding = q.encoding;
    // Character-encoded files are recognised but rejected with their own message; anything else
    // not binary or clear text is rejected as not a CGM file.
    if (q.encoding == RTI_ENC_CHARACTER) {
        push_message("RTI_OpenCgmFile", __LINE__,
                     "Unable to parse CGM Char encoded file '%s'.\n"
                     "The character encoding is not read: the CGM encoding must be Clear "
                     "Text or Binary.",
                     path);
        RTI_FAIL(RTI_E_ENCODING);
        return -1;
    }
    if (q.encoding != RTI_ENC_BINARY && q.encoding != RTI_ENC_TEXT) {
        push_message("RTI_OpenCgmFile", __LINE__,
                     "Unable to determine CGM encoding for file '%s'.\n"
                     "The file is not a valid CGM file.",
                     path);
        RTI_FAIL(RTI_E_ENCODING);
        return -1;
    }
    int file = open_input(path, q);
    if (file < 0)
        return -1;
    init_context(rti_state.slots[file], q.encoding);
    return file;
}

static int check_file(int file)
{
    // An index out of range gives RTI_E_BAD_FILE; an empty or half-built slot gives
    // RTI_E_NOT_OPEN.
    if (file < 0 || file >= RTI_MAX_FILES)
        return RTI_FAIL(RTI_E_BAD_FILE);
    CgmInputContext *c = rti_state.slots[file];
    if (!c || !c->stream || !c->base)
        return RTI_FAIL(RTI_E_NOT_OPEN);
    return 0;
}

int RTI_SetElementCallback(int file, int element, CgmElementCallback cb)
{
    if (check_file(file))
        return 1;
    if (element < 0 || element >= CGM_CALLBACK_COUNT)
        return RTI_FAIL(RTI_E_BAD_ELEMENT);
    // A null callback removes any earlier one for that element.
    rti_state.slots[file]->callbacks[element] = cb;
    return 0;
}

int RTI_CloseCgmFile(int file)
{
    if (check_file(file))
        return 1;
    CgmInputContext *c = rti_state.slots[file];
    // While the file is being parsed its context must stay alive, so RTI_ParseCgmFile closes it
    // once RTIP_ParseElements returns.
    if (c->parsing) {
        // closed from one of its own callbacks: the parse ends after this element
        c->close_pending = 1;
        return 0;
    }
    close_input(file);
    return 0;
}

int RTI_GetLastError()
{
    return NcLastError >= 2000 && NcLastError <= 2999 ? NcLastError : -1;
}

int RTI_GetVdcInfo(int file, uint32_t *vdc_type)
{
    *vdc_type = 0;
    if (check_file(file))
        return 1;
    *vdc_type = rti_state.slots[file]->vdc_type;
    return 0;
}

int RTI_ParseCgmFile(int file, uint32_t skip, uint32_t user)
{
    NcLastError = -1;
    last_fault = {};
    if (check_file(file))
        return 1;
    CgmInputContext *c = rti_state.slots[file];
    // The parsing flag rejects a nested parse of the same file from its own callbacks.
    if (c->parsing)   // already being parsed further up this stack
        return RTI_FAIL(RTI_E_NOT_OPEN);
    // current is saved and restored, so a parse of another file started from a callback leaves the
    // caller's current file in place.
    int saved = rti_state.current;
    c->parsing = 1;
    int rc = RTIP_ParseElements(file, skip, user);
    c->parsing = 0;
    int err = RTI_GetLastError();
    // The file stays open only when the parse ended with RTI_E_STOPPED and no close was requested.
    // Every other outcome, success included, closes it.
    if (err != RTI_E_STOPPED || c->close_pending)
        close_input(file);
    // The filtered code is written back, so after a parse any code outside 2000..2999 reads as -1.
    NcLastError = err;
    rti_state.current = saved;
    return rc;
}

// ---- Producer classification ----

int RTIP_ProducerVersion(const char *upper, size_t n)
{
    static const char key[] = "VERSION ";
    const size_t k = sizeof key - 1;
    // Only the first occurrence of the key is used. The result is 1 without a key, and otherwise 3
    // when the number is below 5 and 2 when it is not. "VERSION 4" gives 3, "VERSION 12" gives 2,
    // and "VERSION X" reads 0 and gives 3.
    for (size_t i = 0; i + k <= n; i++) {
        if (memcmp(upper + i, key, k) != 0)
            continue;
        // the number as atoi reads it: blanks, sign, digits
        size_t p = i + k;
        while (p < n && isspace(static_cast<unsigned char>(upper[p])))
            p++;
        int sign = 1;
        if (p < n && (upper[p] == '+' || upper[p] == '-'))
            sign = upper[p++] == '-' ? -1 : 1;
        long v = 0;
        // Digits stop being added once v reaches 100000, so v cannot overflow.
        while (p < n && isdigit(static_cast<unsigned char>(upper[p])) && v < 100000)
            v = v * 10 + (upper[p++] - '0');
        return sign * v < 5 ? 3 : 2;
    }
    return 1;
}

// Plain case-sensitive substring test; the caller upper-cases the text first.
static bool contains(const char *s, size_t n, const char *word)
{
    size_t k = strlen(word);
    for (size_t i = 0; i + k <= n; i++)
        if (memcmp(s + i, word, k) == 0)
            return true;
    return false;
}

// Sets the file's record style once: 1 decides from the first record's data, 2 means wrapped and 3
// inline, as RTIP_DataRecordStyle reads them. An empty description gives 2. The first three words
// give 1, the fourth leaves the choice to the version, and anything else gives 2.
void RTIP_ClassifyProducer(CgmInputContext *c, const char *desc, size_t n)
{
    if (c->record_style != 0)
        return;
    if (n == 0) {
        c->record_style = 2;
        return;
    }
    char *copy = static_cast<char *>(RTIP_Malloc(n));
    // When the copy cannot be allocated, the style stays 0, so a later description can still set
    // it.
    if (!copy)
        return;
    for (size_t i = 0; i < n; i++)
        copy[i] = char(toupper(static_cast<unsigned char>(desc[i])));
    if (contains(copy, n, "NOVAGRID") || contains(copy, n, "QUARLINE") ||
        contains(copy, n, "KESTRAVO"))
        c->record_style = 1;
    else if (contains(copy, n, "VECTOVIEW"))
        c->record_style = uint32_t(RTIP_ProducerVersion(copy, n));
    else
        c->record_style = 2;
    RTIP_Free(copy);
}
