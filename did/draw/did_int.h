// Records and helpers shared by the drawing layer's own files.
#pragma once

#include "did.h"
#include "ni_records.h"

enum {
    DID_PATTERN_MAX_SIDE = 2048,    // pattern images and cell grids
    DID_ARC_POINTS       = 2048,
    DID_BEZIER_SEGMENTS  = 1366,
    DID_BEZIER_POINTS    = 1025,
};

// Process-wide state of the drawing layer; defined in did_module.cpp only.
struct DidState {
    bool initialised;
    float cos_sin[360][2];      // {cos, sin} per degree, accumulated single-precision step
    DidAllocHook alloc_hook;    // null: process heap
    DidFreeHook free_hook;
    int butt_caps;              // process word of DID_SetButtCaps
    QlLineProps highlight_line; // attributes of mode 2, set by DID_SetHighlightAttributes
    QlFillProps highlight_fill;
    int highlight_function;
    int grid[4][DID_PATTERN_MAX_SIDE];        // step tables of a pattern tile
    DidPoint arc_points[DID_ARC_POINTS];      // shared arc buffer, valid until the next call
    DidPoint bezier_segments[DID_BEZIER_SEGMENTS][4];
    DidPoint bezier_points[DID_BEZIER_POINTS];
};
extern DidState did_state;

// One tile of the device pattern cache.
struct DidPatternSlot {
    const DidNamedPattern *entry;   // key (address of the table entry); borrowed
    float wx, wy;                   // device width vector
    float cx, cy;                   // device far corner (width + height vector)
    DidPixmap pattern;              // owned; freed through slot 18
    int32_t red, green, blue;
    int color_flag;                 // 1: drawn in red, green, blue
    int two_color;
    uint8_t state;                  // DID_SLOT_FREE or DID_SLOT_USED
};

enum { DID_SLOT_USED = 1, DID_SLOT_FREE = 255 };

struct DidPatternCache {
    int count;
    int last_used;                  // index of the slot filled last
    DidPatternSlot *slots;          // owned, count entries
};

// Whether an object drawer goes on: its box meets a clip rectangle (or the
// test is skipped).
static inline bool did_box_visible(DidDevice *dev, const QlBox &box, int skip_test)
{
    if (skip_test == 1)
        return true;
    DidBox b{box.xmin, box.ymin, box.xmax, box.ymax};
    return DID_BoxIntersectsAny(&b, dev->active_clip, dev->active_clip_count) != 0;
}

// A drawer's last step: the extent box after a successful slot, when the device shows boxes.
static inline int did_finish_extent(DidDevice *dev, int rc, const QlBox &box, int skip_test)
{
    if (rc == 1 && skip_test != 1 && dev->box_visible && dev->ops->draw_extent_box) {
        DidBox b{box.xmin, box.ymin, box.xmax, box.ymax};
        return dev->ops->draw_extent_box(dev, &b);
    }
    return rc;
}

// Maps a point through a matrix (no rounding).
static inline DidPoint did_map(const DidMatrix &m, DidPoint p)
{
    return DidPoint{m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

static inline DidMatrix did_identity()
{
    return DidMatrix{1, 0, 0, 1, 0, 0};
}

// Float to int without undefined behaviour for values out of range or NaN.
int did_to_int(float v);

// Plane geometry and object helpers of the model that the drawers use.
#include "geo.h"
void QL_EllipseArcAngles(DidPoint start, DidPoint end, float rotation, float r1, float r2,
                         float *a0, float *a1);
