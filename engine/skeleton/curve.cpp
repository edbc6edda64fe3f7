// Curve evaluation for timelines. Bezier segments are solved (bisection on the monotone x of the
// cubic) rather than sampled into line segments, so a value at a known time is exact to float
// precision.
#include "engine/skeleton/skeleton_data.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sk {
namespace {

inline float cubic(float p0, float p1, float p2, float p3, float s) {
    float r = 1 - s;
    return r * r * r * p0 + 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s * p3;
}

// y of the cubic through (x0,y0) (cx1,cy1) (cx2,cy2) (x1,y1) where its x equals `x`. Handle x
// values are clamped into [x0, x1] so x is monotone. Newton's method from the linear guess
// converges in a few steps on typical easing curves; bisection covers the flat spots.
float solveBezier(float x0, float y0, float cx1, float cy1, float cx2, float cy2, float x1, float y1, float x) {
    cx1 = std::clamp(cx1, x0, x1);
    cx2 = std::clamp(cx2, x0, x1);
    const float span = x1 - x0;
    const float tol = span * 1e-6f;
    // x(s) as a polynomial: ((ax s + bx) s + cx) s + x0.
    const float cx = 3 * (cx1 - x0), bx = 3 * (cx2 - cx1) - cx, ax = (x1 - x0) - cx - bx;
    float s = span > 0 ? (x - x0) / span : 0;
    bool done = false;
    for (int i = 0; i < 6; ++i) {
        float err = ((ax * s + bx) * s + cx) * s + x0 - x;
        if (std::fabs(err) <= tol) { done = true; break; }
        float slope = (3 * ax * s + 2 * bx) * s + cx;
        if (std::fabs(slope) < 1e-6f * span) break;
        s -= err / slope;
        if (s < 0 || s > 1) break;
    }
    if (!done) {
        float lo = 0, hi = 1;
        for (int i = 0; i < 32; ++i) {
            float mid = (lo + hi) * 0.5f;
            if (((ax * mid + bx) * mid + cx) * mid + x0 < x) lo = mid;
            else hi = mid;
        }
        s = (lo + hi) * 0.5f;
    }
    return cubic(y0, cy1, cy2, y1, s);
}

}  // namespace

float wrapDegrees(float d) { return d - 360.0f * std::floor(d / 360.0f + 0.5f); }

namespace {
// What a timeline changes: 0 bone, 1 slot, 2 draw order, plus a mask of channels.
std::pair<int, unsigned> channels(TimelineType t) {
    enum : unsigned { Rot = 1, X = 2, Y = 4, SX = 8, SY = 16, HX = 32, HY = 64, Inh = 128 };
    switch (t) {
    case TimelineType::Rotate: return {0, Rot};
    case TimelineType::Translate: return {0, X | Y};
    case TimelineType::TranslateX: return {0, X};
    case TimelineType::TranslateY: return {0, Y};
    case TimelineType::Scale: return {0, SX | SY};
    case TimelineType::ScaleX: return {0, SX};
    case TimelineType::ScaleY: return {0, SY};
    case TimelineType::Shear: return {0, HX | HY};
    case TimelineType::ShearX: return {0, HX};
    case TimelineType::ShearY: return {0, HY};
    case TimelineType::Inherit: return {0, Inh};
    case TimelineType::Attachment: return {1, 1};
    case TimelineType::Rgba: return {1, 2 | 4};
    case TimelineType::Rgb: return {1, 2};
    case TimelineType::Alpha: return {1, 4};
    case TimelineType::DrawOrder: return {2, 1};
    case TimelineType::Rgba2: return {1, 2 | 4 | 32};
    case TimelineType::Rgb2: return {1, 2 | 32};
    case TimelineType::Deform: return {1, 8};
    case TimelineType::Sequence: return {1, 16};
    case TimelineType::Event: return {4, 0};
    case TimelineType::Ik: return {3, 1};
    case TimelineType::TransformMix: return {3, 2};
    case TimelineType::PathPosition: return {3, 4};
    case TimelineType::PathSpacing: return {3, 8};
    case TimelineType::PathMix: return {3, 16};
    }
    return {3, 0};
}
}  // namespace

Timeline::Property Timeline::property() const {
    auto [kind, mask] = channels(type);
    return {((int64_t)kind << 32) | (uint32_t)target, mask};
}

bool Timeline::overlaps(const Timeline& o) const {
    Property a = property(), b = o.property();
    return a.what == b.what && (a.channels & b.channels) != 0;
}

int Timeline::keyAt(float time) const {
    // Last key whose time is <= time.
    auto it = std::upper_bound(times.begin(), times.end(), time);
    return (int)(it - times.begin()) - 1;
}

float Timeline::valueAt(float time, int i) const {
    int k = keyAt(time);
    if (k < 0) return values[i];  // before the first key: its value, never extrapolated
    const float v0 = values[(size_t)k * stride + i];
    if ((size_t)k + 1 >= times.size()) return v0;
    const Curve& c = curves[(size_t)k * stride + i];
    if (c.kind == Curve::Stepped) return v0;
    const float t0 = times[k], t1 = times[k + 1];
    float v1 = values[(size_t)(k + 1) * stride + i];
    if (wrapRotation) v1 = v0 + wrapDegrees(v1 - v0);
    if (t1 <= t0) return v1;
    if (c.kind == Curve::Linear) return v0 + (v1 - v0) * ((time - t0) / (t1 - t0));
    if (normalised) {
        float p = (time - t0) / (t1 - t0);
        float y = solveBezier(0, 0, c.cx1, c.cy1, c.cx2, c.cy2, 1, 1, p);
        return v0 + (v1 - v0) * y;
    }
    return solveBezier(t0, v0, c.cx1, c.cy1, c.cx2, c.cy2, t1, v1, time);
}

float Timeline::percentAt(int k, float time) const {
    if (k < 0 || (size_t)k + 1 >= times.size()) return 0;
    const Curve& c = curves[(size_t)k * stride];
    const float t0 = times[k], t1 = times[k + 1];
    if (c.kind == Curve::Stepped) return 0;
    if (t1 <= t0) return 1;
    float p = std::clamp((time - t0) / (t1 - t0), 0.0f, 1.0f);
    if (c.kind == Curve::Linear) return p;
    // 3.x handles are normalised; 4.x ones are in seconds and in 0..1 of the change.
    return normalised ? solveBezier(0, 0, c.cx1, c.cy1, c.cx2, c.cy2, 1, 1, p)
                      : solveBezier(t0, 0, c.cx1, c.cy1, c.cx2, c.cy2, t1, 1, time);
}

}  // namespace sk
