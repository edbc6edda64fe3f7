// Interval actions that change one property of a node from a start value (read when the action
// starts) to an end value: move, scale, rotate, skew, jump, bezier, fade, tint, blink, delay.
// "By" forms are relative and reversible; "rotate to" takes the short way round.
#pragma once
#include "engine/actions/action.h"
#include "engine/core/color.h"
#include "engine/core/math.h"
#include "engine/scene/node.h"

namespace sk {

// Each action here reads a start value in startWithTarget and then, on each update, writes start
// plus a fraction t of the change to the target, so startWithTarget has to run before the first
// update. The absolute moves, jumps and curves derive from the relative ones and reuse their
// update, while scale and skew derive the other way round. Constructors are not public, so objects
// come from create, held in a RefPtr. clone and reverse build new actions from the given
// parameters and carry over no running state. Four hot updates are inline, and updateLeafAction
// picks them by kind_ without a virtual call.
class MoveBy : public ActionInterval {
public:
    static RefPtr<MoveBy> create(float d, Vec2 delta);
    void startWithTarget(Node* t) override;
    // Final because updateLeafAction calls MoveBy::update directly for Kind::MoveBy, a kind that
    // MoveTo objects carry too. An override in a subclass would be skipped there.
    void update(float t) final;
    RefPtr<Action> clone() const override { return create(duration_, delta_); }
    RefPtr<Action> reverse() const override { return create(duration_, -delta_); }

protected:
    MoveBy(float d, Vec2 delta) : ActionInterval(d), delta_(delta) { kind_ = Kind::MoveBy; }
    Vec2 delta_, start_, previous_;
};

// Moves to a fixed point by way of MoveBy::update. The base is built with an empty delta_, so the
// real distance is known only once the action has started on a node; clone therefore passes end_
// and not delta_.
class MoveTo : public MoveBy {
public:
    static RefPtr<MoveTo> create(float d, Vec2 to);
    void startWithTarget(Node* t) override;
    RefPtr<Action> clone() const override { return create(duration_, end_); }
    // An absolute move has no fixed way back before it starts, so callers get null and must check
    // for it before using the result.
    RefPtr<Action> reverse() const override { return nullptr; }

private:
    MoveTo(float d, Vec2 to) : MoveBy(d, {}), end_(to) {}
    Vec2 end_;
};

class ScaleTo : public ActionInterval {
public:
    static RefPtr<ScaleTo> create(float d, float s) { return create(d, s, s); }
    static RefPtr<ScaleTo> create(float d, float sx, float sy);
    void startWithTarget(Node* t) override;
    void update(float t) final;
    RefPtr<Action> clone() const override { return create(duration_, endX_, endY_); }

protected:
    ScaleTo(float d, float sx, float sy) : ActionInterval(d), endX_(sx), endY_(sy) { kind_ = Kind::ScaleTo; }
    // update reads only the start and delta pairs. With the defaults, start 1 and delta 0, it
    // would set a scale of 1 at any t.
    float endX_, endY_, startX_ = 1, startY_ = 1, deltaX_ = 0, deltaY_ = 0;
};

// Shares ScaleTo's update and its kind_, so the direct call in updateLeafAction covers this class
// as well.
class ScaleBy : public ScaleTo {
public:
    static RefPtr<ScaleBy> create(float d, float s) { return create(d, s, s); }
    static RefPtr<ScaleBy> create(float d, float sx, float sy);
    void startWithTarget(Node* t) override;
    RefPtr<Action> clone() const override { return create(duration_, byX_, byY_); }
    RefPtr<Action> reverse() const override;

private:
    ScaleBy(float d, float sx, float sy) : ScaleTo(d, sx, sy), byX_(sx), byY_(sy) {}
    // The amounts as given, kept apart from endX_ and endY_, so that clone does not depend on what
    // the base fields hold after a start.
    float byX_, byY_;
};

class RotateTo : public ActionInterval {
public:
    static RefPtr<RotateTo> create(float d, float degrees);
    void startWithTarget(Node* t) override;
    void update(float t) final;
    RefPtr<Action> clone() const override { return create(duration_, end_); }

private:
    RotateTo(float d, float deg) : ActionInterval(d), end_(deg) { kind_ = Kind::RotateTo; }
    // diff_ is the signed turn that update applies, and end_ is kept for clone. With start_ 350
    // and diff_ 20, t = 0.5 sets 360: the angle is not wrapped in update.
    float end_, start_ = 0, diff_ = 0;
};

class RotateBy : public ActionInterval {
public:
    static RefPtr<RotateBy> create(float d, float degrees);
    void startWithTarget(Node* t) override;
    void update(float t) final;
    RefPtr<Action> clone() const override { return create(duration_, by_); }
    RefPtr<Action> reverse() const override { return create(duration_, -by_); }

private:
    RotateBy(float d, float deg) : ActionInterval(d), by_(deg) { kind_ = Kind::RotateBy; }
    float by_, start_ = 0;
};

// Sets no kind_ of its own, unlike the move, scale and rotate classes, and its update may be
// overridden.
class SkewTo : public ActionInterval {
public:
    static RefPtr<SkewTo> create(float d, float sx, float sy);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    RefPtr<Action> clone() const override { return create(duration_, endX_, endY_); }

protected:
    SkewTo(float d, float sx, float sy) : ActionInterval(d), endX_(sx), endY_(sy) {}
    float endX_, endY_, startX_ = 0, startY_ = 0, deltaX_ = 0, deltaY_ = 0;
};

class SkewBy : public SkewTo {
public:
    static RefPtr<SkewBy> create(float d, float sx, float sy);
    void startWithTarget(Node* t) override;
    RefPtr<Action> clone() const override { return create(duration_, byX_, byY_); }
    // Negating both amounts is enough to undo a skew because skews add up; ScaleBy::reverse cannot
    // simply flip the sign in this way.
    RefPtr<Action> reverse() const override { return create(duration_, -byX_, -byY_); }

private:
    SkewBy(float d, float sx, float sy) : SkewTo(d, sx, sy), byX_(sx), byY_(sy) {}
    float byX_, byY_;
};

/// Parabolic hops: `jumps` arcs of `height` while moving by `delta`.
class JumpBy : public ActionInterval {
public:
    static RefPtr<JumpBy> create(float d, Vec2 delta, float height, int jumps);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    RefPtr<Action> clone() const override { return create(duration_, delta_, height_, jumps_); }
    // Only the travel is negated. The height keeps its sign, so the way back hops to the same side
    // as the way out.
    RefPtr<Action> reverse() const override { return create(duration_, -delta_, height_, jumps_); }

protected:
    // A negative count becomes 0, so jumps_ is never below zero: n = -3 is stored as 0.
    JumpBy(float d, Vec2 delta, float h, int n) : ActionInterval(d), delta_(delta), height_(h), jumps_(n < 0 ? 0 : n) {}
    Vec2 delta_, start_, previous_;
    float height_;
    int jumps_;
};

class JumpTo : public JumpBy {
public:
    static RefPtr<JumpTo> create(float d, Vec2 to, float height, int jumps);
    void startWithTarget(Node* t) override;
    RefPtr<Action> clone() const override { return create(duration_, end_, height_, jumps_); }
    RefPtr<Action> reverse() const override { return nullptr; }

private:
    JumpTo(float d, Vec2 to, float h, int n) : JumpBy(d, {}, h, n), end_(to) {}
    Vec2 end_;
};

/// Cubic bezier relative to the start: control points c1, c2 and the end point, all offsets.
class BezierBy : public ActionInterval {
public:
    static RefPtr<BezierBy> create(float d, Vec2 c1, Vec2 c2, Vec2 end);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    RefPtr<Action> clone() const override { return create(duration_, c1_, c2_, end_); }
    RefPtr<Action> reverse() const override;

protected:
    BezierBy(float d, Vec2 c1, Vec2 c2, Vec2 e) : ActionInterval(d), c1_(c1), c2_(c2), end_(e) {}
    Vec2 c1_, c2_, end_, start_, previous_;
};

/// Cubic bezier in absolute coordinates.
class BezierTo : public BezierBy {
public:
    static RefPtr<BezierTo> create(float d, Vec2 c1, Vec2 c2, Vec2 end);
    void startWithTarget(Node* t) override;
    RefPtr<Action> clone() const override { return create(duration_, absC1_, absC2_, absEnd_); }
    RefPtr<Action> reverse() const override { return nullptr; }

private:
    BezierTo(float d, Vec2 c1, Vec2 c2, Vec2 e) : BezierBy(d, c1, c2, e), absC1_(c1), absC2_(c2), absEnd_(e) {}
    // The points as given. The inherited c1_, c2_ and end_ start with the same values, but
    // BezierBy treats those as offsets from the start, so they are meaningful only after
    // startWithTarget; clone must use these copies instead.
    Vec2 absC1_, absC2_, absEnd_;
};

class FadeTo : public ActionInterval {
public:
    static RefPtr<FadeTo> create(float d, uint8_t opacity);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    RefPtr<Action> clone() const override { return create(duration_, to_); }

protected:
    FadeTo(float d, uint8_t o) : ActionInterval(d), to_(o) {}
    uint8_t to_, from_ = 255;
};

class FadeIn : public FadeTo {
public:
    static RefPtr<FadeIn> create(float d);
    RefPtr<Action> clone() const override { return create(duration_); }
    // Defined outside the class because FadeOut is not declared yet at this point.
    // FadeOut::reverse can be inline, as FadeIn is complete by then.
    RefPtr<Action> reverse() const override;

private:
    explicit FadeIn(float d) : FadeTo(d, 255) {}
};

class FadeOut : public FadeTo {
public:
    static RefPtr<FadeOut> create(float d);
    RefPtr<Action> clone() const override { return create(duration_); }
    // The reverse heads for 255, not for the opacity the fade began with: a node faded out from
    // 128 comes back to 255.
    RefPtr<Action> reverse() const override { return FadeIn::create(duration_); }

private:
    explicit FadeOut(float d) : FadeTo(d, 0) {}
};

class TintTo : public ActionInterval {
public:
    static RefPtr<TintTo> create(float d, Color3B to);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    RefPtr<Action> clone() const override { return create(duration_, to_); }

private:
    TintTo(float d, Color3B c) : ActionInterval(d), to_(c) {}
    Color3B to_, from_;
};

/// Toggles visibility `times` times over the duration; restores the visibility it found.
class Blink : public ActionInterval {
public:
    static RefPtr<Blink> create(float d, int times);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    // Overridden because a blink can end or be cut short while the node is hidden; wasVisible_
    // holds the state to go back to.
    void stop() override;
    RefPtr<Action> clone() const override { return create(duration_, times_); }
    RefPtr<Action> reverse() const override { return clone(); }

private:
    // Counts below 1 are raised to 1, so times_ is always positive: both 0 and -2 give 1.
    Blink(float d, int n) : ActionInterval(d), times_(n < 1 ? 1 : n) {}
    int times_;
    bool wasVisible_ = true;
};

/// Waits.
class DelayTime final : public ActionInterval {
public:
    static RefPtr<DelayTime> create(float d);
    RefPtr<Action> clone() const override { return create(duration_); }
    RefPtr<Action> reverse() const override { return create(duration_); }

private:
    explicit DelayTime(float d) : ActionInterval(d) { kind_ = Kind::Delay; }
};

// The updates the frame loop calls most, here so that engine/actions/action_step.h inlines them.
inline void MoveBy::update(float t) {
    // Without a target there is no position to read, so the update does nothing.
    if (!target_) return;
    Vec2 cur = target_->getPosition();
    // Takes in whatever moved the node since the last update, so other moves add up with this one
    // instead of being overwritten. With start (0,0) and delta (100,0), t = 0.5 sets (50,0). If
    // something then shifts the node to (50,10), start_ becomes (0,10) and t = 0.6 sets (60,10).
    start_ += cur - previous_;
    Vec2 p = start_ + delta_ * t;
    target_->setPosition(p);
    // Must be the position just written; otherwise the action's own step would count as an outside
    // move next time and be added twice.
    previous_ = p;
}

inline void ScaleTo::update(float t) {
    // Computed from the start alone, so a scale set by others between updates is overwritten,
    // unlike in MoveBy. t is not clamped: with start 1 and delta 0.5, t = 0.5 gives 1.25 and t =
    // 1.2 gives 1.6.
    if (target_) target_->setScale(startX_ + deltaX_ * t, startY_ + deltaY_ * t);
}

inline void RotateTo::update(float t) {
    if (target_) target_->setRotation(start_ + diff_ * t);
}

inline void RotateBy::update(float t) {
    // Uses the unreduced angle, so turns over 360 degrees are kept: by_ = 720 from 0 passes 360 at
    // t = 0.5 and makes two full turns.
    if (target_) target_->setRotation(start_ + by_ * t);
}

/// a->update(t), by a direct call for the kinds above (and a delay's, which does nothing).
inline void updateLeafAction(Action* a, float t) {
    // kind() decides which cast is valid, so a class may set one of these kinds only if it is, or
    // derives from, the class named in that case. The qualified names bypass virtual dispatch and
    // allow inlining. a must not be null.
    switch (a->kind()) {
        case Action::Kind::MoveBy: static_cast<MoveBy*>(a)->MoveBy::update(t); return;
        case Action::Kind::ScaleTo: static_cast<ScaleTo*>(a)->ScaleTo::update(t); return;
        case Action::Kind::RotateBy: static_cast<RotateBy*>(a)->RotateBy::update(t); return;
        case Action::Kind::RotateTo: static_cast<RotateTo*>(a)->RotateTo::update(t); return;
        case Action::Kind::Delay: static_cast<DelayTime*>(a)->DelayTime::update(t); return;
        // Kinds without a case take the ordinary virtual call, so a new action works without being
        // added here.
        default: a->update(t);
    }
}

}  // namespace sk
