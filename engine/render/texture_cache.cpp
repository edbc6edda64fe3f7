#include "engine/render/texture_cache.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/render/shipped_pictures.h"

namespace sk {

namespace {
// Largest placeholder made from a file's own header (a lying header must not cost a gigabyte).
constexpr int kMaxPlaceholderSide = 4096;
constexpr int kDefaultPlaceholderSide = 64;

// Magenta and white squares: plainly not art, so a missing picture is seen, never mistaken.
Image placeholderImage(int w, int h) {
    return paintedImage(w, h, [](int x, int y, uint8_t* p) {
        const bool dark = ((x / 16) + (y / 16)) % 2 == 0;
        p[0] = 255, p[1] = dark ? 0 : 255, p[2] = dark ? 255 : 255, p[3] = 255;
    });
}
}  // namespace

RefPtr<Texture> TextureCache::get(const std::string& name) { return load(name, false); }

RefPtr<Texture> TextureCache::getOrPlaceholder(const std::string& name) { return load(name, true); }

RefPtr<Texture> TextureCache::load(const std::string& name, bool placeholder) {
    if (name.empty()) return nullptr;
    auto it = map_.find(name);
    if (it != map_.end()) return it->second;
    if (preloaded_)
        if (auto tex = preloaded_->take(name)) {
            map_[name] = tex;
            return tex;
        }
    auto bytes = files::readAsset(name);
    const char* why = "missing";
    if (bytes) {
        if (auto img = decodePng(bytes->data(), bytes->size(), true)) {
            auto tex = Texture::fromImage(std::move(*img), name);
            map_[name] = tex;
            return tex;
        }
        why = bytes->empty() ? "empty" : "undecodable";
        if (files::strict()) files::reportMissingAsset(name + " (undecodable)");
        if (!placeholder) {
            log("[texture] cannot decode \"%s\"", name.c_str());
            return nullptr;
        }
    }
    if (!placeholder) return nullptr;
    // The size the screens expect: the shipped picture's, else the file's own header, else a
    // small square. The placeholder stays cached under the name, so this is said once.
    std::optional<std::pair<int, int>> size = shippedPictureSize(name);
    const char* from = "the shipped picture";
    if (!size && bytes) {
        size = readPngSize(bytes->data(), bytes->size());
        if (size && (size->first > kMaxPlaceholderSide || size->second > kMaxPlaceholderSide)) size.reset();
        from = "its header";
    }
    if (!size) {
        size = std::make_pair(kDefaultPlaceholderSide, kDefaultPlaceholderSide);
        from = "no known size";
    }
    log("[texture] \"%s\" is %s: drawn as a %dx%d placeholder (%s)", name.c_str(), why, size->first, size->second, from);
    auto tex = Texture::fromImage(placeholderImage(size->first, size->second), name);
    map_[name] = tex;
    return tex;
}

void TextureCache::add(const std::string& name, RefPtr<Texture> tex) {
    if (tex) map_[name] = std::move(tex);
}

void TextureCache::removeAll() { map_.clear(); }

void TextureCache::removeUnused(const std::set<std::string>& keep) {
    for (auto it = map_.begin(); it != map_.end();) {
        if (it->second->refCount() == 1 && !keep.count(it->first)) it = map_.erase(it);
        else ++it;
    }
}

namespace {
// Passes the visitor on and notes whether it asked to stop.
struct StopWatch : TextureVisitor {
    explicit StopWatch(TextureVisitor& v) : inner(v) {}
    bool visit(Texture& t) override { return going = going && inner.visit(t); }
    TextureVisitor& inner;
    bool going = true;
};
}  // namespace

void TextureCache::visitTextures(TextureVisitor& visitor) {
    StopWatch watch(visitor);
    if (preloaded_) preloaded_->visitDecoded(watch);
    for (auto& [name, tex] : map_)
        if (!watch.visit(*tex)) return;
}

void TextureCache::invalidateGpu() {
    for (auto& [name, tex] : map_) {
        tex->gpuHandle = 0;
        tex->gpuGeneration = 0;
        tex->gpuStrips.clear();
    }
}

}  // namespace sk
