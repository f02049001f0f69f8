// Command execution and report output: the one door through which command
// text from every source enters the core, and the ways answers leave it.
// Return convention: 1 done, 0 failed (NC_ExecuteCommand also -1: refused
// while a script yields). Only command files and menubar entries are trusted
// to start external programs, and only for the line they run.
#pragma once

#include <cstdint>
#include <cstdio>

#include "bsh.h"
#include "nc_handle.h"

struct NiLink;
struct NcSheetRecord;

int NC_ExecuteCommand(BshInterpreter *interp, const char *text);
int NC_ExecuteCommandLine(NI_Handle window, const char *text);
int NC_ExecuteIfNoDialog(NI_Handle window, const char *text);
// A command that a document carries (a group's action): one command that
// views or navigates runs as NC_ExecuteIfNoDialog; anything else is refused
// with a message unless the host allowed document commands.
int NC_ExecuteDocumentAction(NI_Handle window, const char *text);
void NC_AllowDocumentCommands(int allow);
// Runs a command file line by line as a trusted source; 1 when it could be read.
// While it runs, the window system handles pending events every 50 ms; when it
// answers that the user asked to stop (Escape, closing a window), the running
// statement list and the rest of the file are left.
int NC_ExecuteCommandFile(const char *path);
// The interpreter's abort hook: non-zero once the running command file is stopped.
int NC_CommandAbortHook(BshInterpreter *interp);
// Runs an action text of a link or hotspot as a command line on the window
// (echoed on stdout in verbose mode).
int NC_RunActionCommand(NI_Handle window, const char *text);
// Runs the action of the named link of a hotspot (or of the hotspot holding
// the named object) on the named sheet of the window; 1 when an action ran.
int NC_ExecuteLinkAction(NI_Handle window, const char *linkName, const char *hotspotName,
                         const char *sheetName);
// A heap copy of the action text of that link, or null.
char *NC_GetLinkAction(NI_Handle window, const char *linkName, const char *hotspotName,
                       const char *sheetName);
// Runs a link's action with the link's window as the event target window:
// "@text" reports text and "!0!", anything else runs as a command line.
int NC_RunLinkAction(NiLink *link);
int NC_IsScriptText(const char *text);
int NC_FindScriptSub(const char *text);
int NC_OpenForReading(const char *path, FILE **file);

// Report output. The window is not used.
int  NC_ReportText(NI_Handle window, const char *text);
void NC_ReportFloat(NI_Handle window, float value);
void NC_ReportInt(NI_Handle window, int value);
void NC_ReportPair(NI_Handle window, float x, float y);
void NC_ReportBox(NI_Handle window, float x1, float y1, float x2, float y2);
void NC_ReportString(NI_Handle window, const char *text);
// Shows a status text; each '#' of the template takes the next count, the
// first '&' becomes "s" unless the first count is 1 (without counts it goes).
// The caller supplies one count per '#'. 0 when the window is not mapped.
int  NC_StatusMessage(NI_Handle window, const char *templ, const int *counts);

// The option's value, else the string prompt when a prompt text is given.
int NC_GetParameter(NI_Handle window, char *buffer, int size, const char *option, int minimum,
                    const char *promptText, const char *promptTitle, intptr_t promptDefault,
                    int *count, char **words);

// The window's target sheet, or null.
NI_Handle NC_TargetSheetOf(NI_Handle window);
// Stores where new and edited objects of the window go (null when nowhere); answers 1.
int NC_GetTargetContainer(NI_Handle window, NI_Handle *result);

// Pick lists of the target sheet. Scan modes: 0 selected objects, 1 objects
// with points marked, 2 either, 3 neither, 4 every object; the mask holds
// object classes. An index of -1 names no pick, -2 every pick.
int       NC_ApplyTargetOption(NI_Handle window, int *count, char **words);
int       NC_SetCurrentPick(NI_Handle window, int index);
int       NC_GetValidPicks(NcSheetRecord *record, NI_Handle **array);   // the count
int       NC_BeginPickScan(int mode, int mask);
int       NC_StorePick(int index);
NI_Handle NC_NextPickCandidate(NI_Handle sheet, NI_Handle after);
void      NC_ReleaseSheetSelection(NI_Handle sheet);

// The selection-drag flag of the prompt press.
void NC_SetLastPromptPick(int flag);
int  NC_GetLastPromptPick();
