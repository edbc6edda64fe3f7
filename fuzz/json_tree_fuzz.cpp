// Fuzzes the skeleton reader's JSON tree builder against nlohmann's own parser:
//  1. an accepted text is accepted by nlohmann too and gives the same tree (file order kept, a
//     repeated key in its first place with its last value); a text nlohmann accepts is refused
//     only for nesting past the bound;
//  2. with small bounds, whatever is accepted stays within them (values, depth, the top-level
//     lists a skeleton is sized from), and a refusal names its reason.
// fuzz-sources: engine/skeleton/json_tree.cpp
#include "engine/skeleton/json_tree.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "json_tree_fuzz: %s\n", what);
        std::abort();
    }
}

// Values in a tree, and in `deepest` the most lists and objects inside each other.
size_t values(const sk::JsonTree& j, int depth, int& deepest) {
    size_t n = 1;
    if (j.is_structured()) {
        deepest = std::max(deepest, depth + 1);
        for (const auto& e : j) n += values(e, depth + 1, deepest);
    }
    return n;
}

size_t sizeOf(const sk::JsonTree& root, const char* key) {
    auto it = root.find(key);
    return it == root.end() || !it->is_structured() ? 0 : it->size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    sk::JsonTree tree;
    std::string error;
    const bool ok = sk::readJsonTree(text, sk::kSkeletonLimits, tree, error);
    const sk::JsonTree reference = sk::JsonTree::parse(text, nullptr, false);
    if (ok) {
        check(!reference.is_discarded(), "accepted what nlohmann refuses");
        check(tree == reference, "a different tree from nlohmann's");
    } else if (reference.is_discarded()) {
        // Refused as invalid, or for a bound it passed before the fault (the text is read once).
        check(!error.empty(), "an invalid text refused without a reason");
    } else {
        int deepest = 0;
        values(reference, 0, deepest);
        check(error.find("nest more than") != std::string::npos && deepest > sk::kSkeletonLimits.depth,
              "a valid text within the bounds refused");
    }

    sk::SkeletonLimits small;
    small.jsonValues = 200;
    small.depth = 6;
    small.bones = small.slots = 5;
    small.constraints = small.skins = small.animations = small.events = 3;
    sk::JsonTree bounded;
    if (!sk::readJsonTree(text, small, bounded, error)) {
        check(!error.empty(), "refused without a reason");
        return 0;
    }
    check(bounded == tree, "small bounds changed the tree");
    int deepest = 0;
    check(values(bounded, 0, deepest) <= small.jsonValues, "more values than the bound");
    check(deepest <= small.depth, "deeper than the bound");
    if (bounded.is_object()) {
        check(sizeOf(bounded, "bones") <= (size_t)small.bones && sizeOf(bounded, "slots") <= (size_t)small.slots,
              "more bones or slots than the bound");
        check(sizeOf(bounded, "ik") + sizeOf(bounded, "transform") + sizeOf(bounded, "path") <= (size_t)small.constraints,
              "more constraints than the bound");
        check(sizeOf(bounded, "skins") <= (size_t)small.skins && sizeOf(bounded, "animations") <= (size_t)small.animations &&
                  sizeOf(bounded, "events") <= (size_t)small.events,
              "more skins, animations or events than the bound");
    }
    return 0;
}
