// How the frame loop steps an action: a->step(dt), with the kinds most running actions are
// (move, scale, rotate, delay, a sequence of them, a forever repeat) called directly rather
// than through their virtual functions, so that one call runs a whole forever(seq(...)) frame.
// Those kinds' step() or update() is final: the direct call runs the code the virtual one would.
#pragma once

namespace sk {

class Action;

void stepAction(Action* a, float dt);

}  // namespace sk
