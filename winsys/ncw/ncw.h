// The Windows implementation of the window-system interface (NCW_). Each model
// window the core shows has one NcwWindowRecord, owned by its NcWindowRecord;
// a native window names its model window through the "ni_handle" property.
// Window-layer operations answer 1 for success and 0 for failure or when there
// is nothing to do; a missing record or native window is never reported.
// Everything runs on the user-interface thread.
#pragma once

// nc_ws.h first: windows.h would turn the MessageBox slot names into MessageBoxA.
#include "nc_ws.h"

#include <windows.h>

#include <cstdint>

#include "did_types.h"
#include "nc_handle.h"

struct DidDevice;
struct EventSource;
struct NcControlEvent;
struct NcWindowRecord;
struct NcWindowSettings;

// Private messages from the core to a core window's native window.
enum {
    NCW_MSG_WAKE_UP        = WM_USER + 1,     // posted; 0, 0
    NCW_MSG_SOCKET         = WM_USER + 10,    // posted by the platform
    NCW_MSG_COMMAND_LINE   = WM_USER + 20,    // posted; 0, 0
    NCW_MSG_REPORT_TEXT    = WM_USER + 30,    // sent; 0, address of the text
    NCW_MSG_FIRE_EVENT     = WM_USER + 40,    // sent; 0, address of the NcControlEvent
    NCW_MSG_PLACE_WINDOW   = WM_USER + 100,
    NCW_MSG_ZOOM_FACTOR    = WM_USER + 110,
    NCW_MSG_RAISE          = WM_USER + 120,
    NCW_MSG_SHEET_INFO     = WM_USER + 130,   // {window id, mode}
    NCW_MSG_ABOUT          = WM_USER + 140,   // sent; 0, address of the about request
    NCW_MSG_MENU_DIALOG    = WM_USER + 150,
    NCW_MSG_PROMPT_ENUM    = WM_USER + 160,
    NCW_MSG_PROMPT_INTEGER = WM_USER + 161,
    NCW_MSG_PROMPT_SCALAR  = WM_USER + 162,
    NCW_MSG_PROMPT_STRING  = WM_USER + 163,
    NCW_MSG_PROMPT_TEXT    = WM_USER + 164,
    NCW_MSG_REQUEST_1274   = WM_USER + 250,
    NCW_MSG_REQUEST_1275   = WM_USER + 251,
    NCW_MSG_REQUEST_1276   = WM_USER + 252,
    NCW_MSG_TOOLBAR        = WM_USER + 300,
    NCW_MSG_PROMPT_MARK    = WM_USER + 301,
    NCW_MSG_TOOLBAR_BUTTON = WM_USER + 303,
    NCW_MSG_REQUEST_1329   = WM_USER + 305,
    NCW_MSG_STATUS_TEXT    = WM_USER + 400,
    NCW_MSG_PANEL          = WM_USER + 500,   // to dialog item 805
};

// The Windows-side record of a model window; zeroed on allocation, freed only
// by NCW_FreeWindowData.
struct NcwWindowRecord {
    HINSTANCE instance;          // resources and dialogs
    HWND      controlWindow;     // target of every private message
    NI_Handle windowId;          // the model window
    HDC       boundDC;           // context handed to the device; 0 when none
    int16_t   scrollState[6];    // vertical pos, spare, page; horizontal pos, spare, page
    HGDIOBJ   ownedObject;       // deleted with the record
    HBITMAP   backingBitmap;     // the magnifier's memory bitmap
    HWND      magnifierDialog;
    HWND      magnifierView;     // dialog item 1010
    HDC       magnifierDC;       // of magnifierView
    HGDIOBJ   magnifierObject;   // deleted with the backing bitmap
    int       magnifierWidth, magnifierHeight;   // pixels
    HMENU     menubarMenu;
    HMENU     windowMenu;
    HWND      toolbarWindow;     // destroyed with the window
    HWND      statusWindow;      // status requests are sent only when set
    int       mapped;            // 1 when the model window has its native window
    HWND      drawingWindow;     // device contexts come from here; 0: the screen
    int       ready;             // 1 painted; 0 from a redisplay request to the paint
    int       modalEntry;        // 1 while feedback or text entry owns the pointer
    int       notExiting;        // 1 normally; 0 after an exit menu command
    HMENU     contextMenu;       // last right-button popup; destroyed with the record
    int       toolCommandId;     // menu or toolbar item of the current tool; -1 none
    HWND      usertipWindow;
    float     pendingBox[4];     // world corner 1 x, y, corner 2 x, y of a partial redisplay
    int       pendingBoxValid;
    int       toolbarSent;       // cleared when the toolbar is destroyed
};

// A window named either way: kind 0 a model window id, kind 1 a native window.
struct NcwWindowRef {
    intptr_t kind;
    void    *value;
};

// ---- Registry -------------------------------------------------------------------------------
// Stores the id under "ni_handle" (0 clears it); the platform result, or its
// last error code when the property cannot be stored.
intptr_t  NCW_SetWindowHandleProp(HWND window, NI_Handle id);
NI_Handle NCW_GetWindowHandleProp(HWND window);
// Walks up the parents to the first window with the property; its id when the
// id's kind is the wanted one, else 0.
NI_Handle NCW_HwndToWindow(HWND window, uint32_t kind);
NI_Handle NCW_FindWindowOfHwnd(HWND window, uint32_t kind);
HWND      NCW_WindowToHwnd(NI_Handle window);
HWND      NCW_GetDrawingHwnd(NI_Handle window);
NcwWindowRecord *NCW_GetWindowRecord(HWND native, NI_Handle window, int flag);
NcwWindowRecord *NCW_RecordOf(NI_Handle window);   // via the application record; 0 none
HWND      NCW_RefToHwnd(const NcwWindowRef *ref);
NI_Handle NCW_RefToWindow(const NcwWindowRef *ref);
NcWindowId NCW_GetNativeWindow(NI_Handle window, NcWindowId *native);   // slot 83
int       NCW_IsWindowMapped(NI_Handle window);                          // slot 96
void      NCW_SetInstanceHandle(HINSTANCE instance);
void      NCW_GetInstanceHandle(HINSTANCE *instance);
void      NCW_SetStartupWindow(HWND window);
void      NCW_GetStartupWindow(HWND *window);
HWND      NCW_GetMainAppHwnd();   // set only through application-window slot 13

// ---- Installation, creation, teardown ----------------------------------------------------------
void      NCW_InstallWindowSystem();
void      NCW_InstallAppWindowOps();
int       NCW_Init(HINSTANCE instance, HWND startup);   // 1 when the core was initialised
NI_Handle NCW_CreateMainAppWindow(HWND startup);
NI_Handle NCW_CreateCoreWindow(HWND control);
int  NCW_InitWindowData(NcWindowRecord *record, NcwWindowRecord *native);            // slot 42
int  NCW_OpenDisplay(NcWindowRecord *record, int magnifier, NcwWindowRecord *native,
                     HWND window);
int  NCW_ActivatePalette(NcWindowRecord *record, NcwWindowRecord *native);           // slot 33
void NCW_FreeDrawingResources(NcWindowRecord *record);                               // slot 44
void NCW_FreeWindowData(NcWindowRecord *record);                                     // slot 49
int  NCW_DestroyWindow(NI_Handle window);                                            // slot 23
int  NCW_ExitApplication(NI_Handle *windows, int count);                             // slot 73
void NCW_GetHelpPaths(const char **command, const char **runtime);   // "" when none

// Application-window operations.
int       NCW_GetClientRect(NcWindowId native, NcRect *rect);        // 8
int       NCW_PointerGrabAllowed(NcWindowId native);                 // 11
NI_Handle NCW_AttachAppWindow(NcWindowId native, NcWindowId drawing, intptr_t word1,
                              intptr_t word2, const char *name, NcWindowSettings *settings); // 1
NI_Handle NCW_AttachChildWindow(NcWindowId native);                  // 2
// Attaches a Windows-side record to the model window bound to hwnd, sized to
// the drawing window's client extent; the record or 0.
NcwWindowRecord *NCW_AttachWindowRecord(HWND hwnd, const char *name, HWND drawing,
                                        intptr_t word1, intptr_t word2, int mapped);
// Moves and sizes hwnd so that its client area gets the settings' position and
// size; -1 keeps the current value.
void      NCW_ApplyWindowGeometry(HWND hwnd, const NcWindowSettings *settings);
void      NCW_ShowAppMenubar(NI_Handle window);                      // 5
void      NCW_SetMainAppHwnd(NcWindowId native);                     // 13
int       NCW_GetClientExtent(HWND window, int *width, int *height);
void      NCW_FormatGeometry(int x, int y, char *out);   // "+%i+%i", at least 24 bytes

// ---- The about box ----------------------------------------------------------------------------
// Sent with NCW_MSG_ABOUT; the sender frees it and its text after the send.
struct NcwAboutRequest {
    const char *productTitle;
    int         kindCode;          // version component of the product
    HWND        ownerWindow;       // set by the receiver
    const char *dialogTitle;
    char       *aboutText;         // heap; assembled by the receiver
    void      (*buttonCallback)(int);   // for the dialog's first button; none from the core
    intptr_t    argument;          // the caller's argument
};
// The request of the host kind's product; 0 (request cleared) for a host kind without one.
int  NCW_FillAboutRequest(int host, intptr_t argument, NcwAboutRequest *request);
void NCW_About(NI_Handle window, int argument);                                   // slot 0
// A system-modal OK box with the exclamation icon, the window's native window
// brought to the front first; the platform's answer. The kind is not used.
int  NCW_MessageBox(NI_Handle window, const char *text, const char *title, int kind); // slot 150
// The product's notice, title and version line; 1, 0 without a product title.
int  NCW_FormatAboutText(const NcwAboutRequest *request, char *text, size_t size);
// Assembles the text into the request and shows it: the about dialog for the
// plugin and control hosts, else a message box (nothing shown in batch mode).
int  NCW_ShowAbout(HWND native, NcwAboutRequest *request);

// ---- Placing new windows ------------------------------------------------------------------------
// The sender's placement values, on its stack for the duration of the request.
struct NcwPlacementBlock {
    HINSTANCE instance;
    HWND      startup;
    int       height, width, y, x;   // outer size and position in screen pixels
    intptr_t  request;               // the first argument of the placement: the window name
};
// Sent with NCW_MSG_PLACE_WINDOW to the start-up window; the receiver copies what it keeps.
struct NcwPlacementRequest {
    NcWindowSettings  *settings;
    NcwPlacementBlock *block;
};
// Position and size in a work area of the given size: the settings' values
// where given (x, y >= 0; width, height >= 1), else defaults, kept inside.
void      NCW_ComputePlacement(int workWidth, int workHeight, const NcWindowSettings *settings,
                               NcwPlacementBlock *block);
// Sends the placement to the start-up window; the out word gets the window it
// made, else the current target window.
intptr_t  NCW_PlaceWindow(intptr_t request, intptr_t unused, intptr_t *target,
                          NcWindowSettings *settings);                         // slot 105
// The start-up window's answer to a placement request: a viewer window at the
// placement, attached as a core window (the active host window); its id, or 0.
NI_Handle NCW_OnPlaceRequest(HWND startup, const NcwPlacementRequest *place);

// ---- Drawing ------------------------------------------------------------------------------
enum { NCW_DRAWABLE_WINDOW = 0, NCW_DRAWABLE_ALTERNATE = 5 };
void NCW_BeginDraw(NI_Handle window, int drawable);                                 // slot 81
void NCW_EndDraw(NI_Handle window, int drawable);                                   // slot 21
void NCW_BindDC(NI_Handle window, HDC dc, int drawable);
void NCW_SetDrawingContext(NI_Handle window, NcDcId dc, int drawable);              // slot 139
int  NCW_GetDrawable(NcwWindowRef *out, NcwWindowRecord *native);                   // slot 144
int  NCW_RedisplayWindow(NI_Handle window, int erase, const DidPoint *c1, const DidPoint *c2,
                         int immediate);                                            // slot 52
void NCW_PaintWindow(HWND native, HDC dc, int usePendingBox, int release);
int  NCW_RedrawArea(NI_Handle window, int erase, const DidPoint *c1, const DidPoint *c2,
                    int busy);                                                      // slot 3
int  NCW_RedrawWindowArea(NI_Handle window, int erase, const DidPoint *c1, const DidPoint *c2,
                          int busy);
void NCW_DrawIntoDC(NI_Handle window, HDC dc, int clear, const RECT *rect);
int  NCW_RedisplaySheet(DidDevice *device, NI_Handle sheet, intptr_t w1, intptr_t w2,
                        intptr_t unused, int busy);                                 // slot 56
int  NCW_SetBackgroundColor(NI_Handle window, NcRgb colour);                        // slot 15
void NCW_ClearWindow(NI_Handle window);                                             // slot 69
void NCW_EraseBox(NI_Handle window, const DidPoint *c1, const DidPoint *c2);        // slot 70
void NCW_ClearBoxClipped(NI_Handle window, const DidPoint *c1, const DidPoint *c2);
void NCW_DrawGrid(NI_Handle window, const DidPoint *c1, const DidPoint *c2);        // slot 55
int  NCW_WindowChanged(NI_Handle window, int invalidate);                           // slot 158
// The window's visible world box {xmin, ymin, xmax, ymax}; 1, 0 without a view.
int  NCW_GetVisibleBox(NI_Handle window, float box[4]);
// Nearest integer, halves towards zero.
int  NCW_RoundPixel(float v);
// Grid marks: a cross every spacing from (x1, y1) on, about half a spacing past (x2, y2).
void NCW_DrawGridCrosses(HDC dc, COLORREF colour, float x1, float y1, float x2, float y2,
                         float sx, float sy);

// ---- TCP command connections and the command-line process --------------------------------------
struct ApiClientInfo;
ApiClientInfo *NCW_ConnectClient(const char *host, int port, NI_Handle notify);   // slot 24
ApiClientInfo *NCW_CreateServer(intptr_t host, int port, NI_Handle notify);       // slot 25
int  NCW_StartCommandLineProcess(NI_Handle notify);                               // slot 26
int  NCW_PollApi();                                                               // slot 168
int  NCW_DisableApiInput();                                                       // slot 50
int  NCW_EnableApiInput();                                                        // slot 127
int  NCW_CloseCommandLine();
int  NCW_CloseApiConnection(int number, int list);   // 1 closed
void NCW_FreeApiConnections();                        // every connection, at exit
int  NCW_WriteCommandLine(const char *text, int length);   // 1 written
// Handlers of the notification window: NCW_MSG_SOCKET (socket, event) and
// NCW_MSG_COMMAND_LINE.
void NCW_OnApiNotify(int socket, int event);
void NCW_OnCommandLineStarted();

// ---- Input pacing ------------------------------------------------------------------------------
int      NCW_ProcessPendingEvents();                                                // slot 76
int      NCW_MouseEventPending(NI_Handle window);                                   // slot 95
void     NCW_Sleep(double seconds);                                                 // slot 149

// ---- Messages to the control window -----------------------------------------------------------
int      NCW_WakeUp(NcWindowRecord *record, intptr_t unused);                       // slot 75
int      NCW_FireEvent(NcControlEvent *event);                                      // slot 74
int      NCW_SendCommandText(const char *text);                                     // slot 136
float   *NCW_GetZoomFactor(NI_Handle window, float *value);                         // slot 90
int      NCW_RaiseWindow(NI_Handle window);                                         // slot 34
void     NCW_Request1154(NI_Handle window);                                         // slot 38
int      NCW_ShowMenuDialog();                                                      // slot 164
intptr_t NCW_SetPromptIndicator(NI_Handle window, int on);                          // slot 107
NcwWindowRecord *NCW_SetToolMenuItem(NI_Handle window, const char *item);           // slot 124
void     NCW_SetToolCommandId(HWND native, int id);
int      NCW_Request1329(NI_Handle window, int first, int second);                  // slot 131
void     NCW_ShowStatusText(NI_Handle window, const char *text);                    // slot 132
int      NCW_ShowPromptText(NI_Handle window, const char *text);                    // slot 116
void     NCW_RequestPanel1524(NI_Handle window);
void     NCW_DestroyToolbar(NI_Handle window);
// The control's windowless delivery of events; null: events of windows
// without a native window are dropped.
typedef int (*NcwWindowlessEventFn)(NcControlEvent *event);
void     NCW_SetWindowlessEventHandler(NcwWindowlessEventFn fn);

// The Windows directory as a POSIX path (the fonts live in its "Fonts" folder);
// 1 written, 0 when it cannot be had or does not fit.
int NCW_GetUnixWindowsDir(char *buf, size_t cap);

// The control's default line thickness and text height, {thickness, height};
// 1 when both were in range (a value out of range is refused with a message box).
int NC_SetDrawingDefaults(const char *const texts[2]);
