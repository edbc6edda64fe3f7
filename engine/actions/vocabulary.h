// The terse action vocabulary, so scripted steps read like their tables:
//   node->runAction(seq(delay(0.5f), moveTo(1, {512, 384}), call([=] { ... })));
// Every function returns a ready action; durations are seconds, angles degrees.
#pragma once
#include "engine/actions/animate.h"
#include "engine/actions/composite_actions.h"
#include "engine/actions/ease.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"

#include <functional>
#include <string>
#include <vector>

namespace sk::act {

using A = RefPtr<FiniteTimeAction>;

// Short factory functions that forward to the create methods of the action classes, so that a
// script is written as one nested expression. The leaf functions make single actions; seq, spawn,
// repeat, forever and the easing functions take those and wrap them into larger ones. Nothing is
// stored here and nothing runs yet: the outermost action does its work once it is run on a node.
// seq and spawn convert each argument to A, so actions of different classes fit in one list, in
// the order written.
template <class... T>
RefPtr<Sequence> seq(T&&... a) { return Sequence::create({A(std::forward<T>(a))...}); }
template <class... T>
RefPtr<Spawn> spawn(T&&... a) { return Spawn::create({A(std::forward<T>(a))...}); }
// For steps gathered at run time, where the number is not known when the code is written. The list
// is only read, so the caller can go on using it.
inline RefPtr<Sequence> seqList(const std::vector<A>& list) { return Sequence::create(list); }
// times is unsigned, so a negative int turns into a huge count instead of none.
inline RefPtr<Repeat> repeat(A a, unsigned times) { return Repeat::create(std::move(a), times); }
// Takes an ActionInterval, which is narrower than the A that repeat accepts.
inline RefPtr<RepeatForever> forever(RefPtr<ActionInterval> a) { return RepeatForever::create(std::move(a)); }

inline RefPtr<DelayTime> delay(float d) { return DelayTime::create(d); }
inline RefPtr<MoveTo> moveTo(float d, Vec2 p) { return MoveTo::create(d, p); }
// Here p is an offset, while in moveTo it is the destination. From (50,20), moveBy(1, {100, 0})
// ends at (150,20) and moveTo(1, {100, 0}) at (100,0).
inline RefPtr<MoveBy> moveBy(float d, Vec2 p) { return MoveBy::create(d, p); }
inline RefPtr<ScaleTo> scaleTo(float d, float s) { return ScaleTo::create(d, s); }
inline RefPtr<ScaleTo> scaleTo(float d, float sx, float sy) { return ScaleTo::create(d, sx, sy); }
inline RefPtr<ScaleBy> scaleBy(float d, float s) { return ScaleBy::create(d, s); }
inline RefPtr<ScaleBy> scaleBy(float d, float sx, float sy) { return ScaleBy::create(d, sx, sy); }
inline RefPtr<RotateTo> rotateTo(float d, float deg) { return RotateTo::create(d, deg); }
inline RefPtr<RotateBy> rotateBy(float d, float deg) { return RotateBy::create(d, deg); }
inline RefPtr<SkewTo> skewTo(float d, float x, float y) { return SkewTo::create(d, x, y); }
inline RefPtr<SkewBy> skewBy(float d, float x, float y) { return SkewBy::create(d, x, y); }
inline RefPtr<JumpTo> jumpTo(float d, Vec2 p, float h, int n) { return JumpTo::create(d, p, h, n); }
inline RefPtr<JumpBy> jumpBy(float d, Vec2 p, float h, int n) { return JumpBy::create(d, p, h, n); }
inline RefPtr<BezierTo> bezierTo(float d, Vec2 c1, Vec2 c2, Vec2 end) { return BezierTo::create(d, c1, c2, end); }
// All three points are offsets from where the node starts, whereas bezierTo takes them as absolute
// positions.
inline RefPtr<BezierBy> bezierBy(float d, Vec2 c1, Vec2 c2, Vec2 end) { return BezierBy::create(d, c1, c2, end); }
inline RefPtr<FadeIn> fadeIn(float d) { return FadeIn::create(d); }
inline RefPtr<FadeOut> fadeOut(float d) { return FadeOut::create(d); }
// o holds 0 to 255; a larger int wraps around on conversion, so 256 would become 0, fully
// transparent.
inline RefPtr<FadeTo> fadeTo(float d, uint8_t o) { return FadeTo::create(d, o); }
inline RefPtr<TintTo> tintTo(float d, Color3B c) { return TintTo::create(d, c); }
inline RefPtr<Blink> blink(float d, int times) { return Blink::create(d, times); }

inline RefPtr<Show> show() { return Show::create(); }
inline RefPtr<Hide> hide() { return Hide::create(); }
inline RefPtr<ToggleVisibility> toggle() { return ToggleVisibility::create(); }
inline RefPtr<Place> place(Vec2 p) { return Place::create(p); }
inline RefPtr<Flip> flipX(bool on) { return Flip::createX(on); }
inline RefPtr<Flip> flipY(bool on) { return Flip::createY(on); }
// fn runs later, when the action is reached, so anything it captures by reference must still exist
// by then.
inline RefPtr<CallFunc> call(std::function<void()> fn) { return CallFunc::create(std::move(fn)); }
// Same class as call, but the function is handed a Node*; the std::function type selects the
// matching create.
inline RefPtr<CallFunc> callN(std::function<void(Node*)> fn) { return CallFunc::create(std::move(fn)); }
inline RefPtr<RemoveSelf> removeSelf() { return RemoveSelf::create(); }

// The meaning of param depends on the curve: the elastic helpers pass a period, and easeIn,
// easeOut and easeInOut a rate. Helpers for curves without a setting leave it at 0.
inline RefPtr<EaseAction> ease(Ease k, RefPtr<ActionInterval> a, float param = 0) { return EaseAction::create(k, std::move(a), param); }
// The default period is given here because ease would otherwise pass 0.
inline RefPtr<EaseAction> elasticOut(RefPtr<ActionInterval> a, float period = 0.3f) { return ease(Ease::ElasticOut, std::move(a), period); }
inline RefPtr<EaseAction> elasticIn(RefPtr<ActionInterval> a, float period = 0.3f) { return ease(Ease::ElasticIn, std::move(a), period); }
inline RefPtr<EaseAction> backIn(RefPtr<ActionInterval> a) { return ease(Ease::BackIn, std::move(a)); }
inline RefPtr<EaseAction> backOut(RefPtr<ActionInterval> a) { return ease(Ease::BackOut, std::move(a)); }
inline RefPtr<EaseAction> backInOut(RefPtr<ActionInterval> a) { return ease(Ease::BackInOut, std::move(a)); }
inline RefPtr<EaseAction> bounceOut(RefPtr<ActionInterval> a) { return ease(Ease::BounceOut, std::move(a)); }
inline RefPtr<EaseAction> sineInOut(RefPtr<ActionInterval> a) { return ease(Ease::SineInOut, std::move(a)); }
inline RefPtr<EaseAction> easeIn(RefPtr<ActionInterval> a, float rate) { return ease(Ease::In, std::move(a), rate); }
inline RefPtr<EaseAction> easeOut(RefPtr<ActionInterval> a, float rate) { return ease(Ease::Out, std::move(a), rate); }
inline RefPtr<EaseAction> easeInOut(RefPtr<ActionInterval> a, float rate) { return ease(Ease::InOut, std::move(a), rate); }

inline RefPtr<Animate> animate(const std::vector<std::string>& pictures, float frameDelay, bool restoreOriginal = false) {
    return Animate::create(pictures, frameDelay, restoreOriginal);
}

/// Tags an action and returns it (for runAction + stopActionByTag).
template <class T>
RefPtr<T> tagged(RefPtr<T> a, int tag) {
    // A null action is passed through untagged, which matters for results of reverse(), null for
    // MoveTo, JumpTo and BezierTo. The same object is returned with its own type, so the call can
    // be nested in a larger expression.
    if (a) a->setTag(tag);
    return a;
}

}  // namespace sk::act
