// Fuzzes the MP3 frame-header walk that gives sounds their length: any bytes give a finite,
// non-negative length without reading past the end, and never more audio than the bytes could
// carry (8 kbit/s, the lowest bit rate, is 1 ms per byte; a frame length rounded down adds a
// little: at most 1.1 ms per byte).
// fuzz-sources: engine/audio/mp3_frames.cpp
#include "engine/audio/mp3_frames.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const double s = sk::mp3Seconds(data, size);
    if (!std::isfinite(s) || s < 0 || s > (double)size * 0.0011) {
        __builtin_printf("mp3_fuzz: %f s from %zu bytes\n", s, size);
        std::abort();
    }
    return 0;
}
