/*
 * Shows part of a sprite by cutting a smaller quad out of the sprite's own, and animates how much
 * is shown. The setters only store clamped values; draw asks visibleFraction for the rectangle
 * each time, so nothing needs refreshing after a change. The sprite is held but not added as a
 * child, so it is drawn only through this cut, and colour and opacity are passed on to it by hand.
 * The actions write through setPercentage and so share its clamping.
 */
#include "engine/scene/progress_bar.h"
#include "engine/core/log.h"

#include <algorithm>

namespace sk {

RefPtr<ProgressBar> ProgressBar::create(RefPtr<Sprite> sprite) {
    if (!sprite) return nullptr;
    RefPtr<ProgressBar> bar(new ProgressBar());
    bar->sprite_ = std::move(sprite);
    bar->setContentSize(bar->sprite_->getContentSize());
    return bar;
}

RefPtr<ProgressBar> ProgressBar::create(const std::string& picture) { return create(Sprite::create(picture)); }

void ProgressBar::setPercentage(float p) { percentage_ = std::clamp(p, 0.0f, 100.0f); }

void ProgressBar::setMidpoint(Vec2 m) { midpoint_ = {std::clamp(m.x, 0.0f, 1.0f), std::clamp(m.y, 0.0f, 1.0f)}; }

void ProgressBar::setBarChangeRate(Vec2 r) { rate_ = {std::clamp(r.x, 0.0f, 1.0f), std::clamp(r.y, 0.0f, 1.0f)}; }

void ProgressBar::setColor(Color3B c) {
    Node::setColor(c);
    if (sprite_) sprite_->setColor(c);
}

void ProgressBar::setOpacity(uint8_t o) {
    Node::setOpacity(o);
    if (sprite_) sprite_->setOpacity(o);
}

Rect ProgressBar::visibleFraction() const {
    float a = percentage_ / 100.0f;
    // On each axis the shown length is 1 where the rate is 0 and the percentage where it is 1;
    // the midpoint splits what is hidden between the two ends.
    float ox = (1 - rate_.x) + rate_.x * a, oy = (1 - rate_.y) + rate_.y * a;
    // At 25 % with midpoint (1, 1) and rate (1, 0), ox is 0.25 and oy is 1, so minX is 0.75 and
    // minY is 0: the right quarter at full height.
    float minX = midpoint_.x * (1 - ox), minY = midpoint_.y * (1 - oy);
    return Rect(minX, minY, ox, oy);
}

void ProgressBar::draw(Renderer& r, const Affine& world, uint8_t opacity) {
    if (!sprite_ || !sprite_->getTexture() || opacity == 0) return;
    Rect f = visibleFraction();
    // An axis with rate 1 has no length at 0 %; with rate (0, 0) the whole sprite is drawn at any
    // percentage.
    if (f.size.width <= 0 || f.size.height <= 0) return;
    Vertex q[4];
    sprite_->fillQuad(world, opacity, q);
    // The quad is affine in (s, t): corner = bottom-left + s * (right edge) + t * (up edge).
    auto at = [&](float s, float t) {
        // Starting from a copy of q[0] gives every corner that vertex's remaining fields; only
        // position and texture coordinates are interpolated.
        Vertex v = q[0];
        v.x = q[0].x + (q[1].x - q[0].x) * s + (q[2].x - q[0].x) * t;
        v.y = q[0].y + (q[1].y - q[0].y) * s + (q[2].y - q[0].y) * t;
        v.u = q[0].u + (q[1].u - q[0].u) * s + (q[2].u - q[0].u) * t;
        v.v = q[0].v + (q[1].v - q[0].v) * s + (q[2].v - q[0].v) * t;
        return v;
    };
    // Same corner order as the sprite's quad: bottom left, bottom right, top left, top right.
    Vertex out[4] = {at(f.minX(), f.minY()), at(f.maxX(), f.minY()), at(f.minX(), f.maxY()), at(f.maxX(), f.maxY())};
    r.drawQuad(sprite_->getTexture(), sprite_->getBlendFunc(), out);
}

RefPtr<ProgressTo> ProgressTo::create(float d, float percent) { return RefPtr<ProgressTo>(new ProgressTo(d, percent)); }

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    auto* bar = dynamic_cast<ProgressBar*>(target);
    if (!bar) log("[progress] ProgressTo runs on a node that is not a progress bar");
    // Read when the action starts, not when it is created, so it continues from whatever is shown
    // then. On another kind of node the inherited update does nothing.
    from_ = bar ? bar->getPercentage() : 0;
}

RefPtr<ProgressFromTo> ProgressFromTo::create(float d, float from, float to) {
    return RefPtr<ProgressFromTo>(new ProgressFromTo(d, from, to));
}

void ProgressFromTo::update(float t) {
    // Values past the range stop at its end: from 50 to 150, the bar is full at t = 0.5 and stays
    // so.
    if (auto* bar = dynamic_cast<ProgressBar*>(target_)) bar->setPercentage(from_ + (to_ - from_) * t);
}

}  // namespace sk
