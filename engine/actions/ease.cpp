/*
 * Reshapes the progress of an interval action. EaseAction takes its duration from the inner action
 * and passes start and stop on to it; each update runs t through easeValue() first, so the inner
 * action never sees the raw progress. easeReversed() picks the curve for a reversed action. The
 * curves are pure functions without shared state.
 */
#include "engine/actions/ease.h"
#include "engine/core/math.h"

#include <cmath>

namespace sk {

namespace {
// Four parabolas with the same steepness, 7.5625 = 2.75 * 2.75, each shifted to its own centre and
// raised. Neighbours meet at 1: at t = 1 / 2.75 the first gives 1, and the second gives 0.25 +
// 0.75. The raised bottoms at 0.75, 0.9375 and 0.984375 make each bounce smaller.
float bounceOut(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) { t -= 1.5f / 2.75f; return 7.5625f * t * t + 0.75f; }
    if (t < 2.5f / 2.75f) { t -= 2.25f / 2.75f; return 7.5625f * t * t + 0.9375f; }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
constexpr float kBack = 1.70158f;
}  // namespace

float easeValue(Ease kind, float t, float p) {
    // The ends are fixed here so that an action starts and finishes exactly, whatever the formula
    // gives near them; ExpoIn, for instance, only approaches 0.999. Linear lets negative progress
    // through unchanged.
    if (t <= 0) return kind == Ease::Linear ? t : 0;
    if (t >= 1) return 1;
    switch (kind) {
        case Ease::Linear: return t;
        case Ease::In: return std::pow(t, p > 0 ? p : 2);
        case Ease::Out: return std::pow(t, 1 / (p > 0 ? p : 2));
        // Two mirrored halves that meet at 0.5. With rate 2, t = 0.25 doubles to 0.5 and gives
        // 0.125, while t = 0.75 doubles to 1.5 and gives 0.875.
        case Ease::InOut: {
            float r = p > 0 ? p : 2;
            t *= 2;
            return t < 1 ? 0.5f * std::pow(t, r) : 1 - 0.5f * std::pow(2 - t, r);
        }
        case Ease::SineIn: return 1 - std::cos(t * kPi / 2);
        case Ease::SineOut: return std::sin(t * kPi / 2);
        case Ease::SineInOut: return -0.5f * (std::cos(kPi * t) - 1);
        case Ease::ExpoIn: return std::pow(2.0f, 10 * (t - 1)) - 0.001f;
        case Ease::ExpoOut: return 1 - std::pow(2.0f, -10 * t);
        case Ease::ExpoInOut:
            t *= 2;
            return t < 1 ? 0.5f * std::pow(2.0f, 10 * (t - 1)) : 0.5f * (2 - std::pow(2.0f, -10 * (t - 1)));
        case Ease::CircIn: return 1 - std::sqrt(1 - t * t);
        case Ease::CircOut: t -= 1; return std::sqrt(1 - t * t);
        case Ease::CircInOut:
            t *= 2;
            if (t < 1) return -0.5f * (std::sqrt(1 - t * t) - 1);
            t -= 2;
            return 0.5f * (std::sqrt(1 - t * t) + 1);
        case Ease::ElasticIn: {
            // The quarter-period shift s puts the sine at -1 when its time is 0, which makes this
            // curve arrive at exactly 1 and ElasticOut leave from exactly 0.
            float period = p > 0 ? p : 0.3f, s = period / 4;
            t -= 1;
            return -std::pow(2.0f, 10 * t) * std::sin((t - s) * 2 * kPi / period);
        }
        case Ease::ElasticOut: {
            float period = p > 0 ? p : 0.3f, s = period / 4;
            return std::pow(2.0f, -10 * t) * std::sin((t - s) * 2 * kPi / period) + 1;
        }
        case Ease::ElasticInOut: {
            float period = p > 0 ? p : 0.3f * 1.5f, s = period / 4;
            // Time now runs from -1 to 1, and both branches give 0.5 at the middle.
            t = t * 2 - 1;
            if (t < 0) return -0.5f * std::pow(2.0f, 10 * t) * std::sin((t - s) * 2 * kPi / period);
            return std::pow(2.0f, -10 * t) * std::sin((t - s) * 2 * kPi / period) * 0.5f + 1;
        }
        // The In form is the Out form turned around: time and result are both subtracted from 1.
        case Ease::BounceIn: return 1 - bounceOut(1 - t);
        case Ease::BounceOut: return bounceOut(t);
        case Ease::BounceInOut:
            return t < 0.5f ? (1 - bounceOut(1 - t * 2)) * 0.5f : bounceOut(t * 2 - 1) * 0.5f + 0.5f;
        // Dips below 0 before moving forward: t = 0.5 gives about -0.088. BackOut likewise passes
        // 1 before settling, so an inner action must cope with progress outside 0 to 1.
        case Ease::BackIn: return t * t * ((kBack + 1) * t - kBack);
        case Ease::BackOut: t -= 1; return t * t * ((kBack + 1) * t + kBack) + 1;
        case Ease::BackInOut: {
            float o = kBack * 1.525f;
            t *= 2;
            if (t < 1) return t * t * ((o + 1) * t - o) / 2;
            t -= 2;
            return t * t * ((o + 1) * t + o) / 2 + 1;
        }
        case Ease::QuadIn: return t * t;
        case Ease::QuadOut: return -t * (t - 2);
        case Ease::QuadInOut: t *= 2; if (t < 1) return 0.5f * t * t; t -= 1; return -0.5f * (t * (t - 2) - 1);
        case Ease::CubicIn: return t * t * t;
        case Ease::CubicOut: t -= 1; return t * t * t + 1;
        case Ease::CubicInOut: t *= 2; if (t < 1) return 0.5f * t * t * t; t -= 2; return 0.5f * (t * t * t + 2);
    }
    return t;
}

// In and Out forms swap. Linear and the InOut kinds fall to the default and stay as they are,
// since their two halves mirror each other.
Ease easeReversed(Ease k) {
    switch (k) {
        case Ease::In: return Ease::Out;
        case Ease::Out: return Ease::In;
        case Ease::SineIn: return Ease::SineOut;
        case Ease::SineOut: return Ease::SineIn;
        case Ease::ExpoIn: return Ease::ExpoOut;
        case Ease::ExpoOut: return Ease::ExpoIn;
        case Ease::CircIn: return Ease::CircOut;
        case Ease::CircOut: return Ease::CircIn;
        case Ease::ElasticIn: return Ease::ElasticOut;
        case Ease::ElasticOut: return Ease::ElasticIn;
        case Ease::BounceIn: return Ease::BounceOut;
        case Ease::BounceOut: return Ease::BounceIn;
        case Ease::BackIn: return Ease::BackOut;
        case Ease::BackOut: return Ease::BackIn;
        case Ease::QuadIn: return Ease::QuadOut;
        case Ease::QuadOut: return Ease::QuadIn;
        case Ease::CubicIn: return Ease::CubicOut;
        case Ease::CubicOut: return Ease::CubicIn;
        default: return k;
    }
}

RefPtr<EaseAction> EaseAction::create(Ease kind, RefPtr<ActionInterval> inner, float param) {
    if (!inner) return nullptr;
    RefPtr<EaseAction> e(new EaseAction(inner->getDuration()));
    e->kind_ = kind;
    e->param_ = param;
    e->inner_ = std::move(inner);
    return e;
}

void EaseAction::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    inner_->startWithTarget(t);
}

void EaseAction::update(float t) { inner_->update(easeValue(kind_, t, param_)); }

void EaseAction::stop() {
    inner_->stop();
    ActionInterval::stop();
}

RefPtr<Action> EaseAction::clone() const { return create(kind_, refCast<ActionInterval>(inner_->clone()), param_); }

// The parameter carries over unchanged; the result is null when the inner action cannot be
// reversed.
RefPtr<Action> EaseAction::reverse() const {
    auto r = refCast<ActionInterval>(inner_->reverse());
    return r ? RefPtr<Action>(create(easeReversed(kind_), r, param_)) : nullptr;
}

}  // namespace sk
