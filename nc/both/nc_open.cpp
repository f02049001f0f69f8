// Opening CGM files into the sheets of a core window: one sheet per picture,
// named after the picture (made unique in the window), read picture after
// picture by the model, ordered by depth; the first picture gives an empty
// window its background, a picture's page a window without one, and the
// window is fitted or redisplayed. Failures are collected on the message
// stack and shown once per open, the reason first; a picture that cannot be
// read loses its own sheet only.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "nc.h"
#include "nc_open.h"
#include "nc_redline.h"
#include "nc_page.h"
#include "nc_view.h"
#include "nc_ws.h"
#include "ni.h"
#include "ni_group.h"
#include "ni_cgmfile.h"
#include "ni_msgstack.h"
#include "ni_prefs.h"
#include "cvt.h"
#include "rti.h"

namespace {

// NC_OpenCgm builds sheet properties from its arguments (trimmed name, offsets, scale, write flag
// and file time) and hands them to NC_LoadPicturesIntoSheets. It then turns the status the loader
// leaves in NcLastError into messages and updates the window record. The loader first resolves the
// symbol files the CGM file refers to, then loops: create a sheet, open the reader and apply the
// file's profile on the first pass, read one picture, attach and order the sheet, and take the
// next picture's name and kind from the read. The file-scope passed_over flag and the
// nc_unresolved list carry results from the loader back to NC_OpenCgm.
enum { NAME_SIZE = 256 };

bool passed_over;   // the last load passed over malformed elements

// Joins the stacked messages into one box under the title, then clears them.
void show_messages(NI_Handle window, const char *title)
{
    const NcMessageEntry *entries = nullptr;
    int n = 0;
    NC_GetMessages(&entries, &n);
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (i)
            text += "\n";
        text += entries[i].text ? entries[i].text : "";
    }
    // Nothing is shown for an empty stack, but the stack is cleared either way.
    if (n > 0)
        NC_WsMessageBox(window, text.c_str(), title, 2);
    NC_ClearMessages();
}

void push(const std::string &text)
{
    NC_PushMessage(text.c_str(), NC_SEVERITY_ERROR, "NC_OpenCgm", 0);
}

// Puts the texts ahead of what the stack holds, so that the reason a load
// failed is not lost behind the notes the read left (the stack is bounded).
void push_first(const std::vector<std::string> &texts)
{
    const NcMessageEntry *entries = nullptr;
    int n = 0;
    NC_GetMessages(&entries, &n);
    std::vector<NcMessageEntry> kept;
    std::vector<std::string> kept_text, kept_source;
    // Texts and sources are copied into strings before NC_ClearMessages, so the entries pushed
    // again do not depend on the cleared stack.
    for (int i = 0; i < n; ++i) {
        kept.push_back(entries[i]);
        kept_text.emplace_back(entries[i].text ? entries[i].text : "");
        kept_source.emplace_back(entries[i].source ? entries[i].source : "");
    }
    NC_ClearMessages();
    for (const std::string &text : texts)
        NC_PushMessage(text.c_str(), NC_SEVERITY_ERROR, "NC_LoadPicturesIntoSheets", 0);
    for (size_t i = 0; i < kept.size(); ++i)
        NC_PushMessage(kept_text[i].c_str(), kept[i].severity, kept_source[i].c_str(),
                       kept[i].line);
}

// Where and why the reader's last parse failed on the file's content; empty
// when it did not.
std::string read_fault(const char *path)
{
    RtiFault fault{};
    // A stopped read is not a fault in the content, so it gives no text.
    if (RTI_GetLastFault(&fault) != 0 || fault.code == RTI_E_STOPPED)
        return "";
    const CgmKeywordRow *rows = nullptr;
    const CgmEnumRow *enums = nullptr;
    RTI_GetKeywordTables(&rows, &enums);
    // An element index beyond the keyword table is described generically as the next element.
    std::string element = fault.element < CGM_ELEMENT_COUNT && rows
                              ? std::string("element ") + rows[fault.element].keyword
                              : std::string("the next element");
    const char *why = fault.code == RTI_E_ABORTED ? "it could not be imported"
                      : RTI_ErrorText(fault.code) ? RTI_ErrorText(fault.code)
                                                  : "it does not match its syntax";
    char text[1400];
    // The path is cut to 1023 characters, so a long path cannot crowd the rest of the message out
    // of the buffer.
    snprintf(text, sizeof text, "CGM file '%.1023s' cannot be read at byte offset %llu (%s): %s.",
             path, (unsigned long long)fault.offset, element.c_str(), why);
    return text;
}

// A warning on the stack when the read passed over clear-text elements whose
// parameters did not match their syntax; whether it pushed one.
bool report_passed_over(const char *path)
{
    RtiFault first{};
    // Only the first skipped element is described; the count covers all of them.
    uint32_t count = RTI_GetSkippedElements(&first);
    if (count == 0)
        return false;
    const CgmKeywordRow *rows = nullptr;
    const CgmEnumRow *enums = nullptr;
    RTI_GetKeywordTables(&rows, &enums);
    const char *element = first.element < CGM_ELEMENT_COUNT && rows
                              ? rows[first.element].keyword : "?";
    const char *why = RTI_ErrorText(first.code) ? RTI_ErrorText(first.code)
                                                : "it does not match its syntax";
    char text[1400];
    snprintf(text, sizeof text,
             "CGM file '%.1023s': %u malformed element%s passed over, the first at byte "
             "offset %llu (element %s): %s. The rest of the drawing is shown.",
             path, count, count == 1 ? " was" : "s were", (unsigned long long)first.offset,
             element, why);
    NC_PushMessage(text, NC_SEVERITY_WARNING, "NC_OpenCgm", 0);
    return true;
}

// The reason of a failed read first on the stack: which picture failed when
// pictures before it loaded, and where the file is damaged.
void report_read_failure(const char *path, int loaded, const std::string &picture)
{
    std::vector<std::string> texts;
    // loaded + 1 is the number, counted from 1, of the picture that failed: after two loaded
    // pictures it is Picture 3.
    if (loaded > 0)
        texts.push_back("Picture " + std::to_string(loaded + 1) + " '" + picture +
                        "' of CGM file '" + path +
                        "' cannot be read: the pictures before it are shown.");
    std::string fault = read_fault(path);
    if (!fault.empty())
        texts.push_back(fault);
    if (!texts.empty())
        push_first(texts);
}

// The text after the last '/' or '\', so a/b/plan.cgm gives plan.cgm; the whole path when neither
// character occurs.
std::string base_name(const char *path)
{
    const char *base = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    return base;
}

// The picture's own name: the text before ":type:", "Picture" when empty
// without a suffix; the kind from the suffix (5 without one).
std::string picture_name(const char *full, bool *had_suffix)
{
    const char *suffix = strstr(full, ":type:");
    *had_suffix = suffix != nullptr;
    std::string name = suffix ? std::string(full, size_t(suffix - full)) : std::string(full);
    // "Floor:type:base" gives "Floor", ":type:x" gives an empty name, and an empty string gives
    // "Picture".
    if (name.empty() && !suffix)
        name = "Picture";
    return name;
}

// Reference sheets keep the asked type, as does a picture with no kind. Base and redline pictures
// keep their own kind, and every other picture becomes an overlay.
uint32_t sheet_type_for(int32_t picture_kind, uint32_t asked)
{
    if (asked == NC_SHEET_REFERENCE || picture_kind == NC_SHEET_NONE)
        return asked;
    if (picture_kind == NC_SHEET_BASE || picture_kind == NC_SHEET_REDLINE)
        return uint32_t(picture_kind);
    return NC_SHEET_OVERLAY;
}

// The name is cut to NC_TEXT_MAX characters before it is made unique in the window.
void unique_name(NI_Handle window, std::string *name)
{
    char buffer[NC_TEXT_MAX + 1];
    snprintf(buffer, sizeof buffer, "%s", name->c_str());
    NC_MakeUniqueName(window, buffer, 0);
    *name = buffer;
}

// A page the picture carried becomes the window's while it has none. It is
// taken in any case, so that it never reaches a later load.
void take_page(NI_Handle window, NcWindowRecord *record, bool apply)
{
    NiPageSetup *page = nullptr;
    if (NI_TakePageSetup(&page) == 0 && apply && !record->page.defined)
        NC_SetPageFromPicture(window, page);
}

// The window takes the picture's background colour entry, and so does its device.
int take_background(NiWindow *window, NcWindowRecord *record, NiSheet *sheet, int fit)
{
    DidNamedColor *colour = nullptr;
    if (NI_GetSheetBackground(sheet, &colour) != 0 || !colour)
        return 0;
    NiWindowProps props = {};
    props.background = colour;
    NI_PutWindowProperties(window, &props, NI_WIN_BACKGROUND);
    // With fit 1 the window system sets the colour and its result becomes the caller's full-redraw
    // flag. Otherwise the device takes the colour without clearing and 0 is returned.
    if (fit == 1)
        return NC_WsSetBackgroundColor(window, NcRgb{colour->red, colour->green, colour->blue});
    if (record->device)
        DID_SetBackgroundColorNoClear(record->device, colour->red, colour->green, colour->blue);
    return 0;
}

} // namespace

// Symbol names the last load could not resolve, each strdup'd; NC_OpenCgm frees them after listing
// them.
NcUnresolvedSymbols nc_unresolved;

// Frees every stored name so that a new load starts with an empty list.
void NC_ClearUnresolvedSymbols()
{
    for (char *name : nc_unresolved.names)
        free(name);
    nc_unresolved.names.clear();
}

// *allowed becomes 1 for window kinds 2, 4, 5, 7 and 8, becomes 1 for kinds 3 and 6 only when
// there are no unsaved redlines, and stays 0 otherwise. The return value is 0 only when the window
// has no record or allowed is null.
int NC_MayOpenIntoWindow(NI_Handle window, int *allowed)
{
    if (allowed)
        *allowed = 0;
    NcWindowRecord *record = NC_GetWindowData(window);
    if (!record || !allowed)
        return 0;
    switch (record->windowKind) {
    case 2: case 4: case 5: case 7: case 8:
        *allowed = 1;
        break;
    case 3: case 6:
        *allowed = !NC_HasUnsavedRedlines(window);
        break;
    default:
        break;
    }
    return 1;
}

// Moves each ungrouped object that follows a grouped one to just after the previous ungrouped
// object, keeping their order: U1 G U2 becomes U1 U2 G. Returns 0 if a move fails.
int NC_GatherUngroupedObjects(NI_Handle sheet)
{
    NiSheet *s = static_cast<NiSheet *>(sheet);
    if (!s)
        return 0;
    NiObject *last_ungrouped = nullptr;
    bool seen_grouped = false;
    for (NiObject *o = s->objects.first; o;) {
        // next is taken before any move, because moving o changes its links.
        NiObject *next = o->next;
        bool grouped = NI_GetObjectGroupField(o) != nullptr;
        if (grouped) {
            seen_grouped = true;
        } else {
            if (seen_grouped && NI_MoveObjectAfter(last_ungrouped, o) != 0)
                return 0;
            last_ungrouped = o;
        }
        o = next;
    }
    return 1;
}

// Redisplays the given sheet and every sheet after it in the window's order; nothing is
// redisplayed if the sheet is not in the window.
int NC_RedisplaySheetsFrom(NI_Handle window, NI_Handle sheet)
{
    NiSheet **sheets = nullptr;
    int n = 0;
    if (NI_GetWindowSheets(static_cast<NiWindow *>(window), &sheets, &n) != 0)
        return 0;
    bool from = false;
    for (int i = 0; i < n; ++i) {
        from = from || sheets[i] == sheet;
        if (from)
            NC_RedisplaySheet(window, sheets[i], 0, 0, 0, 0);
    }
    free(sheets);
    return 1;
}

// Writes a zeroed file property, which clears the sheet's file.
int NC_ClearSheetFile(NI_Handle sheet)
{
    NiSheetProps props = {};
    return NI_PutSheetProperties(static_cast<NiSheet *>(sheet), &props, NI_SHEET_FILE) == 0;
}

// Returns 1 when status stays 0, and leaves the status in NcLastError either way. props is
// borrowed: its name and type change for each picture and are restored before the final return.
// *out_sheet ends as the last sheet that was read.
int NC_LoadPicturesIntoSheets(NI_Handle window, NI_Handle view, NiSheetProps *props,
                              const char *viewName, int fit, NI_Handle *out_sheet,
                              char **profileText, float depth, const char *baseRef)
{
    NiWindow *w = static_cast<NiWindow *>(window);
    const char *path = props ? props->file : nullptr;
    int status = 0, skip = 0, library_count = 0, full_redraw = 0, loaded = 0;
    bool reader_open = false, library = false;
    int sheets_before = 0;
    NiSheet *sheet = nullptr;
    // Reset so that only report_passed_over decides the flag for this load.
    passed_over = false;
    if (out_sheet)
        *out_sheet = nullptr;
    if (profileText)
        *profileText = nullptr;
    if (!props) {
        NcLastError = 1004;
        return 0;
    }
    const uint32_t asked_type = props->type;
    char *caller_name = props->name;
    std::string name;
    NI_GetSheetCount(w, &sheets_before);

    // Symbol libraries the file refers to.
    if (path) {
        char **names = nullptr;
        int32_t count = 0;
        if (NI_InquirePictureNames(path, &names, &count) != 0) {
            report_read_failure(path, 0, "");
            NcLastError = 1004;
            return 0;
        }
        NC_ClearUnresolvedSymbols();
        // A first name of "#" marks the file as a symbol library. A reference load skips to the
        // picture the caller named; any other load counts the leading "#" entries, which limit how
        // many pictures are read.
        if (count > 0 && names[0] && strcmp(names[0], "#") == 0) {
            library = true;
            if (asked_type == NC_SHEET_REFERENCE) {
                for (int i = 0; i < count; ++i)
                    if (names[i] && caller_name && strcmp(names[i], caller_name) == 0)
                        skip = i;
            } else {
                while (library_count < count && names[library_count] &&
                       strcmp(names[library_count], "#") == 0)
                    ++library_count;
            }
        }
        // Every referenced name is opened now. One that fails sets status 1007 and is kept for the
        // report, and loading goes on.
        if (asked_type != NC_SHEET_REFERENCE) {
            for (int i = 0; i < count; ++i) {
                if (!names[i] || strcmp(names[i], "#") == 0)
                    continue;
                NiSheet *ref = nullptr;
                // In a library the names are pictures of this same file; otherwise each name is a
                // separate file.
                if (!NC_OpenReferencedFile(library ? path : names[i], names[i], &ref)) {
                    status = 1007;
                    nc_unresolved.names.push_back(strdup(names[i]));
                }
            }
        }
        NC_FreeStringArray(names, 1);
    }

    NcWindowRecord *record = NC_GetWindowData(window);
    // Without a record or device nothing is loaded, and the call succeeds only if every symbol
    // resolved.
    if (!record || !record->device) {
        NcLastError = status;
        return status == 0;
    }
    CVT_SetScaleBasicRestrictedText(NC_GetScaleBasic());

    // The first sheet's name and kind.
    name = "untitled";
    if (path) {
        char first[NAME_SIZE] = "";
        int32_t kind = NC_SHEET_NONE;
        NI_InquireFirstPicture(path, first, sizeof first, &kind);
        bool suffix = false;
        name = picture_name(first, &suffix);
        // An unnamed first picture takes the file's base name; a name from the caller overrides
        // both.
        if (name.empty())
            name = base_name(path);
        props->type = sheet_type_for(kind, asked_type);
    }
    if (caller_name && *caller_name)
        name = caller_name;
    unique_name(window, &name);

    NgkImportOptions options = NGK_DefaultImportOptions();
    options.pass_on = NC_GetEventAction();
    options.clip = NC_GetUseClip();
    int32_t wide = 0;
    bool first_sheet = true;
    // One pass per picture. The loop ends through a break on failure, after a reference load, at
    // the end of a library, or when the read reports no further picture.
    for (int picture = 0;; ++picture) {
        props->name = const_cast<char *>(name.c_str());
        if (NI_CreateSheet(w, static_cast<NiView *>(view), props, &sheet) != 0) {
            status = 1005;
            break;
        }
        // The reader is opened only on the first sheet; the profile found in the file's
        // description sets the text options for every later read.
        if (first_sheet && path) {
            char *description = nullptr;
            if (NI_OpenCgmForSheet(path, sheet, &options, nullptr, nullptr, &description,
                                   &wide) != 0) {
                NI_DeleteObject(sheet);
                sheet = nullptr;
                status = 1004;
                break;
            }
            reader_open = true;
            options.profile = NI_RecognizeProfile(description);
            if (NcProfileSettings *ps = NC_FindProfileSettings(description, 0)) {
                options.expansion_factor = ps->textExpansion;
                options.spacing_factor = ps->textSpacing;
                options.height_factor = ps->textHeight;
                options.box_height_factor = ps->restrictedHeight;
                options.box_width_factor = ps->restrictedWidth;
                options.text_fit = ps->textType;
            }
            int profile_status = 0;
            // In the authoring host, a file that does not fit the open profile stops the load:
            // 12029 when the file matches no profile file, 12028 when it matches a different one.
            // Other hosts take the profile from the file's description.
            if (NC_GetHostKind() == NC_HOST_AUTHOR) {
                const char *match = description ? NC_MatchProfileFile(description) : nullptr;
                if (profileText && match)
                    *profileText = strdup(match);
                if (const char *open_name = NC_GetProfileName()) {
                    const char *open_file = NC_FindProfileFile(open_name);
                    if (!match)
                        profile_status = 12029;
                    else if (!open_file || strcmp(open_file, match) != 0)
                        profile_status = 12028;
                }
            } else if (description) {
                NC_SetProfileByText(description);
            }
            free(description);
            if (profile_status) {
                NI_DeleteObject(sheet);
                sheet = nullptr;
                status = profile_status;
                break;
            }
        }
        first_sheet = false;
        // baseRef is set as the sheet's loading property only while its picture is read, and is
        // cleared again afterwards.
        if (asked_type != NC_SHEET_REFERENCE && baseRef) {
            NiSheetProps ref = {};
            ref.loading = const_cast<char *>(baseRef);
            NI_PutSheetProperties(sheet, &ref, NI_SHEET_LOADING);
        }
        // For a reference into a library, the pictures before the named one are skipped once; skip
        // then stays 0.
        for (; skip > 0; --skip) {
            int32_t k = 0;
            char skipped[NAME_SIZE];
            NI_SkipPictureInFile(nullptr, nullptr, &k, skipped, sizeof skipped);
        }
        int32_t next_kind = NC_SHEET_NONE;
        char next_name[NAME_SIZE] = "";
        if (path) {
            // A failed read deletes only this sheet; sheets read earlier stay, and reader_open is
            // cleared.
            if (NI_ReadPicture(path, sheet, &options, nullptr, nullptr, &next_kind, next_name,
                               sizeof next_name) != 0) {
                NI_DeleteObject(sheet);
                sheet = nullptr;
                status = 1004;
                reader_open = false;
                break;
            }
            NI_SetSheetModified(sheet, 0);
            if (sheet->state & NI_STATE_REORDER) {
                if (!NC_GatherUngroupedObjects(sheet)) {
                    NI_DeleteObject(sheet);
                    sheet = nullptr;
                    status = 1004;
                    break;
                }
            }
        }
        ++loaded;
        NC_AttachSheetRecord(sheet);
        NcSheetRecord *sr = NC_GetSheetRecord(sheet);
        if (sr && asked_type != NC_SHEET_REFERENCE) {
            sr->depth = depth;
            NC_OrderSheetByDepth(sheet);
        }
        if (sr)
            sr->wide32Bit = wide;
        if (out_sheet)
            *out_sheet = sheet;
        int now = 0;
        NI_GetSheetCount(w, &now);
        // The background is taken only when this is the window's only sheet and no earlier step
        // has already set full_redraw.
        if (now == 1 && asked_type != NC_SHEET_REFERENCE && full_redraw == 0)
            full_redraw = take_background(w, record, sheet, fit);
        take_page(window, record, asked_type != NC_SHEET_REFERENCE);
        NiSheet *profile = nullptr;
        if (NI_GetDefaultProfileSheet(&profile) == 0 && profile)
            NI_SetSheetDefaultProfile(sheet, profile);
        if (asked_type != NC_SHEET_REFERENCE && baseRef) {
            NiSheetProps ref = {};
            NI_PutSheetProperties(sheet, &ref, NI_SHEET_LOADING);
        }
        if (asked_type == NC_SHEET_REFERENCE || !path ||
            (library && picture + 1 >= library_count) || next_kind == NC_SHEET_NONE) {
            // With no next picture reader_open is cleared, so the close below is skipped.
            if (next_kind == NC_SHEET_NONE)
                reader_open = false;
            break;
        }
        // A second picture makes the final update a full redraw instead of a redisplay of single
        // sheets.
        full_redraw = 1;
        bool suffix = false;
        name = picture_name(next_name, &suffix);
        // Unnamed later pictures also take the file's base name, made unique, so plan.cgm is
        // followed by plan.cgm1.
        if (name == "Picture" || name.empty())
            name = base_name(path);
        unique_name(window, &name);
        props->type = sheet_type_for(next_kind, asked_type);
    }

    // Only fit 1 updates the display here. A first open into an empty window zooms to the named
    // view or fits the window; otherwise the window is invalidated or the new sheets are
    // redisplayed.
    if (fit == 1) {
        NC_WsWindowChanged(window, 0);
        int now = 0;
        NI_GetSheetCount(w, &now);
        if (path && sheets_before == 0) {
            if (full_redraw == 1)
                DID_EraseBackground(record->device);
            if (!NC_ZoomToView(window, viewName) && !NC_IsNoWindow())
                NC_ZoomToFit(window, 0);
        } else if (full_redraw == 1) {
            NC_InvalidateWindow(window, 1, nullptr, nullptr, 0);
        } else if (sheet) {
            NC_RedisplaySheetsFrom(window, sheet);
        }
    }
    if (reader_open && NGK_IsImportOpen())
        NI_CloseCgmImport();
    // Runs only when a picture loaded, so the warning concerns a drawing that is shown.
    if (path && loaded > 0)
        passed_over = report_passed_over(path);
    // Pushed after the warning, but placed at the front of the stack by push_first.
    if (status == 1004 && path)
        report_read_failure(path, loaded, name);
    props->name = caller_name;
    props->type = asked_type;
    NcLastError = status;
    return status == 0;
}

// Returns 1 on success and also when the window refuses the open. Returns 0 when a non-new sheet
// has no path, the file cannot be stat'ed, the dialog is requested, or the load fails without
// leaving a sheet.
int NC_OpenCgm(NI_Handle window, const char *path, const char *sheetName, const char *viewName,
               uint32_t *kind, int useDialog, int newSheet, int fit, int redlineMode,
               int readOnly, float x, float y, float scale, float depth, const char *baseRef,
               NI_Handle *out_sheet)
{
    if (out_sheet)
        *out_sheet = nullptr;
    NC_ClearMessages();
    passed_over = false;
    if (!path && !newSheet)
        return 0;
    uint32_t local_kind = NC_SHEET_OVERLAY;
    if (!kind)
        kind = &local_kind;
    // Any kind other than reference is made an overlay before the load.
    if (*kind != NC_SHEET_REFERENCE)
        *kind = NC_SHEET_OVERLAY;
    NcWindowRecord *record = NC_GetWindowData(window);
    // The main window always accepts the load. Other windows are checked, and a refusal returns 1
    // without a message.
    if (window != NC_GetMainWindow()) {
        int allowed = 0;
        if (!NC_MayOpenIntoWindow(window, &allowed))
            return 0;
        if (!allowed)
            return 1;
    }
    std::string name = sheetName ? sheetName : "";
    {
        std::vector<char> trimmed(name.begin(), name.end());
        trimmed.push_back(0);
        NC_TrimBlanks(trimmed.data());
        name = trimmed.data();
    }
    std::string failure = "Can't create new sheet.", title = "Create New Sheet";
    if (useDialog == 1 && !newSheet) {
        // The open dialog belongs to the window system; without it there is nothing to open.
        return 0;
    }
    if (path) {
        failure = "Can't open CGM file '" + std::string(path) + "'";
        title = "Open CGM";
    }
    time_t when = time(nullptr);
    if (path) {
        struct stat st;
        if (stat(path, &st) != 0)
            return 0;
        // The file's modification time goes into props.spare; a new sheet without a file uses the
        // current time.
        when = st.st_mtime;
    }
    // The sequence is renewed in every mode, so a new redline sheet never takes a used name.
    int redlineCount = 0;
    char **redlinePaths = nullptr;
    // The unique_ptr frees the redline paths on every return.
    std::unique_ptr<char *, void (*)(char **)> redlineOwner(nullptr, NC_FreeRedlinePaths);
    if (record && (record->windowKind == 3 || record->windowKind == 6) && path) {
        NC_FindRedlineFiles(window, path, &redlineCount, &redlinePaths);
        redlineOwner.reset(redlinePaths);
        // Existing redline files turn fitting off unless redlineMode is 2.
        if (redlineCount > 0 && redlineMode != 2)
            fit = 0;
    }
    // For window kind 4 without a core window, profile kinds 1 and 3 also turn fitting off unless
    // the open is read-only.
    if (record && fit == 1 && !readOnly && record->windowKind == 4 && !record->coreWindow &&
        (NC_GetProfileKind() == 3 || NC_GetProfileKind() == 1))
        fit = 0;

    NiSheetProps props = {};
    props.type = *kind;
    props.name = const_cast<char *>(name.c_str());
    props.file = const_cast<char *>(path);
    props.color = const_cast<char *>("native");
    props.visible = 1;
    props.x_offset = x;
    props.y_offset = y;
    // A scale of 0 or less becomes 1.
    props.scale = scale > 0 ? scale : 1.0f;
    char *creator = nullptr, *date = nullptr;
    if (newSheet) {
        creator = NC_GetUserName();
        date = NC_DateShort();
        props.creator = creator;
        props.date = date;
    }
    props.writable = readOnly ? 0 : 1;
    props.spare = double(when);

    if (window != NC_GetMainWindow())
        NC_BusyCursor(window);
    NI_Handle sheet = nullptr;
    char *profile = nullptr;
    int ok = NC_LoadPicturesIntoSheets(window, nullptr, &props, viewName, fit, &sheet, &profile,
                                       depth, baseRef);
    // Without fit the loader does not report the window change, so it is reported here.
    if (!fit)
        NC_WsWindowChanged(window, 0);
    if (window != NC_GetMainWindow())
        NC_NormalCursor(window);
    std::string profile_line;
    if (profile) {
        char line[80];
        // The profile text is cut to 50 characters so the line fits its 80-byte buffer.
        snprintf(line, sizeof line, "Profile ID of CGM: %-.50s", profile);
        profile_line = line;
    }
    free(profile);
    int result = 1;
    if (!ok) {
        int status = NcLastError;
        // The general failure text is pushed only when the loader left no message, so a specific
        // reason is not buried under it.
        bool empty = NC_MessageCount() < 1;
        switch (status) {
        case 1004:
            if (empty)
                push(failure);
            // Pictures read before the one that failed stay open.
            result = sheet ? 1 : 0;
            break;
        case 12029:
            if (empty) {
                push(failure);
                push("The CGM file is not based on a profile and a profile is open");
            }
            result = 0;
            break;
        case 12028:
            if (empty) {
                push(failure);
                push("The CGM file is based on a profile that is different than the profile "
                     "that is open");
                if (!profile_line.empty())
                    push(profile_line);
            }
            result = 0;
            break;
        case 1007:
            push("Unable to resolve one or more symbol definition:");
            // The unresolved names are freed here after being listed; status 1007 keeps result 1.
            for (char *n : nc_unresolved.names) {
                push(n);
                free(n);
            }
            nc_unresolved.names.clear();
            break;
        default:
            break;
        }
        show_messages(window, title.c_str());
    } else if (!profile_line.empty() && !NC_IsProfileOpen()) {
        push("The CGM file is based on a profile that is not open");
        push(profile_line);
        show_messages(window, title.c_str());
    } else if (passed_over) {
        show_messages(window, title.c_str());
    }
    if (result == 1) {
        // A new sheet made from a file is detached from that file, and the change is announced.
        if (newSheet && path && sheet) {
            NC_ClearSheetFile(sheet);
            NC_NotifyObjectChange(sheet, 0x20000);
        }
        if (!(newSheet && !path) && record) {
            record->openCount++;
            snprintf(record->documentPath, sizeof record->documentPath, "%s", path ? path : "");
        }
        // An unnamed new sheet without a file, or from a path containing .tmp, is marked as
        // waiting to be saved.
        if (newSheet && sheet && name.empty()) {
            std::string lower = path ? path : "";
            for (char &c : lower)
                c = char(tolower((unsigned char)c));
            if (!path || lower.find(".tmp") != std::string::npos)
                static_cast<NiSheet *>(sheet)->state |= NI_STATE_SAVE_PENDING;
        }
        if (record && (record->windowKind == 3 || record->windowKind == 6) && path)
            NC_OpenForRedlining(window, path, redlineMode, redlineCount, redlinePaths, fit, 1);
    }
    if (out_sheet)
        *out_sheet = sheet;
    free(creator);
    free(date);
    // The stack is cleared so that no message from this open reaches the next one.
    NC_ClearMessages();
    return result;
}
