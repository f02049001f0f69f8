// Cuts device geometry at +-DID_DEVICE_LIMIT before a back end converts it to
// 16-bit platform coordinates: a far-off point keeps the direction of its
// segment instead of wrapping round to the other side of the window.
#include <vector>

#include "did_int.h"

static const float L = DID_DEVICE_LIMIT;

int DID_ClipSegmentToDevice(DidPoint *p0, DidPoint *p1)
{
    if (!p0 || !p1)
        return 0;
    // Liang-Barsky in double so that huge float inputs keep their precision.
    double x0 = p0->x, y0 = p0->y, dx = double(p1->x) - x0, dy = double(p1->y) - y0;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 + L, L - x0, y0 + L, L - y0};
    for (int i = 0; i < 4; i++) {
        if (!(q[i] == q[i]))
            return 0;   // NaN coordinate
        if (p[i] == 0) {
            if (q[i] < 0)
                return 0;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1)
                return 0;
            if (t > t0)
                t0 = t;
        } else {
            if (t < t0)
                return 0;
            if (t < t1)
                t1 = t;
        }
    }
    DidPoint a{float(x0 + t0 * dx), float(y0 + t0 * dy)};
    DidPoint b{float(x0 + t1 * dx), float(y0 + t1 * dy)};
    *p0 = a;
    *p1 = b;
    return 1;
}

// One Sutherland-Hodgman stage against the half-plane side * coord(axis) <= L.
static void clip_stage(const std::vector<DidPoint> &in, std::vector<DidPoint> &out, int axis,
                       float side)
{
    out.clear();
    size_t n = in.size();
    for (size_t i = 0; i < n; i++) {
        const DidPoint &a = in[i];
        const DidPoint &b = in[(i + 1) % n];
        double va = side * double(axis ? a.y : a.x);
        double vb = side * double(axis ? b.y : b.x);
        bool ina = va <= L, inb = vb <= L;
        if (ina)
            out.push_back(a);
        if (ina != inb) {
            double t = (L - va) / (vb - va);
            double x = a.x + t * (double(b.x) - a.x);
            double y = a.y + t * (double(b.y) - a.y);
            if (axis)
                y = side * L;
            else
                x = side * L;
            out.push_back(DidPoint{float(x), float(y)});
        }
    }
}

int DID_ClipPolygonToDevice(const DidPoint *pts, int n, DidPoint *out, int capacity)
{
    if (!pts || n < 1 || !out)
        return 0;
    std::vector<DidPoint> a(pts, pts + n), b;
    for (const DidPoint &p : a)
        if (!(p.x == p.x) || !(p.y == p.y))
            return 0;
    clip_stage(a, b, 0, 1);
    clip_stage(b, a, 0, -1);
    clip_stage(a, b, 1, 1);
    clip_stage(b, a, 1, -1);
    if (int(a.size()) > capacity)
        return -1;
    std::copy(a.begin(), a.end(), out);
    return int(a.size());
}
