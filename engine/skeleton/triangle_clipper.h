// Clips triangle lists against a clipping attachment's polygon on the CPU, so clipped slots
// still go through the renderer's one batched stream. The polygon (any simple polygon, either
// winding) is cut into triangles by ear clipping; each drawn triangle is clipped against each of
// those convex pieces (Sutherland-Hodgman), the pieces fanned back into triangles with texture
// coordinates and colours interpolated from the original triangle.
#pragma once
#include "engine/render/renderer.h"

#include <cstdint>
#include <vector>

namespace sk {

class TriangleClipper {
public:
    /// Starts clipping to a polygon of `n` points (x, y pairs). A polygon with fewer than three
    /// points or no area clips everything away.
    void begin(const float* points, int n);
    void end() { active_ = false; }
    bool active() const { return active_; }

    /// Clips indexed triangles; `outV` / `outI` receive the result (cleared first).
    void clip(const Vertex* v, int vertexCount, const uint16_t* indices, int indexCount, std::vector<Vertex>& outV,
              std::vector<uint16_t>& outI);

private:
    bool active_ = false;
    std::vector<float> pieces_;  ///< clip triangles, 6 floats each, counter-clockwise
    std::vector<float> polyA_, polyB_;  ///< scratch: x, y, then barycentric (a, b) per point
};

}  // namespace sk
