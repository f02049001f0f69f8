// Composite files are not loaded yet. The open still tells a file that lists
// no entry (which is no composite file: 12034, as the full open answers) from
// one that does, which is refused with a message.
#include <cstdio>
#include <cstring>
#include <string>

#include "nc.h"
#include "nc_open.h"
#include "nc_ws.h"

namespace {

// Whether a line of the file starts an entry with the word "-file". Lines are
// read in pieces of at most 254 characters; a piece starting with '#' is a
// comment.
bool lists_an_entry(FILE *f)
{
    char line[255];
    while (fgets(line, sizeof line, f)) {
        if (line[0] == '#')
            continue;
        for (char *w = strtok(line, " \t\r\n"); w; w = strtok(nullptr, " \t\r\n"))
            if (strcmp(w, "-file") == 0)
                return true;
    }
    return false;
}

} // namespace

int NC_OpenComposite(NI_Handle window, const char *path, int, float)
{
    NcLastError = 0;
    if (!path)
        return 0;   // the open dialog is not there yet
    FILE *f = fopen(path, "r");
    if (!f) {
        NC_WsMessageBox(window, "Unable to open specified composite file.", "Open Composite", 2);
        return 0;
    }
    bool entry = lists_an_entry(f);
    fclose(f);
    if (!entry) {
        NcLastError = 12034;
        return 0;
    }
    printf("[NC_OpenComposite] ***Composite files are not available yet***\n");
    std::string text = "Unable to open composite file '" + std::string(path) +
                       "': opening composite files is not available yet.";
    NC_WsMessageBox(window, text.c_str(), "Open Composite", 2);
    return 0;
}
