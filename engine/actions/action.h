// Actions: small steppers that change a node over time. startWithTarget() binds the node and
// reads start values, step(dt) advances, update(t) applies progress t in [0, 1], stop() unbinds.
// Interval actions end exactly at their end value however large the last dt; duration 0
// completes on its first step. Composites (sequence, spawn, repeat, eases) drive their children
// through update(t), so a big step still runs every child to its end, in order.
#pragma once
#include "engine/actions/action_pool.h"
#include "engine/core/ref.h"

#include <cstddef>

namespace sk {

class Node;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;
    /// The kinds the frame loop steps by a direct call (engine/actions/action_step.h); every
    /// other kind, the game's own included, is Other and steps through its virtual step().
    enum class Kind : unsigned char { Other, MoveBy, ScaleTo, RotateBy, RotateTo, Delay, Sequence, Forever };

    // Every action, the game's own included, comes from the action pool.
    static void* operator new(size_t bytes) { return actionpool::allocate(bytes); }
    static void operator delete(void* p, size_t bytes) { actionpool::release(p, bytes); }

    virtual void startWithTarget(Node* target);
    virtual void stop();
    /// True once a step has run the action to its end; never for a forever repeat. A plain
    /// flag, not a virtual call: the frame loop asks it of every running action every frame.
    bool isDone() const { return done_; }
    virtual void step(float dt) = 0;
    virtual void update(float t) {}
    virtual RefPtr<Action> clone() const = 0;
    /// The reversed action; null where reversing makes no sense.
    virtual RefPtr<Action> reverse() const { return nullptr; }

    Kind kind() const { return kind_; }
    Node* getTarget() const { return target_; }
    /// The node this action was started on (kept after stop for reporting).
    Node* getOriginalTarget() const { return original_; }
    int getTag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

protected:
    Node* target_ = nullptr;    // not owned: the node owns the action
    Node* original_ = nullptr;
    int tag_ = kInvalidTag;
    bool done_ = false;  // kept by each kind of action where its end is decided
    Kind kind_ = Kind::Other;  // set by the constructor of a kind whose step() or update() is final
};

/// An action with a known duration.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float d) { duration_ = d; }

protected:
    float duration_ = 0;
};

/// Runs over a duration; update(t) receives elapsed / duration clamped to [0, 1].
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    // Final and inline: interval actions differ only in update(t), so a repeat steps its inner
    // action without a call.
    void step(float dt) final { update(advance(dt)); }
    /// The clock half of step(): moves the elapsed time on by dt and returns the progress that
    /// step() passes to update().
    float advance(float dt) {
        // Frame times are sums of 1/60 s steps; an action of 0.5 s must end on frame 30, not 31.
        constexpr float kSlack = 1e-4f;
        elapsed_ += dt < 0 ? 0 : dt;
        if (elapsed_ + kSlack >= duration_) elapsed_ = elapsed_ > duration_ ? elapsed_ : duration_;
        float t = duration_ > 0 ? elapsed_ / duration_ : 1.0f;
        // Decided before update(): an update that restarts this action sets it again.
        done_ = elapsed_ >= duration_;
        return t > 1 ? 1 : t;
    }
    float getElapsed() const { return elapsed_; }
    void setDuration(float d) {
        duration_ = d < 0 ? 0 : d;
        done_ = elapsed_ >= duration_;
    }

protected:
    explicit ActionInterval(float d) {
        duration_ = d < 0 ? 0 : d;
        done_ = duration_ <= 0;
    }
    float elapsed_ = 0;
};

/// Happens at once (duration 0).
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override = 0;
};

}  // namespace sk
