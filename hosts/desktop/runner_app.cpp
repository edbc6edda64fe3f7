/*
 * Runs the program from checked options to an exit code. The free function run() validates input,
 * opens the files to be written and picks an output, then gives it all to a Runner, which installs
 * renderer, audio and callbacks in the shared sk::Director and loops until quit_ is set. In each
 * pass, window events are queued before the frame, the clock advances after it, and script events
 * due by then are handled next, so the game meets them in the following frame. Screenshots are
 * read before the buffers are swapped. The order in start() and shutdown() matters, because the
 * director holds callbacks and objects that depend on the Runner and its GL context.
 */
#include "hosts/desktop/runner_app.h"
#include "hosts/desktop/asset_log.h"
#include "hosts/desktop/demo_scene.h"
#include "hosts/desktop/frame_times.h"
#include "hosts/desktop/overlay.h"
#include "hosts/desktop/replay.h"
#include "hosts/desktop/replay_host_callback.h"
#include "hosts/desktop/scratch_folder.h"
#include "hosts/desktop/sound_device.h"
#include "hosts/desktop/trace_file.h"
#include "hosts/desktop/window_system.h"

#include "engine/audio/recording/recording_audio.h"
#include "engine/core/files.h"
#include "engine/core/zip_asset_source.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/trace.h"
#include "engine/platform/desktop/desktop_host.h"
#include "engine/platform/egl/headless_gl.h"
#include "engine/platform/host/host_bridge.h"
#include "engine/platform/host/host_trace.h"
#include "engine/render/gles2/gles2_renderer.h"
#include "engine/render/null/null_renderer.h"
#include "engine/runtime/director.h"
#include "engine/services/message_box.h"
#include "game/app/game_entry.h"

#ifdef SK_RUNNER_HAS_LEVELS
#include "game/app/level_registry.h"
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

namespace runner {

// The choice is made at compile time: a build without SK_RUNNER_HAS_LEVELS returns false for any
// n, which Runner::run() turns into a log line rather than a failure.
bool startLevel(int n) {
#ifdef SK_RUNNER_HAS_LEVELS
    return game::startLevel(n);
#else
    (void)n;
    return false;
#endif
}

namespace {

using Clock = std::chrono::steady_clock;

// Only prints; the caller still has to return or record the exit code.
void fail(const std::string& message) { std::fprintf(stderr, "bramblewick: %s\n", message.c_str()); }

// Looks through the whole script, so a picture wanted only at its end is refused before the game
// starts. Skipping screenshots covers the script's lines but not --screenshot, which is why that
// option is tested first.
bool wantsPictures(const Options& o, const std::optional<ReplayPlayer>& replay) {
    if (!o.screenshot.empty()) return true;
    if (!replay || o.skipScreenshots) return false;
    const auto& ev = replay->script().events;
    return std::any_of(ev.begin(), ev.end(), [](const ReplayEvent& e) { return e.kind == ReplayEvent::Screenshot; });
}

// Where frames go: a window, a headless GL context, or nowhere.
struct Output {
    // Members are destroyed in reverse order, so the renderer goes before the context or window it
    // draws with.
    std::unique_ptr<RunnerWindow> window;
    std::unique_ptr<sk::HeadlessGL> gl;
    std::unique_ptr<sk::Renderer> renderer;
    std::string mode;  // "window" or "headless"
};

// Tries a window, then headless GL, and falls back to an Output without a renderer, which start()
// reads as a request for the null renderer. A failed window is not an error here; run() decides
// afterwards whether the result is good enough.
Output openOutput(const Options& o) {
    Output out;
    bool headless = o.headless || o.nullRenderer;
    if (!headless && !sk::desktop::displayAvailable()) {
        sk::log("[runner] no display (DISPLAY and WAYLAND_DISPLAY are unset): running headless");
        headless = true;
    }
    if (!headless) {
        std::string error;
        out.window = openWindow("Bramblewick", o.width, o.height, error);
        if (out.window) {
            out.renderer = sk::Gles2Renderer::create();
            if (!out.renderer) {
                sk::log("[runner] the GLES2 renderer cannot start in the window: running headless");
                // Drops the window so that the rest of the runner, which tests out_.window, sees a
                // purely headless run.
                out.window.reset();
            } else {
                sk::log("[runner] window %dx%d, %s", out.window->pixelWidth(), out.window->pixelHeight(),
                        out.window->glDescription().c_str());
                out.mode = "window";
                return out;
            }
        } else {
            sk::log("[runner] %s: running headless", error.c_str());
        }
    }
    out.mode = "headless";
    // Asked for explicitly, so it returns without the log line about missing OpenGL.
    if (o.nullRenderer) return out;
    out.gl = sk::HeadlessGL::create(o.width, o.height);
    if (out.gl) {
        auto g = sk::Gles2Renderer::create();
        if (g) {
            // There is no window surface behind this context, so the renderer is told to treat the
            // context's own framebuffer as its window.
            g->setWindowFramebuffer(out.gl->framebuffer());
            out.renderer = std::move(g);
            return out;
        }
        // A context without a renderer is of no use, and run() would go on ending frames on it if
        // it stayed set.
        out.gl.reset();
    }
    sk::log("[runner] no OpenGL ES 2 context (EGL surfaceless is not available): drawing with the null renderer");
    return out;
}

// Good for one run: start() moves the renderer out and run() closes the trace. The options and
// hooks are kept by reference and must outlive the object, and setAssetLog() has to come before
// run().
class Runner {
public:
    Runner(const Options& o, const RunHooks& hooks, Output out, std::optional<ReplayPlayer> replay,
           std::unique_ptr<TraceFile> trace, std::unique_ptr<FrameTimesFile> frameTimes)
        : o_(o), hooks_(hooks), out_(std::move(out)), replay_(std::move(replay)), trace_(std::move(trace)),
          frameTimes_(std::move(frameTimes)) {}
    void setAssetLog(std::shared_ptr<AssetLog> log) { assetLog_ = std::move(log); }
    int run();

private:
    void start();
    void handleWindowEvents();
    void handleReplay(const ReplayEvent& e);
    void touch(sk::TouchPhase phase, sk::Vec2 view);
    void background(bool on);
    bool screenshot(const std::string& path);
    void shutdown();
    sk::Size viewSize() const { return sk::Director::get().getFrameSize(); }

    const Options& o_;
    const RunHooks& hooks_;
    Output out_;
    std::optional<ReplayPlayer> replay_;
    std::unique_ptr<TraceFile> trace_;
    std::unique_ptr<FrameTimesFile> frameTimes_;
    std::shared_ptr<AssetLog> assetLog_;
    sk::desktop::DesktopHost host_;
    StatsOverlay overlay_;
    MessageOverlay messages_;
    // Seconds of run time, the sum of the steps taken so far; script times, notices, --at and the
    // trace all use it.
    double clock_ = 0;
    bool quit_ = false, inBackground_ = false, shotDone_ = false;
    // A failed screenshot sets this to 1 without stopping the run, so a script still plays to its
    // end.
    int exit_ = 0;
    // Where the single automatic picture goes: the --screenshot path, or a default name in a
    // headless run without a script. Empty means none.
    std::string autoShot_;
};

void Runner::start() {
    auto& d = sk::Director::get();
    // The name is taken before the move on the next line empties out_.renderer.
    std::string rendererName = out_.renderer ? out_.renderer->name() : "null";
    d.setRenderer(out_.renderer ? std::move(out_.renderer) : std::make_unique<sk::NullRenderer>());

    std::unique_ptr<sk::AudioEngine> audio;
    // A real device is tried only for a window without mute. Other runs go straight to the
    // recording engine below, without the log line about a missing device.
    if (!o_.mute && out_.mode == "window") {
        std::string why = whyNoSoundDevice();
        if (why.empty()) audio = openSoundDevice();
        if (!audio)
            sk::log("[runner] no audio device%s: sounds are requested and traced but not heard",
                    why.empty() ? "" : (" (" + why + ")").c_str());
    }
    if (!audio) audio = std::make_unique<sk::RecordingAudio>();
    std::string audioName = audio->name();
    d.setAudio(std::move(audio));
    // This callback and the message box presenter capture this, so shutdown() removes both. The
    // statistics are drawn after the notices and therefore lie on top of them.
    d.setAfterDrawHook([this] {
        auto& dir = sk::Director::get();
        int w = (int)viewSize().width, h = (int)viewSize().height;
        messages_.draw(dir.renderer(), w, h);
        overlay_.draw(dir.renderer(), w, h, dir.renderer().name());
    });
    // The game's message boxes: a notice over the game, and the same log line as without one.
    sk::setMessageBoxPresenter([this](const std::string& title, const std::string& text) {
        sk::log("[messagebox] %s: %s", title.c_str(), text.c_str());
        messages_.show(title, text, clock_);
    });
    // The bridge gets a pointer to a member, which shutdown() clears before the Runner goes away.
    sk::host::setCurrentHost(&host_);

    // The window's real pixel size is used, since it can differ from the size asked for.
    int w = out_.window ? out_.window->pixelWidth() : o_.width;
    int h = out_.window ? out_.window->pixelHeight() : o_.height;
    sk::trace::emit("runner.start", "mode=" + out_.mode + " renderer=" + rendererName + " audio=" + audioName +
                                        " size=" + std::to_string(w) + "x" + std::to_string(h) +
                                        " seed=" + (o_.seed ? std::to_string(*o_.seed) : std::string("none")));
    // Opened after the trace starts, so an unusable archive's line is in the trace too.
    if (!o_.assets.empty()) sk::files::setAssetSource(sk::files::sourceAt(o_.assets));
    // Must follow the --assets line: the log wraps whichever source is current, and setting the
    // source afterwards would replace the log.
    if (assetLog_) {
        assetLog_->wrap(sk::files::assetSource());
        sk::files::setAssetSource(assetLog_);
    }
    // The demo scene bypasses the game's own start, so the frame and design sizes have to be set
    // here.
    if (o_.demo) {
        d.setFrameSize((float)w, (float)h);
        d.setDesignResolutionSize(1024, 768, sk::ResolutionPolicy::ExactFit);
        d.runWithScene(demoScene());
    } else {
        game::libraryLoaded();
        game::rendererInit(w, h);
    }
}

// Takes view coordinates. Mouse and script both come through here with touch id 0, so they act as
// one finger and are traced alike.
void Runner::touch(sk::TouchPhase phase, sk::Vec2 view) {
    sk::host::traceTouch(phase, view);
    sk::Director::get().queueTouch(phase, 0, view);
}

// Repeats are dropped, so two background events in a row, from the window or a script, pause the
// game once and one foreground event resumes it.
void Runner::background(bool on) {
    if (on == inBackground_) return;
    inBackground_ = on;
    sk::host::traceBackground(on);
    if (o_.demo) {
        on ? sk::Director::get().pause() : sk::Director::get().resume();
        return;
    }
    on ? game::enteredBackground() : game::willEnterForeground();
}

// Needs a window; run() calls it only when there is one.
void Runner::handleWindowEvents() {
    using sk::desktop::HostEvent;
    for (const HostEvent& e : out_.window->poll()) {
        switch (e.kind) {
        case HostEvent::TouchBegan: touch(sk::TouchPhase::Began, {e.x, e.y}); break;
        case HostEvent::TouchMoved: touch(sk::TouchPhase::Moved, {e.x, e.y}); break;
        case HostEvent::TouchEnded: touch(sk::TouchPhase::Ended, {e.x, e.y}); break;
        case HostEvent::Back:
            sk::host::traceBackKey();
            sk::Director::get().queueBackKey();
            break;
        case HostEvent::Background: background(true); break;
        case HostEvent::Foreground: background(false); break;
        case HostEvent::Resized: {
            int w = out_.window->pixelWidth(), h = out_.window->pixelHeight();  // never below 1 x 1
            // The game handles a new surface size itself, while the demo only needs the director's
            // frame size changed.
            if (o_.demo) sk::Director::get().setFrameSize((float)w, (float)h);
            else game::surfaceChanged(w, h);
            break;
        }
        case HostEvent::ToggleOverlay: overlay_.toggle(); break;
        case HostEvent::Quit:
            sk::trace::emit("quit", "");
            // The remaining events of this poll are still handled; run() tests the flag right
            // after and leaves without another frame.
            quit_ = true;
            break;
        }
    }
}

// Called after a frame, so queued touches and keys wait for the next one.
void Runner::handleReplay(const ReplayEvent& e) {
    auto& d = sk::Director::get();
    switch (e.kind) {
    // Script points are in design space and touch() wants view coordinates, hence the conversion.
    // It uses the director's state at this moment, so the same point follows an earlier resize.
    case ReplayEvent::Down: touch(sk::TouchPhase::Began, d.convertToUI(e.point)); break;
    case ReplayEvent::Move: touch(sk::TouchPhase::Moved, d.convertToUI(e.point)); break;
    case ReplayEvent::Up: touch(sk::TouchPhase::Ended, d.convertToUI(e.point)); break;
    case ReplayEvent::Back:
        sk::host::traceBackKey();
        d.queueBackKey();
        break;
    case ReplayEvent::Background: background(true); break;
    case ReplayEvent::Foreground: background(false); break;
    // No trace call here, because the callback function writes its own host.callback line.
    case ReplayEvent::Host: deliverHostCallback(e.name, e.arg); break;
    case ReplayEvent::Screenshot:
        // A skipped picture leaves the exit code alone, unlike one that fails.
        if (o_.skipScreenshots) {
            sk::log("[runner] screenshot %s skipped (--skip-screenshots)", e.name.c_str());
            break;
        }
        if (!screenshot(e.name)) exit_ = 1;
        break;
    case ReplayEvent::Resize:
        if (!out_.window) {
            sk::log("[runner] resize %dx%d ignored: the headless framebuffer keeps its size", (int)e.point.x, (int)e.point.y);
            break;
        }
        out_.window->resize((int)e.point.x, (int)e.point.y);  // the window reports the change as a resize event
        break;
    case ReplayEvent::Overlay: overlay_.toggle(); break;
    case ReplayEvent::Close:
        // Through the window's own event queue, as its close button would; headless it is a quit.
        if (out_.window) out_.window->requestClose();
        else {
            sk::trace::emit("quit", "");
            quit_ = true;
        }
        break;
    case ReplayEvent::Quit:
        sk::trace::emit("quit", "");
        quit_ = true;
        break;
    }
}

// Reads what the last frame drew, so it has to run after game::frame() and before the swap. The
// null renderer has no pixels and ends in the first failure.
bool Runner::screenshot(const std::string& path) {
    auto& r = sk::Director::get().renderer();
    auto img = r.readPixels(nullptr);
    if (!img || img->empty()) {
        fail("cannot take the screenshot " + path + ": the " + std::string(r.name()) + " renderer has no pixels to read");
        return false;
    }
    if (!sk::savePng(*img, path)) {
        fail("cannot write the screenshot " + path);
        return false;
    }
    sk::trace::emit("screenshot", "file=" + sk::trace::quote(path));
    sk::log("[runner] saved the screen (%dx%d) at %.3f s to %s", img->width, img->height, clock_, path.c_str());
    return true;
}

// Goes from users to providers: callbacks, scene, textures, renderer, then window or context.
// Freeing GL objects needs the context to be current, so changing the order could leave them to be
// freed without one.
void Runner::shutdown() {
    auto& d = sk::Director::get();
    game::shutDown();  // no picture-decoding thread outlives main()
    d.setAfterDrawHook(nullptr);
    sk::setMessageBoxPresenter(nullptr);
    // The scene goes before the texture cache is emptied, so its nodes no longer hold on to
    // textures.
    d.reset();
    d.textureCache().removeAll();
    overlay_ = StatsOverlay();  // their pictures go while the renderer can still free them
    messages_ = MessageOverlay();
    d.setRenderer(nullptr);  // the GLES2 renderer goes while its context is still current
    d.setAudio(nullptr);
    sk::host::setCurrentHost(nullptr);
    out_.window.reset();
    out_.gl.reset();
    closeWindowSystem();
}

int Runner::run() {
    // Must be read before start(), which moves the renderer away and leaves the pointer empty in
    // every case.
    bool nullOut = !out_.renderer;
    // Fixed steps headless and under a script, so a replay repeats exactly; --paced steps the
    // wall clock as a window without a script does.
    const bool fixedStep = (!out_.window || replay_.has_value()) && !o_.paced;
    const bool paced = out_.window || o_.paced;
    // Before the launch: the splash's change to the title is the first that may wait.
    sk::Director::get().setFramesPacedByDisplay(!fixedStep || hooks_.framesPacedByDisplay);
    start();
    // Comes after start(), since the game has to be running before a level can replace its scene.
    // Zero means no level was asked for.
    if (o_.level) {
        if (!startLevel(o_.level)) sk::log("[runner] --level %d: this build has no level screen to start it from", o_.level);
    }
    autoShot_ = o_.screenshot;
    // Without a window or a script nothing else would end the loop, so such a run takes one
    // picture at the --at time and quits.
    if (autoShot_.empty() && !out_.window && !replay_) {
        if (nullOut) {
            fail("no display and no OpenGL ES 2: nothing can be shown (try --replay with --null-renderer for logic only)");
            shutdown();
            return 1;
        }
        autoShot_ = "screenshot.png";
        sk::log("[runner] no window: the screen at %.1f s goes to %s", o_.at, autoShot_.c_str());
    }
    auto& d = sk::Director::get();
    auto last = Clock::now();
    while (!quit_) {
        auto frameStart = Clock::now();
        if (out_.window) handleWindowEvents();
        if (quit_) break;
        double interval = d.getAnimationInterval();
        double step = interval;
        // The cap keeps a stall from becoming one huge step: after a 2 s pause the clock moves by
        // 0.25 s. The first step is close to zero because last was set just before the loop.
        if (!fixedStep) step = std::clamp(std::chrono::duration<double>(frameStart - last).count(), 0.0, 0.25);
        auto previousStart = last;
        last = frameStart;

        // Lines traced during the frame carry the time at its start. The clock is set again after
        // the step, so replay events and screenshots carry the time at its end.
        if (trace_) trace_->setClock(clock_);
        if (assetLog_) assetLog_->setClock(clock_);
        messages_.update(clock_);
        host_.pump();
        const auto workStart = Clock::now();
        // Both timers span the same calls: cpu leaves out time this thread spends waiting, work
        // includes it.
        const double cpuStart = threadCpuSeconds();
        game::frame((float)step);
        if (out_.gl) out_.gl->endFrame();  // headless GL: the frame ends when it is rasterised
        const double cpu = threadCpuSeconds() - cpuStart;
        const auto workEnd = Clock::now();
        const double frameClock = clock_;
        clock_ += step;
        if (trace_) trace_->setClock(clock_);
        const sk::Scene* scene = d.getRunningScene();
        const int nodes = scene ? scene->countNodes() : 0;
        const double work = std::chrono::duration<double>(workEnd - workStart).count();
        const size_t textureBytes = sk::Texture::liveBytes();
        // The first value is the distance between the starts of two frames, sleep included, unlike
        // work, which covers only the frame itself.
        overlay_.frame(std::chrono::duration<double>(frameStart - previousStart).count(), work, d.renderer().drawCalls(),
                       nodes, textureBytes, std::chrono::duration<double>(workEnd.time_since_epoch()).count());
        if (frameTimes_)
            frameTimes_->write({frameClock, d.getTotalFrames(), cpu * 1000, work * 1000, d.renderer().drawCalls(), nodes,
                                scene ? scene->screenName() : std::string(), textureBytes});
        if (hooks_.afterFrame) hooks_.afterFrame(frameClock);

        // An event falls on the first boundary at or after its time. With steps of 1/60 s, one at
        // 0.02 s waits for the second boundary, at about 0.033 s, and the third frame sees it.
        if (replay_)
            for (const ReplayEvent& e : replay_->due(clock_)) {
                handleReplay(e);
                // Later events due at the same boundary are dropped once the script has quit.
                if (quit_) break;
            }
        // Adding up steps gathers rounding error: sixty steps of 1/60 may end a hair below 1.0,
        // and without the tolerance a picture at 1.0 s would come one frame late.
        if (!autoShot_.empty() && !shotDone_ && clock_ >= o_.at - 1e-6) {
            shotDone_ = true;
            if (!screenshot(autoShot_)) exit_ = 1;
            quit_ = true;
        }
        // Headless, the end of the script ends the run unless the automatic picture is still to
        // come. With a window the game stays open for the user.
        if (!out_.window && replay_ && replay_->done() && (autoShot_.empty() || shotDone_)) quit_ = true;

        // After the screenshots, because the back buffer's contents are undefined once it has been
        // swapped.
        if (out_.window) out_.window->swap();
        if (paced) {
            // Measured from the frame's start, so the work counts towards the interval. A late
            // frame is followed at once by the next, and lost time is not caught up.
            auto next = frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
            if (next > Clock::now()) std::this_thread::sleep_until(next);
        }
    }
    sk::log("[runner] stopped after %.3f s (%llu frames)", clock_, d.getTotalFrames());
    // The trace ends here: tearing the scene down stops its sounds and resets volumes, which
    // is the runner closing, not the game doing anything after `quit`.
    trace_.reset();
    shutdown();
    return exit_;
}

// An --assets path is a folder or a file minizip can open; anything else (nothing there, a
// FIFO, a file that cannot be read) is refused before the start. A damaged zip is used.
bool assetsUsable(const std::string& path, std::string& error) {
    // With an error code, a path that cannot be examined counts as no folder instead of throwing,
    // and the checks below then name the problem. An empty path means the option was not given.
    std::error_code ec;
    if (path.empty() || std::filesystem::is_directory(path, ec)) return true;
    const std::string problem = sk::files::nothingAt(path) ? "there is no such folder or file" : sk::files::fileProblem(path);
    if (problem.empty()) return true;
    error = "--assets " + path + ": " + problem;
    return false;
}

}  // namespace

// Input is checked first, then the output files are opened, and the window comes last, so a
// mistyped path fails before anything appears on screen.
int run(const Options& o, const RunHooks& hooks) {
    std::string error;
    if (!assetsUsable(o.assets, error)) {
        fail(error);
        return 2;
    }
    std::optional<ReplayPlayer> replay;
    if (!o.replay.empty()) {
        ReplayScript script;
        if (!loadReplay(o.replay, script, error)) {
            fail(error);
            return 2;
        }
        replay.emplace(std::move(script));
    }
    // A replay without --data starts from an empty writable folder of its own every time, so
    // the same replay and seed write the same trace whatever ran before.
    std::unique_ptr<ScratchFolder> scratch;
    if (!o.data.empty()) {
        sk::files::setWritableDir(o.data);
    } else if (!o.replay.empty()) {
        scratch = ScratchFolder::create(error);
        if (!scratch) {
            fail(error);
            return 1;
        }
        sk::files::setWritableDir(scratch->path());
    }
    // Seeded before the game starts, so that random numbers drawn during the launch repeat too.
    if (o.seed) sk::seedRandom(*o.seed);
    // This contradiction shows in the options alone and counts as bad input, 2. The similar test
    // after openOutput() catches a machine without OpenGL, which is a failure, 1.
    if (o.nullRenderer && wantsPictures(o, replay)) {
        fail("--null-renderer draws nothing, so it cannot take screenshots");
        return 2;
    }
    std::unique_ptr<TraceFile> trace;
    if (!o.trace.empty()) {
        trace = TraceFile::open(o.trace, error);
        if (!trace) {
            fail(error);
            return 1;
        }
    }
    std::unique_ptr<FrameTimesFile> frameTimes;
    if (!o.frameTimes.empty()) {
        frameTimes = FrameTimesFile::open(o.frameTimes, error);
        if (!frameTimes) {
            fail(error);
            return 1;
        }
    }
    // Shared because the log is also installed as the asset source, next to the Runner's own
    // reference.
    std::shared_ptr<AssetLog> assetLog;
    if (!o.assetLog.empty()) {
        assetLog = AssetLog::open(o.assetLog, error);
        if (!assetLog) {
            fail(error);
            return 1;
        }
    }
    Output out = openOutput(o);
    // Has to come before the Runner is built, as that moves both the output and the script away.
    if (!out.renderer && wantsPictures(o, replay)) {
        fail("screenshots need OpenGL ES 2, and neither a window nor EGL surfaceless could provide it");
        return 1;
    }
    Runner r(o, hooks, std::move(out), std::move(replay), std::move(trace), std::move(frameTimes));
    r.setAssetLog(std::move(assetLog));
    return r.run();
}

}  // namespace runner
