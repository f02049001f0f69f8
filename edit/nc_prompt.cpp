// The window's point-entry record: its creation and release, and the settings
// of each prompt type.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nc_prompt.h"
#include "nc_services.h"
#include "nc_state.h"
#include "nc_window.h"
#include "nc_ws.h"

namespace {

// Selects which constraint callback a prompt type installs; NONE installs none.
enum Constraint { NONE, ANGLE, SQUARE, ASPECT, POLYGON, SCALE, WRAP };
// In maxPoints, MANY means no fixed limit; NC_SetupPrompt replaces it with 1024 or 10000 depending
// on the profile kind.
enum { MANY = -1 };

// One row of the prompt table. The type is the lookup key, kind and cursor are copied into the
// record, minPoints and maxPoints bound point entry, and texts holds the step prompts.
struct PromptType {
    int         type;
    int         kind, cursor, minPoints, maxPoints;
    Constraint  constraint;
    int         space;   // 1 world coordinates
    // Entries a row leaves out are null, which NC_SetupPrompt relies on to find the last step
    // text.
    const char *texts[NC_PROMPT_STEP_TEXTS];
};

// Looked up by type, with each type listed at most once and not in order; numbers absent here are
// reported as unknown. Rows 52, 53 and 55 allow a second point with only one step text, and row 74
// has two texts but takes one point.
const PromptType prompt_types[] = {
    {0, 1, 1, 2, MANY, ANGLE, 0,
     {"Enter anchor point",
      "Enter directional point",
      "Enter mid point",
      "Enter directional point",
      "Enter anchor point"}},
    {1, 5, 1, 3, 3, ANGLE, 0,
     {"Enter callout pointer point",
      "Enter callout dogleg point",
      "Enter callout text point"}},
    {2, 3, 1, 2, 2, ANGLE, 0, {"Enter callout pointer point", "Enter callout text point"}},
    {3, 24, 1, 3, 3, ANGLE, 0,
     {"Enter arc center",
      "Enter arc start point",
      "Enter arc end point"}},
    {4, 25, 1, 3, 3, NONE, 0,
     {"Enter first point on arc",
      "Enter second point on arc",
      "Enter third point on arc"}},
    {5, 23, 1, 3, 3, ANGLE, 0,
     {"Enter arc center",
      "Enter arc start point",
      "Enter arc end point"}},
    {6, 18, 1, 2, 2, NONE, 0, {"Enter circle center", "Enter point on circle"}},
    {7, 22, 1, 3, 3, NONE, 0,
     {"Enter first point on circle",
      "Enter second point on circle",
      "Enter third point on circle"}},
    {8, 17, 1, 1, 1, NONE, 0, {"Enter circle center"}},
    {9, 19, 1, 1, 1, NONE, 0, {"Enter circle center"}},
    {36, 19, 1, 1, 1, NONE, 0, {"Enter circle center"}},
    {12, 3, 1, 2, 2, ANGLE, 0, {"Enter line start point", "Enter line end point"}},
    {13, 16, 1, 2, MANY, ANGLE, 0, {"Press button to start", "Release button to finish"}},
    {14, 16, 1, 2, MANY, ANGLE, 0, {"Press button to start", "Release button to finish"}},
    {15, 5, 1, 2, MANY, ANGLE, 0, {"Enter first point", "Enter next point"}},
    {16, 6, 1, 1, 1, NONE, 0, {"Enter polygon center"}},
    {17, 7, 1, 1, 1, NONE, 0, {"Enter polygon center"}},
    {18, 8, 1, 2, 2, POLYGON, 0, {"Enter polygon center", "Enter point on polygon"}},
    {19, 9, 1, 2, 2, POLYGON, 0, {"Enter polygon center", "Enter point on polygon"}},
    {20, 49, 1, 1, 1, ANGLE, 0, {"Enter point"}},
    {21, 10, 1, 2, 2, SQUARE, 0, {"Enter first corner", "Enter second corner"}},
    {22, 11, 1, 2, 2, ASPECT, 0, {"Enter first corner", "Enter second corner"}},
    {23, 14, 1, 2, 2, ANGLE, 0, {"Enter first corner", "Enter second corner"}},
    {24, 15, 1, 3, 3, ANGLE, 0,
     {"Enter first corner",
      "Enter second corner",
      "Enter third corner"}},
    {25, 41, 11, 1, 1, NONE, 0, {"Enter text location"}},
    {26, 44, 5, 1, 1, NONE, 1, {"Magnify"}},
    {27, 10, 12, 2, 2, NONE, 1, {"Enter first corner", "Enter second corner"}},
    {28, 26, 1, 2, 2, SQUARE, 0, {"Enter ellipse center", "Enter corner of bounding rectangle"}},
    {30, 32, 1, 3, 3, ANGLE, 0,
     {"Enter ellipse center",
      "Enter point on major diameter",
      "Enter point to specify minor diameter"}},
    {31, 33, 1, 3, 3, ANGLE, 0,
     {"Enter first point on major diameter",
      "Enter second point on major diameter",
      "Enter point to specify minor diameter"}},
    {32, 27, 1, 2, 2, NONE, 0, {"Enter ellipse center", "Enter point on ellipse"}},
    {33, 28, 1, 1, 1, NONE, 0, {"Enter circle center"}},
    {34, 29, 1, 3, 3, ANGLE, 0,
     {"Enter first point on ellipse",
      "Enter second point on ellipse",
      "Enter third point on ellipse"}},
    {38, 34, 1, 4, 4, ANGLE, 0,
     {"Enter ellipse center",
      "Enter corner of bounding rectangle",
      "Enter arc start point",
      "Enter arc end point"}},
    {40, 38, 1, 5, 5, ANGLE, 0,
     {"Enter arc center",
      "Enter point on major diameter",
      "Enter point to specify minor diameter",
      "Enter arc start point",
      "Enter arc end point"}},
    {41, 39, 1, 5, 5, ANGLE, 0,
     {"Enter first point on major diameter",
      "Enter second point on major diameter",
      "Enter point to specify minor diameter",
      "Enter arc start point",
      "Enter arc end point"}},
    {42, 35, 1, 3, 3, ANGLE, 0,
     {"Enter arc center",
      "Enter arc start point",
      "Enter arc end point"}},
    {43, 37, 1, 3, 3, ANGLE, 0,
     {"Enter arc center",
      "Enter arc start point",
      "Enter arc end point"}},
    {44, 36, 1, 3, 3, NONE, 0,
     {"Enter first point on arc",
      "Enter second point on arc",
      "Enter third point on arc"}},
    {45, 4, 6, 2, 2, ANGLE, 0, {"Locate drag origin", "Drag objects to new location"}},
    {46, 45, 9, 2, 2, ANGLE, 0, {"Indicate object(s) to drag", "Drag objects to new location"}},
    {47, 51, 17, 2, 2, ANGLE, 1, {"Indicate pan start point", "Drag view to new location"}},
    {48, 0, 0, 1, 1, NONE, 0, {"Enter point to rotate about"}},
    {49, 0, 0, 1, 1, NONE, 0, {"Enter point to scale about"}},
    {50, 46, 6, 2, 2, ANGLE, 0, {"Indicate rotation start point", "Rotate objects"}},
    {51, 47, 6, 2, 2, SCALE, 0, {"Indicate scale start point", "Scale objects"}},
    {52, 42, 9, 1, 2, NONE, 0, {"Select objects"}},
    {53, 43, 9, 1, 2, NONE, 0, {"Select objects"}},
    {54, 0, 0, 1, 1, NONE, 0, {"Enter point in image for color"}},
    {55, 42, 10, 1, 2, NONE, 0, {"Select points"}},
    {56, 42, 9, 1, 2, NONE, 1, {""}},
    {57, 48, 8, 1, 1, NONE, 0, {"Indicate model object"}},
    {58, 50, 0, 1, 1, NONE, 1, {"Apply Paintbrush"}},
    {59, 50, 0, 1, 1, NONE, 1, {"Apply Filterbrush"}},
    {60, 50, 0, 1, 1, NONE, 1, {"Apply Eraser"}},
    {61, 4, 6, 2, 2, ANGLE, 1, {"Locate drag origin", "Drag sheet to new location"}},
    {62, 4, 6, 1, 1, ANGLE, 1, {"Locate sheet"}},
    {63, 4, 6, 2, 2, ANGLE, 1, {"Locate drag origin", "Drag view to new location"}},
    {64, 2, 8, 1, 1, NONE, 1, {"Indicate sheet to be made active"}},
    {65, 2, 8, 1, 1, NONE, 1, {"Indicate hotspot to be made active"}},
    {66, 4, 9, 1, 1, ANGLE, 0, {"Enter symbol location"}},
    {67, 3, 1, 2, 2, ANGLE, 0, {"Enter first mirror line point", "Enter second mirror line point"}},
    {68, 3, 1, 1, 1, NONE, 0, {"Enter horizontal mirroring point"}},
    {69, 3, 1, 1, 1, NONE, 0, {"Enter vertical mirroring point"}},
    {70, 13, 9, 1, 1, NONE, 1, {"Enter page location"}},
    {71, 0, 9, 1, 1, NONE, 1, {}},
    {73, 52, 1, 1, 1, WRAP, 0, {"Locate wrap origin"}},
    {74, 53, 9, 1, 1, NONE, 0, {"Enter rectangle center", "Reset scale"}},
};

// The one step-text table every prompt record points at.
const char *step_texts[NC_PROMPT_STEP_TEXTS];

// NONE falls out of the switch to null, so those prompts run with no constraint.
NcConstraintCallback constraint_callback(Constraint c)
{
    switch (c) {
    case ANGLE: return NC_ConstrainAngle;
    case SQUARE: return NC_ConstrainSquare;
    case ASPECT: return NC_ConstrainAspect;
    case POLYGON: return NC_ConstrainPolygon;
    case SCALE: return NC_ConstrainScale;
    case WRAP: return NC_ConstrainWrap;
    case NONE: break;
    }
    return nullptr;
}

// Types 13, 14, 26, 27, 47 and 56 through 65 clear snapAllowed; every other type keeps the default
// of 1.
bool takes_unsnapped_points(int type)
{
    return type == 13 || type == 14 || type == 26 || type == 27 || type == 47 ||
           (type >= 56 && type <= 65);
}

} // namespace

// Allocates the record zeroed on first use and otherwise reuses it. Returns 0 only when the window
// has no data or the allocation fails.
int NC_InitPromptState(NI_Handle window)
{
    NcWindowRecord *rec = NC_GetWindowData(window);
    if (!rec)
        return 0;
    if (!rec->prompt) {
        // calloc zeroes every field, so devicePoints starts null and the free below does nothing
        // on the first call.
        rec->prompt = static_cast<NcPromptRecord *>(calloc(1, sizeof(NcPromptRecord)));
        if (!rec->prompt)
            return 0;
    }
    NcPromptRecord *p = rec->prompt;
    p->owner = rec;
    // These starting values are written on every call, not only after allocation, so a reused
    // record forgets its previous prompt.
    p->savedAnchorX = p->savedAnchorY = 0;
    p->lastWorldX = p->lastWorldY = 0.0f;
    p->savedLastWorldX = p->savedLastWorldY = 0.0f;
    p->pressTime = p->previousPressTime = 0;
    p->referenceAngle = 500.0f;
    p->snapAngle = p->snapLength = -1.0f;
    p->lastSegmentLength = 1e33f;
    // The old device-point buffer is freed before the pointer is cleared, so a reused record keeps
    // no buffer.
    free(p->devicePoints);
    p->devicePoints = nullptr;
    p->confirmTitle = nullptr;
    p->wrapPath = nullptr;
    p->wrapShift = 0;
    p->savedSnapValid = 0;
    return 1;
}

// Ends the feedback drawing and frees the record; a second call finds none.
void NC_ReleasePromptFeedback(NI_Handle window)
{
    NcWindowRecord *rec = NC_GetWindowData(window);
    if (!rec || !rec->prompt)
        return;
    // Feedback is ended before the free because NC_WsEndFeedback is handed the record itself.
    NC_WsEndFeedback(rec->prompt);
    free(rec->prompt->devicePoints);
    free(rec->prompt);
    // Clearing the pointer makes a second release return early and makes NC_InitPromptState
    // allocate a fresh record.
    rec->prompt = nullptr;
}

// Sets the per-prompt defaults, then copies the matching table row into the record. For an unknown
// type it prints a message and keeps the defaults, with every step text null.
void NC_SetupPrompt(NcPromptRecord *p, int type, DidPoint *worldPoints, void *callerData)
{
    if (!p)
        return;
    p->pointOption = "xy";
    p->pointOptionMinLength = 1;
    p->worldPoints = worldPoints;
    p->callerData = callerData;
    p->pointerX = p->pointerY = -1;
    p->interactionMode = NC_PROMPT_MODE_ORDINARY;
    p->snapAllowed = 1;
    // step_texts is shared by every record, so setting up one prompt replaces the step texts that
    // any other record points at.
    for (const char *&t : step_texts)
        t = nullptr;
    p->stepTexts = step_texts;

    const PromptType *row = nullptr;
    // The loop has no break and keeps the last match; since each type appears once, that is the
    // only match.
    for (const PromptType &r : prompt_types)
        if (r.type == type)
            row = &r;
    if (!row) {
        printf("[NC_SetupPrompt] Unknown type in NC_SetupPrompt [%d]\n", type);
        return;
    }
    int last = 0;
    // last ends as the index of the final non-null text, or 0 when there is none; type 1 fills
    // three texts, so its lastStepIndex is 2.
    for (int i = 0; i < NC_PROMPT_STEP_TEXTS; ++i)
        if ((step_texts[i] = row->texts[i]))
            last = i;
    // Row 71 lists no texts, so its first step text is callerData read as a string, and
    // lastStepIndex stays 0.
    if (type == 71)   // the caller's own text
        step_texts[0] = static_cast<const char *>(callerData);
    p->lastStepIndex = last;
    p->interactionKind = row->kind;
    p->cursorKind = row->cursor;
    p->minPoints = row->minPoints;
    // A row with MANY, such as type 15, gets 1024 when the profile kind is 2 and 10000 otherwise.
    p->maxPoints = row->maxPoints == MANY ? (NC_GetProfileKind() == 2 ? 1024 : 10000)
                                          : row->maxPoints;
    p->constraintCallback = constraint_callback(row->constraint);
    p->coordinateSpace = row->space;
    // Done last so it overrides the snapAllowed default set at the top.
    if (takes_unsnapped_points(type))
        p->snapAllowed = 0;
}
