// Actions made of actions: a sequence (one after another), a spawn (all at once), a repeat
// (n times) and a forever repeat. They drive their children through update(t), so a single big
// step runs every child that falls inside it to its end, in order, instants included.
#pragma once
#include "engine/actions/action.h"
#include "engine/actions/interval_actions.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace sk {

class Sequence : public ActionInterval {
public:
    /// Null entries are skipped; an empty list gives a sequence of duration 0.
    static RefPtr<Sequence> create(const std::vector<RefPtr<FiniteTimeAction>>& actions);
    /// The same from a braced list (what seq() passes), with no list on the heap in between.
    static RefPtr<Sequence> create(std::initializer_list<RefPtr<FiniteTimeAction>> actions);
    void startWithTarget(Node* t) override;
    void update(float t) final;
    void stop() override;
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    size_t size() const { return steps_.size(); }

private:
    explicit Sequence(float d) : ActionInterval(d) { kind_ = Kind::Sequence; }
    static RefPtr<Sequence> create(const RefPtr<FiniteTimeAction>* actions, size_t count);
    void crossSteps(float t);  // starts and ends steps; the rare path of update()
    struct Step {
        RefPtr<FiniteTimeAction> action;
        float start, end;  // cumulative times
        float invLength;   // 1 / (end - start), 0 for an instant step
    };
    // The running step, copied out of steps_ when it starts: most frames stay inside it and
    // then touch only these fields, right after the clock's, and the step's action.
    bool currentStarted_ = false;
    float runningStart_ = 0, runningEnd_ = 0, runningInv_ = 0;
    FiniteTimeAction* running_ = nullptr;
    size_t current_ = 0;
    std::vector<Step, actionpool::Allocator<Step>> steps_;  // aside from the actions (action_pool.h)
};

class Spawn : public ActionInterval {
public:
    static RefPtr<Spawn> create(std::vector<RefPtr<FiniteTimeAction>> actions);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;

private:
    explicit Spawn(float d) : ActionInterval(d) {}
    std::vector<RefPtr<FiniteTimeAction>> actions_;
    std::vector<bool> finished_;
};

class Repeat : public ActionInterval {
public:
    static RefPtr<Repeat> create(RefPtr<FiniteTimeAction> action, unsigned times);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;

private:
    explicit Repeat(float d) : ActionInterval(d) {}
    RefPtr<FiniteTimeAction> inner_;
    unsigned times_ = 1, rounds_ = 0;
    bool innerRunning_ = false;
};

/// Repeats an interval action until stopped; never done.
class RepeatForever : public Action {
public:
    static RefPtr<RepeatForever> create(RefPtr<ActionInterval> action);
    RepeatForever() { kind_ = Kind::Forever; }
    void startWithTarget(Node* t) override;
    void step(float dt) final;
    void stop() override;
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    ActionInterval* getInnerAction() const { return inner_.get(); }

private:
    void startRounds();  // the rare path of step(): the inner action ended
    RefPtr<ActionInterval> inner_;
};

// The frame loop's path through the composites most running actions are, here so that
// engine/actions/action_step.h inlines it.
inline void Sequence::update(float t) {
    // Most frames stay inside the running step: a short path the compiler keeps lean.
    if (currentStarted_ && t < 1) {
        float T = t * duration_;
        if (T < runningEnd_) {
            updateLeafAction(running_, (T - runningStart_) * runningInv_);
            return;
        }
    }
    crossSteps(t);
}

/// a->update(t) for an interval action, by a direct call for a sequence and the kinds
/// updateLeafAction() knows.
inline void updateIntervalAction(ActionInterval* a, float t) {
    if (a->kind() == Action::Kind::Sequence)
        static_cast<Sequence*>(a)->Sequence::update(t);
    else
        updateLeafAction(a, t);
}

inline void RepeatForever::step(float dt) {
    ActionInterval* inner = inner_.get();  // owned for the whole life of this action
    updateIntervalAction(inner, inner->advance(dt));  // inner->step(dt)
    if (inner->isDone() && target_) startRounds();
}

}  // namespace sk
