// Front stubs of the window-system interface. A stub calls its slot when the
// slot is filled and answers the slot's result unchanged; an empty slot does
// nothing and answers 0. The hand-written stubs at the bottom add the core's
// own rules (batch mode, pending-dialog names, panel notices).
#include "nc_ws.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include "nc.h"
#include "nc_command.h"

// Slot table read by every stub at call time; a null field means the slot is empty and its stub
// answers 0 or does nothing.
NcWsTable NC_WsTable;
NcAppWindowOps NC_AppWindowOps;

// The table must be exactly NC_WS_SLOT_COUNT pointers so that a slot number can index it as a
// plain array of pointers.
static_assert(sizeof(NcWsTable) == NC_WS_SLOT_COUNT * sizeof(void *));
// Each field must sit at its slot number times the pointer size, so a field moved or missing in
// the struct fails the build instead of silently shifting slots.
#define X(slot, field, Name, kind, Ret, Params, Args)                      \
    static_assert(offsetof(NcWsTable, field) == (slot) * sizeof(void *), \
                  "slot " #slot " out of place");
NC_WS_SLOTS(X)
#undef X
static_assert(sizeof(NcAppWindowOps) == 16 * sizeof(void *));

// static_cast<void>(0) is a valid return of a void stub: empty slots answer 0 or nothing.
#define NC_WS_STUB_S(field, Name, Ret, Params, Args) \
    Ret NC_Ws##Name Params                           \
    {                                                \
        if (!NC_WsTable.field)                       \
            return static_cast<Ret>(0);              \
        return NC_WsTable.field Args;                \
    }
// Kinds C, F, N, D and R generate no stub here; only kind S gets the generated pass-through, and
// the hand-written stubs below cover the slots that need extra rules.
#define NC_WS_STUB_C(field, Name, Ret, Params, Args)
#define NC_WS_STUB_F(field, Name, Ret, Params, Args)
#define NC_WS_STUB_N(field, Name, Ret, Params, Args)
#define NC_WS_STUB_D(field, Name, Ret, Params, Args)
#define NC_WS_STUB_R(field, Name, Ret, Params, Args)
// One expansion per slot, choosing the stub macro by pasting the slot's kind letter onto
// NC_WS_STUB_.
#define X(slot, field, Name, kind, Ret, Params, Args) \
    NC_WS_STUB_##kind(field, Name, Ret, Params, Args)
NC_WS_SLOTS(X)
#undef X

#define NC_WS_NAME_S(Name) "NC_Ws" #Name
#define NC_WS_NAME_C NC_WS_NAME_S
#define NC_WS_NAME_F NC_WS_NAME_S
#define NC_WS_NAME_N(Name) #Name
#define NC_WS_NAME_D(Name) nullptr
#define NC_WS_NAME_R(Name) nullptr

static const char *const slot_names[NC_WS_SLOT_COUNT] = {
#define X(slot, field, Name, kind, Ret, Params, Args) NC_WS_NAME_##kind(Name),
    NC_WS_SLOTS(X)
#undef X
};

// Answers the slot's name: kinds S, C and F give the "NC_Ws"-prefixed name, N the bare name, D and
// R nullptr; slot -1 or NC_WS_SLOT_COUNT also gives nullptr.
const char *NC_WsSlotName(int slot)
{
    if (slot < 0 || slot >= NC_WS_SLOT_COUNT)
        return nullptr;
    return slot_names[slot];
}

int NC_ReturnOne()
{
    return 1;
}

int NC_ReturnZero()
{
    return 0;
}

void NC_NoOp()
{
}

// Writes the fixed kind code only when the out pointer is given, and answers 1 either way.
int NC_FileKindNotRecognised(const char *path, int *kind)
{
    if (kind)
        *kind = 0x100000;
    return 1;
}

// Message boxes: batch and scripted runs never block on a box. There the
// box's title and text go to the report output, or to the standard output
// when no console or connection takes report text.
static void report_box(NI_Handle window, const char *text, const char *title)
{
    // A null title or text becomes empty, so title "Error" with null text gives the line "Error:
    // ".
    std::string line = std::string(title ? title : "") + ": " + (text ? text : "");
    // A nonzero answer means the report output took the line; only otherwise does it go to the
    // standard output.
    if (NC_ReportText(window, line.c_str()))
        return;
    // Flushed at once so the line is not held in the buffer behind later output.
    fprintf(stdout, "%s\n", line.c_str());
    fflush(stdout);
}

int NC_WsMessageBox(NI_Handle window, const char *text, const char *title, int kind)
{
    // In batch mode the box is reported and answers 1 even when the slot is empty; the slot is
    // never called, so nothing blocks.
    if (NC_IsBatchMode()) {
        report_box(window, text, title);
        return 1;
    }
    if (!NC_WsTable.message_box)
        return 0;
    return NC_WsTable.message_box(window, text, title, kind);
}

int NC_WsMessageBoxEx(int ownerIsNative, void *owner, const char *text, const char *title,
                      int icon, int buttons)
{
    if (NC_IsBatchMode()) {
        // This variant has no model window to give, so the report goes out with a null window.
        report_box(nullptr, text, title);
        return 1;
    }
    if (!NC_WsTable.message_box_ex)
        return 0;
    return NC_WsTable.message_box_ex(ownerIsNative, owner, text, title, icon, buttons);
}

int NC_WsQuestionBox(NI_Handle window, const char *text, const char *title, int buttons)
{
    // Question boxes answer 1 in batch mode without reporting their text anywhere.
    if (NC_IsBatchMode())
        return 1;
    if (!NC_WsTable.question_box)
        return 0;
    return NC_WsTable.question_box(window, text, title, buttons);
}

int NC_WsHighlightObjects(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e,
                          intptr_t f, intptr_t g)
{
    // Highlighting runs only when display modifications are exactly 1 and the slot is filled; any
    // other value answers 0.
    if (NC_GetDisplayModifications() != 1 || !NC_WsTable.highlight_objects)
        return 0;
    return NC_WsTable.highlight_objects(a, b, c, d, e, f, g);
}

// Prompts name the dialog the core waits for while they run (commands from
// the host are refused meanwhile) and always clear the name afterwards.
static void name_prompt(const char *title, const char *fallback)
{
    // A non-empty title leaves the pending name untouched; only a null or empty title sets the
    // fallback.
    if (!title || !*title)
        NC_SetPendingDialog(fallback);
}

int NC_WsPromptEnum(NI_Handle window, int *value, const char *const *items, const char *text,
                    const char *title, intptr_t unused)
{
    // With an empty title the core waits on "Prompt for Enumeration" while the slot runs.
    name_prompt(title, "Prompt for Enumeration");
    int rc = 0;
    if (NC_WsTable.prompt_enum)
        rc = NC_WsTable.prompt_enum(window, value, items, text, title, unused);
    // Cleared even when the slot is empty, so the pending name never outlives the call.
    NC_SetPendingDialog("");
    return rc;
}

int NC_WsPromptInteger(NI_Handle window, int *value, int low, int high, const char *text,
                       const char *title, intptr_t unused)
{
    name_prompt(title, "Prompt for Integer");
    int rc = 0;
    if (NC_WsTable.prompt_integer)
        rc = NC_WsTable.prompt_integer(window, value, low, high, text, title, unused);
    NC_SetPendingDialog("");
    return rc;
}

int NC_WsPromptScalar(NI_Handle window, float *value, float low, float high, const char *text,
                      const char *title, intptr_t unused)
{
    name_prompt(title, "Prompt for Scalar");
    int rc = 0;
    if (NC_WsTable.prompt_scalar)
        rc = NC_WsTable.prompt_scalar(window, value, double(low), double(high), text, title,
                                      unused);
    NC_SetPendingDialog("");
    return rc;
}

int NC_WsPromptString(NI_Handle window, char *value, intptr_t defaultWord, const char *text,
                      const char *title, intptr_t unused, int length)
{
    name_prompt(title, "Prompt for String");
    int rc = 0;
    if (NC_WsTable.prompt_string)
        rc = NC_WsTable.prompt_string(window, value, defaultWord, text, title, unused, length);
    NC_SetPendingDialog("");
    return rc;
}

int NC_WsPromptText(NI_Handle window, char16_t *value, int size, intptr_t unused,
                    const char *text, const char *title, intptr_t key, int flag)
{
    // The text prompt names itself whatever the title is, unlike the other prompts.
    NC_SetPendingDialog("Prompt for Text");
    int rc = 0;
    if (NC_WsTable.prompt_text)
        rc = NC_WsTable.prompt_text(window, value, size, unused, text, title, key, flag);
    NC_SetPendingDialog("");
    return rc;
}

int NC_WsSetMagnifierScale(NI_Handle window, float scale)
{
    if (!NC_WsTable.set_magnifier_scale)
        return 0;
    // The scale is widened to double for the slot.
    return NC_WsTable.set_magnifier_scale(window, double(scale));
}

float *NC_WsGetZoomFactor(NI_Handle window, float *value)
{
    // With no slot, the caller's value is zeroed when given and the answer is nullptr.
    if (!NC_WsTable.get_zoom_factor) {
        if (value)
            *value = 0.0f;
        return nullptr;
    }
    return NC_WsTable.get_zoom_factor(window, value);
}

int NC_WsSendCommandText(const char *text)
{
    // The slot's result is discarded; the stub answers 1 even when the slot is empty.
    if (NC_WsTable.send_command_text)
        NC_WsTable.send_command_text(text);
    return 1;
}

int NC_WsGroupsChanged(NI_Handle window)
{
    int rc = 0;
    if (NC_WsTable.groups_changed)
        rc = NC_WsTable.groups_changed(window);
    // The panel notice goes out after the slot, whether or not the slot is filled; the slot's
    // result is still what is returned.
    NC_PanelDispatchEvent(window, nullptr, 0x200, 0, nullptr);
    return rc;
}

int NC_WsWindowChanged(NI_Handle window, int invalidate)
{
    // The clip limit is updated first, before both the slot and the panel notice.
    NC_UpdateClipLimit(window);
    int rc = 0;
    if (NC_WsTable.window_changed)
        rc = NC_WsTable.window_changed(window, invalidate);
    NC_PanelDispatchEvent(window, nullptr, 0x80, 0, nullptr);
    return rc;
}
