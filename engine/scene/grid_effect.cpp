/*
 * Breaks a sprite's picture into tiles and shakes their corners while an action runs. Starting a
 * GridShake creates a TiledGrid and enters both in one shared map keyed by node; activeGrid()
 * looks a node up there, and the grid's draw() turns sprite and offsets into a triangle mesh. Each
 * update rolls new offsets until t reaches 1. The map holds plain pointers, so detach() must take
 * the entry out before the action or its grid goes away.
 */
#include "engine/scene/grid_effect.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/scene/sprite.h"

#include <algorithm>
#include <unordered_map>

namespace sk {

namespace {
// Which node shows which grid. Few effects run at once; the count keeps the common case (none)
// to one comparison per sprite drawn.
struct GridRegistry {
    std::unordered_map<const Node*, std::pair<GridShake*, TiledGrid*>> map;
};
GridRegistry& registry() {
    static GridRegistry r;
    return r;
}
}  // namespace

TiledGrid* activeGrid(const Node* node) {
    auto& r = registry();
    if (r.map.empty()) return nullptr;
    auto it = r.map.find(node);
    return it == r.map.end() ? nullptr : it->second.second;
}

// Counts below 1 become 1. Sides above 1 are halved, rounding up, until the mesh fits: 200 x 100
// tiles need 80000 vertices, so the grid becomes 100 x 50 with 20000.
TiledGrid::TiledGrid(int cols, int rows) : cols_(std::max(1, cols)), rows_(std::max(1, rows)) {
    // 16-bit indices: at most 16384 tiles in one mesh.
    while ((size_t)cols_ * rows_ * 4 > 65536) {
        if (cols_ > 1) cols_ = (cols_ + 1) / 2;
        if (rows_ > 1) rows_ = (rows_ + 1) / 2;
    }
    offsets_.assign((size_t)cols_ * rows_ * 4, Vec2());
}

void TiledGrid::reset() { std::fill(offsets_.begin(), offsets_.end(), Vec2()); }

void TiledGrid::shake(float range) {
    int span = (int)std::max(0.0f, range * 2);
    // With range 2 the span is 4: a draw of 0 to 4 becomes an offset of -2 to 2. A range below 0.5
    // gives span 0, which leaves the corners in place.
    for (auto& o : offsets_) {
        // Whole steps from -range to +range, like a tile jumping between pixel positions.
        o.x = span ? (float)(random32() % (unsigned)(span + 1)) - range : 0;
        o.y = span ? (float)(random32() % (unsigned)(span + 1)) - range : 0;
    }
}

void TiledGrid::buildMesh(const Sprite& s, const Affine& world, uint8_t opacity, std::vector<Vertex>& verts,
                          std::vector<uint16_t>& indices) const {
    verts.clear();
    indices.clear();
    Vertex q[4];
    s.fillQuad(Affine::identity(), opacity, q);  // local corners and texture coordinates
    float w = s.getContentSize().width, h = s.getContentSize().height;
    verts.reserve((size_t)cols_ * rows_ * 4);
    indices.reserve((size_t)cols_ * rows_ * 6);
    for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < cols_; ++c) {
            float fs[2] = {(float)c / cols_, (float)(c + 1) / cols_};
            float ft[2] = {(float)r / rows_, (float)(r + 1) / rows_};
            uint16_t base = (uint16_t)verts.size();
            // Bit 0 of k picks the left or right edge, bit 1 the bottom or top. Neighbouring tiles
            // have separate vertices, which lets them tear apart.
            for (int k = 0; k < 4; ++k) {
                float fx = fs[k & 1], fy = ft[k >> 1];
                Vec2 o = offsets_[((size_t)r * cols_ + c) * 4 + k];
                Vec2 p = world.apply({fx * w + o.x, fy * h + o.y});
                Vertex v = q[0];
                v.x = p.x;
                v.y = p.y;
                // Texture coordinates come from the undisplaced corner, so a tile keeps its piece
                // of the picture while its shape moves.
                v.u = q[0].u + (q[1].u - q[0].u) * fx + (q[2].u - q[0].u) * fy;
                v.v = q[0].v + (q[1].v - q[0].v) * fx + (q[2].v - q[0].v) * fy;
                verts.push_back(v);
            }
            const uint16_t tri[6] = {base, (uint16_t)(base + 1), (uint16_t)(base + 2),
                                     (uint16_t)(base + 2), (uint16_t)(base + 1), (uint16_t)(base + 3)};
            indices.insert(indices.end(), tri, tri + 6);
        }
    }
}

void TiledGrid::draw(Renderer& r, const Sprite& s, const Affine& world, uint8_t opacity) const {
    if (!s.getTexture() || opacity == 0) return;
    // The member buffers keep their capacity between frames, which spares an allocation per draw.
    buildMesh(s, world, opacity, verts_, indices_);
    r.drawTriangles(s.getTexture(), s.getBlendFunc(), verts_.data(), (int)verts_.size(), indices_.data(),
                    (int)indices_.size());
}

RefPtr<GridShake> GridShake::create(float duration, int cols, int rows, float range) {
    return RefPtr<GridShake>(new GridShake(duration, cols, rows, range));
}

GridShake::~GridShake() { detach(); }

void GridShake::startWithTarget(Node* target) {
    // A restart replaces grid_, so the entry pointing at the old one has to go first.
    detach();
    ActionInterval::startWithTarget(target);
    if (!dynamic_cast<Sprite*>(target)) {
        log("[grid] a grid shake needs a sprite; the node is left as it is");
        return;
    }
    grid_ = make<TiledGrid>(cols_, rows_);
    // A newer effect on the same node takes over from an older one.
    registry().map[target] = {this, grid_.get()};
    attached_ = target;
}

void GridShake::update(float t) {
    if (!grid_) return;
    if (t >= 1.0f) {
        grid_->reset();
        detach();
        return;
    }
    grid_->shake(range_);
}

void GridShake::stop() {
    detach();
    ActionInterval::stop();
}

void GridShake::detach() {
    if (!attached_) return;
    auto& m = registry().map;
    auto it = m.find(attached_);
    // An effect that was replaced by a newer one finds another owner here and must leave that
    // entry alone.
    if (it != m.end() && it->second.first == this) m.erase(it);
    attached_ = nullptr;
}

}  // namespace sk
