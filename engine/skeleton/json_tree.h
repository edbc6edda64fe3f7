// Reads skeleton JSON text into a tree (nlohmann's ordered one: objects keep file order, so
// animations and timelines stay as exported) while counting what the text asks for: the text's
// size, its values and nesting, and the top-level lists a skeleton file sizes everything from
// (bones, slots, constraints, skins, animations, events). A text past a bound stops at the first
// value beyond it, having cost a scan of that much text, before the rest of the tree is built.
// Building takes time and memory linear in the text; nothing throws.
#pragma once
#include "engine/skeleton/skeleton_data.h"

#include <nlohmann/json.hpp>

#include <string>

namespace sk {

using JsonTree = nlohmann::ordered_json;

/// The tree of `text` in `out`; false with the reason in `error` ("empty file", "not valid
/// JSON ...", or the bound it passed). A key repeated in one object keeps its first place and
/// takes the last value, as nlohmann's own parser does.
bool readJsonTree(const std::string& text, const SkeletonLimits& limits, JsonTree& out, std::string& error);

/// 1234567 -> "1,234,567", for the bounds in refusal reasons.
std::string withCommas(size_t n);

}  // namespace sk
