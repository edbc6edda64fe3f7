#include "engine/runtime/director.h"
#include "engine/audio/ducking_audio.h"
#include "engine/audio/recording/recording_audio.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/render/null/null_renderer.h"
#include "engine/scene/layer.h"
#include "engine/scene/transition.h"

#include <algorithm>

namespace sk {

// Never destroyed: at exit the host may be gone (a JVM's exit runs on its own thread after every
// Java thread stopped, with no GL context current), so nothing of the scene, the renderer or the
// audio may run then. Hosts that close on their own terms (the desktop runner) reset it first.
Director& Director::get() {
    static Director* d = new Director();
    return *d;
}

Director::Director() : renderer_(std::make_unique<NullRenderer>()) { setAudio(nullptr); }

void Director::setRenderer(std::unique_ptr<Renderer> r) {
    renderer_ = r ? std::move(r) : std::make_unique<NullRenderer>();
}

// Whatever the backend, effects and music go down under a voice line in one place.
void Director::setAudio(std::unique_ptr<AudioEngine> a) {
    audio_ = std::make_unique<DuckingAudio>(a ? std::move(a) : std::make_unique<RecordingAudio>());
}

void Director::setFrameSize(float width, float height) {
    // A minimised or 0-sized window keeps the last usable size so no conversion divides by 0.
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    frame_ = {width, height};
}

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy) {
    if (width < 1 || height < 1) return;
    design_ = {width, height};
}

Vec2 Director::convertToGL(Vec2 p) const {
    float sx = design_.width / frame_.width, sy = design_.height / frame_.height;
    return {p.x * sx, design_.height - p.y * sy};
}

Vec2 Director::convertToUI(Vec2 p) const {
    float sx = frame_.width / design_.width, sy = frame_.height / design_.height;
    return {p.x * sx, (design_.height - p.y) * sy};
}

void Director::runWithScene(RefPtr<Scene> scene) {
    if (!scene) return;
    if (running_) {
        replaceScene(std::move(scene));
        return;
    }
    pending_ = std::move(scene);
    hasPending_ = true;
    applyPendingScene();
}

bool Director::isChangingScene() const {
    if (hasPending_) return true;
    auto* fade = dynamic_cast<TransitionScene*>(running_.get());
    return fade && !fade->finished_;
}

void Director::replaceScene(RefPtr<Scene> scene) {
    if (!scene) return;
    // The first change wins: a screen that is already being replaced (or whose fade is running)
    // asks too late, and letting it through would cut a started fade short or start a second.
    if (isChangingScene()) {
        const Scene* first = hasPending_ ? pending_.get() : running_.get();
        log("[director] scene change to %s refused: the change to %s comes first", scene->screenName().c_str(),
            first ? first->screenName().c_str() : "?");
        return;
    }
    pending_ = std::move(scene);
    hasPending_ = true;
}

void Director::applyPendingScene() {
    if (!hasPending_) return;
    hasPending_ = false;
    RefPtr<Scene> next = std::move(pending_);
    RefPtr<Scene> old = running_;
    auto* oldTransition = dynamic_cast<TransitionScene*>(old.get());
    auto* nextTransition = dynamic_cast<TransitionScene*>(next.get());
    bool handover = oldTransition && oldTransition->finished_ && oldTransition->getInScene() == next.get();
    if (nextTransition && old && !nextTransition->getOutScene()) {
        nextTransition->setOutScene(old);  // the transition ends the old scene itself
        old = nullptr;
    }
    // Touches held across a scene change are cancelled, never delivered to the new scene.
    claims_.clear();
    live_.clear();
    running_ = next;
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
        old = nullptr;
        // Its nodes with actions would live on until this frame's action step: free them now,
        // so whoever hears of the change sees the old scene gone.
        actions_.dropReleased();
    }
    if (handover) {
        next->onEnterTransitionDidFinish();
    } else {
        next->onEnter();
        if (!nextTransition) next->onEnterTransitionDidFinish();
    }
    if (!nextTransition) trace::emit("scene", next->screenName());
    if (sceneHook_) sceneHook_(next.get());
}

void Director::pause() {
    paused_ = true;
}

void Director::resume() {
    paused_ = false;
}

int Director::addBetweenFramesHook(std::function<void()> hook) {
    int h = nextHook_++;
    betweenFrames_.emplace_back(h, std::move(hook));
    return h;
}

void Director::removeBetweenFramesHook(int handle) {
    betweenFrames_.erase(std::remove_if(betweenFrames_.begin(), betweenFrames_.end(),
                                        [&](auto& p) { return p.first == handle; }),
                         betweenFrames_.end());
}

void Director::mainLoop(float dt) {
    if (dt < 0) dt = 0;
    auto hooks = betweenFrames_;
    for (auto& [h, fn] : hooks) fn();
    applyPendingScene();
    if (!paused_) {
        scheduler_.tickTimers(dt);
        actions_.update(dt);
        scheduler_.tickUpdates(dt);
    }
    dispatchInput();
    audio_->update(dt);
    time_ += dt;
    ++frames_;
    if (drawing_) {
        renderer_->beginFrame((int)frame_.width, (int)frame_.height);
        renderer_->clear(clear_);
        drawScene();
        if (afterDraw_) afterDraw_();
        renderer_->endFrame();
        renderer_->uploadAhead(textures_);
    }
}

void Director::drawScene() {
    renderer_->setProjection(Rect(0, 0, design_.width, design_.height));
    if (running_) running_->visit(*renderer_, Affine::identity(), 255);
    renderer_->flush();
}

// --- input ----------------------------------------------------------------------------------

void Director::queueTouch(TouchPhase phase, int id, Vec2 viewPoint) { input_.push_back({false, phase, id, viewPoint}); }

void Director::queueBackKey() { input_.push_back({true, TouchPhase::Began, 0, {}}); }

void Director::registerInputLayer(Layer* layer) {
    if (std::find(inputLayers_.begin(), inputLayers_.end(), layer) == inputLayers_.end()) inputLayers_.push_back(layer);
}

void Director::unregisterInputLayer(Layer* layer) {
    inputLayers_.erase(std::remove(inputLayers_.begin(), inputLayers_.end(), layer), inputLayers_.end());
    // A claimer switched off in the middle of a press hears that its touch is cancelled, so it
    // never stays "pressed". (A claim holds the layer, so it is never one being destroyed.)
    std::vector<std::pair<RefPtr<Layer>, Touch>> cancelled;
    for (auto& c : claims_)
        if (c.layer.get() == layer) {
            Touch t;
            t.id = c.touchId;
            for (auto& l : live_)
                if (l.id == c.touchId) t = l;
            cancelled.emplace_back(std::move(c.layer), t);
            c.layer = nullptr;
        }
    // The emptied claim stays until the touch ends, so the rest of it reaches nobody.
    for (auto& [l, t] : cancelled) l->onTouchCancelled(t);
}

namespace {
void collectDrawOrder(Node* n, std::vector<Node*>& out) {
    if (!n->isVisible()) return;
    const auto& kids = n->getChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) collectDrawOrder(kids[i].get(), out);
    out.push_back(n);
    for (; i < kids.size(); ++i) collectDrawOrder(kids[i].get(), out);
}
}  // namespace

void Director::dispatchInput() {
    auto queued = std::move(input_);
    input_.clear();
    for (auto& q : queued) {
        // Input is off while a transition runs, as it was on the engines the game targets.
        if (dynamic_cast<TransitionScene*>(running_.get())) continue;
        if (q.back) {
            std::vector<RefPtr<Layer>> targets;
            for (Layer* l : inputLayers_)
                if (l->isKeypadEnabled()) targets.push_back(RefPtr<Layer>(l));
            for (auto& l : targets)
                if (l->isRunning() && l->isKeypadEnabled()) l->onKeyBackClicked();
            continue;
        }
        Touch t;
        t.id = q.id;
        t.viewLocation = q.view;
        t.location = convertToGL(q.view);
        auto live = std::find_if(live_.begin(), live_.end(), [&](const Touch& x) { return x.id == q.id; });
        if (q.phase == TouchPhase::Began) {
            if (live != live_.end()) continue;  // a second "down" for a touch already down
            t.previousLocation = t.startLocation = t.location;
            live_.push_back(t);
        } else {
            if (live == live_.end()) continue;  // never began (or a scene change cancelled it)
            t.previousLocation = live->location;
            t.startLocation = live->startLocation;
            if (q.phase == TouchPhase::Moved) *live = t;
            else live_.erase(live);
        }
        dispatchTouch(q.phase, t);
    }
}

void Director::dispatchTouch(TouchPhase phase, const Touch& t) {
    // A claimed touch goes only to its claimer.
    auto claim = std::find_if(claims_.begin(), claims_.end(), [&](const Claim& c) { return c.touchId == t.id; });
    if (claim != claims_.end()) {
        RefPtr<Layer> l = claim->layer;
        if (phase != TouchPhase::Moved) claims_.erase(claim);
        if (!l || !l->isRunning()) return;
        if (phase == TouchPhase::Moved) l->onTouchMoved(t);
        else if (phase == TouchPhase::Ended) l->onTouchEnded(t);
        else l->onTouchCancelled(t);
        return;
    }
    if (phase == TouchPhase::Began && running_) {
        // Claimers are asked topmost first.
        std::vector<Node*> order;
        collectDrawOrder(running_.get(), order);
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            auto* l = dynamic_cast<Layer*>(*it);
            if (!l || !l->claimsTouches() || !l->isTouchEnabled() || !l->isRunning()) continue;
            if (std::find(inputLayers_.begin(), inputLayers_.end(), l) == inputLayers_.end()) continue;
            RefPtr<Layer> keep(l);
            if (l->onTouchBegan(t)) {
                claims_.push_back({t.id, keep});
                return;
            }
        }
    }
    std::vector<RefPtr<Layer>> targets;
    for (Layer* l : inputLayers_)
        if (l->isTouchEnabled() && !l->claimsTouches()) targets.push_back(RefPtr<Layer>(l));
    std::vector<Touch> set{t};
    for (auto& l : targets) {
        if (!l->isRunning() || !l->isTouchEnabled()) continue;
        switch (phase) {
            case TouchPhase::Began: l->onTouchesBegan(set); break;
            case TouchPhase::Moved: l->onTouchesMoved(set); break;
            case TouchPhase::Ended: l->onTouchesEnded(set); break;
            case TouchPhase::Cancelled: l->onTouchesCancelled(set); break;
        }
    }
}

void Director::graphicsContextRecreated() {
    renderer_->contextRecreated();
    textures_.invalidateGpu();
}

void Director::reset() {
    input_.clear();
    claims_.clear();
    live_.clear();
    RefPtr<Scene> old = std::move(running_);
    pending_ = nullptr;
    hasPending_ = false;
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    old = nullptr;
    actions_.clear();
    scheduler_.clear();
    inputLayers_.clear();
    textures_.removeAll();
    betweenFrames_.clear();
    notifications_.clear();
    paused_ = false;
    frames_ = 0;
    time_ = 0;
    design_ = {1024, 768};
    frame_ = {1024, 768};
    interval_ = 1.0 / 60;
    sceneHook_ = nullptr;
    afterDraw_ = nullptr;
}

}  // namespace sk
