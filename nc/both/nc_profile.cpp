// Profiles: the list of profiles found in the profile support directory, the
// open profile with its kind, the per-profile open settings, and opening a
// profile with its release, compliance check and application over groups.
#include <cstdlib>
#include <cstring>
#include <string>

#include "cfg.h"
#include "nc.h"
#include "nc_int.h"
#include "nc_ws.h"
#include "nc_strings.h"
#include "ni.h"

const char *NC_GetProfileName() { return nc_state.profileName; }

void NC_StoreProfileName(const char *name)
{
    NC_ReplaceString(&nc_state.profileName, name);
}

int NC_ClassifyProfile(const char *text)
{
    if (!text)
        return NC_PROFILE_OWN;
    // Markers are tested in this order and the first hit decides, so text naming both GREXCHANGE
    // and MIL-D-28003 counts as GREXCHANGE.
    if (strstr(text, "GREXCHANGE") || strstr(text, "IGEXCHANGE"))
        return NC_PROFILE_GREXCHANGE;
    if (strstr(text, "MIL-D-28003"))
        return NC_PROFILE_MIL;
    if (strstr(text, "ProfileId:WebCGM"))
        return NC_PROFILE_WEBCGM;
    if (strstr(text, "Vectoview"))
        return NC_PROFILE_OWN;
    int host = nc_state.hostKind;
    // Text without any marker counts as the product's own profile only under the runtime, inline
    // and ActiveX hosts; elsewhere it is kind none.
    if (host == NC_HOST_RUNTIME || host == NC_HOST_INLINE || host == NC_HOST_ACTIVEX)
        return NC_PROFILE_OWN;
    return NC_PROFILE_NONE;
}

int NC_SetProfileByText(const char *text)
{
    int kind = NC_ClassifyProfile(text);
    nc_state.profileKind = kind;
    // An own-kind profile keeps no name (null); every other kind keeps the text itself as its
    // name.
    NC_ReplaceString(&nc_state.profileName, kind == NC_PROFILE_OWN ? nullptr : text);
    return 1;
}

// Profile list.

static int append_profile(const char *file, const char *name, int *count)
{
    // Example: with count 0 there are 2 slots, the new entry at index 0 and the null at index 1;
    // both arrays stay parallel and terminated.
    size_t n = size_t(*count) + 2;   // the new entry and the terminating null
    char **files = static_cast<char **>(realloc(nc_state.profileFiles, n * sizeof(char *)));
    if (!files)
        return 0;
    // The grown array is stored before the second realloc; if that one fails, both arrays still
    // hold their old entries and terminators.
    nc_state.profileFiles = files;
    char **names = static_cast<char **>(realloc(nc_state.profileNames, n * sizeof(char *)));
    if (!names)
        return 0;
    nc_state.profileNames = names;
    char *f = NC_StrDup(file);
    char *p = NC_StrDup(name);
    // Both copies are made before either array is touched, so a failed copy leaves the list at its
    // old count.
    if (!f || !p) {
        free(f);
        free(p);
        return 0;
    }
    files[*count] = f;
    names[*count] = p;
    ++*count;
    files[*count] = nullptr;
    names[*count] = nullptr;
    return 1;
}

void nc_free_profile_list()
{
    NC_FreeStringArray(nc_state.profileFiles, 1);
    NC_FreeStringArray(nc_state.profileNames, 1);
    // Nulling the pointers lets the next append start from realloc of null.
    nc_state.profileFiles = nc_state.profileNames = nullptr;
}

void NC_BuildProfileList()
{
    nc_free_profile_list();
    int count = 0;
    // The "none" row, with an empty file name, is always index 0; if it cannot be added the list
    // stays empty.
    if (!append_profile("", "none", &count))
        return;
    char dir[NC_PATH_MAX + 1];
    // Without a profile support directory the list holds only "none".
    if (CFG_FindSupportFile(nullptr, CFG_KIND_PROFILE, dir) != 0)
        return;
    NcFileList list = {};
    NC_ListFiles(dir, &list);
    for (NcFileNode *node = list.head; node; node = node->next) {
        if (!strcmp(node->name, ".") || !strcmp(node->name, ".."))
            continue;
        // The directory and the entry name are joined with no separator added.
        std::string path = std::string(dir) + node->name;
        char *name = nullptr;
        // A file is listed only when a profile name can be read from it; the name is copied by
        // append_profile and freed here.
        if (nc_read_profile_name(path.c_str(), &name) && name)
            append_profile(node->name, name, &count);
        free(name);
    }
    NC_FreeFileList(&list);
}

char **NC_GetProfileNames() { return nc_state.profileNames; }

const char *NC_FindProfileFile(const char *name)
{
    if (!name || !nc_state.profileNames)
        return nullptr;
    // The match is exact and case-sensitive; the answer is the bare file name from the list, owned
    // by the list, and "" for "none".
    for (int i = 0; nc_state.profileNames[i]; ++i)
        if (!strcmp(nc_state.profileNames[i], name))
            return nc_state.profileFiles[i];
    return nullptr;
}

// The "none" entry names no file and takes no part: "none" inside a
// description must not hide the profile named there.
static const char *first_profile_in(const char *text)
{
    // The answer follows list order, not position in text, so the first listed profile that occurs
    // anywhere in the text wins.
    for (int i = 0; nc_state.profileNames && nc_state.profileNames[i]; ++i)
        if (nc_state.profileFiles[i][0] && strstr(text, nc_state.profileNames[i]))
            return nc_state.profileFiles[i];
    return nullptr;
}

static std::string replace_all(std::string text, const char *from, const char *to)
{
    size_t n = strlen(from);
    // The search resumes just past the replaced spot; here both strings are three characters, so
    // the replacement is never searched again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + n))
        text.replace(at, n, to);
    return text;
}

const char *NC_MatchProfileFile(const char *text)
{
    if (!text)
        return nullptr;
    if (const char *file = first_profile_in(text))
        return file;
    // Descriptions list their items separated by commas or by blanks.
    std::string other = strstr(text, "\",\"") ? replace_all(text, "\",\"", "\" \"")
                                              : replace_all(text, "\" \"", "\",\"");
    return first_profile_in(other.c_str());
}

int NC_IsProfileOpen()
{
    NiSheet *sheet = nullptr;
    // A profile counts as open exactly when the core reports a default profile sheet.
    return NI_GetDefaultProfileSheet(&sheet) == 0 && sheet ? 1 : 0;
}

// Per-profile open settings.

NcProfileSettings *NC_FindProfileSettings(const char *name, int create)
{
    if (!name || !nc_state.profileHead)
        return nullptr;
    for (NcProfileSettings *p = nc_state.profileHead; p; p = p->next)
        if (p->name && !strcmp(p->name, name))
            return p;
    // Creation appends a new entry with only its name set.
    if (!create)
        return nullptr;
    return nc_new_profile_settings(name);
}

NcProfileSettings *nc_new_profile_settings(const char *name)
{
    // calloc leaves the values at zero and prev/next null.
    auto *p = static_cast<NcProfileSettings *>(calloc(1, sizeof(NcProfileSettings)));
    if (!p)
        return nullptr;
    p->name = NC_StrDup(name);
    if (!p->name) {
        free(p);
        return nullptr;
    }
    // New entries go to the tail, keeping creation order, and profileCount follows the list
    // length.
    p->prev = nc_state.profileTail;
    if (nc_state.profileTail)
        nc_state.profileTail->next = p;
    else
        nc_state.profileHead = p;
    nc_state.profileTail = p;
    ++nc_state.profileCount;
    return p;
}

static void copy_settings(NcProfileSettings *to, const NcProfileSettings *from)
{
    // Only the six text values are copied, never the name or the links, so both entries stay in
    // their places.
    to->textExpansion = from->textExpansion;
    to->textSpacing = from->textSpacing;
    to->textHeight = from->textHeight;
    to->restrictedHeight = from->restrictedHeight;
    to->restrictedWidth = from->restrictedWidth;
    to->textType = from->textType;
}

int NC_PutProfileSettings(const NcProfileSettings *settings)
{
    if (!settings || !settings->name)
        return 0;
    // The explicit creation also covers an empty list, where a lookup with create set answers
    // null.
    NcProfileSettings *p = NC_FindProfileSettings(settings->name, 0);
    if (!p)
        p = nc_new_profile_settings(settings->name);
    if (!p)
        return 0;
    copy_settings(p, settings);
    return 1;
}

int NC_DeleteProfileSettings(const char *name)
{
    NcProfileSettings *p = NC_FindProfileSettings(name, 0);
    if (!p)
        return 0;
    (p->prev ? p->prev->next : nc_state.profileHead) = p->next;
    (p->next ? p->next->prev : nc_state.profileTail) = p->prev;
    // The neighbours (or head and tail) have already been relinked above, so the node can be
    // freed.
    --nc_state.profileCount;
    free(p->name);
    free(p);
    return 1;
}

int NC_ReadProfileSettings(NcProfileSettings *out)
{
    if (!out)
        return 0;
    // out->name selects the entry; only the values are written back, and an unknown name answers 0
    // with out unchanged.
    NcProfileSettings *p = NC_FindProfileSettings(out->name, 0);
    if (!p)
        return 0;
    copy_settings(out, p);
    return 1;
}

// Opening a profile.

int NC_SetCurrentProfile(const char *name, int check, int apply)
{
    const char *found = nullptr;
    // A null name or "none" means closing to no profile.
    if (name && strcmp(name, "none") != 0)
        found = NC_FindProfileFile(name);
    bool open = found && *found;   // otherwise: no profile
    // The file name is copied, which keeps it apart from the list entry.
    std::string file = open ? found : "";

    const char *previous = nc_state.profileName;
    // The previous profile's file is looked up before anything changes; keep_previous reloads it.
    const char *previous_found = NC_FindProfileFile(previous);
    std::string previous_file = previous_found ? previous_found : "";
    // When a profile is open its group extensions are removed first; if that fails nothing else is
    // touched and the error is 0.
    if (previous && !NC_ResolveAllGroupExtensions(NC_EXT_REMOVE)) {
        NcLastError = 0;
        return 0;
    }
    // A failed open keeps the previous profile, its definitions and its groups.
    auto keep_previous = [&](int code) {
        // Reloads the previous extensions (none when there was no profile), re-adds its groups,
        // and sets the given error.
        nc_load_profile_extensions(previous ? previous_file.c_str() : nullptr);
        if (previous)
            NC_ResolveAllGroupExtensions(NC_EXT_ADD);
        NcLastError = code;
        return 0;
    };

    // Extensions that fail to load do not fail the call; it carries on as a switch to no profile.
    if (!nc_load_profile_extensions(open ? file.c_str() : nullptr))
        open = false;

    // The compliance check runs only when a profile is to be opened; its log is closed in both
    // outcomes, and only the log or violation error survives, any other becoming 0.
    if (check && open) {
        if (!NC_OpenComplianceLog())
            return keep_previous(NcLastError == NC_E_PROFILE_LOG ? NC_E_PROFILE_LOG : 0);
        if (!NC_CheckAllWindows()) {
            int code = NcLastError;
            NC_CloseComplianceLog();
            return keep_previous(code == NC_E_PROFILE_VIOLATION ? code : 0);
        }
        NC_CloseComplianceLog();
        NC_RemoveComplianceLog();   // nothing was written: no violations
    }

    if (apply && open && !NC_ResolveAllGroupExtensions(NC_EXT_ADD))
        return keep_previous(0);

    // The name is stored only when a profile opened; the kind is then reclassified from the stored
    // name, so null gives the own kind.
    NC_ReplaceString(&nc_state.profileName, open ? name : nullptr);
    nc_state.profileKind = NC_ClassifyProfile(nc_state.profileName);
    NC_RunCursorCallbacks(6);
    NcLastError = 0;
    return 1;
}
