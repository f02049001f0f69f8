// The command table: the 124 command words of the command language, each with
// its handler, registered in table order after "echo" (lookup is exact and the
// earliest registration wins). Handlers follow one convention: called with the
// interpreter, the word count and the words (entry 0 the command word, a null
// entry last), they answer 1 when the command was done and 0 when it failed,
// and print their diagnostics as "[Handler] ***text***" lines on stdout.
#pragma once

#include "bsh.h"

// One row per command, in table order: X(name, handler).
#define NC_COMMAND_ROWS(X) \
    X("about", NGCMD_About)                           \
    X("activatehotspot", NGCMD_ActivateHotspot)       \
    X("addcallout", NGCMD_AddCallout)                 \
    X("addcircle", NGCMD_AddCircle)                   \
    X("addline", NGCMD_AddLine)                       \
    X("addmultiline", NGCMD_AddPolyline)              \
    X("addrectangle", NGCMD_AddRectangle)             \
    X("addtext", NGCMD_AddText)                       \
    X("animate", NGCMD_Animate)                       \
    X("appendbuffer", NGCMD_AppendBuffer)             \
    X("blockbegin", NGCMD_BlockBegin)                 \
    X("boxvis", NGCMD_BoxVis)                         \
    X("changegroup", NGCMD_ChangeGroup)               \
    X("changelist", NGCMD_ChangeList)                 \
    X("changeobject", VCMD_ChangeObject)              \
    X("changepreference", NGCMD_ChangePreference)     \
    X("changesheet", NGCMD_ChangeSheet)               \
    X("clearbuffer", NGCMD_ClearBuffer)               \
    X("closesheet", RTCMD_CloseSheet)                 \
    X("closewindow", NGCMD_CloseWindow)               \
    X("colorsheet", NGCMD_ColorSheet)                 \
    X("creategroup", NGCMD_CreateGroup)               \
    X("deactivatehotspot", NGCMD_DeactivateHotspot)   \
    X("definecolor", NGCMD_DefineColor)               \
    X("definelist", NGCMD_DefineList)                 \
    X("delete", RTCMD_Delete)                         \
    X("deletegroup", NGCMD_DeleteGroup)               \
    X("deletelist", NGCMD_DeleteList)                 \
    X("displayusertip", NGCMD_DisplayUsertip)         \
    X("displayvideo", NGCMD_DisplayVideo)             \
    X("displaywindow", NGCMD_DisplayWindow)           \
    X("eraseusertip", NGCMD_EraseUsertip)             \
    X("execute", NGCMD_Execute)                       \
    X("executelink", NGCMD_ExecuteLink)               \
    X("exitnovagrid", NGCMD_Exit)                     \
    X("exitvectoview", NGCMD_Exit)                    \
    X("export", NGCMD_Export)                         \
    X("hidesheet", NGCMD_HideSheet)                   \
    X("hidewindow", NGCMD_HideWindow)                 \
    X("highlight", NGCMD_Highlight)                   \
    X("highlighthotspot", NGCMD_HighlightHotspot)     \
    X("iconifywindow", NGCMD_IconifyWindow)           \
    X("openredlines", NGCMD_OpenRedlines)             \
    X("magnify", NGCMD_OpenMagnifier)                 \
    X("novagrid_test", NGCMD_NovagridTest)            \
    X("movewindow", NGCMD_MoveWindow)                 \
    X("opencgm", RTCMD_OpenCgm)                       \
    X("opencomposite", NGCMD_OpenComposite)           \
    X("openfile", NGCMD_OpenFileCommand)              \
    X("openlibrary", RTCMD_OpenLibrary)               \
    X("openmagnifier", NGCMD_OpenMagnifier)           \
    X("openremotewindow", NGCMD_OpenRemoteWindow)     \
    X("openwindow", NGCMD_OpenWindow)                 \
    X("pan", NGCMD_Pan)                               \
    X("popup", NGCMD_Popup)                           \
    X("print", NGCMD_Print)                           \
    X("promptlocation", NGCMD_PromptLocation)         \
    X("promptvector", NGCMD_PromptVector)             \
    X("queryaction", NGCMD_QueryAction)               \
    X("querybuffer", NGCMD_QueryBuffer)               \
    X("querycolornames", NGCMD_QueryColorNames)       \
    X("querycolorrgb", NGCMD_QueryColorRgb)           \
    X("querycount", NGCMD_QueryCount)                 \
    X("querydirectory", NGCMD_QueryDirectory)         \
    X("querydisplaycenter", NGCMD_QueryDisplayCenter) \
    X("querydisplaywidth", NGCMD_QueryDisplayWidth)   \
    X("querygroup", NGCMD_QueryGroup)                 \
    X("queryhotspots", NGCMD_QueryHotspots)           \
    X("querylinks", NGCMD_QueryLinks)                 \
    X("querylist", NGCMD_QueryList)                   \
    X("querylocation", NGCMD_QueryLocation)           \
    X("queryobject", VCMD_QueryObject)                \
    X("querypage", NGCMD_QueryPage)                   \
    X("querypixelheight", NGCMD_QueryPixelHeight)     \
    X("querypixelwidth", NGCMD_QueryPixelWidth)       \
    X("querypreference", NGCMD_QueryPreference)       \
    X("queryprint", NGCMD_QueryPrint)                 \
    X("queryprocessid", NGCMD_QueryProcessId)         \
    X("queryproduct", NGCMD_QueryProduct)             \
    X("querysheet", NGCMD_QuerySheet)                 \
    X("querysheets", NGCMD_QuerySheets)               \
    X("querysymbolnames", NGCMD_QuerySymbolNames)     \
    X("querytargetsheet", NGCMD_QueryTargetSheet)     \
    X("querytargetwindow", NGCMD_QueryTargetWindow)   \
    X("querywindowid", NGCMD_QueryWindowId)           \
    X("querywindows", NGCMD_QueryWindows)             \
    X("queryzoombox", NGCMD_QueryZoomBox)             \
    X("queryzoomfactor", NGCMD_QueryZoomFactor)       \
    X("queryzoomincrement", NGCMD_QueryZoomIncrement) \
    X("resizewindow", NGCMD_ResizeWindow)             \
    X("rotatewindow", NGCMD_RotateWindow)             \
    X("savecursorposition", NGCMD_SaveCursorPosition) \
    X("saveredlining", NGCMD_SaveRedlining)           \
    X("savesinglecgm", NGCMD_SaveSingleCgm)           \
    X("savewindow", NGCMD_SaveWindow)                 \
    X("selectproperty", NGCMD_SelectProperty)         \
    X("sendtoapi", NGCMD_SendToApi)                   \
    X("setdirectory", NGCMD_SetDirectory)             \
    X("setdisplay", NGCMD_SetDisplay)                 \
    X("setbackground", NGCMD_SetBackground)           \
    X("setbrowse", NGCMD_SetBrowse)                   \
    X("setbusycursor", NGCMD_SetBusyCursor)           \
    X("setcursor", NGCMD_SetCursor)                   \
    X("setmagnifier", NGCMD_SetMagnifier)             \
    X("setredlineobject", NGCMD_SetRedlineProperty)   \
    X("setseparator", NGCMD_SetSeparator)             \
    X("setmenu", NGCMD_SetMenu)                       \
    X("setobject", RTCMD_SetObject)                   \
    X("setpage", NGCMD_SetPage)                       \
    X("setproperty", NGCMD_SetProperty)               \
    X("setwindowtitle", NGCMD_SetWindowTitle)         \
    X("showsheet", NGCMD_ShowSheet)                   \
    X("showwindow", NGCMD_ShowWindow)                 \
    X("sysclipboard", NGCMD_SysClipboard)             \
    X("targetwindow", NGCMD_TargetWindow)             \
    X("timer", NGCMD_Timer)                           \
    X("togglewindow", NGCMD_ToggleWindow)             \
    X("transformsheet", NGCMD_TransformSheet)         \
    X("transformview", NGCMD_TransformView)           \
    X("unhighlighthotspot", NGCMD_UnHighlightHotspot) \
    X("uniconifywindow", NGCMD_UnIconifyWindow)       \
    X("unselectproperty", NGCMD_UnselectProperty)     \
    X("zoom", NGCMD_Zoom)                             \
    X("openurl", NGCMD_OpenUrl)                      

// First row of the table, so the first word registered after "echo". Its parameters, interpreter,
// word count and null-ended words, are those every handler named in a table row shares.
int NGCMD_About(BshInterpreter *interp, int count, char **words);
int NGCMD_ActivateHotspot(BshInterpreter *interp, int count, char **words);
int NGCMD_AddCallout(BshInterpreter *interp, int count, char **words);
int NGCMD_AddCircle(BshInterpreter *interp, int count, char **words);
int NGCMD_AddLine(BshInterpreter *interp, int count, char **words);
// Registered under the word "addmultiline". No row carries "addpolyline", so with exact lookup
// that word is not a command and never reaches this handler.
int NGCMD_AddPolyline(BshInterpreter *interp, int count, char **words);
int NGCMD_AddRectangle(BshInterpreter *interp, int count, char **words);
int NGCMD_AddText(BshInterpreter *interp, int count, char **words);
int NGCMD_Animate(BshInterpreter *interp, int count, char **words);
int NGCMD_AppendBuffer(BshInterpreter *interp, int count, char **words);
int NGCMD_BlockBegin(BshInterpreter *interp, int count, char **words);
int NGCMD_BoxVis(BshInterpreter *interp, int count, char **words);
int NGCMD_ChangeGroup(BshInterpreter *interp, int count, char **words);
int NGCMD_ChangeList(BshInterpreter *interp, int count, char **words);
// Serves "changeobject". It is one of two VCMD_ handlers in the table; the other is
// VCMD_QueryObject for "queryobject".
int VCMD_ChangeObject(BshInterpreter *interp, int count, char **words);
int NGCMD_ChangePreference(BshInterpreter *interp, int count, char **words);
int NGCMD_ChangeSheet(BshInterpreter *interp, int count, char **words);
int NGCMD_ClearBuffer(BshInterpreter *interp, int count, char **words);
// Serves "closesheet". It is one of five RTCMD_ handlers in the table, with RTCMD_Delete,
// RTCMD_OpenCgm, RTCMD_OpenLibrary and RTCMD_SetObject.
int RTCMD_CloseSheet(BshInterpreter *interp, int count, char **words);
int NGCMD_CloseWindow(BshInterpreter *interp, int count, char **words);
int NGCMD_ColorSheet(BshInterpreter *interp, int count, char **words);
int NGCMD_CreateGroup(BshInterpreter *interp, int count, char **words);
int NGCMD_DeactivateHotspot(BshInterpreter *interp, int count, char **words);
int NGCMD_DefineColor(BshInterpreter *interp, int count, char **words);
int NGCMD_DefineList(BshInterpreter *interp, int count, char **words);
// Serves the single word "delete". "deletegroup" and "deletelist" are separate rows, and exact
// lookup keeps them apart from this one.
int RTCMD_Delete(BshInterpreter *interp, int count, char **words);
int NGCMD_DeleteGroup(BshInterpreter *interp, int count, char **words);
int NGCMD_DeleteList(BshInterpreter *interp, int count, char **words);
int NGCMD_DisplayUsertip(BshInterpreter *interp, int count, char **words);
int NGCMD_DisplayVideo(BshInterpreter *interp, int count, char **words);
int NGCMD_DisplayWindow(BshInterpreter *interp, int count, char **words);
int NGCMD_EraseUsertip(BshInterpreter *interp, int count, char **words);
// Serves "execute". "executelink" is its own row with NGCMD_ExecuteLink, and exact lookup never
// sends one word to the other's handler.
int NGCMD_Execute(BshInterpreter *interp, int count, char **words);
int NGCMD_ExecuteLink(BshInterpreter *interp, int count, char **words);
// Two rows, "exitnovagrid" and "exitvectoview", register this same handler. Entry 0 of words is
// the word that was typed, which is how the handler can tell the two apart.
int NGCMD_Exit(BshInterpreter *interp, int count, char **words);
int NGCMD_Export(BshInterpreter *interp, int count, char **words);
int NGCMD_HideSheet(BshInterpreter *interp, int count, char **words);
int NGCMD_HideWindow(BshInterpreter *interp, int count, char **words);
int NGCMD_Highlight(BshInterpreter *interp, int count, char **words);
int NGCMD_HighlightHotspot(BshInterpreter *interp, int count, char **words);
int NGCMD_IconifyWindow(BshInterpreter *interp, int count, char **words);
// Its row sits before "magnify" and "novagrid_test", out of alphabetical order. Since no two table
// rows share a name, table order only changes the order of registration, not which handler a word
// reaches.
int NGCMD_OpenRedlines(BshInterpreter *interp, int count, char **words);
// Registered twice, under "magnify" and under "openmagnifier", so both words run this handler;
// "setmagnifier" has its own handler.
int NGCMD_OpenMagnifier(BshInterpreter *interp, int count, char **words);
// Serves "novagrid_test", the only command word in the table with an underscore.
int NGCMD_NovagridTest(BshInterpreter *interp, int count, char **words);
int NGCMD_MoveWindow(BshInterpreter *interp, int count, char **words);
int RTCMD_OpenCgm(BshInterpreter *interp, int count, char **words);
int NGCMD_OpenComposite(BshInterpreter *interp, int count, char **words);
// Serves "openfile". NGCMD_OpenFile, declared next, takes no interpreter and has no row, so it is
// reached only by direct calls, never by a command word.
int NGCMD_OpenFileCommand(BshInterpreter *interp, int count, char **words);
// Opens one local file into the target window; dialog is 1 when the name came from the open dialog.
int NGCMD_OpenFile(int dialog, const char *file, int count, char **words);
int RTCMD_OpenLibrary(BshInterpreter *interp, int count, char **words);
int NGCMD_OpenRemoteWindow(BshInterpreter *interp, int count, char **words);
int NGCMD_OpenWindow(BshInterpreter *interp, int count, char **words);
int NGCMD_Pan(BshInterpreter *interp, int count, char **words);
int NGCMD_Popup(BshInterpreter *interp, int count, char **words);
int NGCMD_Print(BshInterpreter *interp, int count, char **words);
int NGCMD_PromptLocation(BshInterpreter *interp, int count, char **words);
int NGCMD_PromptVector(BshInterpreter *interp, int count, char **words);
// First of the 31 query handlers, whose rows run in alphabetical order from "queryaction" to
// "queryzoomincrement", VCMD_QueryObject included.
int NGCMD_QueryAction(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryBuffer(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryColorNames(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryColorRgb(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryCount(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryDirectory(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryDisplayCenter(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryDisplayWidth(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryGroup(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryHotspots(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryLinks(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryList(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryLocation(BshInterpreter *interp, int count, char **words);
// Serves "queryobject". It is the second VCMD_ handler, paired by name with VCMD_ChangeObject for
// "changeobject".
int VCMD_QueryObject(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryPage(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryPixelHeight(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryPixelWidth(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryPreference(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryPrint(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryProcessId(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryProduct(BshInterpreter *interp, int count, char **words);
int NGCMD_QuerySheet(BshInterpreter *interp, int count, char **words);
int NGCMD_QuerySheets(BshInterpreter *interp, int count, char **words);
int NGCMD_QuerySymbolNames(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryTargetSheet(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryTargetWindow(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryWindowId(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryWindows(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryZoomBox(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryZoomFactor(BshInterpreter *interp, int count, char **words);
int NGCMD_QueryZoomIncrement(BshInterpreter *interp, int count, char **words);
int NGCMD_ResizeWindow(BshInterpreter *interp, int count, char **words);
int NGCMD_RotateWindow(BshInterpreter *interp, int count, char **words);
int NGCMD_SaveCursorPosition(BshInterpreter *interp, int count, char **words);
int NGCMD_SaveRedlining(BshInterpreter *interp, int count, char **words);
int NGCMD_SaveSingleCgm(BshInterpreter *interp, int count, char **words);
int NGCMD_SaveWindow(BshInterpreter *interp, int count, char **words);
// Serves "selectproperty". Its counterpart word "unselectproperty" is a separate row near the end
// of the table, handled by NGCMD_UnselectProperty.
int NGCMD_SelectProperty(BshInterpreter *interp, int count, char **words);
int NGCMD_SendToApi(BshInterpreter *interp, int count, char **words);
int NGCMD_SetDirectory(BshInterpreter *interp, int count, char **words);
// Its row comes before "setbackground", out of alphabetical order. With distinct names this
// affects only the order of registration.
int NGCMD_SetDisplay(BshInterpreter *interp, int count, char **words);
int NGCMD_SetBackground(BshInterpreter *interp, int count, char **words);
int NGCMD_SetBrowse(BshInterpreter *interp, int count, char **words);
int NGCMD_SetBusyCursor(BshInterpreter *interp, int count, char **words);
int NGCMD_SetCursor(BshInterpreter *interp, int count, char **words);
int NGCMD_SetMagnifier(BshInterpreter *interp, int count, char **words);
// Registered under "setredlineobject". There is no "setredlineproperty" word, so exact lookup
// reaches this handler only through that row.
int NGCMD_SetRedlineProperty(BshInterpreter *interp, int count, char **words);
int NGCMD_SetSeparator(BshInterpreter *interp, int count, char **words);
// Its row follows "setseparator", out of alphabetical order, with no effect on lookup because the
// names differ.
int NGCMD_SetMenu(BshInterpreter *interp, int count, char **words);
// Serves "setobject"; it is the last RTCMD_ handler in the table.
int RTCMD_SetObject(BshInterpreter *interp, int count, char **words);
int NGCMD_SetPage(BshInterpreter *interp, int count, char **words);
int NGCMD_SetProperty(BshInterpreter *interp, int count, char **words);
int NGCMD_SetWindowTitle(BshInterpreter *interp, int count, char **words);
int NGCMD_ShowSheet(BshInterpreter *interp, int count, char **words);
int NGCMD_ShowWindow(BshInterpreter *interp, int count, char **words);
int NGCMD_SysClipboard(BshInterpreter *interp, int count, char **words);
int NGCMD_TargetWindow(BshInterpreter *interp, int count, char **words);
int NGCMD_Timer(BshInterpreter *interp, int count, char **words);
int NGCMD_ToggleWindow(BshInterpreter *interp, int count, char **words);
int NGCMD_TransformSheet(BshInterpreter *interp, int count, char **words);
int NGCMD_TransformView(BshInterpreter *interp, int count, char **words);
// Serves "unhighlighthotspot". The capital H is only in the handler name; every command word in
// the table is lower case, and lookup matches the word exactly.
int NGCMD_UnHighlightHotspot(BshInterpreter *interp, int count, char **words);
// Serves "uniconifywindow", a row separate from "iconifywindow", which NGCMD_IconifyWindow
// handles.
int NGCMD_UnIconifyWindow(BshInterpreter *interp, int count, char **words);
int NGCMD_UnselectProperty(BshInterpreter *interp, int count, char **words);
int NGCMD_Zoom(BshInterpreter *interp, int count, char **words);
// Last row of the table, placed after "zoom" out of alphabetical order; only the null-named end
// row follows it.
int NGCMD_OpenUrl(BshInterpreter *interp, int count, char **words);

// The table, ended by a row whose name is null; constant data.
const NcCommandEntry *NC_GetCommandTable();

// Creates the interpreter, registers every row of the table (a row that fails
// is skipped) and stores it as the core's interpreter; 0 only when the
// interpreter cannot be created. The data word is not used.
int NC_InitCommandInterp(const NcCommandEntry *table, intptr_t data);
