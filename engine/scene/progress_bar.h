// A bar-type progress display: a sprite of which only a part is drawn, chosen by a percentage,
// a midpoint (where the bar grows from, in 0..1 of the sprite on each axis) and a bar-change rate
// (1 on an axis that the percentage shrinks, 0 on an axis that stays whole). Midpoint (1, 1)
// with rate (1, 0) grows from the right edge; (0, 1) with (0, 1) fills from the top down.
// The visible part is cut out of the sprite's quad, so texture rects and flips carry over.
// Only the bar type exists (no radial type). ProgressTo / ProgressFromTo animate the percentage.
#pragma once
#include "engine/actions/action.h"
#include "engine/scene/sprite.h"

#include <string>

namespace sk {

class ProgressBar : public Node {
public:
    /// A bar showing a sprite's picture; null for a null sprite. Starts at 0 %.
    static RefPtr<ProgressBar> create(RefPtr<Sprite> sprite);
    /// A bar of a picture asset; null when the picture cannot be loaded.
    static RefPtr<ProgressBar> create(const std::string& picture);

    /// Percentage shown, clamped to 0..100.
    void setPercentage(float percent);
    float getPercentage() const { return percentage_; }
    void setMidpoint(Vec2 m);
    Vec2 getMidpoint() const { return midpoint_; }
    void setBarChangeRate(Vec2 r);
    Vec2 getBarChangeRate() const { return rate_; }
    Sprite* getSprite() const { return sprite_.get(); }
    /// The shown part in 0..1 of the sprite on each axis (origin bottom left).
    Rect visibleFraction() const;

    void setColor(Color3B c) override;
    void setOpacity(uint8_t o) override;
    void draw(Renderer& r, const Affine& world, uint8_t opacity) override;
    const char* className() const override { return "ProgressBar"; }

protected:
    ProgressBar() { setAnchorPoint({0.5f, 0.5f}); }
    RefPtr<Sprite> sprite_;
    float percentage_ = 0;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 rate_{1, 1};
};

/// Animates a progress bar's percentage between two given values.
class ProgressFromTo : public ActionInterval {
public:
    static RefPtr<ProgressFromTo> create(float duration, float fromPercent, float toPercent);
    void update(float t) override;
    RefPtr<Action> clone() const override { return create(duration_, from_, to_); }
    RefPtr<Action> reverse() const override { return create(duration_, to_, from_); }

protected:
    ProgressFromTo(float d, float from, float to) : ActionInterval(d), from_(from), to_(to) {}
    float from_ = 0, to_ = 0;
};

/// Animates a progress bar's percentage from its value at the start to a target.
class ProgressTo : public ProgressFromTo {
public:
    static RefPtr<ProgressTo> create(float duration, float percent);
    void startWithTarget(Node* target) override;
    RefPtr<Action> clone() const override { return create(duration_, to_); }
    RefPtr<Action> reverse() const override { return nullptr; }

protected:
    ProgressTo(float d, float to) : ProgressFromTo(d, 0, to) {}
};

}  // namespace sk
