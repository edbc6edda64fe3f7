// Timers bound to nodes. Each timer has a key unique per node, an interval (0 = every frame), a
// repeat count and a first delay. Due timers run in the order they were scheduled (the whole
// scheduler keeps one order). Scheduling a key that is already scheduled replaces its interval
// only. Scheduling and unscheduling one timer cost O(1); a frame costs O(live timers).
// Timers of nodes that are not running are paused. A timer may unschedule itself or others, or
// cause its node to be removed, while it runs.
#pragma once
#include "engine/core/ref.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sk {

class Node;

class Scheduler {
public:
    using Fn = std::function<void(float)>;
    void schedule(Node* target, const std::string& key, Fn fn, float interval, unsigned repeat, float delay);
    void unschedule(Node* target, const std::string& key);
    void unscheduleAll(Node* target);
    bool isScheduled(const Node* target, const std::string& key) const;
    void setPaused(Node* target, bool paused);
    /// Per-frame update(dt) of a node, run after actions (see Director).
    void scheduleUpdate(Node* target);
    void unscheduleUpdate(Node* target);

    /// Runs the timers due this frame.
    void tickTimers(float dt);
    /// Calls update(dt) of every running node that asked for it, in the order they asked.
    void tickUpdates(float dt);
    size_t timerCount() const { return live_; }
    void clear();

private:
    struct Timer {
        Node* target;
        std::string key;
        Fn fn;
        float interval, delay, elapsed;
        unsigned repeat, fired;
        bool useDelay, dead;
    };
    struct KeyHash {
        size_t operator()(const std::pair<const Node*, std::string>& k) const {
            return std::hash<const void*>()(k.first) ^ (std::hash<std::string>()(k.second) * 31);
        }
    };
    void kill(Timer* t);
    void compact();
    std::vector<std::unique_ptr<Timer>> timers_;  // scheduling order; dead ones compacted after a tick
    std::unordered_map<std::pair<const Node*, std::string>, Timer*, KeyHash> index_;
    std::unordered_map<const Node*, std::vector<Timer*>> byNode_;
    size_t live_ = 0, dead_ = 0;
    int ticking_ = 0;
    struct Update { Node* target; bool dead; };
    std::vector<Update> updates_;
    std::unordered_map<const Node*, size_t> updateIndex_;
    size_t deadUpdates_ = 0;
    int updating_ = 0;
    void compactUpdates();
};

}  // namespace sk
