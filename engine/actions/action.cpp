/*
 * Holds the start, stop and instant-step logic that resets an action's progress and end flag.
 */
#include "engine/actions/action.h"

namespace sk {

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

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float) {
    // Set before update(), so an update that restarts this action leaves it unfinished.
    done_ = true;
    update(1);
}

}  // namespace sk
