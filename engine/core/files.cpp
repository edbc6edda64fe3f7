#include "engine/core/files.h"
#include "engine/core/log.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        case AssetSource::Result::Failed:  // the source wrote its line
            if (loud) remember(name);
            return std::nullopt;
    }
    return std::nullopt;
}

// What a file's type is called in a refusal.
const char* typeName(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a directory";
    if (S_ISFIFO(mode)) return "it is a FIFO";
    if (S_ISSOCK(mode)) return "it is a socket";
    if (S_ISCHR(mode)) return "it is a character device";
    if (S_ISBLK(mode)) return "it is a block device";
    return "it is not a regular file";
}

std::string errnoText(int err) {
    if (err == ENOENT || err == ENOTDIR) return "there is no such file";
    // "Permission denied" reads "permission denied" after a colon; "I/O error" keeps its case.
    std::string text = std::strerror(err);
    if (text.size() > 1 && std::islower((unsigned char)text[1])) text[0] = (char)std::tolower((unsigned char)text[0]);
    return text;
}

// Opens a regular file for reading, or says why not. Non-blocking, so a FIFO (which would wait
// for a writer) is opened at once and then refused by its type like any other non-file.
int openRegularFile(const std::string& path, std::string& problem) {
    problem.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        // A socket cannot be opened at all: name its type rather than the open's error.
        problem = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? typeName(st.st_mode) : errnoText(err);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) problem = errnoText(errno);
    else if (!S_ISREG(st.st_mode)) problem = typeName(st.st_mode);
    if (!problem.empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<std::vector<uint8_t>> readRegularFile(const std::string& path, std::string& problem) {
    int fd = openRegularFile(path, problem);
    if (fd < 0) return std::nullopt;
    // The size is a hint only (the file may change while it is read): the read goes on to the
    // end, and one byte of room past the size finds that end without growing the buffer.
    struct stat st {};
    size_t room = ::fstat(fd, &st) == 0 && st.st_size > 0 ? (size_t)st.st_size + 1 : 4096;
    std::vector<uint8_t> data(room);
    size_t got = 0;
    while (true) {
        if (got == data.size()) data.resize(data.size() * 2);
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = errnoText(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        got += (size_t)n;
    }
    ::close(fd);
    data.resize(got);
    return data;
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

bool assetExists(const std::string& name) {
    return assetNameProblem(name).empty() && assetSource()->check(name) == AssetSource::Result::Ok;
}

bool expectAsset(const std::string& name) {
    if (!nameAccepted(name, true)) return false;
    switch (assetSource()->check(name)) {
        case AssetSource::Result::Ok: return true;
        case AssetSource::Result::Failed: remember(name); return false;  // the source wrote its line
        default: reportMissingAsset(name); return false;
    }
}

bool assetPartReady(const std::string& part) {
    auto source = assetSource();
    if (source->partPresent(part)) return true;
    source->requestPart(part);
    return false;
}

std::optional<std::vector<uint8_t>> readFile(const std::string& path, std::string* why) {
    std::string problem;
    std::optional<std::vector<uint8_t>> data = readRegularFile(path, problem);
    if (!data && why) *why = problem;
    return data;
}

std::string fileProblem(const std::string& path) {
    std::string problem;
    int fd = openRegularFile(path, problem);
    if (fd < 0) return problem;
    // One byte read shows a file that opens but cannot be read.
    uint8_t byte = 0;
    ssize_t n;
    do n = ::read(fd, &byte, 1);
    while (n < 0 && errno == EINTR);
    if (n < 0) problem = errnoText(errno);
    ::close(fd);
    return problem;
}

bool nothingAt(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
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
