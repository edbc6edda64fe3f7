#include "engine/core/files.h"
#include "engine/core/log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#ifndef SK_DEFAULT_ASSET_ROOT
#define SK_DEFAULT_ASSET_ROOT "resources"
#endif

namespace sk::files {

namespace {
std::mutex g_mutex;
std::string g_root = SK_DEFAULT_ASSET_ROOT;
std::string g_writable;
bool g_strict = false;
std::vector<std::string> g_missing;
}  // namespace

void setAssetRoot(const std::string& dir) { g_root = dir; }
const std::string& assetRoot() { return g_root; }

std::string assetPath(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    return g_root + "/" + name;
}

bool assetExists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(assetPath(name), ec);
}

std::optional<std::vector<uint8_t>> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

std::optional<std::vector<uint8_t>> readAsset(const std::string& name) {
    auto data = readFile(assetPath(name));
    if (!data) reportMissingAsset(name);
    return data;
}

std::optional<std::string> readAssetText(const std::string& name) {
    auto data = readAsset(name);
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
}

void setWritableDir(const std::string& dir) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_writable = dir;
}

const std::string& writableDir() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_writable.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && *xdg) g_writable = std::string(xdg) + "/bramblewick";
        else if (home && *home) g_writable = std::string(home) + "/.local/share/bramblewick";
        else g_writable = "/tmp/bramblewick";
    }
    std::error_code ec;
    std::filesystem::create_directories(g_writable, ec);
    return g_writable;
}

void setStrict(bool on) { g_strict = on; }
bool strict() { return g_strict; }

void reportMissingAsset(const std::string& name) {
    log("[files] missing asset \"%s\"", name.c_str());
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_strict) g_missing.push_back(name);
}

std::vector<std::string> missingAssets() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_missing;
}

void clearMissingAssets() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_missing.clear();
}

}  // namespace sk::files
