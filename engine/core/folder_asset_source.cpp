#include "engine/core/asset_source.h"
#include "engine/core/files.h"

#include <filesystem>

namespace sk::files {

namespace {

class FolderSource : public AssetSource {
public:
    explicit FolderSource(std::string dir) : dir_(std::move(dir)) {}

    Result read(const std::string& name, std::vector<uint8_t>& out, std::string& why) const override {
        const std::string path = dir_ + "/" + name;
        auto data = readFile(path, &why);
        // Something there that is not a readable file (a directory, a FIFO, no permission) is
        // named with its reason; only nothing at all is a missing asset.
        if (!data) return nothingAt(path) ? Result::Missing : Result::Damaged;
        out = std::move(*data);
        return Result::Ok;
    }
    bool exists(const std::string& name) const override {
        std::error_code ec;
        // Anything under the name counts, so reading it says what is wrong with it.
        return std::filesystem::exists(dir_ + "/" + name, ec);
    }
    std::string describe() const override { return "folder " + dir_; }

private:
    std::string dir_;
};

}  // namespace

std::shared_ptr<AssetSource> folderSource(const std::string& dir) { return std::make_shared<FolderSource>(dir); }

std::string assetNameProblem(const std::string& name) {
    if (name.empty()) return "an empty name";
    if (name[0] == '/') return "an absolute path";
    if (name.find('\\') != std::string::npos) return "a backslash";
    size_t start = 0;
    // Whole segments are compared, so "a/../b" is refused at its second segment while "a..b"
    // passes.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return "a \"..\" segment";
        start = end + 1;
    }
    return {};
}

}  // namespace sk::files
