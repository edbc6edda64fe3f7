#include "engine/core/files.h"
#include "engine/core/log.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <mutex>

#ifndef SK_DEFAULT_ASSET_ROOT
#define SK_DEFAULT_ASSET_ROOT "resources"
#endif

namespace sk::files {

namespace {
// Never destroyed: picture-decoding workers read assets until the process is gone, and a worker
// still running while exit() tears the statics down must find the source where it was.
struct State {
    std::mutex mutex;
    std::shared_ptr<const AssetSource> source;  // null until first use: the build's resources/
    std::string writable;
    bool strict = false;
    std::vector<std::string> missing;
};
State& state() {
    static State* s = new State();
    return *s;
}

void remember(const std::string& name) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.strict) s.missing.push_back(name);
}

// Names come from game code and from asset files (atlas pages, plist textures): one that would
// leave the assets is refused before any source sees it.
bool nameAccepted(const std::string& name, bool loud) {
    const std::string problem = assetNameProblem(name);
    if (problem.empty()) return true;
    if (loud) {
        log("[files] refusing the asset name \"%s\": %s", name.c_str(), problem.c_str());
        remember(name);
    }
    return false;
}

// One read for both the reporting and the quiet form; `loud` says whether to log and report.
std::optional<std::vector<uint8_t>> readThrough(const std::string& name, bool loud) {
    if (!nameAccepted(name, loud)) return std::nullopt;
    auto source = assetSource();
    std::vector<uint8_t> bytes;
    std::string why;
    switch (source->read(name, bytes, why)) {
        case AssetSource::Result::Ok: return bytes;
        case AssetSource::Result::Missing:
            if (loud) reportMissingAsset(name);
            return std::nullopt;
        case AssetSource::Result::Damaged:
            if (loud) {
                log("[files] asset \"%s\" in the %s cannot be read: %s", name.c_str(), source->describe().c_str(),
                    why.c_str());
                remember(name);
            }
            return std::nullopt;
    }
    return std::nullopt;
}
}  // namespace

void setAssetSource(std::shared_ptr<const AssetSource> source) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.source = std::move(source);
}

std::shared_ptr<const AssetSource> assetSource() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.source) s.source = folderSource(SK_DEFAULT_ASSET_ROOT);
    return s.source;
}

void setAssetRoot(const std::string& dir) { setAssetSource(folderSource(dir)); }

bool assetExists(const std::string& name) { return assetNameProblem(name).empty() && assetSource()->exists(name); }

bool expectAsset(const std::string& name) {
    if (!nameAccepted(name, true)) return false;
    if (assetSource()->exists(name)) return true;
    reportMissingAsset(name);
    return false;
}

bool assetPartReady(const std::string& part) {
    auto source = assetSource();
    if (source->partPresent(part)) return true;
    source->requestPart(part);
    return false;
}

std::optional<std::vector<uint8_t>> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

std::optional<std::vector<uint8_t>> readAsset(const std::string& name) { return readThrough(name, true); }

std::optional<std::vector<uint8_t>> readAssetQuietly(const std::string& name) { return readThrough(name, false); }

std::optional<std::string> readAssetText(const std::string& name) {
    auto data = readAsset(name);
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
}

void setWritableDir(const std::string& dir) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.writable = dir;
}

const std::string& writableDir() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.writable.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && *xdg) s.writable = std::string(xdg) + "/bramblewick";
        else if (home && *home) s.writable = std::string(home) + "/.local/share/bramblewick";
        else s.writable = "/tmp/bramblewick";
    }
    std::error_code ec;
    std::filesystem::create_directories(s.writable, ec);
    return s.writable;
}

void setStrict(bool on) { state().strict = on; }
bool strict() { return state().strict; }

void reportMissingAsset(const std::string& name) {
    log("[files] missing asset \"%s\"", name.c_str());
    remember(name);
}

std::vector<std::string> missingAssets() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.missing;
}

void clearMissingAssets() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.missing.clear();
}

}  // namespace sk::files
