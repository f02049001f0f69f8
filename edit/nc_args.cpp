// Command arguments taken from the words or, when missing, asked of the user.
#include <cmath>

#include "nc_options.h"
#include "nc_prompt.h"
#include "nc_state.h"
#include "nc_view.h"
#include "nc_window.h"
#include "nc_ws.h"

// Takes one float from the option in the words when it is present and checks that it lies in [low,
// high]. Otherwise it asks through a scalar prompt and returns that prompt's answer whenever it is
// not 1. Conversion 0 then treats the value as a length, 2 as a point's x and 3 as a point's y;
// other values leave it as entered.
int NC_GetScalarArg(NI_Handle window, float *value, const char *option, int minimum, float low,
                    float high, const char *promptText, const char *promptTitle,
                    const char *promptKey, int conversion, int *count, char **words)
{
    if (!value)
        return 0;
    bool from_words = false;
    if (option && count && words &&
        NC_GetOptionValue("%f", option, minimum, value, sizeof *value, count, words) == 1) {
        if (!(*value >= low && *value <= high)) {   // NaN is outside too
            NC_WsMessageBox(window, "Value out of range", "Scalar Error", 2);
            return 0;
        }
        from_words = true;
    }
    if (!from_words) {
        if (!promptText)
            return 0;
        int answer = NC_WsPromptScalar(window, value, low, high, promptText, promptTitle,
                                       reinterpret_cast<intptr_t>(promptKey));
        if (answer != 1)
            return answer;
    }
    // Point conversion works on a pair, so the value goes into its own slot with the other slot
    // left at zero.
    float p[2] = {0.0f, 0.0f};
    switch (conversion) {
    case 0:
        NC_ConvertUserUnitsLength(window, value, 0);
        break;
    case 2:
        p[0] = *value;
        NC_ConvertUserUnitsPoint(window, p, 0);
        *value = p[0];
        break;
    case 3:
        p[1] = *value;
        NC_ConvertUserUnitsPoint(window, p, 0);
        *value = p[1];
        break;
    default:
        break;
    }
    return 1;
}

int NC_GetPointsArg(NI_Handle window, int *count, char **words)
{
    NcWindowRecord *rec = NC_GetWindowData(window);
    NcPromptRecord *p = rec ? rec->prompt : nullptr;
    if (!p || !p->worldPoints)
        return 0;
    p->pointCount = 0;
    // Reads xy pairs from the words until the prompt's maximum is reached or no further pair
    // parses, storing each converted point and remembering the last.
    while (p->pointCount < p->maxPoints && count && words) {
        float xy[2];
        if (NC_GetOptionPair("%f", p->pointOption, p->pointOptionMinLength, &xy[0], &xy[1],
                             count, words) != 1)
            break;
        NC_ConvertUserUnitsPoint(window, xy, 0);
        if (!std::isfinite(xy[0]) || !std::isfinite(xy[1]))   // not a point
            break;
        p->worldPoints[p->pointCount] = {xy[0], xy[1]};
        p->lastWorldX = xy[0];
        p->lastWorldY = xy[1];
        p->pointCount++;
    }
    // Enough points from the words moves context 4 on to 5. Too few falls back to interactive
    // entry, but only when the prompt has a first step text.
    if (p->pointCount >= p->minPoints) {
        if (NC_GetCommandContext() == 4)
            NC_SetCommandContext(5);
        return 1;
    }
    if (p->stepTexts && p->stepTexts[0])
        return NC_InteractivePoints(window);
    return 0;
}

int NC_SetCursorKind(NI_Handle window, int kind)
{
    NcWindowRecord *rec = NC_GetWindowData(window);
    if (!rec)
        return 1;
    // Kind 4 is applied only when the browse cursor setting is 1; either way the call reports 1.
    if (kind == 4 && NC_GetBrowseCursor() != 1)
        return 1;
    NC_WsSetCursor(rec->prompt, kind);
    return 1;
}
