// Named engine notifications: observers register a callback under a name, post(name) calls
// every observer of that name in the order they registered and writes a "notify" trace line.
// The engine posts kEventComeToForeground when the host reports a re-created GL context.
// Engine thread only; an observer may add or remove observers (itself included) while called.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace sk {

/// Posted after the GL context was re-created and every GL object brought back.
inline constexpr const char* kEventComeToForeground = "event_come_to_foreground";

class NotificationCenter {
public:
    /// Registers a callback; `owner` groups observers for removeObservers(). Returns its id.
    int addObserver(const std::string& name, std::function<void()> callback, const void* owner = nullptr);
    void removeObserver(int id);
    void removeObservers(const void* owner);
    /// Calls the observers registered under `name` when the post starts.
    void post(const std::string& name);
    void clear() { observers_.clear(); }

private:
    struct Observer {
        int id;
        std::string name;
        const void* owner;
        std::function<void()> callback;
    };
    std::vector<Observer> observers_;
    int nextId_ = 1;
};

}  // namespace sk
