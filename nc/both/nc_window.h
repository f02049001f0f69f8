// The application record of a core window, attached to its model window as
// its client data, and the operations on core windows: records, window
// options and settings, closing, iconifying, showing and hiding windows one
// at a time or by name, menubars and their refresh, default titles.
// NC_ operations answer 1 for success and 0 for failure.
#pragma once

#include "nc_state.h"

struct DidDevice;
struct EventSource;
struct NcMenuBar;
struct NcMenuEntry;
struct NcPromptRecord;
struct NcRedlineSequence;
struct NcSheetInfo;
struct NcViewInfo;
struct NcwWindowRecord;

enum NcWindowKind {
    NC_WINDOW_VIEWER         = 2,
    NC_WINDOW_VIEWER_REDLINE = 3,
    NC_WINDOW_AUTHOR         = 4,
    NC_WINDOW_AUTHOR_REDLINE = 6,
};

// Paper, page box and margins of a window (nc_page.h).
struct NcPageSetup {
    int   defined;                 // 1 once a page has been set
    float paperWidth, paperHeight; // millimetres
    float pageBox[4];              // x0, y0, x1, y1, world
    float printableBox[4];
    int   sizeCode;                // A4 0 .. E 9, custom 11
    int   orientation;
    int   units;                   // 0 inches, 1 millimetres
    float scale;
    int   placement;               // 0 fit, 1 corners, 2 scale
    float margins[4];              // left, right, top, bottom, millimetres
    float expansion;
};

// Fields of the print dialogs, kept per window.
struct NcPrintSettings {
    int   fromPage, toPage;
    int   copies;                  // 1
    int   flags;
    float printScale;              // -1.0: fit
    float offsetX, offsetY;
    char  header[128], footer[128], printer[128], port[128];
};

struct NcWindowRecord {
    DidDevice       *device;            // the window's drawing device (display open)
    EventSource     *eventSource;       // its input source; woken when the window closes
    intptr_t         wsWord;            // window-system layer
    int              coreWindow;        // 1 for core windows the window system made
    int              popupMenu;         // 1 the popup menu is offered
    NcSheetInfo     *sheetInfo;         // owned; null until first built
    NcViewInfo      *viewInfo;          // owned
    float            drawOffset[2];     // drawing-resource state of the window layer
    int              drawWord;
    float            drawScale;         // 1.0
    int              drawTen;           // 10
    int              drawWords[2];
    int              drawOnes[2];       // 1, 1
    char            *title;             // owned copy of the shown title; null at first
    int              redisplayBits;     // 4: invalidated
    char            *textBuffer;        // owned
    NcMenuBar       *menubar;           // owned; null without a menubar
    NcPromptRecord  *prompt;            // the editing layer's point-entry record
    DidDevice       *magnifierDevice;
    EventSource     *magnifierSource;
    intptr_t         wsUserWord;        // NC_Get/SetWindowUserData; 1 at first
    NcwWindowRecord *native;            // Windows-side record; freed by the window system
    NcRedlineSequence *redlineSequence; // owned; redline windows
    char             currentTool[256];  // the window's own tool; empty for the core's tool
    int              toolMark;          // the tool marked in the window's tool menu
    char             documentPath[256]; // last file opened into the window
    int              openCount;         // files opened since the sheets were last closed
    int              windowKind;        // NcWindowKind
    char             windowName[256];
    int              redlineLock;       // 1 while the window holds a lock file
    char             lockPath[NC_PATH_MAX + 1];
    NcWindowSettings settings;          // title owned
    void            *ownedBlock;        // owned
    float            redrawArea[4];
    int              windowChanged;     // deferred while a script built-in runs
    int              menuRefresh;
    int              panelRefresh;
    int              isoEnabled;
    int              isoFace;           // 5
    float            isoAngles[2];      // 30.0 degrees each
    int              farZoom;
    char             windowDirectory[NC_PATH_MAX + 1];   // relative names resolve here
    char             openFilePath[4096];  // file name left for "openfile -double" by the control
    int              linkNavigation[2];   // cleared by openfile; [1]: handed to another frame
    void            *panel;             // owned structure panel
    char            *panelText;         // owned
    NcPrintSettings  print;
    NcPageSetup      page;
    int              drawingWord;       // grid and window drawing
    int              interactionIdle;   // 1: no point entry owns the window
    int              toolRegistration[2];
    char            *ownedText;         // owned
    int              lastFlag;          // 1
    float            viewBox[4];        // world corners of the drawing area: x0, y0, x1, y1
    int              auxView;           // 1 the auxiliary view follows the window
    int              cursorKind;        // the window's own cursor kind
    int              boxVisible;        // 1 extent boxes are drawn
    int              onlyTarget;        // 1 only the target sheet takes part in commands
    int              keyWord;           // set by the keyboard accelerators
    int              apiCommand;        // 1 while a command of the control's script method runs
};

// The window's application record, or null (unknown window, main window).
NcWindowRecord *NC_GetWindowData(NI_Handle window);
int  NC_CreateWindowData(NI_Handle window, NcwWindowRecord *native);
void NC_FreeWindowData(NI_Handle window);
int  NC_GetWindowUserData(NI_Handle window, intptr_t *word);
int  NC_SetWindowUserData(NI_Handle window, intptr_t word);
int  NC_GetWindowPixelSize(NI_Handle window, int *width, int *height);
int  NC_GetDocumentPath(NI_Handle window, char **copy);   // heap copy
int  NC_SetDocumentPath(NI_Handle window, const char *path);
int  NC_GetOpenCount(NI_Handle window, int *count);
int  NC_SetOpenCount(NI_Handle window, int count);
int  NC_ResizeWindow(NI_Handle window, int width, int height);

// Reads and removes the openwindow options. name and title are buffers of
// NC_TEXT_MAX + 1 bytes; answers 1.
int NC_ParseWindowOptions(NcWindowSettings *settings, char *name, char *title, int *notarget,
                          NI_Handle window, int *count, char **argv);
int NC_ApplyWindowSettings(NI_Handle window, NI_Handle parent, intptr_t *windowId,
                           NcWindowSettings *settings);
int NC_OpenStartupWindows(int count, char **argv);

int NC_MayCloseWindow(NI_Handle window, int *changed);
int NC_CloseWindow(NI_Handle window);
int NC_CloseWindowList(NI_Handle window, int all);
int NC_FreeWindowSheetRecords(NI_Handle window);

int NC_IconifyWindow(NI_Handle window);
int NC_ShowWindow(NI_Handle window);
int NC_UnIconifyWindow(NI_Handle window);
int NC_HideWindow(NI_Handle window);
int NC_ToggleWindow(NI_Handle window);
// names: null-terminated, or null for every window but the main window.
int NC_IconifyWindows(const char *const *names);
int NC_ShowWindows(const char *const *names);
int NC_UnIconifyWindows(const char *const *names);
int NC_HideWindows(const char *const *names);
int NC_ToggleWindows(const char *const *names);
int NC_MoveWindow(NI_Handle window, int x, int y);
int NC_SetWindowSize(NI_Handle window, int a, int b, int c);
int NC_SetWindowTitle(NI_Handle window, const char *title);

int  NC_LoadWindowMenubar(NI_Handle window, const char *file);
int  NC_FreeWindowMenubar(NI_Handle window);
void NC_FreeDrawingResources(NI_Handle window);
int  NC_RedisplayWindow(NI_Handle window);
// Refreshes the window's structure panel; 0 when it has none.
int  NC_RefreshStructurePanel(NI_Handle window);
void NC_RefreshMenuItems(NcMenuEntry *items);
void   NC_StoreMenubarErrors(const char *const *lines);   // null-terminated
char **NC_GetMenubarErrors();                             // 10 slots
void   NC_FreeMenubarErrors();

void NC_DefaultWindowTitle(int kind, char *buffer, int size);
int  NC_IsDefaultWindowTitle(const char *text);
void NC_MarkReadOnlyTitle(NI_Handle sheet, char **title);
// Host kinds 3 and 4: the text goes to the container's status bar, through the
// window layer and the host's handler (the control's status-bar text).
void NC_SetContainerStatus(NI_Handle window, const char *text);
typedef void (*NcContainerStatusFn)(const char *text);
void NC_SetContainerStatusHandler(NcContainerStatusFn fn);   // null: none
void NC_ShowAbout(NI_Handle window, int a);
