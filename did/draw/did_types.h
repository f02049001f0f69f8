// Small value types of the drawing layer that the model and the conversions
// share: the 2x3 affine matrix, the f32 point and the f32 box.
#pragma once

// x' = a x + c y + e, y' = b x + d y + f
struct DidMatrix {
    float a, b, c, d, e, f;
};

struct DidPoint {
    float x, y;
};

// An axis-aligned box or clip rectangle; "min" and "max" are what the caller
// stored, the layer does not reorder them unless an operation says so.
struct DidBox {
    float xmin, ymin, xmax, ymax;
};
