// NC_StartRuntime: brings the core up in a host process. The steps run in a
// fixed order; a failing remote-file service or support-directory table skips
// to the end, which always lets windows be redisplayed again.
// Standard headers first: windows.h defines min and max.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "nc_runtime.h"

#include "cfg.h"
#include "did.h"
#include "nc_command.h"
#include "nc_cursor.h"
#include "nc_options.h"
#include "nc_script.h"
#include "nc_start.h"
#include "nc_state.h"
#include "nc_window.h"
#include "ncw.h"
#include "net.h"
#include "ni.h"
#include "rgn.h"

// read_install_dir passes a size one below INSTALL_DIR_SIZE, which keeps the last byte for the
// terminator.
enum {
    INSTALL_DIR_SIZE = 261,    // the directory buffer
    COMMAND_FILE_MAX = 1023,   // characters of a "-commandfile" name
    VERSION_TEXT_MAX = 130,
};

// The text is built in a buffer of VERSION_TEXT_MAX+1 and then copied truncated to size. The
// result is therefore at most 130 characters and never more than size-1. A null text or zero size
// does nothing.
void NC_FormatVersionText(char *text, size_t size)
{
    if (!text || !size)
        return;
    char buf[VERSION_TEXT_MAX + 1];
    snprintf(buf, sizeof buf, "Vectoview Runtime 7.1\nBuilt %s %s", __DATE__, __TIME__);
    snprintf(text, size, "%s", buf);
}

// ---- The word list ---------------------------------------------------------------------------

static bool file_exists(const std::string &path)
{
    struct stat st;
    // An empty path answers false without calling stat. Any entry that stat accepts, a directory
    // included, counts as existing.
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

// Both arrays get one slot more than the word count, and calloc zeroes it; that slot is the null
// terminator NC_FreeStartupWords stops at. The argv entries share the copies' strings, so the
// parser can shorten argv while copies still reach every string for freeing. Any allocation
// failure frees what was built and answers 0 with words zeroed.
static int fill_words(NcStartupWords *w, const std::vector<std::string> &list)
{
    w->copies = static_cast<char **>(calloc(list.size() + 1, sizeof(char *)));
    w->argv = static_cast<char **>(calloc(list.size() + 1, sizeof(char *)));
    if (!w->copies || !w->argv) {
        NC_FreeStartupWords(w);
        return 0;
    }
    for (size_t i = 0; i < list.size(); i++) {
        w->copies[i] = strdup(list[i].c_str());
        if (!w->copies[i]) {
            NC_FreeStartupWords(w);
            return 0;
        }
        w->argv[i] = w->copies[i];
    }
    w->count = int(list.size());
    return 1;
}

int NC_BuildStartupWords(const char *options, NcStartupWords *words)
{
    if (!words)
        return 0;
    *words = NcStartupWords{};
    std::string text = options ? options : "";
    std::vector<std::string> list;

    std::string name = text;
    // Quotes are removed only when they wrap both ends: "\"a.cgm\"" becomes a.cgm, but "\"a.cgm"
    // stays as written.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    // A text that starts with no option is a file name, existing or not: the
    // open reports a missing one.
    bool options_given = text.find_first_not_of(' ') != std::string::npos &&
                         text[text.find_first_not_of(' ')] == '-';
    // "/x/missing.cgm" starts with no '-', so it becomes -cgm -f /x/missing.cgm. "-batch
    // /x/missing.cgm" is split instead. A stripped name containing a space, such as "no such.cgm",
    // is quoted again.
    if (file_exists(name) || (!name.empty() && !options_given)) {
        list = {"-cgm", "-f", name.find(' ') != std::string::npos ? "\"" + name + "\"" : name};
    } else {
        // Words are split at single spaces, and the empty spans between repeated spaces fail end >
        // i. So "-batch  -c" gives two words.
        size_t i = 0;
        while (i < text.size()) {
            size_t end = text.find(' ', i);
            if (end == std::string::npos)
                end = text.size();
            if (end > i)
                list.push_back(text.substr(i, end - i));
            i = end + 1;
        }
    }
    return fill_words(words, list);
}

void NC_FreeStartupWords(NcStartupWords *words)
{
    // Each copy is freed up to the null terminator; copies may be null after a failed fill. The
    // zeroing at the end makes a second call do nothing.
    if (!words)
        return;
    for (int i = 0; words->copies && words->copies[i]; i++)
        free(words->copies[i]);
    free(words->copies);
    free(words->argv);
    *words = NcStartupWords{};
}

// ---- Steps -------------------------------------------------------------------------------------

[[noreturn]] static void show_version(HWND owner)
{
    // The version text is shown in a modal box, and then the process ends with status 0, so the
    // start never goes past "-version".
    char text[VERSION_TEXT_MAX + 1];
    NC_FormatVersionText(text, sizeof text);
    MessageBoxA(owner, text, "Version", MB_OK | MB_SYSTEMMODAL);
    ExitProcess(0);
}

// The installation directory from the registry into dir (260 bytes read);
// every key opened is closed again, a missing key ends the lookup.
static bool read_install_dir(int host, char *dir)
{
    // The key path below HKEY_LOCAL_MACHINE depends on the host. Any other host answers false
    // without touching the registry.
    std::vector<const char *> path = {"SOFTWARE", "Halyx"};
    if (host == NC_HOST_RUNTIME) {
        path.push_back("Halyx Vectoview Runtime");
        path.push_back("7.1");
    } else if (host == NC_HOST_FERNOTYPE) {
        path.push_back("Orvane Toolkit");
    } else {
        return false;
    }
    HKEY root = nullptr;
    if (RegConnectRegistryA(nullptr, HKEY_LOCAL_MACHINE, &root) != ERROR_SUCCESS)
        return false;
    // Every key opened is kept, root first, so all of them are closed in reverse order even when a
    // step fails.
    std::vector<HKEY> open = {root};
    bool ok = true;
    for (const char *name : path) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(open.back(), name, 0, KEY_READ, &key) != ERROR_SUCCESS) {
            ok = false;
            break;
        }
        open.push_back(key);
    }
    if (ok) {
        // On success size holds the bytes written, which may include a terminator. The index below
        // is capped at the last byte of dir.
        DWORD type = 0, size = INSTALL_DIR_SIZE - 1;
        ok = RegQueryValueExA(open.back(), "InstallDir", nullptr, &type,
                              reinterpret_cast<BYTE *>(dir), &size) == ERROR_SUCCESS &&
             (type == REG_SZ || type == REG_EXPAND_SZ);
        dir[ok ? (size < INSTALL_DIR_SIZE ? size : INSTALL_DIR_SIZE - 1) : 0] = '\0';
    }
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        RegCloseKey(*it);
    // A value that is present but empty counts as not found.
    return ok && dir[0];
}

static void find_install_dir(int host, char *dir)
{
    // The environment variable wins. Inline and ActiveX hosts never read the registry, and a
    // directory found there is written back with setenv.
    const char *env = getenv("VECTOVIEW");
    snprintf(dir, INSTALL_DIR_SIZE, "%s", env ? env : "");
    if (dir[0] || host == NC_HOST_INLINE || host == NC_HOST_ACTIVEX)
        return;
    if (read_install_dir(host, dir))
        setenv("VECTOVIEW", dir, 1);   // the core reads the POSIX environment
}

// Runs a command file of support directory 15 when found; a name that is not
// there but names a readable file as given (a path on the host's command
// line) is run from there.
static void run_command_file(const char *name)
{
    char path[CFG_PATH_SIZE];
    if (CFG_FindSupportFile(name, CFG_KIND_RUNTIME, path) == 0) {
        NC_ExecuteCommandFile(path);
        return;
    }
    // fopen only checks that the name is readable; the file is closed before the core reads it
    // itself.
    FILE *f = fopen(name, "r");
    if (!f)
        return;
    fclose(f);
    NC_ExecuteCommandFile(name);
}

// result starts at 1. Steps 7 to 20 run only when the remote service and the support directories
// were both set up.
int NC_StartRuntime(HINSTANCE instance, HWND startup, const char *options, int host)
{
    NCW_SetInstanceHandle(instance);                                        // 1
    // A null start-up window only clears redisplay suppression and redisplays; no option is read.
    if (!startup) {
        NC_SetRedisplaySuppressed(0);                                       // 23
        NC_RedisplayWindow(nullptr);
        return 1;
    }
    NCW_SetStartupWindow(startup);
    NC_SetDefaultPreferences();   // the core state starts from its defaults

    NcStartupWords words{};
    // If the word list cannot be built, the start goes on with no words at all.
    if (options && !NC_BuildStartupWords(options, &words))                  // 2
        words = NcStartupWords{};
    // count refers to words.count, so each NC_RemoveOption shortens the list in place. Freeing
    // goes through copies, so shortening argv loses no string.
    int &count = words.count;
    char **argv = words.argv;

    if (NC_HasOption("version", 1, count, argv))                            // 3
        show_version(startup);

    int result = 1;
    bool noWindow = false;
    int sources = 0;
    char *dir = static_cast<char *>(calloc(1, INSTALL_DIR_SIZE));         // 4
    if (dir)
        find_install_dir(host, dir);

    auto *service = static_cast<NetRemoteService *>(calloc(1, sizeof(NetRemoteService)));
    // The service is freed only when it cannot be initialised. After NC_SetRemoteService it is
    // never freed here.
    if (!service || !NET_InitRemoteService(service)) {                      // 5
        free(service);
        result = 0;
    } else {
        NC_SetRemoteService(service);                                       // 6; kept for the process
        // A nonzero answer from CFG_InitSupportDirs means failure.
        if (CFG_InitSupportDirs("/", service) != 0)   // the core's paths are POSIX
            result = 0;
    }

    if (result) {
        RGN_InitGdiRegions();                                               // 7
        DID_InitModule(nullptr, nullptr);
        NI_Init(host == NC_HOST_FERNOTYPE ? NI_MODE_SYSTEM_FONTS : NI_MODE_DEFAULT, 0);   // 8
        NCW_CreateMainAppWindow(startup);                                   // 9
        NC_SetHostKind(host);                                               // 10
        // Redisplay stays suppressed from here until step 23, so the windows opened during
        // start-up are drawn only at the end.
        NC_SetRedisplaySuppressed(1);
        if (NC_RemoveOption("buttcap", 5, &count, argv))                    // 11
            DID_SetButtCaps(nullptr, 1);
        NCW_Init(instance, startup);                                        // 12
        if (host != NC_HOST_FERNOTYPE)                                      // 13
            NC_InitCursors();

        if (NC_RemoveOption("verbose", 4, &count, argv))                    // 14
            NC_SetVerbose(1);
        if (NC_RemoveOption("echoapi", 5, &count, argv))
            NC_SetEchoApi(1);
        noWindow = NC_RemoveOption("nowindow", 8, &count, argv);
        if (NC_RemoveOption("verifyexit", 10, &count, argv))
            NC_SetVerifyExit(1);
        if (NC_RemoveOption("batch", 5, &count, argv))
            NC_SetBatchMode(1);

        NI_LoadDefaultProfile(nullptr, ".ext");                             // 15

        // The main window is looked up through the start-up handle that step 9 registered it on.
        NI_Handle main = NCW_HwndToWindow(startup, 0);
        if (!noWindow)                                                      // 16
            NC_OpenStartupWindows(count, argv);

        // Each command source that is started adds one to sources, which step 22 checks.
        if (NC_RemoveOption("stdin", 2, &count, argv)) {                    // 17
            NC_StartStdinCommands(main);
            sources++;
        }
        // "client" and "server" stay: their own option parsing reads them.
        if (NC_HasOption("client", 1, count, argv)) {
            NC_StartApiClient(&count, argv, main);
            sources++;
        }
        if (NC_HasOption("server", 2, count, argv)) {
            NC_StartApiServer(&count, argv, main);
            sources++;
        }
        int colours = 0;
        // An answer of 1 means a value was read into colours.
        if (NC_GetOptionValue("%d", "maxcolors", 4, &colours, sizeof colours, &count, argv) == 1)
            NC_SetMaxColors(colours);

        if (host == NC_HOST_FERNOTYPE) {                                    // 18
            NC_SetBatchMode(1);
        } else {
            NC_SetScriptWindow(startup);
            NC_RunScriptFile("startup.bas");
        }

        if (NC_RemoveOption("demo", 2, &count, argv)) {                     // 19
            char path[CFG_PATH_SIZE];
            if (CFG_FindSupportFile("demo.cmd", CFG_KIND_RUNTIME, path) == 0)
                NC_ExecuteCommandFile(path);
        }

        // One byte more than a name may have: a longer name is refused, not
        // cut to one that may name another file.
        char file[COMMAND_FILE_MAX + 2];                                    // 20
        // The buffer fits one character past the limit, so a name of exactly 1023 characters runs
        // and any longer one is refused by the strlen test.
        if (NC_GetOptionValue("%s", "commandfile", 8, file, sizeof file, &count, argv) == 1 &&
            strlen(file) <= COMMAND_FILE_MAX)
            run_command_file(file);
    }

    // The words and dir are freed on every path, failure included.
    NC_FreeStartupWords(&words);                                            // 21
    free(dir);
    // "-nowindow" without stdin, client or server gives 0 even when every step succeeded.
    if (noWindow && sources == 0)                                           // 22
        result = 0;
    // Suppression is lifted and the window redisplayed whatever the result.
    NC_SetRedisplaySuppressed(0);                                           // 23
    NC_RedisplayWindow(nullptr);
    return result;
}
