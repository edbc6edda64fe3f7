// Assets inside a zip archive, as an Android package holds them: every entry under "assets/"
// is an asset named by the rest of its path ("assets/panda.json" -> "panda.json"). Entries may
// be stored or deflated. Read with minizip (zlib's own zip reader), which needs nothing but zlib.
//
// The archive's directory is read once when the source is made. Reads run in parallel: each
// takes its own archive handle from a small pool, so worker threads never wait on each other.
// An archive that cannot be opened (missing, truncated, damaged directory) gives a source with
// no assets and one log line; an entry whose data is damaged (bad deflate stream, wrong CRC,
// wrong length) reads as Damaged.
#pragma once
#include "engine/core/asset_source.h"

namespace sk::files {

/// Always a source; when the archive is unusable it logs one "[files] ..." line and holds nothing.
std::shared_ptr<AssetSource> zipSource(const std::string& path);
/// A folder source for a folder, a zip source for anything else (a file, or nothing there).
std::shared_ptr<AssetSource> sourceAt(const std::string& folderOrZip);

}  // namespace sk::files
