// Fuzzes the PNG reader: any bytes either decode to a consistent image or are refused, without
// crashing; the header-only size read agrees with a successful decode; whatever decodes
// encodes again and decodes to the same pixels.
// fuzz-sources: engine/render/image.cpp engine/core/log.cpp
// fuzz-libs: -lpng -lz
#include "engine/core/log.h"
#include "engine/render/image.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (sk::setLogToStderr(false), true);
    (void)quiet;
    auto img = sk::decodePng(data, size, false);
    if (!img) return 0;
    if (img->width <= 0 || img->height <= 0 || img->rgba.size() != (size_t)img->width * img->height * 4) std::abort();
    auto hdr = sk::readPngSize(data, size);
    if (!hdr || hdr->first != img->width || hdr->second != img->height) std::abort();
    auto again = sk::encodePng(*img);
    if (!again) std::abort();
    auto back = sk::decodePng(again->data(), again->size(), false);
    if (!back || back->rgba != img->rgba) std::abort();
    return 0;
}
