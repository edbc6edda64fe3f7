// The asset sources behind sk::files: a folder and a package-shaped zip give the same bytes,
// a damaged or truncated archive reads as missing assets with a clear log line, names that would
// leave the assets are refused, and reads from many threads at once stay correct.
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/zip_asset_source.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace sk;

namespace {

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// A picture-sized run of bytes that deflates well, so a flipped byte lands inside a deflate stream.
std::vector<uint8_t> pattern(size_t n, int seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = (uint8_t)((i * 7 + (size_t)seed) % 61);
    return v;
}

struct Asset {
    std::string name;
    std::vector<uint8_t> bytes;
    bool deflate;
};

class AssetSources : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/sk-assets-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        saved_ = files::assetSource();
        setLogToStderr(false);
        setLogSink([this](const std::string& l) { logs_.push_back(l); });
        files::setStrict(true);
        files::clearMissingAssets();
        assets_ = {
            {"panda.json", bytesOf("{\"skeleton\":{}}"), true},
            {"Click.mp3", pattern(3000, 1), false},
            {"LOOK IT'S RAINING .mp3", pattern(500, 2), false},  // spaces and a quote, as the game names it
            {"bg.png", pattern(40000, 3), true},
            {"sub/page.png", pattern(100, 4), true},
        };
        fs::create_directories(dir_ / "folder" / "sub");
        for (const auto& a : assets_) write(dir_ / "folder" / a.name, a.bytes);
        zip_ = (dir_ / "game.zip").string();
        writeZip(zip_, assets_);
    }
    void TearDown() override {
        files::setAssetSource(saved_);
        files::setStrict(false);
        files::clearMissingAssets();
        setLogSink(nullptr);
        setLogToStderr(true);
        fs::remove_all(dir_);
    }

    static void write(const fs::path& p, const std::vector<uint8_t>& b) {
        std::ofstream(p, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
    }
    static std::vector<uint8_t> read(const fs::path& p) { return *files::readFile(p.string()); }

    // The layout the packaging script writes: a directory entry, then every asset under assets/.
    static void writeZip(const std::string& path, const std::vector<Asset>& assets, const char* prefix = "assets/") {
        zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
        ASSERT_TRUE(z);
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip64(z, prefix, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0), ZIP_OK);
        zipCloseFileInZip(z);
        for (const auto& a : assets) {
            std::string name = prefix + a.name;
            ASSERT_EQ(zipOpenNewFileInZip64(z, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                            a.deflate ? Z_DEFLATED : 0, a.deflate ? 9 : 0, 0),
                      ZIP_OK);
            zipWriteInFileInZip(z, a.bytes.data(), (unsigned)a.bytes.size());
            zipCloseFileInZip(z);
        }
        zipClose(z, nullptr);
    }

    // Offset of an entry's data in the archive, found by its bytes' position after the name.
    size_t offsetAfterName(const std::vector<uint8_t>& zip, const std::string& name) {
        auto it = std::search(zip.begin(), zip.end(), name.begin(), name.end());
        return (size_t)(it - zip.begin()) + name.size();
    }

    int logsContaining(const std::string& text) const {
        int n = 0;
        for (const auto& l : logs_) n += l.find(text) != std::string::npos;
        return n;
    }

    fs::path dir_;
    std::string zip_;
    std::vector<Asset> assets_;
    std::shared_ptr<const files::AssetSource> saved_;
    std::vector<std::string> logs_;
};

TEST_F(AssetSources, FolderAndZipGiveTheSameBytes) {
    for (const auto& [label, source] : std::vector<std::pair<std::string, std::shared_ptr<files::AssetSource>>>{
             {"folder", files::sourceAt((dir_ / "folder").string())}, {"zip", files::sourceAt(zip_)}}) {
        SCOPED_TRACE(label);
        files::setAssetSource(source);
        for (const auto& a : assets_) {
            EXPECT_TRUE(files::assetExists(a.name)) << a.name;
            auto got = files::readAsset(a.name);
            ASSERT_TRUE(got) << a.name;
            EXPECT_EQ(*got, a.bytes) << a.name;
        }
        EXPECT_EQ(files::readAssetText("panda.json"), "{\"skeleton\":{}}");
        // The archive's own folder entry and names outside assets/ are not assets.
        EXPECT_FALSE(files::assetExists("nothing.png"));
        EXPECT_FALSE(files::readAsset("nothing.png"));
        EXPECT_EQ(files::missingAssets(), std::vector<std::string>{"nothing.png"});
        files::clearMissingAssets();
    }
    EXPECT_EQ(logsContaining("cannot be"), 0);
}

TEST_F(AssetSources, EntriesOutsideTheAssetsFolderAreNotAssets) {
    writeZip((dir_ / "flat.zip").string(), assets_, "");
    files::setAssetSource(files::sourceAt((dir_ / "flat.zip").string()));
    EXPECT_FALSE(files::assetExists("panda.json"));
    EXPECT_FALSE(files::readAsset("panda.json"));
}

// Each damage: how to make it, whether the whole archive is unusable (one line at open), and
// which asset then fails to read.
TEST_F(AssetSources, DamagedArchivesReadAsMissingAssetsWithOneClearLine) {
    const std::vector<uint8_t> good = read(zip_);
    struct Case {
        std::string label;
        std::function<std::vector<uint8_t>()> make;
        bool wholeArchive;  // nothing can be read, one "[files] ... asset archive" line at open
        std::string damagedAsset;
    };
    const std::vector<Case> cases = {
        {"truncated to half", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2); }, true, ""},
        {"last bytes cut", [&] { return std::vector<uint8_t>(good.begin(), good.end() - 5); }, true, ""},
        {"empty file", [] { return std::vector<uint8_t>(); }, true, ""},
        {"not a zip", [] { return pattern(5000, 9); }, true, ""},
        {"directory overwritten",
         [&] {
             auto z = good;
             // The first central-directory header ("PK\1\2"): break its signature.
             const uint8_t sig[] = {'P', 'K', 1, 2};
             auto it = std::search(z.begin(), z.end(), sig, sig + 4);
             *(it + 2) = 9;
             return z;
         },
         true, ""},
        {"deflated data damaged",
         [&] {
             auto z = good;
             size_t at = offsetAfterName(z, "assets/bg.png");
             for (size_t i = 10; i < 60; ++i) z[at + i] ^= 0x5a;
             return z;
         },
         false, "bg.png"},
        {"directory promises far more than the entry holds",
         [&] {
             auto z = good;
             // The name's second appearance is in the central directory, 46 bytes into its header;
             // the unpacked size sits at 24.
             const std::string name = "assets/Click.mp3";
             auto first = std::search(z.begin(), z.end(), name.begin(), name.end());
             auto second = std::search(first + 1, z.end(), name.begin(), name.end());
             const size_t header = (size_t)(second - z.begin()) - 46;
             const uint8_t huge[4] = {0x00, 0x00, 0x00, 0x0f};  // 240 MiB
             std::copy(huge, huge + 4, z.begin() + (long)header + 24);
             return z;
         },
         false, "Click.mp3"},
        {"stored data damaged (CRC)",
         [&] {
             auto z = good;
             z[offsetAfterName(z, "assets/Click.mp3") + 100] ^= 0xff;
             return z;
         },
         false, "Click.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        logs_.clear();
        files::clearMissingAssets();
        const fs::path bad = dir_ / "bad.zip";
        write(bad, c.make());
        files::setAssetSource(files::sourceAt(bad.string()));
        EXPECT_EQ(logsContaining("cannot be used as the asset archive"), c.wholeArchive ? 1 : 0);
        for (const auto& a : assets_) {
            const bool fails = c.wholeArchive || a.name == c.damagedAsset;
            auto got = files::readAsset(a.name);
            EXPECT_EQ(!got, fails) << a.name;
            if (got) {
                EXPECT_EQ(*got, a.bytes) << a.name;
            }
        }
        // A failed read is reported like a missing asset, so strict tests and the game see the same.
        if (c.wholeArchive) {
            EXPECT_EQ(files::missingAssets().size(), assets_.size());
        } else {
            EXPECT_EQ(files::missingAssets(), std::vector<std::string>{c.damagedAsset});
            EXPECT_EQ(logsContaining("asset \"" + c.damagedAsset + "\" in the zip"), 1);
            if (c.label.find("promises") != std::string::npos) {
                EXPECT_EQ(logsContaining("sizes that do not fit"), 1);
            }
        }
    }
}

TEST_F(AssetSources, AMissingArchiveSaysSo) {
    files::setAssetSource(files::sourceAt((dir_ / "nowhere.zip").string()));
    EXPECT_EQ(logsContaining("there is no such file"), 1);
    EXPECT_FALSE(files::readAsset("panda.json"));
}

// What stands under a file's name but cannot be read as one: each is refused with one line that
// names it and says why, never an exception and never a wait (a FIFO has no writer here).
struct NotAFile {
    const char* kind;
    std::function<void(const fs::path&)> make;
    std::string reason;
};

std::vector<NotAFile> notFiles() {
    std::vector<NotAFile> cases = {
        {"directory", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "it is a directory"},
#ifndef __EMSCRIPTEN__  // node's file system layer for wasm has no FIFOs and no /proc
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "it is a FIFO"},
        // A regular file whose read fails: the reading process's own memory at address 0.
        {"read error", [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); }, "input/output error"},
#endif
    };
    // Root reads whatever its permissions say.
    if (::geteuid() != 0)
        cases.push_back({"no permission", [](const fs::path& p) {
                             std::ofstream(p) << "x";
                             fs::permissions(p, fs::perms::none);
                         },
                         "permission denied"});
    return cases;
}

TEST_F(AssetSources, WhatIsNoReadableFileIsRefusedWithItsReason) {
    files::setAssetSource(files::folderSource((dir_ / "folder").string()));
    for (const auto& c : notFiles()) {
        SCOPED_TRACE(c.kind);
        const fs::path path = dir_ / c.kind;
        c.make(path);
        std::string why;
        EXPECT_FALSE(files::readFile(path.string(), &why));
        EXPECT_EQ(why, c.reason);
        EXPECT_EQ(files::fileProblem(path.string()), c.reason);
        EXPECT_FALSE(files::nothingAt(path.string()));

        // As an asset in the folder: one line, and the game goes on as for a missing asset.
        c.make(dir_ / "folder" / (std::string(c.kind) + ".png"));
        const std::string name = std::string(c.kind) + ".png";
        logs_.clear();
        files::clearMissingAssets();
        EXPECT_FALSE(files::readAsset(name));
        EXPECT_EQ(logs_, std::vector<std::string>{"[files] asset \"" + name + "\" in the folder " +
                                                  (dir_ / "folder").string() + " cannot be read: " + c.reason});
        EXPECT_EQ(files::missingAssets(), std::vector<std::string>{name});
    }
    EXPECT_TRUE(files::nothingAt((dir_ / "nothing here").string()));
    EXPECT_EQ(files::fileProblem((dir_ / "nothing here").string()), "there is no such file");
}

TEST_F(AssetSources, AnArchivePathThatIsNoReadableFileIsRefusedWithItsReason) {
    for (const auto& c : notFiles()) {
        SCOPED_TRACE(c.kind);
        const fs::path path = dir_ / (std::string(c.kind) + ".zip");
        c.make(path);
        logs_.clear();
        files::setAssetSource(files::zipSource(path.string()));
        EXPECT_EQ(logs_, std::vector<std::string>{"[files] \"" + path.string() + "\" cannot be used as the asset archive: " +
                                                  c.reason + "; every asset will be missing"});
        EXPECT_FALSE(files::readAsset("panda.json"));
        EXPECT_EQ(logsContaining("[files] missing asset \"panda.json\""), 1);
    }
}

TEST_F(AssetSources, NamesThatLeaveTheAssetsAreRefused) {
    // A file beside the asset folder, which a "../" name would reach.
    write(dir_ / "secret.txt", bytesOf("not an asset"));
    for (const auto& source : {files::sourceAt((dir_ / "folder").string()), files::sourceAt(zip_)}) {
        files::setAssetSource(source);
        for (const std::string& name : std::vector<std::string>{"../secret.txt", "sub/../../secret.txt", "..", "sub/..", "/etc/hostname",
                                       (dir_ / "secret.txt").string(), "..\\secret.txt", ""}) {
            SCOPED_TRACE(name);
            logs_.clear();
            EXPECT_FALSE(files::readAsset(name));
            EXPECT_FALSE(files::readAssetQuietly(name));
            EXPECT_FALSE(files::assetExists(name));
            EXPECT_EQ(logsContaining("[files] refusing the asset name"), 1);
        }
        // Dots inside a name are ordinary characters.
        EXPECT_EQ(files::assetNameProblem("a..b.png"), "");
        EXPECT_EQ(files::assetNameProblem("sub/page.png"), "");
    }
}

TEST_F(AssetSources, QuietReadsLogNothing) {
    files::setAssetSource(files::sourceAt(zip_));
    EXPECT_TRUE(files::readAssetQuietly("panda.json"));
    EXPECT_FALSE(files::readAssetQuietly("nothing.png"));
    EXPECT_TRUE(logs_.empty());
    EXPECT_TRUE(files::missingAssets().empty());
}

// Pictures are decoded on worker threads: many readers at once, each checking every byte.
TEST_F(AssetSources, ParallelReadsFromTheZipAreExact) {
    files::setAssetSource(files::sourceAt(zip_));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 12; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 40; ++round) {
                const Asset& a = assets_[(size_t)(t + round) % assets_.size()];
                auto got = files::readAssetQuietly(a.name);
                if (!got || *got != a.bytes) ++wrong;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
