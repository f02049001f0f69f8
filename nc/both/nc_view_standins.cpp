// Operations of the editing layer that views and the view commands call
// before it exists; each answers failure.
#include "nc_view.h"

int NC_ZoomOneToOne(NI_Handle)
{
    return 0;
}
