// Loading skeleton file pairs (".json" + ".atlas") through sk::files, with their atlas page
// textures from the director's texture cache. A loaded pair is cached by (json, atlas, scale),
// so every node made from the same files shares one parsed SkeletonData and one set of textures.
// Failures log one "[skeleton] ..." line naming the file and the reason, and return null.
#pragma once
#include "engine/render/texture.h"
#include "engine/skeleton/skeleton_data.h"

#include <string>
#include <vector>

namespace sk {

/// Parsed data plus the textures of its atlas pages (index = page index; null if missing).
class SkeletonAsset : public Ref {
public:
    RefPtr<SkeletonData> data;
    std::vector<RefPtr<Texture>> pages;
};

/// Reads, parses and caches a file pair; null (one log line) on any fault.
RefPtr<SkeletonAsset> loadSkeletonAsset(const std::string& json, const std::string& atlas, float scale);
/// Parses without touching the cache or loading textures (tools, tests). Reports through
/// `error` and `skipped` instead of logging. With `allowPaths`, a name that is not an asset is
/// tried as a file path (the inspect tool).
RefPtr<SkeletonData> readSkeletonFiles(const std::string& json, const std::string& atlas, float scale,
                                       std::string& error, std::string* skipped = nullptr,
                                       bool allowPaths = false);
/// Drops cached pairs no node uses any more.
void removeUnusedSkeletons();
/// Drops every cached pair (nodes keep theirs alive).
void clearSkeletonCache();
size_t cachedSkeletonCount();

/// A text summary of a file pair (asset names or file paths): version, bones (with parents and setup transforms), slots,
/// atlas pages and regions, animations with durations, and what the reader skipped. `ok` is
/// false, and the text names the fault, when the pair cannot be read.
std::string describeSkeleton(const std::string& json, const std::string& atlas, bool& ok);

}  // namespace sk
