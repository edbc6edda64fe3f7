// A fresh, empty folder under the system's temporary folder ($TMPDIR, else /tmp), removed with
// everything in it when the object goes. A replay run without --data writes its store and
// pictures there, so what an earlier run stored cannot change what the replay does.
#pragma once
#include <memory>
#include <string>

namespace runner {

class ScratchFolder {
public:
    /// Null, with `error` set, when no folder can be made.
    static std::unique_ptr<ScratchFolder> create(std::string& error);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    explicit ScratchFolder(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

}  // namespace runner
