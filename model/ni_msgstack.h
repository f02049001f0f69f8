// The message stack: one process-wide list of at most 30 error texts that
// arise while a file is opened and read, shown together after the load.
// Entries are kept oldest first; each owns heap copies of its text and of the
// name of the source module that pushed it. Functions answer 0 for success.
#pragma once

#include <cstdint>

enum NcSeverity : uint32_t {
    NC_SEVERITY_INFO    = 0,
    NC_SEVERITY_WARNING = 1,
    NC_SEVERITY_ERROR   = 2,   // every message the system pushes
    NC_SEVERITY_FATAL   = 3,
};

struct NcMessageEntry {
    uint32_t severity;   // NcSeverity
    char    *text;       // owned
    char    *source;     // owned: name of the module that pushed it
    uint32_t line;       // line in that module
};

constexpr int NC_MESSAGE_STACK_SIZE = 30;

// 0, or 1 when the stack is full or a copy cannot be made (the stack is unchanged).
int NC_PushMessage(const char *text, uint32_t severity, const char *source, uint32_t line);
// Frees every entry, newest first; always 0. The stack is empty afterwards.
int NC_ClearMessages();
// The entries oldest first and their count; null and 0 when empty. Always 0.
int NC_GetMessages(const NcMessageEntry **entries, int *count);
int NC_MessageCount();
// The severity's name, padded with blanks to 13 characters; null outside 0..3.
const char *NC_SeverityName(uint32_t severity);
