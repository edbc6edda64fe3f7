// An action that can be held where it is and let go again: while paused its inner action is
// not stepped, so the node stays put and picks up the same path from the same point when it
// resumes. Level 1's drifting trees stop with the boat's engine this way. It does not pause
// the node's other actions or its timers.
#pragma once
#include "engine/actions/action.h"

class PausableAction : public sk::Action {
public:
    /// Null for a null inner action.
    static sk::RefPtr<PausableAction> create(sk::RefPtr<sk::Action> inner);

    void setPaused(bool paused) { paused_ = paused; }
    bool isPaused() const { return paused_; }
    sk::Action* getInnerAction() const { return inner_.get(); }

    void startWithTarget(sk::Node* target) override;
    void step(float dt) override;
    void stop() override;
    bool isDone() const override { return inner_->isDone(); }
    sk::RefPtr<sk::Action> clone() const override;

private:
    explicit PausableAction(sk::RefPtr<sk::Action> inner) : inner_(std::move(inner)) {}
    sk::RefPtr<sk::Action> inner_;
    bool paused_ = false;
};
