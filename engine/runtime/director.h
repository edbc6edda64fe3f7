// The director owns the frame loop and the engine's services: renderer, audio, texture cache,
// scheduler, action manager, and the running scene (exactly one; replacing takes effect between
// frames and releases the old scene with all its timers and actions).
//
// One frame (mainLoop): apply a pending scene change; due timers in the order they were
// scheduled; actions; per-frame update callbacks; queued input (touches, back key); audio
// bookkeeping; draw. While paused, timers, actions and updates stop; input and drawing go on.
//
// Design resolution with exact fit: the design size (1024 x 768) is stretched onto the whole
// window; convertToGL() maps a view pixel (y down) to design space (y up).
#pragma once
#include "engine/audio/audio.h"
#include "engine/core/math.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/runtime/action_manager.h"
#include "engine/runtime/notification_center.h"
#include "engine/runtime/scheduler.h"
#include "engine/scene/scene.h"
#include "engine/scene/touch.h"

#include <functional>
#include <memory>
#include <vector>

namespace sk {

class Layer;
enum class ResolutionPolicy { ExactFit };

class Director {
public:
    static Director& get();

    // --- services ---------------------------------------------------------------------------
    /// The renderer in use; a null renderer until a backend is set.
    Renderer& renderer() { return *renderer_; }
    void setRenderer(std::unique_ptr<Renderer> r);
    /// The audio engine the game talks to: the backend given to setAudio, wrapped in
    /// DuckingAudio (effects and music lowered while a voice line plays).
    AudioEngine& audio() { return *audio_; }
    void setAudio(std::unique_ptr<AudioEngine> a);
    TextureCache& textureCache() { return textures_; }
    Scheduler& scheduler() { return scheduler_; }
    ActionManager& actionManager() { return actions_; }
    NotificationCenter& notifications() { return notifications_; }
    /// The host made a new GL context (the old one took every GL object with it): the renderer
    /// builds its shader, buffers and GL state again; textures and canvases are uploaded again
    /// from the pixels they keep, on their next draw.
    void graphicsContextRecreated();

    // --- window and design space ------------------------------------------------------------
    void setFrameSize(float width, float height);
    Size getFrameSize() const { return frame_; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    /// The design size (what screens lay out in).
    Size getWinSize() const { return design_; }
    Size getVisibleSize() const { return design_; }
    Vec2 getVisibleOrigin() const { return {0, 0}; }
    /// View pixel (origin top left) -> design space (origin bottom left).
    Vec2 convertToGL(Vec2 viewPoint) const;
    /// Design space -> view pixel.
    Vec2 convertToUI(Vec2 glPoint) const;
    void setAnimationInterval(double seconds) { interval_ = seconds > 0 ? seconds : 1.0 / 60; }
    double getAnimationInterval() const { return interval_; }
    void setClearColor(Color4F c) { clear_ = c; }
    /// True when the host's frames come at a display's pace (a window, a phone, a paced run):
    /// the game then lets a screen change wait for what it needs rather than stall a frame.
    /// False (the default) for hosts that step a virtual clock (tests, replays): every change
    /// happens on its frame, so a run repeats exactly.
    void setFramesPacedByDisplay(bool on) { pacedByDisplay_ = on; }
    bool framesPacedByDisplay() const { return pacedByDisplay_; }

    // --- scenes -----------------------------------------------------------------------------
    void runWithScene(RefPtr<Scene> scene);
    /// Replaces the running scene at the start of the next frame (a transition scene may be
    /// given; it hands over to its incoming scene itself). The first change wins: while one is
    /// pending or its transition runs, a further request is refused with a "[director]" line.
    void replaceScene(RefPtr<Scene> scene);
    /// True from a scene change's request until its transition (if any) has handed over.
    bool isChangingScene() const;
    Scene* getRunningScene() const { return running_.get(); }
    /// Called with the new scene whenever the running scene changes.
    void setSceneChangeHook(std::function<void(Scene*)> hook) { sceneHook_ = std::move(hook); }

    void pause();
    void resume();
    bool isPaused() const { return paused_; }

    // --- frame ------------------------------------------------------------------------------
    /// Runs one frame of dt seconds.
    void mainLoop(float dt);
    /// Draws the running scene into the current target (used by mainLoop and screenshots).
    void drawScene();
    unsigned long long getTotalFrames() const { return frames_; }
    double getTotalTime() const { return time_; }
    /// Hook run after the scene is drawn, before the frame ends (runner overlay).
    void setAfterDrawHook(std::function<void()> hook) { afterDraw_ = std::move(hook); }
    void setDrawingEnabled(bool on) { drawing_ = on; }
    /// Work run on the engine thread at the start of every frame, before the scene change
    /// (HTTP replies, host callbacks queued from other threads). Returns a handle for removal.
    int addBetweenFramesHook(std::function<void()> hook);
    void removeBetweenFramesHook(int handle);

    // --- input ------------------------------------------------------------------------------
    /// Queues a touch event at a view pixel; delivered in the next frame's input step.
    void queueTouch(TouchPhase phase, int id, Vec2 viewPoint);
    void queueBackKey();
    /// Delivers queued input now (mainLoop calls this).
    void dispatchInput();
    void registerInputLayer(Layer* layer);
    void unregisterInputLayer(Layer* layer);

    /// Releases the scene, timers, actions, textures and queued input (tests, shutdown).
    void reset();

private:
    Director();
    ~Director() = delete;  // never destroyed (see get())
    void applyPendingScene();
    void dispatchTouch(TouchPhase phase, const Touch& t);

    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<AudioEngine> audio_;
    TextureCache textures_;
    Scheduler scheduler_;
    ActionManager actions_;
    NotificationCenter notifications_;
    RefPtr<Scene> running_, pending_;
    bool hasPending_ = false;
    Size frame_{1024, 768}, design_{1024, 768};
    double interval_ = 1.0 / 60;
    bool paused_ = false, drawing_ = true, pacedByDisplay_ = false;
    unsigned long long frames_ = 0;
    double time_ = 0;
    Color4F clear_{0, 0, 0, 1};
    std::function<void(Scene*)> sceneHook_;
    std::function<void()> afterDraw_;
    std::vector<std::pair<int, std::function<void()>>> betweenFrames_;
    int nextHook_ = 1;

    struct QueuedInput { bool back; TouchPhase phase; int id; Vec2 view; };
    std::vector<QueuedInput> input_;
    std::vector<Layer*> inputLayers_;  // registration order
    struct Claim { int touchId; RefPtr<Layer> layer; };
    std::vector<Claim> claims_;
    std::vector<Touch> live_;  // touches currently down
};

}  // namespace sk
