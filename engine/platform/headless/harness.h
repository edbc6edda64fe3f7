// Drives the engine headless on a virtual clock in 1/60 s frames, for tests and scripted runs:
// advance time, tap / press / drag / release in design coordinates, press the back key, send
// the app to the background and back. It installs the null renderer (unless one is given), the
// recording audio backend, strict asset checking, a fresh writable folder and a seeded random
// source, and records every trace event and log line with its time.
// It does not know the game: lifecycle hooks (background, foreground) are given by the caller.
#pragma once
#include "engine/audio/recording/recording_audio.h"
#include "engine/core/math.h"
#include "engine/render/renderer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sk {

struct HarnessOptions {
    float frameWidth = 1024, frameHeight = 768;  ///< window size in pixels
    uint64_t seed = 1;
    std::string assetRoot;                        ///< asset folder or zip; empty: keep the current source
    std::unique_ptr<Renderer> renderer;           ///< empty: the null renderer
    bool drawing = true;                          ///< run the draw step every frame
    /// What one frame runs; empty: queued host callbacks, HTTP replies, then Director::mainLoop
    /// (what a device runs between and in frames).
    std::function<void(float)> frame;
};

struct TraceLine {
    double time;
    std::string kind, fields;
};

class Harness {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    explicit Harness(HarnessOptions options = {});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    /// Runs frames until `seconds` more of virtual time have passed (at least one frame).
    void advance(float seconds);
    void frames(int n);
    double now() const;

    /// Touch down and up at a design point (one frame each).
    void tap(Vec2 design);
    void press(Vec2 design);
    void moveTo(Vec2 design);
    void release(Vec2 design);
    /// Press at the first point, move through the rest over `seconds`, release at the last.
    void drag(const std::vector<Vec2>& path, float seconds);
    void back();
    void background();
    void foreground();
    void setLifecycleHooks(std::function<void()> toBackground, std::function<void()> toForeground);

    /// View pixel of a design point under the exact-fit policy.
    Vec2 toView(Vec2 design) const;

    RecordingAudio& audio();
    const std::vector<TraceLine>& trace() const { return trace_; }
    /// Trace lines of one kind ("scene", "sound.play", ...).
    std::vector<TraceLine> trace(const std::string& kind) const;
    const std::vector<std::string>& logLines() const { return log_; }
    bool logged(const std::string& line) const;
    /// Files played as effects since the start (or since clearEvents()), in order.
    std::vector<std::string> effectsPlayed() const;
    /// Recorded audio requests of one kind, optionally only those of one file.
    std::vector<AudioEvent> audioEvents(AudioEvent::Kind kind, const std::string& file = "") const;
    /// How many times a file was started as an effect.
    int plays(const std::string& file) const;
    /// Clock time of the n-th start of a file; -1 when it was started fewer times.
    double startedAt(const std::string& file, size_t n = 0) const;
    /// Seconds from the n-th start of a file to the stop of that same id, if it was stopped by id.
    std::optional<double> cutAfter(const std::string& file, size_t n = 0) const;
    /// Class names of the scenes run so far, in order.
    std::vector<std::string> scenes() const;
    std::vector<std::string> missingAssets() const;
    const std::string& writableDir() const { return writable_; }

private:
    std::vector<TraceLine> trace_;
    std::vector<std::string> log_;
    std::function<void()> toBackground_, toForeground_;
    std::string writable_;
    std::function<void(float)> frame_;
    int touchId_ = 1;
};

}  // namespace sk
