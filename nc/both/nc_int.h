// Records shared by the core's own files. NcCoreState is the process-wide
// block behind the accessors of nc_state.h; only those accessors write it.
#pragma once

#include <cstdio>

#include "codec.h"   // JPG_SetQuality
#include "nc_state.h"
#include "ras.h"     // RAS_SetAliasMode, RAS_SetAliasQuality, RAS_SetDitherMode

struct NcQueuedCommand;

enum {
    NC_SNAP_MODES = 9,     // modes 1, 2, 3, 4/5, 6, 7, 8, 9, 10
    NC_TARGET_SLOTS = 4,   // contexts 1, 2, 3, and 4 with 5
};

struct NcCoreState {
#define NC_PLAIN_MEMBER(type, field, def, Getter, Setter) type field = def;
    NC_PLAIN_FIELDS(NC_PLAIN_MEMBER)
#undef NC_PLAIN_MEMBER

    int             hostKind;              // NcHostKind
    BshInterpreter *commandInterp;         // borrowed; owned by core start and reset
    ApiClientInfo  *apiClient, *apiServer; // borrowed
    int             scriptCallActive;      // a script built-in is running
    NcDebugTarget   debugTarget;

    int       commandContext;              // NcCommandContext of the running command
    NI_Handle mainWindow;
    NI_Handle targetWindows[NC_TARGET_SLOTS];
    NcQueuedCommand *queueHead, *queueTail; // deferred commands; owned
    int              queueCount;

    char  listSeparator[NC_TEXT_MAX + 1];
    char  pendingDialog[NC_TEXT_MAX + 1];  // empty when no dialog is awaited
    char  currentDirectory[NC_PATH_MAX + 1];
    char  outputDirectory[NC_PATH_MAX + 1];
    char  currentTool[NC_TEXT_MAX + 1];
    char  selectToolName[NC_TEXT_MAX + 1]; // what "default" stands for
    char *cursorPosFile;                   // owned

    int promptOwner, promptOwnerData;      // non-zero while a prompt holds the core
    int eventLoopBreak;
    int magnifierOpen;

    int   calloutHalos, calloutArrows, centerText;
    int   catLineStyles, scaleMode;
    float constraintAngle;                 // degrees
    int   imageAliasMode, imageAliasQuality, imageDitherMode, imageJpegQuality;
    int   snapModes[NC_SNAP_MODES];
    int   highlightColor[3], hoverColor[3], linkHighlightColor[3];   // red, green, blue
    char  usertipFontName[2 * NC_TEXT_MAX + 1];
    char  symbolColor[NC_TEXT_MAX + 1];
    char  decorationName[NC_TEXT_MAX + 1];

    char  *profileName;                    // owned; null for no profile
    char **profileFiles, **profileNames;   // owned, null-terminated
    NcProfileSettings *profileHead, *profileTail;   // owned
    int                profileCount;

    float lastCursorPos[2];                // the position the cursor-position file holds
    int   cursorPosWritten;
    FILE *complianceLog;                   // owned; open while a profile check writes
    int   complianceViolations;            // entries since the log was opened

    NcWindowSettings defaultSettings;      // title owned
    NcQueryResults   query;                // strings owned
};

extern NcCoreState nc_state;   // defined in nc_state.cpp only

// Copies at most max characters of text into an array of max + 1 bytes and
// terminates it; null copies as empty.
void nc_copy_text(char *dst, const char *text, int max);
// Writes the path into the directory of every window record.
void nc_set_window_directories(const char *path);

// Window property masks of the preferences copied into every model window.
enum {
    NC_WINPROP_HALOS       = 512,
    NC_WINPROP_ARROWS      = 1024,
    NC_WINPROP_CENTER_TEXT = 8192,
};
// Stores a preference flag into the properties of every model window.
void nc_put_window_flag(unsigned mask, int flag);

// The default colour table: the name of a colour (null when unnamed) and the
// values of a named colour (1 found).
const char *nc_color_name(const int rgb[3]);
int         nc_color_by_name(const char *name, int rgb[3]);

// Profiles.
void nc_free_profile_list();
NcProfileSettings *nc_new_profile_settings(const char *name);
// Reads the profile name of a profile file; 1 read (heap copy in *name, null
// when the file names none).
int nc_read_profile_name(const char *path, char **name);
// Loads a profile file's definitions as the model's profile sheet (null:
// none); 1 loaded.
int nc_load_profile_extensions(const char *file);


