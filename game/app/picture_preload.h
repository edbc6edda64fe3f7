// Decodes pictures ahead of need on worker threads, so the screen that follows can be built
// without waiting for its PNGs: the launch starts decoding the title screen's pictures while the
// splash goes up, and the splash hands them to the texture cache just before it builds the title
// (on a device the splash's half second is far longer than the decoding). Workers only read
// assets (quietly, through the asset source) and decode; everything that touches the engine (texture cache, logging, missing-asset
// reports) happens on the engine thread in adopt(). A file the workers cannot read, or that does
// not start like a PNG, is skipped and left to the cache's usual path, which reports it.
//
// Where the platform has no threads (a browser page without cross-origin isolation), the same
// preload decodes a few pictures per frame on the engine thread instead: game::frame calls step()
// before each frame, which decodes pictures until kStepBudgetMs have gone (at least one),
// running() stays true until every picture is decoded or adopted, and adopt() decodes what is left.
#pragma once
#include "engine/render/image.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace game {

class PicturePreload {
public:
    PicturePreload() = default;
    PicturePreload(const PicturePreload&) = delete;
    PicturePreload& operator=(const PicturePreload&) = delete;
    ~PicturePreload() { cancel(); }

    /// The preload the launch starts and the splash adopts.
    static PicturePreload& shared();

    /// Starts decoding these asset names (an earlier batch is cancelled first).
    void start(std::vector<std::string> pictures);
    /// Waits for the workers, then puts each decoded picture into the texture cache under its
    /// name, keeping names the cache already has. Returns how many were added.
    size_t adopt();
    /// Stops the workers between pictures and drops what they made.
    void cancel();
    /// True while pictures of the batch are still being decoded (by workers, or frame by frame).
    bool running() const { return active_.load() > 0 || stepping_; }
    /// Pictures of the batch not yet handed to the texture cache.
    size_t pending() const { return names_.size(); }
    /// Without worker threads: decodes the next few pictures (engine thread, once per frame).
    /// With them it does nothing.
    void step();
    /// Time step() may take of a frame: a picture that starts within it is finished.
    static constexpr double kStepBudgetMs = 6;

private:
    void work();
    void decode(size_t i);
    void join();

    std::vector<std::string> names_;
    std::vector<std::optional<sk::Image>> images_;  // slot i for names_[i]; each written by one worker
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::atomic<unsigned> active_{0};  // workers not yet finished
    std::vector<std::thread> workers_;
    bool stepping_ = false;  // decoding frame by frame on the engine thread
};

}  // namespace game
