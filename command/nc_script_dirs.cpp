// Script directories and their catalogues (basic.cdb: which file of the
// directory defines each public routine), scrambled sources (.enc) and the
// command overrides scripts install.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "bas.h"
#include "nc.h"
#include "nc_options.h"
#include "nc_script.h"
#include "nc_strings.h"
#include "nc_ws.h"

namespace {

const char CATALOG_NAME[] = "basic.cdb";
const char CATALOG_MAGIC[] = "Halyx CDB V8";
// Layout of basic.cdb: a HEADER_SIZE-byte header, then fixed RECORD_SIZE-byte records. Each record
// holds the routine name at offset 0, the defining file at FILE_OFFSET, and two little-endian
// words at ROUTINE_OFFSET and PARAM_OFFSET. Bytes 338 and 339 lie between the end of the file
// field (82 + 256) and the routine word, and pack leaves them zero.
enum {
    HEADER_SIZE = 63,
    RECORD_SIZE = 348,
    NAME_FIELD = 82,        // bytes 0-81
    FILE_FIELD = 256,       // bytes 82-337
    FILE_OFFSET = 82,
    ROUTINE_OFFSET = 340,
    PARAM_OFFSET = 344,
    PATH_MAX_TEXT = 1023,
    HEADER_LINE = 64,       // a scrambled source's header line; the body follows
    SCRAMBLE_SHIFT = 0xF5,  // added to every byte but line feeds
};

// Text that starts with one of these lines and is longer than HEADER_LINE bytes counts as
// scrambled. Its scrambled body starts HEADER_LINE bytes in.
const char *const scrambled_headers[] = {
    "Halyx Encrypted BasicScript Source",
    "Zanderholm Encrypted BasicScript Source",
    "Quarline Encrypted BasicScript Source",
};

// Position i of a descrambled block takes byte block_order[i] of the scrambled one.
const int block_order[6] = {3, 0, 5, 1, 4, 2};

// One catalogue record, unpacked.
struct CatalogRecord {
    std::string name;       // empty: no routine
    std::string file;
    // As records_of builds it: the routine attribute in the low 16 bits, bit 24 for info.kind 1,
    // and bit 28 when the source was scrambled.
    uint32_t    routineWord = 0;
    // The low 8 bits count reference parameters. Routine records add 0x100, a source without
    // public routines gets 0x1100, and a failed compile leaves 0.
    uint32_t    paramWord = 0;
};

// Little-endian. The top byte is widened to uint32_t before its 24-bit shift, so it is never
// shifted into the sign bit of an int.
uint32_t get_u32(const unsigned char *p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Writes the lowest byte first, the same order get_u32 reads.
void put_u32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A zero-terminated text field of at most size bytes.
std::string get_text(const unsigned char *p, size_t size)
{
    // Stops at the first zero byte or after size bytes, so a field filled to its end without a
    // terminator still yields at most size characters.
    size_t n = 0;
    while (n < size && p[n])
        n++;
    return std::string(reinterpret_cast<const char *>(p), n);
}

// The record is zero-filled first, so unused field bytes and the gap before the routine word are
// zero. The name is cut to NAME_FIELD - 1 bytes to keep a terminator. The file field may be filled
// completely because get_text bounds it by size.
void pack(const CatalogRecord &r, unsigned char out[RECORD_SIZE])
{
    memset(out, 0, RECORD_SIZE);
    memcpy(out, r.name.c_str(), std::min<size_t>(r.name.size(), NAME_FIELD - 1));
    memcpy(out + FILE_OFFSET, r.file.c_str(), std::min<size_t>(r.file.size(), FILE_FIELD));
    put_u32(out + ROUTINE_OFFSET, r.routineWord);
    put_u32(out + PARAM_OFFSET, r.paramWord);
}

// The exact inverse of pack for the fields pack writes.
CatalogRecord unpack(const unsigned char in[RECORD_SIZE])
{
    CatalogRecord r;
    r.name = get_text(in, NAME_FIELD);
    r.file = get_text(in + FILE_OFFSET, FILE_FIELD);
    r.routineWord = get_u32(in + ROUTINE_OFFSET);
    r.paramWord = get_u32(in + PARAM_OFFSET);
    return r;
}

// A file name a catalogue may give: one entry of its own directory.
bool safe_entry_name(const std::string &name)
{
    // Rejects empty names, "." and "..", and any name with either kind of slash. Joining the name
    // to its directory path therefore cannot reach outside that directory.
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}

// READ_MISSING means the file could not be opened. READ_DAMAGED means the header could not be
// skipped or the file ends inside a record.
enum ReadResult { READ_OK, READ_MISSING, READ_DAMAGED };

// The records after the header; a truncated last record means a damaged catalogue.
ReadResult read_catalog(const std::string &path, std::vector<CatalogRecord> *records)
{
    // On READ_DAMAGED, the complete records read before the partial one stay in *records.
    records->clear();
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return READ_MISSING;
    ReadResult result = READ_OK;
    // Seeking past the end of a regular file does not fail, so a file shorter than the header
    // reads as zero records here. NC_IsScriptCatalog is what rejects a short header.
    if (fseek(f, HEADER_SIZE, SEEK_SET) != 0) {
        fclose(f);
        return READ_DAMAGED;
    }
    unsigned char buf[RECORD_SIZE];
    for (;;) {
        // A result of 0 is the clean end of the list. Any count between 1 and RECORD_SIZE - 1 is a
        // cut-off record.
        size_t got = fread(buf, 1, RECORD_SIZE, f);
        if (got == 0)
            break;
        if (got < RECORD_SIZE) {
            result = READ_DAMAGED;
            break;
        }
        records->push_back(unpack(buf));
    }
    fclose(f);
    return result;
}

// Returns false on a short write. Callers chain it with &&, so after the first failure no later
// record is written.
bool append_record(FILE *f, const CatalogRecord &r)
{
    unsigned char buf[RECORD_SIZE];
    pack(r, buf);
    return fwrite(buf, 1, RECORD_SIZE, f) == RECORD_SIZE;
}

bool is_directory(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The extension test ignores case, so "Main.BAS" and "x.Enc" qualify, and so does a name that is
// exactly ".bas".
bool is_source_name(const char *name)
{
    size_t n = strlen(name);
    return n >= 4 && (strcasecmp(name + n - 4, ".bas") == 0 || strcasecmp(name + n - 4, ".enc") == 0);
}

// Removes one trailing '/' only, and never from a lone "/". For example, "/a/b//" becomes "/a/b/".
void strip_trailing_separator(std::string &path)
{
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
}

// The caller releases the copy with free(). It is nullptr if strdup fails.
char *heap_copy(const std::string &s)
{
    return strdup(s.c_str());
}

} // namespace

// ---- directories ---------------------------------------------------------------------

char *NC_NormalizeScriptDirectory(const char *directory)
{
    // Expands variables, turns "." into the current directory, and puts NC_GetDirectory(0), or the
    // current directory if that is empty, in front of relative paths. The result always ends in
    // the separator and must be freed by the caller. Example with sep "/" and base "/home/w":
    // "scripts" becomes "/home/w/scripts/".
    if (!directory)
        return nullptr;
    char *expanded = nullptr;
    if (NC_ExpandVariables(directory, ".", &expanded) != 0 || !expanded)
        return nullptr;
    std::string path = expanded;
    free(expanded);
    const std::string sep = NC_GetPathSeparator();
    if (path == "." || path == "." + sep) {
        char cwd[PATH_MAX_TEXT + 1];
        if (!NC_GetCurrentDir(cwd, sizeof cwd))
            return nullptr;
        path = cwd;
    } else if (path.compare(0, sep.size(), sep) != 0) {
        const char *base = NC_GetDirectory(0);
        char cwd[PATH_MAX_TEXT + 1];
        if (!base || !*base)
            base = NC_GetCurrentDir(cwd, sizeof cwd);
        if (!base)
            return nullptr;
        // A '/' already at the end of base is not doubled.
        path = std::string(base) + (std::string(base).size() && std::string(base).back() == '/' ? "" : sep) + path;
    }
    // The trailing separator lets callers append a file name directly, as in dir + CATALOG_NAME.
    if (path.empty() || path.compare(path.size() - sep.size(), sep.size(), sep) != 0)
        path += sep;
    // Paths over PATH_MAX_TEXT are refused, the same limit find_directory applies to its lookup
    // key.
    if (path.size() > PATH_MAX_TEXT)
        return nullptr;
    return heap_copy(path);
}

// Stored paths have no trailing separator, so one is stripped from the key. "/a/b/" then matches
// the stored "/a/b". The comparison is exact, so an unnormalized relative name does not match.
static NcScriptDirectory *find_directory(const char *directory, NcScriptContext *ctx)
{
    if (!directory || !ctx || strlen(directory) > PATH_MAX_TEXT)
        return nullptr;
    std::string key = directory;
    strip_trailing_separator(key);
    for (NcScriptDirectory *d = ctx->dirHead; d; d = d->next)
        if (key == d->path)
            return d;
    return nullptr;
}

int NC_IsScriptDirectory(const char *directory, NcScriptContext *ctx)
{
    return find_directory(directory, ctx) != nullptr;
}

void NC_RemoveScriptDirectory(const char *directory, NcScriptContext *ctx)
{
    // Unlinks d from the doubly linked list, moving dirHead or dirTail when d sits at either end,
    // then frees it.
    NcScriptDirectory *d = find_directory(directory, ctx);
    if (!d)
        return;
    (d->prev ? d->prev->next : ctx->dirHead) = d->next;
    (d->next ? d->next->prev : ctx->dirTail) = d->prev;
    ctx->dirCount--;
    free(d->path);
    free(d);
}

int NC_AddScriptDirectory(const char *directory, NcScriptContext *ctx, int quiet)
{
    // Returns 0 if the directory is rejected; otherwise it returns the result of building its
    // catalogue.
    if (!ctx || !directory || !directory[0])
        return 0;
    char *normal = NC_NormalizeScriptDirectory(directory);
    if (!normal)
        return 0;
    std::string path = normal;
    free(normal);
    strip_trailing_separator(path);
    if (path.empty())
        return 0;
    // Removing any existing entry first keeps paths unique and moves a re-added directory to the
    // tail. It also drops a path that is no longer a directory, because removal comes before the
    // is_directory check.
    NC_RemoveScriptDirectory(path.c_str(), ctx);
    if (!is_directory(path.c_str()))
        return 0;
    // calloc leaves next null, as a new tail needs.
    auto *d = static_cast<NcScriptDirectory *>(calloc(1, sizeof(NcScriptDirectory)));
    if (!d || !(d->path = heap_copy(path))) {
        free(d);
        return 0;
    }
    d->prev = ctx->dirTail;
    (ctx->dirTail ? ctx->dirTail->next : ctx->dirHead) = d;
    ctx->dirTail = d;
    ctx->dirCount++;
    // A null only compiles every changed or unlisted source. quiet turns off compile error
    // reports.
    return NC_CompileScriptToCatalog(path.c_str(), nullptr, ctx, quiet ? 0 : 1);
}

char *NC_JoinScriptDirectories(NcScriptContext *ctx)
{
    // Paths joined with ':' in list order. The result is an empty string without directories, and
    // the caller frees it.
    std::string joined;
    for (NcScriptDirectory *d = ctx ? ctx->dirHead : nullptr; d; d = d->next)
        joined += (joined.empty() ? "" : ":") + std::string(d->path);
    return heap_copy(joined);
}

void NC_FreeScriptDirectories(NcScriptContext *ctx)
{
    if (!ctx)
        return;
    // Frees each node and its path, then resets the list so the context can take new directories.
    for (NcScriptDirectory *d = ctx->dirHead; d;) {
        NcScriptDirectory *next = d->next;
        free(d->path);
        free(d);
        d = next;
    }
    ctx->dirHead = ctx->dirTail = nullptr;
    ctx->dirCount = 0;
}

// ---- the catalogue ------------------------------------------------------------------------

int NC_ReadCatalogHeader(const char *path, char header[64])
{
    if (!path || !header)
        return 0;
    // Because HEADER_SIZE is 63, byte 63 of the zeroed buffer stays zero, which terminates the
    // magic for the strcmp in NC_IsScriptCatalog. The function returns true only when the full
    // header was read.
    memset(header, 0, 64);
    FILE *f = fopen(path, "rb");
    if (!f)
        return 0;
    size_t got = fread(header, 1, HEADER_SIZE, f);
    fclose(f);
    return got == HEADER_SIZE;
}

int NC_IsScriptCatalog(const char *path)
{
    char header[64];
    // Directories are rejected before any open attempt.
    if (!path || is_directory(path) || !NC_ReadCatalogHeader(path, header))
        return 0;
    return strcmp(header, CATALOG_MAGIC) == 0;
}

int NC_WriteCatalogHeader(FILE *stream)
{
    // The terminator is not copied, but the zero-filled array supplies it, together with the
    // padding up to HEADER_SIZE.
    char header[HEADER_SIZE] = {};
    memcpy(header, CATALOG_MAGIC, sizeof CATALOG_MAGIC - 1);
    return stream && fwrite(header, 1, HEADER_SIZE, stream) == HEADER_SIZE;
}

// The records of one compiled source: one per public routine, or one that
// says the source has none.
static std::vector<CatalogRecord> records_of(const BasCode *code, const std::string &file,
                                             bool scrambled)
{
    // Bit 28 marks records of a scrambled source, in both routine and placeholder records.
    std::vector<CatalogRecord> out;
    uint32_t scrambledBits = scrambled ? 1u << 28 : 0;
    BasRoutineInfo info;
    for (int i = 0; BAS_GetPublicRoutine(code, i, &info); i++) {
        CatalogRecord r;
        r.name = info.name;
        r.file = file;
        r.routineWord = (static_cast<uint32_t>(info.attribute) & 0xFFFF) |
                        (info.kind == 1 ? 1u << 24 : 0) | scrambledBits;
        r.paramWord = (static_cast<uint32_t>(info.refParams) & 0xFF) | 0x100;
        out.push_back(r);
    }
    // A source without public routines still gets one empty-name record. That keeps it listed, so
    // later runs recompile it only when it changes.
    if (out.empty()) {
        CatalogRecord r;
        r.file = file;
        r.routineWord = scrambledBits;
        r.paramWord = 0x1100;
        out.push_back(r);
    }
    return out;
}

static void report_compile_error(const NcLoadedScript *record, const std::string &path)
{
    // The message always goes to stderr, and also to a message box when a target window exists.
    // snprintf truncates text beyond the buffer.
    char text[1400];
    snprintf(text, sizeof text, "Error %d in '%s' on line %u, col %d\n", record->request.error,
             path.c_str(), record->request.line, record->request.column);
    fputs(text, stderr);
    NI_Handle target = nullptr;
    NC_GetTargetWindow(&target, nullptr);
    if (target)
        NC_WsMessageBox(target, text, "Basic Script Compile Error", 2);
}

int NC_CompileScriptToCatalog(const char *directory, const char *only, NcScriptContext *ctx,
                              int report)
{
    // Builds the catalogue incrementally for a registered directory. Records of unchanged,
    // still-existing sources are rewritten after a fresh header. Then each source that is new,
    // unlisted, changed since the catalogue was written, or named by only is compiled and its
    // records appended. It returns 1 on success and 0 on any file failure. A source that cannot be
    // read is skipped and gets no record.
    if (!ctx)
        return 0;
    char *normal = NC_NormalizeScriptDirectory(directory);
    if (!normal)
        return 0;
    std::string dir = normal;
    free(normal);
    if (!NC_IsScriptDirectory(dir.c_str(), ctx))
        return 0;
    std::string catalog = dir + CATALOG_NAME;
    if (catalog.size() > PATH_MAX_TEXT)
        return 0;

    std::vector<CatalogRecord> old;
    bool fresh;
    // A file at the catalogue path that is not a catalogue is deleted. A damaged catalogue is
    // deleted too, and the loop checks again, so the next pass finds nothing and starts fresh.
    for (;;) {
        struct stat st;
        bool exists = stat(catalog.c_str(), &st) == 0;
        if (exists && !NC_IsScriptCatalog(catalog.c_str())) {
            if (unlink(catalog.c_str()) != 0)
                return 0;
            exists = false;
        }
        fresh = !exists;
        if (fresh || read_catalog(catalog, &old) != READ_DAMAGED)
            break;
        if (unlink(catalog.c_str()) != 0)   // damaged: start anew
            return 0;
        old.clear();
    }
    struct stat catStat {};
    // catTime stays 0 for a fresh catalogue, where every source is compiled anyway.
    time_t catTime = !fresh && stat(catalog.c_str(), &catStat) == 0 ? catStat.st_mtime : 0;

    // Sources to compile, in scan order.
    std::vector<std::string> compileList;
    NcDirScan *scan = NC_OpenDir(dir.c_str());
    if (scan) {
        while (const char *entry = NC_ReadDir(scan)) {
            if (!is_source_name(entry))
                continue;
            std::string full = dir + entry;
            struct stat st;
            if (stat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
                continue;
            bool listed = false;
            for (const CatalogRecord &r : old)
                listed |= r.file == entry;
            // Example: catalogue mtime 1000 and a listed a.bas with mtime 999 is kept; mtime 1000
            // recompiles it, since >= counts edits in the same second as changes.
            if (fresh || (only && strcmp(only, entry) == 0) || st.st_mtime >= catTime || !listed)
                compileList.push_back(entry);
        }
        NC_CloseDir(scan);
    }

    // Keep the records of unchanged sources that still exist.
    std::vector<CatalogRecord> kept;
    // Records of sources about to be recompiled are dropped because they will be appended again.
    // Records whose file has vanished or has an unsafe name are dropped too.
    for (const CatalogRecord &r : old) {
        bool again = false;
        for (const std::string &c : compileList)
            again |= c == r.file;
        struct stat st;
        if (!again && safe_entry_name(r.file) && stat((dir + r.file).c_str(), &st) == 0)
            kept.push_back(r);
    }
    // Rewriting the file gives it a new mtime, which becomes the baseline for the next run's
    // change test.
    FILE *f = fopen(catalog.c_str(), "wb");
    if (!f)
        return 0;
    bool ok = NC_WriteCatalogHeader(f);
    for (const CatalogRecord &r : kept)
        ok = ok && append_record(f, r);
    // fclose runs even after a failed write, and its result counts, so a failed final flush also
    // fails the rebuild.
    ok = fclose(f) == 0 && ok;
    if (!ok)
        return 0;

    // Each source reopens the catalogue in append mode after compiling. Every source already
    // finished stays on disk if a later one fails.
    for (const std::string &file : compileList) {
        std::string full = dir + file;
        int error = 0;
        char message[PATH_MAX_TEXT + 64];
        NcLoadedScript *record = NC_ReadScriptFile(full.c_str(), &error, message, sizeof message);
        if (!record)
            continue;
        // A scrambled source is descrambled in place before compiling, and its records carry the
        // scrambled bit.
        bool scrambled = NC_IsEncryptedScriptSource(record->request.source) != 0;
        if (scrambled && !NC_PrepareScriptSource(record->request.source)) {
            NC_ReleaseLoadedScript(record);
            continue;
        }
        bool compiled = NC_CompileLoaderScript(ctx, record) != 0;
        FILE *out = fopen(catalog.c_str(), "ab");
        if (!out) {
            NC_ReleaseLoadedScript(record);
            return 0;
        }
        std::vector<CatalogRecord> records;
        // The failed record has an empty name and zero words. It keeps the file listed, so it is
        // retried only after it changes, and it matches no lookup.
        if (!compiled) {
            if (report)
                report_compile_error(record, full);
            CatalogRecord failed;
            failed.file = file;
            records.push_back(failed);
        } else {
            records = records_of(record->request.code, file, scrambled);
        }
        bool written = true;
        for (const CatalogRecord &r : records)
            written = written && append_record(out, r);
        written = fclose(out) == 0 && written;
        NC_ReleaseLoadedScript(record);
        if (!written)
            return 0;
    }
    return 1;
}

const char *NC_FindInScriptCatalog(const char *name, NcScriptContext *ctx)
{
    // The result points into this static buffer, which the next call overwrites. Directories are
    // searched in list order, so the first directory that lists a name wins.
    static char found[NC_SCRIPT_PATH_SIZE];
    if (!name || !ctx)
        return nullptr;
    const std::string sep = NC_GetPathSeparator();
    for (NcScriptDirectory *d = ctx->dirHead; d; d = d->next) {
        // Stored paths lack the trailing separator, so it is added back here.
        std::string catalog = std::string(d->path) + sep + CATALOG_NAME;
        if (!NC_IsScriptCatalog(catalog.c_str()))
            continue;
        std::vector<CatalogRecord> records;
        // The result is ignored. From a damaged catalogue, the complete records before the cut-off
        // one are still searched.
        read_catalog(catalog, &records);   // a short last record ends the list
        for (const CatalogRecord &r : records) {
            // Empty names are placeholder or failed-compile records. Unsafe file names are never
            // joined to the directory.
            if (r.name.empty() || r.name != name || !safe_entry_name(r.file))
                continue;
            std::string full = std::string(d->path) + sep + r.file;
            // A path that does not fit with its terminator is skipped, and the search goes on.
            if (full.size() >= sizeof found)
                continue;
            memcpy(found, full.c_str(), full.size() + 1);
            return found;
        }
    }
    return nullptr;
}

// ---- scrambled sources ---------------------------------------------------------------------

int NC_IsEncryptedScriptSource(const char *text)
{
    // The text needs at least HEADER_LINE + 1 bytes, so a body of at least one byte follows the
    // header line. strnlen stops counting after 65 bytes.
    if (!text || strnlen(text, HEADER_LINE + 1) < HEADER_LINE + 1)
        return 0;
    for (const char *h : scrambled_headers)
        if (strncmp(text, h, strlen(h)) == 0)
            return 1;
    return 0;
}

void NC_DescrambleScriptText(size_t length, unsigned char *body)
{
    if (!body)
        return;
    // Reverses the scrambling: first each complete 6-byte block is permuted back, then the shift
    // is subtracted from every byte except line feeds. A tail shorter than 6 bytes is not
    // permuted. For length 8, bytes 0-5 are permuted and bytes 6-7 are only unshifted.
    for (size_t b = 0; b + 6 <= length; b += 6) {
        unsigned char block[6];
        for (int i = 0; i < 6; i++)
            block[i] = body[b + static_cast<size_t>(block_order[i])];
        memcpy(body + b, block, 6);
    }
    // Line feeds were never shifted, and scrambling refuses any byte that would shift into one. So
    // every line feed found here is an original one.
    for (size_t i = 0; i < length; i++)
        if (body[i] != '\n')
            body[i] = static_cast<unsigned char>(body[i] - SCRAMBLE_SHIFT);
}

// Example: 0x0B + 0xF5 wraps to 0x00 and 0x15 + 0xF5 wraps to 0x0A, so a body containing either
// byte is refused with 0 and left unchanged.
int NC_ScrambleScriptText(size_t length, unsigned char *body)
{
    if (!body)
        return 0;
    // Bytes that would become a zero byte or a line feed cannot be written.
    for (size_t i = 0; i < length; i++)
        if (body[i] != '\n' && (static_cast<unsigned char>(body[i] + SCRAMBLE_SHIFT) == 0 ||
                                 static_cast<unsigned char>(body[i] + SCRAMBLE_SHIFT) == '\n'))
            return 0;
    for (size_t i = 0; i < length; i++)
        if (body[i] != '\n')
            body[i] = static_cast<unsigned char>(body[i] + SCRAMBLE_SHIFT);
    // Scrambled byte block_order[i] takes plain byte i, the inverse of the descrambling read.
    for (size_t b = 0; b + 6 <= length; b += 6) {
        unsigned char block[6];
        for (int i = 0; i < 6; i++)
            block[block_order[i]] = body[b + static_cast<size_t>(i)];
        memcpy(body + b, block, 6);
    }
    return 1;
}

int NC_PrepareScriptSource(char *text)
{
    if (!text)
        return 0;
    if (!NC_IsEncryptedScriptSource(text))
        return 1;
    // The header line then starts with an apostrophe, the BASIC comment mark, so it compiles as a
    // comment. The body is descrambled up to the first zero byte.
    text[0] = '\'';
    auto *body = reinterpret_cast<unsigned char *>(text + HEADER_LINE);
    NC_DescrambleScriptText(strlen(text + HEADER_LINE), body);
    return 1;
}

// ---- command overrides ----------------------------------------------------------------------

int NC_AddCommandOverride(const char *command, const char *replacement, NcScriptContext *ctx)
{
    if (!ctx || !command || !replacement)
        return 0;
    // The list is created on the first override.
    if (!ctx->overrides) {
        ctx->overrides = static_cast<NcOverrideList *>(calloc(1, sizeof(NcOverrideList)));
        if (!ctx->overrides)
            return 0;
    }
    NcOverrideList *list = ctx->overrides;
    // An identical command and replacement pair is not added twice. The same command with another
    // replacement is added, and the lookup's search from the tail makes the newest entry win.
    for (NcCommandOverride *o = list->head; o; o = o->next)
        if (strcmp(o->word, command) == 0 && strcmp(o->script, replacement) == 0)
            return 1;
    auto *o = static_cast<NcCommandOverride *>(calloc(1, sizeof(NcCommandOverride)));
    if (!o)
        return 0;
    // The context owns these copies, and NC_FreeCommandOverrides releases them.
    o->word = strdup(command);
    o->script = strdup(replacement);
    if (!o->word || !o->script) {
        free(o->word);
        free(o->script);
        free(o);
        return 0;
    }
    o->prev = list->tail;
    (list->tail ? list->tail->next : list->head) = o;
    list->tail = o;
    list->count++;
    return 1;
}

int NC_FindCommandOverride(const char *line, const char **replacement, NcScriptContext *ctx)
{
    if (!line || !ctx || !ctx->overrides)
        return 0;
    // The command word runs up to the first space or '-', so "draw -x 1" looks up "draw".
    std::string word(line, strcspn(line, " -"));
    // Searching from the tail makes the most recently added override for a word win.
    for (NcCommandOverride *o = ctx->overrides->tail; o; o = o->prev)
        if (word == o->word) {
            if (replacement)
                *replacement = o->script;
            return 1;
        }
    return 0;
}

void NC_FreeCommandOverrides(NcScriptContext *ctx)
{
    if (!ctx || !ctx->overrides)
        return;
    for (NcCommandOverride *o = ctx->overrides->head; o;) {
        NcCommandOverride *next = o->next;
        free(o->word);
        free(o->script);
        free(o);
        o = next;
    }
    // Resetting the pointer lets a later NC_AddCommandOverride create a new list.
    free(ctx->overrides);
    ctx->overrides = nullptr;
}
