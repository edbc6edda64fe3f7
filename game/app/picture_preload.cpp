/*
 * Worker threads take pictures from a batch through one atomic counter; without threads, step()
 * decodes them on the calling thread. Results wait in images_ until adopt() joins the workers and
 * makes textures of them, or cancel() joins and drops them. Both vectors are resized only while no
 * worker runs, so they need no lock.
 */
#include "game/app/picture_preload.h"

#include "engine/core/files.h"
#include "engine/runtime/director.h"

#include <algorithm>
#include <chrono>

namespace game {

namespace {
constexpr unsigned kMaxWorkers = 4;
constexpr int kMaxSide = 16384;  // the decoder refuses larger pictures (with a log line), so leave those to it
// A wasm build without pthreads cannot start a thread at all.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kWorkerThreads = false;
#else
constexpr bool kWorkerThreads = true;
#endif
}  // namespace

PicturePreload& PicturePreload::shared() {
    static PicturePreload preload;
    return preload;
}

void PicturePreload::start(std::vector<std::string> pictures) {
    cancel();
    if (pictures.empty()) return;
    names_ = std::move(pictures);
    // Sized before a thread starts, so no slot moves while workers write to theirs.
    images_.assign(names_.size(), std::nullopt);
    next_ = 0;
    stop_ = false;
    if (!kWorkerThreads) {
        stepping_ = true;
        return;
    }
    // hardware_concurrency() may return 0, hence the floor of 1; 3 pictures on 8 cores get 3
    // workers.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned count = std::min<unsigned>({kMaxWorkers, cores, static_cast<unsigned>(names_.size())});
    // Set in full before the first thread starts, or a quick worker would take it below zero.
    active_ = count;
    for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] {
        work();
        --active_;
    });
}

void PicturePreload::decode(size_t i) {
    auto bytes = sk::files::readAssetQuietly(names_[i]);  // the asset source is safe on any thread
    if (!bytes) return;
    auto size = sk::readPngSize(bytes->data(), bytes->size());
    if (!size || size->first > kMaxSide || size->second > kMaxSide) return;
    images_[i] = sk::decodePng(bytes->data(), bytes->size(), true);
}

void PicturePreload::work() {
    // next_++ claims an index atomically, so no slot is decoded twice; 5 pictures and 4 workers
    // leave it at 9.
    for (size_t i = next_++; i < names_.size() && !stop_; i = next_++) decode(i);
}

void PicturePreload::step() {
    if (!stepping_) return;
    const auto begin = std::chrono::steady_clock::now();
    while (next_ < names_.size() &&
           std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count() < kStepBudgetMs)
        decode(next_++);
    if (next_ >= names_.size()) stepping_ = false;
}

void PicturePreload::join() {
    for (auto& w : workers_) w.join();
    workers_.clear();
    if (stepping_) {
        // Adopted before the frames got through them all: the rest now.
        if (!stop_) work();
        stepping_ = false;
    }
}

size_t PicturePreload::adopt() {
    join();
    size_t added = 0;
    auto& cache = sk::Director::get().textureCache();
    for (size_t i = 0; i < names_.size(); ++i) {
        // An empty slot is a picture that was not read or decoded.
        if (!images_[i] || cache.contains(names_[i])) continue;
        if (auto tex = sk::Texture::fromImage(std::move(*images_[i]), names_[i])) {
            cache.add(names_[i], tex);
            ++added;
        }
    }
    names_.clear();
    images_.clear();
    return added;
}

void PicturePreload::cancel() {
    // Raised before join(), which would otherwise see the whole batch decoded first; start()
    // lowers it again.
    stop_ = true;
    join();
    names_.clear();
    images_.clear();
}

}  // namespace game
