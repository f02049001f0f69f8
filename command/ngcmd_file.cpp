// The file commands. openfile resolves a name against the window directory,
// fetches it through the remote-file service, opens it as sheets of the
// target window and follows the text after '#'; in the control it may hand
// the name to the container instead. Raster images, zip archives and the
// open dialog are not available yet and answer 0; a file
// that cannot be opened gets a message that says why.
#include "ngcmd_file.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "bsh.h"
#include "nc.h"
#include "nc_command.h"
#include "nc_link.h"
#include "nc_open.h"
#include "nc_options.h"
#include "nc_raster.h"
#include "nc_strings.h"
#include "nc_view.h"
#include "nc_ws.h"
#include "net.h"
#include "ngcmd.h"
#include "ni_msgstack.h"
#include "rti.h"

namespace {

// File kinds, one bit each; the same bits name the filters of the file dialogs.
enum : uint32_t {
    KIND_CGM        = 0x1,
    KIND_COMPOSITE  = 0x2,
    KIND_TIFF       = 0x4,
    KIND_GIF        = 0x8,
    KIND_BMP        = 0x40,
    KIND_EPS        = 0x100,
    KIND_SUN_RASTER = 0x200,
    KIND_JPEG       = 0x1000,
    KIND_OTHER      = 0x100000,
    KIND_PNG        = 0x1000000,
};

// The message of a failed open, shown at the end of openfile.
std::string open_message;
// Kinds the open dialog offers in this host, and the kind last opened.
uint32_t supported_kinds = 0x10100F;
uint32_t last_kind = KIND_CGM;

NcLinkNavigator link_navigator = nullptr;

// What the completion of an open request needs: the words left for
// NGCMD_OpenFile and whether the name came from the open dialog.
struct OpenContext {
    std::vector<std::string> words;
    int                      dialog = 0;
} open_context;

void not_available(const char *handler, const char *what)
{
    printf("[%s] ***Command %s is not available yet***\n", handler, what);
}

NI_Handle drawing_window()
{
    NI_Handle window = nullptr;
    int kind = NC_GetTargetWindow(&window, nullptr);
    return window && kind >= 2 && kind <= 8 ? window : nullptr;
}

bool is_redline_window(const NcWindowRecord *record)
{
    return record->windowKind == 3 || record->windowKind == 6;
}

bool in_container(int host)
{
    return host == NC_HOST_ACTIVEX || host == NC_HOST_INLINE;
}

uint32_t host_kinds(int host)
{
    if (host == NC_HOST_AUTHOR)
        return 0x1F01B7F;
    return in_container(host) ? 0x10100F : 0x1D01B4F;
}

// The value after an option into buffer; a value that does not fit is refused
// (removed with its option) rather than cut.
int text_option(const char *name, int minimum, char *buffer, size_t size, int *count,
                char **words)
{
    buffer[0] = 0;
    if (!NC_HasOptionValue(name, minimum, *count, words))
        return 0;
    std::string pattern = std::string("-") + name;
    for (int i = 1; i + 1 < *count; ++i)
        if (NC_MatchOption(pattern.c_str(), words[i], minimum) == 0 &&
            strlen(words[i + 1]) >= size) {
            NC_RemoveArgs(count, words, i, i + 1, 0);
            return 0;
        }
    return NC_GetOptionValue("%s", name, minimum, buffer, size, count, words) == 1;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// A relative name joined to the window directory, "./" skipped and "../"
// taking off the last component; names starting with a separator or holding
// ':' stay as they are. Answers 1 when such segments were met.
int resolve_relative(const char *name, const char *directory, std::string *out)
{
    *out = name;
    if (is_separator(name[0]) || strchr(name, ':') || !directory[0])
        return 0;
    char sep = strchr(directory, '\\') ? '\\' : '/';
    std::string built = directory;
    if (!is_separator(built.back()))
        built += sep;
    const char *dot = strchr(name, '.');
    if (!dot || !strpbrk(dot + 1, "/\\.")) {
        *out = built + name;
        return 0;
    }
    int result = 0;
    for (const char *p = name; *p;) {
        if (p[0] == '.' && p[1] == '.' && is_separator(p[2])) {
            // Drop the separator that ends the text, then the last component.
            if (!built.empty() && is_separator(built.back()))
                built.pop_back();
            size_t cut = built.find_last_of("/\\");
            built.erase(cut == std::string::npos ? 0 : cut + 1);
            p += 3;
            result = 1;
        } else if (p[0] == '.' && is_separator(p[1]) && (p == name || is_separator(p[-1]))) {
            p += 2;
            result = 1;
        } else {
            built += *p++;
        }
    }
    *out = built;
    return result;
}

bool has_dot_segments(const char *name)
{
    for (const char *p = name; *p; ++p)
        if ((p == name || is_separator(p[-1])) && p[0] == '.' &&
            (is_separator(p[1]) || (p[1] == '.' && is_separator(p[2]))))
            return true;
    return false;
}

// The first bytes of a file; false when it cannot be read. Only plain files
// are read: a device or a pipe could block the viewer.
bool read_head(const char *path, unsigned char *head, size_t size, size_t *got)
{
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    *got = fread(head, 1, size, f);
    fclose(f);
    return true;
}

bool starts_with(const char *path, const char *magic, size_t size)
{
    unsigned char head[8] = {};
    size_t n = 0;
    return size <= sizeof head && read_head(path, head, size, &n) && n == size &&
           memcmp(head, magic, size) == 0;
}

bool is_zip(const char *path)
{
    return starts_with(path, "PK\x03\x04", 4);
}

// The CGM encoding the reader finds in a file (an RtiEncoding: 0 none,
// 1 character, 2 binary, 3 clear text).
uint32_t cgm_encoding(const char *path)
{
    uint32_t encoding = 0, header = 0;
    return RTI_InquireCgmFile(path, &encoding, &header) == 0 ? encoding : 0;
}

// The kind of a file by its first bytes: CGM in any encoding the reader
// detects (it refuses the character encoding itself, with its reason), the
// raster kinds by their signatures, else "other". False when the file cannot
// be read.
bool detect_kind(const char *path, uint32_t *kind)
{
    unsigned char head[16] = {};
    size_t n = 0;
    if (!read_head(path, head, sizeof head, &n))
        return false;
    *kind = KIND_OTHER;
    auto starts = [&](const char *magic, size_t size) {
        return n >= size && memcmp(head, magic, size) == 0;
    };
    if (cgm_encoding(path) != 0)
        *kind = KIND_CGM;
    else if (starts("\x89PNG\r\n\x1a\n", 8))
        *kind = KIND_PNG;
    else if (starts("II*\0", 4) || starts("MM\0*", 4))
        *kind = KIND_TIFF;
    else if (starts("GIF87a", 6) || starts("GIF89a", 6))
        *kind = KIND_GIF;
    else if (starts("\xFF\xD8\xFF", 3))
        *kind = KIND_JPEG;
    else if (starts("BM", 2))
        *kind = KIND_BMP;
    else if (starts("\x59\xA6\x6A\x95", 4))
        *kind = KIND_SUN_RASTER;
    else if (starts("%!PS-Adobe", 10))
        *kind = KIND_EPS;
    return true;
}

// The end of a successful open: the window told after an interactive one,
// the new sheet marked as read from a file.
int opened_sheet(NI_Handle window, int ok, int interactive, NI_Handle sheet)
{
    if (ok && interactive)
        NC_WsWindowChanged(window, 0);
    if (ok && sheet)
        if (NcSheetRecord *sheetRecord = NC_GetSheetRecord(sheet))
            sheetRecord->sourceType = 0;
    return ok;
}

// Where a raster file goes: -drag (Author) lets the user draw the box;
// -scaletodpi sizes it by its resolution; -xy gives one corner (top left) or
// two, -bestfit keeps the image's aspect inside two; otherwise one screen
// pixel per image pixel from the top left of the view.
NcRasterPlacement raster_placement(NI_Handle window, bool author, int *count, char **words)
{
    NcRasterPlacement p{};
    p.mode = NC_PLACE_PIXELS;
    if (author && NC_RemoveOption("drag", 4, count, words)) {
        p.mode = NC_PLACE_ASK;
        return p;
    }
    if (NC_RemoveOption("scaletodpi", 10, count, words))
        p.mode = NC_PLACE_RESOLUTION;
    char **list = nullptr;
    int n = 0;
    if (NC_GetOptionList("xy", 2, &list, count, words) && list) {
        float v[4];
        while (n < 4 && list[n] && sscanf(list[n], "%f", &v[n]) == 1)
            n++;
        for (int i = 0; i + 1 < n && i < 4; i += 2) {
            NC_ConvertUserUnitsPoint(window, &v[i], 0);
            float *corner = i == 0 ? p.first : p.second;
            corner[0] = v[i];
            corner[1] = v[i + 1];
            p.corners++;
        }
        NC_FreeStringArray(list, 1);
    }
    if (p.corners == 2)
        p.mode = NC_RemoveOption("bestfit", 7, count, words) ? NC_PLACE_ASPECT : NC_PLACE_CORNERS;
    return p;
}

// Why a local name cannot be read as a file.
std::string unreadable_reason(const char *path)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return "does not exist";
    if (S_ISDIR(st.st_mode))
        return "is a directory";
    if (!S_ISREG(st.st_mode))
        return "is not a plain file";
    return "cannot be read";
}

// What a file that is neither a CGM file, a raster image nor a composite
// file holds, as far as the user can act on it.
std::string unrecognized_message(const char *path)
{
    struct stat st;
    std::string file = "File '" + std::string(path) + "' ";
    if (stat(path, &st) == 0 && st.st_size == 0)
        return file + "is empty";
    if (starts_with(path, "\x1f\x8b", 2))
        return file + "is gzip-packed: unpack it (gunzip) and open the CGM file inside";
    return file + "format is not recognized: it is not a CGM file";
}

// Cuts the fragment off the name and answers it, with the resolved path. A
// file's name may hold '#': the whole name when it is an existing local file,
// else the longest part before a '#' that is one, else the part before the
// first '#' is the file.
std::string split_fragment(char *name, const char *directory, std::string *path)
{
    resolve_relative(name, directory, path);
    if (!NC_UrlScheme(path->c_str(), nullptr)) {
        struct stat st;
        for (size_t end = strlen(name) + 1; end-- > 0;) {
            if (name[end] && name[end] != '#')
                continue;
            char kept = name[end];
            name[end] = 0;
            resolve_relative(name, directory, path);
            if (stat(path->c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
                return kept ? std::string(name + end + 1) : std::string();
            name[end] = kept;
        }
    }
    char *fragment = nullptr;
    NC_SplitAtHash(name, &fragment);
    std::string tail = fragment ? fragment : "";
    free(fragment);
    resolve_relative(name, directory, path);
    return tail;
}

// A name with a scheme the remote-file service may fetch.
bool fetchable_url(const char *name)
{
    for (const char *scheme : {"http://", "https://", "ftp://", "file://"})
        if (strncasecmp(name, scheme, strlen(scheme)) == 0)
            return true;
    return false;
}

// The words as heap-free storage and a null-terminated vector over them.
struct WordCopy {
    std::vector<std::string> text;
    std::vector<char *>      vector;
    explicit WordCopy(const std::vector<std::string> &words) : text(words)
    {
        for (std::string &w : text)
            vector.push_back(w.data());
        vector.push_back(nullptr);
    }
    int    count() const { return int(text.size()); }
    char **words() { return vector.data(); }
};

std::vector<std::string> copy_words(int count, char **words)
{
    std::vector<std::string> copy;
    for (int i = 0; i < count && words[i]; ++i)
        copy.emplace_back(words[i]);
    return copy;
}

int open_words(int dialog, const char *file, const std::vector<std::string> &words)
{
    WordCopy copy(words);
    return NGCMD_OpenFile(dialog, file, copy.count(), copy.words());
}

// Completion of the open request: the fetched file opens with the words kept.
int open_completion(const char *localPath, void *data)
{
    auto *context = static_cast<OpenContext *>(data);
    // A copy: the open may run commands that start another open.
    std::vector<std::string> words = context->words;
    return open_words(context->dialog, localPath, words);
}

// Shows the open message under "Open File" through the message stack.
void show_open_message()
{
    NC_ClearMessages();
    NC_PushMessage(open_message.c_str(), NC_SEVERITY_ERROR, "NC_Dialogs", 67);
    const NcMessageEntry *entries = nullptr;
    int n = 0;
    NC_GetMessages(&entries, &n);
    std::string text;
    for (int i = 0; i < n; ++i)
        text += (i ? "\n" : "") + std::string(entries[i].text);
    if (n > 0)
        NC_WsMessageBox(nullptr, text.c_str(), "Open File", 2);
    NC_ClearMessages();
}

} // namespace

void NC_SetLinkNavigator(NcLinkNavigator navigator)
{
    link_navigator = navigator;
}

int NC_CanReplaceWithFile(NI_Handle window, const char *name)
{
    if (!name || !name[0])
        return 0;
    const NcWindowRecord *record = NC_GetWindowData(window);
    std::string path;
    resolve_relative(name, record ? record->windowDirectory : "", &path);
    uint32_t kind = KIND_OTHER;
    uint32_t encoding = 0;
    if (detect_kind(path.c_str(), &kind) && kind == KIND_CGM)
        encoding = cgm_encoding(path.c_str());
    return encoding == 2 || encoding == 3 ? 1 : 0;
}

int NC_IsSafeLinkTarget(const char *address)
{
    if (!address)
        return 0;
    for (const unsigned char *p = (const unsigned char *)address; *p; ++p)
        if (*p < 0x20 || *p == 0x7F)
            return 0;
    const char *p = address;
    while (*p == ' ')
        ++p;
    if (!*p)
        return 0;
    const char *q = p;
    if (isalpha((unsigned char)*q))
        while (isalnum((unsigned char)*q) || *q == '+' || *q == '-' || *q == '.')
            ++q;
    if (*q != ':' || q == p || q - p == 1)
        return 1;   // no scheme, or a drive letter
    std::string scheme(p, q);
    for (char &c : scheme)
        c = char(tolower((unsigned char)c));
    return scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "file";
}

int NC_OpenUrl(const char *url, const char *frame, void *)
{
    if (!NC_IsSafeLinkTarget(url)) {
        printf("[NC_OpenUrl] ***Address not followed: only http, https, ftp and file "
               "addresses are***\n");
        return 0;
    }
    if (!link_navigator) {
        printf("[NC_OpenUrl] ***No container to navigate***\n");
        return 0;
    }
    std::vector<std::string> words = {"openurl", url};
    if (frame) {
        words.emplace_back("-frame");
        words.emplace_back(frame);
    }
    WordCopy copy(words);
    return link_navigator(NC_GetCommandInterp(), copy.count(), copy.words()) ? 1 : 0;
}

int NGCMD_OpenFile(int dialog, const char *file, int count, char **words)
{
    NI_Handle window = drawing_window();
    if (!window) {
        printf("[NGCMD_OpenFile] ***Can't get current target window***\n");
        return 0;
    }
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record)
        return 0;
    NC_SetCursorHotspot(nullptr);
    NC_SetCursorGroup(nullptr);
    const int host = NC_GetHostKind();
    const bool author = host == NC_HOST_AUTHOR;

    int redline = 2;
    if (record->windowKind == 6)
        redline = 1;
    else if (record->windowKind == 3)
        redline = author || host == NC_HOST_RUNTIME ? 0 : 2;
    if (is_redline_window(record)) {
        if (NC_HasOption("loadredlines", 1, count, words))
            redline = 1;
        else if (NC_HasOption("noloadredlines", 3, count, words))
            redline = 2;
        if (NC_HasOption("openredlines", author ? 5 : 1, count, words))
            redline = 1;
        else if (NC_HasOption("noopenredlines", author ? 7 : 3, count, words))
            redline = 2;
    }

    float depth = 0.0f;
    if (!NC_GetScalarArg(window, &depth, "zdepth", 2, -999.0f, 999.0f, nullptr, nullptr,
                         nullptr, 1, &count, words))
        depth = 0.0f;
    char colour[256];
    text_option("color", 5, colour, sizeof colour, &count, words);

    const bool fresh = author && NC_HasOption("new", 2, count, words);
    if (!fresh && !file)
        return 0;
    if (!fresh && is_zip(file)) {
        not_available("NGCMD_OpenFile", "openfile of zip archives");
        open_message = "File '" + std::string(file) +
                       "' is a zip archive: opening zip archives is not available yet";
        NcLastError = 0;
        return 0;
    }
    uint32_t kind = KIND_CGM;
    if (!fresh) {
        if (!detect_kind(file, &kind)) {
            open_message = "File '" + std::string(file) + "' " + unreadable_reason(file);
            NcLastError = 1004;
            return 0;
        }
        if (dialog && !(kind & supported_kinds)) {
            open_message = "File '" + std::string(file) + "' format is not supported";
            return 0;
        }
        last_kind = kind;
    }
    if (kind == KIND_OTHER) {
        // Read as a composite file; one that lists no entry is no composite file either.
        redline = record->windowKind == 6 ? 1 : record->windowKind == 3 ? 0 : 2;
        if (is_redline_window(record)) {
            if (NC_RemoveOption("loadredlines", 1, &count, words))
                redline = 1;
            else if (NC_RemoveOption("noloadredlines", 3, &count, words))
                redline = 2;
            if (NC_RemoveOption("openredlines", author ? 5 : 1, &count, words))
                redline = 1;
            else if (NC_RemoveOption("noopenredlines", author ? 7 : 3, &count, words))
                redline = 2;
        }
        int ok = NC_OpenComposite(window, file, redline, depth);
        if (!ok && NcLastError == 12034 && open_message.empty())
            open_message = unrecognized_message(file);
        return ok;
    }

    int readOnly = 0, show = 1, interactive = 0;
    if (author) {
        readOnly = NC_RemoveOption("readonly", 2, &count, words) ? 1 : 0;
        interactive = NC_RemoveOption("interactive", 2, &count, words) ? 1 : 0;
        if (interactive)
            show = 0;
    }
    if (NC_RemoveOption("noshow", 4, &count, words))
        show = 0;
    float x = 0.0f, y = 0.0f, scale = 1.0f;
    if (!NC_GetScalarArg(window, &x, "xoffset", 1, -500000.0f, 500000.0f, nullptr, nullptr,
                         nullptr, 1, &count, words))
        x = 0.0f;
    if (!NC_GetScalarArg(window, &y, "yoffset", 1, -500000.0f, 500000.0f, nullptr, nullptr,
                         nullptr, 1, &count, words))
        y = 0.0f;
    if (!NC_GetScalarArg(window, &scale, "scale", 2, 0.001f, 500000.0f, nullptr, nullptr,
                         nullptr, 1, &count, words))
        scale = 1.0f;
    char sheet[256], viewport[256];
    text_option("sheet", 1, sheet, sizeof sheet, &count, words);
    text_option("viewport", 1, viewport, sizeof viewport, &count, words);

    if (kind != KIND_CGM) {
        NcRasterPlacement placement = raster_placement(window, author, &count, words);
        NI_Handle opened = nullptr;
        int ok = NC_OpenRasterFile(window, file, sheet[0] ? sheet : nullptr, 1, show, 1, readOnly,
                                   x, y, scale, depth, &opened, &placement);
        if (!ok && NcLastError == 12038)
            open_message = "File '" + std::string(file) +
                           "' is a raster image: There was an image read error";
        else if (!ok && NcLastError == 12037)
            open_message = "File '" + std::string(file) +
                           "' is a raster image: The class of the image read is not supported";
        return opened_sheet(window, ok, interactive, opened);
    }
    uint32_t mode = 1;
    NI_Handle opened = nullptr;
    int ok = NC_OpenCgm(window, fresh ? nullptr : file, sheet[0] ? sheet : nullptr,
                        viewport[0] ? viewport : nullptr, &mode, 0, fresh ? 1 : 0, show, redline,
                        readOnly, x, y, scale, depth, colour[0] ? colour : nullptr, &opened);
    return opened_sheet(window, ok, interactive, opened);
}

int NGCMD_OpenFileCommand(BshInterpreter *interp, int count, char **words)
{
    NI_Handle window = drawing_window();
    NcWindowRecord *record = window ? NC_GetWindowData(window) : nullptr;
    if (!record)
        return 0;
    record->linkNavigation[0] = record->linkNavigation[1] = 0;
    const int host = NC_GetHostKind();

    char name[NC_PATH_MAX + 1] = "";
    const bool given = NC_HasOptionValue("file", 1, count, words);
    const bool twice = NC_HasOption("double", 6, count, words);
    if (given) {
        if (!text_option("file", 1, name, sizeof name, &count, words))
            return 0;   // too long to hold
    } else if (twice) {
        // The control leaves the name in the window record.
        if (strlen(record->openFilePath) >= sizeof name)
            return 0;
        strcpy(name, record->openFilePath);
    }

    if (host == NC_HOST_FERNOTYPE) {
        if (!given)
            return 0;
        return open_words(0, name, copy_words(count, words));
    }
    open_message.clear();
    if (host == NC_HOST_AUTHOR && NC_HasOption("new", 2, count, words))
        return open_words(0, nullptr, copy_words(count, words));

    supported_kinds = host_kinds(host);
    bool choose = NC_RemoveOption("dialog", 1, &count, words) != 0;
    choose = NC_RemoveOption("menu", 1, &count, words) != 0 || choose;
    if (choose || (!given && !twice)) {
        // The open dialog (filter of the last kind opened, supported_kinds).
        not_available("NGCMD_OpenFileCommand", "openfile -dialog");
        return 0;
    }
    if (!name[0])
        return 0;
    NetRemoteService *service = NC_GetRemoteService();
    if (!service)
        return 0;

    char url[NC_PATH_MAX + 1] = "", frame[256] = "";
    const bool redline = is_redline_window(record);
    const bool hasUrl = redline && text_option("url", 2, url, sizeof url, &count, words);
    const bool hasFrame =
        in_container(host) && text_option("frame", 2, frame, sizeof frame, &count, words);

    std::string path;
    std::string tail = split_fragment(name, record->windowDirectory, &path);
    const bool remote = NC_UrlScheme(path.c_str(), nullptr);

    auto *request = static_cast<NetRequest *>(calloc(1, sizeof(NetRequest)));
    if (!request)
        return 0;
    NET_InitRequest(request);
    request->url = strdup(hasUrl ? url : path.c_str());
    request->localPath = remote && !hasUrl ? nullptr : strdup(path.c_str());
    request->callback = open_completion;
    request->callbackData = &open_context;
    if (!request->url || (!request->localPath && !(remote && !hasUrl))) {
        NET_FreeRequest(request);
        return 0;
    }
    open_context.words = copy_words(count, words);
    open_context.dialog = 0;
    if (redline)
        NC_SetRemoteDocument(request);
    const std::string address = request->url;

    auto finish = [&](int result, bool opened = false) {
        NET_ServiceDeleteTemps(service);
        if (host == NC_HOST_ACTIVEX && opened)
            NC_WsWakeUp(record, 0);
        return result;
    };
    if (hasFrame) {
        if (strcmp(frame, "_replace") == 0) {
            NC_CloseSheets(window, 1, 1);
        } else {
            NET_FreeRequest(request);
            std::string target = tail.empty() ? path : path + "#" + tail;
            int result = NC_OpenUrl(target.c_str(), frame, nullptr);
            if (result)
                record->linkNavigation[1] = 1;
            return finish(result);
        }
    }
    if (in_container(host) && strncmp(path.c_str(), "javascript:", 11) == 0) {
        NET_FreeRequest(request);
        return finish(NC_OpenUrl(path.c_str(), nullptr, nullptr));
    }

    int ok = 0;
    if (remote && !hasUrl && !fetchable_url(path.c_str())) {
        printf("[NGCMD_OpenFileCommand] ***Only http, https, ftp and file addresses are "
               "fetched***\n");
        NET_FreeRequest(request);
        NcLastError = 0;
    } else {
        NcLastError = 0;   // what the open leaves decides the hand-over below
        NetRequest *previous = service->current;
        service->current = request;
        ok = NET_ServiceDownload(service);
        if (service->current == request)
            NET_FreeRequest(request);   // the slot kept it
        service->current = previous;
    }

    if (ok && !tail.empty()) {
        if (interp) {
            // Text from a file name never starts a program.
            int external = interp->externalAllowed;
            interp->externalAllowed = 0;
            NC_FollowFragment(window, tail.c_str());
            interp->externalAllowed = external;
        }
    }
    if (!ok) {
        if (!in_container(host)) {
            if (open_message.empty()) {
                if (NcLastError == 12034)
                    open_message = "File '" + std::string(name) + "' format is not recognized";
                else if (NcLastError == 12042)
                    open_message = "File '" + std::string(name) + "' cannot be opened";
            }
            if (!open_message.empty())
                show_open_message();
            return finish(0);
        }
        if (NcLastError != 1004 && NcLastError != 1005 && NcLastError != 12038 &&
            RTI_GetLastError() == -1)
            return finish(NC_OpenUrl(address.c_str(), nullptr, nullptr));
        return finish(0);
    }
    if (!has_dot_segments(name)) {
        size_t cut = path.find_last_of("/\\");
        if (cut != std::string::npos && cut < sizeof record->windowDirectory)
            snprintf(record->windowDirectory, sizeof record->windowDirectory, "%.*s", int(cut),
                     path.c_str());
    }
    return finish(1, true);
}
