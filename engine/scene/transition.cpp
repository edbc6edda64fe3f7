/*
 * Runs two scenes side by side and settles which of them gets exited and cleaned up. onEnter()
 * starts the incoming scene, finish() hands it to the director, and onExit() uses finished_ to
 * tell a completed handover from a transition cut short.
 */
#include "engine/scene/transition.h"
#include "engine/core/trace.h"
#include "engine/runtime/director.h"

#include <cstdio>

namespace sk {

bool TransitionScene::initWithDuration(float duration, RefPtr<Scene> in) {
    if (!in) return false;
    duration_ = duration < 0 ? 0 : duration;
    in_ = std::move(in);
    return true;
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    if (out_) out_->onExitTransitionDidStart();
    if (in_ && !in_->isRunning()) in_->onEnter();
    char d[32];
    std::snprintf(d, sizeof d, "%.2f", duration_);
    // The target is reported by the incoming scene's screen name, not the transition's.
    trace::emit("transition", std::string("class=") + className() + " duration=" + d + " to=" + (in_ ? in_->screenName() : "?"));
}

void TransitionScene::onExit() {
    Scene::onExit();
    // The outgoing scene ends with the transition; the incoming one too unless it took over.
    if (out_) {
        if (out_->isRunning()) out_->onExit();
        out_->cleanup();
        out_ = nullptr;
    }
    // After finish() the incoming scene is the director's and must stay running; without it,
    // nobody else took the scene over, so it ends here.
    if (in_ && !finished_) {
        if (in_->isRunning()) in_->onExit();
        in_->cleanup();
    }
}

void TransitionScene::cleanup() {
    Scene::cleanup();
}

void TransitionScene::hideOutShowIn() {
    if (in_) in_->setVisible(true);
    if (out_) out_->setVisible(false);
}

void TransitionScene::finish() {
    if (finished_) return;
    // Set before replaceScene(), because onExit() reads it and a second call must not replace the
    // scene again.
    finished_ = true;
    if (in_) {
        in_->setVisible(true);
        Director::get().replaceScene(in_);
    }
}

void TransitionScene::visit(Renderer& r, const Affine& parentWorld, uint8_t parentOpacity) {
    // Both scenes get the parent's transform and opacity, so the transition's own do not affect
    // them.
    if (out_) out_->visit(r, parentWorld, parentOpacity);
    if (in_) in_->visit(r, parentWorld, parentOpacity);
    Scene::visit(r, parentWorld, parentOpacity);  // the transition's own children (masks) on top
}

std::string TransitionScene::screenName() const { return in_ ? in_->screenName() : className(); }

}  // namespace sk
