// Parsing link fragments and following links.
#include "nc_link.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nc.h"
#include "nc_command.h"
#include "nc_group.h"
#include "nc_highlight.h"
#include "nc_state.h"
#include "nc_view.h"
#include "ni.h"
#include "ni_group.h"
#include "ql_extension.h"

namespace {

// Parses the part of a hotspot or group link after '?' (or, when there is none, after '#') into a
// target sheet, a list of groups, a frame name and a highlight mode, and then acts on that result.
// NC_ParseLinkFragment reads the fragment from left to right. An optional pictid(...) or
// pictseqno(...) picks the sheet and may add ",frame". Then id(...), name(...) or a bare
// [sheet.]id names the groups, and a trailing ",word" after id( or name( chooses the mode.
// NC_ActivateLink sends a link that has a file part to openfile, or else shows the target sheet,
// zooms, marks link groups and highlights the addressed groups. NC_FollowFragment decides whether
// a fragment is such an address or a document command.
constexpr size_t VALUE_MAX = 256;

bool is_delimiter(char c)
{
    return c == '(' || c == ')' || c == ',' || c == '.';
}

// A value from p to the next delimiter (or the end), cut to 256 characters;
// *end points at its delimiter or at the terminator.
std::string read_value(const char *p, const char **end)
{
    const char *q = p;
    while (*q && !is_delimiter(*q))
        ++q;
    *end = q;
    // *end still points at the real delimiter even when the value is cut, so parsing resumes after
    // the whole run; a 300-character id keeps its first 256 characters, which also fit the
    // 257-byte frame buffer.
    return std::string(p, std::min(size_t(q - p), VALUE_MAX));
}

// The window's sheets in the model's order, copied out so that the model's array can be freed
// here. The result is empty when the query fails. The first entry serves as the default sheet.
std::vector<NiSheet *> window_sheets(NI_Handle window)
{
    NiSheet **array = nullptr;
    int count = 0;
    std::vector<NiSheet *> out;
    if (NI_GetWindowSheets((NiWindow *)window, &array, &count) == 0 && array)
        out.assign(array, array + count);
    free(array);
    return out;
}

// The sheet called name in the window, or fallback when no sheet has that name.
NiSheet *sheet_named(NI_Handle window, const std::string &name, NiSheet *fallback)
{
    NI_Handle sheet = nullptr;
    return NC_FindSheetByName(window, name.c_str(), &sheet) && sheet ? (NiSheet *)sheet
                                                                      : fallback;
}

// True when p begins with word. Only word's length is compared, so "id(" matches "id(abc)".
bool starts_with(const char *p, const char *word)
{
    return strncmp(p, word, strlen(word)) == 0;
}

// Maps the action word to a mode. Any word other than highlight or highlight_all, including an
// empty one, gives NC_LINK_NONE.
int action_mode(const std::string &word)
{
    if (word == "highlight_all")
        return NC_LINK_HIGHLIGHT_ALL;
    return word == "highlight" ? NC_LINK_HIGHLIGHT : NC_LINK_NONE;
}

// Groups whose "name" extension reads name, in the sheet's order.
bool groups_named(NiSheet *sheet, const std::string &name, std::vector<NiGroup *> *out)
{
    NiGroup **groups = nullptr;
    int count = 0;
    // Returns false only when the sheet's groups cannot be listed; when nothing matches it returns
    // true and leaves out unchanged.
    if (NI_GetSheetGroups(sheet, &groups, &count) != 0)
        return false;
    for (int i = 0; i < count; ++i) {
        NiExtension *x = nullptr;
        char **strings = nullptr;
        // Only the first string of the extension value is compared, and the comparison is case
        // sensitive.
        if (NI_FindGroupExtension(groups[i], "name", &x) == 0 && x &&
            QL_ExtensionValueToStrings(&x->value, &strings) && strings && strings[0] &&
            name == strings[0])
            out->push_back(groups[i]);
        // The strings are freed whether or not the group matched.
        for (char **p = strings; p && *p; ++p)
            free(*p);
        free(strings);
    }
    free(groups);
    return true;
}

// Appends the one group whose id is id, if there is one. A missing id adds nothing and is not an
// error.
void add_group_by_id(NiSheet *sheet, const std::string &id, std::vector<NiGroup *> *out)
{
    NiGroup *g = nullptr;
    if (NI_FindGroupById(sheet, id.c_str(), &g) == 0 && g)
        out->push_back(g);
}

// The sheet's name as a string; empty when the sheet has no name or it cannot be read.
std::string sheet_name(NiSheet *sheet)
{
    char *name = nullptr;
    if (NI_GetName(sheet, &name) != 0 || !name)
        return std::string();
    std::string out = name;
    free(name);
    return out;
}

} // namespace

std::string NC_QuoteCommandWord(const std::string &text)
{
    std::string out = "\"";
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '\\')
        --end;   // a backslash before the closing quote would escape it
    for (size_t i = 0; i < end; ++i) {
        char c = text[i];
        // Control characters are dropped rather than escaped.
        if ((unsigned char)c < ' ')
            continue;
        // For example, a$b"c becomes "a\$b\"c", and a trailing backslash is removed rather than
        // escaped.
        if (c == '"' || c == '\\' || c == '$' || c == '%')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Returns 1 with *sheetOut set when parsing succeeds. Returns 0 on a null argument, on a window
// without sheets, or when name( is used and the sheet's groups cannot be listed. frame is written
// only by the steps below, so a bare fragment keeps whatever the caller put there.
int NC_ParseLinkFragment(NI_Handle window, const char *link, NI_Handle *sheetOut,
                         std::vector<NiGroup *> *objects, char frame[257], int *mode)
{
    if (sheetOut)
        *sheetOut = nullptr;
    if (mode)
        *mode = NC_LINK_NONE;
    if (!window || !link || !sheetOut || !objects || !frame || !mode)
        return 0;
    std::vector<NiSheet *> sheets = window_sheets(window);
    if (sheets.empty())
        return 0;
    NiSheet *sheet = sheets.front();
    // '?' takes precedence over '#'. A link with neither mark addresses the first sheet in the
    // current frame.
    const char *mark = strchr(link, '?');
    if (!mark)
        mark = strchr(link, '#');
    if (!mark) {
        snprintf(frame, 257, "_self");
        *sheetOut = sheet;
        return 1;
    }
    // Text before the mark names a file, so such a link defaults to the current frame.
    if (mark > link)
        snprintf(frame, 257, "_self");
    const char *fragment = mark + 1;
    const char *rest = fragment;
    const char *picture = strstr(fragment, "pictid(");
    // pictseqno( is searched for only when there is no pictid(. Both are looked for anywhere in
    // the fragment, not only at its start.
    const char *sequence = picture ? nullptr : strstr(fragment, "pictseqno(");
    if (picture || sequence) {
        const char *end = nullptr;
        if (picture) {
            std::string name = read_value(picture + 7, &end);
            // An unknown picture name falls back to the first sheet.
            sheet = sheet_named(window, name, sheets.front());
        } else {
            std::string number = read_value(sequence + 10, &end);
            long n = strtol(number.c_str(), nullptr, 10);
            // The sequence number counts from 1 and is clamped: 0 or non-numeric text gives the
            // first sheet, and 9 in a window with three sheets gives the third.
            n = std::max(1L, std::min(n, long(sheets.size())));
            sheet = sheets[size_t(n - 1)];
        }
        // In pictid(p,f), the comma after the value introduces the target frame f.
        if (*end == ',') {
            std::string name = read_value(end + 1, &end);
            snprintf(frame, 257, "%s", name.c_str());
        }
        // Skips the closing ')' and then the '.' that joins the picture part to the object part,
        // so pictid(p).id(g) leaves rest at id(g).
        rest = *end ? end + 1 : end;
        if (*rest == '.')
            ++rest;
    }
    // end stays null for the bare form, so only id( and name( can carry a ",mode" suffix.
    const char *end = nullptr;
    if (starts_with(rest, "id(")) {
        add_group_by_id(sheet, read_value(rest + 3, &end), objects);
    } else if (starts_with(rest, "name(")) {
        if (!groups_named(sheet, read_value(rest + 5, &end), objects))
            return 0;
    } else if (*rest) {
        // Bare form: text up to a '.' names the sheet (the first sheet if that name is unknown)
        // and the rest is the id. Without a '.', the whole rest is the id, cut to 256 characters.
        const char *delimiter = rest;
        while (*delimiter && !is_delimiter(*delimiter))
            ++delimiter;
        if (*delimiter == '.') {
            sheet = sheet_named(window, std::string(rest, size_t(delimiter - rest)),
                                sheets.front());
            rest = delimiter + 1;
        }
        add_group_by_id(sheet, std::string(rest, std::min(strlen(rest), VALUE_MAX)), objects);
    }
    // For example, id(g7),highlight_all sets NC_LINK_HIGHLIGHT_ALL; without the comma the mode
    // stays NC_LINK_NONE.
    if (end && *end == ',')
        *mode = action_mode(read_value(end + 1, &end));
    *sheetOut = sheet;
    return 1;
}

// Returns 1 when the link was handled. Returns 0 when it cannot be parsed or when the target sheet
// has no readable name.
int NC_ActivateLink(NI_Handle window, const char *link, int sameDocument, const char *frameName)
{
    NI_Handle sheet = nullptr;
    std::vector<NiGroup *> objects;
    char frame[257] = "";
    int mode = NC_LINK_NONE;
    if (!NC_ParseLinkFragment(window, link, &sheet, &objects, frame, &mode))
        return 0;
    // For a link from another document, a non-empty frameName overrides the parsed frame. A link
    // with a file part and a frame is passed to openfile as quoted words and nothing else happens
    // here.
    if (!sameDocument) {
        if (frameName && *frameName)
            snprintf(frame, sizeof frame, "%s", frameName);
        if (*frame && link[0] != '?' && link[0] != '#') {
            std::string command = "openfile -f " + NC_QuoteCommandWord(link) + " -frame " +
                                  NC_QuoteCommandWord(frame);
            NC_ExecuteIfNoDialog(window, command.c_str());
            return 1;
        }
    }
    if (!sheet)
        return 1;
    std::string name = sheet_name((NiSheet *)sheet);
    if (name.empty())
        return 0;
    NC_SetSheetVisibility(window, 1, 0, nullptr, 0);
    NC_SetSheetVisibilityByName(window, name.c_str(), 0, 0);
    float lo[2], hi[2];
    // The box is read after the visibility change, so the zoom covers what is now shown.
    if (NC_GetVisibleDrawingBox(window, lo, hi))
        NC_ZoomToBox(window, lo[0], lo[1], hi[0], hi[1], 1, 1, 1);
    // When a link colour is set, every group of the sheet that carries a linkuri extension is
    // marked with the link highlight.
    if (NC_GetLinkColor()) {
        for (NiGroup *g : NC_SheetGroupList(sheet)) {
            NiExtension *x = nullptr;
            if (NI_FindGroupExtension(g, "linkuri", &x) == 0 && x)
                NC_HighlightGroup(window, name.c_str(), g, "link", 1, 0);
        }
    }
    if (objects.empty())
        return 1;
    // highlight_all marks every addressed group and does not zoom.
    if (mode == NC_LINK_HIGHLIGHT_ALL) {
        for (NiGroup *g : objects)
            NC_HighlightGroup(window, name.c_str(), g, "highlight", 1, 0);
        return 1;
    }
    NiGroup *first = objects.front();
    // In NC_LINK_NONE the first group is zoomed to when it has a view context, and a group without
    // an id returns before any highlight. In NC_LINK_HIGHLIGHT the first group is only
    // highlighted.
    if (mode == NC_LINK_NONE) {
        float a[2], b[2];
        if (!first->props.id)
            return 1;
        if (NC_GetGroupViewContext(first, a, b)) {
            const char *ids[] = {first->props.id, nullptr};
            NC_ZoomToGroups(window, name.c_str(), ids, 1);
        }
    }
    NC_HighlightGroup(window, name.c_str(), first, "highlight", 1, 0);
    return 1;
}

// Returns 0 for an empty fragment. Under the two profiles tested below every fragment counts as an
// address; otherwise only a fragment starting with one of the four keywords does. The added '#'
// makes the link a bare fragment in this document, so no frame is set and openfile is never used.
int NC_FollowFragment(NI_Handle window, const char *fragment)
{
    if (!fragment || !*fragment)
        return 0;
    int profile = NC_GetProfileKind();
    bool address = profile == NC_PROFILE_WEBCGM || profile == NC_PROFILE_GREXCHANGE;
    for (const char *word : {"pictid(", "pictseqno(", "id(", "name("})
        address = address || starts_with(fragment, word);
    if (address)
        return NC_ActivateLink(window, ("#" + std::string(fragment)).c_str(), 1, nullptr);
    return NC_ExecuteDocumentAction(window, fragment);
}
