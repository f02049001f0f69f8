// Small value types of the drawing layer that the model and the conversions
// share: the 2x3 affine matrix and the f32 point.
#pragma once

// x' = a x + c y + e, y' = b x + d y + f
struct DidMatrix {
    float a, b, c, d, e, f;
};

struct DidPoint {
    float x, y;
};
