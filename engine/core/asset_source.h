// Where asset bytes come from: a folder on disk, a zip archive shaped like an Android package
// (entries under "assets/"), or the host application (over JNI, as the phone's asset manager).
// `sk::files` holds the current source and does the reporting (missing assets, refused names);
// a source only answers "these bytes", "not there" or "there but damaged".
//
// Every source's read() and exists() may be called from any thread at once: pictures are
// decoded ahead on worker threads. A source never logs from read(); it hands the reason back so
// the caller decides whether and where to say it. The one exception is a source that is another
// program (the phone's host): when the host itself fails a request (its reader throws), the
// source writes that request's one line and answers Failed, which counts as missing with no
// further line.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sk::files {

class AssetSource {
public:
    enum class Result { Ok, Missing, Damaged, Failed };

    virtual ~AssetSource() = default;
    /// Fills `out` with the whole asset. On Damaged, `why` says what is wrong with it; Failed:
    /// the source could not answer and has said so itself.
    virtual Result read(const std::string& name, std::vector<uint8_t>& out, std::string& why) const = 0;
    virtual bool exists(const std::string& name) const = 0;
    /// exists() with the source's own failure told apart: Ok, Missing, or Failed (said already).
    virtual Result check(const std::string& name) const { return exists(name) ? Result::Ok : Result::Missing; }
    /// What the source reads, for log lines ("folder resources", "zip game.zip").
    virtual std::string describe() const = 0;
    /// A source that receives its assets in parts while the game runs (the browser's packs,
    /// fetched as they are wanted) says whether every asset of `part` is in. The other sources
    /// hold everything from the start.
    virtual bool partPresent(const std::string& part) const {
        (void)part;
        return true;
    }
    /// Asks for `part` to be fetched before the others; nothing where everything is present.
    virtual void requestPart(const std::string& part) const { (void)part; }
};

/// Assets as files in a folder.
std::shared_ptr<AssetSource> folderSource(const std::string& dir);

/// An empty string when `name` is a relative asset name inside the assets; otherwise why it is
/// refused (absolute path, a ".." segment, a backslash, an empty name).
std::string assetNameProblem(const std::string& name);

}  // namespace sk::files
