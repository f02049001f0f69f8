// Operations of other modules that command execution calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nc_handle.h"

// Runs the commands queued while the core was busy; answers the previous context.
int NC_RunQueuedCommands();
