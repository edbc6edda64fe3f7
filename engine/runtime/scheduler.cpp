#include "engine/runtime/scheduler.h"
#include "engine/scene/node.h"

#include <algorithm>

namespace sk {

namespace {
// Frame times are sums of 1/60 s steps; a timer due at 0.5 s must fire on frame 30, not 31.
constexpr float kSlack = 1e-4f;
}

void Scheduler::schedule(Node* target, const std::string& key, Fn fn, float interval, unsigned repeat, float delay) {
    if (!target || !fn) return;
    if (interval < 0) interval = 0;
    if (delay < 0) delay = 0;
    auto it = index_.find({target, key});
    if (it != index_.end()) {
        // Already scheduled: only the interval changes; a pending call keeps its time.
        it->second->interval = interval;
        return;
    }
    auto t = std::make_unique<Timer>(Timer{target, key, std::move(fn), interval, delay, 0, repeat, 0, delay > 0, false});
    Timer* raw = t.get();
    timers_.push_back(std::move(t));
    index_[{target, key}] = raw;
    byNode_[target].push_back(raw);
    ++live_;
}

void Scheduler::kill(Timer* t) {
    if (t->dead) return;
    t->dead = true;
    index_.erase({t->target, t->key});
    auto bn = byNode_.find(t->target);
    if (bn != byNode_.end()) {
        auto& v = bn->second;
        v.erase(std::remove(v.begin(), v.end(), t), v.end());
        if (v.empty()) byNode_.erase(bn);
    }
    --live_;
    ++dead_;
}

void Scheduler::unschedule(Node* target, const std::string& key) {
    auto it = index_.find({target, key});
    if (it == index_.end()) return;
    kill(it->second);
    if (!ticking_ && dead_ > 64 && dead_ > live_) compact();
}

void Scheduler::unscheduleAll(Node* target) {
    auto bn = byNode_.find(target);
    if (bn == byNode_.end()) return;
    auto list = bn->second;
    for (Timer* t : list) kill(t);
    if (!ticking_ && dead_ > 64 && dead_ > live_) compact();
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
    return index_.count({target, key}) != 0;
}

void Scheduler::setPaused(Node*, bool) {
    // Timers of nodes that are not running are skipped at tick time; nothing to store.
}

void Scheduler::compact() {
    // Dead timers keep their callbacks until here, so a callback that unschedules itself is
    // never destroyed while it runs.
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const std::unique_ptr<Timer>& t) { return t->dead; }),
                  timers_.end());
    dead_ = 0;
}

void Scheduler::tickTimers(float dt) {
    ++ticking_;
    size_t n = timers_.size();  // timers scheduled during this tick start counting next frame
    for (size_t i = 0; i < n; ++i) {
        Timer* t = timers_[i].get();
        if (t->dead || !t->target->isRunning()) continue;
        t->elapsed += dt;
        float due = t->useDelay ? t->delay : t->interval;
        if (t->elapsed + kSlack < due) continue;
        float passed = t->useDelay ? t->delay : (t->interval > 0 ? t->interval : t->elapsed);
        if (t->useDelay) {
            t->elapsed -= t->delay;
            t->useDelay = false;
        } else if (t->interval > 0) {
            t->elapsed -= t->interval;
        } else {
            t->elapsed = 0;
        }
        // A long frame (or a shortened interval) fires a timer once, not in a burst.
        if (t->interval > 0 && t->elapsed + kSlack >= t->interval) t->elapsed = 0;
        if (t->elapsed < 0) t->elapsed = 0;
        ++t->fired;
        bool last = t->repeat != kRepeatForever && t->fired > t->repeat;
        RefPtr<Node> guard(t->target);
        if (last) {
            // Unschedule before the call so the callback may schedule the same key again.
            Fn fn = std::move(t->fn);
            kill(t);
            fn(passed);
        } else {
            // Called in place, with no copy (a frame's timers allocate nothing): a callback that
            // unschedules its own timer, or schedules its key again, leaves this Timer and its
            // function alive until the tick is over, and clear() waits for the tick too.
            t->fn(passed);
        }
    }
    --ticking_;
    if (!ticking_ && dead_) compact();
}

void Scheduler::scheduleUpdate(Node* target) {
    if (!target || updateIndex_.count(target)) return;
    updateIndex_[target] = updates_.size();
    updates_.push_back({target, false});
}

void Scheduler::unscheduleUpdate(Node* target) {
    auto it = updateIndex_.find(target);
    if (it == updateIndex_.end()) return;
    updates_[it->second].dead = true;
    updateIndex_.erase(it);
    ++deadUpdates_;
    if (!updating_) compactUpdates();
}

void Scheduler::compactUpdates() {
    if (!deadUpdates_) return;
    updates_.erase(std::remove_if(updates_.begin(), updates_.end(), [](const Update& u) { return u.dead; }), updates_.end());
    for (size_t i = 0; i < updates_.size(); ++i) updateIndex_[updates_[i].target] = i;
    deadUpdates_ = 0;
}

void Scheduler::tickUpdates(float dt) {
    ++updating_;
    size_t n = updates_.size();
    for (size_t i = 0; i < n; ++i) {
        if (updates_[i].dead) continue;
        Node* node = updates_[i].target;
        if (!node->isRunning()) continue;
        RefPtr<Node> guard(node);
        node->update(dt);
    }
    --updating_;
    if (!updating_) compactUpdates();
}

void Scheduler::clear() {
    if (ticking_ || updating_) {
        // From inside a callback: every timer and update ends now, their memory once the tick is over.
        for (auto& t : timers_) kill(t.get());
        for (auto& u : updates_)
            if (!u.dead) {
                u.dead = true;
                ++deadUpdates_;
            }
        updateIndex_.clear();
        return;
    }
    timers_.clear();
    index_.clear();
    byNode_.clear();
    live_ = dead_ = 0;
    updates_.clear();
    updateIndex_.clear();
    deadUpdates_ = 0;
}

}  // namespace sk
