#include "engine/runtime/action_manager.h"
#include "engine/actions/action_step.h"
#include "engine/scene/node.h"

#include <algorithm>
#include <cstdint>

namespace sk {

namespace {
constexpr size_t kAhead = 8;
// An action tree made at once sits in one block of the action pool that ends with its outermost
// action (it is made last), so the lines just before it hold the actions inside it.
constexpr uintptr_t kTreeLines = 6;
}  // namespace

void ActionManager::add(Node* node) {
    if (!node || node->managerSlot_ >= 0) return;
    node->managerSlot_ = (int)targets_.size();
    targets_.push_back({RefPtr<Node>(node), node->soloAction()});
    ++count_;
}

void ActionManager::soloChanged(Node* node) {
    size_t slot = (size_t)node->managerSlot_;
    if (node->managerSlot_ >= 0 && slot < targets_.size() && targets_[slot].node.get() == node)
        targets_[slot].solo = node->soloAction();
}

void ActionManager::remove(Node* node) {
    if (!node || node->managerSlot_ < 0) return;
    size_t slot = (size_t)node->managerSlot_;
    node->managerSlot_ = -1;
    if (slot < targets_.size() && targets_[slot].node.get() == node) {
        // The caller is often the node itself: keep it alive until the frame is over.
        released_.push_back(std::move(targets_[slot].node));
        targets_[slot] = {nullptr, nullptr};
        holes_ = true;
        --count_;
    }
    if (!updating_ && released_.size() > 256) compact();
}

void ActionManager::compact() {
    if (holes_) {
        size_t w = 0;
        for (size_t r = 0; r < targets_.size(); ++r) {
            if (!targets_[r].node) continue;
            if (w != r) targets_[w] = std::move(targets_[r]);
            targets_[w].node->managerSlot_ = (int)w;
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
    const size_t n = targets_.size();
    // Each step walks node -> action -> inner actions, one dependent load after another. The
    // node and its action are known from this array, a few places ahead: fetching them and the
    // lines of the action's tree then hides most of that wait.
    auto stepOne = [this, dt](size_t i) {
        // No guard needed: a node removed meanwhile waits in released_ until the frame is over.
        const Target& t = targets_[i];
        if (Node* node = t.node.get()) [[likely]]
            node->stepActions(dt, t.solo, [](Action* a, float d) { stepAction(a, d); });
    };
    size_t i = 0;
    for (; i + kAhead < n; ++i) {
        const Target& ahead = targets_[i + kAhead];
        __builtin_prefetch(ahead.node.get());
        // As a number: null (no lone action) fetches nothing, and without a test.
        const uintptr_t a = reinterpret_cast<uintptr_t>(ahead.solo);
        for (uintptr_t line = 0; line < kTreeLines; ++line)
            __builtin_prefetch(reinterpret_cast<const void*>(a - 64 * line));
        stepOne(i);
    }
    for (; i < n; ++i) stepOne(i);
    --updating_;
    if (!updating_) compact();
}

void ActionManager::clear() {
    for (auto& t : targets_)
        if (t.node) t.node->managerSlot_ = -1;
    auto all = std::move(targets_);
    targets_.clear();
    count_ = 0;
    holes_ = false;
    all.clear();
    released_.clear();
}

}  // namespace sk
