// Grid effects on a sprite: the sprite's quad is cut into cols x rows tiles and each tile corner
// is drawn displaced (in the sprite's own units), so the picture breaks up and shakes while its
// node keeps its real position, size and bounding box. GridShake is the action: for its duration
// every step gives each tile corner a fresh random offset within +-range on both axes (no depth:
// the engine is flat), and when it ends the sprite draws whole again.
//
// A sprite under a grid effect is drawn by the grid (activeGrid() says which one is up); the
// effect only changes how a sprite's own picture is drawn, not its children.
#pragma once
#include "engine/actions/action.h"
#include "engine/render/renderer.h"

#include <vector>

namespace sk {

class Sprite;

class TiledGrid : public Ref {
public:
    TiledGrid(int cols, int rows);
    int cols() const { return cols_; }
    int rows() const { return rows_; }
    /// Sets every corner back to its place.
    void reset();
    /// Gives every tile corner a random offset within +-range.
    void shake(float range);
    /// Offset of corner k (0 bottom-left, 1 bottom-right, 2 top-left, 3 top-right) of tile (c, r).
    Vec2& offset(int c, int r, int k) { return offsets_[((size_t)r * cols_ + c) * 4 + k]; }

    /// The tiles of a sprite's quad in a transform: four vertices and six indices per tile.
    void buildMesh(const Sprite& s, const Affine& world, uint8_t opacity, std::vector<Vertex>& verts,
                   std::vector<uint16_t>& indices) const;
    /// Draws a sprite's picture through the grid.
    void draw(Renderer& r, const Sprite& s, const Affine& world, uint8_t opacity) const;

private:
    int cols_, rows_;
    std::vector<Vec2> offsets_;
    mutable std::vector<Vertex> verts_;
    mutable std::vector<uint16_t> indices_;
};

/// The grid effect currently running on a node, or null (cheap when no effect runs anywhere).
TiledGrid* activeGrid(const Node* node);

class GridShake : public ActionInterval {
public:
    /// Shakes the tiles of the target sprite for `duration` seconds.
    static RefPtr<GridShake> create(float duration, int cols = 10, int rows = 10, float range = 2);
    ~GridShake() override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    RefPtr<Action> clone() const override { return create(duration_, cols_, rows_, range_); }

    TiledGrid* grid() const { return grid_.get(); }

private:
    GridShake(float d, int cols, int rows, float range) : ActionInterval(d), cols_(cols), rows_(rows), range_(range) {}
    void detach();
    int cols_, rows_;
    float range_;
    RefPtr<TiledGrid> grid_;
    Node* attached_ = nullptr;
};

}  // namespace sk
