// The process-wide message stack (see ni_msgstack.h). A push that cannot copy
// its strings leaves the count as it was, so the next push reuses the entry.
#include "ni_msgstack.h"

#include <cstdlib>

#include "nc_strings.h"

namespace {

struct MessageStack {
    NcMessageEntry entries[NC_MESSAGE_STACK_SIZE];
    int            count;
};

// Static storage starts zeroed, so count begins at 0 and unused entries hold null strings.
MessageStack msg_stack;

const char *const severity_names[] = {
    "Informational",
    "Warning      ",
    "Error        ",
    "Fatal        ",
};

} // namespace

// Null text or source is stored as an empty copy; a stack already holding 30 entries refuses with
// 1.
int NC_PushMessage(const char *text, uint32_t severity, const char *source, uint32_t line)
{
    if (msg_stack.count >= NC_MESSAGE_STACK_SIZE)
        return 1;
    NcMessageEntry &e = msg_stack.entries[msg_stack.count];
    e.text = NC_StrDup(text ? text : "");
    e.source = NC_StrDup(source ? source : "");
    if (!e.text || !e.source) {
        free(e.text);
        free(e.source);
        // Both copies are freed (free ignores null) and the slot reset, leaving count unchanged.
        e = NcMessageEntry{};
        return 1;
    }
    e.severity = severity;
    e.line = line;
    msg_stack.count++;
    return 0;
}

int NC_ClearMessages()
{
    for (int i = msg_stack.count - 1; i >= 0; i--) {
        free(msg_stack.entries[i].text);
        free(msg_stack.entries[i].source);
        msg_stack.entries[i] = NcMessageEntry{};
    }
    msg_stack.count = 0;
    return 0;
}

// Both out pointers must be non-null; entries point into the static stack and change with the next
// push or clear.
int NC_GetMessages(const NcMessageEntry **entries, int *count)
{
    *entries = msg_stack.count ? msg_stack.entries : nullptr;
    *count = msg_stack.count;
    return 0;
}

int NC_MessageCount()
{
    return msg_stack.count;
}

const char *NC_SeverityName(uint32_t severity)
{
    // severity indexes the four padded names directly.
    return severity < 4 ? severity_names[severity] : nullptr;
}
