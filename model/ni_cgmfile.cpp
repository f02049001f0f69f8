// CGM file entry points of the model: the load half.
#include <cstdlib>
#include <cstring>
#include <string>

#include "cfg.h"
#include "nc_status.h"
#include "ni_cgmfile.h"
#include "ni_int.h"

namespace {

// Keeps props.file equal to path: the same text is left alone, and a null path clears it. The old
// string is freed only after the copy succeeds, so a failed copy leaves the sheet unchanged.
int set_sheet_file(NiSheet *s, const char *path)
{
    if (s->props.file && path && strcmp(s->props.file, path) == 0)
        return 0;
    char *copy = path ? NC_StrDup(path) : nullptr;
    if (path && !copy)
        return 1;
    free(s->props.file);
    s->props.file = copy;
    return 0;
}

// What a sheet holds before a read, so that a failed read leaves it so.
struct SheetMark {
    // last and last_group mark the list tails before the read, so everything linked after them is
    // what the read added.
    NiSheet  *sheet;
    NiObject *last;
    NiGroup  *last_group;
    QlBox     extent;
    uint32_t  state;

    explicit SheetMark(NiSheet *s)
        : sheet(s), last(s->objects.last), last_group(s->groups.last), extent(s->extent),
          state(s->state)
    {
    }

    // Removes every object and group after the marks, or the whole list when a mark is null, then
    // puts back extent and state. NcLastError is saved first and restored last, so the cleanup
    // cannot replace the read's error code.
    void restore() const
    {
        int code = NcLastError;
        NiObject *o = last ? last->next : sheet->objects.first;
        while (o) {
            NiObject *next = o->next;
            NI_DeleteObject(o);
            o = next;
        }
        NiGroup *g = last_group ? last_group->next : sheet->groups.first;
        while (g) {
            NiGroup *next = g->next;
            // Each group is unlinked from the sheet explicitly before NI_FreeGroup.
            ni_list_unlink(sheet->groups, g);
            NI_FreeGroup(g);
            g = next;
        }
        sheet->extent = extent;
        sheet->state = state;
        NcLastError = code;
    }
};

} // namespace

// Searches for each text as a substring, in table order, so the first row found wins. A
// description naming two profiles gets the earlier row's id. No match gives NI_PROFILE_NONE.
int32_t NI_RecognizeProfile(const char *d)
{
    if (!d)
        return NI_PROFILE_OWN;
    static const struct {
        const char *text;
        int32_t     id;
    } table[] = {
        {"GREXCHANGE", NI_PROFILE_GREXCHANGE}, {"IGEXCHANGE", NI_PROFILE_GREXCHANGE},
        {"MIL-D-28003", NI_PROFILE_MIL_28003}, {"ProfileId:WebCGM", NI_PROFILE_WEBCGM},
        {"Vectoview", NI_PROFILE_OWN},
    };
    for (const auto &row : table)
        if (strstr(d, row.text))
            return row.id;
    return NI_PROFILE_NONE;
}

int NI_InquireFirstPicture(const char *path, char *name, size_t name_size, int32_t *kind)
{
    ni_ok();
    if (NGK_InquireFirstPicture(path, kind, name, name_size) != 0)
        return ni_fail(NI_E_CGM_READ);
    return 0;
}

int NI_InquirePictureNames(const char *path, char ***names, int32_t *count)
{
    ni_ok();
    if (NGK_InquirePictureNames(path, names, count) != 0)
        return ni_fail(NI_E_CGM_READ);
    return 0;
}

// Resets both outputs, checks that sheet really is a sheet, and maps any reader failure to
// NI_E_CGM_READ.
int NI_OpenCgmForSheet(const char *path, NiSheet *sheet, const NgkImportOptions *options,
                       int (*poll)(), NgkStructureCallback structure_cb, char **description,
                       int32_t *extended_vdc)
{
    ni_ok();
    if (description)
        *description = nullptr;
    if (extended_vdc)
        *extended_vdc = 0;
    if (!sheet || sheet->kind != NI_KIND_SHEET)
        return ni_fail(NI_E_NULL_ARG);
    if (NI_ReadCgmFile(path, sheet, options, poll, structure_cb, description, extended_vdc) != 0)
        return ni_fail(NI_E_CGM_READ);
    return 0;
}

// Reads the next picture into sheet. On failure, the sheet's objects, groups, extent and state
// return to how they were before this picture. On success, its colours and patterns are merged
// into the default sheet's tables when that is another sheet, and its active groups are updated
// with the options' pass_on value.
int NI_ReadPicture(const char *path, NiSheet *sheet, const NgkImportOptions *options,
                   int (*poll)(), NgkStructureCallback structure_cb, int32_t *next_kind,
                   char *next_name, size_t name_size)
{
    ni_ok();
    if (next_name && name_size)
        next_name[0] = 0;
    if (next_kind)
        *next_kind = NGK_NO_PICTURE;
    if (!sheet || sheet->kind != NI_KIND_SHEET)
        return ni_fail(NI_E_NULL_ARG);
    if (set_sheet_file(sheet, path) != 0)
        return ni_fail(NI_E_NO_MEMORY);
    // The mark is taken after set_sheet_file, so the new file name is kept even when restore runs.
    SheetMark mark(sheet);
    if (NI_ImportPicture(sheet, options, poll, structure_cb, next_kind, next_name, name_size) !=
        0) {
        mark.restore();
        return ni_fail(NI_E_CGM_READ);
    }
    sheet->state |= NI_STATE_PICTURE_READ;
    NiSheet *d = NI_GetDefaultSheet();
    if (d && d != sheet) {
        DID_MergeColorTable(d->colors, sheet->colors);
        DID_MergePatternTable(d->patterns, sheet->patterns);
    }
    NI_UpdateSheetActiveGroups(nullptr, sheet, options ? (uint32_t)options->pass_on : 0);
    return 0;
}

// Like NI_ReadPicture, the outputs are reset first; nothing is read into a sheet.
int NI_SkipPictureInFile(int (*poll)(), NgkStructureCallback structure_cb, int32_t *next_kind,
                         char *next_name, size_t name_size)
{
    ni_ok();
    if (next_name && name_size)
        next_name[0] = 0;
    if (next_kind)
        *next_kind = NGK_NO_PICTURE;
    if (NI_SkipPicture(poll, structure_cb, next_kind, next_name, name_size) != 0)
        return ni_fail(NI_E_CGM_READ);
    return 0;
}

// Opens the file, takes the profile from its description, then reads pictures until the next kind
// reports none. Any failure closes the import if it is still open and returns the sheet to how it
// was before the whole load.
int NI_LoadCgm(const char *path, NiSheet *sheet, int (*poll)(), NgkStructureCallback structure_cb,
               int32_t *profile)
{
    ni_ok();
    if (profile)
        *profile = NI_PROFILE_OWN;
    if (!sheet || sheet->kind != NI_KIND_SHEET)
        return ni_fail(NI_E_NULL_ARG);
    if (set_sheet_file(sheet, path) != 0)
        return ni_fail(NI_E_NO_MEMORY);
    // What the sheet holds now stays exactly so when the file proves corrupt.
    SheetMark mark(sheet);
    NgkImportOptions options = NGK_DefaultImportOptions();
    char *description = nullptr;
    int32_t extended = 0;
    int rc = NI_OpenCgmForSheet(path, sheet, &options, poll, structure_cb, &description,
                                &extended);
    if (rc == 0) {
        if (description)
            options.profile = NI_RecognizeProfile(description);
        if (profile)
            *profile = options.profile;
        int32_t kind = 0;
        char name[256];
        // Each NI_ReadPicture restores only its own picture; the outer mark also undoes pictures
        // that were read successfully earlier.
        do {
            rc = NI_ReadPicture(path, sheet, &options, poll, structure_cb, &kind, name,
                                sizeof name);
        } while (rc == 0 && kind != NGK_NO_PICTURE);
    }
    free(description);
    if (rc != 0) {
        // The code is saved around the close so that NcLastError still holds the reader's code
        // afterwards.
        int code = NcLastError;
        if (NGK_IsImportOpen())
            NI_CloseCgmImport();
        NcLastError = code;
        mark.restore();
        return ni_fail(NI_E_CGM_READ);
    }
    return 0;
}

int NI_LoadCgm(const char *path, NiSheet *sheet)
{
    return NI_LoadCgm(path, sheet, nullptr, nullptr);
}

// Tries the user-named file first, then the generic startup.cgm. Without a sheet or a file it
// returns 0 and deletes nothing. Otherwise every non-hotspot object is deleted before loading, and
// the sheet is marked unmodified whatever the load returns.
int NI_LoadStartupCgm(NiSheet *sheet)
{
    if (!sheet)
        sheet = NI_GetDefaultSheet();
    if (!sheet)
        return 0;
    char path[CFG_PATH_SIZE];
    char *user = NC_GetUserName();
    // Example: user name "ab" gives "abstartup.cgm"; with no user name the text is plain
    // "startup.cgm".
    std::string name = std::string(user ? user : "") + "startup.cgm";
    free(user);
    int found = CFG_FindSupportFile(name.c_str(), 17, path) == 0 ||
                CFG_FindSupportFile("startup.cgm", 1, path) == 0;
    if (!found)
        return 0;
    NiObject *o = sheet->objects.first;
    while (o) {
        NiObject *next = o->next;
        if (o->kind != NI_KIND_HOTSPOT)
            NI_DeleteObject(o);
        o = next;
    }
    NI_LoadCgm(path, sheet, nullptr, nullptr);
    NI_SetSheetModified(sheet, 0);
    return 0;
}
