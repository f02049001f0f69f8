// Records and helpers shared by the files of the ActiveX control vtvw.dll.
// The control reaches the graphics core through VtvwCoreOps: one slot per core
// operation it calls, filled by vtvw_core.cpp; a test may install its own table.
// All state lives in vtvw_state and is touched on the container's UI thread only.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX   // std::min and std::max, not the platform's macros
#endif

#include <string>
#include <vector>

// ncw.h before windows.h: it brings the window-system slots in before windows.h renames them.
#include "ncw.h"

#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include "nc_control_event.h"
#include "nc_handle.h"

class CVectoview;

// Core operations the control calls. Every slot is filled; an operation the
// core does not offer yet answers failure (0, null).
struct VtvwCoreOps {
    int       (*start_runtime)(HINSTANCE module, HWND startWindow, const char *options, int host);
    void      (*end_core)();                                 // forced exit, then model term
    NI_Handle (*create_core_window)(HWND native);            // null when it cannot
    void      (*configure_core_window)(HWND native, NI_Handle window, int width, int height);
    int       (*close_window)(NI_Handle window);             // closes the window list
    int       (*is_window)(NI_Handle window);                // 1 while a model window
    int       (*sheet_count)(NI_Handle window);
    int       (*close_sheets)(NI_Handle window);             // without questions
    int       (*execute)(const char *command);               // 1 done, 0 failed, -1 refused: a script yields
    int       (*has_app_record)(NI_Handle window);
    // Off-screen view: set the device view of the window's display over w x h pixels.
    int       (*set_offscreen_view)(NI_Handle window, int width, int height);
    int       (*background_color)(NI_Handle window, COLORREF *colour);
    int       (*draw_into_dc)(NI_Handle window, HDC dc, int useBounds, const RECT *bounds);
    int       (*draw_for_print)(NI_Handle window, HDC dc, const RECT *bounds);
    int       (*paint_window)(HWND native, HDC dc, int usePendingBox, int release);
    int       (*set_pointer_anchor)(NI_Handle window, int left, int top);
    int       (*apply_view_box)(NI_Handle window, float left, float bottom, float right, float top);
    int       (*sheet_extents)(NI_Handle window, float *x1, float *y1, float *x2, float *y2);
    int       (*erase_background)();                         // the core's erase word
    int       (*stop_timer)();
    int       (*suspend_timers)();
    int       (*resume_timers)();
    // Input (window references as above); answers are not used.
    int       (*on_size)(NcwWindowRef ref, int width, int height);
    int       (*on_button)(UINT message, NcwWindowRef ref, int x, int y, WPARAM keys);
    int       (*on_mouse_move)(NcwWindowRef ref, int x, int y, WPARAM keys);
    int       (*track_zoom_pan)(NI_Handle window, int step, POINT at);
    int       (*on_char)(NcwWindowRef ref, int x, int y, int character, int repeat, int flags);
    int       (*on_link_menu_command)(HWND native, int id);
    char     *(*menu_item_command)(int id);                  // heap text (free()) or null
    int       (*on_command)(HWND native, const char *text);
    const char *(*menu_item_status_help)(int id);            // borrowed or null
    int       (*show_about)(HWND native, void *request);
    int       (*is_win9x)();                                 // the platform is 95, 98 or Me
    void      (*set_active_host)(NI_Handle window);          // the window hosting pointer activity
    // The text after '#' of a loaded file: an address of pictures and objects,
    // or a command that only views.
    int       (*follow_fragment)(NI_Handle window, const char *fragment);
};

extern const VtvwCoreOps vtvw_core_ops;   // the table the module uses by default

struct VtvwState {
    HINSTANCE                 module;          // this DLL (the exe in tests)
    const VtvwCoreOps        *core;            // never null
    bool                      coreTried;       // start-up ran (once per process)
    bool                      coreStarted;     // and succeeded: the core is ended at detach
    int                       browserMajor;    // 5.0 until read
    int                       browserMinor;
    std::vector<CVectoview *> instances;       // registered instances, in order; borrowed
    CVectoview               *current;         // borrowed
    LONG                      locks;           // live objects and server locks
    ITypeLib                 *typeLib;         // owned, loaded on first use
    // Texts of the event being fired; shared by all instances, overwritten by each event.
    char                      eventGroup[4096], eventInfo[4096], eventMore[4096];
};
extern VtvwState vtvw_state;

// vtvw_reg.cpp
HRESULT VTVW_RegisterServer();
HRESULT VTVW_UnregisterServer();
void    VTVW_RegisterFileAssociation();
void    VTVW_UnregisterFileAssociation();
bool    VTVW_IsCgmAssociated();
bool    VTVW_ShouldAskDefaultViewer();
void    VTVW_ReadBrowserVersion();
// Shows the text (a blank for none) in the status bar of the current instance's frame.
void    VTVW_SetContainerStatusText(const char *text);
// Shows a text in the status bar of the frame around the instance.
void    VTVW_SetFrameStatus(CVectoview *c, const char *text);
void    VTVW_EnterRegisteredFolder();
std::u16string VTVW_ModulePath();
std::u16string VTVW_GuidText(REFGUID guid);

// vtvw_module.cpp / vtvw_factory.cpp
void    VTVW_AttachProcess(HINSTANCE module);
void    VTVW_DetachProcess();
void    VTVW_StartCore();                // once per process, at the first instance
HRESULT VTVW_GetClassObject(REFCLSID clsid, REFIID riid, void **ppv);
HRESULT VTVW_CanUnloadNow();
HRESULT VTVW_GetTypeInfo(REFGUID guid, ITypeInfo **info);
bool    VTVW_BrowserAtLeast55();

// Narrow (system code page) and wide text.
std::string VTVW_Narrow(const WCHAR *text);   // null reads as empty
BSTR        VTVW_Bstr(const char *text);      // null reads as empty; never null unless out of memory

inline LONG VTVW_Lock()   { return InterlockedIncrement(&vtvw_state.locks); }
inline LONG VTVW_Unlock() { return InterlockedDecrement(&vtvw_state.locks); }
