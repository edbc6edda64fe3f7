/*
 * Serves assets out of a zip archive through minizip. zipSource builds the source and runs index
 * once, which maps each asset name to its position, sizes and method. A read looks the name up,
 * rejects implausible entries before allocating, then borrows an archive handle, unpacks through
 * it and gives it back. The map is not changed after indexing, so lookups need no lock; the mutex
 * covers just the pool of idle handles.
 */
#include "engine/core/zip_asset_source.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

#include <minizip/unzip.h>

#include <filesystem>
#include <mutex>
#include <unordered_map>

namespace sk::files {

namespace {

constexpr const char* kPrefix = "assets/";
// Must equal the length of kPrefix: index both compares and strips this many characters.
constexpr size_t kPrefixLength = 7;
// A picture or a sound is a few MB at most; a larger size in the directory is damage (or a bomb).
constexpr uint64_t kMaxEntryBytes = 256ull << 20;
// Limits the handles kept for reuse, not those open at once: with ten reads running, ten are open,
// and the last two released to a full pool are closed.
constexpr size_t kMaxIdleHandles = 8;

class ZipSource : public AssetSource {
public:
    explicit ZipSource(std::string path) : path_(std::move(path)) {}
    // Closes pooled handles only. One lent to a read is not in the pool, so no read may be running
    // when the source is destroyed.
    ~ZipSource() override {
        for (unzFile z : idle_) unzClose(z);
    }

    // Reads the directory; false (with the reason) when the archive is unusable.
    bool index(std::string& why) {
        // A directory or a FIFO is refused by its type before minizip opens it (a FIFO would
        // block the open until something writes to it).
        why = fileProblem(path_);
        if (!why.empty()) return false;
        unzFile z = unzOpen64(path_.c_str());
        if (!z) {
            why = "not a zip archive, or truncated (the end of its directory is missing)";
            return false;
        }
        unz_global_info64 global{};
        int rc = unzGetGlobalInfo64(z, &global);
        if (rc == UNZ_OK) rc = unzGoToFirstFile(z);
        for (uint64_t n = 0; rc == UNZ_OK; ++n) {
            unz_file_info64 info{};
            char name[1024];
            rc = unzGetCurrentFileInfo64(z, &info, name, sizeof name, nullptr, 0, nullptr, 0);
            if (rc != UNZ_OK) break;
            // size_filename is the name's full length in the archive, which can exceed the buffer;
            // the cap keeps the copy inside it, cutting such names to 1023 characters.
            std::string entry(name, std::min<size_t>(info.size_filename, sizeof name - 1));
            if (entry.size() > kPrefixLength && entry.compare(0, kPrefixLength, kPrefix) == 0 && entry.back() != '/') {
                unz64_file_pos pos{};
                if ((rc = unzGetFilePos64(z, &pos)) != UNZ_OK) break;
                // Assignment, so when two entries share a name the later one in the directory
                // wins.
                entries_[entry.substr(kPrefixLength)] = {pos, info.uncompressed_size, info.compressed_size,
                                                         info.compression_method};
            }
            rc = unzGoToNextFile(z);
        }
        // Reaching the end of the list is the one good way out of the loop; any other code
        // discards the entries gathered so far, so a half-read directory serves nothing.
        if (rc != UNZ_END_OF_LIST_OF_FILE) {
            why = "its directory is damaged (minizip error " + std::to_string(rc) + ")";
            unzClose(z);
            entries_.clear();
            return false;
        }
        idle_.push_back(z);
        return true;
    }

    Result read(const std::string& name, std::vector<uint8_t>& out, std::string& why) const override {
        auto it = entries_.find(name);
        if (it == entries_.end()) return Result::Missing;
        const Entry& e = it->second;
        if (e.size > kMaxEntryBytes) {
            why = "its directory entry claims " + std::to_string(e.size) + " bytes";
            return Result::Damaged;
        }
        // Deflate packs at most about 1032:1; a directory that promises more, or a stored entry
        // whose two sizes differ, is damaged (and memory for it is never asked for).
        if ((e.method == 0 && e.size != e.packed) || (e.method == Z_DEFLATED && e.size / 1032 > e.packed + 1)) {
            // For example, 10 deflated bytes may claim up to 12383 unpacked: 12383 / 1032 is 11,
            // not above 10 + 1. A claim of 12384 gives 12 and is refused.
            why = "its directory entry gives sizes that do not fit (" + std::to_string(e.packed) + " bytes packed, " +
                  std::to_string(e.size) + " unpacked)";
            return Result::Damaged;
        }
        if (e.method != 0 && e.method != Z_DEFLATED) {
            why = "compression method " + std::to_string(e.method) + " (only stored and deflated entries are read)";
            return Result::Damaged;
        }
        unzFile z = acquire();
        if (!z) {
            why = "the archive cannot be opened again";
            return Result::Damaged;
        }
        // Failures come back as a Result, so the handle returns to the pool after a damaged entry
        // too.
        Result r = readEntry(z, e, out, why);
        release(z);
        return r;
    }

    bool exists(const std::string& name) const override { return entries_.count(name) != 0; }
    std::string describe() const override { return "zip " + path_; }

private:
    struct Entry {
        unz64_file_pos pos;
        uint64_t size, packed;
        unsigned long method;
    };

    static Result readEntry(unzFile z, const Entry& e, std::vector<uint8_t>& out, std::string& why) {
        unz64_file_pos pos = e.pos;
        int rc = unzGoToFilePos64(z, &pos);
        if (rc == UNZ_OK) rc = unzOpenCurrentFile(z);
        if (rc != UNZ_OK) {
            why = "its local header is damaged (minizip error " + std::to_string(rc) + ")";
            return Result::Damaged;
        }
        out.assign((size_t)e.size, 0);
        uint64_t got = 0;
        while (got < e.size) {
            unsigned chunk = (unsigned)std::min<uint64_t>(e.size - got, 1u << 20);
            int n = unzReadCurrentFile(z, out.data() + got, chunk);
            // Zero means the stream ended early: rc stays non-negative and the length check below
            // reports it. A negative value is a minizip error and is reported as damaged data.
            if (n <= 0) {
                rc = n;
                break;
            }
            got += (uint64_t)n;
        }
        // One byte past the declared size must find the end: a longer stream is damage too.
        uint8_t extra = 0;
        // For an empty entry the loop never runs, and this probe alone confirms that there is no
        // data.
        int tail = rc < 0 ? rc : unzReadCurrentFile(z, &extra, 1);
        int closed = unzCloseCurrentFile(z);  // checks the CRC once the whole entry was read
        if (rc < 0 || tail < 0) {
            why = "its data is damaged (minizip error " + std::to_string(rc < 0 ? rc : tail) + ")";
        } else if (got != e.size || tail != 0) {
            why = "its data is not the length its directory gives (" + std::to_string(e.size) + " bytes)";
        } else if (closed == UNZ_CRCERROR) {
            why = "its CRC does not match";
        } else if (closed != UNZ_OK) {
            why = "minizip error " + std::to_string(closed);
        } else {
            return Result::Ok;
        }
        // Drops partly unpacked bytes, so a Damaged result never comes with data.
        out.clear();
        return Result::Damaged;
    }

    // Lends a handle to one caller at a time, since a minizip handle keeps a single current entry
    // and read position. Opening happens outside the lock so that other reads need not wait for
    // it; null means the open failed.
    unzFile acquire() const {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!idle_.empty()) {
                unzFile z = idle_.back();
                idle_.pop_back();
                return z;
            }
        }
        return unzOpen64(path_.c_str());
    }

    void release(unzFile z) const {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (idle_.size() < kMaxIdleHandles) {
                idle_.push_back(z);
                return;
            }
        }
        unzClose(z);
    }

    std::string path_;
    std::unordered_map<std::string, Entry> entries_;  // filled before the source is shared; read-only after
    mutable std::mutex mutex_;
    mutable std::vector<unzFile> idle_;
};

}  // namespace

std::shared_ptr<AssetSource> zipSource(const std::string& path) {
    auto source = std::make_shared<ZipSource>(path);
    std::string why;
    // After a failed index the map is empty, so the source is still usable and its reads return
    // Missing.
    if (!source->index(why))
        log("[files] \"%s\" cannot be used as the asset archive: %s; every asset will be missing", path.c_str(),
            why.c_str());
    return source;
}

std::shared_ptr<AssetSource> sourceAt(const std::string& folderOrZip) {
    std::error_code ec;
    // With the error_code overload a failed query yields false instead of throwing, so a missing
    // path goes on to zipSource.
    if (std::filesystem::is_directory(folderOrZip, ec)) return folderSource(folderOrZip);
    return zipSource(folderOrZip);
}

}  // namespace sk::files
