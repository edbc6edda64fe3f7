/*
 * Wraps one action and passes start, step and stop on to it, holding back the steps while paused,
 * so elapsed time in the inner action simply doesn't grow.
 */
#include "game/levels/phase_1/pausable_action.h"

sk::RefPtr<PausableAction> PausableAction::create(sk::RefPtr<sk::Action> inner) {
    if (!inner) return nullptr;
    return sk::RefPtr<PausableAction>(new PausableAction(std::move(inner)));
}

void PausableAction::startWithTarget(sk::Node* target) {
    sk::Action::startWithTarget(target);
    inner_->startWithTarget(target);
}

void PausableAction::step(float dt) {
    if (!paused_) inner_->step(dt);
}

void PausableAction::stop() {
    inner_->stop();
    sk::Action::stop();
}

// The copy keeps the paused flag, so cloning a held action gives another held one.
sk::RefPtr<sk::Action> PausableAction::clone() const {
    auto copy = create(inner_->clone());
    if (copy) copy->paused_ = paused_;
    return copy;
}
