// Stand-ins for model services that are not built yet: each answers
// failure ("not available").
#include "ni_int.h"

// The writer's page value and page extent: no save option gives them.
int ni_writer_page(float *page, float *extent_width)
{
    if (page)
        *page = 0;
    if (extent_width)
        *extent_width = 0;
    return 0;
}
// The displayed state of a window is not kept yet.
int NI_SetWindowShown(NiWindow *w, int flag)
{
    return 1;
}
