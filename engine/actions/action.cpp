#include "engine/actions/action.h"

namespace sk {

namespace {
// Frame times are sums of 1/60 s steps; an action of 0.5 s must end on frame 30, not 31.
constexpr float kSlack = 1e-4f;
}

void Action::startWithTarget(Node* target) {
    target_ = target;
    original_ = target;
}

void Action::stop() { target_ = nullptr; }

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    done_ = duration_ <= 0;
}

void ActionInterval::step(float dt) {
    elapsed_ += dt < 0 ? 0 : dt;
    if (elapsed_ + kSlack >= duration_) elapsed_ = elapsed_ > duration_ ? elapsed_ : duration_;
    float t = duration_ > 0 ? elapsed_ / duration_ : 1.0f;
    // Decided before update(): an update that restarts this action sets it again.
    done_ = elapsed_ >= duration_;
    update(t > 1 ? 1 : t);
}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float) {
    done_ = true;
    update(1);
}

}  // namespace sk
