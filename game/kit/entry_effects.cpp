/*
 * Turns an effect code into an action sequence built around the node's position at the moment of
 * the call, and runs it on the node. Entrances take that position as their goal and exits as their
 * start, so the node must be placed first. The effects that scale end at the screen's own scale,
 * not at the scale the node had before.
 */
#include "game/kit/entry_effects.h"

#include "engine/actions/vocabulary.h"
#include "game/base/globals.h"
#include "game/base/screen_conventions.h"

#include <vector>

using namespace sk::act;

namespace {

constexpr float kElasticPeriod = 1.0f;
constexpr float kPulseSmall = 0.8f, kPulseLarge = 1.1f;
constexpr float kHopHeight = 40;
constexpr float kWobbleStretch = 1.2f;
constexpr float kJitterStep = 0.03f;

// Jitter offsets in design units; the fourth step's y is the odd one out (see jitterOffsets).
constexpr sk::Vec2 kJitter[] = {{3, 3}, {0, -4}, {-5, 0}, {3, 0},  {3, 3},  {0, -5}, {-5, 0}, {3, 3},
                                {0, -4}, {-5, 0}, {3, 3}, {3, 3}, {0, -4}, {-5, 0}, {3, 3}};
constexpr size_t kJitterOddStep = 3;

using sk::Vec2;

// Offset of one screen in the direction of an edge effect.
Vec2 edgeOffset(ActionEffects e) {
    const float w = My_ScreenSize.width, h = My_ScreenSize.height;
    switch (e) {
        case FromTop: case ExitTop: return {0, h};
        case FromBottom: case ExitBottom: return {0, -h};
        case FromLeft: case ExitLeft: return {-w, 0};
        case FromRight: case ExitRight: return {w, 0};
        default: return {};
    }
}

}  // namespace

void EntryEffects::EntryAction(sk::Node* node, float d, float t, ActionEffects e) {
    if (!node) return;
    const Vec2 at = node->getPosition();
    const float px = game::POSX(), py = game::POSY(), m = game::meanScale();
    switch (e) {
        case FromTop: case FromBottom: case FromLeft: case FromRight:
            // The node jumps out at once, before the delay, so it does not show at its goal while
            // it waits. On a screen 800 high, FromTop holds a node meant for y 200 at y 1000.
            node->setPosition(at + edgeOffset(e));
            node->runAction(seq(delay(t), elasticOut(moveTo(d, at), kElasticPeriod)));
            break;
        case ExitTop:
            node->runAction(seq(delay(t), elasticOut(moveTo(d, at + edgeOffset(e)), kElasticPeriod)));
            break;
        case ExitBottom: case ExitLeft: case ExitRight:
            node->runAction(seq(delay(t), backIn(moveTo(d, at + edgeOffset(e)))));
            break;
        case PulseSmall: case PulseLarge: {
            const float f = e == PulseSmall ? kPulseSmall : kPulseLarge;
            node->runAction(seq(delay(t), scaleTo(d, m * f), scaleTo(d, m)));
            break;
        }
        case FlipHorizontal:
            // On its way to the negative value the width passes through zero, which makes the
            // change look like a turn.
            node->runAction(seq(delay(t), scaleTo(d, -px, py), scaleTo(d, px, py)));
            break;
        case FlipVertical:
            node->runAction(seq(delay(t), scaleTo(d, px, -py), scaleTo(d, px, py)));
            break;
        case Hop:
            node->runAction(seq(delay(t), jumpBy(d, {0, 0}, kHopHeight * py, 1)));
            break;
        case Jitter: {
            // Stops a running move that would fight over the position; the node then shakes around
            // the place it had reached.
            node->stopAllActions();
            std::vector<sk::act::A> steps{delay(t)};
            for (size_t i = 0; i < std::size(kJitter); ++i) {
                // The fourth step's y is the screen height over 1024, in pixels, not a design offset.
                const float oy = i == kJitterOddStep ? My_ScreenSize.height / 1024 : kJitter[i].y * py;
                // Each target is counted from the starting point, so offsets do not add up. The 15
                // steps and the return take 16 x 0.03 = 0.48 seconds.
                steps.push_back(moveTo(kJitterStep, at + Vec2{kJitter[i].x * px, oy}));
            }
            steps.push_back(moveTo(kJitterStep, at));
            node->runAction(seqList(steps));
            break;
        }
        case Wobble:
            node->runAction(seq(scaleTo(d, kWobbleStretch * m, m), scaleTo(d, m, kWobbleStretch * m),
                                    scaleTo(d, kWobbleStretch * m, m), scaleTo(d, m, kWobbleStretch * m),
                                    scaleTo(d, m)));
            break;
        default:
            break;
    }
}
