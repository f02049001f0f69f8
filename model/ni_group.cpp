// Freeing the groups of a sheet with their extension records and own objects.
#include "ni_int.h"
#include "ql_object.h"

#include <cstring>

void ni_free_extension_value(QlExtension *v)
{
    switch (v->type) {
    case QL_EXT_TEXT:
        free(v->u.text.value);
        NC_FreeStringArray(v->u.text.constraint_strings, 1);
        break;
    case QL_EXT_NUMBER:
        free(v->u.number.values);
        free(v->u.number.constraint_values);
        break;
    case QL_EXT_PAIR:
        free(v->u.pair.constraint_pairs);
        break;
    case QL_EXT_ACTION:
    case QL_EXT_EVENT:
        NC_FreeStringArray(v->u.list.values, 1);
        break;
    default:
        break;
    }
    memset(&v->u, 0, sizeof v->u);
    v->has_value = 0;
}

void ni_free_group_props(NiGroupProps *p)
{
    free(p->id);
    free(p->structure_type);
    free(p->comment);
    free(p->color);
    free(p->flash_color);
    free(p->second_name);
    *p = NiGroupProps{};
}

void NI_FreeGroup(NiGroup *g)
{
    if (!g || g->kind != NI_KIND_GROUP)
        return;
    ni_free_group_props(&g->props);
    while (NiExtension *x = g->extensions.first) {
        ni_list_unlink(g->extensions, x);
        ni_free_extension_value(&x->value);
        free(x);
    }
    NI_RemoveAllObjects(&g->own_objects);
    free(g);
}

void ni_free_sheet_groups(NiSheet *s)
{
    while (NiGroup *g = s->groups.first) {
        ni_list_unlink(s->groups, g);
        NI_FreeGroup(g);
    }
}
