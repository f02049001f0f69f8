// Window options of the openwindow command, applying settings to a placed
// window, the start-up windows and the default window titles.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bsh.h"
#include "nc.h"
#include "nc_int.h"
#include "nc_options.h"
#include "nc_services.h"
#include "nc_strings.h"
#include "nc_view.h"
#include "nc_ws.h"

// Default titles by window kind; kinds 5 and 6 share one.
static const char *default_title(int kind)
{
    // Kind 5 shares kind 6's text. Any kind other than 2 to 6 gives an empty title.
    switch (kind) {
    case 2:  return "Vectoview Runtime";
    case 3:  return "Vectoview Runtime with Redline";
    case 4:  return "Vectoview Author";
    case 5:
    case 6:  return "Vectoview Redline";
    default: return "";
    }
}

void NC_DefaultWindowTitle(int kind, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    const char *text = default_title(kind);
    // Copies at most size - 1 bytes and always terminates; with size 8, kind 4 gives "Vectovi".
    size_t n = strnlen(text, size_t(size - 1));
    memcpy(buffer, text, n);
    buffer[n] = '\0';
}

int NC_IsDefaultWindowTitle(const char *text)
{
    if (!text)
        return 0;
    // Kind 5 need not be checked, because its text is the same as kind 6's.
    for (int kind : {2, 3, 4, 6})
        if (strcmp(text, default_title(kind)) == 0)
            return 1;
    return 0;
}

void NC_MarkReadOnlyTitle(NI_Handle sheet, char **title)
{
    if (!title || !*title || NC_IsSheetWritable(sheet))
        return;
    // The buffer holds the four bytes of "(R) ", the title and its terminator, hence n + 5. The
    // old title is freed and replaced, and titles of writable sheets are left untouched.
    size_t n = strlen(*title);
    char *marked = static_cast<char *>(malloc(n + 5));
    if (!marked)
        return;
    memcpy(marked, "(R) ", 4);
    memcpy(marked + 4, *title, n + 1);
    free(*title);
    *title = marked;
}

int NC_ParseWindowOptions(NcWindowSettings *settings, char *name, char *title, int *notarget,
                          NI_Handle window, int *count, char **argv)
{
    if (notarget)
        *notarget = 0;
    if (!count || !argv)
        return 0;
    NcWindowSettings *s = settings;
    char titleBuf[NC_TEXT_MAX + 1] = "";
    // For a window with a record, the options edit the process-wide default settings, not the
    // caller's settings. "-default" resets them but keeps the title pointer out of the reset, so
    // the current title carries over into titleBuf.
    if (NC_GetWindowData(window)) {
        s = NC_GetDefaultWindowSettings();
        if (NC_RemoveOption("default", 7, count, argv)) {
            char *keep = s->title;
            s->title = nullptr;
            NC_ResetWindowSettings(s);
            s->title = keep;
        }
        nc_copy_text(titleBuf, s->title, NC_TEXT_MAX);
    } else {
        // Without a record, the caller's settings start from a reset, so titleBuf stays empty and
        // a default title is chosen below.
        if (!s)
            return 0;
        NC_ResetWindowSettings(s);
    }

    if (NC_RemoveOption("notargets", 9, count, argv))
        s->targets = 0;
    // When both are given, "targets" wins, because it is checked second.
    if (NC_RemoveOption("targets", 7, count, argv))
        s->targets = 1;

    char value[NC_TEXT_MAX + 1];
    if (NC_GetOptionValue("%s", "menu", 4, value, sizeof value, count, argv) == 1)
        nc_copy_text(s->menuName, value, NC_TEXT_MAX);

    // The window name is "window" unless the option supplies another.
    char nameBuf[NC_TEXT_MAX + 1] = "window";
    if (NC_GetOptionValue("%s", "window", 1, value, sizeof value, count, argv) == 1)
        nc_copy_text(nameBuf, value, NC_TEXT_MAX);
    if (name)
        nc_copy_text(name, nameBuf, NC_TEXT_MAX);

    // Panel mode starts from the process-wide structure-view flag, and both structure options also
    // write that flag back.
    s->panelMode = NC_GetDisplayStructureView() == 1 ? 0 : 1;
    if (NC_RemoveOption("nostructureview", 4, count, argv)) {
        s->panelMode = 1;
        NC_SetDisplayStructureView(0);
    }
    if (NC_RemoveOption("structureview", 4, count, argv)) {
        s->panelMode = 0;
        NC_SetDisplayStructureView(1);
    }

    if (NC_RemoveOption("noscrollbar", 3, count, argv))
        s->scrollBars = 1;
    if (NC_RemoveOption("ondemandscrollbar", 3, count, argv))
        s->scrollBars = 2;
    if (NC_RemoveOption("noresize", 3, count, argv))
        s->resizable = 0;
    if (NC_RemoveOption("nomenubar", 3, count, argv))
        s->menuBar = 0;
    if (NC_RemoveOption("nofilemenu", 3, count, argv))
        s->fileMenu = 0;
    // "-nodecorations" overrides the separate scrollbar, menubar and file-menu options, but a
    // later "-exit" still sets the file menu to 2.
    if (NC_RemoveOption("nodecorations", 3, count, argv)) {
        s->decorations = 0;
        s->scrollBars = 1;
        s->menuBar = 0;
        s->fileMenu = 0;
    }
    if (NC_RemoveOption("exit", 1, count, argv))
        s->fileMenu = 2;

    // The option is removed even when the caller passes no flag to receive it.
    if (NC_RemoveOption("notarget", 3, count, argv) && notarget)
        *notarget = 1;

    if (NC_RemoveOption("nopopup", 3, count, argv))
        s->popupMenu = 0;
    if (NC_RemoveOption("iconify", 1, count, argv))
        s->iconify = 1;

    struct SizeOption {
        int *field, *canvasField;
        const char *canvasName, *name;
        int minimum, low;
    };
    // Each size takes either its plain or its canvas form. A canvas option present in the
    // arguments wins, with an abbreviation minimum of 7, and fills the canvas field instead.
    // Values must lie in low..10000, so widths and heights are at least 20; "-canvaswidth 800"
    // sets canvasWidth and leaves width unchanged.
    const SizeOption sizes[] = {
        {&s->width, &s->canvasWidth, "canvaswidth", "width", 3, 20},
        {&s->height, &s->canvasHeight, "canvasheight", "height", 1, 20},
        {&s->x, &s->canvasX, "canvasx", "x", 1, 0},
        {&s->y, &s->canvasY, "canvasy", "y", 1, 0},
    };
    for (const SizeOption &o : sizes) {
        int v = 0;
        const char *option = o.name;
        int minimum = o.minimum;
        int *field = o.field;
        if (NC_HasOption(o.canvasName, 7, *count, argv)) {
            option = o.canvasName;
            minimum = 7;
            field = o.canvasField;
        }
        if (NC_CheckIntegerRange(window, &v, o.low, 10000, option, minimum, count, argv, nullptr,
                                 nullptr, 0))
            *field = v;
    }

    bool redline = NC_RemoveOption("redline", 1, count, argv);
    if (redline)
        s->panelMode = 2;
    // The kind follows the host and "-redline": an author host gives 4 or 6, any other host gives
    // 2 or 3.
    if (NC_GetHostKind() == NC_HOST_AUTHOR)
        s->windowKind = redline ? NC_WINDOW_AUTHOR_REDLINE : NC_WINDOW_AUTHOR;
    else
        s->windowKind = redline ? NC_WINDOW_VIEWER_REDLINE : NC_WINDOW_VIEWER;

    // An explicit title wins. Otherwise an empty or default title follows the new kind, so
    // "Vectoview Runtime" becomes "Vectoview Runtime with Redline" under "-redline", while a
    // custom title is kept.
    if (NC_GetOptionValue("%s", "title", 2, value, sizeof value, count, argv) == 1)
        nc_copy_text(titleBuf, value, NC_TEXT_MAX);
    else if (!titleBuf[0] || NC_IsDefaultWindowTitle(titleBuf))
        NC_DefaultWindowTitle(s->windowKind, titleBuf, sizeof titleBuf);
    // The settings own their title, so the previous copy is freed before it is replaced.
    free(s->title);
    s->title = NC_StrDup(titleBuf);
    if (title)
        nc_copy_text(title, titleBuf, NC_TEXT_MAX);
    return 1;
}

int NC_ApplyWindowSettings(NI_Handle window, NI_Handle parent, intptr_t *windowId,
                           NcWindowSettings *settings)
{
    intptr_t placed = NC_WsPlaceWindow(reinterpret_cast<intptr_t>(window),
                                       reinterpret_cast<intptr_t>(parent), windowId, settings);
    // A window id written by the placement call is preferred over the handle it returns.
    NI_Handle w = windowId && *windowId ? reinterpret_cast<NI_Handle>(*windowId)
                                        : reinterpret_cast<NI_Handle>(placed);
    NcWindowRecord *rec = w ? NC_GetWindowData(w) : nullptr;
    // A missing record or missing settings still answers 1; the placement has already happened.
    if (!rec || !settings)
        return 1;
    NC_InitPromptState(w);
    // The record's old title is freed before the struct copy overwrites the pointer. Its own
    // duplicate then replaces the borrowed pointer, so record and caller never share one title.
    free(rec->settings.title);
    rec->popupMenu = settings->popupMenu;
    rec->settings = *settings;
    rec->settings.title = NC_StrDup(settings->title);
    rec->windowKind = settings->windowKind;
    NC_RefreshPointerReadout(w);
    NC_WsResetFeedback(rec->prompt);
    return 1;
}

int NC_OpenStartupWindows(int count, char **argv)
{
    NC_SetCommandContext(NC_CTX_HOST);
    BshInterpreter *interp = NC_GetCommandInterp();
    BshBuiltin *open = interp ? BSH_FindBuiltin(interp, "openwindow") : nullptr;
    if (open && open->handler) {
        // The argument vector gets "openwindow" in front and a null terminator at the end, with
        // null arguments skipped; the count passed excludes the terminator.
        std::vector<char *> words;
        words.push_back(const_cast<char *>("openwindow"));
        for (int i = 0; argv && i < count; ++i)
            if (argv[i])
                words.push_back(argv[i]);
        words.push_back(nullptr);
        open->handler(interp, int(words.size() - 1), words.data());
    }
    NI_Handle target = nullptr;
    NC_GetTargetWindow(&target, nullptr);
    if (!target)
        return 0;
    // The same target is set in each of the three command contexts, leaving the host context
    // current at the end.
    for (int context : {NC_CTX_API, NC_CTX_STDIN, NC_CTX_HOST}) {
        NC_SetCommandContext(context);
        NC_SetTargetWindow(target);
    }
    return 1;
}
