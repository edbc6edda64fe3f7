/*
 * Passes reads to the wrapped source and logs a name at its first successful read, with one mutex
 * guarding both the seen names and the file.
 */
#include "hosts/desktop/asset_log.h"

#include <cerrno>
#include <cstring>

namespace runner {

std::shared_ptr<AssetLog> AssetLog::open(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = "cannot write the asset log " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::shared_ptr<AssetLog> log(new AssetLog());
    log->file_ = f;
    return log;
}

AssetLog::~AssetLog() {
    if (file_) std::fclose(file_);
}

AssetLog::Result AssetLog::read(const std::string& name, std::vector<uint8_t>& out, std::string& why) const {
    const Result r = inner_->read(name, out, why);
    // A failed read is not remembered, so a name that fails and later loads is logged at the later
    // read.
    if (r == Result::Ok) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (seen_.insert(name).second) {
            std::fprintf(file_, "%.3f %s\n", clock_.load(), name.c_str());
            std::fflush(file_);
        }
    }
    return r;
}

}  // namespace runner
