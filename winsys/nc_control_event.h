// The record through which the core tells its host about an event under the
// pointer; built on the sender's stack, so the host copies what it keeps.
#pragma once

#include "nc_handle.h"

struct NcControlEvent {
    int         code;       // event code 0..10
    int         reserved;   // always 0
    const void *data;       // group name, or for code 3 two floats x, y (world)
    const char *info;       // or null
    const char *moreInfo;   // or null
    NI_Handle   window;     // the core window the event belongs to
};
