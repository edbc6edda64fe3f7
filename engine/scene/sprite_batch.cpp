/*
 * Draws a subtree of sprites that share one texture by issuing their quads one after another from
 * a single recursive walk. visit() works out the batch's own transform and opacity, and
 * visitChild() repeats that for each descendant it handles.
 */
#include "engine/scene/sprite_batch.h"
#include "engine/runtime/director.h"

namespace sk {

RefPtr<SpriteBatch> SpriteBatch::create(const std::string& picture, size_t capacity) {
    return createWithTexture(Director::get().textureCache().getOrPlaceholder(picture), capacity);
}

RefPtr<SpriteBatch> SpriteBatch::createWithTexture(RefPtr<Texture> tex, size_t capacity) {
    if (!tex) return nullptr;
    RefPtr<SpriteBatch> b(new SpriteBatch());
    b->texture_ = std::move(tex);
    b->capacity_ = capacity;
    return b;
}

void SpriteBatch::visit(Renderer& r, const Affine& parentWorld, uint8_t parentOpacity) {
    if (!isVisible()) return;
    // Holds a reference for the whole walk, so the batch outlives a child's visit that drops the
    // last outside one.
    RefPtr<Node> guard(this);
    Affine world = parentWorld * nodeToParentTransform();
    uint8_t shown = displayedOpacity(parentOpacity);
    uint8_t passOn = isCascadeOpacityEnabled() ? shown : 255;
    const auto& kids = getChildren();
    for (size_t i = 0; i < kids.size(); ++i) visitChild(r, *kids[i], world, passOn);
}

void SpriteBatch::visitChild(Renderer& r, Node& n, const Affine& parentWorld, uint8_t parentOpacity) {
    if (!n.isVisible()) return;
    auto* s = dynamic_cast<Sprite*>(&n);
    // A node that does not match takes its whole subtree with it: its own visit() applies its
    // transform, hence parentWorld here.
    if (!s || s->getTexture() != texture_.get()) {
        n.visit(r, parentWorld, parentOpacity);
        return;
    }
    Affine world = parentWorld * n.nodeToParentTransform();
    uint8_t shown = (uint8_t)((unsigned)n.getOpacity() * parentOpacity / 255);
    uint8_t passOn = n.isCascadeOpacityEnabled() ? shown : 255;
    const auto& kids = n.getChildren();
    size_t i = 0;
    // Children with negative z go under the sprite, the rest over it; stopping at the first
    // non-negative one relies on ascending z order.
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) visitChild(r, *kids[i], world, passOn);
    if (shown > 0) {
        Vertex v[4];
        s->fillQuad(world, shown, v);
        // The batch's blend function applies here, not the sprite's own.
        r.drawQuad(texture_.get(), blend_, v);
    }
    for (; i < kids.size(); ++i) visitChild(r, *kids[i], world, passOn);
}

}  // namespace sk
