// libFuzzer target: any bytes as atlas text. Parsing must end in a result or an error text;
// a result must have in-range page indexes and finite UVs.
// fuzz-sources: engine/skeleton/atlas.cpp engine/core/log.cpp
#include "engine/skeleton/atlas.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto atlas = sk::Atlas::parse(text, error);
    if (!atlas) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (const sk::AtlasRegion& r : atlas->regions) {
        if (r.page < 0 || r.page >= (int)atlas->pages.size()) std::abort();
        if (!std::isfinite(r.u) || !std::isfinite(r.v2)) std::abort();
    }
    atlas->setPageSize(0, 17, 5);
    return 0;
}
