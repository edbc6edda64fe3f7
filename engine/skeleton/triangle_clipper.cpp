/*
 * Clipping runs in two stages that share pieces_: begin cuts the polygon into counter-clockwise
 * triangles once, and every later clip call cuts its input against those triangles until the next
 * begin. Both stages rest on the sign of cross, which tells on which side of an edge a point lies.
 * clip does not look at active_, so callers ask active() themselves and call begin first; with no
 * pieces the output is empty.
 */
#include "engine/skeleton/triangle_clipper.h"

#include <algorithm>
#include <cmath>

namespace sk {
namespace {

// Twice the signed area of triangle a, b, c: positive when c lies left of the line from a to b,
// zero when it is on it. For (0,0), (1,0), (0,1) it is 1.
float cross(float ax, float ay, float bx, float by, float cx, float cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Float weights can carry the sum slightly past either end, so it is clamped before the narrowing
// cast, which would otherwise wrap 256 to 0.
uint8_t lerpByte(uint8_t a, uint8_t b, uint8_t c, float wa, float wb, float wc) {
    float v = a * wa + b * wb + c * wc;
    return (uint8_t)std::clamp((int)std::lround(v), 0, 255);
}

}  // namespace

// Clipping becomes active and the old pieces go before the early returns, so a degenerate polygon
// hides everything instead of reusing the previous shape.
void TriangleClipper::begin(const float* p, int n) {
    active_ = true;
    pieces_.clear();
    if (n < 3) return;
    float area = 0;
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        area += p[i * 2] * p[j * 2 + 1] - p[j * 2] * p[i * 2 + 1];
    }
    // The shoelace sum is twice the signed area: 2 for a counter-clockwise unit square, -2 for a
    // clockwise one.
    if (std::fabs(area) < 1e-6f) return;
    const float sign = area > 0 ? 1.0f : -1.0f;  // make every ear counter-clockwise
    std::vector<int> idx(n);
    for (int i = 0; i < n; ++i) idx[i] = i;
    // Ear clipping; a polygon that is not simple may leave no ear: what is left is dropped.
    int guard = n * n + 8;
    while (idx.size() > 3 && guard-- > 0) {
        bool cut = false;
        const int m = (int)idx.size();
        for (int k = 0; k < m; ++k) {
            int a = idx[(k + m - 1) % m], b = idx[k], c = idx[(k + 1) % m];
            float ax = p[a * 2], ay = p[a * 2 + 1], bx = p[b * 2], by = p[b * 2 + 1], cx = p[c * 2], cy = p[c * 2 + 1];
            if (cross(ax, ay, bx, by, cx, cy) * sign <= 0) continue;  // reflex or flat
            bool inside = false;
            for (int q : idx) {
                if (q == a || q == b || q == c) continue;
                float qx = p[q * 2], qy = p[q * 2 + 1];
                // Points on the ear's border count as inside, so an ear that another vertex
                // touches is not cut.
                if (cross(ax, ay, bx, by, qx, qy) * sign >= 0 && cross(bx, by, cx, cy, qx, qy) * sign >= 0 &&
                    cross(cx, cy, ax, ay, qx, qy) * sign >= 0) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            // A clockwise polygon's ear is stored back to front, because clip keeps the left side
            // of each edge.
            if (sign > 0) pieces_.insert(pieces_.end(), {ax, ay, bx, by, cx, cy});
            else pieces_.insert(pieces_.end(), {cx, cy, bx, by, ax, ay});
            // The erase makes m and k stale, so the scan restarts on the shortened ring.
            idx.erase(idx.begin() + k);
            cut = true;
            break;
        }
        if (!cut) break;
    }
    if (idx.size() == 3) {
        int a = idx[0], b = idx[1], c = idx[2];
        if (sign > 0) pieces_.insert(pieces_.end(), {p[a * 2], p[a * 2 + 1], p[b * 2], p[b * 2 + 1], p[c * 2], p[c * 2 + 1]});
        else pieces_.insert(pieces_.end(), {p[c * 2], p[c * 2 + 1], p[b * 2], p[b * 2 + 1], p[a * 2], p[a * 2 + 1]});
    }
}

// The outputs are cleared before the input is read, so v and indices must not point into them.
void TriangleClipper::clip(const Vertex* v, int vertexCount, const uint16_t* indices, int indexCount,
                           std::vector<Vertex>& outV, std::vector<uint16_t>& outI) {
    outV.clear();
    outI.clear();
    for (int t = 0; t + 2 < indexCount; t += 3) {
        if (indices[t] >= vertexCount || indices[t + 1] >= vertexCount || indices[t + 2] >= vertexCount) continue;
        const Vertex& A = v[indices[t]];
        const Vertex& B = v[indices[t + 1]];
        const Vertex& C = v[indices[t + 2]];
        for (size_t pc = 0; pc + 5 < pieces_.size(); pc += 6) {
            // Points carry their weights of A and B (C's is the rest) so attributes interpolate.
            polyA_ = {A.x, A.y, 1, 0, B.x, B.y, 0, 1, C.x, C.y, 0, 0};
            for (int e = 0; e < 3 && !polyA_.empty(); ++e) {
                const float ex = pieces_[pc + e * 2], ey = pieces_[pc + e * 2 + 1];
                const float fx = pieces_[pc + ((e + 1) % 3) * 2], fy = pieces_[pc + ((e + 1) % 3) * 2 + 1];
                polyB_.clear();
                const size_t n = polyA_.size() / 4;
                for (size_t i = 0; i < n; ++i) {
                    const float* p = &polyA_[i * 4];
                    const float* q = &polyA_[((i + 1) % n) * 4];
                    float dp = cross(ex, ey, fx, fy, p[0], p[1]), dq = cross(ex, ey, fx, fy, q[0], q[1]);
                    if (dp >= 0) polyB_.insert(polyB_.end(), p, p + 4);
                    // The signs differ here, so dp - dq cannot be zero. With dp 3 and dq -1, s is
                    // 0.75, and the weights move along with the position.
                    if ((dp >= 0) != (dq >= 0)) {
                        float s = dp / (dp - dq);
                        for (int k = 0; k < 4; ++k) polyB_.push_back(p[k] + (q[k] - p[k]) * s);
                    }
                }
                polyA_.swap(polyB_);
            }
            const size_t n = polyA_.size() / 4;
            // Indices are 16-bit, so a polygon that would take the output past 65535 vertices is
            // left out whole; a smaller one after it may still fit.
            if (n < 3 || outV.size() + n > 65535) continue;
            const uint16_t base = (uint16_t)outV.size();
            for (size_t i = 0; i < n; ++i) {
                const float* p = &polyA_[i * 4];
                float wa = p[2], wb = p[3], wc = 1 - wa - wb;
                Vertex o;
                o.x = p[0];
                o.y = p[1];
                o.u = A.u * wa + B.u * wb + C.u * wc;
                o.v = A.v * wa + B.v * wb + C.v * wc;
                o.color = {lerpByte(A.color.r, B.color.r, C.color.r, wa, wb, wc),
                           lerpByte(A.color.g, B.color.g, C.color.g, wa, wb, wc),
                           lerpByte(A.color.b, B.color.b, C.color.b, wa, wb, wc),
                           lerpByte(A.color.a, B.color.a, C.color.a, wa, wb, wc)};
                outV.push_back(o);
            }
            // Cutting a triangle by a triangle leaves a convex polygon, so a fan from its first
            // point covers it: 5 points give 3 triangles.
            for (size_t i = 1; i + 1 < n; ++i)
                outI.insert(outI.end(), {base, (uint16_t)(base + i), (uint16_t)(base + i + 1)});
        }
    }
}

}  // namespace sk
