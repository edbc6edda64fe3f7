/*
 * Looks up picture sizes by name in a map built from a compiled-in list on the first call.
 */
#include "engine/render/shipped_pictures.h"

#include <string_view>
#include <unordered_map>

namespace sk {

namespace {
struct Row {
    const char* name;
    int width, height;
};
constexpr Row kShipped[] = {
#include "shipped_picture_sizes.inc"
    {nullptr, 0, 0},
};
}  // namespace

std::optional<std::pair<int, int>> shippedPictureSize(const std::string& name) {
    static const auto table = [] {
        std::unordered_map<std::string_view, std::pair<int, int>> t;
        // The closing null row is skipped; the map's keys view the names in kShipped, which lives
        // as long as the program.
        for (const Row& r : kShipped)
            if (r.name) t.emplace(r.name, std::make_pair(r.width, r.height));
        return t;
    }();
    auto it = table.find(name);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

}  // namespace sk
