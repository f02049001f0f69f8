// The openwindow command: opens a core window with the window options, makes
// it the target window and can open a file in it at once.
#include <cstdio>
#include <string>

#include "bsh.h"
#include "nc.h"
#include "nc_options.h"
#include "ngcmd.h"

int NGCMD_OpenWindow(BshInterpreter *interp, int count, char **words)
{
    NI_Handle parent = nullptr;
    int kind = NC_GetTargetWindow(&parent, nullptr);
    if (!parent || kind < 2 || kind > 8)
        parent = NC_GetMainWindow();
    if (!parent) {
        printf("[NGCMD_OpenWindow] ***Can't get main window***\n");
        return 0;
    }

    char name[NC_TEXT_MAX + 1] = "";
    char title[NC_TEXT_MAX + 1] = "";
    int notarget = 0;
    NcWindowSettings *settings = NC_GetDefaultWindowSettings();
    NC_ParseWindowOptions(settings, name, title, &notarget, parent, &count, words);
    // The name travels to the window system, which makes the window and answers its id.
    intptr_t id = 0;
    NC_ApplyWindowSettings(static_cast<NI_Handle>(name), parent, &id, settings);
    NI_Handle window = reinterpret_cast<NI_Handle>(id);
    if (notarget || !window) {
        NC_RedisplayWindow(nullptr);
        return 1;
    }

    NC_SetTargetWindow(window);
    if (NC_RemoveOption("cgm", 3, &count, words)) {
        std::string line = "openfile ";
        bool skipFirst = count > 1 && std::string(words[0] ? words[0] : "") == "openwindow";
        for (int i = skipFirst ? 1 : 0; i < count; ++i)
            if (words[i])
                line += std::string(words[i]) + " ";
        BSH_Execute(interp, line.c_str());
    } else if (NC_RemoveOption("cmp", 3, &count, words)) {
        NGCMD_OpenFileCommand(interp, count, words);
    }

    NcWindowRecord *record = NC_GetWindowData(window);
    if (record && record->windowKind == NC_WINDOW_AUTHOR_REDLINE)
        snprintf(record->currentTool, sizeof record->currentTool, "%s", "selectredline");
    NC_RedisplayWindow(nullptr);
    return 1;
}
