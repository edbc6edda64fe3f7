/*
 * Steps the process-wide Director through fixed 1/60 s frames and records what it traces, logs and
 * plays. The constructor resets the director, then installs the audio recorder, renderer, asset
 * settings and sinks; the destructor takes them out again. Input methods queue an event and run a
 * frame, so its effects are there to query when they return. All of this is global state, so a
 * second live harness would take over the sinks and the recorder of the first.
 */
#include "engine/platform/headless/harness.h"
#include "engine/core/files.h"
#include "engine/core/zip_asset_source.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/trace.h"
#include "engine/platform/host/host_bridge.h"
#include "engine/services/http_client.h"
#include "engine/render/null/null_renderer.h"
#include "engine/runtime/director.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace sk {

namespace {
// Borrowed: the director owns the recorder, so this is valid only between the harness's
// constructor and destructor.
RecordingAudio* g_audio = nullptr;
int g_harnessCount = 0;
}

Harness::Harness(HarnessOptions o) {
    auto& d = Director::get();
    d.reset();
    if (!o.assetRoot.empty()) files::setAssetSource(files::sourceAt(o.assetRoot));
    files::setStrict(true);
    files::clearMissingAssets();
    // mkdtemp rewrites the X's in place, so the template has to be a writable array. On failure
    // writable_ stays empty and the destructor deletes nothing.
    char tmpl[] = "/tmp/sk-harness-XXXXXX";
    if (char* dir = mkdtemp(tmpl)) writable_ = dir;
    files::setWritableDir(writable_);
    seedRandom(o.seed);
    auto audio = std::make_unique<RecordingAudio>();
    // Taken before the move below, which leaves audio null.
    g_audio = audio.get();
    d.setAudio(std::move(audio));
    d.setRenderer(o.renderer ? std::move(o.renderer) : std::make_unique<NullRenderer>());
    d.setFrameSize(o.frameWidth, o.frameHeight);
    d.setDesignResolutionSize(1024, 768, ResolutionPolicy::ExactFit);
    d.setDrawingEnabled(o.drawing);
    frame_ = o.frame;
    // The thread that builds the harness becomes the engine thread, so callbacks it delivers run
    // at once instead of waiting for a pump.
    host::bindEngineThread();
    // Both sinks capture this, so the destructor has to remove them before the vectors they write
    // to are gone.
    trace::setSink([this](const char* kind, const std::string& fields) {
        trace_.push_back({Director::get().getTotalTime(), kind, fields});
    });
    setLogToStderr(std::getenv("SK_TEST_LOG") != nullptr);
    setLogSink([this](const std::string& line) {
        log_.push_back(line);
        // Log lines also go into the trace, which keeps their order relative to trace events.
        trace_.push_back({Director::get().getTotalTime(), "log", line});
    });
    ++g_harnessCount;
}

Harness::~Harness() {
    auto& d = Director::get();
    // Runs while the sinks and the recorder are still installed, so anything the teardown logs,
    // traces or plays still has somewhere to go.
    d.reset();
    trace::setSink(nullptr);
    setLogSink(nullptr);
    setLogToStderr(true);
    d.setAudio(nullptr);
    d.setRenderer(nullptr);
    g_audio = nullptr;
    files::setStrict(false);
    if (!writable_.empty()) {
        // The error_code overload reports a failed removal without throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(writable_, ec);
    }
    --g_harnessCount;
}

// A caller-supplied frame function replaces the whole step, including the callback pump and the
// HTTP replies.
void Harness::frames(int n) {
    for (int i = 0; i < n; ++i) {
        if (frame_) {
            frame_(kFrame);
        } else {
            // Callbacks and replies go before the main loop, so the same frame already sees what
            // they changed.
            host::pumpCallbacks();
            HttpClient::get().dispatchReplies();
            Director::get().mainLoop(kFrame);
        }
    }
}

void Harness::advance(float seconds) {
    // Rounds to the nearest frame: 0.5 s gives 30, 0.02 s (1.2 frames) gives 1, and 0.004 s rounds
    // to 0 and is raised to 1.
    int n = (int)std::lround(seconds / kFrame);
    frames(n < 1 ? 1 : n);
}

double Harness::now() const { return Director::get().getTotalTime(); }

Vec2 Harness::toView(Vec2 design) const { return Director::get().convertToUI(design); }

void Harness::press(Vec2 p) {
    Director::get().queueTouch(TouchPhase::Began, touchId_, toView(p));
    frames(1);
}

void Harness::moveTo(Vec2 p) {
    Director::get().queueTouch(TouchPhase::Moved, touchId_, toView(p));
    frames(1);
}

void Harness::release(Vec2 p) {
    Director::get().queueTouch(TouchPhase::Ended, touchId_, toView(p));
    frames(1);
    // Press, moves and release share one id; the next gesture gets a new one.
    ++touchId_;
}

void Harness::tap(Vec2 p) {
    press(p);
    release(p);
}

void Harness::drag(const std::vector<Vec2>& path, float seconds) {
    if (path.empty()) return;
    press(path.front());
    // A drag of 0.5 s makes 30 moves, plus one frame each for the press and the release, 32 in
    // all.
    int steps = std::max(1, (int)std::lround(seconds / kFrame));
    // Walk the polyline at an even pace, one move per frame.
    std::vector<float> lengths{0};
    // Running distance from the start: (0,0), (30,0), (30,10) gives {0, 30, 40}. In 4 steps the
    // moves aim at 10, 20, 30 and 40, so the third lands on the corner.
    for (size_t i = 1; i < path.size(); ++i) lengths.push_back(lengths.back() + path[i].distance(path[i - 1]));
    float total = lengths.back();
    for (int s = 1; s <= steps; ++s) {
        float want = total * (float)s / (float)steps;
        size_t seg = 1;
        while (seg < path.size() - 1 && lengths[seg] < want) ++seg;
        // A path of one point has no segment to interpolate, so the touch stays there for the
        // whole time.
        Vec2 p = path.back();
        if (path.size() > 1) {
            float segLen = lengths[seg] - lengths[seg - 1];
            // A repeated point makes a segment of length 0; taking its end avoids dividing by
            // zero.
            float f = segLen > 0 ? (want - lengths[seg - 1]) / segLen : 1;
            p = Vec2::lerp(path[seg - 1], path[seg], std::clamp(f, 0.0f, 1.0f));
        }
        moveTo(p);
    }
    release(path.back());
}

void Harness::back() {
    Director::get().queueBackKey();
    frames(1);
}

void Harness::setLifecycleHooks(std::function<void()> bg, std::function<void()> fg) {
    toBackground_ = std::move(bg);
    toForeground_ = std::move(fg);
}

// A hook takes over the whole transition, so it has to pause the director itself if that is
// wanted.
void Harness::background() {
    if (toBackground_) toBackground_();
    else Director::get().pause();
    frames(1);
}

void Harness::foreground() {
    if (toForeground_) toForeground_();
    else Director::get().resume();
    frames(1);
}

RecordingAudio& Harness::audio() { return *g_audio; }

std::vector<TraceLine> Harness::trace(const std::string& kind) const {
    std::vector<TraceLine> out;
    for (auto& t : trace_)
        if (t.kind == kind) out.push_back(t);
    return out;
}

bool Harness::logged(const std::string& line) const {
    for (auto& l : log_)
        if (l == line) return true;
    return false;
}

std::vector<std::string> Harness::effectsPlayed() const {
    std::vector<std::string> out;
    for (auto& e : g_audio->events())
        if (e.kind == AudioEvent::Play) out.push_back(e.file);
    return out;
}

std::vector<AudioEvent> Harness::audioEvents(AudioEvent::Kind kind, const std::string& file) const {
    std::vector<AudioEvent> out;
    for (const auto& e : g_audio->events())
        if (e.kind == kind && (file.empty() || e.file == file)) out.push_back(e);
    return out;
}

int Harness::plays(const std::string& file) const { return (int)audioEvents(AudioEvent::Play, file).size(); }

// n counts from 0, so n = 1 asks for the second start.
double Harness::startedAt(const std::string& file, size_t n) const {
    auto started = audioEvents(AudioEvent::Play, file);
    return started.size() <= n ? -1 : started[n].time;
}

// Matches the stop by id, not by file, and ignores stops of that id earlier than the start. A
// start at 2.0 and a stop at 2.5 give 0.5; nullopt means either no such start or no stop by id.
std::optional<double> Harness::cutAfter(const std::string& file, size_t n) const {
    auto started = audioEvents(AudioEvent::Play, file);
    if (started.size() <= n) return std::nullopt;
    for (const auto& e : g_audio->events())
        if (e.kind == AudioEvent::Stop && e.id == started[n].id && e.time >= started[n].time) return e.time - started[n].time;
    return std::nullopt;
}

std::vector<std::string> Harness::scenes() const {
    std::vector<std::string> out;
    for (auto& t : trace_)
        if (t.kind == "scene") out.push_back(t.fields);
    return out;
}

std::vector<std::string> Harness::missingAssets() const { return files::missingAssets(); }

}  // namespace sk
