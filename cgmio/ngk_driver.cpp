// The import driver: opens a metafile with the reader, registers the import's
// element callbacks and reads the file picture by picture into sheets.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvt.h"
#include "nc_status.h"
#include "ngk_import.h"
#include "ngk_struct.h"
#include "ni_int.h"
#include "ni_msgstack.h"
#include "ql_props.h"

namespace {

// The import state is a single file-scope object, so only one import can be open at a time. A file
// value of -1 means no reader is open, and every entry point tests for file >= 0.
NgkImportState state = [] {
    NgkImportState s{};
    s.file = -1;
    return s;
}();
// Starts as the identity matrix. NGK_NormalizeVdcExtent negates a and/or d so that flipped VDC
// extents come out ascending, and NGK_GetImportMatrix hands that sign choice to callers.
DidMatrix matrix{1, 0, 0, 1, 0, 0};
// Set when the first scan reaches end of file before any BEGIN PICTURE. The next NI_ImportPicture
// for the same sheet then returns 0 once, even though the reader is already released.
bool ended_without_picture = false;
// Empty stack: no slots, capacity 0 and top -1, so NGK_StructureCount reports 0.
NgkStructureStack stack{nullptr, 0, -1};
// One marker per sub_kind 1..9, stored at index sub_kind-1. Markers are pushed by address, so a
// later push of the same sub_kind overwrites the value seen by an earlier entry.
NgkStructureMarker markers[9];

NiSheet *state_sheet()
{
    // Callbacks use this to ignore elements unless the current target is a real sheet that already
    // has an import record.
    NiSheet *s = state.sheet;
    return s && s->kind == NI_KIND_SHEET && s->import_record ? s : nullptr;
}

void reset_matrix()
{
    matrix = DidMatrix{1, 0, 0, 1, 0, 0};
}

void release_everything()
{
    // The reader handle is not closed here; only RTI_Term runs, and only if a file was open. The
    // description string is kept, so NI_ReadCgmFile can still hand it out after an end-of-file
    // release.
    NGK_ReleaseStructures();
    NGK_FreeStructureStack();
    NGK_FreeTranslucentHatches();
    NGK_FreeColorCache();
    NGK_FreePatternIndexes();
    NGK_FreeKeptLists(0);
    NgkImportRecord *d = NGK_DefaultsRecord();
    NGK_FreeImportRecord(d, 1, 0);
    state.defaults_target = nullptr;
    if (state.sheet)
        state.sheet->import_state = nullptr;
    if (state.file >= 0)
        RTI_Term();
    state.file = -1;
}

void start_picture(NiSheet *s)
{
    if (!s || !s->import_record)
        return;
    // Each picture starts from the metafile defaults: the sheet's record is emptied, the defaults
    // record is copied in, and the colour cache is rebuilt for the new contents.
    NGK_FreeImportRecord(s->import_record, 0, 0);
    NGK_CopyImportRecord(s, s->import_record, NGK_DefaultsRecord(), 0);
    NGK_ResetColorCache(s, s->import_record);
}

// ---- picture structure callbacks ----

int on_accept(CgmElementRecord *, int32_t)
{
    // Returning 1 lets the reader continue with the next element.
    return 1;
}

int on_accept_list(CgmElementRecord *, const CgmElementListArgs *)
{
    return 1;
}

int on_description(CgmElementRecord *, const CgmString *s)
{
    if (!s)
        return 1;
    char *text = nullptr;
    // A failed conversion returns 0 to the reader and leaves the earlier description in place.
    if (CVT_CgmStringToText(&text, s) != CVT_OK)
        return 0;
    // A later description element replaces an earlier one.
    free(state.description);
    state.description = text;
    return 1;
}

int on_begin_defaults(CgmElementRecord *)
{
    if (state_sheet()) {
        // While a defaults block is open, NGK_Target returns the defaults record, so attribute
        // elements update the defaults instead of the sheet's own record.
        state.defaults_target = NGK_DefaultsRecord();
        NGK_ResetColorCache(state.sheet, state.defaults_target);
    }
    return 1;
}

int on_end_defaults(CgmElementRecord *)
{
    if (state_sheet()) {
        state.defaults_target = nullptr;
        NGK_ResetColorCache(state.sheet, state.sheet->import_record);
    }
    return 1;
}

int on_begin_picture(CgmElementRecord *, const CgmString *)
{
    // Inside a defaults block the sheet's record is not reset.
    if (state_sheet() && !state.defaults_target)
        start_picture(state.sheet);
    return 1;
}

int on_begin_picture_stop(CgmElementRecord *, const CgmString *name)
{
    // Every path returns -2, which stops the parse at each BEGIN PICTURE. As a result, each parse
    // call reads at most up to the start of the next picture.
    if (!state_sheet())
        return -2;
    // During the initial scan, the first picture is prepared from defaults here, and the parse
    // stops before its body.
    if (state.scan) {
        if (!state.defaults_target)
            start_picture(state.sheet);
        return -2;
    }
    // Otherwise this BEGIN PICTURE belongs to the following picture, and its name is parsed into
    // the caller's kind and name buffers.
    if (state.out_kind && state.out_name && name) {
        char *text = nullptr;
        if (CVT_CgmStringToText(&text, name) == CVT_OK) {
            NGK_ParsePictureName(text, state.out_kind, state.out_name, state.out_name_size);
            free(text);
        }
    }
    return -2;
}

int on_begin_picture_body(CgmElementRecord *)
{
    if (NiSheet *s = state_sheet())
        NGK_BeginPictureBody(s->import_record);
    return 1;
}

int on_end_picture(CgmElementRecord *)
{
    if (state_sheet())
        NGK_EndPictureStructures();
    return 1;
}

int on_vdc_integer_prec(CgmElementRecord *, int32_t a, int32_t b)
{
    // Binary encoding compares the first argument with 16; otherwise the second is compared with
    // 65535. For example, binary precision 32 gives extended_vdc = 1.
    if (state.binary)
        state.extended_vdc = a > 16 ? 1 : 0;
    else
        state.extended_vdc = b > 65535 ? 1 : 0;
    return 1;
}

int on_vdc_real_prec(CgmElementRecord *, double, double, int32_t)
{
    // Any real VDC precision element marks the VDC as extended.
    state.extended_vdc = 1;
    return 1;
}

int parse(uint32_t *code)
{
    // parse() returns 0 when the reader reaches end of file, 2 when a callback stopped it, and 1
    // for any other error. The reader's error code is passed back in *code.
    int rc = RTI_ParseCgmFile(state.file, 0, 0);
    *code = (uint32_t)NcLastError;
    if (rc == 0)
        return 0;   // ran to the end
    if (NcLastError == RTI_E_STOPPED)
        return 2;   // stopped by a callback: a next picture exists
    return 1;
}

} // namespace

NgkImportState *NGK_GetImportState()
{
    return &state;
}

int NGK_IsImportOpen()
{
    return state.file >= 0;
}

NgkImportRecord *NGK_Target()
{
    // The defaults record takes priority over the sheet's record while a defaults block is being
    // read.
    if (state.defaults_target)
        return state.defaults_target;
    return state.sheet ? state.sheet->import_record : nullptr;
}

int NGK_InDefaults()
{
    return state.defaults_target != nullptr;
}

NgkImportOptions NGK_DefaultImportOptions()
{
    NgkImportOptions o{};
    // Factors of 1.0 leave sizes unscaled.
    o.expansion_factor = o.spacing_factor = o.height_factor = 1.0f;
    o.box_height_factor = o.box_width_factor = 1.0f;
    o.text_fit = 1;
    o.pass_on = 1;
    o.profile = 4;
    return o;
}

// ---- Structure stack ---------------------------------------------------------------------------

int NGK_InitStructureStack()
{
    // Any previous stack is freed first. The markers are reset to kind 0 and value 0, which is the
    // kind NGK_MarkerString checks for.
    NGK_FreeStructureStack();
    stack.slots = (void **)calloc(32, sizeof(void *));
    if (!stack.slots)
        return 1;
    stack.capacity = 32;
    stack.top = -1;
    for (uint32_t i = 0; i < 9; i++)
        markers[i] = {0, i + 1, 0};
    return 0;
}

void *NGK_PushStructure(void *p)
{
    // When the stack is full it grows by 32 slots, for example from top 31 and capacity 32 to
    // capacity 64. On realloc failure the old slots stay valid and nullptr is returned.
    if (!stack.slots || stack.top + 1 >= stack.capacity) {
        int32_t cap = stack.capacity + 32;
        void **n = (void **)realloc(stack.slots, (size_t)cap * sizeof(void *));
        if (!n)
            return nullptr;
        stack.slots = n;
        stack.capacity = cap;
    }
    // The pushed pointer itself is returned, so pushing nullptr looks the same as a failed push to
    // callers.
    stack.slots[++stack.top] = p;
    return p;
}

void *NGK_TopStructure()
{
    return stack.slots && stack.top >= 0 ? stack.slots[stack.top] : nullptr;
}

void *NGK_PopStructure()
{
    return stack.slots && stack.top >= 0 ? stack.slots[stack.top--] : nullptr;
}

int32_t NGK_StructureCount()
{
    return stack.slots ? stack.top + 1 : 0;
}

void NGK_FreeStructureStack()
{
    free(stack.slots);
    stack = {nullptr, 0, -1};
}

int NGK_PushMarker(uint32_t sub_kind, uintptr_t value)
{
    // Only sub_kinds 2..9 can be pushed here. Sub_kind 9 always stores value 0.
    if (sub_kind < 2 || sub_kind > 9)
        return 0;
    NgkStructureMarker *m = &markers[sub_kind - 1];
    m->value = sub_kind == 9 ? 0 : value;
    return NGK_PushStructure(m) ? 1 : 0;
}

int NGK_MarkerString(uint32_t sub_kind, char *out, size_t size)
{
    // Only the top entry is examined; the marker must be on top and match sub_kind. Its value is
    // read as a C string, a null value gives "", and snprintf truncates to size-1 characters.
    auto *m = (NgkStructureMarker *)NGK_TopStructure();
    if (!m || m->kind != 0 || m->sub_kind != sub_kind || !out || !size)
        return 0;
    const char *s = (const char *)m->value;
    snprintf(out, size, "%s", s ? s : "");
    return 1;
}

// ---- Matrix ------------------------------------------------------------------------------------

int NGK_GetImportMatrix(DidMatrix *out)
{
    // Always returns 0, whether or not out is given.
    if (out)
        *out = matrix;
    return 0;
}

void NGK_NormalizeVdcExtent(int vdc_type, const CgmPoint e[2], float out[4])
{
    // vdc_type 1 reads the real coordinate fields; any other value reads the integer fields.
    double x1 = vdc_type == 1 ? e[0].x.r : e[0].x.i, y1 = vdc_type == 1 ? e[0].y.r : e[0].y.i;
    double x2 = vdc_type == 1 ? e[1].x.r : e[1].x.i, y2 = vdc_type == 1 ? e[1].y.r : e[1].y.i;
    reset_matrix();
    // Axes are flipped so each output pair ascends. For example, (0,100)-(200,0) sets d=-1 and
    // gives out 0,-100,200,0. If an axis has equal coordinates, or both axes already ascend,
    // nothing is flipped.
    if (x1 < x2 && y1 > y2)
        matrix.d = -1;
    else if (x1 > x2 && y1 > y2)
        matrix.a = matrix.d = -1;
    else if (x1 > x2 && y1 < y2)
        matrix.a = -1;
    out[0] = (float)(matrix.a * x1);
    out[1] = (float)(matrix.d * y1);
    out[2] = (float)(matrix.a * x2);
    out[3] = (float)(matrix.d * y2);
}

// ---- Callbacks ---------------------------------------------------------------------------------

int NI_SetImportCallbacks(int f, int on)
{
    struct Row {
        uint32_t           element;
        CgmElementCallback cb;
    };
    // Element codes paired with the handlers installed for them; on_begin_picture is replaced by
    // set_stop_callback after each full registration in this file.
    const Row rows[] = {
        {CGM_MFVERSION, RTI_Callback(on_accept)},
        {CGM_MFELEMLIST, RTI_Callback(on_accept_list)},
        {CGM_MFDESC, RTI_Callback(on_description)},
        {CGM_BEGMFDEFAULTS, RTI_Callback(on_begin_defaults)},
        {CGM_ENDMFDEFAULTS, RTI_Callback(on_end_defaults)},
        {CGM_BEGPIC, RTI_Callback(on_begin_picture)},
        {CGM_BEGPICBODY, RTI_Callback(on_begin_picture_body)},
        {CGM_ENDPIC, RTI_Callback(on_end_picture)},
        {CGM_VDCINTEGERPREC, RTI_Callback(on_vdc_integer_prec)},
        {CGM_VDCREALPREC, RTI_Callback(on_vdc_real_prec)},
    };
    int rc = 0;
    for (const Row &r : rows)
        rc |= RTI_SetElementCallback(f, (int)r.element, on ? r.cb : nullptr);
    rc |= NGK_RegisterStructureCallbacks(f, on);
    rc |= NGK_RegisterAttributeCallbacks(f, on);
    rc |= NGK_RegisterPrimitiveCallbacks(f, on);
    return rc ? 1 : 0;
}

static void set_stop_callback()
{
    // This must follow NI_SetImportCallbacks, because that call reinstalls on_begin_picture for
    // BEGIN PICTURE.
    RTI_SetElementCallback(state.file, CGM_BEGPIC, RTI_Callback(on_begin_picture_stop));
}

// ---- Opening and reading ------------------------------------------------------------------------

int NI_ReadCgmFile(const char *path, NiSheet *sheet, const NgkImportOptions *options,
                   int (*poll)(), NgkStructureCallback structure_cb, char **description,
                   int32_t *extended_vdc)
{
    if (extended_vdc)
        *extended_vdc = 0;
    ended_without_picture = false;
    // An import that is still open is closed before the state is wiped.
    if (state.file >= 0)
        NI_CloseCgmImport();
    free(state.description);
    state = NgkImportState{};
    NGK_FreeKeptLists(1);
    // Value-initialising the state sets file to 0, which would count as an open file, so it is set
    // back to -1.
    state.file = -1;
    if (!sheet || sheet->kind != NI_KIND_SHEET || !path)
        return 1;
    state.sheet = sheet;
    state.poll = poll;
    state.refs = ni_ctx ? ni_ctx->refpool : nullptr;
    state.pool = ni_ctx ? ni_ctx->objpool : nullptr;
    state.structure_cb = structure_cb;
    state.options = options ? *options : NGK_DefaultImportOptions();
    state.counting = 1;
    state.display_mode = 1;
    NGK_FreeTranslucentHatches();
    // The sheet's old record is discarded, the defaults are reset, and a fresh record is created
    // before reading starts.
    NGK_FreeImportRecord(sheet->import_record, 1, 1);
    sheet->import_record = nullptr;
    NGK_ResetDefaultsRecord(sheet);
    if (NI_EnsureImportRecord(sheet) != 0 || !sheet->import_record) {
        release_everything();
        return 1;
    }
    uint32_t encoding = 0, header = 0;
    if (RTI_Init(nullptr, nullptr) != 0 || RTI_SetOption(0) != 0) {
        RTI_Term();
        release_everything();
        return 1;
    }
    int f = RTI_OpenCgmFile(path, &encoding, &header);
    // Only encodings 2 and 3 are accepted, and 2 is treated as binary. The error code is saved
    // across RTI_Term so the caller sees the open failure.
    if (f < 0 || (encoding != 2 && encoding != 3)) {
        int code = NcLastError;
        RTI_Term();
        NcLastError = code;
        release_everything();
        return 1;
    }
    state.file = f;
    state.binary = encoding == 2 ? 1 : 0;
    NGK_ResetStructureReader();
    sheet->import_state = &state;
    // The sheet is placed on the stack first. NI_ImportPicture pops it back off before reading the
    // picture.
    if (NGK_InitStructureStack() != 0 || !NGK_PushStructure(sheet)) {
        release_everything();
        return 1;
    }
    NI_SetImportCallbacks(f, 1);
    reset_matrix();
    // scan=1 makes the stop callback prepare the first picture and halt before its body.
    state.scan = 1;
    set_stop_callback();
    NGK_ResetColorCache(sheet, sheet->import_record);
    uint32_t code;
    int r = parse(&code);
    if (r == 1) {
        release_everything();
        NcLastError = (int)code;
        return 1;
    }
    if (r == 0) {
        // a metafile without pictures: nothing more to read
        release_everything();
        ended_without_picture = true;
        NcLastError = (int)code;
        state.scan = 0;
    }
    // Ownership of the description passes to the caller. Clearing the state's pointer keeps a
    // later free from releasing it twice.
    if (description) {
        *description = state.description;
        state.description = nullptr;
    }
    if (extended_vdc)
        *extended_vdc = state.extended_vdc;
    return 0;
}

static void finish_sheet(NiSheet *s)
{
    if (!s || !s->import_record)
        return;
    // The sheet's attribute defaults are rebuilt from its import record into temporaries. The old
    // defaults are freed and the new ones assigned, so the sheet owns them.
    QlLineProps line{};
    QlFillProps fill{};
    QlMarkerProps marker{};
    QlTextProps text{};
    NGK_BuildLineProps(s, &line, 2);
    NGK_BuildFillProps(s, &fill);
    NGK_BuildMarkerProps(s, &marker);
    NGK_BuildTextProps(s, &text);
    QL_FreeLineProps(&s->line_defaults, QL_LINE_ALL, 0);
    s->line_defaults = line;
    QL_FreeFillProps(&s->fill_defaults, QL_FILL_ALL, 0);
    s->fill_defaults = fill;
    QL_FreeMarkerProps(&s->marker_defaults, QL_MARKER_ALL, 0);
    s->marker_defaults = marker;
    QlTextBody none{};
    char16_t empty[1] = {0};
    none.text = empty;
    // Text defaults are measured against an empty body, using the record's text_fit setting.
    CVT_MeasureImportedText(&text, &none, 0, 0, 0, s->import_record->text_fit);
    QL_FreeTextProps(&s->text_defaults, QL_TEXT_ALL, 0);
    s->text_defaults = text;
    NI_RefreshMarkerExtents(s, state.first_marker);
}

int NI_ImportPicture(NiSheet *sheet, const NgkImportOptions *options, int (*poll)(),
                     NgkStructureCallback structure_cb, int32_t *kind, char *name,
                     size_t name_size)
{
    // This is the one-shot success that follows a scan which found no picture.
    if (state.file < 0 && ended_without_picture && sheet == state.sheet) {
        ended_without_picture = false;
        return 0;
    }
    if (state.file < 0 || !sheet || sheet->kind != NI_KIND_SHEET)
        return 1;
    // first is true only for the first import after NI_ReadCgmFile, whose scan already prepared
    // the picture from defaults.
    int first = state.scan;
    state.scan = 0;
    state.out_kind = kind;
    state.out_name = name;
    state.out_name_size = name_size;
    state.poll = poll;
    NiSheet *previous_state_sheet = state.sheet;
    state.sheet = sheet;
    // A different previous sheet is detached so that it no longer points at the shared state.
    if (previous_state_sheet && previous_state_sheet != sheet)
        previous_state_sheet->import_state = nullptr;
    sheet->import_state = &state;
    state.structure_cb = structure_cb;
    if (options)
        state.options = *options;
    state.last_object = nullptr;
    state.group = nullptr;
    state.first_marker = nullptr;
    NGK_FreeTranslucentHatches();
    if (!sheet->import_record && NI_EnsureImportRecord(sheet) != 0) {
        release_everything();
        return 1;
    }
    reset_matrix();
    NGK_EndPictureStructures();   // a picture without END PICTURE leaves none open
    // The popped entry is the sheet pushed by the previous open or import. When it differs from
    // this sheet, colours are remapped from it.
    void *popped = NGK_PopStructure();
    if (first) {
        NGK_ApplyImportOptions(sheet, &state.options);
    } else {
        start_picture(sheet);
        if (popped && ni_kind(popped) == NI_KIND_SHEET)
            NGK_RemapRecordColors((NiSheet *)popped, sheet);
    }
    if (!NGK_CopyKeptLists(sheet)) {
        release_everything();
        return 1;
    }
    NGK_ResetColorCache(sheet, sheet->import_record);
    NGK_TakeNewHotspotFlag(&state, 1);
    uint32_t vdc_type = 0;
    // VDC type 1 is recorded as 1; any other reported type is recorded as 0.
    if (RTI_GetVdcInfo(state.file, &vdc_type) == 0)
        sheet->import_record->header.vdc_type = vdc_type == 1 ? 1 : 0;
    // This sheet is pushed so the next import can pop it and remap colours from it.
    if (!NGK_PushStructure(sheet)) {
        release_everything();
        return 1;
    }
    uint32_t code;
    int r = parse(&code);
    if (r == 1) {
        release_everything();
        NcLastError = (int)code;
        return 1;
    }
    // The sheet is finished both when the parse stops at the next picture and at end of file.
    // After end of file the reader is released, so the next import returns 1.
    finish_sheet(sheet);
    if (r == 0) {
        release_everything();
        NcLastError = (int)code;
    }
    return 0;
}

int NI_SkipPicture(int (*poll)(), NgkStructureCallback structure_cb, int32_t *kind, char *name,
                   size_t name_size)
{
    if (state.file < 0)
        return 1;
    state.out_kind = kind;
    state.out_name = name;
    state.out_name_size = name_size;
    state.poll = poll;
    state.structure_cb = structure_cb;
    state.scan = 0;
    // With the import callbacks removed, only the stop callback stays active. Elements are then
    // read without effect until the next BEGIN PICTURE reports its name.
    NI_SetImportCallbacks(state.file, 0);
    set_stop_callback();
    uint32_t code;
    int r = parse(&code);
    if (r == 1) {
        release_everything();
        NcLastError = (int)code;
        return 1;
    }
    if (r == 0) {
        release_everything();
        return 0;
    }
    // The handlers are restored only when another picture follows; at end of file everything is
    // already released.
    NI_SetImportCallbacks(state.file, 1);
    set_stop_callback();
    return 0;
}

int NI_CloseCgmImport()
{
    // With no file open this still frees the kept lists, but it returns 1.
    if (state.file < 0) {
        NGK_FreeKeptLists(1);
        return 1;
    }
    RTI_CloseCgmFile(state.file);
    release_everything();
    NGK_FreeKeptLists(1);
    free(state.description);
    state.description = nullptr;
    return 0;
}

int NI_RefreshMarkerExtents(NiSheet *s, NiObject *first)
{
    // Nothing is done unless the first object is a polymarker.
    if (!s || !first || first->kind != NI_KIND_POLYMARKER)
        return 0;
    // The reference size is the larger extent dimension. For example, an extent of 0..200 by 0..50
    // gives 200.
    float ref = std::fmax(std::fabs(s->extent.xmax - s->extent.xmin),
                          std::fabs(s->extent.ymax - s->extent.ymin));
    for (NiObject *o = first; o; o = o->next) {
        if (o->kind == NI_KIND_POLYMARKER) {
            ni_compute_object_box(o, ref);
            NI_UpdateExtent(o);
        } else if (o->kind == NI_KIND_HOTSPOT) {
            // Polymarkers are searched one level deep inside hotspots; nested hotspots are not
            // descended.
            for (NiObject *m = ((NiHotspot *)o)->members.first; m; m = m->next)
                if (m->kind == NI_KIND_POLYMARKER) {
                    ni_compute_object_box(m, ref);
                    NI_UpdateExtent(m);
                }
        }
    }
    return 0;
}
