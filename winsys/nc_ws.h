// The window-system interface: the one road from the portable core to the
// platform's windows. NC_WsTable holds 169 operation slots (0-168), filled once
// at start-up by the platform side; the core calls each slot through its front
// stub NC_Ws<Operation>, the only place that knows what an empty slot means:
// an empty slot does nothing and answers 0 (null, 0.0). The slot list below is
// the single source of the table layout, the stubs and the slot names.
// Slot numbers are fixed: a reserved number keeps its place.
#pragma once

#include <cstdint>

#include "did_types.h"
#include "nc_handle.h"

struct ApiClientInfo;
struct DidDevice;
struct NcControlEvent;
struct NcCopyRequest;
struct NcEventRecord;
struct NcFeedbackRecord;
struct NcFileDialogRequest;
struct NcMagnifierSettings;
struct NcMenuBar;
struct NcMenuEntry;
struct NcMotionTracker;
struct NcFileList;
struct NcPanelRequest;
struct NcPromptRecord;
struct NcTimerRequest;
struct NcWindowRecord;
struct NcWindowSettings;
struct NcwWindowRecord;
struct NcwWindowRef;

typedef void *NcWindowId;   // a native window, opaque to the core
typedef void *NcCursorId;   // a native cursor
typedef void *NcMenuId;     // a native menu
typedef void *NcDcId;       // a native device context

struct NcDevicePoint {      // client pixels
    int x, y;
};

struct NcRgb {              // 0..255 each
    int red, green, blue;
};

struct NcRect {             // client pixels, right and bottom exclusive
    int left, top, right, bottom;
};

// One row per slot: X(slot, field, Name, kind, Ret, Params, Args)
//   kind S: plain front stub NC_Ws<Name> (empty slot: no effect, answers 0)
//   kind C: front stub with behaviour of its own (nc_ws_stubs.cpp)
//   kind F: like C, but the stub's own signature differs from the slot's
//   kind N: filled slot without a front stub; Name is the operation's name
//   kind D: filled slot read directly by the platform side; no stub, no name
//   kind R: reserved number, never called; Ret, Params and Args unused
// Points are world coordinates (DidPoint) unless they are NcDevicePoint.
#define NC_WS_SLOTS(X)                                                                       \
    /* asks the control to show its about box */                                             \
    X(0, about, About, S, void, (NI_Handle window, int productKind), (window, productKind))  \
    /* 1 when the event ends the point entry (menu, title bar, other window) */              \
    X(1, pointer_hit, PointerHit, S, int,                                                    \
      (intptr_t unused, NcEventRecord *event, NcPromptRecord *prompt), (unused, event, prompt)) \
    /* 2 for Return or line feed, else 1 or 0 by the prompt's entry kind */                  \
    X(2, point_entry_key_hook, PointEntryKeyHook, S, int,                                    \
      (intptr_t unused, NcEventRecord *event, NcPromptRecord *prompt), (unused, event, prompt)) \
    /* 1; 0 without a window record */                                                       \
    X(3, redraw_area, RedrawArea, S, int,                                                    \
      (NI_Handle window, int erase, const DidPoint *c1, const DidPoint *c2, int busy),       \
      (window, erase, c1, c2, busy))                                                         \
    X(4, reserved_4, Reserved4, R, void, (), ())                                             \
    X(5, reserved_5, Reserved5, R, void, (), ())                                             \
    X(6, reserved_6, Reserved6, R, void, (), ())                                             \
    /* horizontal 1, vertical 0 */                                                           \
    X(7, update_scroll_bars, UpdateScrollBars, S, void,                                      \
      (NI_Handle window, int horizontal, int zero), (window, horizontal, zero))              \
    /* shape 0..29; 1 loaded */                                                              \
    X(8, load_named_cursor, LoadNamedCursor, S, int, (int shape, NcCursorId *cursor),        \
      (shape, cursor))                                                                       \
    /* 1 loaded */                                                                           \
    X(9, load_cursor_file, LoadCursorFile, S, int, (const char *path, NcCursorId *cursor),   \
      (path, cursor))                                                                        \
    /* hook; the auxiliary view word changed */                                              \
    X(10, show_aux_view, ShowAuxView, S, void, (NI_Handle window, int show), (window, show)) \
    X(11, reserved_11, Reserved11, R, void, (), ())                                          \
    /* attaches a built menubar; answers the native menu */                                  \
    X(12, set_menubar, SetMenubar, S, NcMenuId, (NI_Handle window, NcMenuBar *menubar),      \
      (window, menubar))                                                                     \
    /* hook after a composite file opened */                                                 \
    X(13, composite_opened, CompositeOpened, S, int, (NI_Handle window), (window))           \
    /* answers the cursor change's result */                                                 \
    X(14, busy_cursor, BusyCursor, S, int, (NI_Handle window), (window))                     \
    /* sets the device background, clearing when it changes; 0 */                            \
    X(15, set_background_color, SetBackgroundColor, S, int, (NI_Handle window, NcRgb colour), \
      (window, colour))                                                                      \
    X(16, restore_busy_cursor, RestoreBusyCursor, S, void, (), ())                           \
    /* 1 when the pointer moved beyond the tracker's tolerance */                            \
    X(17, get_pointer_position, GetPointerPosition, S, int, (NcMotionTracker *tracker),      \
      (tracker))                                                                             \
    X(18, reserved_18, Reserved18, R, void, (), ())                                          \
    X(19, reserved_19, Reserved19, R, void, (), ())                                          \
    /* hook when a tool is activated */                                                      \
    X(20, tool_selected, ToolSelected, S, int, (intptr_t tool), (tool))                      \
    /* unbinds the device context from the window's device */                                \
    X(21, end_draw, EndDraw, S, void, (NI_Handle window, int drawable), (window, drawable))  \
    /* platform result */                                                                    \
    X(22, destroy_magnifier_window, DestroyMagnifierWindow, S, int, (NI_Handle window),      \
      (window))                                                                              \
    /* result of the last step; 0 without a native window */                                 \
    X(23, destroy_window, DestroyWindow, S, int, (NI_Handle window), (window))               \
    /* connection record or null */                                                          \
    X(24, connect_client, ConnectClient, S, ApiClientInfo *,                                 \
      (const char *host, int port, NI_Handle notify), (host, port, notify))                  \
    /* listening connection record or null */                                                \
    X(25, create_server, CreateServer, S, ApiClientInfo *,                                   \
      (intptr_t unused, int port, NI_Handle notify), (unused, port, notify))                 \
    /* 1 started */                                                                          \
    X(26, start_command_line, StartCommandLine, S, int, (NI_Handle notify), (notify))        \
    /* copies an area inside the backing bitmap; 1 copied */                                 \
    X(27, copy_window_area, CopyWindowArea, S, int,                                          \
      (NI_Handle window, float x1, float y1, float x2, float y2, float x3, float y3),        \
      (window, x1, y1, x2, y2, x3, y3))                                                      \
    X(28, reserved_28, Reserved28, R, void, (), ())                                          \
    /* show and redraw a panel; 1 sent, 0 for a null record */                               \
    X(29, request_1274, Request1274, S, int, (NcPanelRequest *request), (request))           \
    X(30, reserved_30, Reserved30, R, void, (), ())                                          \
    X(31, reserved_31, Reserved31, R, void, (), ())                                          \
    /* the magnifier dialog window or null */                                                \
    X(32, create_magnifier_window, CreateMagnifierWindow, S, NcWindowId,                     \
      (NI_Handle window, int *width, int *height, NcMagnifierSettings *settings),            \
      (window, width, height, settings))                                                     \
    /* 1 ok */                                                                               \
    X(33, activate_palette, NCW_ActivatePalette, N, int,                                     \
      (NcWindowRecord *record, NcwWindowRecord *native), (record, native))                   \
    /* platform result */                                                                    \
    X(34, raise_window, RaiseWindow, S, int, (NI_Handle window), (window))                   \
    X(35, reserved_35, Reserved35, R, void, (), ())                                          \
    X(36, reserved_36, Reserved36, R, void, (), ())                                          \
    /* always 0 */                                                                           \
    X(37, return_zero, NC_ReturnZero, N, int, (), ())                                        \
    /* sheet-information request; nothing answers it */                                      \
    X(38, request_1154, Request1154, S, void, (NI_Handle window), (window))                  \
    X(39, reserved_39, Reserved39, R, void, (), ())                                          \
    /* hook when a sheet operation runs */                                                   \
    X(40, sheet_hook_40, SheetHook40, S, int, (NI_Handle sheet), (sheet))                    \
    /* 1 created */                                                                          \
    X(41, create_backing_bitmap, CreateBackingBitmap, S, int, (NI_Handle window), (window))  \
    /* attaches the Windows-side record; 1 ok */                                             \
    X(42, init_window_data, InitWindowData, S, int,                                          \
      (NcWindowRecord *record, NcwWindowRecord *native), (record, native))                   \
    /* as slot 29 */                                                                         \
    X(43, request_1275, NCW_Request1275, N, int, (NcPanelRequest *request), (request))       \
    /* frees device bitmaps and palette objects */                                           \
    X(44, free_drawing_resources, FreeDrawingResources, S, void, (NcWindowRecord *record),   \
      (record))                                                                              \
    /* destroys the window's native menus */                                                 \
    X(45, destroy_window_menus, DestroyWindowMenus, S, void,                                 \
      (NI_Handle window, NcMenuBar *menubar), (window, menubar))                             \
    /* frees one native menu record */                                                       \
    X(46, free_menu, FreeMenu, S, void,                                                      \
      (int destroy, NcMenuEntry **holder, intptr_t unused), (destroy, holder, unused))       \
    /* answers the native window */                                                          \
    X(47, rebuild_menubar, RebuildMenubar, S, NcWindowId, (NI_Handle window), (window))      \
    X(48, reserved_48, Reserved48, R, void, (), ())                                          \
    /* frees the Windows-side record */                                                      \
    X(49, free_window_data, FreeWindowData, S, void, (NcWindowRecord *record), (record))     \
    /* 1 */                                                                                  \
    X(50, disable_api_input, NCW_DisableApiInput, N, int, (), ())                            \
    /* before console input is switched off for a prompt; 1 */                               \
    X(51, console_prompt_hook, ConsolePromptHook, S, int, (), ())                            \
    /* invalidates (or draws at once with a box and immediate); 0 when not shown */          \
    X(52, redisplay_window, RedisplayWindow, S, int,                                         \
      (NI_Handle window, int erase, const DidPoint *c1, const DidPoint *c2, int immediate),  \
      (window, erase, c1, c2, immediate))                                                    \
    X(53, reserved_53, Reserved53, R, void, (), ())                                          \
    /* hook; called only while modifications are displayed */                                \
    X(54, highlight_objects, HighlightObjects, C, int,                                       \
      (intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f, intptr_t g),  \
      (a, b, c, d, e, f, g))                                                                 \
    /* draws the grid over an area */                                                        \
    X(55, draw_grid, NCW_DrawGrid, N, void,                                                  \
      (NI_Handle window, const DidPoint *c1, const DidPoint *c2), (window, c1, c2))          \
    /* 0 drawn, 1 no owner window */                                                         \
    X(56, redisplay_sheet, RedisplaySheet, S, int,                                           \
      (DidDevice *device, NI_Handle sheet, intptr_t w1, intptr_t w2, intptr_t unused,        \
       int busy),                                                                            \
      (device, sheet, w1, w2, unused, busy))                                                 \
    /* hook after the auxiliary view is shown */                                             \
    X(57, update_aux_view, UpdateAuxView, S, void, (NI_Handle window), (window))             \
    /* 1 shown */                                                                            \
    X(58, show_usertip, ShowUsertip, S, int,                                                 \
      (NI_Handle window, const char *text, const NcDevicePoint *at), (window, text, at))     \
    /* never filled */                                                                       \
    X(59, feedback_arc_points, FeedbackArcPoints, S, int,                                    \
      (NcPromptRecord *prompt, int a, int b, int c, int d, float e, float f),                \
      (prompt, a, b, c, d, e, f))                                                            \
    /* platform result */                                                                    \
    X(60, feedback_rect, FeedbackRect, S, int,                                               \
      (NcPromptRecord *prompt, int left, int top, int right, int bottom),                    \
      (prompt, left, top, right, bottom))                                                    \
    /* platform result */                                                                    \
    X(61, feedback_arc, FeedbackArc, S, int, (NcPromptRecord *prompt, int x, int y, int r),  \
      (prompt, x, y, r))                                                                     \
    /* platform result */                                                                    \
    X(62, feedback_crosshair, FeedbackCrosshair, S, int, (NcPromptRecord *prompt, int x, int y), \
      (prompt, x, y))                                                                        \
    /* platform result */                                                                    \
    X(63, feedback_ellipse, FeedbackEllipse, S, int,                                         \
      (NcPromptRecord *prompt, int left, int top, int width, int height),                    \
      (prompt, left, top, width, height))                                                    \
    /* platform result */                                                                    \
    X(64, feedback_line, FeedbackLine, S, int,                                               \
      (NcPromptRecord *prompt, int x1, int y1, int x2, int y2), (prompt, x1, y1, x2, y2))    \
    /* platform result */                                                                    \
    X(65, feedback_polyline, FeedbackPolyline, S, int,                                       \
      (NcPromptRecord *prompt, const NcDevicePoint *points, int count),                      \
      (prompt, points, count))                                                               \
    /* single-precision slopes; platform result */                                           \
    X(66, feedback_lines, FeedbackLines, S, int,                                             \
      (NcPromptRecord *prompt, int x, int y, float slope1, float slope2),                    \
      (prompt, x, y, slope1, slope2))                                                        \
    /* count -1 begins, -2 ends; platform result */                                          \
    X(67, feedback_zoom_box, FeedbackZoomBox, S, int,                                        \
      (NcPromptRecord *prompt, const NcDevicePoint *points, int count),                      \
      (prompt, points, count))                                                               \
    /* every entry of the directory; 1 listed */                                             \
    X(68, list_directory, ListDirectory, S, int, (const char *dir, NcFileList *names),       \
      (dir, names))                                                                          \
    /* clears the window to its background */                                                \
    X(69, clear_window, NCW_ClearWindow, N, void, (NI_Handle window), (window))              \
    /* clears an area at once */                                                             \
    X(70, erase_box, EraseBox, S, void,                                                      \
      (NI_Handle window, const DidPoint *c1, const DidPoint *c2), (window, c1, c2))          \
    /* 1; 0 without a Windows-side record */                                                 \
    X(71, destroy_usertip, DestroyUsertip, S, int, (NI_Handle window), (window))             \
    /* labels with their link commands at a world position */                                \
    X(72, popup_menu, PopupMenu, S, void,                                                    \
      (NI_Handle window, NI_Handle group, const char *title, const char *const *labels,      \
       const char *const *links, int count, float x, float y),                               \
      (window, group, title, labels, links, count, x, y))                                    \
    /* destroys every window (the array is freed by the callee) */                           \
    X(73, exit_application, ExitApplication, S, int, (NI_Handle *windows, int count),        \
      (windows, count))                                                                      \
    /* fires the event to the container; 1 */                                                \
    X(74, fire_event, FireEvent, S, int, (NcControlEvent *event), (event))                   \
    /* wakes the window's event loop; 1 */                                                   \
    X(75, wake_up, WakeUp, S, int, (NcWindowRecord *record, intptr_t unused), (record, unused)) \
    /* handles window events during long work; 1 when the user asked to stop it */           \
    X(76, process_pending_events, ProcessPendingEvents, S, int, (), ())                      \
    /* destroys a native cursor */                                                           \
    X(77, free_cursor, FreeCursor, S, void, (NcCursorId cursor), (cursor))                   \
    /* frees the magnifier's bitmap and pens */                                              \
    X(78, free_backing_bitmap, FreeBackingBitmap, S, void, (NcWindowRecord *record), (record)) \
    /* always 1 */                                                                           \
    X(79, return_one, NC_ReturnOne, N, int, (), ())                                          \
    /* client flag always 1; 1 inside */                                                     \
    X(80, pointer_in_window, PointerInWindow, S, int,                                        \
      (NI_Handle window, int client, DidPoint *world, NcDevicePoint *device),                \
      (window, client, world, device))                                                       \
    /* binds a device context to the window's device */                                      \
    X(81, begin_draw, BeginDraw, S, void, (NI_Handle window, int drawable), (window, drawable)) \
    /* 1 chosen, 0 cancelled or failed */                                                    \
    X(82, file_dialog, FileDialog, S, int, (NI_Handle window, NcFileDialogRequest *request), \
      (window, request))                                                                     \
    /* answers the native window */                                                          \
    X(83, get_native_window, GetNativeWindow, S, NcWindowId,                                 \
      (NI_Handle window, NcWindowId *native), (window, native))                              \
    /* 1 */                                                                                  \
    X(84, default_title, NCW_DefaultTitle, N, int,                                           \
      (intptr_t unused, const char *path, char *title, int *flag), (unused, path, title, flag)) \
    /* a heap block the caller frees; read directly, never filled here */                    \
    X(85, redline_defaults, RedlineDefaults, D, void *, (), ())                              \
    X(86, reserved_86, Reserved86, R, void, (), ())                                          \
    /* anchor point and two values of the feedback */                                        \
    X(87, get_pointer_anchor, GetPointerAnchor, S, void,                                     \
      (NcPromptRecord *prompt, NcDevicePoint *point, int *first, int *second),               \
      (prompt, point, first, second))                                                        \
    /* pointer to the entered key or status */                                               \
    X(88, text_entry, TextEntry, S, const char *, (NI_Handle window), (window))              \
    /* native identifier; 0 in this system */                                                \
    X(89, get_native_window_id, GetNativeWindowId, S, intptr_t, (NcWindowRecord *record),    \
      (record))                                                                              \
    /* the out pointer; an empty slot stores 0.0 */                                          \
    X(90, get_zoom_factor, GetZoomFactor, C, float *, (NI_Handle window, float *value),      \
      (window, value))                                                                       \
    X(91, reserved_91, Reserved91, R, void, (), ())                                          \
    X(92, reserved_92, Reserved92, R, void, (), ())                                          \
    /* platform result */                                                                    \
    X(93, iconify_window, IconifyWindow, S, int, (NI_Handle window), (window))               \
    /* 1 drawn */                                                                            \
    X(94, draw_magnifier_view, DrawMagnifierView, S, int, (NI_Handle window, int x, int y),  \
      (window, x, y))                                                                        \
    /* 1 when a mouse message waits (it is not removed) */                                   \
    X(95, mouse_event_pending, MouseEventPending, S, int, (NI_Handle window), (window))      \
    /* 1 when the window has a mapped native window */                                       \
    X(96, is_window_mapped, IsWindowMapped, S, int, (NI_Handle window), (window))            \
    /* 0 in this system */                                                                   \
    X(97, is_aux_view_shown, IsAuxViewShown, S, int, (NI_Handle window), (window))           \
    /* as slot 29 */                                                                         \
    X(98, request_1276, Request1276, S, int, (NcPanelRequest *request), (request))           \
    /* restores and raises; native window or 0 */                                            \
    X(99, uniconify_window, UniconifyWindow, S, NcWindowId, (NI_Handle window), (window))    \
    /* owner is native when the flag is set; answer code; 1 in batch mode */                 \
    X(100, message_box_ex, MessageBoxEx, C, int,                                             \
      (int ownerIsNative, void *owner, const char *text, const char *title, int icon,        \
       int buttons),                                                                         \
      (ownerIsNative, owner, text, title, icon, buttons))                                    \
    /* client pixels; 1, 0 without records */                                                \
    X(101, warp_pointer, WarpPointer, S, int, (NI_Handle window, int x, int y), (window, x, y)) \
    /* steps in percent; 1, 0 without a window record */                                     \
    X(102, scroll_window, ScrollWindow, S, int, (NI_Handle window, int dxPercent, int dyPercent), \
      (window, dxPercent, dyPercent))                                                        \
    /* keeps the size */                                                                     \
    X(103, move_window, MoveWindow, S, void, (NI_Handle window, int x, int y), (window, x, y)) \
    /* answers the cursor change's result */                                                 \
    X(104, normal_cursor, NormalCursor, S, int, (NI_Handle window), (window))                \
    /* answers the out word */                                                               \
    X(105, place_window, PlaceWindow, S, intptr_t,                                           \
      (intptr_t request, intptr_t unused, intptr_t *target, NcWindowSettings *settings),     \
      (request, unused, target, settings))                                                   \
    /* 1 done, 0 nothing to do */                                                            \
    X(106, drag_scroll, DragScroll, S, int, (NI_Handle window, int dx, int dy, int end),     \
      (window, dx, dy, end))                                                                 \
    /* the control's answer when sent */                                                     \
    X(107, set_prompt_indicator, SetPromptIndicator, S, intptr_t, (NI_Handle window, int on), \
      (window, on))                                                                          \
    /* 1 when the document or its page could not be started */                               \
    X(108, print, Print, S, int, (NI_Handle window, int showDialog), (window, showDialog))   \
    /* 1 when settings were taken */                                                         \
    X(109, print_setup, PrintSetup, S, int, (NI_Handle window, int show), (window, show))    \
    /* resets the feedback drawing state */                                                  \
    X(110, reset_feedback, ResetFeedback, S, void, (NcPromptRecord *prompt), (prompt))       \
    /* releases a pointer grab */                                                            \
    X(111, release_pointer, ReleasePointer, S, void, (NcPromptRecord *prompt), (prompt))     \
    /* ends the feedback drawing */                                                          \
    X(112, end_feedback, EndFeedback, S, void, (NcPromptRecord *prompt), (prompt))           \
    /* 1 answered */                                                                         \
    X(113, prompt_enum, PromptEnum, C, int,                                                  \
      (NI_Handle window, int *value, const char *const *items, const char *text,             \
       const char *title, intptr_t unused),                                                  \
      (window, value, items, text, title, unused))                                           \
    /* platform result */                                                                    \
    X(114, begin_feedback, BeginFeedback, S, int, (NcPromptRecord *prompt), (prompt))        \
    /* 1 answered */                                                                         \
    X(115, prompt_integer, PromptInteger, C, int,                                            \
      (NI_Handle window, int *value, int low, int high, const char *text, const char *title, \
       intptr_t unused),                                                                     \
      (window, value, low, high, text, title, unused))                                       \
    /* prompt line text or null; platform result */                                          \
    X(116, show_prompt_text, ShowPromptText, S, int, (NI_Handle window, const char *text),   \
      (window, text))                                                                        \
    X(117, reserved_117, Reserved117, R, void, (), ())                                       \
    /* hook when a snap is computed */                                                       \
    X(118, snap_hook, SnapHook, S, int, (intptr_t snap), (snap))                             \
    /* never called */                                                                       \
    X(119, confine_pointer, NCW_ConfinePointer, N, int, (NcFeedbackRecord *feedback),        \
      (feedback))                                                                            \
    /* bounds as double; 1 answered */                                                       \
    X(120, prompt_scalar, PromptScalar, F, int,                                              \
      (NI_Handle window, float *value, double low, double high, const char *text,            \
       const char *title, intptr_t unused),                                                  \
      (window, value, low, high, text, title, unused))                                       \
    /* 1 when a non-empty text was answered */                                               \
    X(121, prompt_string, PromptString, C, int,                                              \
      (NI_Handle window, char *value, intptr_t defaultWord, const char *text,                \
       const char *title, intptr_t unused, int length),                                      \
      (window, value, defaultWord, text, title, unused, length))                             \
    /* 1 answered; its request title is always "Enter Text" */                               \
    X(122, prompt_text, PromptText, C, int,                                                  \
      (NI_Handle window, char16_t *value, int size, intptr_t unused, const char *text,       \
       const char *title, intptr_t key, int flag),                                           \
      (window, value, size, unused, text, title, key, flag))                                 \
    /* 0 for all windows; never called */                                                    \
    X(123, enable_scroll_bars, NCW_EnableScrollBars, N, void, (NI_Handle window, int enable), \
      (window, enable))                                                                      \
    /* Windows-side record or 0 */                                                           \
    X(124, set_tool_menu_item, NCW_SetToolMenuItem, N, NcwWindowRecord *,                    \
      (NI_Handle window, const char *item), (window, item))                                  \
    X(125, reserved_125, Reserved125, R, void, (), ())                                       \
    /* 1 yes/no/cancel, else yes/no; 3 yes, 2 no, 6 cancel; 1 in batch mode */               \
    X(126, question_box, QuestionBox, C, int,                                                \
      (NI_Handle window, const char *text, const char *title, int buttons),                  \
      (window, text, title, buttons))                                                        \
    /* 1 */                                                                                  \
    X(127, enable_api_input, NCW_EnableApiInput, N, int, (), ())                             \
    X(128, reserved_128, Reserved128, R, void, (), ())                                       \
    X(129, reserved_129, Reserved129, R, void, (), ())                                       \
    X(130, reserved_130, Reserved130, R, void, (), ())                                       \
    /* never called; 0 */                                                                    \
    X(131, request_1329, NCW_Request1329, N, int, (NI_Handle window, int first, int second), \
      (window, first, second))                                                               \
    /* status line text */                                                                   \
    X(132, show_status_text, ShowStatusText, S, void, (NI_Handle window, const char *text),  \
      (window, text))                                                                        \
    /* hook after a sheet was transformed */                                                 \
    X(133, sheet_transformed, SheetTransformed, S, int, (NI_Handle sheet), (sheet))          \
    /* platform result */                                                                    \
    X(134, resize_window, ResizeWindow, S, int,                                              \
      (NI_Handle window, int width, int height, int clientSize),                             \
      (window, width, height, clientSize))                                                   \
    /* model result */                                                                       \
    X(135, release_magnifier_child, ReleaseMagnifierChild, S, int, (NI_Handle window),       \
      (window))                                                                              \
    /* the stub answers 1 */                                                                 \
    X(136, send_command_text, SendCommandText, C, int, (const char *text), (text))           \
    /* answers the entry */                                                                  \
    X(137, check_menu_item, CheckMenuItem, S, NcMenuEntry *, (NcMenuEntry **holder, int check), \
      (holder, check))                                                                       \
    /* sets the prompt's cursor kind */                                                      \
    X(138, set_cursor, SetCursor, S, void, (NcPromptRecord *prompt, int kind), (prompt, kind)) \
    /* binds a device context for a drawable kind */                                         \
    X(139, set_drawing_context, NCW_SetDrawingContext, N, void,                              \
      (NI_Handle window, NcDcId dc, int drawable), (window, dc, drawable))                   \
    /* model result */                                                                       \
    X(140, set_magnifier_scale, SetMagnifierScale, F, int, (NI_Handle window, double scale), \
      (window, scale))                                                                       \
    /* 1, 0 without a native window or memory */                                             \
    X(141, create_motion_tracker, CreateMotionTracker, S, int,                               \
      (NI_Handle window, int toleranceX, int toleranceY, NcMotionTracker **tracker),         \
      (window, toleranceX, toleranceY, tracker))                                             \
    /* sets the anchor point and two values of the feedback */                               \
    X(142, set_pointer_anchor, SetPointerAnchor, S, void,                                    \
      (NcPromptRecord *prompt, const NcDevicePoint *point, int first, int second),           \
      (prompt, point, first, second))                                                        \
    /* enables or greys a menu entry */                                                      \
    X(143, enable_menu_item, EnableMenuItem, S, void, (NcMenuEntry **holder, int enable),    \
      (holder, enable))                                                                      \
    /* second word of the out record receives the drawing window; 1 */                       \
    X(144, get_drawable, GetDrawable, S, int, (NcwWindowRef *out, NcwWindowRecord *native),  \
      (out, native))                                                                         \
    /* native window when the flag is set, else a window; platform result */                 \
    X(145, set_window_title, SetWindowTitle, S, int,                                         \
      (int nativeGiven, void *window, const char *title), (nativeGiven, window, title))      \
    X(146, reserved_146, Reserved146, R, void, (), ())                                       \
    /* hook when the target group changes */                                                 \
    X(147, target_group_changed, TargetGroupChanged, S, int, (NI_Handle window), (window))   \
    X(148, reserved_148, Reserved148, R, void, (), ())                                       \
    /* sleeps */                                                                             \
    X(149, sleep, Sleep, S, void, (double seconds), (seconds))                               \
    /* exclamation box; the platform's answer; 1 in batch mode */                            \
    X(150, message_box, MessageBox, C, int,                                                  \
      (NI_Handle window, const char *text, const char *title, int kind),                     \
      (window, text, title, kind))                                                           \
    /* 1, 0 without a native window */                                                       \
    X(151, copy_to_clipboard, CopyToClipboard, S, int,                                       \
      (NI_Handle window, NcCopyRequest *request), (window, request))                         \
    /* 1, 0 when the platform refuses */                                                     \
    X(152, stop_timer, StopTimer, S, int, (intptr_t unused), (unused))                       \
    /* 1 started, 0 when a timer runs */                                                     \
    X(153, start_timer, StartTimer, S, int, (NcTimerRequest *request), (request))            \
    X(154, reserved_154, Reserved154, R, void, (), ())                                       \
    /* resets the hover state */                                                             \
    X(155, refresh_hover, RefreshHover, S, void, (NI_Handle window), (window))               \
    /* hook; the panel is told of the groups after it */                                     \
    X(156, groups_changed, GroupsChanged, C, int, (NI_Handle window), (window))              \
    /* around a re-activated tool's command: 0 before, 1 after */                            \
    X(157, tool_motion, ToolMotion, S, int, (NI_Handle window, int after), (window, after))  \
    /* clip limit first, then the slot, then the panel; result of the redisplay */           \
    X(158, window_changed, WindowChanged, C, int, (NI_Handle window, int invalidate),        \
      (window, invalidate))                                                                  \
    /* hook after an undo step was recorded */                                               \
    X(159, undo_recorded, UndoRecorded, S, void, (NI_Handle window), (window))               \
    /* raw single-precision centre; 1 copied */                                              \
    X(160, blit_magnifier, BlitMagnifier, S, int, (NI_Handle window, float x, float y),      \
      (window, x, y))                                                                        \
    /* restores, raises, brings to the foreground */                                         \
    X(161, raise_to_front, RaiseToFront, S, int, (NI_Handle window), (window))               \
    /* platform result or 0 */                                                               \
    X(162, hide_window, HideWindow, S, int, (NI_Handle window), (window))                    \
    X(163, reserved_163, Reserved163, R, void, (), ())                                       \
    /* platform result */                                                                    \
    X(164, show_menu_dialog, ShowMenuDialog, S, int, (), ())                                 \
    X(165, reserved_165, Reserved165, R, void, (), ())                                       \
    X(166, reserved_166, Reserved166, R, void, (), ())                                       \
    X(167, reserved_167, Reserved167, R, void, (), ())                                       \
    /* bytes read or 0 */                                                                    \
    X(168, poll_api, PollApi, S, int, (), ())

enum { NC_WS_SLOT_COUNT = 169 };

#define NC_WS_FIELD_S(field, Ret, Params) Ret(*field) Params;
#define NC_WS_FIELD_C NC_WS_FIELD_S
#define NC_WS_FIELD_F NC_WS_FIELD_S
#define NC_WS_FIELD_N NC_WS_FIELD_S
#define NC_WS_FIELD_D NC_WS_FIELD_S
#define NC_WS_FIELD_R(field, Ret, Params) void *field;

// The table: one pointer-sized slot per number, in number order.
struct NcWsTable {
#define X(slot, field, Name, kind, Ret, Params, Args) NC_WS_FIELD_##kind(field, Ret, Params)
    NC_WS_SLOTS(X)
#undef X
};

extern NcWsTable NC_WsTable;   // zeroed; filled once by the platform's installer

// Front stubs of kinds S and C (the slot's own signature).
#define NC_WS_DECL_S(Name, Ret, Params) Ret NC_Ws##Name Params;
#define NC_WS_DECL_C NC_WS_DECL_S
#define NC_WS_DECL_F(Name, Ret, Params)
#define NC_WS_DECL_N(Name, Ret, Params)
#define NC_WS_DECL_D(Name, Ret, Params)
#define NC_WS_DECL_R(Name, Ret, Params)
#define X(slot, field, Name, kind, Ret, Params, Args) NC_WS_DECL_##kind(Name, Ret, Params)
NC_WS_SLOTS(X)
#undef X

// Stubs whose arguments differ from their slot: bounds and scale are handed
// on as double.
int NC_WsPromptScalar(NI_Handle window, float *value, float low, float high, const char *text,
                      const char *title, intptr_t unused);
int NC_WsSetMagnifierScale(NI_Handle window, float scale);

// The operation name of a slot ("NC_WsAbout", "NCW_DrawGrid"); null for a
// reserved or out-of-range number.
const char *NC_WsSlotName(int slot);

// Shared one-line bodies for slots and callbacks that must always answer the same.
int  NC_ReturnOne();
int  NC_ReturnZero();
void NC_NoOp();
// Last step of file-kind detection: stores 0x100000 (kind not recognised), answers 1.
int  NC_FileKindNotRecognised(const char *path, int *kind);

// Runs the callbacks registered for a cursor kind when that kind is enabled.
void NC_RunCursorCallbacks(int kind);

// The application window's 16 operations (slots 0-15); only the platform side
// fills and reads them.
struct NcAppWindowOps {
    void *reserved_0;
    // 1: creates and binds a model window for a native window; the window id
    NI_Handle (*attach_app_window)(NcWindowId native, NcWindowId drawing, intptr_t word1,
                                   intptr_t word2, const char *name, NcWindowSettings *settings);
    NI_Handle (*attach_child_window)(NcWindowId native);   // 2: a new bound model window or 0
    void *reserved_3;
    void *reserved_4;
    void (*show_app_menubar)(NI_Handle window);             // 5: when mapped
    void *reserved_6;
    void *reserved_7;
    int (*get_client_rect)(NcWindowId native, NcRect *rect);   // 8: answers 1
    void *reserved_9;
    int (*return_one)();                                    // 10
    int (*pointer_grab_allowed)(NcWindowId native);         // 11: answers 1
    void *reserved_12;
    void (*set_main_app_hwnd)(NcWindowId native);           // 13
    void *reserved_14;
    // 15: fills both records of an existing model window from its native windows
    void (*bind_window)(NcWindowId native, NcWindowId drawing, NcWindowSettings *settings);
};

extern NcAppWindowOps NC_AppWindowOps;   // zeroed; filled once by the platform's installer
