// The scene graph's base object. A node has a transform (position, anchor, content size, scale,
// rotation, skew), visibility, opacity 0-255 and a colour tint, a z-order among its siblings
// (equal z keeps arrival order; a z change re-sorts), a tag and a name, and owns its children,
// its actions and its timers. Actions and timers tick only while the node is in the running
// scene; removing a node with cleanup (the default) stops both for good.
//
// Coordinates: y up. Rotation in degrees, clockwise-positive. getBoundingBox() is the node's
// rectangle as drawn in its parent's space. A node that ignores its anchor point for position
// (layers and scenes) keeps its bottom-left corner at its position and still scales and
// rotates about its anchor.
#pragma once
#include "engine/actions/action.h"
#include "engine/core/color.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace sk {

class Action;
class Renderer;
class Scene;

constexpr unsigned kRepeatForever = 0xffffffffu - 1;

class Node : public Ref {
    // The stepping state and the fields the common actions change, declared first so they lie
    // together at the start of the object: the frame loop touches them on every running node.
    int stepping_ = 0;
    Action* solo_ = nullptr;  // the one running action while there is exactly one and not paused
    Vec2 position_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    mutable bool transformDirty_ = true;

public:
    static RefPtr<Node> create();
    Node();
    ~Node() override;

    // --- transform --------------------------------------------------------------------------
    void setPosition(Vec2 p) { position_ = p; transformDirty_ = true; }
    void setPosition(float x, float y) { setPosition({x, y}); }
    Vec2 getPosition() const { return position_; }
    void setPositionX(float x) { setPosition({x, position_.y}); }
    void setPositionY(float y) { setPosition({position_.x, y}); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setAnchorPoint(Vec2 a);
    Vec2 getAnchorPoint() const { return anchor_; }
    Vec2 getAnchorPointInPoints() const { return {anchor_.x * size_.width, anchor_.y * size_.height}; }
    virtual void setContentSize(Size s);
    Size getContentSize() const { return size_; }
    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; transformDirty_ = true; }
    void setScaleX(float s) { setScale(s, scaleY_); }
    void setScaleY(float s) { setScale(scaleX_, s); }
    float getScale() const { return scaleX_; }  ///< the x scale, as engines report a uniform scale
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    void setRotation(float degrees) { rotation_ = degrees; transformDirty_ = true; }
    float getRotation() const { return rotation_; }
    void setSkewX(float degrees);
    void setSkewY(float degrees);
    float getSkewX() const { return skewX_; }
    float getSkewY() const { return skewY_; }
    void setIgnoreAnchorPointForPosition(bool on);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

    // --- look -------------------------------------------------------------------------------
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    virtual void setOpacity(uint8_t o) { opacity_ = o; }
    uint8_t getOpacity() const { return opacity_; }
    virtual void setColor(Color3B c) { color_ = c; }
    Color3B getColor() const { return color_; }
    /// When on, children draw with their opacity multiplied by this node's (off by default).
    void setCascadeOpacityEnabled(bool on) { cascadeOpacity_ = on; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setTag(int t) { tag_ = t; }
    int getTag() const { return tag_; }
    void setName(const std::string& n) { name_ = n; }
    const std::string& getName() const { return name_; }

    // --- tree -------------------------------------------------------------------------------
    void addChild(Node* child) { addChild(child, child ? child->localZ_ : 0); }
    void addChild(Node* child, int z);
    void addChild(Node* child, int z, int tag);
    /// Removes a child; with cleanup its actions and timers (and its subtree's) stop for good.
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup);
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    /// Children in draw order (z, then arrival).
    const std::vector<RefPtr<Node>>& getChildren() const;
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZ_; }
    void setZOrder(int z) { setLocalZOrder(z); }
    int getZOrder() const { return localZ_; }
    /// Moves to another parent keeping actions and timers (no cleanup).
    void reparentTo(Node* newParent, int z);
    /// Counts this node and every descendant.
    int countNodes() const;

    // --- life -------------------------------------------------------------------------------
    bool isRunning() const { return running_; }
    /// Called when the node joins the running scene (after its parent); resumes timers and actions.
    virtual void onEnter();
    /// Called after the enter transition (after onEnter) — layers enable input here.
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    /// Called when the node leaves the running scene; pauses timers and actions.
    virtual void onExit();
    /// Stops every action and timer of this node and its subtree.
    virtual void cleanup();

    // --- geometry ---------------------------------------------------------------------------
    Affine nodeToParentTransform() const;
    Affine parentToNodeTransform() const { return nodeToParentTransform().inverse(); }
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }
    Vec2 convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }
    Vec2 convertToNodeSpaceAR(Vec2 world) const { return convertToNodeSpace(world) - getAnchorPointInPoints(); }
    Vec2 convertToWorldSpaceAR(Vec2 local) const { return convertToWorldSpace(local + getAnchorPointInPoints()); }
    /// The node's rectangle (0, 0, content size) in its parent's space.
    virtual Rect getBoundingBox() const;

    // --- actions ----------------------------------------------------------------------------
    /// Starts an action on this node and returns it (null for a null action). Running the same
    /// action object a second time restarts it.
    Action* runAction(const RefPtr<Action>& action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    int getNumberOfRunningActions() const;
    /// Holds this node's actions where they are (its timers and children go on) until resumed.
    void pauseActions() {
        actionsPaused_ = true;
        refreshSolo();
    }
    void resumeActions() {
        actionsPaused_ = false;
        refreshSolo();
    }
    bool areActionsPaused() const { return actionsPaused_; }
    /// Called by the action manager once per frame while running, with soloAction() as the
    /// manager keeps it; step(a, dt) is stepAction() (engine/actions/action_step.h), passed in
    /// so that it inlines into the manager's loop.
    template <class Step>
    void stepActions(float dt, Action* solo, Step&& step) {
        // Most nodes run one action that neither ends nor changes the list this frame: that
        // path reads only this node's first fields and the action.
        if (Action* a = solo; a && !stepping_) {
            ++stepping_;
            step(a, dt);
            --stepping_;
            if (solo_ != a || a->isDone()) finishSoloStep(a);
            return;
        }
        stepActionsSlow(dt);
    }
    bool hasActions() const { return !actions_.empty(); }
    /// The one running action while there is exactly one and actions are not paused, else null.
    Action* soloAction() const { return solo_; }

    // --- timers -----------------------------------------------------------------------------
    using TimerFn = std::function<void(float)>;
    /// Interval timer under a key; interval 0 = every frame. Scheduling a key that is already
    /// scheduled only replaces its interval: a pending call is neither doubled nor postponed.
    void schedule(const std::string& key, TimerFn fn, float interval = 0, unsigned repeat = kRepeatForever, float delay = 0);
    /// One call after `delay` seconds.
    void scheduleOnce(const std::string& key, TimerFn fn, float delay);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;
    /// Member-function forms: the member pointer is the key.
    template <class T> void schedule(void (T::*fn)(float), float interval = 0, unsigned repeat = kRepeatForever, float delay = 0) {
        schedule(memberKey(fn), [this, fn](float dt) { (static_cast<T*>(this)->*fn)(dt); }, interval, repeat, delay);
    }
    template <class T> void scheduleOnce(void (T::*fn)(float), float delay) {
        scheduleOnce(memberKey(fn), [this, fn](float dt) { (static_cast<T*>(this)->*fn)(dt); }, delay);
    }
    template <class T> void unschedule(void (T::*fn)(float)) { unschedule(memberKey(fn)); }
    template <class T> bool isScheduled(void (T::*fn)(float)) const { return isScheduled(memberKey(fn)); }
    /// Per-frame update(dt), called after actions.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt) {}

    // --- drawing ----------------------------------------------------------------------------
    /// Draws this node and its subtree: children with z < 0, then itself, then the rest.
    virtual void visit(Renderer& r, const Affine& parentWorld, uint8_t parentOpacity);
    /// Draws this node alone with its world transform.
    virtual void draw(Renderer& r, const Affine& world, uint8_t opacity) {}

    /// Name of the concrete class, reported in traces ("Main_Screen", "phase_1").
    virtual const char* className() const { return "Node"; }

    // Engine bookkeeping (action manager and scheduler); not for game code.
    int managerSlot_ = -1;
    unsigned long long arrival_ = 0;

protected:
    void markTransformDirty() { transformDirty_ = true; }
    uint8_t displayedOpacity(uint8_t parentOpacity) const;
    virtual void onChildrenChanged() {}

private:
    template <class F> static std::string memberKey(F fn) {
        char bytes[sizeof(F)];
        std::memcpy(bytes, &fn, sizeof(F));
        return std::string("\x01", 1) + std::string(bytes, sizeof(F));
    }
    void sortChildren() const;
    void stepActionsSlow(float dt);
    void finishSoloStep(Action* a);
    void dropFinishedActions();
    void refreshSolo();
    void setRunningRecursive(bool enter);
    void detachChild(size_t index, bool cleanup);

    Vec2 anchor_;
    Size size_;
    float skewX_ = 0, skewY_ = 0;
    mutable Affine transform_;
    bool ignoreAnchor_ = false, visible_ = true, cascadeOpacity_ = false, running_ = false;
    uint8_t opacity_ = 255;
    Color3B color_;
    int localZ_ = 0, tag_ = -1;
    std::string name_;
    Node* parent_ = nullptr;
    mutable std::vector<RefPtr<Node>> children_;
    mutable bool childrenDirty_ = false;
    std::vector<RefPtr<Action>, actionpool::Allocator<RefPtr<Action>>> actions_;  // aside from the actions (action_pool.h)
    std::vector<RefPtr<Action>> retired_;  // stopped during a step; freed after it
    bool actionsPaused_ = false;
    bool updateScheduled_ = false;
};

}  // namespace sk
