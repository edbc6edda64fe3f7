/*
 * Turns a skeleton's JSON and atlas text into parsed data, pairs it with its page textures and
 * keeps the result in a process-wide map. Both the loading path and the text summary go through
 * readSkeletonFiles, which only parses and reports errors to its caller. loadSkeletonAsset adds
 * the map lookup, page textures and logging, and stores an entry only once every page has loaded.
 * Entries are reference counted, so erasing one from the map leaves an asset that is still held
 * elsewhere alive.
 */
#include "engine/skeleton/skeleton_cache.h"

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/runtime/director.h"

#include <cstdio>
#include <map>
#include <tuple>

namespace sk {
namespace {

using Key = std::tuple<std::string, std::string, float>;
// The map is built on the first call, so code running during static initialisation can use it too.
// The scale is part of the key and compared exactly: the same files at 0.5 and 1 make two entries.
std::map<Key, RefPtr<SkeletonAsset>>& cache() {
    static std::map<Key, RefPtr<SkeletonAsset>> c;
    return c;
}

// Keeps the trailing slash so a page name can be appended directly: "a/b/c.atlas" gives "a/b/",
// and "c.atlas" gives an empty string.
std::string folderOf(const std::string& name) {
    size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// Page names come from the atlas file: keep them inside the asset folder (no absolute paths, no
// ".." segments), so a crafted atlas cannot make the loader read other files.
bool staysInAssets(const std::string& name) {
    // A colon anywhere is refused, which covers drive prefixes such as "C:".
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) return false;
    size_t start = 0;
    // Compares whole segments, split at either slash: "a/../b" yields "a", then "..", and is
    // refused, while "a..b" is one segment and passes. The last segment ends at size(), which puts
    // start past the end and stops the loop.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// An asset name; for tools also a path on disk (the game only ever names assets). On failure
// `error` says why: "cannot read the file", with the reason for a path.
std::optional<std::string> readText(const std::string& name, bool allowPaths, std::string& error) {
    // Filled in before any attempt, so the text means something only when the result is empty.
    error = "cannot read the file";
    // An existing asset wins over a disk file of the same name.
    if (allowPaths && !files::assetExists(name)) {
        std::string why;
        if (auto bytes = files::readFile(name, &why)) return std::string(bytes->begin(), bytes->end());
        error += ": " + why;
        return std::nullopt;
    }
    return files::readAssetText(name);
}

// Page images come through the texture cache; a page marked premultiplied is decoded as is so
// it is not premultiplied twice.
RefPtr<Texture> loadPage(const std::string& name, bool pma) {
    TextureCache& tc = Director::get().textureCache();
    // A texture already cached under this name is returned whatever `pma` says, so the first load
    // decides how a shared page was decoded.
    if (!pma || tc.contains(name)) return tc.get(name);
    auto bytes = files::readAsset(name);
    if (!bytes) return nullptr;
    auto img = decodePng(bytes->data(), bytes->size(), false);
    if (!img) return nullptr;
    // The decoder was told to leave the pixels alone, so the image has to be marked here as
    // already premultiplied.
    img->premultiplied = true;
    RefPtr<Texture> t = Texture::fromImage(std::move(*img), name);
    if (t) tc.add(name, t);
    return t;
}

}  // namespace

// The atlas is read and parsed first because the skeleton parser takes it over by move. `error` is
// written only on failure, prefixed with the name of the file at fault.
RefPtr<SkeletonData> readSkeletonFiles(const std::string& json, const std::string& atlas, float scale,
                                       std::string& error, std::string* skipped, bool allowPaths) {
    std::string why;
    auto atlasText = readText(atlas, allowPaths, why);
    if (!atlasText) {
        error = atlas + ": " + why;
        return nullptr;
    }
    auto parsed = Atlas::parse(*atlasText, why);
    if (!parsed) {
        error = atlas + ": " + why;
        return nullptr;
    }
    auto jsonText = readText(json, allowPaths, why);
    if (!jsonText) {
        error = json + ": " + why;
        return nullptr;
    }
    RefPtr<SkeletonData> data = SkeletonData::parse(*jsonText, std::move(*parsed), scale, why, skipped);
    if (!data) error = json + ": " + why;
    return data;
}

// A failure returns before anything is stored, so the next call for the same pair reads the files
// again and logs again.
RefPtr<SkeletonAsset> loadSkeletonAsset(const std::string& json, const std::string& atlas, float scale) {
    Key key{json, atlas, scale};
    auto it = cache().find(key);
    if (it != cache().end()) return it->second;

    std::string error, skipped;
    RefPtr<SkeletonData> data = readSkeletonFiles(json, atlas, scale, error, &skipped);
    if (!data) {
        log("[skeleton] %s", error.c_str());
        return nullptr;
    }
    auto asset = make<SkeletonAsset>();
    const std::string folder = folderOf(atlas);
    bool resized = false;
    for (size_t i = 0; i < data->atlas.pages.size(); ++i) {
        const AtlasPage& page = data->atlas.pages[i];
        if (!staysInAssets(page.name)) {
            log("[skeleton] %s: atlas page name '%s' leaves the asset folder", atlas.c_str(), page.name.c_str());
            return nullptr;
        }
        RefPtr<Texture> tex = loadPage(folder + page.name, page.pma);
        if (!tex) {
            log("[skeleton] %s: atlas page '%s' cannot be loaded", atlas.c_str(), page.name.c_str());
            return nullptr;
        }
        // An atlas may leave out a page's size; the loaded texture then supplies it.
        if (page.width <= 0 || page.height <= 0) {
            data->atlas.setPageSize((int)i, tex->width(), tex->height());
            resized = true;
        }
        asset->pages.push_back(tex);
    }
    // UVs depend on page size, so they are recomputed once, after all the missing sizes are known.
    if (resized) data->refreshUVs();
    if (!skipped.empty()) log("[skeleton] %s: skipped %s", json.c_str(), skipped.c_str());
    asset->data = data;
    cache()[key] = asset;
    return asset;
}

void removeUnusedSkeletons() {
    for (auto it = cache().begin(); it != cache().end();) {
        // A count of 1 is the map's own reference, meaning nobody else holds the asset. erase()
        // returns the next iterator, so only the other branch advances.
        if (it->second->refCount() == 1) it = cache().erase(it);
        else ++it;
    }
}

void clearSkeletonCache() { cache().clear(); }
size_t cachedSkeletonCount() { return cache().size(); }

// Parses at scale 1, so positions are printed in the file's own units, and allows disk paths.
// Nothing is cached and no texture is loaded, so a page size the atlas omits is not filled in from
// its image.
std::string describeSkeleton(const std::string& json, const std::string& atlas, bool& ok) {
    std::string error, skipped;
    RefPtr<SkeletonData> d = readSkeletonFiles(json, atlas, 1, error, &skipped, true);
    ok = (bool)d;
    if (!d) return "cannot read skeleton: " + error + "\n";
    std::string out;
    char buf[1024];
    // Arguments go straight to snprintf, so strings must be passed as c_str() and sizes printed
    // with %zu.
    auto line = [&](const char* fmt, auto... args) {
        std::snprintf(buf, sizeof buf, fmt, args...);
        out += buf;
    };
    line("skeleton %s (editor version %s)\n", json.c_str(), d->version.empty() ? "unknown" : d->version.c_str());
    line("atlas %s: %zu page(s), %zu region(s)\n", atlas.c_str(), d->atlas.pages.size(), d->atlas.regions.size());
    for (const AtlasPage& p : d->atlas.pages) line("  page %s %dx%d%s\n", p.name.c_str(), p.width, p.height, p.pma ? " pma" : "");
    line("bones: %zu\n", d->bones.size());
    // A negative parent index marks a root, which is printed without the arrow; the test also
    // keeps that index out of the bones array.
    for (const BoneData& b : d->bones)
        line("  %s%s%s at (%g, %g) rotation %g scale (%g, %g)\n", b.name.c_str(), b.parent >= 0 ? " <- " : "",
             b.parent >= 0 ? d->bones[b.parent].name.c_str() : "", b.x, b.y, b.rotation, b.scaleX, b.scaleY);
    line("slots: %zu\n", d->slots.size());
    for (const SlotData& s : d->slots)
        line("  %s on %s, attachment %s\n", s.name.c_str(), d->bones[s.bone].name.c_str(),
             s.attachmentName.empty() ? "(none)" : s.attachmentName.c_str());
    line("animations: %zu\n", d->animations.size());
    for (const Animation& a : d->animations)
        line("  %s %.3f s, %zu timeline(s)\n", a.name.c_str(), a.duration, a.timelines.size());
    // Only meshes with an atlas region are counted; weighted() adds 1 for each of those bound by
    // weights.
    size_t meshes = 0, weighted = 0;
    for (const Attachment& a : d->attachments)
        if (a.type == AttachmentType::Mesh && a.region) ++meshes, weighted += a.weighted();
    // Indexed by the ConstraintType value, and the line below relies on the order IK, transform,
    // path. A new type needs a larger array and its own label.
    int counts[3] = {};
    for (const ConstraintData& c : d->constraints) ++counts[(int)c.type];
    line("skins: %zu, meshes: %zu (%zu weighted), constraints: %d ik, %d transform, %d path, events: %zu\n",
         d->skins.size(), meshes, weighted, counts[0], counts[1], counts[2], d->events.size());
    // One line per feature the runtime does not play, so an artist sees what is missing.
    for (const std::string& what : d->skipped) out += "cannot play: " + what + "\n";
    return out;
}

}  // namespace sk
