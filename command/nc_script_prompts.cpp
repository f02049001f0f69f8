// The prompt built-ins: a value, a choice, a yes or no, a message, or points
// in the drawing, asked on the target window through the prompts every
// command uses. Each answers NG_ERROR without a target window.
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bas.h"
#include "nc.h"
#include "nc_command.h"
#include "nc_prompt.h"
#include "nc_script.h"
#include "nc_services.h"
#include "nc_strings.h"
#include "nc_view.h"
#include "nc_window.h"
#include "nc_ws.h"

namespace {

// The dialog ids run on from 1002 in this order. NG_YES and NG_NO are results stored for scripts.
// NG_YESNOABORT and the dialog kinds are compared with script arguments. MIL_D_28003 is compared
// with NC_GetProfileKind() in prompt_vector.
enum {
    ID_INTEGER = 1002, ID_STRING, ID_FILENAME, ID_SCALAR, ID_LIST, ID_TEXT, ID_VECTOR,
    ID_QUESTION, ID_STATEMENT, ID_STATEMENT_LINES,
    NG_YES = 0, NG_NO = 1, NG_YESNOABORT = 1, NG_DIALOG_WARNING = 1, NG_DIALOG_ERROR = 2,
    MIL_D_28003 = 2,
};

// The value prompts ask even when a command line gives options: one dummy word.
struct DummyWords {
    char  word[4] = "foo";
    char *words[2] = {word, nullptr};
    // Each NC_ScriptPrompt call makes a new DummyWords, so the prompts receive the count by
    // pointer on a new copy each time.
    int   count = 1;
};

// The items of a one-dimensional string array; false when it is none.
bool string_items(BasValue *array, std::vector<std::string> *items)
{
    // Items are appended without clearing the vector. For bounds 1..3 it gets three items. Failing
    // bounds return false and add none.
    int lower = 0, upper = -1;
    if (!BAS_GetArrayBounds(array, &lower, &upper))
        return false;
    for (int i = lower; i <= upper; i++)
        items->push_back(BAS_GetString(BAS_GetArrayElement(array, i)));
    return true;
}

// The pointers borrow from items, so items must outlive the list and stay unchanged. A nullptr
// ends the list.
std::vector<const char *> pointers(const std::vector<std::string> &items)
{
    std::vector<const char *> out;
    for (const std::string &s : items)
        out.push_back(s.c_str());
    out.push_back(nullptr);
    return out;
}

// A matching entry sets the interaction kind and fixes the point count when points is nonzero.
// angle picks NC_ConstrainAngle before square picks NC_ConstrainSquare.
struct PromptKind {
    int  kind;              // the script's point-entry constant
    int  interaction;       // the prompt record's interaction kind
    int  points;            // exactly so many; 0: from the limits
    bool angle, square;     // the constraint
};

// Kinds 3 and 10 share interaction 3 and the angle constraint. In prompt_vector, kind 10 also
// starts from the first point already in the array.
const PromptKind prompt_kinds[] = {
    {1, 0, 1, false, false},   {3, 3, 2, true, false},     {4, 5, 0, true, false},
    {5, 10, 2, false, true},   {6, 16, 0, true, false},    {7, 18, 2, false, false},
    {9, 26, 2, false, true},   {10, 3, 2, true, false},
};

const char *const step_first_next[] = {"Enter first point", "Enter next point", nullptr};
const char *const step_single[] = {"Enter point", nullptr};

// The argument layout is: args[1] is a point array with x and y fields, args[2] receives the
// count, args[3] is the kind, and args[4] to args[6] are optional step texts and minimum and
// maximum counts. It sets up the window's prompt record, runs NC_GetPointsArg, and copies the
// converted points back. The return value is NG_OK, NG_CANCEL or NG_ERROR.
int prompt_vector(NI_Handle window, int count, BasValue **args)
{
    NcWindowRecord *record = NC_GetWindowData(window);
    NcPromptRecord *p = record ? record->prompt : nullptr;
    if (!p)
        return NG_ERROR;
    BasValue *pointsArray = args[1];
    p->pointOption = "xy";
    p->pointOptionMinLength = 1;
    p->constraintCallback = nullptr;
    p->coordinateSpace = 0;
    p->cursorKind = 1;
    p->snapAllowed = 1;
    p->stepTexts = nullptr;
    p->worldPoints = nullptr;
    int kind = BAS_GetInt(args[3]);
    // The defaults are 1 to 1024 or 1 to 10000 points, depending on the profile kind. A table
    // entry with a fixed count overrides both.
    p->minPoints = count >= 5 ? BAS_GetInt(args[5]) : 1;
    p->maxPoints = count >= 6 ? BAS_GetInt(args[6])
                              : (NC_GetProfileKind() == MIL_D_28003 ? 1024 : 10000);
    for (const PromptKind &k : prompt_kinds)
        if (k.kind == kind) {
            p->interactionKind = k.interaction;
            if (k.points)
                p->minPoints = p->maxPoints = k.points;
            p->constraintCallback = k.angle ? NC_ConstrainAngle
                                    : k.square ? NC_ConstrainSquare : nullptr;
        }
    // A minimum below 1 is raised to 1. A maximum below the minimum or above 100000 gives NG_ERROR
    // before any buffer is made, for example minimum 5 with maximum 3.
    if (p->minPoints < 1)
        p->minPoints = 1;
    if (p->maxPoints < p->minPoints || p->maxPoints > 100000)
        return NG_ERROR;
    std::vector<std::string> steps;
    std::vector<const char *> stepPtrs;
    // Script step texts end at index size - 1. A fixed count (maximum equal to minimum, as with
    // kind 3's two points) uses the single "Enter point" text, and a range uses first and next.
    if (count >= 4 && string_items(args[4], &steps)) {
        stepPtrs = pointers(steps);
        p->lastStepIndex = static_cast<int>(steps.size()) - 1;
        p->stepTexts = stepPtrs.data();
    } else if (p->maxPoints - p->minPoints < 1) {
        p->stepTexts = const_cast<const char **>(step_single);
        p->lastStepIndex = 0;
    } else {
        p->stepTexts = const_cast<const char **>(step_first_next);
        p->lastStepIndex = 1;
    }
    // The prompt writes points into this buffer of maxPoints + 1 entries. The record's pointers to
    // it and to stepPtrs are cleared on every return after this, so no dangling pointers remain.
    std::vector<DidPoint> buffer(static_cast<size_t>(p->maxPoints) + 1);
    p->worldPoints = buffer.data();
    int wordCount = 0;
    // For kind 10, the words "foo -xy X Y" pass the first array element's coordinates to the
    // prompt as its starting point. Other kinds pass no words.
    char w0[] = "foo", w1[] = "-xy", wx[64], wy[64];
    char *words[5] = {w0, w1, wx, wy, nullptr};
    bool linePoint = kind == 10;
    if (linePoint) {
        BasValue *first = BAS_GetArrayElement(pointsArray, 0);
        int lower = 0, upper = -1;
        // Element 0 is a fallback; a non-empty array's own lower bound is preferred.
        if (BAS_GetArrayBounds(pointsArray, &lower, &upper) && upper >= lower)
            first = BAS_GetArrayElement(pointsArray, lower);
        if (!first) {
            p->stepTexts = nullptr;
            p->worldPoints = nullptr;
            return NG_ERROR;
        }
        snprintf(wx, sizeof wx, "%f", BAS_GetSingle(BAS_GetField(first, "x")));
        snprintf(wy, sizeof wy, "%f", BAS_GetSingle(BAS_GetField(first, "y")));
        wordCount = 4;
    }
    int got = NC_GetPointsArg(window, linePoint ? &wordCount : nullptr, linePoint ? words : nullptr);
    // The prompt reports how many points it took in pointCount.
    int n = p->pointCount;
    p->stepTexts = nullptr;
    p->worldPoints = nullptr;
    if (!got || n <= 0)
        return NG_CANCEL;
    int lower = 0, upper = -1;
    BAS_GetArrayBounds(pointsArray, &lower, &upper);
    // The array is only grown, never shrunk. Elements past n keep their old values, and args[2]
    // tells the script how many are valid.
    if (upper - lower + 1 < n && BAS_ResizeArray(pointsArray, lower, lower + n - 1) != 0)
        return NG_ERROR;
    for (int i = 0; i < n; i++) {
        float xy[2] = {buffer[static_cast<size_t>(i)].x, buffer[static_cast<size_t>(i)].y};
        // Each point is converted by NC_ConvertUserUnitsPoint before it is stored.
        NC_ConvertUserUnitsPoint(window, xy, 1);
        BasValue *pt = BAS_GetArrayElement(pointsArray, lower + i);
        BAS_SetSingle(BAS_GetField(pt, "x"), xy[0]);
        BAS_SetSingle(BAS_GetField(pt, "y"), xy[1]);
    }
    BAS_SetInt(args[2], n);
    return NG_OK;
}

} // namespace

void NC_ScriptPrompt(int id, int count, BasValue **args)
{
    // args[0] takes the result and the optional arguments are counted from 1. An index above count
    // yields the fallback, or nullptr from arg.
    auto arg = [&](int i) { return i <= count ? args[i] : nullptr; };
    auto text_or = [&](int i, const char *fallback) {
        return i <= count ? BAS_GetString(args[i]) : std::string(fallback);
    };
    auto int_or = [&](int i, int fallback) { return i <= count ? BAS_GetInt(args[i]) : fallback; };
    auto float_or = [&](int i, float fallback) {
        return i <= count ? BAS_GetSingle(args[i]) : fallback;
    };
    // Preset to NG_ERROR, so every early break or missing target window leaves NG_ERROR. The
    // statement ids never set a result.
    BasValue *result = args[0];
    if (id != ID_STATEMENT && id != ID_STATEMENT_LINES)
        BAS_SetInt(result, NG_ERROR);
    NI_Handle window = nullptr;
    NC_GetTargetWindow(&window, nullptr);
    if (!window)
        return;
    DummyWords dummy;
    switch (id) {
    case ID_INTEGER: {
        // args: 1 output, 2 prompt, 3 title, 4 and 5 range (default -32768 to 32767), 6 initial
        // value.
        int value = int_or(6, 0);
        std::string prompt = text_or(2, "Enter an integer:"), title = text_or(3, "Enter Integer");
        if (NC_CheckIntegerRange(window, &value, int_or(4, -32768), int_or(5, 32767), nullptr, 0,
                                 nullptr, nullptr, prompt.c_str(), title.c_str(), 0) == 1) {
            BAS_SetInt(arg(1), value);
            BAS_SetInt(result, NG_OK);
        } else {
            BAS_SetInt(result, NG_CANCEL);
        }
        break;
    }
    case ID_STRING: {
        std::string def = text_or(5, "");
        // The length is at least the default's size + 1, so the default fits with its terminator.
        // For default "abc" with limit 2, length is 4. A length above 1 << 20 leaves NG_ERROR.
        int length = std::max(int_or(4, 80), static_cast<int>(def.size()) + 1);
        if (length <= 0 || length > (1 << 20))
            break;
        std::vector<char> buf(static_cast<size_t>(length) + 1, '\0');
        memcpy(buf.data(), def.c_str(), def.size());
        std::string prompt = text_or(2, "Enter string:"), title = text_or(3, "Enter String");
        if (NC_GetParameter(window, buf.data(), length, nullptr, 0, prompt.c_str(), title.c_str(),
                            0, &dummy.count, dummy.words) == 1) {
            BAS_SetString(arg(1), buf.data());
            BAS_SetInt(result, NG_OK);
        } else {
            BAS_SetInt(result, NG_CANCEL);
        }
        break;
    }
    case ID_FILENAME:
        break;   // the file dialog comes with the dialogs of the window layer
    case ID_SCALAR: {
        float value = float_or(6, 0.0f);
        std::string prompt = text_or(2, "Enter scalar:"), title = text_or(3, "Enter Scalar");
        // Without range arguments, the range spans every finite float.
        if (NC_GetScalarArg(window, &value, nullptr, 0, float_or(4, -FLT_MAX), float_or(5, FLT_MAX),
                            prompt.c_str(), title.c_str(), nullptr, 1, &dummy.count,
                            dummy.words) == 1) {
            BAS_SetSingle(arg(1), value);
            BAS_SetInt(result, NG_OK);
        } else {
            BAS_SetInt(result, NG_CANCEL);
        }
        break;
    }
    case ID_LIST: {
        std::vector<std::string> items;
        // The argument must be a string array, or the result stays NG_ERROR. A chosen index
        // outside the items counts as a cancel.
        if (!string_items(arg(2), &items))
            break;
        std::vector<const char *> ptrs = pointers(items);
        std::string prompt = text_or(3, "Select item"), title = text_or(4, "Select Item");
        int chosen = 0;
        if (NC_WsPromptEnum(window, &chosen, ptrs.data(), prompt.c_str(), title.c_str(), 0) == 1 &&
            chosen >= 0 && static_cast<size_t>(chosen) < items.size()) {
            BAS_SetInt(arg(1), chosen);
            BAS_SetInt(result, NG_OK);
        } else {
            BAS_SetInt(result, NG_CANCEL);
        }
        break;
    }
    case ID_TEXT: {
        std::string def = text_or(4, "");
        int length = std::max(int_or(3, 32767), static_cast<int>(def.size()) + 1);
        if (length <= 0 || length > (1 << 20))
            break;
        std::vector<char16_t> buf(static_cast<size_t>(length) + 1, u'\0');
        // Each default byte is widened on its own, with no character decoding.
        for (size_t i = 0; i < def.size(); i++)
            buf[i] = static_cast<unsigned char>(def[i]);
        std::string prompt = text_or(2, "Enter text");
        if (NC_WsPromptText(window, buf.data(), length, 0, prompt.c_str(), def.c_str(), 0, 0) == 1) {
            // The terminator at index length ends the text even if the prompt filled all length
            // characters.
            buf[static_cast<size_t>(length)] = u'\0';
            char *narrow = nullptr;
            // If narrowing fails, the result stays NG_ERROR.
            if (NC_WideToNarrow(&narrow, buf.data()) && narrow) {
                BAS_SetString(arg(1), narrow);
                free(narrow);
                BAS_SetInt(result, NG_OK);
            }
        } else {
            BAS_SetInt(result, NG_CANCEL);
        }
        break;
    }
    case ID_VECTOR:
        BAS_SetInt(result, prompt_vector(window, count, args));
        break;
    case ID_QUESTION: {
        std::string textArg = text_or(1, ""), title = text_or(2, "Yes/No?");
        // Only a style argument of 1 selects the second button set.
        int buttons = int_or(3, 0) == NG_YESNOABORT ? 1 : 0;
        int answer = NC_WsQuestionBox(window, textArg.c_str(), title.c_str(), buttons);
        // Answer 3 gives NG_YES (0), 2 gives NG_NO (1), 6 gives 2, and anything else gives
        // NG_ERROR.
        BAS_SetInt(result, answer == 3 ? NG_YES : answer == 2 ? NG_NO : answer == 6 ? 2 : NG_ERROR);
        break;
    }
    case ID_STATEMENT:
    case ID_STATEMENT_LINES: {
        int kind = int_or(3, 0);
        // A kind of 1 gives box kind 1, 2 gives 2, and any other value gives 0.
        int boxKind = kind == NG_DIALOG_WARNING ? 1 : kind == NG_DIALOG_ERROR ? 2 : 0;
        std::string title = text_or(2, "");
        std::string message;
        if (id == ID_STATEMENT) {
            message = text_or(1, "");
        } else {
            std::vector<std::string> lines;
            if (!string_items(arg(1), &lines))
                break;
            // The lines are joined with line feeds, without a trailing one.
            for (size_t i = 0; i < lines.size(); i++)
                message += (i ? "\n" : "") + lines[i];
        }
        NC_WsMessageBox(window, message.c_str(), title.c_str(), boxKind);
        break;
    }
    default:
        break;
    }
}
