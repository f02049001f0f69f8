// The openfile command for local CGM files: the name is resolved against the
// window directory and the pictures open as sheets of the target window.
// Remote names, the open dialog, composite and raster files, fragments and the
// frame and redline options are not available yet and answer 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nc.h"
#include "nc_command.h"
#include "nc_open.h"
#include "nc_options.h"
#include "nc_strings.h"
#include "nc_view.h"
#include "nc_ws.h"
#include "ngcmd.h"
#include "ni_msgstack.h"

namespace {

// The message of a failed open, shown at the end of openfile.
std::string open_message;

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

bool is_cgm(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    unsigned char head[16] = {};
    size_t n = fread(head, 1, sizeof head, f);
    fclose(f);
    if (n < 2)
        return false;
    // Binary encoding: BEGIN METAFILE is class 0, id 1.
    if ((((head[0] << 8) | head[1]) & 0xFFE0) == 0x0020)
        return true;
    // Clear-text encoding.
    std::string text(reinterpret_cast<char *>(head), n);
    for (char &c : text)
        c = char(toupper((unsigned char)c));
    size_t start = text.find_first_not_of(" \t\r\n");
    return start != std::string::npos && text.compare(start, 5, "BEGMF") == 0;
}

} // namespace

int NGCMD_OpenFile(int, const char *file, int count, char **words)
{
    NI_Handle window = drawing_window();
    if (!window) {
        printf("[NGCMD_OpenFile] ***Can't get current target window***\n");
        return 0;
    }
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record || !file)
        return 0;

    int redline = 2;
    if (record->windowKind == 6)
        redline = 1;
    else if (record->windowKind == 3)
        redline = NC_GetHostKind() == NC_HOST_AUTHOR || NC_GetHostKind() == NC_HOST_RUNTIME ? 0 : 2;
    if (record->windowKind == 3 || record->windowKind == 6) {
        if (NC_HasOption("loadredlines", 1, count, words))
            redline = 1;
        else if (NC_HasOption("noloadredlines", 3, count, words))
            redline = 2;
    }

    float depth = 0.0f;
    if (!NC_GetScalarArg(window, &depth, "zdepth", 2, -999.0f, 999.0f, nullptr, nullptr, nullptr,
                         0, &count, words))
        depth = 0.0f;
    char colour[256];
    text_option("color", 5, colour, sizeof colour, &count, words);

    FILE *f = fopen(file, "rb");
    if (!f) {
        open_message = "File '" + std::string(file) + "' does not exist";
        return 0;
    }
    fclose(f);
    if (!is_cgm(file)) {
        not_available("NGCMD_OpenFile", "openfile of files other than CGM");
        return 0;
    }

    int show = NC_RemoveOption("noshow", 4, &count, words) ? 0 : 1;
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

    uint32_t kind = 1;
    NI_Handle opened = nullptr;
    return NC_OpenCgm(window, file, sheet[0] ? sheet : nullptr, viewport[0] ? viewport : nullptr,
                      &kind, 0, 0, show, redline, 0, x, y, scale, depth,
                      colour[0] ? colour : nullptr, &opened);
}

int NGCMD_OpenFileCommand(BshInterpreter *, int count, char **words)
{
    NI_Handle window = drawing_window();
    NcWindowRecord *record = window ? NC_GetWindowData(window) : nullptr;
    if (!record)
        return 0;

    record->linkNavigation[0] = record->linkNavigation[1] = 0;

    static const struct {
        const char *name;
        int         minimum;
    } later[] = {{"new", 2}, {"dialog", 1}, {"menu", 1}, {"url", 2}, {"frame", 2}};
    for (const auto &o : later)
        if (NC_HasOption(o.name, o.minimum, count, words)) {
            not_available("NGCMD_OpenFileCommand", ("openfile -" + std::string(o.name)).c_str());
            return 0;
        }

    char name[NC_PATH_MAX + 1];
    if (!text_option("file", 1, name, sizeof name, &count, words) &&
        NC_HasOption("double", 6, count, words)) {
        // The control leaves the name in the window record.
        if (strlen(record->openFilePath) >= sizeof name)
            return 0;
        strcpy(name, record->openFilePath);
    }
    if (!name[0]) {
        not_available("NGCMD_OpenFileCommand", "openfile -dialog");
        return 0;
    }
    int scheme = 0;
    if (NC_UrlScheme(name, &scheme)) {
        not_available("NGCMD_OpenFileCommand", "openfile of a URL");
        return 0;
    }
    char *fragment = nullptr;
    NC_SplitAtHash(name, &fragment);
    bool hasFragment = fragment && fragment[0];
    free(fragment);
    if (hasFragment) {
        not_available("NGCMD_OpenFileCommand", "openfile with a fragment");
        return 0;
    }

    std::string path;
    resolve_relative(name, record->windowDirectory, &path);
    open_message.clear();
    int ok = NGCMD_OpenFile(0, path.c_str(), count, words);
    if (!ok) {
        if (open_message.empty()) {
            if (NcLastError == 12034)
                open_message = "File '" + std::string(name) + "' format is not recognized";
            else if (NcLastError == 12042)
                open_message = "File '" + std::string(name) + "' cannot be opened";
        }
        if (!open_message.empty()) {
            NC_ClearMessages();
            NC_WsMessageBox(window, open_message.c_str(), "Open File", 2);
        }
        return 0;
    }
    if (!has_dot_segments(name)) {
        size_t cut = path.find_last_of("/\\");
        if (cut != std::string::npos && cut < sizeof record->windowDirectory)
            snprintf(record->windowDirectory, sizeof record->windowDirectory, "%.*s", int(cut),
                     path.c_str());
    }
    return 1;
}
