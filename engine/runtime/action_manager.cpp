#include "engine/runtime/action_manager.h"
#include "engine/scene/node.h"

#include <algorithm>

namespace sk {

namespace {
constexpr size_t kNodeAhead = 8, kActionAhead = 4;
constexpr int kTreeLines = 6;

// An action tree made at once sits in one block of the action pool that ends with its outermost
// action (it is made last), so the lines just before it hold the inner actions.
void prefetchTree(const Action* a) {
    const char* p = reinterpret_cast<const char*>(a);
    for (int line = 0; line < kTreeLines; ++line) __builtin_prefetch(p - 64 * line);
}
}  // namespace

void ActionManager::add(Node* node) {
    if (!node || node->managerSlot_ >= 0) return;
    node->managerSlot_ = (int)targets_.size();
    targets_.push_back(RefPtr<Node>(node));
    ++count_;
}

void ActionManager::remove(Node* node) {
    if (!node || node->managerSlot_ < 0) return;
    size_t slot = (size_t)node->managerSlot_;
    node->managerSlot_ = -1;
    if (slot < targets_.size() && targets_[slot].get() == node) {
        // The caller is often the node itself: keep it alive until the frame is over.
        released_.push_back(std::move(targets_[slot]));
        targets_[slot] = nullptr;
        holes_ = true;
        --count_;
    }
    if (!updating_ && released_.size() > 256) compact();
}

void ActionManager::compact() {
    if (holes_) {
        size_t w = 0;
        for (size_t r = 0; r < targets_.size(); ++r) {
            if (!targets_[r]) continue;
            if (w != r) targets_[w] = std::move(targets_[r]);
            targets_[w]->managerSlot_ = (int)w;
            ++w;
        }
        targets_.resize(w);
        holes_ = false;
    }
    if (released_.empty()) return;
    // Destroying a node may call remove(), so released_ must be empty first; a compact that
    // this starts (more than 256 removals) uses a list of its own.
    std::vector<RefPtr<Node>> own;
    auto& dropped = dropping_.empty() ? dropping_ : own;
    dropped.swap(released_);
    dropped.clear();
}

void ActionManager::update(float dt) {
    ++updating_;
    size_t n = targets_.size();
    for (size_t i = 0; i < n; ++i) {
        // Each step walks node -> action -> inner actions, one dependent load after another;
        // fetching the nodes and actions a few places ahead hides most of that wait.
        if (i + kNodeAhead < n)
            if (Node* ahead = targets_[i + kNodeAhead].get()) __builtin_prefetch(ahead);
        if (i + kActionAhead < n)
            if (Node* ahead = targets_[i + kActionAhead].get())
                if (Action* a = ahead->soloAction()) prefetchTree(a);
        // No guard needed: a node removed meanwhile waits in released_ until the frame is over.
        if (Node* node = targets_[i].get()) node->stepActions(dt);
    }
    --updating_;
    if (!updating_) compact();
}

void ActionManager::clear() {
    for (auto& t : targets_)
        if (t) t->managerSlot_ = -1;
    auto all = std::move(targets_);
    targets_.clear();
    count_ = 0;
    holes_ = false;
    all.clear();
    released_.clear();
}

}  // namespace sk
