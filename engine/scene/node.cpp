/*
 * Builds the scene tree out of nodes that keep a transform, a sorted child list, running actions
 * and timers. A parent owns its children through RefPtr while a child points back with a plain
 * pointer, so linking and unlinking happen in addChild and detachChild alone. Entering a running
 * tree hands a node's actions to the action manager and leaving takes them out, while both stay
 * stored on the node. Callbacks may change the tree or the action list at nearly every step, so
 * loops here walk copies or check their index and slot again. Drawing goes down from visit(),
 * multiplying transforms and opacity on the way.
 */
#include "engine/scene/node.h"
#include "engine/actions/action.h"
#include "engine/actions/action_step.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/runtime/director.h"

#include <algorithm>
#include <cmath>

namespace sk {

namespace {
// One rising counter for all nodes. It breaks ties between children of equal z, so no two nodes
// compare as equal when sorted.
unsigned long long g_arrival = 0;
}

RefPtr<Node> Node::create() { return make<Node>(); }

Node::Node() { arrival_ = ++g_arrival; }

Node::~Node() {
    // Children outlive nothing: detach them so they do not point back at a dead parent.
    for (auto& c : children_) c->parent_ = nullptr;
    for (auto& a : actions_)
        if (a) a->stop();
    actions_.clear();
    auto& d = Director::get();
    // The scheduler keeps plain Node pointers and reads them each tick, so this node's entries
    // must be gone before its memory is. The update entry is dropped without looking at
    // updateScheduled_.
    d.scheduler().unscheduleAll(this);
    d.scheduler().unscheduleUpdate(this);
}

// --- transform ------------------------------------------------------------------------------

void Node::setAnchorPoint(Vec2 a) {
    anchor_ = a;
    transformDirty_ = true;
}

void Node::setContentSize(Size s) {
    size_ = s;
    transformDirty_ = true;
}

void Node::setSkewX(float d) {
    skewX_ = d;
    transformDirty_ = true;
}

void Node::setSkewY(float d) {
    skewY_ = d;
    transformDirty_ = true;
}

void Node::setIgnoreAnchorPointForPosition(bool on) {
    ignoreAnchor_ = on;
    transformDirty_ = true;
}

// The matrix is cached until a setter marks it dirty. It covers this node alone, so moving a
// parent leaves the children's caches valid.
Affine Node::nodeToParentTransform() const {
    if (!transformDirty_) return transform_;
    // M = T(position [+ anchor when ignoring it]) * R(clockwise) * S * K(skew) * T(-anchor)
    Vec2 ap = getAnchorPointInPoints();
    float x = position_.x, y = position_.y;
    // This shift cancels the anchor subtraction below when there is no scale, rotation or skew,
    // which leaves the node's corner exactly at its position.
    if (ignoreAnchor_) { x += ap.x; y += ap.y; }
    float c = 1, s = 0;
    if (rotation_ != 0) {
        float r = degToRad(rotation_);
        c = std::cos(r);
        s = std::sin(r);
    }
    // R*S: clockwise rotation in a y-up space.
    Affine m{c * scaleX_, -s * scaleX_, s * scaleY_, c * scaleY_, x, y};
    // Skew is applied to points before scale and rotation. A skewX of 45 takes (0, 10) to (10,
    // 10).
    if (skewX_ != 0 || skewY_ != 0) {
        Affine k{1, std::tan(degToRad(skewY_)), std::tan(degToRad(skewX_)), 1, 0, 0};
        m = m * k;
    }
    // Moves the origin so the anchor lands on the position. With the anchor at (50, 25) in points,
    // scale 2 and position (200, 100), the translation becomes (100, 50), and the anchor maps to 2
    // * 50 + 100 = 200 and 2 * 25 + 50 = 100.
    if (ap.x != 0 || ap.y != 0) {
        m.tx += -(m.a * ap.x + m.c * ap.y);
        m.ty += -(m.b * ap.x + m.d * ap.y);
    }
    transform_ = m;
    transformDirty_ = false;
    return m;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    // Each ancestor multiplies from the left, the nearest first. The result is not cached, so
    // every call costs the node's depth.
    for (Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

Rect Node::getBoundingBox() const {
    // The box is in the parent's space and covers this node's own content size; children that
    // stick out are not counted.
    return nodeToParentTransform().applyRect(Rect(0, 0, size_.width, size_.height));
}

uint8_t Node::displayedOpacity(uint8_t parentOpacity) const {
    // The product is formed in unsigned, as 255 * 255 does not fit a byte, and the division rounds
    // down: 128 under 128 gives 16384 / 255 = 64.
    return (uint8_t)((unsigned)opacity_ * parentOpacity / 255);
}

// --- tree -----------------------------------------------------------------------------------

void Node::addChild(Node* child, int z) { addChild(child, z, child ? child->tag_ : -1); }

void Node::addChild(Node* child, int z, int tag) {
    if (!child || child == this) return;
    if (child->parent_) {
        log("[node] addChild: node already has a parent; ignored");
        return;
    }
    for (Node* p = parent_; p; p = p->parent_)
        if (p == child) return;  // would make a cycle
    child->localZ_ = z;
    child->tag_ = tag;
    // A fresh number puts the child last among siblings of the same z, whenever it was created.
    child->arrival_ = ++g_arrival;
    child->parent_ = this;
    children_.push_back(RefPtr<Node>(child));
    childrenDirty_ = true;
    onChildrenChanged();
    // The child is linked before it enters, so its onEnter can already reach its parent. Under a
    // parent that is not running, it enters later with the parent.
    if (running_) {
        child->onEnter();
        child->onEnterTransitionDidFinish();
    }
}

void Node::detachChild(size_t index, bool cleanup) {
    RefPtr<Node> child = children_[index];  // keeps it alive through onExit/cleanup
    // Exit and cleanup run while parent_ is still set, so the child's callbacks can still reach
    // the parent.
    if (running_ && child->running_) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    // The vector may have changed while the child exited (callbacks); find it again.
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i] == child) {
            children_.erase(children_.begin() + (long)i);
            break;
        }
    onChildrenChanged();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) {
            detachChild(i, cleanup);
            return;
        }
}

void Node::removeChildByTag(int tag, bool cleanup) { removeChild(getChildByTag(tag), cleanup); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // The copy keeps the children alive and the loop steady while removals edit children_. A child
    // that a callback already took out is skipped by removeChild.
    auto kids = children_;
    for (auto& c : kids) removeChild(c.get(), cleanup);
}

Node* Node::getChildByTag(int tag) const {
    for (auto& c : children_)
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

void Node::sortChildren() const {
    if (!childrenDirty_) return;
    childrenDirty_ = false;
    auto before = [](const RefPtr<Node>& a, const RefPtr<Node>& b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->arrival_ < b->arrival_;
    };
    // A list is re-sorted after a child or two came or moved: an insertion sort puts them in
    // place without the buffer std::stable_sort takes from the heap. A list far out of order
    // (a whole screen's children added at once) gets the stable sort once it costs too much.
    const size_t n = children_.size();
    // The budget counts shifted places. For 1000 children in reverse order it is 8064, and the
    // shifts 1 + 2 + ... + 127 = 8128 use it up at i = 127.
    size_t budget = 8 * n + 64;
    for (size_t i = 1; i < n; ++i) {
        if (!before(children_[i], children_[i - 1])) continue;
        RefPtr<Node> moving = std::move(children_[i]);
        size_t j = i;
        for (; j > 0 && before(moving, children_[j - 1]); --j) children_[j] = std::move(children_[j - 1]);
        children_[j] = std::move(moving);
        // Tested only after the moved child is back in the list, so the stable sort never sees an
        // empty slot. The min keeps the unsigned budget from wrapping below zero.
        if ((budget -= std::min(budget, i - j)) == 0) {
            std::stable_sort(children_.begin(), children_.end(), before);
            return;
        }
    }
}

const std::vector<RefPtr<Node>>& Node::getChildren() const {
    // The reference is to the live list: a caller that runs callbacks while looping should copy it
    // first, as onEnter does.
    sortChildren();
    return children_;
}

void Node::setLocalZOrder(int z) {
    if (z == localZ_) return;
    localZ_ = z;
    arrival_ = ++g_arrival;  // a re-ordered node goes last among its new equals
    if (parent_) parent_->childrenDirty_ = true;
}

void Node::reparentTo(Node* newParent, int z) {
    if (!newParent || newParent == parent_) return;
    // Holds the node while the old parent lets go of what may be the last reference. Removal
    // without cleanup keeps actions and timers, though a running node still exits and enters
    // again.
    RefPtr<Node> self(this);
    if (parent_) parent_->removeChild(this, false);
    newParent->addChild(this, z);
}

int Node::countNodes() const {
    int n = 1;
    for (auto& c : children_) n += c->countNodes();
    return n;
}

// --- life -----------------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the walk, so a child added by a callback enters through addChild; the running_
    // test below then stops it from entering twice.
    running_ = true;
    if (!actions_.empty()) Director::get().actionManager().add(this);
    auto kids = getChildren();
    for (auto& c : kids)
        if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onEnterTransitionDidFinish() {
    auto kids = getChildren();
    for (auto& c : kids)
        if (c->parent_ == this) c->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
    auto kids = getChildren();
    for (auto& c : kids)
        if (c->parent_ == this) c->onExitTransitionDidStart();
}

void Node::onExit() {
    running_ = false;
    // Actions stay in actions_ and only stop being stepped; onEnter hands them back to the
    // manager. Timers need nothing here, as the scheduler skips nodes that are not running.
    Director::get().actionManager().remove(this);
    auto kids = getChildren();
    for (auto& c : kids)
        if (c->parent_ == this && c->running_) c->onExit();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    auto kids = children_;
    for (auto& c : kids) c->cleanup();
}

// --- actions --------------------------------------------------------------------------------

Action* Node::runAction(const RefPtr<Action>& action) {
    if (!action) return nullptr;
    RefPtr<Action> keep = action;
    // An action has one target at a time, so it is stopped on its old node, or on this one, before
    // it starts again.
    if (Node* other = action->getTarget()) other->stopAction(action.get());
    action->startWithTarget(this);
    actions_.push_back(action);
    refreshSolo();
    if (running_) Director::get().actionManager().add(this);
    return action.get();
}

void Node::stopAllActions() {
    if (actions_.empty()) return;
    // The list is emptied before any stop() runs, so a callback that looks at this node's actions
    // no longer finds the old ones.
    auto list = std::move(actions_);
    actions_.clear();
    refreshSolo();
    for (auto& a : list)
        if (a) a->stop();
    if (stepping_)
        for (auto& a : list) retired_.push_back(std::move(a));
    Director::get().actionManager().remove(this);
}

void Node::stopAction(Action* action) {
    if (!action) return;
    for (auto& a : actions_)
        if (a.get() == action) {
            RefPtr<Action> keep = std::move(a);
            // The slot is emptied, not erased, so indexes held by a running step stay valid. Code
            // that reads actions_ must therefore expect null entries.
            a = nullptr;
            refreshSolo();
            keep->stop();
            if (stepping_) retired_.push_back(std::move(keep));
            return;
        }
}

void Node::stopActionByTag(int tag) {
    if (tag == Action::kInvalidTag) return;
    for (auto& a : actions_)
        if (a && a->getTag() == tag) {
            // Returns at once, because stop() may have changed the list this loop is walking.
            stopAction(a.get());
            return;
        }
}

void Node::stopAllActionsByTag(int tag) {
    if (tag == Action::kInvalidTag) return;
    for (size_t i = 0; i < actions_.size(); ++i)
        if (actions_[i] && actions_[i]->getTag() == tag) stopAction(actions_[i].get());
}

Action* Node::getActionByTag(int tag) const {
    for (auto& a : actions_)
        if (a && a->getTag() == tag) return a.get();
    return nullptr;
}

int Node::getNumberOfRunningActions() const {
    int n = 0;
    for (auto& a : actions_)
        if (a) ++n;
    return n;
}

void Node::finishSoloStep(Action* a) {
    // It ended, or the step changed the list (a callback ran or stopped actions).
    if (!actions_.empty() && actions_[0].get() == a && a->isDone()) {
        // The action is used only while it still sits in slot 0. The slot is compared again
        // afterwards, since stop() may have put another action there.
        a->stop();
        if (!actions_.empty() && actions_[0].get() == a) actions_[0] = nullptr;
    }
    dropFinishedActions();
}

void Node::refreshSolo() {
    // Solo means exactly one slot, and not paused. After one of two actions is stopped there are
    // still two slots, so the other becomes solo only once dropFinishedActions has packed the
    // list.
    Action* solo = actions_.size() == 1 && !actionsPaused_ ? actions_[0].get() : nullptr;
    if (solo == solo_) return;
    solo_ = solo;
    if (managerSlot_ >= 0) Director::get().actionManager().soloChanged(this);
}

void Node::dropFinishedActions() {
    // Erasing would shift slots under a step loop further up the stack, so packing and freeing
    // wait until no step is running.
    if (stepping_) return;
    actions_.erase(std::remove(actions_.begin(), actions_.end(), nullptr), actions_.end());
    refreshSolo();
    retired_.clear();
    if (actions_.empty()) Director::get().actionManager().remove(this);
}

void Node::stepActionsSlow(float dt) {
    if (actionsPaused_) return;
    // Actions stopped while a step runs are parked in retired_ until the loop is over, so the
    // action being stepped is never freed under its own feet.
    ++stepping_;
    const size_t n = actions_.size();  // actions started during this step begin next frame
    bool holes = false;
    for (size_t i = 0; i < n; ++i) {
        // The list can shrink in mid-loop, for instance when a callback calls stopAllActions().
        if (i >= actions_.size()) { holes = true; break; }
        Action* a = actions_[i].get();
        if (!a) { holes = true; continue; }
        stepAction(a, dt);
        // A slot that no longer holds this action means it was stopped during its own step; going
        // on would stop it a second time.
        if (i >= actions_.size() || actions_[i].get() != a) { holes = true; continue; }
        if (a->isDone()) {
            a->stop();
            if (i < actions_.size() && actions_[i].get() == a) actions_[i] = nullptr;
            holes = true;
        }
    }
    --stepping_;
    if (holes) dropFinishedActions();
}

// --- timers ---------------------------------------------------------------------------------

void Node::schedule(const std::string& key, TimerFn fn, float interval, unsigned repeat, float delay) {
    Director::get().scheduler().schedule(this, key, std::move(fn), interval, repeat, delay);
}

void Node::scheduleOnce(const std::string& key, TimerFn fn, float delay) {
    // Repeat 0 fires once and then drops the timer. If the key is still pending, the scheduler
    // keeps the earlier callback and its time, and the new ones are ignored.
    Director::get().scheduler().schedule(this, key, std::move(fn), 0, 0, delay);
}

void Node::unschedule(const std::string& key) { Director::get().scheduler().unschedule(this, key); }

void Node::unscheduleAllCallbacks() {
    Director::get().scheduler().unscheduleAll(this);
    Director::get().scheduler().unscheduleUpdate(this);
    updateScheduled_ = false;
}

bool Node::isScheduled(const std::string& key) const { return Director::get().scheduler().isScheduled(this, key); }

void Node::scheduleUpdate() {
    if (updateScheduled_) return;
    updateScheduled_ = true;
    Director::get().scheduler().scheduleUpdate(this);
}

void Node::unscheduleUpdate() {
    if (!updateScheduled_) return;
    updateScheduled_ = false;
    Director::get().scheduler().unscheduleUpdate(this);
}

// --- drawing --------------------------------------------------------------------------------

void Node::visit(Renderer& r, const Affine& parentWorld, uint8_t parentOpacity) {
    if (!visible_) return;
    Affine world = parentWorld * nodeToParentTransform();
    uint8_t shown = displayedOpacity(parentOpacity);
    // Without cascading, children start again from full opacity: a node shown at 128 passes on 255
    // instead of 128.
    uint8_t passOn = cascadeOpacity_ ? shown : 255;
    if (children_.empty()) {
        draw(r, world, shown);
        return;
    }
    sortChildren();
    size_t i = 0, n = children_.size();
    RefPtr<Node> guard(this);
    // Children with negative z are drawn behind the node's own picture. The second loop carries on
    // from the same index with the rest, and both check the size each time in case drawing
    // shortens the list.
    for (; i < n && i < children_.size() && children_[i]->localZ_ < 0; ++i) children_[i]->visit(r, world, passOn);
    draw(r, world, shown);
    for (; i < children_.size(); ++i) children_[i]->visit(r, world, passOn);
}

}  // namespace sk
