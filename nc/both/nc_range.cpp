// Integer options checked against a range, for window sizes, positions and
// the other integer options of the commands.
#include <cmath>

#include "nc_options.h"
#include "nc_services.h"
#include "nc_ws.h"

int NC_CheckIntegerRange(NI_Handle window, int *value, int low, int high, const char *option,
                         int minimum, int *count, char **argv, const char *promptText,
                         const char *promptTitle, intptr_t promptHelp)
{
    if (!value)
        return 0;
    double v = 0.0;
    if (argv && count &&
        NC_GetOptionValue("%lf", option, minimum, &v, sizeof v, count, argv) == 1) {
        if (!(v >= low && v <= high)) {   // NaN is outside too
            NC_WsMessageBox(window, "Value out of range", "Integer Error", 2);
            return 0;
        }
        *value = int(std::trunc(v));
        return 1;
    }
    if (!promptText)
        return 0;
    return NC_WsPromptInteger(window, value, low, high, promptText, promptTitle, promptHelp);
}
