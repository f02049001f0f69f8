// The core's cursors: the cursor list and the window system's cursor slots.
#pragma once

int NC_InitCursors();   // 1 built; run once at start-up
