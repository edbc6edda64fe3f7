// Actions that happen at once: show, hide, toggle visibility, place, flip, call a function,
// remove the node from its parent.
#pragma once
#include "engine/actions/action.h"
#include "engine/core/math.h"

#include <functional>

namespace sk {

class Show : public ActionInstant {
public:
    static RefPtr<Show> create();
    void update(float) override;
    RefPtr<Action> clone() const override { return create(); }
    RefPtr<Action> reverse() const override;
};

class Hide : public ActionInstant {
public:
    static RefPtr<Hide> create();
    void update(float) override;
    RefPtr<Action> clone() const override { return create(); }
    RefPtr<Action> reverse() const override { return Show::create(); }
};

class ToggleVisibility : public ActionInstant {
public:
    static RefPtr<ToggleVisibility> create();
    void update(float) override;
    RefPtr<Action> clone() const override { return create(); }
    RefPtr<Action> reverse() const override { return create(); }
};

class Place : public ActionInstant {
public:
    static RefPtr<Place> create(Vec2 p);
    void update(float) override;
    RefPtr<Action> clone() const override { return create(pos_); }

private:
    explicit Place(Vec2 p) : pos_(p) {}
    Vec2 pos_;
};

/// Flips a sprite (no effect on other nodes).
class Flip : public ActionInstant {
public:
    static RefPtr<Flip> createX(bool on);
    static RefPtr<Flip> createY(bool on);
    void update(float) override;
    RefPtr<Action> clone() const override { return RefPtr<Flip>(new Flip(y_, on_)); }
    RefPtr<Action> reverse() const override { return RefPtr<Flip>(new Flip(y_, !on_)); }

private:
    Flip(bool y, bool on) : y_(y), on_(on) {}
    bool y_, on_;
};

/// Calls a function once. The function gets the target node.
class CallFunc : public ActionInstant {
public:
    static RefPtr<CallFunc> create(std::function<void()> fn);
    static RefPtr<CallFunc> create(std::function<void(Node*)> fn);
    void startWithTarget(Node* t) override;
    void update(float) override;
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override { return clone(); }

private:
    std::function<void()> fn0_;
    std::function<void(Node*)> fn1_;
    bool called_ = false;
};

/// Removes the target from its parent (with cleanup).
class RemoveSelf : public ActionInstant {
public:
    static RefPtr<RemoveSelf> create();
    void update(float) override;
    RefPtr<Action> clone() const override { return create(); }
};

}  // namespace sk
