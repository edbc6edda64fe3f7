// Decodes pictures ahead of need, so a screen (or a layer) that is known to be coming can be
// built without waiting for its PNGs: the launch starts the title's pictures while the splash
// is up, a tap that starts a scene-change fade starts the next screen's, a level's end-screen
// timer starts the end screen's. The texture cache takes a picture from here when the game
// first asks for it (TextureCache::setPreloaded), so the cache clearing the screens do before
// they build changes nothing; a picture still being decoded is waited for, one not started yet
// is decoded on the spot. Only the decoding moves: uploading to GL stays with the renderer on
// the engine thread (which sends decoded pictures ahead, visitDecoded), and what the player sees
// and hears is the same. A name the texture cache holds when a batch starts is kept as that
// texture rather than decoded again.
//
// Where the decoding runs is a PictureDecodeExecutor: worker threads by default (one fewer than
// the cores the process may use, 1 to 4, at a lower priority than the engine thread); a build
// without threads (a browser page without cross-origin isolation) decodes pictures in each
// frame() until kFrameBudgetMs have gone, at least one a frame. Workers only read
// asset bytes (sk::files) and decode, with their log lines muted: a picture that cannot be read
// or decoded is left to the cache's usual path, which reports it on the engine thread.
//
// At exit: a host that ends on its own terms calls stop(), which joins the workers. Otherwise
// (a phone's process, a JVM's System.exit) they are not joined, since the host runtime may be
// going away under them; they then touch nothing exit() destroys (see shared()).
#pragma once
#include "engine/render/image.h"
#include "engine/render/texture_cache.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace game {

class PicturePreload;

/// Runs a preload's decoding: it calls PicturePreload::decodeNext() until that returns false,
/// whenever wake() says there is work, on whatever thread it chooses.
class PictureDecodeExecutor {
public:
    virtual ~PictureDecodeExecutor() = default;
    /// Pictures are waiting (called on the engine thread).
    virtual void wake() = 0;
    /// Once per frame on the engine thread, before the frame's work.
    virtual void frame() {}
    /// Returns once nothing of it calls decodeNext() any more.
    virtual void stop() = 0;
};

/// Worker threads that decode while anything waits.
std::unique_ptr<PictureDecodeExecutor> makeThreadPoolExecutor(PicturePreload& preload, unsigned workers);
/// Decoding on the engine thread, in each frame() until kFrameBudgetMs have gone (a picture that
/// starts within it is finished, and at least one is decoded a frame).
std::unique_ptr<PictureDecodeExecutor> makeFrameBudgetExecutor(PicturePreload& preload);
constexpr double kFrameBudgetMs = 6;

class PicturePreload : public sk::PreloadedPictures {
public:
    PicturePreload() = default;
    PicturePreload(const PicturePreload&) = delete;
    PicturePreload& operator=(const PicturePreload&) = delete;
    ~PicturePreload() override;

    /// The game's preload; the director's texture cache takes its pictures.
    static PicturePreload& shared();

    /// Starts decoding these asset names. Pictures of an earlier start that are not in the list
    /// are dropped (one being decoded finishes first); those in it are kept.
    void start(std::vector<std::string> pictures);
    /// Starts decoding these too, keeping the batch as it is.
    void add(const std::vector<std::string>& pictures);
    /// Returns once every picture of the batch is decoded (decoding the waiting ones here); they
    /// stay in the batch for the cache to take.
    void finish();
    /// Finishes every picture of the batch, then puts each decoded one into the texture cache
    /// under its name, keeping names the cache already has. Returns how many were added.
    size_t adopt();
    /// Drops every picture; returns once none is being decoded.
    void cancel();
    /// cancel(), then ends the executor (its threads joined); a later start() makes a new one.
    void stop();
    /// True while pictures wait or are being decoded.
    bool running() const;
    /// Pictures of the batch not yet taken by the texture cache.
    size_t pending() const;
    /// Call once per frame on the engine thread (the executor's share of the frame).
    void frame();
    /// Replaces the executor (the earlier one is stopped first).
    void setExecutor(std::unique_ptr<PictureDecodeExecutor> executor);

    /// The decoded picture of this name, decoding or waiting for it if need be; null when it
    /// is not in the batch or could not be decoded. It leaves the batch.
    sk::RefPtr<sk::Texture> take(const std::string& name) override;
    /// Each decoded picture of the batch as a texture (made here, on the engine thread, on the
    /// first visit), so the renderer can upload it before the screen is built.
    void visitDecoded(sk::TextureVisitor& visitor) override;
    /// For executors: decodes one waiting picture; false when none waits.
    bool decodeNext();

private:
    enum class State { Waiting, Decoding, Done };
    struct Job {
        State state = State::Waiting;
        bool wanted = true;  // false: dropped while being decoded, erased when done
        std::optional<sk::Image> image;
        sk::RefPtr<sk::Texture> texture;  // the image, once visitDecoded has wrapped it
    };
    static sk::RefPtr<sk::Texture> textureOf(const std::string& name, Job& job);
    static std::optional<sk::Image> decode(const std::string& name);
    void wakeExecutor();  // makes the executor on first use
    static bool holdCached(const sk::TextureCache& cache, const std::string& name, Job& job);
    void finish(const std::string& name, std::optional<sk::Image> image);

    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::map<std::string, Job> jobs_;
    std::vector<std::string> order_;  // waiting names, next first
    std::unique_ptr<PictureDecodeExecutor> executor_;
};

}  // namespace game
