#include "game/app/picture_preload.h"

#include "engine/core/files.h"
#include "engine/runtime/director.h"

#include <algorithm>

namespace game {

namespace {
constexpr unsigned kMaxWorkers = 4;
constexpr int kMaxSide = 16384;  // the decoder refuses larger pictures (with a log line), so leave those to it
}  // namespace

PicturePreload& PicturePreload::shared() {
    static PicturePreload preload;
    return preload;
}

void PicturePreload::start(std::vector<std::string> pictures) {
    cancel();
    if (pictures.empty()) return;
    names_ = std::move(pictures);
    images_.assign(names_.size(), std::nullopt);
    next_ = 0;
    stop_ = false;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned count = std::min<unsigned>({kMaxWorkers, cores, static_cast<unsigned>(names_.size())});
    active_ = count;
    for (unsigned i = 0; i < count; ++i) workers_.emplace_back([this] {
        work();
        --active_;
    });
}

void PicturePreload::work() {
    for (size_t i = next_++; i < names_.size() && !stop_; i = next_++) {
        auto bytes = sk::files::readAssetQuietly(names_[i]);  // the asset source is safe on any thread
        if (!bytes) continue;
        auto size = sk::readPngSize(bytes->data(), bytes->size());
        if (!size || size->first > kMaxSide || size->second > kMaxSide) continue;
        images_[i] = sk::decodePng(bytes->data(), bytes->size(), true);
    }
}

void PicturePreload::join() {
    for (auto& w : workers_) w.join();
    workers_.clear();
}

size_t PicturePreload::adopt() {
    join();
    size_t added = 0;
    auto& cache = sk::Director::get().textureCache();
    for (size_t i = 0; i < names_.size(); ++i) {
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
    stop_ = true;
    join();
    names_.clear();
    images_.clear();
}

}  // namespace game
