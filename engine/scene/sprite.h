// A textured rectangle: a picture from the texture cache (or a texture given directly), a
// sub-rectangle of it, flips, a colour tint and opacity, and a blend function (per-sprite factors
// such as source zero / destination zero erase what is under them in a canvas).
#pragma once
#include "engine/render/renderer.h"
#include "engine/scene/node.h"

#include <string>

namespace sk {

class Sprite : public Node {
public:
    /// A sprite of a picture asset; null when the picture cannot be loaded.
    static RefPtr<Sprite> create(const std::string& picture);
    static RefPtr<Sprite> createWithTexture(RefPtr<Texture> tex);
    static RefPtr<Sprite> createWithTexture(RefPtr<Texture> tex, const Rect& rectInPixels);
    /// An empty sprite (no texture) that can take a picture later.
    static RefPtr<Sprite> createEmpty();

    /// Swaps the picture (content size follows the new picture); false when it cannot be loaded.
    bool setTexture(const std::string& picture);
    void setTexture(RefPtr<Texture> tex);
    void setTexture(RefPtr<Texture> tex, const Rect& rectInPixels);
    Texture* getTexture() const { return texture_.get(); }
    /// The picture name this sprite shows ("" for a texture given directly).
    const std::string& getPictureName() const { return picture_; }
    void setTextureRect(const Rect& rectInPixels);
    const Rect& getTextureRect() const { return rect_; }
    void setFlippedX(bool f) { flipX_ = f; }
    void setFlippedY(bool f) { flipY_ = f; }
    bool isFlippedX() const { return flipX_; }
    bool isFlippedY() const { return flipY_; }
    void setBlendFunc(BlendFunc b) { blend_ = b; }
    BlendFunc getBlendFunc() const { return blend_; }

    void draw(Renderer& r, const Affine& world, uint8_t opacity) override;
    const char* className() const override { return "Sprite"; }

    /// The four vertices of this sprite in a given transform (used by batches too).
    void fillQuad(const Affine& world, uint8_t opacity, Vertex out[4]) const;

protected:
    Sprite();
    RefPtr<Texture> texture_;
    std::string picture_;
    Rect rect_;
    float u0_ = 0, u1_ = 1, v0_ = 0, v1_ = 1;
    bool flipX_ = false, flipY_ = false;
    BlendFunc blend_ = kBlendNormal;
};

}  // namespace sk
