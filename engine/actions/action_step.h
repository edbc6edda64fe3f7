// How the frame loop steps an action: a->step(dt), with the kinds most running actions are
// (move, scale, rotate, delay, a sequence of them, a forever repeat) called directly rather
// than through their virtual functions, so that a whole forever(seq(...)) frame inlines into
// the loop that calls this. Those kinds' step() or update() is final: the direct call runs the
// code the virtual one would.
#pragma once
#include "engine/actions/composite_actions.h"

namespace sk {

inline void stepAction(Action* a, float dt) {
    switch (a->kind()) {
        case Action::Kind::Other: a->step(dt); return;
        case Action::Kind::Forever: static_cast<RepeatForever*>(a)->RepeatForever::step(dt); return;
        default: {
            // Every other kind is an interval action; this is its step(), update(advance(dt)).
            auto* interval = static_cast<ActionInterval*>(a);
            updateIntervalAction(interval, interval->advance(dt));
        }
    }
}

}  // namespace sk
