// Handlers whose commands are not available yet. Each answers 0 and says so
// on stdout in the handlers' diagnostic form; a handler leaves this list when
// its command family is built.
#include <cstdio>

#include "ngcmd.h"

#define NGCMD_STANDINS(S) \
    /* window commands */                                                             \
    S(NGCMD_ShowWindow)                                                               \
    S(NGCMD_UnIconifyWindow)                                                          \
    S(NGCMD_ToggleWindow)                                                             \
    S(NGCMD_TargetWindow)                                                             \
    S(NGCMD_SetWindowTitle)                                                           \
    S(NGCMD_SetProperty)                                                              \
    S(NGCMD_SetBackground)                                                            \
    S(NGCMD_RotateWindow)                                                             \
    S(NGCMD_ResizeWindow)                                                             \
    /* setting commands */                                                            \
    S(NGCMD_SetDirectory)                                                             \
    S(NGCMD_SetBrowse)                                                                \
    S(NGCMD_SetBusyCursor)                                                            \
    S(NGCMD_SetCursor)                                                                \
    S(NGCMD_SetMagnifier)                                                             \
    S(NGCMD_SetSeparator)                                                             \
    S(NGCMD_SetMenu)                                                                  \
    S(NGCMD_SetPage)                                                                  \
    S(NGCMD_SelectProperty)                                                           \
    S(NGCMD_UnselectProperty)                                                         \
    S(NGCMD_SetRedlineProperty)                                                       \
    /* save commands */                                                               \
    S(NGCMD_SaveWindow)                                                               \
    S(NGCMD_SaveSingleCgm)                                                            \
    S(NGCMD_SaveRedlining)                                                            \
    S(NGCMD_SaveCursorPosition)                                                       \
    /* redline drawing commands */                                                    \
    S(NGCMD_AddText)                                                                  \
    S(NGCMD_AddCallout)                                                               \
    S(NGCMD_AddCircle)                                                                \
    S(NGCMD_AddLine)                                                                  \
    S(NGCMD_AddPolyline)                                                              \
    S(NGCMD_AddRectangle)                                                             \
    /* object and sheet-file commands */                                              \
    S(RTCMD_Delete)                                                                   \
    S(RTCMD_SetObject)                                                                \
    S(RTCMD_OpenCgm)                                                                  \
    S(RTCMD_OpenLibrary)                                                              \
    S(RTCMD_CloseSheet)                                                               \
    S(NGCMD_OpenUrl)                                                                  \
    /* hotspot, timer, clipboard, connection, buffer, animation and about commands */ \
    S(NGCMD_About)                                                                    \
    S(NGCMD_ActivateHotspot)                                                          \
    S(NGCMD_UnHighlightHotspot)                                                       \
    S(NGCMD_Timer)                                                                    \
    S(NGCMD_SysClipboard)                                                             \
    S(NGCMD_AppendBuffer)                                                             \
    S(NGCMD_Animate)                                                                  \
    /* query commands */                                                              \
    S(NGCMD_QueryAction)                                                              \
    S(NGCMD_QueryBuffer)                                                              \
    S(NGCMD_QueryColorNames)                                                          \
    S(NGCMD_QueryColorRgb)                                                            \
    S(NGCMD_QueryCount)                                                               \
    S(NGCMD_QueryDirectory)                                                           \
    S(NGCMD_QueryDisplayCenter)                                                       \
    S(NGCMD_QueryDisplayWidth)                                                        \
    S(NGCMD_QueryHotspots)                                                            \
    S(NGCMD_QueryLinks)                                                               \
    S(NGCMD_QueryList)                                                                \
    S(NGCMD_QueryLocation)                                                            \
    S(NGCMD_QueryPage)                                                                \
    S(NGCMD_QueryPixelHeight)                                                         \
    S(NGCMD_QueryPixelWidth)                                                          \
    S(NGCMD_QueryPrint)                                                               \
    S(NGCMD_QueryProcessId)                                                           \
    S(NGCMD_QueryProduct)                                                             \
    S(NGCMD_QuerySheets)                                                              \
    S(NGCMD_QuerySymbolNames)                                                         \
    S(NGCMD_QueryTargetSheet)                                                         \
    S(NGCMD_QueryTargetWindow)                                                        \
    S(NGCMD_QueryWindowId)                                                            \
    S(NGCMD_QueryWindows)                                                             \
    S(NGCMD_QueryZoomBox)                                                             \
    S(NGCMD_QueryZoomFactor)                                                          \
    S(NGCMD_QueryZoomIncrement)                                                       \
    /* file commands */                                                               \
    S(NGCMD_OpenComposite)                                                            \
    S(NGCMD_OpenRemoteWindow)                                                         \
    S(NGCMD_OpenRedlines)                                                             \
    /* window and display commands */                                                 \
    S(NGCMD_MoveWindow)                                                               \
    S(NGCMD_IconifyWindow)                                                            \
    S(NGCMD_HideWindow)                                                               \
    S(NGCMD_DisplayWindow)                                                            \
    S(NGCMD_CloseWindow)                                                              \
    S(NGCMD_Exit)                                                                     \
    S(NGCMD_OpenMagnifier)                                                            \
    S(NGCMD_HideSheet)                                                                \
    S(NGCMD_ColorSheet)                                                               \
    S(NGCMD_DisplayVideo)                                                             \
    S(NGCMD_DisplayUsertip)                                                           \
    S(NGCMD_EraseUsertip)                                                             \
    /* list, colour, group and buffer commands */                                     \
    S(NGCMD_ChangeList)                                                               \
    S(NGCMD_ClearBuffer)                                                              \
    S(NGCMD_CreateGroup)                                                              \
    S(NGCMD_DefineColor)                                                              \
    S(NGCMD_DefineList)                                                               \
    S(NGCMD_DeleteGroup)                                                              \
    S(NGCMD_DeleteList)                                                               \
    /* group query and change commands */                                             \
    S(NGCMD_QueryGroup)                                                               \
    S(NGCMD_ChangeGroup)                                                              \
    /* preference commands */                                                         \
    S(NGCMD_ChangePreference)                                                         \
    S(NGCMD_QueryPreference)                                                          \
    /* object and sheet attribute commands */                                         \
    S(VCMD_QueryObject)                                                               \
    S(VCMD_ChangeObject)                                                              \
    S(NGCMD_QuerySheet)                                                               \
    S(NGCMD_ChangeSheet)                                                              \
    /* highlight, hotspot and event commands */                                       \
    S(NGCMD_Highlight)                                                                \
    S(NGCMD_HighlightHotspot)                                                         \
    S(NGCMD_DeactivateHotspot)                                                        \
    S(NGCMD_Execute)                                                                  \
    S(NGCMD_ExecuteLink)                                                              \
    S(NGCMD_Export)                                                                   \
    S(NGCMD_Popup)                                                                    \
    /* prompt, print and pan commands */                                              \
    S(NGCMD_PromptVector)                                                             \
    S(NGCMD_PromptLocation)                                                           \
    S(NGCMD_Print)                                                                    \
    S(NGCMD_Pan)                                                                      \

// Defines one handler for each name. #Handler turns the function's own name into the bracketed
// tag. For example, NGCMD_Pan called with words {"pan", "-x"} prints "[NGCMD_Pan] ***Command pan
// is not available yet***". The test count > 0 && words[0] means words is never read when count is
// 0 and a null first word is never dereferenced. In both cases the command name prints as empty.
// The interpreter argument is ignored and words is not changed, and every call answers 0.
#define S(Handler)                                                                \
    int Handler(BshInterpreter *, int count, char **words)                        \
    {                                                                             \
        printf("[%s] ***Command %s is not available yet***\n", #Handler,          \
               count > 0 && words[0] ? words[0] : "");                            \
        return 0;                                                                 \
    }
// Expanding the list with S here emits all the handler definitions in list order. The #undef stops
// the one-letter macro from reaching any code compiled after this point.
NGCMD_STANDINS(S)
#undef S
