// The core's process-wide state block NcCoreState: host kind, command contexts
// and target windows, preferences, window defaults, magnifier settings, hover
// state and query results. Every field is reached through its getter and
// setter; nothing else writes the block. Setters of enumerated fields store
// the value unchanged (callers validate keywords); text setters bound their
// copies and always terminate. One block serves every control instance.
#pragma once

#include <cstdint>

#include "nc_handle.h"

struct NetRemoteService;
struct ApiClientInfo;
struct BshInterpreter;

enum NcHostKind {
    NC_HOST_AUTHOR     = 0,
    NC_HOST_RUNTIME    = 1,
    NC_HOST_INLINE     = 3,
    NC_HOST_ACTIVEX    = 4,
    NC_HOST_KX         = 5,
    NC_HOST_FERNOTYPE  = 6,
};

enum NcCommandContext {
    NC_CTX_API     = 1,   // a TCP command connection (deferred and answered)
    NC_CTX_STDIN   = 2,   // the command-line process on standard input
    NC_CTX_EVENT   = 3,   // hotspot and group events
    NC_CTX_MENU    = 4,   // menus, command files, interactive tools
    NC_CTX_HOST    = 5,   // scripts, start-up and the host's commands
    NC_CTX_NONE    = 6,   // accepted, without a target window
};

enum {
    NC_TEXT_MAX = 256,    // characters of a text field
    NC_PATH_MAX = 1023,   // characters of a path field
    NC_QUERY_MAX = 10,    // entries of each query result array
};

// Window settings: one default copy in the core state, one per window record.
struct NcWindowSettings {
    int   iconify;          // 1 open iconified
    int   scrollBars;       // 0 normal, 1 none, 2 on demand
    int   menuBar;          // 1 shown, 0 none
    int   fileMenu;         // 1 shown, 0 none, 2 exit only
    int   decorations;      // 1 window decorations, 0 none
    int   width, height;    // outer size in pixels; -1 chosen by the window system
    int   x, y;             // position; -1 chosen by the window system
    int   resizable;        // 1 or 0
    int   windowKind;       // 2 viewer, 3 viewer redline, 4 author, 6 author redline
    char *title;            // owned heap string or null
    int   canvasX, canvasY, canvasWidth, canvasHeight;   // -1 derived from the window
    int   popupMenu;        // 1 the popup menu is offered
    char  menuName[256];    // menubar to load; empty = the default menubar
    int   panelMode;        // 0 structure panel shown, 1 not shown, 2 redline window
    int   targets;          // 1 the window takes part in target-window selection
    int   structureFlag;    // 0 or 1, from the preference record
};

// Open settings of one profile (changepreference "openprofile").
struct NcProfileSettings {
    NcProfileSettings *next, *prev;
    char *name;                         // owned
    float textExpansion, textSpacing, textHeight;
    float restrictedHeight, restrictedWidth;
    int   textType;                     // BOXCAP 2 or BOXALL 3
};

struct NcQueryPair {
    float x, y;
};

// Answers of query commands kept for the script built-ins that read them.
struct NcQueryResults {
    float       floats[NC_QUERY_MAX];
    int         floatCount;
    int         ints[NC_QUERY_MAX];
    int         intCount;
    NcQueryPair pairs[NC_QUERY_MAX];
    int         pairCount;
    char       *strings[NC_QUERY_MAX];  // owned
    int         stringCount;
};

// The script-debugging target; only the script integration reads it.
struct NcDebugTarget {
    int  active;
    char name[NC_TEXT_MAX + 1];
};

// Fields with a plain getter and setter: X(type, field, default, Getter, Setter).
// Flags are ints holding 0 or 1; the setters store what they are given.
#define NC_PLAIN_FIELDS(X)                                                                    \
    X(int, maxColors, 256, NC_GetMaxColors, NC_SetMaxColors)           /* display colours */  \
    X(int, consoleMode, 0, NC_IsConsoleMode, NC_SetConsoleMode)        /* stdin commands */   \
    X(int, verbose, 0, NC_IsVerbose, NC_SetVerbose)                    /* extra report text */ \
    X(int, batchMode, 0, NC_IsBatchMode, NC_SetBatchMode)              /* no boxes shown */   \
    X(int, noWindow, 0, NC_IsNoWindow, NC_SetNoWindow)                 /* no native window */ \
    X(int, verifyExit, 0, NC_IsVerifyExit, NC_SetVerifyExit)           /* ask before exit */  \
    X(int, echoApi, 0, NC_IsEchoApi, NC_SetEchoApi)                    /* echo API commands */ \
    X(void *, scriptEngine, nullptr, NC_GetScriptEngine, NC_SetScriptEngine) /* borrowed */   \
    X(NetRemoteService *, remoteService, nullptr, NC_GetRemoteService,                        \
      NC_SetRemoteService)                                             /* borrowed table */   \
    X(int, redisplaySuppressed, 1, NC_IsRedisplaySuppressed, NC_SetRedisplaySuppressed)       \
    X(void *, activeHost, nullptr, NC_GetActiveHost, NC_SetActiveHost) /* last active host; borrowed */ \
    X(int, eventAction, 4, NC_GetEventAction, NC_SetEventAction)       /* bits 1, 2, 4 */     \
    X(int, debugTargetMode, 0, NC_GetDebugTargetMode, NC_SetDebugTargetMode)                  \
    X(int, cursorPosTracking, 0, NC_GetCursorPosTracking, NC_SetCursorPosTracking)            \
    X(NI_Handle, cursorHotspot, nullptr, NC_GetCursorHotspot, NC_SetCursorHotspot)            \
    X(NI_Handle, cursorGroup, nullptr, NC_GetCursorGroup, NC_SetCursorGroup)                  \
    X(NI_Handle, cursorObject, nullptr, NC_GetCursorObject, NC_SetCursorObject)               \
    X(int, hotspotEventState, 0, NC_GetHotspotEventState, NC_SetHotspotEventState)            \
    X(int, pointerState, 0, NC_GetPointerState, NC_SetPointerState)                           \
    X(int, busyCursorMode, 0, NC_GetBusyCursorMode, NC_SetBusyCursorMode)                     \
    X(int, magnifierCloseRequest, 0, NC_GetMagnifierCloseRequest, NC_SetMagnifierCloseRequest) \
    X(float, magnifierScale, 6.0f, NC_GetMagnifierScale, NC_StoreMagnifierScale)              \
    X(int, magnifierMemoryLimit, 16, NC_GetMagnifierMemoryLimit, NC_SetMagnifierMemoryLimit)  \
    X(int, magnifierX, 0, NC_GetMagnifierX, NC_SetMagnifierX)                                 \
    X(int, magnifierY, 0, NC_GetMagnifierY, NC_SetMagnifierY)                                 \
    X(int, magnifierWidth, 360, NC_GetMagnifierWidth, NC_SetMagnifierWidth)   /* pixels */    \
    X(int, magnifierHeight, 300, NC_GetMagnifierHeight, NC_SetMagnifierHeight)                \
    X(int, magnifierType, 0, NC_GetMagnifierType, NC_SetMagnifierType)                        \
    X(int, savePreferences, 1, NC_GetSavePreferences, NC_SetSavePreferences)                  \
    X(float, zoomIncrement, 2.0f, NC_GetZoomIncrement, NC_StoreZoomIncrement)                 \
    X(int, crosshair, 0, NC_GetPromptOption, NC_SetCrosshair)   /* while points are entered */ \
    X(int, cursorCrosshair, 1, NC_GetCursorCrosshair, NC_SetCursorCrosshair)                  \
    X(int, displayCoords, 1, NC_GetDisplayCoords, NC_SetDisplayCoords)                        \
    X(int, cgmEncoding, 0, NC_GetCgmEncoding, NC_SetCgmEncoding)       /* 1 clear text */     \
    X(int, precision, 0, NC_GetPrecision, NC_SetPrecision)             /* 1 32-bit VDC */     \
    X(int, cgmVersion, 1, NC_GetCgmVersion, NC_SetCgmVersion)                                 \
    X(int, profileKind, 4, NC_GetProfileKind, NC_SetProfileKind)       /* 0 none .. 4 own */  \
    X(int, backupLimit, 30, NC_GetBackupLimit, NC_SetBackupLimit)                             \
    X(float, flashDuration, 2.0f, NC_GetFlashDuration, NC_SetFlashDuration)     /* seconds */ \
    X(float, nativeDuration, 2.0f, NC_GetNativeDuration, NC_SetNativeDuration)  /* seconds */ \
    X(int, redlineSaveAsSingle, 0, NC_GetRedlineSaveAsSingle, NC_SetRedlineSaveAsSingle)      \
    X(int, groupSelectionPolicy, 1, NC_GetChangeObjectMode, NC_SetGroupSelectionPolicy)       \
    X(int, displayStructureView, 1, NC_GetDisplayStructureView, NC_SetDisplayStructureView)   \
    X(int, pageVisible, 1, NC_GetPageVisible, NC_SetPageVisible)                              \
    X(int, units, 0, NC_GetUnits, NC_SetUnits)              /* 0 world, 1 inches, 2 mm */     \
    X(int, origin, 0, NC_GetOrigin, NC_SetOrigin)           /* 0 page, 1 margin, 2 world */   \
    X(int, selectTolerance, 1, NC_GetSelectTolerance, NC_SetSelectTolerance)                  \
    X(int, stringMatch, 0, NC_GetStringMatch, NC_SetStringMatch)  /* 0 wildcard, 1 posix */   \
    X(int, geometricSelect, 0, NC_GetGeometricSelect, NC_SetGeometricSelect)  /* 1 by line */ \
    X(int, useClip, 1, NC_GetUseClip, NC_SetUseClip)                                          \
    X(int, metaCheck, 0, NC_GetMetaCheck, NC_SetMetaCheck)                                    \
    X(int, saveSymbols, 1, NC_GetSaveSymbols, NC_SetSaveSymbols)  /* 1 as references */       \
    X(int, saveTextType, 3, NC_GetSaveTextType, NC_SetSaveTextType)  /* BOXCAP 2, BOXALL 3 */ \
    X(int, iStreamFit, 1, NC_GetIStreamFit, NC_SetIStreamFit)                                 \
    X(int, iStreamInit, 1, NC_GetIStreamInit, NC_SetIStreamInit)                              \
    X(int, scaleBasic, 1, NC_GetScaleBasic, NC_SetScaleBasic)                                 \
    X(int, displayModifications, 1, NC_GetDisplayModifications, NC_SetDisplayModifications)   \
    X(int, linkColor, 1, NC_GetLinkColor, NC_SetLinkColor)                                    \
    X(int, noClick, 0, NC_GetNoClick, NC_SetNoClick)                                          \
    X(int, doubleBuffer, 0, NC_GetDoubleBuffer, NC_SetDoubleBuffer)                           \
    X(int, usertipFontSize, 0, NC_GetUsertipFontSize, NC_SetUsertipFontSize)                  \
    X(int, browseCursor, 1, NC_GetBrowseCursor, NC_SetBrowseCursor)                           \
    X(int, browseName, 1, NC_GetBrowseName, NC_SetBrowseName)                                 \
    X(int, gravityOn, 1, NC_GetGravityOn, NC_SetGravityOn)          /* snapping on */         \
    X(int, gravityRadius, 20, NC_GetGravityRadius, NC_SetGravityRadius)                       \
    X(int, snapTarget, 0, NC_GetSnapTarget, NC_SetSnapTarget)       /* 1 target sheet only */ \
    X(int, gridVisible, 0, NC_GetGridVisible, NC_SetGridVisible)                              \
    X(float, gridXSpace, 1.0f, NC_GetGridXSpace, NC_SetGridXSpace)                            \
    X(float, gridYSpace, 1.0f, NC_GetGridYSpace, NC_SetGridYSpace)                            \
    X(float, gridXOrigin, 0.0f, NC_GetGridXOrigin, NC_SetGridXOrigin)                         \
    X(float, gridYOrigin, 0.0f, NC_GetGridYOrigin, NC_SetGridYOrigin)                         \
    X(int, selectionMask, 1791, NC_GetSelectMask, NC_SetSelectMask) /* selectable kinds */    \
    X(int, selectionType, 0, NC_GetSelectionType, NC_SetSelectionType)                        \
    X(int, selectionMode, 2, NC_GetSelectionMode, NC_SetSelectionMode)                        \
    X(float, symbolScaleX, 1.0f, NC_GetSymbolScaleX, NC_SetSymbolScaleX)                      \
    X(float, symbolScaleY, 1.0f, NC_GetSymbolScaleY, NC_SetSymbolScaleY)                      \
    X(float, symbolRotation, 0.0f, NC_GetSymbolRotation, NC_SetSymbolRotation)                \
    X(int, decorationPosition, 0, NC_GetDecorationPosition, NC_SetDecorationPosition) /* 0..3 */ \
    X(float, decorationScale, 1.0f, NC_GetDecorationScale, NC_SetDecorationScale)             \
    X(int, imageDpi, 300, NC_GetImageDpi, NC_SetImageDpi)                                     \
    X(int, imageCompression, 0, NC_GetImageCompression, NC_SetImageCompression)

#define NC_DECLARE_PLAIN(type, field, def, Getter, Setter) \
    type Getter();                                         \
    void Setter(type value);
NC_PLAIN_FIELDS(NC_DECLARE_PLAIN)
#undef NC_DECLARE_PLAIN

// Fills the block with zeros and stores every default (core start and reset).
void NC_SetDefaultPreferences();
// Frees what the block owns and leaves it zero-filled; safe to call twice.
void NC_FreeCoreState();

// Host and process.
int         NC_GetHostKind();
const char *NC_GetHostKindName();   // "Runtime" for 1 and for kinds without a name
void        NC_SetHostKind(int kind); // 0, 1, 3, 4, 5, 6; anything else ignored
BshInterpreter *NC_GetCommandInterp();
void            NC_SetCommandInterp(BshInterpreter *interp);  // core initialisation only
ApiClientInfo  *NC_GetApiClient();
ApiClientInfo  *NC_GetApiServer();
void            NC_SetApiClient(ApiClientInfo *connection);   // start-up and reset only
void            NC_SetApiServer(ApiClientInfo *connection);
int             NC_HasApiConnection();
int  NC_IsScriptCallActive();
int  NC_SetScriptCallActive(int active);   // stores 1 for any non-zero; answers what it stored
NcDebugTarget *NC_GetDebugTarget();

// Command contexts and target windows.
int       NC_GetCommandContext();
int       NC_SetCommandContext(int context);   // 1..6 stored, else ignored; answers 0
NI_Handle NC_GetMainWindow();
void      NC_SetMainWindow(NI_Handle window);  // core initialisation only
struct NcWindowRecord;
// Clears both outputs; answers 0 for contexts without a slot, 1 for the main
// window (record null), 0 for a window without record, else its window kind.
int  NC_GetTargetWindow(NI_Handle *window, NcWindowRecord **record);
int  NC_SetTargetWindow(NI_Handle window);     // 0 for contexts without a slot
void NC_SetAllTargetWindows(NI_Handle window);
int  NC_ReplaceTargetWindow(NI_Handle oldWindow, NI_Handle newWindow);   // answers 1

// Texts, directories and tools.
const char *NC_GetListSeparator();
void        NC_SetListSeparator(const char *text);
const char *NC_GetPendingDialog();
void        NC_SetPendingDialog(const char *name);
const char *NC_GetPathSeparator();
const char *NC_GetDirectory(int kind);             // 0 current, 1 output, else null
int         NC_SetDirectory(int kind, const char *path);
const char *NC_GetCurrentTool();                   // "default" reads as the select tool
void        NC_SetCurrentTool(const char *name);
void        NC_SetSelectToolName(const char *name);
const char *NC_GetCursorPosFile();
void        NC_SetCursorPosFile(const char *name);
const char *NC_GetUsertipFontName();
void        NC_SetUsertipFontName(const char *name);  // null ignored; at most 512 characters
const char *NC_GetSymbolColor();
void        NC_SetSymbolColor(const char *name);      // null stores "native"
const char *NC_GetDecorationName();
void        NC_SetDecorationName(const char *name);   // null stores "none"

// Hover, prompt and magnifier state.
int  NC_GetPromptOwner(int *data);
void NC_SetPromptOwner(int owner, int data);
int  NC_IsEventLoopBreak();
void NC_SetEventLoopBreak(int flag);
int  NC_IsMagnifierOpen();
void NC_SetMagnifierOpen(int flag);

// Preferences with effects beyond the block.
int  NC_GetCalloutHalos();
void NC_SetCalloutHalos(int flag);     // also into every window's properties
int  NC_GetCalloutArrows();
void NC_SetCalloutArrows(int flag);
void NC_SetCenterText(int flag);
int  NC_GetCatLineStyles();
void NC_SetCatLineStyles(int flag);    // also handed to the model
int  NC_GetScaleMode();
void NC_SetScaleMode(int mode);        // also handed to the model
float NC_GetConstraintAngle();
void  NC_SetConstraintAngle(float degrees);   // runs the cursor callbacks (reason 2)
int  NC_GetImageAliasMode();
void NC_SetImageAliasMode(int mode);          // also handed to the raster library
int  NC_GetImageAliasQuality();
void NC_SetImageAliasQuality(int quality);
int  NC_GetImageDitherMode();
void NC_SetImageDitherMode(int mode);
int  NC_GetImageJpegQuality();
void NC_SetImageJpegQuality(int quality);

// Colours of highlighted, hovered and link-highlighted groups: the getter
// fills red, green, blue (0..255) and answers the colour's name in the colour
// table (null when it has none); the setter takes three values, or with null
// values a colour name (a name the table lacks changes nothing).
const char *NC_GetHighlightColor(int rgb[3]);
void        NC_SetHighlightColor(const int *rgb, const char *name);
const char *NC_GetHoverColor(int rgb[3]);
void        NC_SetHoverColor(const int *rgb, const char *name);
const char *NC_GetLinkHighlightColor(int rgb[3]);
void        NC_SetLinkHighlightColor(const int *rgb, const char *name);

// Snap modes: 1 point, 2 midpoint, 3 polymarker, 4 and 5 angle, 6 touch,
// 7 intersection, 8 (no preference key), 9 grid, 10 equal; 0 sets all.
int  NC_GetSnapMode(int mode);
void NC_SetSnapMode(int mode, int flag);
int  NC_GetAngleSnap();
void NC_SetAngleSnap(int flag);

// Settings that keep their defaults.
int NC_GetPolylineOption();
int NC_GetAcceleratorFlag();
int NC_GetEditFlagA();
int NC_GetEditFlagB();
int NC_GetEditFlagC();
int NC_GetRedlineLockFlag();

// Query results: appenders ignore an eleventh entry; getters answer 1 for
// 0 <= i < count.
void        NC_AddQueryFloat(float value);
void        NC_AddQueryInt(int value);
void        NC_AddQueryPair(float x, float y);
void        NC_AddQueryString(const char *text);
int         NC_GetQueryFloat(int i, float *value);
int         NC_GetQueryInt(int i, int *value);
int         NC_GetQueryPair(int i, NcQueryPair *pair);
const char *NC_GetQueryString(int i);
void        NC_ClearQueryResults();

// Profiles: 0 none, 1 GREXCHANGE, 2 MIL-D-28003, 3 WebCGM, 4 own profile.
enum NcProfileKind {
    NC_PROFILE_NONE       = 0,
    NC_PROFILE_GREXCHANGE = 1,
    NC_PROFILE_MIL        = 2,
    NC_PROFILE_WEBCGM     = 3,
    NC_PROFILE_OWN        = 4,
};
const char *NC_GetProfileName();
void        NC_StoreProfileName(const char *name);
int         NC_ClassifyProfile(const char *text);
int         NC_SetProfileByText(const char *text);   // answers 1
// Opens the named profile ("none" or null: no profile), checking the windows
// against it and applying it to their groups as asked; 1 or 0 (NcLastError
// 12022 a window violates it, 12025 the log cannot be opened, else 0).
int         NC_SetCurrentProfile(const char *name, int check, int apply);
void        NC_BuildProfileList();
char      **NC_GetProfileNames();                   // null-terminated, "none" first
const char *NC_FindProfileFile(const char *name);   // file of exactly that profile name
const char *NC_MatchProfileFile(const char *text);  // file of the first name found in text
int NC_IsProfileOpen();   // 1 when the model holds a default profile sheet
NcProfileSettings *NC_FindProfileSettings(const char *name, int create);
int  NC_PutProfileSettings(const NcProfileSettings *settings);
int  NC_DeleteProfileSettings(const char *name);
int  NC_ReadProfileSettings(NcProfileSettings *out);   // by out->name; 1 found

// Window settings.
NcWindowSettings *NC_GetDefaultWindowSettings();
// Frees the title, zero-fills and stores the defaults.
void              NC_ResetWindowSettings(NcWindowSettings *settings);
