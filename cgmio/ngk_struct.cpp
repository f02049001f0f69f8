// Application structures: the dispatch by structure type with its nesting
// rules and callback switches, group structures with their attributes and
// extension values, "NGP" extension structures, user data and layers.
// A damaged structure is passed over with a message; only a failed
// allocation ends the import.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cvt.h"
#include "ngk_props.h"
#include "ngk_struct.h"
#include "ni_group.h"
#include "ni_int.h"
#include "ni_msgstack.h"
#include "ql_extension.h"

namespace {

// Entries of the structure stack beyond which nested structures are refused.
constexpr int32_t MAX_STACK = 256;

// Markers are never freed by free_entry, so this one static object can sit on the stack several
// times. It is pushed for extension structures found outside a group.
NgkStructureMarker ignored_marker{0, 1, 0};
int32_t            refused;           // open structures refused for their nesting
// Limits the nesting message to one per reset of the structure reader.
bool               told_refused;

NgkImportState *state()
{
    return NGK_GetImportState();
}

int set_callback(uint32_t element, CgmElementCallback cb)
{
    NgkImportState *st = state();
    // Returns 1 also when no file is open, and 0 only when the reader refuses the callback.
    if (st->file < 0)
        return 1;
    return RTI_SetElementCallback(st->file, (int)element, cb) == 0 ? 1 : 0;
}

bool is_marker(const void *top, uint32_t sub_kind)
{
    return top && ni_kind(top) == 0 && ((const NgkStructureMarker *)top)->sub_kind == sub_kind;
}

// Entries whose structures are handled at any nesting depth.
bool is_inner(const void *top)
{
    if (!top)
        return false;
    switch (ni_kind(top)) {
    case NI_KIND_CALLOUT:
    case NI_KIND_TEXT:
    case NI_KIND_POLYGON:
        return true;
    case 0:
        // Going by NGK_EndStructure, sub-kinds 5 and 6 are the indirect string structures and 9 is
        // the decoration.
        return is_marker(top, 5) || is_marker(top, 6) || is_marker(top, 9);
    default:
        return false;
    }
}

bool is_inner_type(const char *type)
{
    // These types are begun even inside skipped or deeper structures, and the list must match the
    // stack entries that is_inner recognises.
    static const char *const inner[] = {"Callout",         "Decoration",
                                        "TextBlock",       "QL_TextBlock",
                                        "Polygon",         "QL_SymbolStringIndirect",
                                        "QL_TextStringIndirect"};
    for (const char *t : inner)
        if (strcmp(type, t) == 0)
            return true;
    return false;
}

bool listed(const NiGroup *g)
{
    // A group counts as listed when it has a neighbour or is the list's head. An unlisted group
    // belongs to its stack entry and must be freed by whoever drops that entry.
    return g->next || g->prev || (g->sheet && g->sheet->groups.first == g);
}

// An END that closes a structure refused for its nesting.
bool refused_end()
{
    // Each refused BEGIN added one to refused and, while counting, one to depth. The matching END
    // takes both back.
    if (refused <= 0)
        return false;
    refused--;
    NgkImportState *st = state();
    if (st->counting && st->depth > 0)
        st->depth--;
    return true;
}

// Frees an entry of the stack that no owner took over; false for entries the
// structure readers do not own (sheets, other readers' objects).
bool free_entry(void *e)
{
    switch (ni_kind(e)) {
    case 0:
        return true;
    case NI_KIND_GROUP: {
        NiGroup *g = (NiGroup *)e;
        // Listed groups belong to the sheet and are only popped.
        if (!listed(g))
            NI_FreeGroup(g);
        return true;
    }
    case NI_KIND_EXTENSION: {
        NiExtension *x = (NiExtension *)e;
        QL_FreeExtension(&x->value, QL_EXT_ALL, 0);
        free(x);
        return true;
    }
    case NI_KIND_CALLOUT:
    case NI_KIND_TEXT:
    case NI_KIND_POLYGON:
        NI_FreeObject((NiObject *)e);
        return true;
    default:
        return false;
    }
}

// Drops the entries above the bottom one that the structure readers own.
void unwind()
{
    // Stops at the bottom entry and at the first entry not owned here; that entry stays on the
    // stack together with everything below it.
    while (NGK_StructureCount() > 1) {
        void *top = NGK_TopStructure();
        if (!free_entry(top))
            break;
        NGK_PopStructure();
    }
}

// A value type from the data type of an extension's first member.
bool type_of_data(uint32_t data_type, uint32_t *type)
{
    switch (data_type) {
    case 13:
    case 14:
        *type = QL_EXT_TEXT;
        return true;
    case 12:
        *type = QL_EXT_NUMBER;
        return true;
    case 2: case 4: case 6: case 8: case 9: case 10: case 11: case 15: case 16: case 17:
    case 18: case 19: case 22:
        *type = QL_EXT_INTEGER;
        return true;
    default:
        return false;
    }
}

bool is_int_kind(const CgmDataMember *m)
{
    return m && (m->kind == CGM_VALUES_INT || m->kind == CGM_VALUES_UINT) && m->values;
}

int32_t int_at(const CgmDataMember *m, uint32_t i)
{
    // Unsigned values above INT32_MAX are clamped, so 4000000000 gives 2147483647. The caller must
    // have checked the kind and the index.
    if (m->kind == CGM_VALUES_UINT) {
        uint32_t v = ((const uint32_t *)m->values)[i];
        return v > INT32_MAX ? INT32_MAX : (int32_t)v;
    }
    return ((const int32_t *)m->values)[i];
}

bool is_number_kind(const CgmDataMember *m)
{
    return m && m->values &&
           (m->kind == CGM_VALUES_REAL || m->kind == CGM_VALUES_VDC || is_int_kind(m));
}

double number_at(const CgmDataMember *m, uint32_t i)
{
    if (m->kind == CGM_VALUES_REAL)
        return ((const double *)m->values)[i];
    // VDC values go through ngk_member_vdc, which picks the real or integer field according to the
    // sheet's vdc_type.
    if (m->kind == CGM_VALUES_VDC)
        return ngk_member_vdc(m, i);
    return int_at(m, i);
}

// A null-terminated copy of the member's strings; null on failure.
char **string_list(const CgmDataMember *m)
{
    auto **list = (char **)calloc((size_t)m->count + 1, sizeof(char *));
    if (!list)
        return nullptr;
    for (uint32_t i = 0; i < m->count; i++)
        if (!(list[i] = ngk_member_string(m, i))) {
            ngk_free_string_list(list);
            return nullptr;
        }
    return list;
}

float *float_list(const CgmDataMember *m)
{
    // One spare slot means a zero count still allocates; the result is null only when the
    // allocation fails.
    auto *v = (float *)malloc(((size_t)m->count + 1) * sizeof(float));
    if (v)
        for (uint32_t i = 0; i < m->count; i++)
            v[i] = (float)number_at(m, i);
    return v;
}

// The value and constraint of an extension from an attribute's members.
bool fill_value(QlExtension *x, const CgmApsAttributeArgs *a)
{
    const CgmDataMember *first = &a->members[0];
    const CgmDataMember *limits = nullptr;
    // A third integer member sets the constraint for every type, and a fourth member with values
    // supplies its list. For example, {value, type, 2, {1,5,9}} on an integer gives constraint 2
    // and three allowed values.
    if (a->count >= 3 && is_int_kind(&a->members[2]) && a->members[2].count >= 1) {
        int32_t c = int_at(&a->members[2], 0);
        if (a->count > 3 && a->members[3].count >= 1 && a->members[3].values)
            limits = &a->members[3];
        if (x->type == QL_EXT_TEXT)
            x->u.text.constraint = (uint32_t)c;
        else if (x->type == QL_EXT_INTEGER)
            x->u.integer.constraint = (uint32_t)c;
        else if (x->type == QL_EXT_NUMBER)
            x->u.number.constraint = (uint32_t)c;
        else if (x->type == QL_EXT_PAIR)
            x->u.pair.constraint = (uint32_t)c;
        else
            x->u.list.constraint = (uint32_t)c;
    }
    // Without a value only the constraint is kept, and the call succeeds.
    if (!x->has_value)
        return true;
    switch (x->type) {
    case QL_EXT_TEXT:
        if (first->kind != CGM_VALUES_STRING || !(x->u.text.value = ngk_member_string(first, 0)))
            return false;
        if (limits && limits->kind == CGM_VALUES_STRING) {
            if (!(x->u.text.constraint_strings = string_list(limits)))
                return false;
            x->u.text.constraint_count = (int32_t)limits->count;
        }
        return true;
    case QL_EXT_INTEGER:
        if (!is_int_kind(first))
            return false;
        x->u.integer.value = int_at(first, 0);
        if (limits && is_int_kind(limits)) {
            auto *v = (int32_t *)malloc((size_t)limits->count * sizeof(int32_t));
            if (!v)
                return false;
            for (uint32_t i = 0; i < limits->count; i++)
                v[i] = int_at(limits, i);
            x->u.integer.constraint_values = v;
            x->u.integer.constraint_count = (int32_t)limits->count;
        }
        return true;
    case QL_EXT_NUMBER:
        if (!is_number_kind(first) || !(x->u.number.values = float_list(first)))
            return false;
        x->u.number.count = (int32_t)first->count;
        if (limits && is_number_kind(limits)) {
            if (!(x->u.number.constraint_values = float_list(limits)))
                return false;
            x->u.number.constraint_count = (int32_t)limits->count;
        }
        return true;
    case QL_EXT_PAIR:
        if (!is_number_kind(first) || first->count < 2)
            return false;
        x->u.pair.x = (float)number_at(first, 0);
        x->u.pair.y = (float)number_at(first, 1);
        if (limits && is_number_kind(limits) && limits->count >= 2) {
            if (!(x->u.pair.constraint_pairs = float_list(limits)))
                return false;
            // Pairs are counted from the flat list, so 5 numbers give 2 pairs and the odd value is
            // ignored.
            x->u.pair.constraint_count = (int32_t)(limits->count / 2);
        }
        return true;
    case QL_EXT_ACTION:
    case QL_EXT_EVENT:
        // Action and event values are string lists; no count is stored for them here.
        return first->kind == CGM_VALUES_STRING && (x->u.list.values = string_list(first));
    default:
        return false;
    }
}

// Fills an extension value from an attribute; false when the attribute holds
// no value of a known type.
bool fill_extension(QlExtension *x, const CgmApsAttributeArgs *a)
{
    // Frees and clears the previous contents first, so a failed fill leaves an empty extension
    // rather than stale values.
    QL_FreeExtension(x, QL_EXT_ALL, 0);
    memset(x, 0, sizeof *x);
    if (!a || a->count < 1 || !a->members)
        return false;
    // The attribute name is cut to the size of the name field.
    snprintf(x->name, sizeof x->name, "%.*s", (int)a->name_length, a->name ? a->name : "");
    uint32_t type = 0;
    const CgmDataMember *second = a->count >= 2 ? &a->members[1] : nullptr;
    // A second member of data type 6 holding a single integer gives the value type directly.
    // Otherwise the type comes from the first member's data type, so a lone text member gives
    // QL_EXT_TEXT.
    if (second && second->type == 6 && second->count == 1 && is_int_kind(second))
        type = (uint32_t)int_at(second, 0);
    else if (!type_of_data(a->members[0].type, &type))
        return false;
    // Type numbers above QL_EXT_EVENT are rejected.
    if (type > QL_EXT_EVENT)
        return false;
    x->type = type;
    x->has_value = a->members[0].count >= 1 && a->members[0].values ? 1 : 0;
    if (!fill_value(x, a)) {
        QL_FreeExtension(x, QL_EXT_ALL, 0);
        memset(x, 0, sizeof *x);
        return false;
    }
    return true;
}

// Appends a copy of the value to the group's extensions; a value of a name
// the group has already replaces it.
bool add_extension(NiGroup *g, const QlExtension *value)
{
    NiExtension *old = nullptr;
    // Deleting an extension of the same name first keeps the names unique. The result is false
    // only when the add fails.
    if (NI_FindGroupExtension(g, value->name, &old) == 0 && old)
        NI_DeleteExtension(old);
    NiExtension *x = nullptr;
    return NI_AddGroupExtension(g, value, &x) == 0;
}

// A colour of the group from a name or a colour index of the picture.
int group_colour(NiSheet *s, const CgmDataMember *m, int32_t below_first, char **out)
{
    *out = nullptr;
    // A member that is neither a string nor an integer returns 1 with no colour, so nothing is
    // recorded. Indices below table_start become below_first, and indices past the end use the
    // last entry: with 16 entries, index 40 uses entry 15.
    if (m->kind == CGM_VALUES_STRING)
        return (*out = ngk_member_string(m, 0)) ? 1 : 0;
    if (!is_int_kind(m))
        return 1;
    // s comes from ngk_sheet, which only returns sheets that have an import record.
    const NgkImportRecord *r = s->import_record;
    if (!r->table || r->table_count <= 0)
        return 0;
    int32_t i = int_at(m, 0);
    if (i < r->table_start)
        i = below_first;
    if (i >= r->table_count)
        i = r->table_count - 1;
    if (i < 0)
        return 0;
    int32_t rgb[3] = {r->table[i][0], r->table[i][1], r->table[i][2]};
    return DID_ColorNameOfValue(s->colors, rgb, out) && *out ? 1 : 0;
}

} // namespace

// ---- Shared helpers ----------------------------------------------------------------------------

NiSheet *ngk_sheet()
{
    NiSheet *s = state()->sheet;
    // Callers may use import_record without a check, because a sheet lacking one is reported as
    // null.
    return s && s->kind == NI_KIND_SHEET && s->import_record ? s : nullptr;
}

bool ngk_webcgm_profile()
{
    int32_t p = state()->options.profile;
    return p == 1 || p == 3;
}

float ngk_metric_factor()
{
    NiSheet *s = ngk_sheet();
    // The factor applies only under scaling mode 1; any other mode gives 1.
    if (!s || s->import_record->attr.scaling_mode != 1)
        return 1.0f;
    return s->import_record->attr.metric_factor;
}

void ngk_struct_message(const char *format, ...)
{
    char text[320];
    va_list ap;
    va_start(ap, format);
    // Text longer than the buffer is cut, and every message is pushed with error severity.
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    NC_PushMessage(text, NC_SEVERITY_ERROR, "ngk_struct", __LINE__);
}

char *ngk_attribute_name(const CgmApsAttributeArgs *a)
{
    if (!a)
        return nullptr;
    CgmString s{a->name_length, a->name};
    char *out = nullptr;
    return CVT_CgmStringToText(&out, &s) == CVT_OK ? out : nullptr;
}

const CgmDataMember *ngk_member(const CgmApsAttributeArgs *a, int index, uint32_t type,
                                uint32_t count)
{
    // The member is returned only when the index is in range and the data type matches, 0 matching
    // any type. It must also hold at least count values, with a non-null buffer when count is
    // nonzero.
    if (!a || !a->members || index < 0 || (uint32_t)index >= a->count)
        return nullptr;
    const CgmDataMember *m = &a->members[index];
    if ((type && m->type != type) || m->count < count || (count && !m->values))
        return nullptr;
    return m;
}

bool ngk_member_int(const CgmDataMember *m, int32_t *out)
{
    if (!is_int_kind(m) || m->count < 1)
        return false;
    *out = int_at(m, 0);
    return true;
}

bool ngk_member_real(const CgmDataMember *m, double *out)
{
    if (!m || m->count < 1 || !is_number_kind(m))
        return false;
    *out = number_at(m, 0);
    return true;
}

char *ngk_member_string(const CgmDataMember *m, uint32_t i)
{
    if (!m || m->kind != CGM_VALUES_STRING || i >= m->count || !m->values)
        return nullptr;
    char *out = nullptr;
    return CVT_CgmStringToText(&out, &((const CgmString *)m->values)[i]) == CVT_OK ? out
                                                                                   : nullptr;
}

double ngk_member_vdc(const CgmDataMember *m, uint32_t i)
{
    NiSheet *s = ngk_sheet();
    const CgmVdc &v = ((const CgmVdc *)m->values)[i];
    // vdc_type 1 selects the real field; without a sheet the integer field is read.
    return s && s->import_record->header.vdc_type == 1 ? v.r : (double)v.i;
}

NgkAttr::NgkAttr(const char *name)
{
    // Only the name pointer is kept, so the string must outlive the object. The members point into
    // the object's own arrays.
    args.name = name;
    args.name_length = (uint32_t)strlen(name);
    args.members = members;
}

NgkAttr &NgkAttr::string(const char *text, uint32_t type)
{
    uint32_t i = args.count++;
    strings[i] = CgmString{(uint32_t)strlen(text), text};
    members[i] = CgmDataMember{type, 1, CGM_VALUES_STRING, &strings[i]};
    return *this;
}

NgkAttr &NgkAttr::integer(int32_t value)
{
    uint32_t i = args.count++;
    ints[i] = value;
    members[i] = CgmDataMember{6, 1, CGM_VALUES_INT, &ints[i]};
    return *this;
}

NgkAttr &NgkAttr::reals4(const double *values, uint32_t count)
{
    uint32_t i = args.count++;
    // Values go into the object's one reals array, at most four of them, while the member records
    // count as given.
    for (uint32_t k = 0; k < count && k < 4; k++)
        reals[k] = values[k];
    members[i] = CgmDataMember{12, count, CGM_VALUES_REAL, reals};
    return *this;
}

// ---- Registration and life cycle ----------------------------------------------------------------

int NGK_RegisterStructureCallbacks(int f, int on)
{
    struct Row {
        uint32_t           element;
        CgmElementCallback cb;
    };
    const Row rows[] = {
        {CGM_BEGAPS, RTI_Callback(NGK_BeginStructure)},
        {CGM_ENDAPS, RTI_Callback(NGK_EndStructure)},
        {CGM_APSATTR, RTI_Callback(NGK_StructureAttribute)},
        {CGM_BEGAPSBODY, nullptr},
        {CGM_APPLDATA, RTI_Callback(NGK_ApplicationData)},
        {CGM_ESCAPE, RTI_Callback(NGK_Escape)},
    };
    // BEGIN APS BODY is always cleared here; groups and layers set it only while waiting for a
    // body. Returns 1 if any registration failed.
    int rc = 0;
    for (const Row &r : rows)
        rc |= RTI_SetElementCallback(f, (int)r.element, on ? r.cb : nullptr);
    return rc ? 1 : 0;
}

void NGK_ResetStructureReader()
{
    // Resets the hotspot state, the refusal count and message, and the default sheet's text
    // encoding.
    NGK_ResetHotspotState();
    refused = 0;
    told_refused = false;
    if (NiSheet *d = NI_GetDefaultSheet()) {
        d->text_encoding = 0;
        d->encoding_font[0] = 0;
    }
}

void NGK_EndPictureStructures()
{
    NgkImportState *st = state();
    // Restores the default callbacks, which groups and layers may have switched. Structures still
    // open are closed with a message, and depth, skip and counting are reset for the next picture.
    if (st->file >= 0)
        NGK_RegisterStructureCallbacks(st->file, 1);
    if (NGK_StructureCount() > 1) {
        ngk_struct_message("structures left open at the end of the picture are closed");
        unwind();
    }
    NGK_ResetHotspotState();
    refused = 0;
    st->depth = 0;
    st->skip = 0;
    st->counting = 1;
    st->group = nullptr;
}

void NGK_ReleaseStructures()
{
    // Drops the owned stack entries and resets the hotspot state and refusal count, without a
    // message.
    unwind();
    NGK_ResetHotspotState();
    refused = 0;
}

int NGK_RefusedEnd()
{
    return refused_end() ? 1 : 0;
}

int NGK_StructuresRefused()
{
    return refused > 0 ? 1 : 0;
}

int NGK_PushIgnoredMarker()
{
    return NGK_PushStructure(&ignored_marker) ? 1 : 0;
}

int NGK_SetEndCallback(NgkEndCallback which)
{
    // While a hotspot is open, its own END handler replaces the one asked for.
    if (NGK_HotspotOpen(nullptr))
        return set_callback(CGM_ENDAPS, RTI_Callback(NGK_HotspotEndStruct));
    return set_callback(CGM_ENDAPS, which == NGK_END_GROUP ? RTI_Callback(NGK_GroupStructureEnd)
                                                           : RTI_Callback(NGK_EndStructure));
}

// ---- Dispatch -----------------------------------------------------------------------------------

int NGK_BeginStructure(CgmElementRecord *record, const CgmBeginApsArgs *args)
{
    NgkImportState *st = state();
    NiSheet *sheet = ngk_sheet();
    if (!sheet || !args)
        return 1;
    // depth counts every BEGIN while counting is on, refused ones included.
    if (st->counting)
        st->depth++;
    // Once a structure is refused, every structure until its END is refused too, so the stack
    // never holds a child of a refused structure.
    if (refused > 0 || NGK_StructureCount() >= MAX_STACK) {
        if (!told_refused)
            ngk_struct_message("structures nested deeper than %d are passed over", MAX_STACK);
        told_refused = true;
        refused++;
        return 1;
    }
    char *type = nullptr, *id = nullptr;
    // A type or id that fails to convert returns 0.
    if (CVT_CgmStringToText(&type, &args->type) != CVT_OK ||
        CVT_CgmStringToText(&id, &args->id) != CVT_OK) {
        free(type);
        return 0;
    }
    int rc = 1;
    auto is = [&](const char *t) { return strcmp(type, t) == 0; };
    void *top = NGK_TopStructure();
    // A layer under the profile is not counted in depth. Its attributes are dropped until
    // NGK_LayerBodyBegin restores the attribute callback.
    if (ngk_webcgm_profile() && is("layer")) {
        if (st->counting && st->depth > 0)
            st->depth--;
        set_callback(CGM_APSATTR, nullptr);
        set_callback(CGM_BEGAPSBODY, RTI_Callback(NGK_LayerBodyBegin));
    } else if ((st->depth > 1 || st->skip || NGK_HotspotOpen(nullptr) == 2) &&
               !is_inner_type(type)) {
        // ignored with its attributes; its body's primitives go to the current owner
    } else if (!top) {
    } else if (is("Link") && NGK_HotspotOpen(nullptr)) {
        // Outside an open hotspot, a Link matches none of these names and becomes a group
        // structure.
        NGK_HandleLink(record, args);
    } else if (is("Hotspot")) {
        NGK_HandleHotspot(record, args);
    } else if (is("Callout")) {
        rc = NGK_BeginCalloutStructure(st, top, id);
    } else if (is("QL_ColorTable")) {
        rc = NGK_BeginColorTable();
    } else if (is("QL_ColorNameTable")) {
        rc = NGK_BeginColorNameTable();
    } else if (is("QL_ViewportTable")) {
        rc = NGK_BeginViewportTable();
    } else if (is("Decoration")) {
        rc = NGK_BeginDecoration(st);
    } else if (is("TextBlock") || is("QL_TextBlock")) {
        rc = NGK_BeginTextBlock(st);
    } else if (is("UserData")) {
        rc = NGK_BeginUserData(record, id);
    } else if (is("PictureProperties") || is("SheetData")) {
        // Marker 4 carries the sheet, so these attributes go to NGK_SheetDataAttrib.
        rc = NGK_PushMarker(4, (uintptr_t)sheet);
    } else if (is("Polygon")) {
        rc = NGK_BeginPolygonStructure(st);
    } else if (is("NGP")) {
        rc = NGK_BeginExtensionStructure(
            record, ni_kind(top) == NI_KIND_GROUP ? (NiGroup *)top : nullptr);
    } else if (is("PageProperties") || is("Preferences")) {
        rc = is("Preferences") ? NGK_BeginPreferences(record) : NGK_BeginPageProperties(record);
    } else if (is("QL_TextStringIndirect")) {
        rc = NGK_BeginTextStringIndirect(st);
    } else if (is("QL_SymbolStringIndirect")) {
        rc = NGK_BeginSymbolStringIndirect(st);
    } else if (is("LineStyle")) {
        // Nothing is pushed. Attributes of this structure and of nested non-inner ones are dropped
        // until an END brings depth back to 0.
        st->skip = 1;
    } else {
        // Any other type becomes a group. Under the profile, grobject and para groups get the
        // profile's attribute handler.
        rc = NGK_BeginGroupStructure(record, args);
        if (rc && ngk_webcgm_profile() && (is("grobject") || is("para")))
            set_callback(CGM_APSATTR, RTI_Callback(NGK_WebCgmStructAttrib));
    }
    free(type);
    free(id);
    return rc;
}

int NGK_EndStructure(CgmElementRecord *)
{
    NgkImportState *st = state();
    // The END of a refused structure only takes back its counts.
    if (!ngk_sheet() || refused_end())
        return 1;
    if (st->counting) {
        // An END at depth 0 has no open structure and is ignored.
        if (st->depth == 0)
            return 1;
        st->depth--;
    }
    void *top = NGK_TopStructure();
    if (!top)
        return 1;
    bool inner = is_inner(top);
    // ENDs of skipped or nested structures only adjust depth, and skip is cleared when the
    // outermost one closes.
    if ((st->depth > 0 || st->skip) && !inner) {
        if (st->depth == 0)
            st->skip = 0;
        return 1;
    }
    switch (ni_kind(top)) {
    case NI_KIND_CALLOUT:
        return NGK_EndCalloutStructure(st);
    case NI_KIND_TEXT:
        return NGK_EndTextBlock(st);
    case NI_KIND_POLYGON:
        return NGK_EndPolygonStructure(st);
    case NI_KIND_GROUP:
        return NGK_ActivateGroup(st);
    case NI_KIND_EXTENSION:
        return NGK_EndExtensionStructure();
    case NI_KIND_SHEET:
        return 1;   // an END without its structure: the picture's sheet stays the owner
    case 0: {
        auto *m = (NgkStructureMarker *)top;
        if (m->sub_kind == 9)
            return NGK_EndDecoration(st);
        if (m->sub_kind == 5 || m->sub_kind == 6)
            return NGK_EndIndirectString(st);
        NGK_PopStructure();
        // Marker 3 is user data; after popping it, the structure callback is told that it ended.
        if (m->sub_kind == 3 && st->structure_cb)
            return st->structure_cb(st->last_object, "QL_END_STRUCTURE", nullptr) ? 1 : 0;
        return 1;
    }
    default:
        // An entry of unknown kind that free_entry does not own stays on the stack.
        if (free_entry(top))
            NGK_PopStructure();
        return 1;
    }
}

int NGK_StructureAttribute(CgmElementRecord *record, const CgmApsAttributeArgs *a)
{
    NgkImportState *st = state();
    NiSheet *sheet = ngk_sheet();
    if (!sheet || !a || refused > 0)
        return 1;
    void *top = NGK_TopStructure();
    if (!top)
        return 1;
    // Attributes inside skipped structures or below the first level are dropped unless the top
    // entry is an inner one.
    if ((st->depth > 1 || st->skip) && !is_inner(top))
        return 1;
    switch (ni_kind(top)) {
    case NI_KIND_GROUP:
        return NGK_GroupAttribute(sheet, (NiGroup *)top, a);
    case NI_KIND_EXTENSION:
        return NGK_ExtensionAttribute((NiExtension *)top, a);
    case NI_KIND_POLYGON:
        return NGK_PolygonAttribute((NiObject *)top, a);
    case NI_KIND_TEXT:
        return NGK_TextBlockAttribute((NiObject *)top, a);
    case NI_KIND_CALLOUT:
        return NGK_CalloutAttribute((NiObject *)top, a);
    case 0: {
        auto *m = (NgkStructureMarker *)top;
        switch (m->sub_kind) {
        // Sub-kind 1 takes no attributes. Sub-kinds outside 1 to 8, the decoration's 9 among them,
        // are reported.
        case 1:
            return 1;
        case 2:
            return NGK_NamedColor(m, a);
        case 3:
            return NGK_UserDataAttribute(record, a);
        case 4:
            return NGK_SheetDataAttrib(record, a);
        case 5:
        case 6:
            return NGK_IndirectStringAttribute(m, a);
        case 7:
            return NGK_ColorNames(m, a);
        case 8:
            return NGK_ViewportAttribute(m, a);
        default:
            ngk_struct_message("an attribute of a decoration is passed over");
            return 1;
        }
    }
    default:
        ngk_struct_message("an attribute outside any structure is passed over");
        return 1;
    }
}

// ---- Groups -------------------------------------------------------------------------------------

int NGK_BeginGroupStructure(CgmElementRecord *, const CgmBeginApsArgs *args)
{
    NiSheet *sheet = ngk_sheet();
    if (!sheet)
        return 1;
    // The group is pushed unlisted. Outside a hotspot, the body and END callbacks switch to the
    // group versions, so the group gets listed either when its body begins or at its END.
    NiGroup *g = NI_CreateGroupFromName(sheet, &args->id, &args->type);
    if (!g)
        return 0;
    if (!NGK_PushStructure(g)) {
        if (!listed(g))
            NI_FreeGroup(g);
        return 0;
    }
    if (!NGK_HotspotOpen(nullptr)) {
        set_callback(CGM_BEGAPSBODY, RTI_Callback(NGK_GroupBodyBegin));
        set_callback(CGM_ENDAPS, RTI_Callback(NGK_GroupStructureEnd));
    }
    return 1;
}

int NGK_GroupBodyBegin(CgmElementRecord *)
{
    NgkImportState *st = state();
    // Bodies of refused, nested or skipped structures are ignored. Clearing the callback
    // afterwards stops later bodies from activating again.
    if (!ngk_sheet() || refused > 0 || st->depth > 1 || st->skip)
        return 1;
    int rc = NGK_ActivateGroup(st);
    set_callback(CGM_BEGAPSBODY, nullptr);
    return rc;
}

int NGK_ActivateGroup(NgkImportState *st)
{
    NiSheet *sheet = ngk_sheet();
    void *top = NGK_TopStructure();
    if (!sheet || !top || ni_kind(top) != NI_KIND_GROUP) {
        ngk_struct_message("a group body without its group is read into the current owner");
        return 1;
    }
    // Pops the group and lists it, unless a listed group with the same id exists. In that case the
    // existing group becomes current and the new one is freed if unlisted. Returns 0 only when
    // listing fails.
    NGK_PopStructure();
    auto *g = (NiGroup *)top;
    NiGroup *known = g->props.id ? NI_LookupGroup(sheet, g->props.id) : nullptr;
    if (!known) {
        if (NI_ListGroup(sheet, g) != 0) {
            NI_FreeGroup(g);
            return 0;
        }
        known = g;
    } else if (known != g && !listed(g)) {
        NI_FreeGroup(g);
    }
    st->group = known;
    return 1;
}

int NGK_GroupStructureEnd(CgmElementRecord *)
{
    NgkImportState *st = state();
    if (!ngk_sheet() || refused_end())
        return 1;
    if (st->counting && st->depth > 0)
        st->depth--;
    // ENDs of nested structures only lower depth. The outermost one restores the general END
    // callback and clears the body callback.
    if (st->depth > 0)
        return 1;
    if (!st->skip) {
        void *top = NGK_TopStructure();
        if (top && ni_kind(top) == NI_KIND_GROUP)
            NGK_ActivateGroup(st);   // a group without body: listed, with no members
        set_callback(CGM_ENDAPS, RTI_Callback(NGK_EndStructure));
        set_callback(CGM_BEGAPSBODY, nullptr);
        st->group = nullptr;
        st->counting = 1;
    } else {
        st->skip = 0;
    }
    return 1;
}

int NGK_GroupAttribute(NiSheet *sheet, NiGroup *g, const CgmApsAttributeArgs *a)
{
    // Sensitivity, Visibility, Color, FlashColor and Comment set group properties, and every other
    // attribute becomes an extension value. The property strings are freed after the put. Returns
    // 0 only when the name or an extension cannot be stored.
    if (!g || ni_kind(g) != NI_KIND_GROUP || !a || a->count < 1 || !a->members)
        return 1;
    char *name = ngk_attribute_name(a);
    if (!name)
        return 0;
    const CgmDataMember *first = &a->members[0];
    NiGroupProps props{};
    uint32_t mask = 0;
    int rc = 1;
    int32_t v = 0;
    if (strcmp(name, "Sensitivity") == 0 || strcmp(name, "Visibility") == 0) {
        if (ngk_member_int(first, &v)) {
            // Only two names reach here, so the first letter tells them apart.
            bool sens = name[0] == 'S';
            (sens ? props.sensitivity : props.visibility) = (uint32_t)v;
            mask = sens ? NI_GROUP_SENSITIVITY : NI_GROUP_VISIBILITY;
        }
    } else if (strcmp(name, "Color") == 0 || strcmp(name, "FlashColor") == 0) {
        bool flash = name[0] == 'F';
        char *c = nullptr;
        // Indices below the table start map to entry 1 for FlashColor and to entry 2 for Color.
        if (!group_colour(sheet, first, flash ? 1 : 2, &c)) {
            ngk_struct_message("group %s: colour index without a named colour",
                               g->props.id ? g->props.id : "");
        } else {
            (flash ? props.flash_color : props.color) = c;
            mask = flash ? NI_GROUP_FLASH_COLOR : NI_GROUP_COLOR;
        }
    } else if (strcmp(name, "Comment") == 0) {
        if ((props.comment = ngk_member_string(first, 0)))
            mask = NI_GROUP_COMMENT | NI_GROUP_COMMENT_WORD;
    } else {
        QlExtension x{};
        if (!fill_extension(&x, a))
            ngk_struct_message("group %s: value %s of no known type is passed over",
                               g->props.id ? g->props.id : "", name);
        else if (!add_extension(g, &x))
            rc = 0;
        QL_FreeExtension(&x, QL_EXT_ALL, 0);
    }
    if (mask)
        NI_PutGroupProperties(g, &props, mask);
    free(props.color);
    free(props.flash_color);
    free(props.comment);
    free(name);
    return rc;
}

int NGK_ExtensionAttribute(NiExtension *record, const CgmApsAttributeArgs *a)
{
    if (!record || record->kind != NI_KIND_EXTENSION)
        return 1;
    // Each attribute refills the whole value, so the last valid attribute wins.
    if (!fill_extension(&record->value, a))
        ngk_struct_message("an extension value of no known type is passed over");
    return 1;
}

int NGK_BeginExtensionStructure(CgmElementRecord *, NiGroup *group)
{
    // An extension outside a group pushes the ignored marker, so its attributes and END still find
    // an entry.
    if (!group || ni_kind(group) != NI_KIND_GROUP) {
        ngk_struct_message("an extension structure outside a group is passed over");
        return NGK_PushIgnoredMarker();
    }
    auto *x = (NiExtension *)calloc(1, sizeof(NiExtension));
    if (!x)
        return 0;
    x->kind = NI_KIND_EXTENSION;
    x->group = group;
    if (!NGK_PushStructure(x)) {
        free(x);
        return 0;
    }
    return 1;
}

int NGK_EndExtensionStructure()
{
    void *top = NGK_TopStructure();
    if (!top || ni_kind(top) != NI_KIND_EXTENSION)
        return 1;
    NGK_PopStructure();
    auto *x = (NiExtension *)top;
    void *owner = NGK_TopStructure();
    int rc = 1;
    // The value is added only while its group is on the stack and not yet listed, that is, before
    // the group's body. A value without a name is dropped.
    if (!owner || ni_kind(owner) != NI_KIND_GROUP || listed((NiGroup *)owner))
        ngk_struct_message("an extension structure after its group's body is passed over");
    else if (x->value.name[0] && !add_extension((NiGroup *)owner, &x->value))
        rc = 0;
    QL_FreeExtension(&x->value, QL_EXT_ALL, 0);
    free(x);
    return rc;
}

// ---- User data and layers ------------------------------------------------------------------------

int NGK_BeginUserData(CgmElementRecord *, const char *identifier)
{
    // Pushes marker 3 and, when a structure callback is set, reports the start with the identifier
    // as a one-string value of kind 2.
    if (!NGK_PushMarker(3, 0))
        return 0;
    NgkImportState *st = state();
    if (!st->structure_cb)
        return 1;
    const char *values[1] = {identifier};
    NgkValueRecord v{2, 1, values};
    return st->structure_cb(st->last_object, "QL_BEGIN_STRUCTURE", &v) ? 1 : 0;
}

int NGK_UserDataAttribute(CgmElementRecord *, const CgmApsAttributeArgs *a)
{
    NgkImportState *st = state();
    if (!st->structure_cb)
        return 1;
    char *name = ngk_attribute_name(a);
    if (!name)
        return 0;
    // Strings go out as kind 2, reals and real VDCs as kind 1, and integers and integer VDCs as
    // kind 0. VDCs are scaled by ngk_metric_factor, so an integer VDC of 120 with factor 0.5 gives
    // 60. Returns 0 on a failed allocation or when the callback returns false.
    const CgmDataMember *m = a->count >= 1 && a->members ? &a->members[0] : nullptr;
    NgkValueRecord v{0, m ? (int32_t)m->count : 0, nullptr};
    void *values = nullptr;
    char **strings = nullptr;
    int rc = 1;
    if (m && m->count && m->values) {
        const float f = ngk_metric_factor();
        const bool real_vdc = ngk_sheet() && ngk_sheet()->import_record->header.vdc_type == 1;
        if (m->kind == CGM_VALUES_STRING) {
            v.kind = 2;
            v.values = strings = string_list(m);
            rc = strings ? 1 : 0;
        } else if (m->kind == CGM_VALUES_REAL || (m->kind == CGM_VALUES_VDC && real_vdc)) {
            auto *d = (double *)malloc(m->count * sizeof(double));
            for (uint32_t i = 0; d && i < m->count; i++)
                d[i] = m->kind == CGM_VALUES_VDC ? number_at(m, i) * f : number_at(m, i);
            v.kind = 1;
            v.values = values = d;
            rc = d ? 1 : 0;
        } else if (is_int_kind(m) || m->kind == CGM_VALUES_VDC) {
            auto *n = (int32_t *)malloc(m->count * sizeof(int32_t));
            for (uint32_t i = 0; n && i < m->count; i++)
                n[i] = m->kind == CGM_VALUES_VDC ? (int32_t)(number_at(m, i) * f) : int_at(m, i);
            v.kind = 0;
            v.values = values = n;
            rc = n ? 1 : 0;
        } else {
            v.count = 0;   // nested members and colours are not handed on
        }
    }
    if (rc)
        rc = st->structure_cb(st->last_object, name, &v) ? 1 : 0;
    free(values);
    ngk_free_string_list(strings);
    free(name);
    return rc;
}

int NGK_LayerBodyBegin(CgmElementRecord *)
{
    // Restores the general attribute handler that the layer's BEGIN cleared, and stops listening
    // for bodies.
    set_callback(CGM_APSATTR, RTI_Callback(NGK_StructureAttribute));
    set_callback(CGM_BEGAPSBODY, nullptr);
    return 1;
}

int NI_IsStructureEnabled(int32_t version, int32_t profile, const char *type)
{
    // Only version 4 enables any structure. Outside profiles 1 and 3 every type is enabled; within
    // them only the four listed ones are.
    if (version != 4 || !type)
        return 0;
    if (profile != 3 && profile != 1)
        return 1;
    for (const char *t : {"grobject", "para", "subpara", "layer"})
        if (strcmp(type, t) == 0)
            return 1;
    return 0;
}
