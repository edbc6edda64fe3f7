/*
 * Turns a textured rectangle into four vertices for the renderer. Setting a picture by name,
 * texture or rectangle ends in setTextureRect(), which fixes the content size and caches the
 * texture coordinates. Drawing then combines those cached values with the transform, flips, tint
 * and opacity.
 */
#include "engine/scene/sprite.h"
#include "engine/core/log.h"
#include "engine/scene/grid_effect.h"
#include "engine/runtime/director.h"

namespace sk {

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

RefPtr<Sprite> Sprite::create(const std::string& picture) {
    RefPtr<Sprite> s(new Sprite());
    if (!s->setTexture(picture)) return nullptr;
    return s;
}

RefPtr<Sprite> Sprite::createWithTexture(RefPtr<Texture> tex) {
    if (!tex) return nullptr;
    RefPtr<Sprite> s(new Sprite());
    s->setTexture(std::move(tex));
    return s;
}

RefPtr<Sprite> Sprite::createWithTexture(RefPtr<Texture> tex, const Rect& rect) {
    if (!tex) return nullptr;
    RefPtr<Sprite> s(new Sprite());
    s->setTexture(std::move(tex), rect);
    return s;
}

RefPtr<Sprite> Sprite::createEmpty() { return RefPtr<Sprite>(new Sprite()); }

bool Sprite::setTexture(const std::string& picture) {
    auto tex = Director::get().textureCache().getOrPlaceholder(picture);
    if (!tex) return false;
    // This overload clears picture_, so the name has to be stored after the call, not before it.
    setTexture(tex);
    picture_ = picture;
    return true;
}

void Sprite::setTexture(RefPtr<Texture> tex) {
    // Measured while tex still holds the texture, since the next line moves it away; a null
    // texture gets a default rectangle.
    Rect r = tex ? Rect(0, 0, (float)tex->width(), (float)tex->height()) : Rect();
    setTexture(std::move(tex), r);
}

void Sprite::setTexture(RefPtr<Texture> tex, const Rect& rect) {
    texture_ = std::move(tex);
    picture_.clear();
    setTextureRect(rect);
}

void Sprite::setTextureRect(const Rect& rect) {
    rect_ = rect;
    setContentSize(rect.size);
    u0_ = 0, u1_ = 1, v0_ = 0, v1_ = 1;
    if (texture_ && texture_->width() > 0 && texture_->height() > 0) {
        float tw = (float)texture_->width(), th = (float)texture_->height();
        // Pixels become fractions of the texture: x from 64 to 96 in a texture 256 wide gives u
        // from 0.25 to 0.375.
        u0_ = rect_.minX() / tw;
        u1_ = rect_.maxX() / tw;
        v0_ = rect_.minY() / th;
        v1_ = rect_.maxY() / th;
        // For a texture stored upside down, v from 0.25 to 0.5 becomes 0.75 to 0.5.
        if (texture_->flippedY) { v0_ = 1 - v0_; v1_ = 1 - v1_; }
    }
}

void Sprite::fillQuad(const Affine& m, uint8_t opacity, Vertex v[4]) const {
    float w = getContentSize().width, h = getContentSize().height;
    float u0 = u0_, u1 = u1_, v0 = v0_, v1 = v1_;  // computed when the picture or rectangle changes
    // Swapping local copies leaves the cached coordinates alone, so a flip can be toggled without
    // recomputing them.
    if (flipX_) std::swap(u0, u1);
    if (flipY_) std::swap(v0, v1);
    Color3B c = getColor();
    // The tint is premultiplied by the opacity and alpha carries the opacity itself: a channel of
    // 200 at opacity 128 becomes 100.
    Color4B col{(uint8_t)((unsigned)c.r * opacity / 255), (uint8_t)((unsigned)c.g * opacity / 255),
                (uint8_t)((unsigned)c.b * opacity / 255), opacity};
    // bottom-left, bottom-right, top-left, top-right; v runs down from the image's top row.
    v[0] = {m.tx, m.ty, u0, v1, col};
    v[1] = {m.a * w + m.tx, m.b * w + m.ty, u1, v1, col};
    v[2] = {m.c * h + m.tx, m.d * h + m.ty, u0, v0, col};
    v[3] = {m.a * w + m.c * h + m.tx, m.b * w + m.d * h + m.ty, u1, v0, col};
}

void Sprite::draw(Renderer& r, const Affine& world, uint8_t opacity) {
    if (!texture_ || opacity == 0) return;
    if (TiledGrid* g = activeGrid(this)) {  // a grid effect draws the picture in tiles
        g->draw(r, *this, world, opacity);
        return;
    }
    Vertex v[4];
    fillQuad(world, opacity, v);
    r.drawQuad(texture_.get(), blend_, v);
}

}  // namespace sk
