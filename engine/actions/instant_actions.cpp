/*
 * Applies one change to the target in update() and ignores the progress value. Most of the state
 * is fixed at creation; CallFunc also keeps a flag that startWithTarget() resets, so it fires once
 * per start.
 */
#include "engine/actions/instant_actions.h"
#include "engine/scene/sprite.h"

namespace sk {

RefPtr<Show> Show::create() { return make<Show>(); }
void Show::update(float) { if (target_) target_->setVisible(true); }
// Defined here because Hide is declared after Show in the header.
RefPtr<Action> Show::reverse() const { return Hide::create(); }

RefPtr<Hide> Hide::create() { return make<Hide>(); }
void Hide::update(float) { if (target_) target_->setVisible(false); }

RefPtr<ToggleVisibility> ToggleVisibility::create() { return make<ToggleVisibility>(); }
// Reads the visibility when it runs, so a second toggle undoes the first.
void ToggleVisibility::update(float) { if (target_) target_->setVisible(!target_->isVisible()); }

RefPtr<Place> Place::create(Vec2 p) { return RefPtr<Place>(new Place(p)); }
void Place::update(float) { if (target_) target_->setPosition(pos_); }

RefPtr<Flip> Flip::createX(bool on) { return RefPtr<Flip>(new Flip(false, on)); }
RefPtr<Flip> Flip::createY(bool on) { return RefPtr<Flip>(new Flip(true, on)); }
void Flip::update(float) {
    // The cast also gives null for a null target_, so one test covers both cases.
    auto* s = dynamic_cast<Sprite*>(target_);
    if (!s) return;
    if (y_) s->setFlippedY(on_);
    else s->setFlippedX(on_);
}

RefPtr<CallFunc> CallFunc::create(std::function<void()> fn) {
    auto c = make<CallFunc>();
    c->fn0_ = std::move(fn);
    return c;
}

RefPtr<CallFunc> CallFunc::create(std::function<void(Node*)> fn) {
    auto c = make<CallFunc>();
    c->fn1_ = std::move(fn);
    return c;
}

void CallFunc::startWithTarget(Node* t) {
    ActionInstant::startWithTarget(t);
    called_ = false;
}

void CallFunc::update(float) {
    if (called_) return;
    // Set before the call, so a nested update() cannot call the function again.
    called_ = true;
    if (fn0_) {
        auto fn = fn0_;  // the call may destroy this action (it may stop the node's actions)
        fn();
    } else if (fn1_) {
        auto fn = fn1_;
        fn(target_);
    }
}

RefPtr<Action> CallFunc::clone() const {
    auto c = make<CallFunc>();
    c->fn0_ = fn0_;
    c->fn1_ = fn1_;
    return c;
}

RefPtr<RemoveSelf> RemoveSelf::create() { return make<RemoveSelf>(); }
void RemoveSelf::update(float) {
    // Stays the last statement: removal with cleanup may release the node and its actions.
    if (target_) target_->removeFromParentAndCleanup(true);
}

}  // namespace sk
