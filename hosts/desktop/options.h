// The runner's command line. Every flag is optional; usage() lists them with what they do, as
// the README's flag table does ("Running").
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runner {

struct Options {
    int level = 0;  ///< 0: start normally
    int width = 1024, height = 768;
    std::string screenshot;
    double at = 3.0;
    std::string replay, trace, frameTimes, assetLog;
    std::optional<uint64_t> seed;
    bool mute = false, headless = false, nullRenderer = false, skipScreenshots = false, demo = false, paced = false,
         help = false;
    std::string assets, data;
};

/// Parses argv (without the program name); false with `error` set on a bad flag or value.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
/// The usage text printed by --help and after a bad flag.
const char* usage();

}  // namespace runner
