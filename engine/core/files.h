// Where assets are read and user data written. Assets are always found through here, never
// relative to the working directory, so the runner works from any folder and another platform
// can slot in its own asset reader.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sk::files {

/// Folder the game's assets are read from (default: the build's resources/ folder).
void setAssetRoot(const std::string& dir);
const std::string& assetRoot();
/// Full path of an asset name ("panda.json" -> "<root>/panda.json").
std::string assetPath(const std::string& name);
bool assetExists(const std::string& name);
/// Whole file, or nullopt (and a missing-asset report) when it cannot be read.
std::optional<std::vector<uint8_t>> readAsset(const std::string& name);
std::optional<std::string> readAssetText(const std::string& name);

/// Folder for files the game writes (store, screenshots); created on first use.
/// Default: $XDG_DATA_HOME/bramblewick or ~/.local/share/bramblewick.
void setWritableDir(const std::string& dir);
const std::string& writableDir();

/// Strict mode: every missing asset is remembered so a test can fail on it.
void setStrict(bool on);
bool strict();
void reportMissingAsset(const std::string& name);
std::vector<std::string> missingAssets();
void clearMissingAssets();

/// Reads any file by full path.
std::optional<std::vector<uint8_t>> readFile(const std::string& path);

}  // namespace sk::files
