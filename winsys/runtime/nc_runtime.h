// Start-up of the whole core inside a host process: the services the model
// and the drawing layer rest on, the main application window, the Windows
// window system, the core, then the start-up options, the start-up script and
// the command files. Runs once per process, on the user-interface thread.
#pragma once

// nc_ws.h first: windows.h would turn the MessageBox slot names into MessageBoxA.
#include "nc_ws.h"

#include <windows.h>

// 1 when the core is up; 0 when the remote-file service or the support
// directories cannot be initialised, or when "-nowindow" left no command
// source. A null start-up window skips all initialisation and answers 1.
// options: the host's option text or null; host: an NcHostKind.
int NC_StartRuntime(HINSTANCE instance, HWND startup, const char *options, int host);

// The start-up word list: heap copies of the words, and the array that the
// option parser shortens as options are handled.
struct NcStartupWords {
    char **copies;   // owned, with each word; null-terminated
    char **argv;     // owned array; entries borrowed from copies; null-terminated
    int    count;    // words left in argv
};

// Splits the option text at spaces when it starts with an option; a text that
// names an existing file (or a double-quoted name of one), or that starts with
// no option, becomes "-cgm", "-f" and the name, quoted when it holds a space,
// so that a missing file is reported by the open. 1 built (also for a null or
// empty text), 0 out of memory.
int  NC_BuildStartupWords(const char *options, NcStartupWords *words);
void NC_FreeStartupWords(NcStartupWords *words);   // leaves it zeroed; safe twice

// The version text shown by "-version": component name, version and build
// date, at most 130 characters.
void NC_FormatVersionText(char *text, size_t size);
