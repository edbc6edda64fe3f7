#include "engine/actions/action_step.h"
#include "engine/actions/composite_actions.h"

namespace sk {

void stepAction(Action* a, float dt) {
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
