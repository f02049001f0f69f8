// Operations of other modules that command execution calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nc_handle.h"

// Option parser of the core: 1 converted, -1 present but not converted, 0 absent;
// "%s" copies into dest of destSize bytes.
int NC_GetOptionValue(const char *format, const char *name, int minimum, void *dest,
                      size_t destSize, int *count, char **argv);
// Runs the commands queued while the core was busy; answers the previous context.
int NC_RunQueuedCommands();
// Sends a text over the TCP command connection: 1 sent (or nothing to send).
int NC_ApiSend(const char *text);
// Finds a file in a support directory (kind) into a 1,024-byte path: 0 found.
int CFG_FindSupportFile(const char *name, int kind, char *path);
// Local path of a path or URL (a URL is downloaded first): 0 done.
int CFG_FetchRemoteFile(const char *name, char *local_path);
