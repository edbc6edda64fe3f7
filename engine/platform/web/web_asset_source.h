// The browser's assets: the page fetches them in packs (the first with what the launch, the
// title and the level screen read, then one per level, each when it is wanted or when the
// network is free) and writes each pack's files into a folder of the page's file system. This
// source reads that folder and asks the page which packs are in (Module.skPacksIn[name]), so the
// game can wait for a level's pack on the loading picture instead of building the level from
// missing pictures; Module.skWantPack(name) asks the page to fetch a pack first. The page has
// one thread, so the questions go straight to it.
#pragma once
#include "engine/core/asset_source.h"

#include <memory>
#include <string>

namespace sk::files {

class WebAssetSource : public AssetSource {
public:
    /// Reads the packs' files from `dir`.
    explicit WebAssetSource(const std::string& dir) : dir_(dir), folder_(folderSource(dir)) {}

    Result read(const std::string& name, std::vector<uint8_t>& out, std::string& why) const override {
        return folder_->read(name, out, why);
    }
    bool exists(const std::string& name) const override { return folder_->exists(name); }
    std::string describe() const override { return "browser's packs in " + dir_; }
    bool partPresent(const std::string& part) const override;
    void requestPart(const std::string& part) const override;

private:
    std::string dir_;
    std::shared_ptr<AssetSource> folder_;
};

}  // namespace sk::files
