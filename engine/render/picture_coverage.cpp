#include "engine/render/picture_coverage.h"
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sk {

namespace {

bool measurable(const Image& img) {
    return img.width > 0 && img.height > 0 && img.rgba.size() >= (size_t)img.width * img.height * 4;
}

// Cell row `r` (or column) reads texels [r * kCoverageCell - 2, (r + 1) * kCoverageCell + 2): its
// own and two around it, one for the filter and one to spare for rounding where a pixel's
// sample is worked out.
constexpr int kCellMargin = 2;

uint8_t alphaOf(uint32_t texel) {
    uint8_t a = 0;
    std::memcpy(&a, reinterpret_cast<const uint8_t*>(&texel) + 3, 1);
    return a;
}

// What texel row `y` tells the cells that read it (each chunk of kCoverageCell texels already
// summed up, OR and AND of its texels): where it has a texel that is not all zero, and where one
// below full alpha.
void markCells(const std::vector<uint32_t>& texels, const std::vector<uint32_t>& chunkAny, const std::vector<uint32_t>& chunkAll,
               int y, PictureCoverage& c) {
    const int w = (int)texels.size(), core = y / kCoverageCell;
    int rows[3], n = 0;
    for (int r = std::max(0, core - 1); r <= std::min(c.cellRows - 1, core + 1); ++r)
        if (y >= r * kCoverageCell - kCellMargin && y < (r + 1) * kCoverageCell + kCellMargin) rows[n++] = r;
    for (int col = 0; col < c.cellCols; ++col) {
        uint32_t any = chunkAny[(size_t)col], all = chunkAll[(size_t)col];
        // The margins: the texels just before and just after the chunk.
        for (int x = std::max(0, col * kCoverageCell - kCellMargin); x < col * kCoverageCell; ++x) any |= texels[(size_t)x], all &= texels[(size_t)x];
        for (int x = (col + 1) * kCoverageCell; x < std::min(w, (col + 1) * kCoverageCell + kCellMargin); ++x) any |= texels[(size_t)x], all &= texels[(size_t)x];
        const uint8_t bits = (uint8_t)((any != 0 ? PictureCoverage::kShows : 0) | (alphaOf(all) != 255 ? PictureCoverage::kSeeThrough : 0));
        for (int k = 0; k < n; ++k) c.cells[(size_t)rows[k] * (size_t)c.cellCols + (size_t)col] |= bits;
    }
}

}  // namespace

PictureCoverage noCoverage(const Image& img) {
    PictureCoverage c;
    if (!measurable(img)) return c;
    c.opaque = true;
    c.u0 = c.v0 = 1;
    c.u1 = c.v1 = 0;
    if (img.width <= kCoverageCell && img.height <= kCoverageCell) return c;
    c.width = img.width;
    c.height = img.height;
    c.cellCols = (img.width + kCoverageCell - 1) / kCoverageCell;
    c.cellRows = (img.height + kCoverageCell - 1) / kCoverageCell;
    c.cells.assign((size_t)c.cellCols * (size_t)c.cellRows, 0);
    return c;
}

PictureCoverage measureCoverage(const Image& img) {
    PictureCoverage c = noCoverage(img);
    measureRows(img, 0, img.height, c);
    return c;
}

void measureRows(const Image& img, int fromRow, int toRow, PictureCoverage& into) {
    const int w = img.width, h = img.height;
    if (!measurable(img)) {
        into = PictureCoverage{};
        return;
    }
    fromRow = std::clamp(fromRow, 0, h);
    toRow = std::clamp(toRow, fromRow, h);
    const bool cells = !into.cells.empty() && into.width == w && into.height == h;
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    bool opaque = true;
    // A row at a time without a branch per texel (the scan runs as a big picture is uploaded):
    // which texels are not all zero (premultiplied colour at alpha 0 adds light, so a texel adds
    // nothing only when all of it is zero), and the least alpha.
    // One pass over each row, a chunk of kCoverageCell texels at a time (the cells read the
    // chunks' sums and a few texels around them).
    std::vector<uint32_t> texels((size_t)w);
    const int chunks = (w + kCoverageCell - 1) / kCoverageCell;
    std::vector<uint32_t> chunkAny((size_t)chunks), chunkAll((size_t)chunks);
    for (int y = fromRow; y < toRow; ++y) {
        std::memcpy(texels.data(), img.rgba.data() + (size_t)y * w * 4, (size_t)w * 4);
        uint32_t any = 0, alphas = 0xffffffffu;
        for (int k = 0; k < chunks; ++k) {
            const uint32_t* t = texels.data() + (size_t)k * kCoverageCell;
            const int n = std::min(kCoverageCell, w - k * kCoverageCell);
            uint32_t o = 0, a = 0xffffffffu;
            if (n == kCoverageCell) {
                for (int x = 0; x < kCoverageCell; ++x) o |= t[x], a &= t[x];  // a fixed count: vectorised
            } else {
                for (int x = 0; x < n; ++x) o |= t[x], a &= t[x];
            }
            chunkAny[(size_t)k] = o, chunkAll[(size_t)k] = a;
            any |= o, alphas &= a;
        }
        if (alphaOf(alphas) != 255) opaque = false;
        if (cells) markCells(texels, chunkAny, chunkAll, y, into);
        if (any == 0) continue;
        int first = 0, last = w - 1;
        while (texels[(size_t)first] == 0) ++first;
        while (texels[(size_t)last] == 0) --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    into.opaque = into.opaque && opaque;
    if (x1 < 0) return;
    // One texel more each way: linear filtering reads the neighbours of a texel's edge. The
    // margins are monotone in the bounds, so the union of bands' rectangles is the whole's.
    const float u0 = (float)std::max(0, x0 - 1) / (float)w, v0 = (float)std::max(0, y0 - 1) / (float)h;
    const float u1 = (float)std::min(w, x1 + 2) / (float)w, v1 = (float)std::min(h, y1 + 2) / (float)h;
    if (into.u1 <= into.u0) {
        into.u0 = u0, into.v0 = v0, into.u1 = u1, into.v1 = v1;
        return;
    }
    into.u0 = std::min(into.u0, u0), into.v0 = std::min(into.v0, v0);
    into.u1 = std::max(into.u1, u1), into.v1 = std::max(into.v1, v1);
}

void remeasureCells(const Image& img, int x0, int y0, int x1, int y1, PictureCoverage& c) {
    if (c.cells.empty() || c.width != img.width || c.height != img.height || !measurable(img)) return;
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, img.width), y1 = std::min(y1, img.height);
    if (x0 >= x1 || y0 >= y1) return;
    // Cell k reads texels [k * kCoverageCell - kCellMargin, (k + 1) * kCoverageCell + kCellMargin).
    auto firstCell = [](int from) { return std::max(0, from - kCellMargin) / kCoverageCell; };
    auto lastCell = [](int to, int cells) { return std::min(cells - 1, (to - 1 + kCellMargin) / kCoverageCell); };
    for (int row = firstCell(y0); row <= lastCell(y1, c.cellRows); ++row)
        for (int col = firstCell(x0); col <= lastCell(x1, c.cellCols); ++col) {
            const int ya = std::max(0, row * kCoverageCell - kCellMargin), yb = std::min(img.height, (row + 1) * kCoverageCell + kCellMargin);
            const int xa = std::max(0, col * kCoverageCell - kCellMargin), xb = std::min(img.width, (col + 1) * kCoverageCell + kCellMargin);
            uint8_t any = 0, alphas = 255;
            for (int y = ya; y < yb; ++y) {
                const uint8_t* p = img.rgba.data() + ((size_t)y * img.width + xa) * 4;
                for (int i = 0; i < (xb - xa) * 4; ++i) any |= p[i];
                for (int i = 3; i < (xb - xa) * 4; i += 4) alphas &= p[i];
            }
            c.cells[(size_t)row * (size_t)c.cellCols + (size_t)col] =
                (uint8_t)((any ? PictureCoverage::kShows : 0) | (alphas != 255 ? PictureCoverage::kSeeThrough : 0));
        }
}

bool transparentAddsNothing(BlendFunc blend) {
    // The source is zero there whatever its factor; the destination must be kept whole.
    return blend.dst == BlendFactor::One || blend.dst == BlendFactor::OneMinusSrcAlpha ||
           blend.dst == BlendFactor::OneMinusSrcColor;
}

int trimQuad(const Vertex* in, const PictureCoverage& c, Vertex* out) {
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

namespace {

// A gap of fewer pixels than this (a 64-pixel square) between parts that show is drawn rather
// than given a draw call of its own.
constexpr long kGapPixels = 64 * 64;

// Pixels [from, to) of one framebuffer axis whose samples fall in one cell of the picture.
struct Span {
    int cell, from, to;
};

// The cells along one axis: pixel p's sample (at its centre) has the texture coordinate
// start + (p + 0.5 - at) * slope, `texels` to 1.
void spansOf(int from, int to, float at, float start, float slope, int texels, int cells, std::vector<Span>& out) {
    out.clear();
    for (int p = from; p < to; ++p) {
        const float t = (start + ((float)p + 0.5f - at) * slope) * (float)texels;
        const int cell = std::clamp((int)std::floor(t / (float)kCoverageCell), 0, cells - 1);
        if (!out.empty() && out.back().cell == cell) out.back().to = p + 1;
        else out.push_back({cell, p, p + 1});
    }
}

bool overlaps(const PixelBox& a, const PixelBox& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

}  // namespace

namespace {

// An upright quad's pixels, axis by axis, in spans of one cell each: `across` along x, `up` along
// y, and which texture coordinate runs along x. `inside`: only pixels whose centres are inside
// the quad (else every pixel its bounds touch). False for a quad that is not upright or not of
// one colour.
struct UprightSpans {
    std::vector<Span> across, up;
    bool uAlongX = true;
    bool empty() const { return across.empty() || up.empty(); }
    uint8_t cell(const PictureCoverage& c, const Span& a, const Span& u) const { return uAlongX ? c.cell(a.cell, u.cell) : c.cell(u.cell, a.cell); }
};

bool uprightSpans(const Vertex* q, const PictureCoverage& c, const PixelMap& map, bool inside, UprightSpans& out) {
    out.across.clear(), out.up.clear();
    if (c.cells.empty()) return false;
    for (int i = 1; i < 4; ++i)
        if (!(q[i].color == q[0].color) || !(q[i].dark == q[0].dark)) return false;
    float px[4], py[4];
    for (int i = 0; i < 4; ++i) px[i] = (q[i].x - map.originX) * map.scaleX, py[i] = (q[i].y - map.originY) * map.scaleY;
    // Corners 1 and 2 are each one edge away from corner 0; the quad is upright when one edge
    // runs along x and the other along y, and each changes one texture coordinate only.
    constexpr float kPixelSlack = 1e-3f, kUvSlack = 1e-7f;
    const int ex = std::fabs(py[1] - py[0]) <= kPixelSlack && std::fabs(px[2] - px[0]) <= kPixelSlack ? 1
                   : std::fabs(px[1] - px[0]) <= kPixelSlack && std::fabs(py[2] - py[0]) <= kPixelSlack ? 2 : 0;
    if (ex == 0) return false;
    const int ey = 3 - ex;  // the corner one edge along y from corner 0
    const float dxU = q[ex].u - q[0].u, dxV = q[ex].v - q[0].v, dyU = q[ey].u - q[0].u, dyV = q[ey].v - q[0].v;
    const float wx = px[ex] - px[0], hy = py[ey] - py[0];
    if (std::fabs(wx) < 0.5f || std::fabs(hy) < 0.5f) return false;
    // Along x runs u (then v runs along y), or v (a picture turned by a quarter).
    const bool uAlongX = std::fabs(dxV) <= kUvSlack && std::fabs(dyU) <= kUvSlack;
    const bool vAlongX = std::fabs(dxU) <= kUvSlack && std::fabs(dyV) <= kUvSlack;
    if (uAlongX == vAlongX) return false;
    // The fourth corner must close the rectangle.
    if (std::fabs(px[3] - (px[ex] + px[ey] - px[0])) > kPixelSlack || std::fabs(py[3] - (py[ex] + py[ey] - py[0])) > kPixelSlack ||
        std::fabs(q[3].u - (q[ex].u + q[ey].u - q[0].u)) > kUvSlack || std::fabs(q[3].v - (q[ex].v + q[ey].v - q[0].v)) > kUvSlack)
        return false;
    float lowX = px[0], highX = px[0], lowY = py[0], highY = py[0];
    for (int i = 1; i < 4; ++i) lowX = std::min(lowX, px[i]), highX = std::max(highX, px[i]), lowY = std::min(lowY, py[i]), highY = std::max(highY, py[i]);
    // Pixels whose centres lie inside by more than a hundredth, or all the bounds touch.
    auto first = [&](float low) { return inside ? (int)std::ceil(low + 0.01f - 0.5f) : (int)std::floor(low); };
    auto end = [&](float high) { return inside ? (int)std::floor(high - 0.01f - 0.5f) + 1 : (int)std::ceil(high); };
    const int bx0 = std::clamp(first(lowX), 0, map.width), bx1 = std::clamp(end(highX), 0, map.width);
    const int by0 = std::clamp(first(lowY), 0, map.height), by1 = std::clamp(end(highY), 0, map.height);
    out.uAlongX = uAlongX;
    if (bx0 >= bx1 || by0 >= by1) return true;  // no pixel of the framebuffer
    if (uAlongX) {
        spansOf(bx0, bx1, px[0], q[0].u, dxU / wx, c.width, c.cellCols, out.across);
        spansOf(by0, by1, py[0], q[0].v, dyV / hy, c.height, c.cellRows, out.up);
    } else {
        spansOf(bx0, bx1, px[0], q[0].v, dxV / wx, c.height, c.cellRows, out.across);
        spansOf(by0, by1, py[0], q[0].u, dyU / hy, c.width, c.cellCols, out.up);
    }
    return true;
}

}  // namespace

bool coverBoxes(const Vertex* q, const PictureCoverage& c, const PixelMap& map, std::vector<PixelBox>& boxes) {
    boxes.clear();
    static thread_local UprightSpans spans;  // scratch, kept: drawn every frame
    if (!uprightSpans(q, c, map, false, spans)) return false;
    if (spans.empty()) return true;  // off the framebuffer: nothing to draw
    // Row by row of cells: the runs that show, narrow gaps filled; each run extends the box above
    // it where that wastes few pixels and overlaps no other box.
    for (const Span& row : spans.up) {
        const int height = row.to - row.from;
        const size_t before = boxes.size();
        int runFrom = -1, runTo = -1;
        auto endRun = [&]() {
            if (runFrom < 0) return;
            PixelBox run{runFrom, row.from, runTo, row.to};
            bool merged = false;
            for (size_t i = 0; i < before && !merged; ++i) {
                PixelBox& above = boxes[i];
                if (above.y1 != row.from || above.x1 <= run.x0 || run.x1 <= above.x0) continue;
                PixelBox grown{std::min(above.x0, run.x0), above.y0, std::max(above.x1, run.x1), run.y1};
                const long waste = grown.area() - above.area() - run.area();
                if (waste > kGapPixels) continue;
                bool clear = true;
                for (size_t j = 0; j < boxes.size() && clear; ++j) clear = j == i || !overlaps(grown, boxes[j]);
                if (!clear) continue;
                above = grown;
                merged = true;
            }
            if (!merged) boxes.push_back(run);
            runFrom = -1;
        };
        for (const Span& col : spans.across) {
            if (!(spans.cell(c, col, row) & PictureCoverage::kShows)) continue;
            if (runFrom >= 0 && (long)(col.from - runTo) * height >= kGapPixels) endRun();
            if (runFrom < 0) runFrom = col.from;
            runTo = col.to;
        }
        endRun();
    }
    return true;
}

bool opaqueBoxes(const Vertex* q, const PictureCoverage& c, const PixelMap& map, std::vector<PixelBox>& boxes) {
    boxes.clear();
    static thread_local UprightSpans spans;
    if (!uprightSpans(q, c, map, true, spans)) return false;
    // Runs of opaque cells row by row, each extending the box above it of the very same columns.
    for (const Span& row : spans.up) {
        const size_t before = boxes.size();
        int runFrom = -1, runTo = -1;
        auto endRun = [&]() {
            if (runFrom < 0) return;
            bool merged = false;
            for (size_t i = 0; i < before && !merged; ++i)
                if (boxes[i].y1 == row.from && boxes[i].x0 == runFrom && boxes[i].x1 == runTo) boxes[i].y1 = row.to, merged = true;
            if (!merged) boxes.push_back({runFrom, row.from, runTo, row.to});
            runFrom = -1;
        };
        for (const Span& col : spans.across) {
            if (spans.cell(c, col, row) & PictureCoverage::kSeeThrough) {
                endRun();
                continue;
            }
            if (runFrom < 0) runFrom = col.from;
            runTo = col.to;
        }
        endRun();
    }
    return true;
}

}  // namespace sk
