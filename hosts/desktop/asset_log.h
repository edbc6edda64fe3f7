// --asset-log FILE: every asset the run reads, once each, in the order of first reads, as
//
//     <seconds> <name>
//
// (the runner's clock, three decimals, as in the trace; the name as the game asked for it). It
// wraps the run's asset source, so it sees the reads of worker threads too. scripts/web-packs
// uses it to split the browser's assets into what the title needs and what each level needs.
#pragma once
#include "engine/core/asset_source.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace runner {

class AssetLog : public sk::files::AssetSource {
public:
    /// Opens (truncates) the file; null with `error` set when it cannot be written.
    static std::shared_ptr<AssetLog> open(const std::string& path, std::string& error);
    /// The source it reads through (set once, before the first read).
    void wrap(std::shared_ptr<const AssetSource> inner) { inner_ = std::move(inner); }
    ~AssetLog() override;

    /// The clock the next first reads are stamped with.
    void setClock(double seconds) { clock_.store(seconds); }

    Result read(const std::string& name, std::vector<uint8_t>& out, std::string& why) const override;
    bool exists(const std::string& name) const override { return inner_->exists(name); }
    std::string describe() const override { return inner_->describe(); }

private:
    AssetLog() = default;
    std::shared_ptr<const AssetSource> inner_;
    std::FILE* file_ = nullptr;
    mutable std::mutex mutex_;
    mutable std::set<std::string> seen_;
    std::atomic<double> clock_{0};
};

}  // namespace runner
