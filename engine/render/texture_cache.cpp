#include "engine/render/texture_cache.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

namespace sk {

RefPtr<Texture> TextureCache::get(const std::string& name) {
    auto it = map_.find(name);
    if (it != map_.end()) return it->second;
    auto bytes = files::readAsset(name);
    if (!bytes) return nullptr;
    auto img = decodePng(bytes->data(), bytes->size(), true);
    if (!img) {
        log("[texture] cannot decode \"%s\"", name.c_str());
        if (files::strict()) files::reportMissingAsset(name + " (undecodable)");
        return nullptr;
    }
    auto tex = Texture::fromImage(std::move(*img), name);
    map_[name] = tex;
    return tex;
}

void TextureCache::add(const std::string& name, RefPtr<Texture> tex) {
    if (tex) map_[name] = std::move(tex);
}

void TextureCache::removeAll() { map_.clear(); }

void TextureCache::removeUnused() {
    for (auto it = map_.begin(); it != map_.end();) {
        if (it->second->refCount() == 1) it = map_.erase(it);
        else ++it;
    }
}

void TextureCache::invalidateGpu() {
    for (auto& [name, tex] : map_) {
        tex->gpuHandle = 0;
        tex->gpuGeneration = 0;
    }
}

}  // namespace sk
