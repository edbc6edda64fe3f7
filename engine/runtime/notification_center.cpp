#include "engine/runtime/notification_center.h"
#include "engine/core/trace.h"

#include <algorithm>

namespace sk {

int NotificationCenter::addObserver(const std::string& name, std::function<void()> callback, const void* owner) {
    observers_.push_back({nextId_, name, owner, std::move(callback)});
    return nextId_++;
}

void NotificationCenter::removeObserver(int id) {
    std::erase_if(observers_, [id](const Observer& o) { return o.id == id; });
}

void NotificationCenter::removeObservers(const void* owner) {
    std::erase_if(observers_, [owner](const Observer& o) { return o.owner == owner; });
}

void NotificationCenter::post(const std::string& name) {
    trace::emit("notify", "name=" + trace::quote(name));
    // Ids, not references: a callback may change the list; one removed before its turn is skipped.
    std::vector<int> ids;
    for (const auto& o : observers_)
        if (o.name == name) ids.push_back(o.id);
    for (int id : ids) {
        auto it = std::find_if(observers_.begin(), observers_.end(), [id](const Observer& o) { return o.id == id; });
        if (it == observers_.end()) continue;
        auto callback = it->callback;  // the observer may remove itself while it runs
        callback();
    }
}

}  // namespace sk
