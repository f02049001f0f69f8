// "Hotspot" structures with their nested "Link" structures become hidden
// groups named after the hotspot, whose extension values hold the commands
// run when the pointer enters or leaves the group or presses on it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvt.h"
#include "ngk_struct.h"
#include "ni_group.h"
#include "ni_int.h"

namespace {

constexpr int32_t MAX_LINKS = 99;     // the link that would make 100 is refused
constexpr int32_t MAX_ACTIONS = 100;

struct HotspotState {
    // Moves from 1 to 2 in NGK_HotspotActions; EndStruct and BegStructBody tell the attribute
    // phase from the body by it.
    uint32_t open;        // 0 closed, 1 attributes, 2 body
    // Set at each accepted hotspot and kept through NGK_ResetHotspotState; only
    // NGK_TakeNewHotspotFlag with clear set zeroes it.
    uint32_t new_hotspot;
    uint32_t link_open;   // 1 a stored link, 2 a refused structure, until its END
    // Owned strings, freed by NGK_ResetHotspotState and replaced through replace().
    char    *name, *description, *button_title, *colour;
    uint32_t active;
    int32_t  link_count, action_count;
    // Links and actions pair by position: link i runs actions[i] when that entry is non-empty.
    char    *links[MAX_LINKS];
    char    *actions[MAX_ACTIONS];
    // NGK_HotspotEndStruct compares the stack count with this to tell an END of a structure opened
    // inside the body from the hotspot's own END.
    int32_t  base;        // stack entries when the body began
};

// Process-wide and zero-initialised, so only one hotspot is open at a time.
HotspotState hs;
unsigned     unnamed;     // hotspots without identifier so far; never reset

NgkImportState *state()
{
    return NGK_GetImportState();
}

// Does nothing when no file is open (file below 0).
void set_callback(uint32_t element, CgmElementCallback cb)
{
    if (state()->file >= 0)
        RTI_SetElementCallback(state()->file, (int)element, cb);
}

// Frees the old string and takes ownership of the new one, which may be null.
void replace(char **field, char *value)
{
    free(*field);
    *field = value;
}

// An extension value of the group on top of the stack.
int put(NiGroup *g, const char *name, const std::string &value, int32_t type)
{
    NgkAttr a(name);
    a.string(value.c_str()).integer(type);
    return NGK_GroupAttribute(ngk_sheet(), g, &a.args);
}

std::string quoted(const std::string &s)
{
    return "\"" + s + "\"";
}

NiGroup *top_group()
{
    // Null unless the top stack entry is a group, so the hotspot's attributes are skipped when its
    // group was not made.
    void *top = NGK_TopStructure();
    return top && ni_kind(top) == NI_KIND_GROUP ? (NiGroup *)top : nullptr;
}

} // namespace

// Frees only the link_count and action_count entries actually filled, then zeroes everything but
// new_hotspot, so the flag can still be taken after the hotspot ends.
void NGK_ResetHotspotState()
{
    free(hs.name);
    free(hs.description);
    free(hs.button_title);
    free(hs.colour);
    for (int32_t i = 0; i < hs.link_count; i++)
        free(hs.links[i]);
    for (int32_t i = 0; i < hs.action_count; i++)
        free(hs.actions[i]);
    uint32_t flag = hs.new_hotspot;
    hs = HotspotState{};
    hs.new_hotspot = flag;
}

int NGK_HotspotOpen(CgmElementRecord *)
{
    return (int)hs.open;
}

// Answers the flag as set before any clearing.
int NGK_TakeNewHotspotFlag(NgkImportState *, int clear)
{
    int flag = (int)hs.new_hotspot;
    if (clear)
        hs.new_hotspot = 0;
    return flag;
}

int NGK_HandleHotspot(CgmElementRecord *record, const CgmBeginApsArgs *args)
{
    // A second hotspot inside one sets link_open to 2; its END then only clears that mark, leaving
    // the first hotspot open.
    if (hs.open || hs.link_open) {
        ngk_struct_message(hs.open ? "[NGK_HandleHotspot] Hotspot already open!"
                                   : "[NGK_HandleHotspot] Link already open!");
        if (!hs.link_open)
            hs.link_open = 2;   // its attributes and END are passed over
        return 0;
    }
    NgkImportState *st = state();
    hs.open = 1;
    hs.new_hotspot = 1;
    hs.active = 1;
    // Cleared until the body begins; NGK_HotspotActions and NGK_FinishHotspot set it back to 1.
    st->counting = 0;
    set_callback(CGM_BEGAPSBODY, RTI_Callback(NGK_HotspotBegStructBody));
    set_callback(CGM_ENDAPS, RTI_Callback(NGK_HotspotEndStruct));
    set_callback(CGM_APSATTR, RTI_Callback(NGK_HotspotStructAttrib));
    char *id = nullptr;
    if (CVT_CgmStringToText(&id, &args->id) != CVT_OK)
        return 0;
    // An empty identifier takes a running number, e.g. the third unnamed hotspot becomes
    // "empty.3".
    if (!*id) {
        char name[32];
        snprintf(name, sizeof name, "%s.%u", "empty", ++unnamed);
        replace(&id, NC_StrDup(name));
        if (!id)
            return 0;
    }
    hs.name = id;
    std::string group_id = std::string("Converted:grp:") + id;
    // The group's identifier is "Converted:grp:" plus the hotspot name, typed "Browse" (6
    // characters).
    CgmBeginApsArgs group{{(uint32_t)group_id.size(), group_id.c_str()},
                          {6, "Browse"},
                          args->inheritance};
    return NGK_BeginGroupStructure(record, &group);
}

int NGK_HandleLink(CgmElementRecord *, const CgmBeginApsArgs *args)
{
    // Checked in this order, so a missing hotspot is reported before an open link or the link
    // limit.
    const char *refusal = !hs.open         ? "[NGK_HandleLink] No Hotspot open!"
                          : hs.link_open   ? "[NGK_HandleLink] Link already open!"
                          : hs.link_count + 1 > MAX_LINKS ? "[NGK_HandleLink] Too many links"
                                                          : nullptr;
    if (refusal) {
        ngk_struct_message("%s", refusal);
        // Without an open hotspot nothing is marked, so that link's END reaches the no-hotspot
        // branch of NGK_HotspotEndStruct.
        if (hs.open && !hs.link_open)
            hs.link_open = 2;
        return 0;
    }
    char *id = nullptr;
    if (CVT_CgmStringToText(&id, &args->id) != CVT_OK)
        return 0;
    hs.links[hs.link_count++] = id;
    hs.link_open = 1;
    return 1;
}

int NGK_HotspotStructAttrib(CgmElementRecord *, const CgmApsAttributeArgs *a)
{
    if (!hs.open) {
        ngk_struct_message("[NGK_HotspotStructAttrib] No Hotspot open!");
        return 1;
    }
    // Attributes inside a stored link (link_open 1) still fall through, so an Actions attribute in
    // the i-th link fills actions[i] when each earlier link gave one.
    if (hs.link_open == 2 || !a || NGK_StructuresRefused())
        return 1;
    char *name = ngk_attribute_name(a);
    if (!name)
        return 0;
    const CgmDataMember *first = ngk_member(a, 0, 0, 1);
    // Owned copy, freed at the end unless a field or the action list took it.
    char *text = first && first->kind == CGM_VALUES_STRING ? ngk_member_string(first, 0) : nullptr;
    int32_t v = 0;
    auto is = [&](const char *n) { return strcmp(name, n) == 0; };
    if (is("Description") || is("ButtonTitle") || is("HotspotColor")) {
        char **field = is("Description") ? &hs.description
                       : is("ButtonTitle") ? &hs.button_title
                                           : &hs.colour;
        // An empty string leaves an earlier value in place.
        if (text && *text) {
            replace(field, text);
            text = nullptr;
        }
    } else if (is("IsActive")) {
        if (ngk_member_int(first, &v))
            hs.active = v ? 1 : 0;
    } else if (is("DisplayMode") || is("ButtonXY") || is("ButtonLoc")) {
    } else if (is("Actions")) {
        if (hs.action_count >= MAX_ACTIONS) {
            ngk_struct_message("hotspot %s: actions beyond %d are passed over", hs.name,
                               MAX_ACTIONS);
        } else {
            // A missing string stores an empty action, keeping the positions paired with links;
            // empty actions fall back to the default command.
            hs.actions[hs.action_count++] = text ? text : NC_StrDup("");
            text = nullptr;
        }
    } else {
        ngk_struct_message("[NGK_HotspotStructAttrib] Houstin, we have a problem: Unknown id >%s<",
                           name);
    }
    free(text);
    free(name);
    return 1;
}

int NGK_HotspotBegStructBody(CgmElementRecord *record)
{
    if (!hs.open) {
        ngk_struct_message("[NGK_HotspotBegStructBody] No Hotspot open!");
        return 1;
    }
    // Only the first body is handled; within a link, or once the body has begun, it is passed
    // over.
    if (hs.link_open || hs.open == 2 || NGK_StructuresRefused())
        return 1;
    int rc = NGK_HotspotActions(record);
    // From here attributes go to the general structure handler, not the hotspot's.
    set_callback(CGM_BEGAPSBODY, nullptr);
    set_callback(CGM_APSATTR, RTI_Callback(NGK_StructureAttribute));
    return rc;
}

int NGK_HotspotActions(CgmElementRecord *record)
{
    NgkImportState *st = state();
    NiGroup *g = top_group();
    // Set before any attribute is written, so a failure below still counts as the body having
    // begun.
    hs.open = 2;
    int rc = 1;
    if (g) {
        NgkAttr vis("Visibility"), sens("Sensitivity");
        vis.integer(0);
        sens.integer((int32_t)hs.active);
        std::string enter = "changegroup -visibility on";
        std::string exit = "changegroup -visibility off";
        // With colour "red", enter becomes "changegroup -color red;changegroup -visibility on" and
        // exit "changegroup -visibility off;changegroup -color native".
        if (hs.colour && strcmp(hs.colour, "native") != 0) {
            enter = std::string("changegroup -color ") + hs.colour + ";" + enter;
            exit += ";changegroup -color native";
        }
        // Short-circuits: the first failed attribute stops the rest; Description is written only
        // when given.
        rc = NGK_GroupAttribute(ngk_sheet(), g, &vis.args) &&
             NGK_GroupAttribute(ngk_sheet(), g, &sens.args) &&
             (!hs.description || put(g, "Description", hs.description, QL_EXT_TEXT)) &&
             put(g, "cursorenter", "enteraction", QL_EXT_EVENT) &&
             put(g, "cursorexit", "exitaction", QL_EXT_EVENT) &&
             put(g, "button1press", "pressaction", QL_EXT_EVENT) &&
             put(g, "enteraction", enter, QL_EXT_ACTION) &&
             put(g, "exitaction", exit, QL_EXT_ACTION);
        // Without links a press appends the name, e.g. hotspot H gives appendbuffer -string
        // "H%\\".
        if (rc && hs.link_count == 0)
            rc = put(g, "pressaction",
                     "appendbuffer -string " + quoted(std::string(hs.name) + "%\\\\"),
                     QL_EXT_ACTION);
        else if (rc)
            rc = NGK_HotspotLinkCommands(record);
    }
    // the group is listed and becomes the owner of the body's primitives
    st->counting = 1;
    if (st->depth > 0)
        st->depth--;
    if (g)
        NGK_ActivateGroup(st);
    // Taken after the group is activated, so only structures opened later in the body count above
    // it.
    hs.base = NGK_StructureCount();
    // The application-data text with the name is written only when every attribute succeeded.
    if (rc < 1)
        return rc;
    return NGK_ApplicationDataText(3285, hs.name);
}

int NGK_HotspotLinkCommands(CgmElementRecord *)
{
    NiGroup *g = top_group();
    if (!g || hs.link_count == 0)
        return 1;
    // A single link without a button title runs directly; otherwise a popup lists every link.
    const bool popup = hs.button_title || hs.link_count >= 2;
    for (int32_t i = 0; i < hs.link_count; i++) {
        std::string command;
        if (i < hs.action_count && hs.actions[i] && *hs.actions[i])
            command = hs.actions[i];
        else
            command = "appendbuffer -string " +
                      quoted(std::string(hs.name) + ":" + hs.links[i] + "%\\\\");
        if (!put(g, hs.links[i], command, QL_EXT_ACTION))
            return 0;
    }
    std::string press;
    if (!popup) {
        press = "execute -extension " + quoted(hs.links[0]);
    } else {
        press = "popup";
        if (hs.button_title)
            press += " -title " + quoted(hs.button_title);
        for (int32_t i = 0; i < hs.link_count; i++)
            press += " -link " + quoted(hs.links[i]) + " " + quoted(hs.links[i]);
    }
    return put(g, "pressaction", press, QL_EXT_ACTION);
}

int NGK_HotspotEndStruct(CgmElementRecord *record)
{
    NgkImportState *st = state();
    // The order of the checks below decides which structure an END closes: refused, link, nested
    // body structure, passed-over structure, then the hotspot itself.
    if (NGK_RefusedEnd())
        return 1;
    if (!hs.open) {
        ngk_struct_message("[NGK_HotspotEndStruct] No Hotspot open!");
        // Restored so later ENDs go to the general handler.
        set_callback(CGM_ENDAPS, RTI_Callback(NGK_EndStructure));
        return 1;
    }
    if (hs.link_open) {
        hs.link_open = 0;
        return 1;
    }
    if (hs.open == 2 && NGK_StructureCount() > hs.base)
        return NGK_EndStructure(record);   // a structure of the body
    if (hs.open == 2 && st->counting && st->depth > 0) {
        st->depth--;                       // a nested structure passed over
        return 1;
    }
    if (hs.open == 1) {
        // an END before any body: the hotspot's group is made without members
        set_callback(CGM_BEGAPSBODY, nullptr);
        set_callback(CGM_APSATTR, RTI_Callback(NGK_StructureAttribute));
        // The callback switch matches what a body start would do, then the attributes are written.
        if (NGK_HotspotActions(record) < 1)
            return 0;
    }
    int rc = NGK_FinishHotspot(record);
    set_callback(CGM_ENDAPS, RTI_Callback(NGK_EndStructure));
    return rc;
}

int NGK_FinishHotspot(CgmElementRecord *)
{
    // Writes the closing application-data text, then resets the state and restores counting.
    int rc = NGK_ApplicationDataText(3284, hs.name ? hs.name : "");
    NGK_ResetHotspotState();
    state()->counting = 1;
    return rc;
}
