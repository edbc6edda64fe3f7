/*
 * Turns the progress of a composite into progress for each of its children. create() derives the
 * duration from the children, startWithTarget() resets the bookkeeping, and update(t) starts,
 * feeds and ends children as t passes them. A child's update may stop the composite itself, which
 * clears target_, so the loops test target_ again before going on. The forever repeat has no
 * progress of its own: it restarts its inner action with the time left over.
 */
#include "engine/actions/composite_actions.h"
#include "engine/scene/node.h"

#include <algorithm>

namespace sk {

namespace {
std::vector<RefPtr<FiniteTimeAction>> cloneAll(const std::vector<RefPtr<FiniteTimeAction>>& in) {
    std::vector<RefPtr<FiniteTimeAction>> out;
    for (auto& a : in) out.push_back(refCast<FiniteTimeAction>(a->clone()));
    return out;
}
}  // namespace

// --- sequence -------------------------------------------------------------------------------
RefPtr<Sequence> Sequence::create(const std::vector<RefPtr<FiniteTimeAction>>& actions) {
    return create(actions.data(), actions.size());
}

RefPtr<Sequence> Sequence::create(std::initializer_list<RefPtr<FiniteTimeAction>> actions) {
    return create(actions.begin(), actions.size());
}

// Lays the children end to end in time. Durations 1, 0 and 2 give spans 0 to 1, 1 to 1 and 1 to 3,
// and invLength 1, 0 and 0.5.
RefPtr<Sequence> Sequence::create(const RefPtr<FiniteTimeAction>* actions, size_t count) {
    std::vector<Step, actionpool::Allocator<Step>> steps;
    steps.reserve(count);
    float total = 0;
    for (size_t i = 0; i < count; ++i) {
        const auto& a = actions[i];
        if (!a) continue;
        float d = a->getDuration();
        steps.push_back({a, total, total + d, d > 0 ? 1 / d : 0});
        total += d;
    }
    RefPtr<Sequence> s(new Sequence(total));
    s->steps_ = std::move(steps);
    return s;
}

// No child starts here: each starts when it is reached, so a MoveTo measures from where the steps
// before it left the node.
void Sequence::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    current_ = 0;
    currentStarted_ = false;
}

// With steps of 1 s and 2 s, a first update at t = 0.5 gives T = 1.5: the first step gets
// update(1) and stop(), the second starts and gets (1.5 - 1) * 0.5 = 0.25.
void Sequence::crossSteps(float t) {
    float T = t * duration_;
    while (target_ && current_ < steps_.size()) {
        const Step& st = steps_[current_];
        FiniteTimeAction* a = st.action.get();  // the sequence keeps its children alive
        if (!currentStarted_) {
            a->startWithTarget(target_);
            currentStarted_ = true;
            running_ = a;
            runningStart_ = st.start;
            runningEnd_ = st.end;
            runningInv_ = st.invLength;
        }
        // The spans are fixed in create(), but setDuration() can shorten duration_ later; testing
        // t as well ends every step at t = 1 even then.
        if (t >= 1 || T >= st.end) {
            a->update(1);
            if (!target_) return;  // the step stopped this sequence
            a->stop();
            ++current_;
            currentStarted_ = false;
            continue;
        }
        a->update(st.invLength > 0 ? (T - st.start) * st.invLength : 1);
        return;
    }
}

// Only the current step can be running. Its flag is cleared first, so a nested stop() does not
// stop it twice.
void Sequence::stop() {
    if (currentStarted_ && current_ < steps_.size()) {
        currentStarted_ = false;
        steps_[current_].action->stop();
    }
    ActionInterval::stop();
}

RefPtr<Action> Sequence::clone() const {
    std::vector<RefPtr<FiniteTimeAction>> list;
    for (auto& st : steps_) list.push_back(refCast<FiniteTimeAction>(st.action->clone()));
    return create(std::move(list));
}

RefPtr<Action> Sequence::reverse() const {
    std::vector<RefPtr<FiniteTimeAction>> rev;
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
        auto r = refCast<FiniteTimeAction>(it->action->reverse());
        if (!r) return nullptr;
        rev.push_back(r);
    }
    return create(std::move(rev));
}

// --- spawn ----------------------------------------------------------------------------------
RefPtr<Spawn> Spawn::create(std::vector<RefPtr<FiniteTimeAction>> actions) {
    actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
    float d = 0;
    for (auto& a : actions) d = std::max(d, a->getDuration());
    RefPtr<Spawn> s(new Spawn(d));
    s->actions_ = std::move(actions);
    return s;
}

void Spawn::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    finished_.assign(actions_.size(), false);
    for (auto& a : actions_) a->startWithTarget(t);
}

// With children of 1 s and 4 s, t = 0.5 gives T = 2: the short one gets min(1, 2 / 1) = 1 and is
// stopped, the long one gets 2 / 4 = 0.5.
void Spawn::update(float t) {
    float T = t * duration_;
    for (size_t i = 0; i < actions_.size() && target_; ++i) {
        if (finished_[i]) continue;
        RefPtr<FiniteTimeAction> a = actions_[i];
        float d = a->getDuration();
        float local = (t >= 1 || d <= 0) ? 1 : std::min(1.0f, T / d);
        a->update(local);
        if (!target_) return;
        if (local >= 1) {
            finished_[i] = true;
            a->stop();
        }
    }
}

// finished_ is empty before the first start, so children never started are left alone.
void Spawn::stop() {
    for (size_t i = 0; i < actions_.size(); ++i)
        if (i < finished_.size() && !finished_[i]) {
            finished_[i] = true;
            actions_[i]->stop();
        }
    ActionInterval::stop();
}

RefPtr<Action> Spawn::clone() const { return create(cloneAll(actions_)); }

RefPtr<Action> Spawn::reverse() const {
    std::vector<RefPtr<FiniteTimeAction>> rev;
    for (auto& a : actions_) {
        auto r = refCast<FiniteTimeAction>(a->reverse());
        if (!r) return nullptr;
        rev.push_back(r);
    }
    return create(std::move(rev));
}

// --- repeat ---------------------------------------------------------------------------------
RefPtr<Repeat> Repeat::create(RefPtr<FiniteTimeAction> action, unsigned times) {
    if (!action) return nullptr;
    RefPtr<Repeat> r(new Repeat(action->getDuration() * (float)times));
    r->inner_ = std::move(action);
    r->times_ = times;
    return r;
}

void Repeat::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    rounds_ = 0;
    innerRunning_ = false;
}

// T counts rounds. With 4 rounds, t = 0.625 gives T = 2.5: two rounds run to their end, the third
// starts and gets 0.5.
void Repeat::update(float t) {
    float T = t * (float)times_;  // in iterations
    while (target_ && rounds_ < times_ && (t >= 1 || T >= (float)(rounds_ + 1))) {
        if (!innerRunning_) {
            inner_->startWithTarget(target_);
            innerRunning_ = true;
        }
        inner_->update(1);
        if (!target_) return;
        inner_->stop();
        innerRunning_ = false;
        ++rounds_;
    }
    if (!target_ || rounds_ >= times_) return;
    if (!innerRunning_) {
        inner_->startWithTarget(target_);
        innerRunning_ = true;
    }
    // An ease may send a lower t after a round has ended; with rounds_ at 2, T = 1.8 would give
    // -0.2 and is held at 0.
    inner_->update(std::clamp(T - (float)rounds_, 0.0f, 1.0f));
}

void Repeat::stop() {
    if (innerRunning_) {
        innerRunning_ = false;
        inner_->stop();
    }
    ActionInterval::stop();
}

RefPtr<Action> Repeat::clone() const { return create(refCast<FiniteTimeAction>(inner_->clone()), times_); }

RefPtr<Action> Repeat::reverse() const {
    auto r = refCast<FiniteTimeAction>(inner_->reverse());
    return r ? RefPtr<Action>(create(r, times_)) : nullptr;
}

// --- forever --------------------------------------------------------------------------------
RefPtr<RepeatForever> RepeatForever::create(RefPtr<ActionInterval> action) {
    if (!action) return nullptr;
    auto r = make<RepeatForever>();
    r->inner_ = std::move(action);
    return r;
}

void RepeatForever::startWithTarget(Node* t) {
    Action::startWithTarget(t);
    inner_->startWithTarget(t);
}

// An inner action of 0.5 s that took a step of 1.2 s is 0.7 s over, then 0.2 s, so it ends 0.2 s
// into its third round. After 64 rounds the rest stays in its elapsed time for the next step.
void RepeatForever::startRounds() {
    ActionInterval* inner = inner_.get();
    // A long frame may finish several rounds; a zero-length inner action runs once a frame.
    for (int round = 0; round < 64 && target_ && inner->isDone(); ++round) {
        float over = inner->getElapsed() - inner->getDuration();
        Node* t = target_;
        inner->stop();
        inner->startWithTarget(t);
        if (over <= 0 || inner->getDuration() <= 0) break;
        inner->step(over);
    }
}

void RepeatForever::stop() {
    inner_->stop();
    Action::stop();
}

RefPtr<Action> RepeatForever::clone() const { return create(refCast<ActionInterval>(inner_->clone())); }

RefPtr<Action> RepeatForever::reverse() const {
    auto r = refCast<ActionInterval>(inner_->reverse());
    return r ? RefPtr<Action>(create(r)) : nullptr;
}

}  // namespace sk
