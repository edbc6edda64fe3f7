// Textures by asset name. A name is decoded once and shared; "remove unused" drops only the
// textures nobody else holds, so a sprite on screen keeps its picture alive. A picture that
// cannot be loaded is never null: it becomes a placeholder (see get()).
#pragma once
#include "engine/render/texture.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace sk {

/// Sees textures one by one (a backend uploading ahead); false stops the walk.
class TextureVisitor {
public:
    virtual ~TextureVisitor() = default;
    virtual bool visit(Texture& texture) = 0;
};

/// Pictures decoded ahead of need (the game's picture preload). The cache asks it on a miss,
/// before it reads and decodes the file itself; a picture it does not have (or could not
/// decode) takes the usual path, so failures are reported the usual way.
class PreloadedPictures {
public:
    virtual ~PreloadedPictures() = default;
    /// The texture of a decoded picture, which leaves the preload; null when it has none.
    virtual RefPtr<Texture> take(const std::string& name) = 0;
    /// Shows the textures of the pictures decoded and not taken yet (engine thread), so they
    /// can be uploaded before the screen that needs them is built.
    virtual void visitDecoded(TextureVisitor& visitor) { (void)visitor; }
};

class TextureCache {
public:
    /// The texture of an asset name, decoding it on first use; null (and a missing-asset
    /// report) when the file is missing or not a PNG. Readers that must refuse a file whose
    /// picture is gone (particles, skeleton atlases, inspect) use this.
    RefPtr<Texture> get(const std::string& name);
    /// The same, but a file that is missing, empty or not a PNG gives a visible placeholder of
    /// the size the screens expect (the shipped picture's, else the file's own header), with
    /// one "[texture]" line and a missing-asset report; null only for "". What sprites use.
    RefPtr<Texture> getOrPlaceholder(const std::string& name);
    /// Registers a texture made elsewhere (embedded particle textures, canvases).
    void add(const std::string& name, RefPtr<Texture> tex);
    bool contains(const std::string& name) const { return map_.count(name) != 0; }
    /// The texture cached under a name, without loading anything; null when there is none.
    RefPtr<Texture> cached(const std::string& name) const {
        auto it = map_.find(name);
        return it == map_.end() ? nullptr : it->second;
    }
    void removeAll();
    /// Drops the textures nobody else holds, but for the names in `keep` (pictures a screen
    /// takes from the cache later, after its build).
    void removeUnused(const std::set<std::string>& keep = {});
    size_t count() const { return map_.size(); }
    /// Marks every texture for upload again (the GL context was re-created).
    void invalidateGpu();
    /// Where pictures decoded ahead come from (null: none); not owned.
    void setPreloaded(PreloadedPictures* p) { preloaded_ = p; }
    /// The pictures decoded ahead first (the screen coming next), then every cached texture;
    /// the walk stops when the visitor says so.
    void visitTextures(TextureVisitor& visitor);

private:
    RefPtr<Texture> load(const std::string& name, bool placeholder);
    std::map<std::string, RefPtr<Texture>> map_;
    PreloadedPictures* preloaded_ = nullptr;
};

}  // namespace sk
