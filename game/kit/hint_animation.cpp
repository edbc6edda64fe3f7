/*
 * Shows the player what to do with two sprites, a hand that blinks or drags and a ring that
 * pulses. Both are made once in init() and stay out of sight until a hint places them. A hint
 * first stops its own sprite's actions, so a new hand hint replaces the last one while the ring
 * runs on independently.
 */
#include "game/kit/hint_animation.h"

#include "engine/actions/vocabulary.h"
#include "game/base/screen_conventions.h"

#include <algorithm>

using namespace sk::act;
using namespace game::design;
using sk::Vec2;

namespace {
constexpr const char* kHandPicture = "Hand_indication.png";
constexpr const char* kRingPicture = "Round_indication.png";
constexpr Vec2 kParked{1000000, 1000000};  // where a fresh layer keeps its sprites
constexpr Vec2 kHidden{10000, 100000};     // where HideHint puts them
constexpr float kRingScale = 1.5f;
constexpr int kRingZ = 100000;
constexpr float kDragOffsetX = 50;  // the fingertip sits left of the picture's centre
constexpr float kDragPause = 0.2f;
}  // namespace

sk::RefPtr<HintAnimation> HintAnimation::create() {
    sk::RefPtr<HintAnimation> h(new HintAnimation());
    return h->init() ? h : nullptr;
}

sk::RefPtr<sk::Scene> HintAnimation::scene() { return game::sceneWith<HintAnimation>(); }

bool HintAnimation::init() {
    setTouchEnabled(true);
    hand_ = sk::Sprite::create(kHandPicture);
    ring_ = sk::Sprite::create(kRingPicture);
    // The other methods use both sprites without a check, so a layer lacking either must not be
    // handed out.
    if (!hand_ || !ring_) return false;
    hand_->setScale(meanScale());
    ring_->setScale(kRingScale * meanScale());
    for (auto* s : {hand_.get(), ring_.get()}) {
        s->setOpacity(0);
        s->setPosition(kParked);
        addChild(s);
    }
    return true;
}

// A delayed BlinkHint shrinks the hand to nothing until its delay is over. If another operation
// (or HideHint) cuts that delay short, the hand would stay invisible in every later hint; it
// gets its creation scale back instead.
void HintAnimation::restoreHandIfShrunk() {
    if (hand_->getScaleX() == 0 && hand_->getScaleY() == 0) hand_->setScale(meanScale());
}

void HintAnimation::startBlink() {
    // One cycle lasts 0.5 + 0.5 + 0.3 + 0.2 = 1.5 seconds and repeats until the hand's actions are
    // stopped.
    hand_->runAction(forever(seq(fadeIn(0.5f), delay(0.5f), fadeOut(0.3f), delay(0.2f))));
}

void HintAnimation::BlinkHint(Vec2 p) {
    hand_->stopAllActions();
    restoreHandIfShrunk();
    hand_->setRotation((float)rotation_);
    hand_->setVisible(true);
    hand_->setPosition(p);
    startBlink();
}

void HintAnimation::BlinkHint(Vec2 p, float wait) {
    // Zero scale hides the hand during the wait, whatever its opacity; position and rotation are
    // set only when the wait ends.
    hand_->setScale(0);
    hand_->stopAllActions();
    hand_->runAction(seq(delay(wait), call([this, p] {
                             hand_->setScale(POSX(), POSY());
                             hand_->setRotation((float)rotation_);
                             hand_->setVisible(true);
                             hand_->setPosition(p);
                             startBlink();
                         })));
}

void HintAnimation::HideHint() {
    hand_->stopAllActions();
    hand_->setPosition(kHidden);
    hand_->setOpacity(0);
}

void HintAnimation::HideRoundHint() {
    ring_->stopAllActions();
    ring_->setPosition(kHidden);
    ring_->setOpacity(0);
}

void HintAnimation::RoundHint(Vec2 p, float wait) {
    ring_->setScale(0);
    ring_->stopAllActions();
    ring_->setLocalZOrder(kRingZ);
    // Opacity is raised while the scale is still zero, so the ring first appears when the callback
    // sizes it. It then pulses between 0.8 and 1.5 times the mean scale.
    ring_->runAction(seq(delay(wait), fadeTo(0.01f, 255), call([this, p] {
                             const float m = meanScale();
                             ring_->setScale(m);
                             ring_->setRotation((float)rotation_);
                             ring_->setVisible(true);
                             ring_->setPosition(p);
                             ring_->runAction(forever(seq(scaleTo(0.5f, 0.8f * m), delay(0.01f),
                                                          scaleTo(0.5f, kRingScale * m), delay(0.01f))));
                         })));
}

void HintAnimation::OneWayHintAnimation(float wait, float x1, float y1, float x2, float y2, int repeats, int seconds) {
    const Vec2 from{x1 + kDragOffsetX * POSX(), y1}, to{x2 + kDragOffsetX * POSX(), y2};
    hand_->setFlippedX(false);
    hand_->stopAllActions();
    restoreHandIfShrunk();
    hand_->setRotation((float)rotation_);
    hand_->setPosition(from);
    // Runs beside the drag below with the same wait; it makes the hand visible again if an earlier
    // drag was stopped between hide() and show().
    hand_->runAction(seq(delay(wait), show()));
    // The hand returns to the start unseen, so only the forward stroke shows. After the last pass
    // it stays visible there until hidden.
    auto drag = seq(moveTo((float)seconds, to), hide(), place(from), delay(kDragPause), show());
    // Clamping matters because a negative count would become a huge unsigned one. The fade undoes
    // the zero opacity left by init() or HideHint().
    hand_->runAction(seq(delay(wait), fadeTo(0, 255), repeat(drag, (unsigned)std::max(0, repeats))));
}

void HintAnimation::TwoWayHintAnimation(float wait, float x1, float y1, float x2, float y2, int repeats, int seconds) {
    const Vec2 from{x1, y1}, to{x2, y2};
    hand_->stopAllActions();
    restoreHandIfShrunk();
    hand_->setRotation((float)rotation_);
    hand_->setVisible(true);
    hand_->setPosition(from);
    // The way back is shown too: 3 repeats of 2 seconds each way take 12 seconds.
    auto there = seq(moveTo((float)seconds, to), moveTo((float)seconds, from));
    hand_->runAction(seq(delay(wait), fadeTo(0, 255), repeat(there, (unsigned)std::max(0, repeats))));
}
