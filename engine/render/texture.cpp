#include "engine/render/texture.h"

#include <atomic>

namespace sk {

namespace {
// Never destroyed: textures held by statics die during exit(), in no order this file controls,
// and each one asks the hook.
std::function<void(unsigned, unsigned)>& releaseHook() {
    static auto* hook = new std::function<void(unsigned, unsigned)>();
    return *hook;
}
// Textures are made and dropped on the engine thread; atomic so a reader elsewhere is safe.
std::atomic<size_t> gLiveBytes{0};
}  // namespace

size_t Texture::liveBytes() { return gLiveBytes.load(std::memory_order_relaxed); }

void Texture::count() { gLiveBytes.fetch_add(bytes(), std::memory_order_relaxed); }

RefPtr<Texture> Texture::fromImage(Image img, std::string name) {
    if (img.empty()) return nullptr;
    RefPtr<Texture> t(new Texture());
    t->width_ = img.width;
    t->height_ = img.height;
    t->image_ = std::move(img);
    t->name_ = std::move(name);
    t->count();
    return t;
}

RefPtr<Texture> Texture::gpuOnly(int width, int height, std::string name) {
    if (width <= 0 || height <= 0) return nullptr;
    RefPtr<Texture> t(new Texture());
    t->width_ = width;
    t->height_ = height;
    t->name_ = std::move(name);
    t->count();
    return t;
}

Texture::~Texture() {
    gLiveBytes.fetch_sub(bytes(), std::memory_order_relaxed);
    if (!gpuHandle || !releaseHook()) return;
    releaseHook()(gpuHandle, gpuGeneration);
    for (unsigned strip : gpuStrips) releaseHook()(strip, gpuGeneration);
}

void Texture::setGpuReleaseHook(std::function<void(unsigned, unsigned)> hook) { releaseHook() = std::move(hook); }

}  // namespace sk
