// How answers leave the core: report text to the console, the control or a
// TCP connection; the report helpers, which fill the query-result slots
// instead while a script built-in runs; the status line with its count
// template; and parameters read from an option or a string prompt.
#include <cstdio>
#include <cstring>

#include "nc.h"
#include "nc_command.h"
#include "nc_command_int.h"
#include "nc_options.h"
#include "nc_api.h"
#include "nc_ws.h"

enum { STATUS_MAX = 264 };   // bytes of a status text, terminator included

int NC_ReportText(NI_Handle, const char *text)
{
    if (!text)
        return 0;
    if (!text[0])
        return 1;
    int result = 0;
    if (NC_IsConsoleMode()) {
        if (NC_WsTable.send_command_text) {
            NC_WsSendCommandText(text);
        } else {
            size_t n = strlen(text);
            fputs(text, stdout);
            if (text[n - 1] != '\n')
                fputc('\n', stdout);
            fflush(stdout);
        }
        result = 1;
    }
    if (NC_HasApiConnection())
        result = NC_ApiSend(text);
    return result;
}

void NC_ReportFloat(NI_Handle window, float value)
{
    if (NC_IsScriptCallActive()) {
        NC_AddQueryFloat(value);
        return;
    }
    char buf[64];
    snprintf(buf, sizeof buf, "%f", value);
    NC_ReportText(window, buf);
}

void NC_ReportInt(NI_Handle window, int value)
{
    if (NC_IsScriptCallActive()) {
        NC_AddQueryInt(value);
        return;
    }
    char buf[32];
    snprintf(buf, sizeof buf, "%d", value);
    NC_ReportText(window, buf);
}

void NC_ReportPair(NI_Handle window, float x, float y)
{
    if (NC_IsScriptCallActive()) {
        NC_AddQueryPair(x, y);
        return;
    }
    char buf[128];
    snprintf(buf, sizeof buf, "%f  %f", x, y);
    NC_ReportText(window, buf);
}

void NC_ReportBox(NI_Handle window, float x1, float y1, float x2, float y2)
{
    if (NC_IsScriptCallActive()) {
        NC_AddQueryPair(x1, y1);
        NC_AddQueryPair(x2, y2);
        return;
    }
    char buf[256];
    snprintf(buf, sizeof buf, "%f  %f  %f  %f", x1, y1, x2, y2);
    NC_ReportText(window, buf);
}

void NC_ReportString(NI_Handle window, const char *text)
{
    if (NC_IsScriptCallActive()) {
        NC_AddQueryString(text);
        return;
    }
    NC_ReportText(window, text);
}

// Appends text to a bounded buffer, cutting what does not fit.
static void append(char *buf, size_t *len, const char *text, size_t n)
{
    size_t room = STATUS_MAX - 1 - *len;
    if (n > room)
        n = room;
    memcpy(buf + *len, text, n);
    *len += n;
    buf[*len] = '\0';
}

int NC_StatusMessage(NI_Handle window, const char *templ, const int *counts)
{
    if (!NC_WsIsWindowMapped(window))
        return 0;
    char text[STATUS_MAX] = "";
    size_t len = 0;
    int next = 0;
    bool ampDone = false;
    for (const char *p = templ ? templ : ""; *p; p++) {
        if (*p == '#' && counts) {
            char num[16];
            int n = snprintf(num, sizeof num, "%i", counts[next++]);
            append(text, &len, num, static_cast<size_t>(n));
        } else if (*p == '&' && !ampDone) {
            ampDone = true;                 // only the first '&' is a plural
            if (counts && counts[0] != 1)
                append(text, &len, "s", 1);
        } else {
            append(text, &len, p, 1);
        }
    }
    NC_WsShowStatusText(window, text);
    return 1;
}

int NC_GetParameter(NI_Handle window, char *buffer, int size, const char *option, int minimum,
                    const char *promptText, const char *promptTitle, intptr_t promptDefault,
                    int *count, char **words)
{
    if (!buffer || size <= 0)
        return 0;
    if (option && NC_GetOptionValue("%s", option, minimum, buffer, static_cast<size_t>(size),
                                    count, words) == 1)
        return 1;
    if (promptText)
        return NC_WsPromptString(window, buffer, promptDefault, promptText, promptTitle, 0, size);
    return 0;
}
