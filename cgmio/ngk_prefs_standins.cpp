// Preferences and page setup structures are not read from files yet: "not
// available" (-1); the structure reader passes them over.
#include "ngk_struct.h"

int NGK_BeginPreferences(CgmElementRecord *)
{
    return -1;
}

int NGK_BeginPageProperties(CgmElementRecord *)
{
    return -1;
}
