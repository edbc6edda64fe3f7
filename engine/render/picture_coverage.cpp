#include "engine/render/picture_coverage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sk {

PictureCoverage measureCoverage(const Image& img) { return measureCoverage(img, 0, img.height); }

PictureCoverage noCoverage() { return {true, 1, 1, 0, 0}; }

// The texel margins are monotone in the bounds, so the union of bands' rectangles is the whole's.
void mergeCoverage(PictureCoverage& into, const PictureCoverage& band) {
    into.opaque = into.opaque && band.opaque;
    if (band.u1 <= band.u0) return;
    if (into.u1 <= into.u0) {
        into.u0 = band.u0, into.v0 = band.v0, into.u1 = band.u1, into.v1 = band.v1;
        return;
    }
    into.u0 = std::min(into.u0, band.u0), into.v0 = std::min(into.v0, band.v0);
    into.u1 = std::max(into.u1, band.u1), into.v1 = std::max(into.v1, band.v1);
}

PictureCoverage measureCoverage(const Image& img, int fromRow, int toRow) {
    PictureCoverage c;
    const int w = img.width, h = img.height;
    if (w <= 0 || h <= 0 || img.rgba.size() < (size_t)w * h * 4) return c;
    fromRow = std::clamp(fromRow, 0, h);
    toRow = std::clamp(toRow, fromRow, h);
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    bool opaque = true;
    // A row at a time without a branch per texel (the scan runs as a big picture is uploaded):
    // which texels are not all zero (premultiplied colour at alpha 0 adds light, so a texel adds
    // nothing only when all of it is zero), and the least alpha.
    std::vector<uint32_t> texels((size_t)w);
    for (int y = fromRow; y < toRow; ++y) {
        std::memcpy(texels.data(), img.rgba.data() + (size_t)y * w * 4, (size_t)w * 4);
        uint32_t any = 0, alphas = 0xffffffffu;
        for (int x = 0; x < w; ++x) any |= texels[(size_t)x], alphas &= texels[(size_t)x];
        uint8_t leastAlpha = 0;
        std::memcpy(&leastAlpha, reinterpret_cast<const uint8_t*>(&alphas) + 3, 1);
        if (leastAlpha != 255) opaque = false;
        if (any == 0) continue;
        int first = 0, last = w - 1;
        while (texels[(size_t)first] == 0) ++first;
        while (texels[(size_t)last] == 0) --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    c.opaque = opaque;
    if (x1 < 0) {
        c.u0 = c.v0 = 1;
        c.u1 = c.v1 = 0;
        return c;
    }
    // One texel more each way: linear filtering reads the neighbours of a texel's edge.
    c.u0 = (float)std::max(0, x0 - 1) / (float)w;
    c.v0 = (float)std::max(0, y0 - 1) / (float)h;
    c.u1 = (float)std::min(w, x1 + 2) / (float)w;
    c.v1 = (float)std::min(h, y1 + 2) / (float)h;
    return c;
}

bool transparentAddsNothing(BlendFunc blend) {
    // The source is zero there whatever its factor; the destination must be kept whole.
    return blend.dst == BlendFactor::One || blend.dst == BlendFactor::OneMinusSrcAlpha ||
           blend.dst == BlendFactor::OneMinusSrcColor;
}

int trimQuad(const Vertex in[4], const PictureCoverage& c, Vertex out[4]) {
    for (int i = 1; i < 4; ++i)
        if (!(in[i].color == in[0].color) || !(in[i].dark == in[0].dark)) return 0;
    float umin = in[0].u, umax = in[0].u, vmin = in[0].v, vmax = in[0].v;
    for (int i = 1; i < 4; ++i) {
        umin = std::min(umin, in[i].u);
        umax = std::max(umax, in[i].u);
        vmin = std::min(vmin, in[i].v);
        vmax = std::max(vmax, in[i].v);
    }
    for (int i = 0; i < 4; ++i)
        if ((in[i].u != umin && in[i].u != umax) || (in[i].v != vmin && in[i].v != vmax)) return 0;
    const float nu0 = std::max(umin, c.u0), nu1 = std::min(umax, c.u1);
    const float nv0 = std::max(vmin, c.v0), nv1 = std::min(vmax, c.v1);
    if (nu1 <= nu0 || nv1 <= nv0) return -1;
    if (nu0 == umin && nu1 == umax && nv0 == vmin && nv1 == vmax) return 0;
    // Position as an affine function of (u, v), from three corners; the fourth must agree.
    const Vertex &a = in[0], &b = in[1], &d = in[2];
    const float du1 = b.u - a.u, dv1 = b.v - a.v, du2 = d.u - a.u, dv2 = d.v - a.v;
    const float det = du1 * dv2 - du2 * dv1;
    if (std::fabs(det) < 1e-12f) return 0;
    auto at = [&](float u, float v, float& x, float& y) {
        const float s = ((u - a.u) * dv2 - du2 * (v - a.v)) / det, t = (du1 * (v - a.v) - (u - a.u) * dv1) / det;
        x = a.x + s * (b.x - a.x) + t * (d.x - a.x);
        y = a.y + s * (b.y - a.y) + t * (d.y - a.y);
    };
    float x = 0, y = 0;
    at(in[3].u, in[3].v, x, y);
    const float size = std::fabs(b.x - a.x) + std::fabs(b.y - a.y) + std::fabs(d.x - a.x) + std::fabs(d.y - a.y);
    if (std::fabs(x - in[3].x) + std::fabs(y - in[3].y) > 1e-4f * std::max(1.0f, size)) return 0;
    for (int i = 0; i < 4; ++i) {
        out[i] = in[i];
        out[i].u = in[i].u == umin ? nu0 : nu1;
        out[i].v = in[i].v == vmin ? nv0 : nv1;
        at(out[i].u, out[i].v, out[i].x, out[i].y);
    }
    return 1;
}

}  // namespace sk
