// Includes run one way: hosts -> game -> engine, and inside the game down its floors,
// app -> screens -> levels -> level_kit -> kit -> platform -> base, with no exception; a level
// never includes another level. A wrong-way include still compiles, since the game is one
// library, so this reads the sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One include directive as the scan finds it. The tests compare the leading folders of both paths,
// so a target counts as game code only when spelled from the source root.
struct Include {
    std::string file;  ///< relative to the source tree, e.g. "game/kit/node_effects.cpp"
    std::string target;
};

// Reads text line by line without preprocessing, so includes in inactive #if branches count too. A
// missing folder makes the directory iterator throw.
std::vector<Include> includesUnder(const std::string& folder) {
    static const std::regex quoted(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
    std::vector<Include> out;
    const fs::path root(SK_SOURCE_DIR);
    for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
        const auto ext = e.path().extension();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (std::regex_search(line, m, quoted))
                out.push_back({fs::relative(e.path(), root).generic_string(), m[1]});
        }
    }
    return out;
}

// Zero-based path component: index 1 of "game/kit/node_effects.cpp" is "kit". Too few components
// give an empty string; for the last one, find returns npos and substr clamps the oversized
// length.
std::string part(const std::string& path, size_t index) {
    size_t begin = 0;
    for (size_t i = 0; i < index; ++i) {
        begin = path.find('/', begin);
        if (begin == std::string::npos) return {};
        ++begin;
    }
    return path.substr(begin, path.find('/', begin) - begin);
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Ordered from highest to lowest, because the index serves as the rank that the layer test
// compares.
constexpr std::array<const char*, 7> kGameLayers = {"app", "screens", "levels", "level_kit", "kit", "platform", "base"};

// Gives -1 for an unlisted folder or a file directly under game/.
int layerOf(const std::string& path) {
    const auto name = part(path, 1);
    for (size_t i = 0; i < kGameLayers.size(); ++i)
        if (name == kGameLayers[i]) return int(i);
    return -1;
}

}  // namespace

TEST(IncludeDirection, EngineNamesNeitherTheGameNorAHost) {
    for (const auto& inc : includesUnder("engine"))
        EXPECT_FALSE(startsWith(inc.target, "game/") || startsWith(inc.target, "hosts/"))
            << inc.file << " includes " << inc.target;
}

TEST(IncludeDirection, GameTalksToTheEngineOnly) {
    const std::array<const char*, 7> platformHeaders = {"hosts/", "SDL", "GLES", "EGL/", "curl/", "jni.h", "emscripten"};
    for (const auto& inc : includesUnder("game"))
        for (const char* p : platformHeaders)
            EXPECT_FALSE(startsWith(inc.target, p)) << inc.file << " includes " << inc.target;
}

TEST(IncludeDirection, GameLayersIncludeOnlyTheirOwnOrLower) {
    int checked = 0;
    for (const auto& inc : includesUnder("game")) {
        if (!startsWith(inc.target, "game/")) continue;
        const int from = layerOf(inc.file), to = layerOf(inc.target);
        // A rank of -1 must stop the test here, since every target would pass the comparison below
        // against it.
        ASSERT_GE(from, 0) << inc.file << " is in no layer";
        ASSERT_GE(to, 0) << inc.target << " is in no layer";
        ++checked;
        // kit (4) including base (6) passes; base including kit gives 4 >= 6 and fails.
        EXPECT_GE(to, from) << inc.file << " includes " << inc.target << ", which is above it";
        // Two levels share one rank, so the check above accepts them and their folder names must
        // be compared.
        if (part(inc.file, 1) == "levels" && part(inc.target, 1) == "levels")
            EXPECT_EQ(part(inc.file, 2), part(inc.target, 2)) << inc.file << " includes another level: " << inc.target;
    }
    // With no includes found the loop would pass without checking anything.
    EXPECT_GT(checked, 100) << "the game's sources were not found under " << SK_SOURCE_DIR;
}
