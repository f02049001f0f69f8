// Building and freeing the record tree the context owns.
#include "ni_int.h"

#include <cstring>

int ni_init_default_sheet(NiContext *c, int load_startup)
{
    return 0;
}

void ni_free_model_tree(NiContext *c)
{
}

int NI_SetSelectColorName(const char *name)
{
    ni_ok();
    if (!name)
        return ni_fail(NI_E_NULL_ARG);
    if (strcmp(name, "native") == 0)
        return ni_fail(NI_E_BAD_HANDLE);
    if (!ni_ctx || !NC_ReplaceString(&ni_ctx->select_color_name, name))
        return ni_fail(NI_E_NO_MEMORY);
    return 0;
}

int NI_SetSelectColor(NiWindow *, const char *name)
{
    return NI_SetSelectColorName(name);
}

const char *NI_GetSelectColorName()
{
    return ni_ctx ? ni_ctx->select_color_name : nullptr;
}
