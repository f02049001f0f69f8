// Building and freeing the record tree the context owns: the default
// properties sheet with the built-in patterns at start, and at the end the
// profile sheets, every window and the default properties sheet.
#include "ni_int.h"
#include "ni_int.h"

int ni_init_default_sheet(NiContext *c, int load_startup)
{
    NiSheetProps props{};
    props.type = NI_SHEET_OVERLAY;
    props.name = (char *)"default_properties_sheet";
    props.scale = 1.0f;
    props.visible = 0;
    c->default_sheet = NI_NewSheet(&props);
    if (!c->default_sheet)
        return 1;
    NiSheet *d = c->default_sheet;
    if (!d->patterns)
        return 1;
    NiPatternTable *builtin = NI_CreatePatternTable();
    if (!builtin)
        return 1;
    DID_MergePatternTable(d->patterns, builtin);
    DID_FreePatternTable(builtin);
    if (load_startup)
        NI_LoadStartupCgm(d);
    d->marker_defaults.color = d->line_defaults.color;
    return 0;
}

void ni_free_model_tree(NiContext *c)
{
    ni_free_default_profile();
    while (NiWindow *w = c->windows.first) {
        ni_list_unlink(c->windows, w);
        NI_FreeWindow(w);
    }
    ni_free_library_sheets(nullptr);
    if (c->default_sheet) {
        NiSheet *d = c->default_sheet;
        NI_DestroySheet(d);
        c->default_sheet = nullptr;
    }
}
