// The point-entry record of a window and the helpers that take a command's
// arguments from its words or, when they are missing, from the user.
// NC_ operations answer 1 for success and 0 for failure.
#pragma once

#include <cstdint>

#include "did_types.h"
#include "nc_handle.h"

struct NcPromptRecord;
struct NcWindowRecord;

typedef int (*NcPromptCallback)(NcPromptRecord *prompt);
// which: 0 the tentative device point, 2 the tentative world point, 1 both.
typedef int (*NcConstraintCallback)(NcPromptRecord *prompt, int which);

// Interaction modes of a running prompt.
enum { NC_PROMPT_MODE_ORDINARY = -1, NC_PROMPT_MODE_MAGNIFIER = 6, NC_PROMPT_MODE_PAN = 12 };

enum { NC_PROMPT_STEP_TEXTS = 5, NC_SNAP_WORDS = 13 };

struct NcPromptRecord {
    const char          *pointOption;           // "xy"
    int                  pointOptionMinLength;  // 1
    const char         **stepTexts;             // process-wide table of NC_PROMPT_STEP_TEXTS
    int                  lastStepIndex;
    int                  interactionKind;       // 0..54
    int                  cursorKind;
    int                  minPoints, maxPoints;
    int                  pointCount;
    DidPoint            *worldPoints;           // caller's buffer of maxPoints + 1 points
    int                 *devicePoints;          // x, y pairs; set only while a prompt runs
    int                  pointerX, pointerY;    // -1: none
    int                  anchorX, anchorY;
    int                  savedAnchorX, savedAnchorY;
    float                lastWorldX, lastWorldY;
    float                savedLastWorldX, savedLastWorldY;
    int                  keyPress;
    float                keyPointX, keyPointY;
    int                  button, buttonDown;
    int                  pressTime, previousPressTime;
    int                  modifiers;             // 1 | 2 Control | 4 Shift | 8 key | 16 double
    int                  eventTime;
    int                  doneCode;
    NI_Handle            window;
    int                  areaX0, areaX1, areaY0, areaY1;
    int                  showReadout;
    void                *feedbackState;
    NcPromptCallback     crosshairCallback;
    NcPromptCallback     feedbackCallback;
    NcConstraintCallback constraintCallback;
    int                  previousModifiers;
    void                *callerData;
    int                  toolLoopActive;
    int                  coordinateSpace;       // 0 target sheet, 1 world
    float                constraintAngle;
    int                  snapAllowed;
    int                  snapFixedRadius;
    float                snapRadius;
    int                  snapMarkerX, snapMarkerY;
    int                  snapKind;
    float                referenceAngle;        // 500.0: none
    float                snapAngle, snapLength; // -1.0: none
    DidPoint             snapSegmentPoints[2];
    int                  snapSegmentFlag;
    float                lastSegmentLength;     // 1e33: none
    int32_t             *snapRecord;            // NC_SNAP_WORDS words
    NcWindowRecord      *owner;
    const char          *confirmTitle;
    int                  interactionMode;       // -1, 6, 12
    int                  pointerOutside;
    int                  readoutRequest;
    int32_t              savedSnap[NC_SNAP_WORDS];
    int                  savedSnapValid;
    void                *wrapPath;
    int                  wrapSegment, wrapShift;
    int                  centreX, centreY;
    void                *savedFilter, *savedMonitor;
    int32_t              tangentSnaps[3][NC_SNAP_WORDS];
    int                  tangentSnapCount;
};

// Fills the record for a prompt type; worldPoints must hold maxPoints + 1
// points. An unknown type prints a line and keeps only the common settings.
void NC_SetupPrompt(NcPromptRecord *prompt, int type, DidPoint *worldPoints, void *callerData);

// Points from the words (-xy x y, user units), then from the user when too
// few were given. 1 when at least minPoints are in the record.
int NC_GetPointsArg(NI_Handle window, int *count, char **words);

// A number from the words (-option value) checked against [low, high], else
// from the scalar prompt when a prompt text is given. conversion: 0 a length,
// 2 an x coordinate, 3 a y coordinate from user units to world; others none.
int NC_GetScalarArg(NI_Handle window, float *value, const char *option, int minimum, float low,
                    float high, const char *promptText, const char *promptTitle,
                    const char *promptKey, int conversion, int *count, char **words);

// Shows a cursor kind on the window (kind 4 only with the browse cursor on); 1.
int NC_SetCursorKind(NI_Handle window, int kind);

// The interactive entry of the remaining points; 1 when accepted.
int NC_InteractivePoints(NI_Handle window);

// Constraints of the tentative point.
int NC_ConstrainAngle(NcPromptRecord *prompt, int which);
int NC_ConstrainSquare(NcPromptRecord *prompt, int which);
int NC_ConstrainAspect(NcPromptRecord *prompt, int which);
int NC_ConstrainPolygon(NcPromptRecord *prompt, int which);
int NC_ConstrainScale(NcPromptRecord *prompt, int which);
int NC_ConstrainWrap(NcPromptRecord *prompt, int which);
