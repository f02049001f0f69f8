// Stand-ins for the font catalogue until the font module lands: no catalogue.
#include <cstddef>

struct FontCatalog;
struct FontCatalogEntry;

FontCatalog *FNT_BuildCatalog(int)
{
    return nullptr;
}

int FNT_FreeCatalog()
{
    return 0;
}

const char *FNT_GetDefaultFontName()
{
    return "";
}

int FNT_FindFamily(const char *name, FontCatalogEntry **out)
{
    if (out)
        *out = nullptr;
    return name ? 0 : 1;
}

int FNT_AddAlias(const char *, FontCatalogEntry **out)
{
    if (out)
        *out = nullptr;
    return 1;
}
