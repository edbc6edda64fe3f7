// A node whose children are sprites of one texture, drawn in one run: the batch walks its subtree
// itself (z order, visibility, opacity and transforms as the usual visit), fills each sprite's
// quad and hands them to the renderer back to back with the batch's texture and blend, so they
// go out in one draw call. A child that is not a sprite of the batch's texture is still drawn,
// through its own visit, which costs a draw call of its own. The capacity is only a hint.
#pragma once
#include "engine/scene/sprite.h"

#include <string>

namespace sk {

class SpriteBatch : public Node {
public:
    /// A batch over a picture asset; null when the picture cannot be loaded.
    static RefPtr<SpriteBatch> create(const std::string& picture, size_t capacity = 29);
    static RefPtr<SpriteBatch> createWithTexture(RefPtr<Texture> tex, size_t capacity = 29);

    Texture* getTexture() const { return texture_.get(); }
    void setBlendFunc(BlendFunc b) { blend_ = b; }
    BlendFunc getBlendFunc() const { return blend_; }
    size_t getCapacity() const { return capacity_; }

    void visit(Renderer& r, const Affine& parentWorld, uint8_t parentOpacity) override;
    const char* className() const override { return "SpriteBatch"; }

protected:
    SpriteBatch() = default;
    void visitChild(Renderer& r, Node& n, const Affine& parentWorld, uint8_t parentOpacity);
    RefPtr<Texture> texture_;
    BlendFunc blend_ = kBlendNormal;
    size_t capacity_ = 0;
};

}  // namespace sk
