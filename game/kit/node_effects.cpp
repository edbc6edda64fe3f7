/*
 * Builds squash, shake, hop and pulse feedback, one composite action per call, and starts it on
 * the given node. Most members are thin wrappers that pick flags for four shared builders
 * (bouncing, smart, shaking and indication); the others put together their own sequence. Scale
 * targets are absolute, so the scale a node has before the call does not change where it ends, and
 * a null node is skipped. GenerateRandomUniqueNSValue stands apart from the effects and only
 * shuffles numbers.
 */
#include "game/kit/node_effects.h"
#include "engine/actions/vocabulary.h"
#include "engine/core/random.h"
#include "engine/scene/grid_effect.h"
#include "game/base/screen_conventions.h"

#include <vector>

using namespace sk::act;
using namespace game::design;

namespace {
float M() { return game::meanScale(); }

// endMean picks the resting scale: the uniform mean factor, or the separate x and y design
// factors. It should match how the node was placed, or the node rests slightly stretched. With d =
// 0.1, t = 0 and a jump the whole takes 0.1 + 0.1 + 0.2 + 0.1 = 0.5 s.
void bouncing(sk::Node* n, float d, float t, bool jump, bool endMean) {
    if (!n) return;
    std::vector<A> steps{delay(t), scaleTo(d, 1.2f * POSX(), 0.9f * POSY()), scaleTo(d, 0.85f * POSX(), POSY())};
    // The zero displacement makes this a hop on the spot, so the node lands where it began.
    if (jump) steps.push_back(jumpBy(2 * d, {0, 0}, 25 * POSY(), 1));
    steps.push_back(endMean ? scaleTo(d, M()) : scaleTo(d, POSX(), POSY()));
    n->runAction(seqList(std::move(steps)));
}

// Flattens the node to 0.4 of its height in b seconds, then springs back in a seconds with an
// overshoot. Note the order: b times the first step and a the second.
void smart(sk::Node* n, float a, float b, bool endMean) {
    if (!n) return;
    auto last = endMean ? scaleTo(a, M()) : scaleTo(a, POSX(), POSY());
    n->runAction(seq(scaleTo(b, POSX(), 0.4f * POSY()), backOut(last)));
}

// Five scale steps of d seconds each, so d = 0.1 shakes for 0.5 s.
void shaking(sk::Node* n, float d, bool endDesign) {
    if (!n) return;
    auto last = endDesign ? scaleTo(d, POSX(), POSY()) : scaleTo(d, M());
    n->runAction(seq(scaleTo(d, 1.2f * M()), scaleTo(d, POSX(), 1.2f * POSY()), scaleTo(d, 1.2f * POSX(), POSY()),
                     scaleTo(d, POSX(), 1.2f * POSY()), last));
}

// The wait is inside the loop: d = 0.2 and t = 1 give a cycle of 1.4 s. It has no end, so nothing
// can be sequenced after it.
void indication(sk::Node* n, float d, float t, float f) {
    if (!n) return;
    n->runAction(forever(seq(delay(t), scaleTo(d, f * POSX(), f * POSY()), scaleTo(d, POSX(), POSY()))));
}
}  // namespace

void NodeEffects::BouncingJelly(sk::Node* s, float d, float t) { bouncing(s, d, t, true, false); }
void NodeEffects::BouncingJelly_Inner(sk::Node* s, float d, float t) { bouncing(s, d, t, true, true); }
void NodeEffects::BouncingJelly_Square(sk::Node* s, float d, float t) { bouncing(s, d, t, false, false); }
void NodeEffects::BouncingJelly_Circle(sk::Node* s, float d, float t) { bouncing(s, d, t, false, true); }

void NodeEffects::SmartJelly(sk::Node* s, float a, float b) { smart(s, a, b, false); }
void NodeEffects::SmartJelly_Square(sk::Node* s, float a, float b) { smart(s, a, b, false); }
void NodeEffects::SmartJelly_Circle(sk::Node* s, float a, float b) { smart(s, a, b, true); }

// Uses plain factors and ends at scale 1, not at the design scale, so it suits nodes whose resting
// scale is 1.
void NodeEffects::SimpleJelly(sk::Node* s, float d, float) {
    if (!s) return;
    s->runAction(seq(scaleTo(d, 1.2f), scaleTo(d, 1.0f, 1.2f), scaleTo(d, 1.2f, 1.0f), scaleTo(d, 1.0f, 1.2f), scaleTo(d, 1.0f)));
}

void NodeEffects::ShakingJelly(sk::Node* s, float d, float) { shaking(s, d, false); }
void NodeEffects::ShakingJelly_menu(sk::Node* s, float d, float) { shaking(s, d, false); }
void NodeEffects::ShakingJelly_Circle(sk::Node* s, float d, float) { shaking(s, d, false); }
void NodeEffects::ShakingJelly_Circle_Inner(sk::Node* s, float d, float) { shaking(s, d, false); }
void NodeEffects::ShakingJelly_Square(sk::Node* s, float d, float) { shaking(s, d, true); }

void NodeEffects::ShakingJelly_Square_inner(sk::Node* s, float a, float b) {
    if (!s) return;
    s->runAction(seq(scaleTo(b, 1.0f, 1.4f), backOut(scaleTo(a, 1.0f, 1.0f))));
}

void NodeEffects::ShakingJelly_Square_menu(sk::Node* s, float a, float b) {
    if (!s) return;
    s->runAction(seq(scaleTo(b, POSX(), 1.4f * POSY()), backOut(scaleTo(a, POSX(), POSY()))));
}

// One cycle lasts t + 2 * d. The tilts are absolute angles, so the node keeps its 5 degree lean
// and widened shape through the wait of the next cycle.
void NodeEffects::Jumping_Circle(sk::Node* s, float d, float t) {
    if (!s) return;
    float h = 10 * POSY();
    s->runAction(forever(seq(delay(t),
                             spawn(jumpBy(d, {0, 0}, h, 1), rotateTo(d, -5), scaleTo(d, POSX(), 1.1f * POSY())),
                             spawn(jumpBy(d, {0, 0}, h, 1), rotateTo(d, 5), scaleTo(d, 1.1f * POSX(), POSY())))));
}

void NodeEffects::Indication_Square(sk::Node* s, float d, float t) { indication(s, d, t, 1.05f); }
void NodeEffects::Indication_Square1(sk::Node* s, float d, float t) { indication(s, d, t, 1.15f); }
void NodeEffects::Indication_Circle(sk::Node* s, float d, float t) { indication(s, d, t, 1.05f); }

void NodeEffects::Visible_Effect(sk::Node* s, float, float t) {
    if (s) s->runAction(seq(delay(t), show()));
}

void NodeEffects::Shaky(sk::Node* s, float d, float) {
    if (s) s->runAction(sk::GridShake::create(d, 10, 10, 2));
}

// The caller's array must hold n values. For n = 3 the list starts as 0, 1, 2; drawing j = 0 and
// then j = 1 leaves 2, 1, 0, which is written as 3, 2, 1. The last round (i = 1) swaps an element
// with itself but still takes a draw, so a call uses n values of the shared random source.
void GenerateRandomUniqueNSValue(int n, int* out) {
    if (n <= 0 || !out) return;
    std::vector<int> v((size_t)n);
    for (int i = 0; i < n; ++i) v[(size_t)i] = i;
    for (int i = n; i >= 1; --i) {
        int j = (int)(sk::random32() % (uint32_t)i);
        std::swap(v[(size_t)i - 1], v[(size_t)j]);
    }
    for (int i = 0; i < n; ++i) out[i] = v[(size_t)i] + 1;
}
