// Where assets are read and user data written. Every asset is read through here by its name,
// from the current asset source (a folder, a zip archive, the host; see asset_source.h), never
// by a path, so the same code reads the desktop's folder and the phone's package. Names that
// would leave the assets (absolute, "..") are refused with a log line.
#pragma once
#include "engine/core/asset_source.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sk::files {

/// The source every asset is read from (default: the build's resources/ folder). Safe to call
/// while other threads read; readers keep the source they started with.
void setAssetSource(std::shared_ptr<const AssetSource> source);
std::shared_ptr<const AssetSource> assetSource();
/// Shorthand for setAssetSource(folderSource(dir)).
void setAssetRoot(const std::string& dir);

bool assetExists(const std::string& name);
/// assetExists, and when the answer is no, the same log line and report as a failed readAsset.
bool expectAsset(const std::string& name);
/// Whole asset, or nullopt with one log line (missing, damaged, or a refused name) and a
/// missing-asset report. Engine thread.
std::optional<std::vector<uint8_t>> readAsset(const std::string& name);
std::optional<std::string> readAssetText(const std::string& name);
/// The same read, quiet: no log line, no report. For worker threads, which leave reporting to
/// the engine thread.
std::optional<std::vector<uint8_t>> readAssetQuietly(const std::string& name);

/// Whether every asset of `part` (a name the asset source and the game agree on, "level3") can
/// be read now; when not, asks the source to fetch it first. True at once but in the browser.
bool assetPartReady(const std::string& part);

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

/// Reads any file by full path (user data, tools; never an asset). Only a regular file is read:
/// a directory, a FIFO, a device or a file that cannot be opened or read gives nullopt, and `why`
/// (when given) says which ("there is no such file", "it is a directory", "permission denied").
/// Never blocks on a FIFO and never throws.
std::optional<std::vector<uint8_t>> readFile(const std::string& path, std::string* why = nullptr);
/// Why `path` cannot be read as a file (the reasons readFile gives), or empty when it can.
std::string fileProblem(const std::string& path);
/// True when nothing at all is at `path` (readFile's "there is no such file").
bool nothingAt(const std::string& path);

}  // namespace sk::files
