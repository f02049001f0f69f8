// The process-wide status word NcLastError. Every subsystem stores a code
// there on failure (2000-2026 CGM reader, 3001-3018 CGM writer, 4000-4024
// drawing, 11000-11012 extension values, 12000-12050 and 1004-1007 core,
// 3 busy). It is cleared only by the few operations that say so.
#pragma once

extern int NcLastError;

int  NC_GetLastError();
void NC_SetLastError(int code);
