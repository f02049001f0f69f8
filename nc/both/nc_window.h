// The application record of a core window, attached to its model window.
#pragma once

#include "nc_state.h"

struct NcWindowRecord {
    int              windowKind;        // 2 viewer, 3 viewer redline, 4 author, 6 author redline
    char             currentTool[256];  // the window's own tool; empty for the core's tool
    int              toolMark;          // the tool marked in the window's tool menu
    char             windowDirectory[NC_PATH_MAX + 1];   // relative names resolve here
    NcWindowSettings settings;          // title owned
};
