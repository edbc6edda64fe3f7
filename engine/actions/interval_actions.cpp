/*
 * Sets the start values of the timed actions and computes their node's state from progress.
 * startWithTarget() needs a real node: it binds through the base class first, then reads the
 * node's current value, anew on every start. The update() functions work from that start value and
 * t, not from the length of a frame. For moves, jumps and curves the To form reuses the By form
 * with offsets measured at start; for scale and skew the By form builds on the To form.
 */
#include "engine/actions/interval_actions.h"
#include "engine/scene/node.h"

#include <cmath>

namespace sk {

// --- move: stackable, so two moves running together add up ------------------------------------
RefPtr<MoveBy> MoveBy::create(float d, Vec2 delta) { return RefPtr<MoveBy>(new MoveBy(d, delta)); }

void MoveBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    start_ = previous_ = t->getPosition();
}

RefPtr<MoveTo> MoveTo::create(float d, Vec2 to) { return RefPtr<MoveTo>(new MoveTo(d, to)); }

void MoveTo::startWithTarget(Node* t) {
    MoveBy::startWithTarget(t);
    delta_ = end_ - t->getPosition();
}

// --- scale ----------------------------------------------------------------------------------
RefPtr<ScaleTo> ScaleTo::create(float d, float sx, float sy) { return RefPtr<ScaleTo>(new ScaleTo(d, sx, sy)); }

void ScaleTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    startX_ = t->getScaleX();
    startY_ = t->getScaleY();
    deltaX_ = endX_ - startX_;
    deltaY_ = endY_ - startY_;
}

RefPtr<ScaleBy> ScaleBy::create(float d, float sx, float sy) { return RefPtr<ScaleBy>(new ScaleBy(d, sx, sy)); }

// The base call sets the deltas towards endX_ and endY_, so these must come after it. A start of 2
// with a factor of 1.5 gives a delta of 3 - 2 = 1.
void ScaleBy::startWithTarget(Node* t) {
    ScaleTo::startWithTarget(t);
    deltaX_ = startX_ * byX_ - startX_;
    deltaY_ = startY_ * byY_ - startY_;
}

// A factor of 4 is undone by 0.25; a factor of 0 cannot be undone.
RefPtr<Action> ScaleBy::reverse() const {
    if (byX_ == 0 || byY_ == 0) return nullptr;
    return create(duration_, 1 / byX_, 1 / byY_);
}

// --- rotate ---------------------------------------------------------------------------------
RefPtr<RotateTo> RotateTo::create(float d, float deg) { return RefPtr<RotateTo>(new RotateTo(d, deg)); }

// Takes the shorter way round. From 350 to 10 the difference of -340 becomes 20. Only one turn is
// corrected, so this holds while the reduced start_ and end_ are at most 540 apart.
void RotateTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    start_ = t->getRotation();
    start_ = start_ > 0 ? std::fmod(start_, 360.0f) : std::fmod(start_, -360.0f);
    diff_ = end_ - start_;
    if (diff_ > 180) diff_ -= 360;
    if (diff_ < -180) diff_ += 360;
}

RefPtr<RotateBy> RotateBy::create(float d, float deg) { return RefPtr<RotateBy>(new RotateBy(d, deg)); }

void RotateBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    start_ = t->getRotation();
}

// --- skew -----------------------------------------------------------------------------------
RefPtr<SkewTo> SkewTo::create(float d, float sx, float sy) { return RefPtr<SkewTo>(new SkewTo(d, sx, sy)); }

void SkewTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    startX_ = t->getSkewX();
    startY_ = t->getSkewY();
    deltaX_ = endX_ - startX_;
    deltaY_ = endY_ - startY_;
}

void SkewTo::update(float t) {
    if (!target_) return;
    target_->setSkewX(startX_ + deltaX_ * t);
    target_->setSkewY(startY_ + deltaY_ * t);
}

RefPtr<SkewBy> SkewBy::create(float d, float sx, float sy) { return RefPtr<SkewBy>(new SkewBy(d, sx, sy)); }

// byX_ and byY_ are amounts to add, not factors as in ScaleBy; they replace the deltas the base
// call just set.
void SkewBy::startWithTarget(Node* t) {
    SkewTo::startWithTarget(t);
    deltaX_ = byX_;
    deltaY_ = byY_;
}

// --- jump -----------------------------------------------------------------------------------
RefPtr<JumpBy> JumpBy::create(float d, Vec2 delta, float h, int n) { return RefPtr<JumpBy>(new JumpBy(d, delta, h, n)); }

void JumpBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    start_ = previous_ = t->getPosition();
}

// Each hop is a parabola, 4 * frac * (1 - frac), that peaks at height_ halfway. With 2 jumps and a
// height of 50, t = 0.125 gives frac 0.25 and a lift of 37.5.
void JumpBy::update(float t) {
    if (!target_) return;
    float frac = jumps_ > 0 ? std::fmod(t * jumps_, 1.0f) : 0;
    if (t >= 1) frac = 0;  // every hop lands
    float y = height_ * 4 * frac * (1 - frac) + delta_.y * t;
    float x = delta_.x * t;
    Vec2 cur = target_->getPosition();
    // Whatever moved the node since the last update shifts the start. If previous_ was (10, 0) and
    // the node is now at (13, 0), the whole path moves by (3, 0).
    start_ += cur - previous_;
    Vec2 p = start_ + Vec2(x, y);
    target_->setPosition(p);
    previous_ = p;
}

RefPtr<JumpTo> JumpTo::create(float d, Vec2 to, float h, int n) { return RefPtr<JumpTo>(new JumpTo(d, to, h, n)); }

void JumpTo::startWithTarget(Node* t) {
    JumpBy::startWithTarget(t);
    delta_ = end_ - t->getPosition();
}

// --- bezier ---------------------------------------------------------------------------------
RefPtr<BezierBy> BezierBy::create(float d, Vec2 c1, Vec2 c2, Vec2 e) { return RefPtr<BezierBy>(new BezierBy(d, c1, c2, e)); }

void BezierBy::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    start_ = previous_ = t->getPosition();
}

static float bezierAt(float a, float b, float c, float d, float t) {
    float u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}

void BezierBy::update(float t) {
    if (!target_) return;
    Vec2 off{bezierAt(0, c1_.x, c2_.x, end_.x, t), bezierAt(0, c1_.y, c2_.y, end_.y, t)};
    Vec2 cur = target_->getPosition();
    start_ += cur - previous_;
    Vec2 p = start_ + off;
    target_->setPosition(p);
    previous_ = p;
}

// The way back starts at the old end, so the control points swap and are measured from there: on
// one axis, 10, 30 and end 40 become -10, -30 and -40.
RefPtr<Action> BezierBy::reverse() const {
    return create(duration_, c2_ - end_, c1_ - end_, -end_);
}

RefPtr<BezierTo> BezierTo::create(float d, Vec2 c1, Vec2 c2, Vec2 e) { return RefPtr<BezierTo>(new BezierTo(d, c1, c2, e)); }

void BezierTo::startWithTarget(Node* t) {
    BezierBy::startWithTarget(t);
    Vec2 s = t->getPosition();
    c1_ = absC1_ - s;
    c2_ = absC2_ - s;
    end_ = absEnd_ - s;
}

// --- fade and tint --------------------------------------------------------------------------
RefPtr<FadeTo> FadeTo::create(float d, uint8_t o) { return RefPtr<FadeTo>(new FadeTo(d, o)); }

void FadeTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    from_ = t->getOpacity();
}

// Rounds instead of truncating: 255 to 0 at t = 0.5 is 127.5, which gives 128.
void FadeTo::update(float t) {
    if (target_) target_->setOpacity((uint8_t)std::lround(from_ + ((float)to_ - from_) * t));
}

RefPtr<FadeIn> FadeIn::create(float d) { return RefPtr<FadeIn>(new FadeIn(d)); }
RefPtr<Action> FadeIn::reverse() const { return FadeOut::create(duration_); }
RefPtr<FadeOut> FadeOut::create(float d) { return RefPtr<FadeOut>(new FadeOut(d)); }

RefPtr<TintTo> TintTo::create(float d, Color3B c) { return RefPtr<TintTo>(new TintTo(d, c)); }

void TintTo::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    from_ = t->getColor();
}

void TintTo::update(float t) {
    if (!target_) return;
    auto mix = [t](uint8_t a, uint8_t b) { return (uint8_t)std::lround(a + ((float)b - a) * t); };
    target_->setColor({mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b)});
}

// --- blink and delay ------------------------------------------------------------------------
RefPtr<Blink> Blink::create(float d, int n) { return RefPtr<Blink>(new Blink(d, n)); }

void Blink::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    wasVisible_ = t->isVisible();
}

void Blink::update(float t) {
    if (!target_) return;
    if (t >= 1) {
        target_->setVisible(wasVisible_);
        return;
    }
    float slice = 1.0f / times_;
    float m = std::fmod(t, slice);
    target_->setVisible(m > slice / 2);
}

// The visibility is put back before the base call, which unbinds target_.
void Blink::stop() {
    if (target_) target_->setVisible(wasVisible_);
    ActionInterval::stop();
}

RefPtr<DelayTime> DelayTime::create(float d) { return RefPtr<DelayTime>(new DelayTime(d)); }

}  // namespace sk
