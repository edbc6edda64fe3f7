// Reader for the ".atlas" texture-atlas text format that accompanies skeleton files. It reads
// both header styles: the old one (fields by position: size, format, filter, repeat; regions
// with xy/size/orig/offset) and the newer keyed one (bounds/offsets, pma, tab indentation,
// header entries before the first page). Regions stored rotated on the page (rotate: true / 90)
// get their UVs swapped as the packer laid them out. The reader only parses: page textures are
// loaded by whoever draws (SkeletonNode), and nine-patch data (split/pad) is read and ignored.
#pragma once
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace sk {

struct AtlasPage {
    std::string name;  ///< image file, relative to the atlas file's folder
    int width = 0, height = 0;
    bool pma = false;  ///< the page image is already premultiplied
    bool linear = false;  ///< min/mag filter asks for linear sampling
};

struct AtlasRegion {
    std::string name;
    int page = 0;  ///< index into Atlas::pages
    int x = 0, y = 0;  ///< top-left corner on the page (y from the top)
    int width = 0, height = 0;  ///< packed size, unrotated orientation
    int origWidth = 0, origHeight = 0;  ///< size before whitespace stripping
    int offsetX = 0, offsetY = 0;  ///< packed rectangle inside the original (y from the bottom)
    int degrees = 0;  ///< 0 or 90 (other values are kept but drawn as 0)
    int index = -1;
    float u = 0, v = 0, u2 = 0, v2 = 0;  ///< v measured from the page's top row
    bool rotated() const { return degrees == 90; }
};

class Atlas {
public:
    /// Parses atlas text; nullopt with a reason in `error` on malformed input.
    static std::optional<Atlas> parse(const std::string& text, std::string& error);

    std::vector<AtlasPage> pages;
    std::vector<AtlasRegion> regions;

    /// First region of that name (any index), or null. Parsed atlases answer from a name
    /// index, so a skeleton's thousands of lookups stay linear in the file.
    const AtlasRegion* findRegion(const std::string& name) const;
    /// Sets a page's pixel size (from its image when the file gave none) and recomputes UVs.
    void setPageSize(int page, int width, int height);

private:
    std::unordered_map<std::string, int> byName_;  ///< built by parse(); stale once regions change
    size_t indexed_ = 0;  ///< regions.size() when byName_ was built
};

}  // namespace sk
