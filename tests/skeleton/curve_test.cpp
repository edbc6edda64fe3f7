// Bezier segments against a reference solved in double precision, including handle shapes with
// flat spots where a naive Newton step overshoots.
#include "engine/skeleton/skeleton_data.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sk;

namespace {

// One coordinate of a cubic Bezier at parameter s; x and y are evaluated separately.
double cubic(double p0, double p1, double p2, double p3, double s) {
    double r = 1 - s;
    return r * r * r * p0 + 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s * p3;
}

// Finds the s whose x matches by halving the range, then returns y there. This needs x to rise
// with s, which holds while both x handles lie between the end points. A hundred halvings take it
// to the limit of a double.
double reference(double x0, double y0, double cx1, double cy1, double cx2, double cy2, double x1, double y1, double x) {
    double lo = 0, hi = 1;
    for (int i = 0; i < 100; ++i) {
        double mid = (lo + hi) / 2;
        (cubic(x0, cx1, cx2, x1, mid) < x ? lo : hi) = mid;
    }
    return cubic(y0, cy1, cy2, y1, (lo + hi) / 2);
}

Timeline segment(float t0, float v0, float t1, float v1, Curve c, bool normalised) {
    Timeline t;
    t.stride = 1;
    t.normalised = normalised;
    t.times = {t0, t1};
    t.values = {v0, v1};
    // The first key's curve shapes the segment; the last key has none to shape, and its entry
    // keeps curves as long as times.
    t.curves = {c, Curve{}};
    return t;
}

}  // namespace

TEST(Curves, BezierMatchesAReferenceSolution) {
    struct Case { const char* name; float cx1, cy1, cx2, cy2; };
    const Case shapes[] = {
        {"ease in out", 0.25f, 0.1f, 0.25f, 1},
        {"sharp ease in", 0.9f, 0, 1, 0.1f},
        {"flat start", 0, 0, 0, 1},
        {"flat end", 1, 0, 1, 1},
        {"overshoot", 0.3f, 1.6f, 0.7f, -0.4f},
        {"handles outside the segment (clamped)", -0.5f, 0.2f, 1.5f, 0.8f},
    };
    for (const Case& c : shapes) {
        SCOPED_TRACE(c.name);
        // 3.x: handles normalised to the segment; 4.x: the same shape in absolute units on a
        // segment from (2 s, 10) to (4 s, 30).
        Timeline norm = segment(2, 10, 4, 30, {Curve::Bezier, c.cx1, c.cy1, c.cx2, c.cy2}, true);
        // Times span 2 and values 20, so a handle at (0.25, 0.1) becomes (2.5, 12).
        Timeline abs = segment(2, 10, 4, 30, {Curve::Bezier, 2 + 2 * c.cx1, 10 + 20 * c.cy1, 2 + 2 * c.cx2, 10 + 20 * c.cy2}, false);
        // Only the time handles are clamped; value handles may leave the segment, as in the
        // overshoot case. The timelines receive the raw handles and must clamp them on their own.
        double ncx1 = std::clamp(c.cx1, 0.0f, 1.0f), ncx2 = std::clamp(c.cx2, 0.0f, 1.0f);
        for (float t : {2.0f, 2.01f, 2.3f, 3.0f, 3.5f, 3.99f, 4.0f}) {
            double p = (t - 2) / 2.0;
            double want = 10 + 20 * reference(0, 0, ncx1, c.cy1, ncx2, c.cy2, 1, 1, p);
            EXPECT_NEAR(norm.valueAt(t, 0), want, 2e-3) << "t=" << t;
            EXPECT_NEAR(abs.valueAt(t, 0), want, 2e-3) << "t=" << t;
        }
    }
}

TEST(Curves, SteppedLinearAndOutsideTheKeys) {
    Timeline lin = segment(1, 0, 3, 10, {}, false);
    Timeline step = segment(1, 0, 3, 10, {Curve::Stepped}, false);
    EXPECT_FLOAT_EQ(lin.valueAt(0, 0), 0);  // before the first key: its value
    EXPECT_FLOAT_EQ(lin.valueAt(2, 0), 5);
    EXPECT_FLOAT_EQ(lin.valueAt(9, 0), 10);
    EXPECT_FLOAT_EQ(step.valueAt(2.99f, 0), 0);
    EXPECT_FLOAT_EQ(step.valueAt(3, 0), 10);
    // Gives the last key at or before the time, and -1 ahead of the first.
    EXPECT_EQ(lin.keyAt(0.5f), -1);
    EXPECT_EQ(lin.keyAt(1), 0);
    EXPECT_EQ(lin.keyAt(3), 1);
}
