#include "hosts/web/web_host.h"
#include "hosts/desktop/overlay.h"
#include "hosts/desktop/replay.h"
#include "hosts/desktop/replay_host_callback.h"
#include "hosts/desktop/trace_file.h"

#include "engine/audio/recording/recording_audio.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/trace.h"
#include "engine/platform/desktop/desktop_host.h"
#include "engine/platform/host/host_bridge.h"
#include "engine/platform/host/host_trace.h"
#include "engine/platform/web/web_audio.h"
#include "engine/render/gles2/gles2_renderer.h"
#include "engine/render/image.h"
#include "engine/runtime/director.h"
#include "engine/services/message_box.h"
#include "game/app/game_entry.h"
#include "game/app/level_registry.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace web {

namespace {

const char* kCanvas = "#canvas";

// Where a client (CSS pixel) point is in the canvas's drawing-buffer pixels, origin top left.
EM_JS(void, sk_web_to_view, (double clientX, double clientY, float* out), {
    var c = Module.canvas, r = c.getBoundingClientRect();
    HEAPF32[out >> 2] = (clientX - r.left) * (r.width ? c.width / r.width : 1);
    HEAPF32[(out >> 2) + 1] = (clientY - r.top) * (r.height ? c.height / r.height : 1);
});

// A log line to the console at its level: warnings and errors stand out in the developer tools.
EM_JS(void, sk_web_console, (int level, const char* line), {
    var text = UTF8ToString(line);
    if (level >= 6) console.error(text);
    else if (level == 5) console.warn(text);
    else console.log(text);
});
EM_JS(void, sk_web_done, (int code), {
    Module.skDone = true;
    Module.skExitCode = code;
    if (Module.onGameStopped) Module.onGameStopped(code);
});
EM_JS(void, sk_web_first_frame, (), {
    if (Module.onFirstFrame) Module.onFirstFrame();
});
// The scene now showing and the game clock it came up at stay on the page, so a script that
// plays (the browser tests) waits on the game's own time, which falls behind the page's when
// frames come slowly; Module._sk_web_clock() is that clock now.
EM_JS(void, sk_web_scene, (const char* name, double clock), {
    Module.skScene = UTF8ToString(name);
    Module.skSceneClock = clock;
    if (Module.onScene) Module.onScene(Module.skScene);
});

// A hidden page makes no sound at all: the game pauses its sounds, and the AudioContext itself
// stops (its clock too) until the page is shown again.
EM_JS(void, sk_web_audio_context_running, (int running), {
    var ctx = Module.skAudioContext;
    if (!ctx || ctx.state === "closed") return;
    (running ? ctx.resume() : ctx.suspend()).catch(function(e) { console.warn("[audio] " + e); });
});

class Host {
public:
    explicit Host(Options o) : o_(std::move(o)) {}
    bool start();
    double clock() const { return clock_; }

private:
    static EM_BOOL onFrame(double now, void* self) { return static_cast<Host*>(self)->frame(now) ? EM_TRUE : EM_FALSE; }
    bool frame(double nowMs);
    void step(double seconds);
    bool openContext();
    void fitCanvas();
    void refit();
    void touch(sk::TouchPhase phase, sk::Vec2 view);
    void pointer(sk::TouchPhase phase, double clientX, double clientY);
    void background(bool on);
    void handleReplay(const runner::ReplayEvent& e);
    bool screenshot(const std::string& path);
    void stop(int code);
    void installCallbacks();
    void installCanvasCallbacks();
    void restoreContext();

    Options o_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    int width_ = 0, height_ = 0;
    double pixelRatio_ = 0;
    sk::desktop::DesktopHost host_;
    runner::MessageOverlay messages_;
    std::optional<runner::ReplayPlayer> replay_;
    std::unique_ptr<runner::TraceFile> trace_;
    // clock_ is game time in seconds; lastMs_ is the page's time at the last animation frame in
    // milliseconds, -1 before the first.
    double clock_ = 0, lastMs_ = -1;
    bool contextLost_ = false, inBackground_ = false, touchDown_ = false, stopped_ = false, drewFirst_ = false;
    // Becomes 1 when a screenshot fails and stays so until the page gets it at the end of the
    // script.
    int exit_ = 0;
};

void Host::fitCanvas() {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    double ratio = pixelRatio_ = emscripten_get_device_pixel_ratio();
    // Never below 1 x 1, as a desktop window dragged down to nothing.
    int w = std::max(1, (int)std::lround(cssW * ratio)), h = std::max(1, (int)std::lround(cssH * ratio));
    if (w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    emscripten_set_canvas_element_size(kCanvas, w, h);
}

bool Host::openContext() {
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.majorVersion = 1;
    a.minorVersion = 0;
    a.alpha = EM_FALSE;
    a.depth = EM_FALSE;
    a.stencil = EM_FALSE;
    a.antialias = EM_FALSE;
    a.premultipliedAlpha = EM_TRUE;
    a.enableExtensionsByDefault = EM_TRUE;
    context_ = emscripten_webgl_create_context(kCanvas, &a);
    if (context_ <= 0) {
        sk::log("[web] no WebGL 1 context on the page (error %d)", (int)context_);
        context_ = 0;
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    return true;
}

void Host::touch(sk::TouchPhase phase, sk::Vec2 view) {
    if (phase == sk::TouchPhase::Began) {
        if (touchDown_) return;  // one finger
        touchDown_ = true;
    } else {
        if (!touchDown_) return;
        if (phase != sk::TouchPhase::Moved) touchDown_ = false;
    }
    sk::host::traceTouch(phase, view);
    sk::Director::get().queueTouch(phase, 0, view);
}

// v takes two floats that the script writes straight into the program's memory. With a 1200-pixel
// buffer shown 800 CSS pixels wide, a point 100 to the right of the canvas's left edge becomes x =
// 150.
void Host::pointer(sk::TouchPhase phase, double clientX, double clientY) {
    float v[2];
    sk_web_to_view(clientX, clientY, v);
    touch(phase, {v[0], v[1]});
}

void Host::background(bool on) {
    if (on == inBackground_) return;
    if (on && touchDown_) {
        // The finger is gone with the page: end its touch first, as the desktop runner does.
        touch(sk::TouchPhase::Cancelled, {0, 0});
    }
    inBackground_ = on;
    sk::host::traceBackground(on);
    if (on) {
        game::enteredBackground();
        sk_web_audio_context_running(0);
    } else {
        sk_web_audio_context_running(1);
        game::willEnterForeground();
    }
}

void Host::refit() {
    fitCanvas();
    game::surfaceChanged(width_, height_);
}

// The canvas's own handlers: a press on it, touches, and its WebGL context's loss and return.
// Destroying a WebGL context drops every handler on its canvas, so a restore sets them again.
void Host::installCanvasCallbacks() {
    auto* self = this;
    emscripten_set_mousedown_callback(kCanvas, self, EM_TRUE, [](int, const EmscriptenMouseEvent* e, void* u) -> EM_BOOL {
        if (e->button != 0) return EM_FALSE;
        static_cast<Host*>(u)->pointer(sk::TouchPhase::Began, e->clientX, e->clientY);
        return EM_TRUE;
    });
    // Touch: the first finger down is the game's one finger; the others are ignored.
    auto onTouch = [](int type, const EmscriptenTouchEvent* e, void* u) -> EM_BOOL {
        auto* h = static_cast<Host*>(u);
        static long finger = -1;
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged) continue;
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART && finger < 0 && !h->touchDown_) {
                finger = t.identifier;
                h->pointer(sk::TouchPhase::Began, t.clientX, t.clientY);
            } else if (t.identifier == finger) {
                if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                    h->pointer(sk::TouchPhase::Moved, t.clientX, t.clientY);
                } else {
                    h->pointer(type == EMSCRIPTEN_EVENT_TOUCHEND ? sk::TouchPhase::Ended : sk::TouchPhase::Cancelled,
                               t.clientX, t.clientY);
                    finger = -1;
                }
            }
        }
        return EM_TRUE;  // no emulated mouse events after a touch
    };
    emscripten_set_touchstart_callback(kCanvas, self, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, self, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, self, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, self, EM_TRUE, onTouch);

    emscripten_set_webglcontextlost_callback(kCanvas, self, EM_TRUE, [](int, const void*, void* u) -> EM_BOOL {
        sk::log("[web] the WebGL context was lost; frames wait for it to come back");
        static_cast<Host*>(u)->contextLost_ = true;
        return EM_TRUE;  // lets the browser restore it
    });
    emscripten_set_webglcontextrestored_callback(kCanvas, self, EM_TRUE, [](int, const void*, void* u) -> EM_BOOL {
        static_cast<Host*>(u)->restoreContext();
        return EM_TRUE;
    });
}

// The window's handlers, set once: moves and releases, keys, visibility and resizes.
void Host::installCallbacks() {
    auto* self = this;
    installCanvasCallbacks();
    // Moves and the release count wherever the mouse is, so a drag may leave the canvas.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE,
                                      [](int, const EmscriptenMouseEvent* e, void* u) -> EM_BOOL {
        auto* h = static_cast<Host*>(u);
        if (h->touchDown_) h->pointer(sk::TouchPhase::Moved, e->clientX, e->clientY);
        return EM_FALSE;
    });
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE,
                                    [](int, const EmscriptenMouseEvent* e, void* u) -> EM_BOOL {
        if (e->button != 0) return EM_FALSE;
        static_cast<Host*>(u)->pointer(sk::TouchPhase::Ended, e->clientX, e->clientY);
        return EM_FALSE;
    });
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE,
                                    [](int, const EmscriptenKeyboardEvent* e, void*) -> EM_BOOL {
        std::string key = e->key;
        if (key != "Escape" && key != "Backspace") return EM_FALSE;
        if (!e->repeat) {
            sk::host::traceBackKey();
            sk::Director::get().queueBackKey();
        }
        return EM_TRUE;  // Backspace must not leave the page
    });
    emscripten_set_visibilitychange_callback(self, EM_TRUE, [](int, const EmscriptenVisibilityChangeEvent* e, void* u) -> EM_BOOL {
        static_cast<Host*>(u)->background(e->hidden);
        return EM_FALSE;
    });
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, [](int, const EmscriptenUiEvent*, void* u) -> EM_BOOL {
        static_cast<Host*>(u)->refit();
        return EM_FALSE;
    });
}

void Host::restoreContext() {
    // Every GL object of the old context is gone: a new context, then the same renderer
    // re-initialisation a phone's host calls after its GL surface is made again.
    emscripten_webgl_destroy_context(context_);
    installCanvasCallbacks();
    if (!openContext()) return;
    contextLost_ = false;
    sk::log("[web] the WebGL context is back");
    game::rendererInit(width_, height_);
}

bool Host::start() {
    fitCanvas();
    if (!openContext()) return false;
    auto renderer = sk::Gles2Renderer::create();
    if (!renderer) {
        sk::log("[web] the GLES2 renderer cannot start on WebGL");
        return false;
    }
    if (o_.seed >= 0) sk::seedRandom((uint64_t)o_.seed);
    if (!o_.replay.empty()) {
        runner::ReplayScript script;
        std::string error;
        if (!runner::loadReplay(o_.replay, script, error)) {
            sk::log("[web] %s", error.c_str());
            return false;
        }
        replay_.emplace(std::move(script));
    }
    if (!o_.trace.empty()) {
        std::string error;
        trace_ = runner::TraceFile::open(o_.trace, error);
        if (!trace_) sk::log("[web] %s", error.c_str());
    }
    // The page hears of every scene change (the benchmarks time the title's first frame by it).
    runner::TraceFile* traceFile = trace_.get();
    sk::trace::setSink([this, traceFile](const char* kind, const std::string& fields) {
        if (traceFile) traceFile->write(kind, fields);
        if (std::strcmp(kind, "scene") == 0) sk_web_scene(fields.c_str(), clock_);
    });
    // Log lines go to the console at their level (the trace file takes them as text itself).
    sk::setLogToStderr(false);
    sk::setLogRecordSink([](const sk::LogRecord& r) { sk_web_console((int)r.level, r.line.c_str()); });

    auto& d = sk::Director::get();
    std::string rendererName = renderer->name();
    d.setRenderer(std::move(renderer));
    // Animation frames pace the page; a replay steps a virtual clock and must repeat exactly.
    d.setFramesPacedByDisplay(!replay_);
    std::unique_ptr<sk::AudioEngine> audio;
    // A replay's sounds are recorded, as headless on the desktop: they follow the game clock.
    if (!o_.mute && !replay_) audio = sk::WebAudio::create();
    if (!audio) audio = std::make_unique<sk::RecordingAudio>();
    std::string audioName = audio->name();
    d.setAudio(std::move(audio));
    d.setAfterDrawHook([this] { messages_.draw(sk::Director::get().renderer(), width_, height_); });
    sk::setMessageBoxPresenter([this](const std::string& title, const std::string& text) {
        sk::log("[messagebox] %s: %s", title.c_str(), text.c_str());
        messages_.show(title, text, clock_);
    });
    sk::host::setCurrentHost(&host_);
    installCallbacks();

    sk::trace::emit("runner.start", "mode=web renderer=" + rendererName + " audio=" + audioName + " size=" +
                                        std::to_string(width_) + "x" + std::to_string(height_) + " seed=" +
                                        (o_.seed >= 0 ? std::to_string(o_.seed) : std::string("none")));
    game::libraryLoaded();
    game::rendererInit(width_, height_);
    if (o_.level && !game::startLevel(o_.level)) sk::log("[web] level %d cannot be started", o_.level);
    emscripten_request_animation_frame_loop(&Host::onFrame, this);
    return true;
}

// The trace clock is set twice: what the frame emits is stamped with the frame's start, and replay
// events with the time after it. With an interval of 1/60 s, the first step's own events carry
// 0.000 and the replay events handled at its end 0.017. Touches queued by those events wait for
// the next frame.
void Host::step(double seconds) {
    if (trace_) trace_->setClock(clock_);
    messages_.update(clock_);
    host_.pump();
    game::frame((float)seconds);
    clock_ += seconds;
    if (trace_) trace_->setClock(clock_);
    if (replay_)
        for (const runner::ReplayEvent& e : replay_->due(clock_)) {
            handleReplay(e);
            // stop has already closed the trace and told the page, so the remaining events due at
            // this time are dropped.
            if (stopped_) return;
        }
}

bool Host::frame(double nowMs) {
    if (stopped_) return false;
    if (contextLost_) {
        lastMs_ = nowMs;
        return true;
    }
    // A new device pixel ratio with the window's size kept (a zoom, a move to another screen)
    // sends no resize, and its media query's change is not always delivered either: each frame
    // looks at the ratio.
    if (emscripten_get_device_pixel_ratio() != pixelRatio_) refit();
    double interval = sk::Director::get().getAnimationInterval();
    if (replay_) {
        // Fixed steps, so the replay repeats exactly; a finished script without quit stops here.
        for (int i = 0; i < std::max(1, o_.stepsPerFrame) && !stopped_; ++i) step(interval);
        if (!stopped_ && replay_->done()) stop(exit_);
    } else {
        double dt = lastMs_ < 0 ? interval : std::clamp((nowMs - lastMs_) / 1000.0, 0.0, 0.25);
        step(dt);
    }
    lastMs_ = nowMs;
    if (!drewFirst_) {
        drewFirst_ = true;
        sk_web_first_frame();
    }
    return !stopped_;
}

void Host::handleReplay(const runner::ReplayEvent& e) {
    auto& d = sk::Director::get();
    using E = runner::ReplayEvent;
    switch (e.kind) {
    case E::Down: touch(sk::TouchPhase::Began, d.convertToUI(e.point)); break;
    case E::Move: touch(sk::TouchPhase::Moved, d.convertToUI(e.point)); break;
    case E::Up: touch(sk::TouchPhase::Ended, d.convertToUI(e.point)); break;
    case E::Back:
        sk::host::traceBackKey();
        d.queueBackKey();
        break;
    case E::Background: background(true); break;
    case E::Foreground: background(false); break;
    case E::Host: runner::deliverHostCallback(e.name, e.arg); break;
    case E::Screenshot:
        if (!screenshot(e.name)) exit_ = 1;
        break;
    case E::Resize: sk::log("[web] resize %dx%d ignored: the page sets the canvas's size", (int)e.point.x, (int)e.point.y); break;
    case E::Overlay: break;
    case E::Close:
    case E::Quit:
        sk::trace::emit("quit", "");
        stop(exit_);
        break;
    }
}

// Must run in the same animation-frame callback as the draw, as it does from step: the context
// keeps the default of not preserving its drawing buffer, so the pixels may be gone once the
// browser has shown the frame.
bool Host::screenshot(const std::string& path) {
    auto img = sk::Director::get().renderer().readPixels(nullptr);
    if (!img || img->empty() || !sk::savePng(*img, path)) {
        sk::log("[web] cannot save the screenshot %s", path.c_str());
        return false;
    }
    sk::trace::emit("screenshot", "file=" + sk::trace::quote(path));
    return true;
}

// The log line comes first so that it still reaches the trace file. trace_.reset() then removes
// the file's sinks and closes it; the setSink(nullptr) after it serves runs without a trace file,
// where the scene sink would otherwise stay.
void Host::stop(int code) {
    if (stopped_) return;
    stopped_ = true;
    sk::log("[web] stopped after %.3f s (%llu frames)", clock_, sk::Director::get().getTotalFrames());
    trace_.reset();  // every line is on file before the page is told
    sk::trace::setSink(nullptr);
    sk_web_done(code);
}

Host* g_host = nullptr;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE double sk_web_clock() { return g_host ? g_host->clock() : 0; }

bool start(const Options& options) {
    // A second call returns false whether or not the first one succeeded, as g_host is set before
    // Host::start runs.
    if (g_host) return false;
    g_host = new Host(options);  // lives as long as the page
    return g_host->start();
}

}  // namespace web
