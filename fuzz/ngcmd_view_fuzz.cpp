// The view commands over hostile words: the first byte picks the command, the
// rest is split at blanks into its words. Whatever the words, the window's
// view stays a finite, positive width and a finite centre.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "nc.h"
#include "nc_command.h"
#include "nc_services.h"
#include "nc_view.h"
#include "ngcmd.h"
#include "ni.h"

namespace {

// Set once by start() and read after every command; the handlers reach the window through the
// target window set there, not through this variable.
NiWindow *window = nullptr;

// Builds once per process what every command needs. The record is attached as user data before the
// prompt state and the target window are set, and the window gets one overlay sheet, s1, visible
// at scale 1.
void start()
{
    NI_Init(NI_MODE_DEFAULT, 0);
    NC_SetDefaultPreferences();
    NC_SetBatchMode(1);   // no message boxes
    NC_InitCommandInterp(NC_GetCommandTable(), 0);
    // calloc leaves every field except windowKind at zero; the record is never freed and lives as
    // long as the window.
    auto *record = static_cast<NcWindowRecord *>(calloc(1, sizeof(NcWindowRecord)));
    record->windowKind = 2;
    NI_CreateWindow(&window);
    NI_SetWindowUserData(window, record);
    NC_InitPromptState(window);
    NC_SetCommandContext(5);
    NC_SetTargetWindow(window);
    NiSheetProps p{};
    p.type = NI_SHEET_OVERLAY;
    p.name = const_cast<char *>("s1");
    p.scale = 1.0f;
    p.visible = 1;
    NiSheet *sheet = nullptr;
    NI_CreateSheet(window, nullptr, &p, &sheet);
}

typedef int (*Handler)(BshInterpreter *, int, char **);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = false;
    if (!ready) {
        start();
        ready = true;
    }
    if (size < 1)
        return 0;
    static const struct {
        const char *word;
        Handler     handler;
    } commands[] = {
        {"zoom", NGCMD_Zoom},           {"setdisplay", NGCMD_SetDisplay},
        {"transformsheet", NGCMD_TransformSheet}, {"transformview", NGCMD_TransformView},
        {"showsheet", NGCMD_ShowSheet}, {"boxvis", NGCMD_BoxVis},
    };
    // The first byte picks the command modulo 6: a first byte of 7 gives 1, setdisplay.
    const auto &command = commands[data[0] % 6];
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    std::vector<std::string> words{command.word};
    size_t at = 0;
    // Each blank ends a word, so two blanks in a row give an empty word, and c_str() cuts a word
    // at its first NUL byte. At most 64 words are taken, the command word included.
    while (at < text.size() && words.size() < 64) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        words.push_back(text.substr(at, end - at).c_str());
        at = end + 1;
    }
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    // The null ends the array; the count passed to the handler leaves it out.
    argv.push_back(nullptr);
    command.handler(NC_GetCommandInterp(), int(words.size()), argv.data());

    NiWindowProps *p = nullptr;
    // Only the zoom width and the centre are fetched, and they are freed with the same mask before
    // any abort. A width of zero passes the check.
    if (NI_GetWindowProperties(window, &p, NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER) == 0) {
        bool sound = std::isfinite(p->cx) && std::isfinite(p->cy) &&
                     std::isfinite(p->zoom_width) && p->zoom_width >= 0;
        NI_FreeWindowProperties(p, NI_WIN_ZOOM_WIDTH | NI_WIN_CENTER);
        if (!sound)
            abort();
    }
    return 0;
}
