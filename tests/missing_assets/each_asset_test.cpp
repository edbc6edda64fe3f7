// Each asset a screen reads in its first seconds, taken away in turn: the title, the level
// screen and every level still build and run those seconds without a crash (a picture becomes
// a placeholder; a sound, skeleton or particle file that is gone is left out by its reader).
#include "tests/game/game_harness.h"

#include "engine/core/asset_source.h"
#include "game/app/level_registry.h"
#include "game/screens/level_screen.h"

#include <mutex>
#include <set>

namespace gametest {
namespace {

// Reads the build's resources; remembers every name asked for, and hides one name if told to.
class WatchingSource : public sk::files::AssetSource {
public:
    WatchingSource(std::shared_ptr<const AssetSource> inner, std::string hidden)
        : inner_(std::move(inner)), hidden_(std::move(hidden)) {}
    Result read(const std::string& name, std::vector<uint8_t>& out, std::string& why) const override {
        note(name);
        return name == hidden_ ? Result::Missing : inner_->read(name, out, why);
    }
    bool exists(const std::string& name) const override {
        note(name);
        return name != hidden_ && inner_->exists(name);
    }
    std::string describe() const override { return "resources without \"" + hidden_ + "\""; }
    std::set<std::string> names() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return names_;
    }

private:
    void note(const std::string& name) const {
        std::lock_guard<std::mutex> lock(mutex_);
        names_.insert(name);
    }
    std::shared_ptr<const AssetSource> inner_;
    std::string hidden_;
    mutable std::mutex mutex_;
    mutable std::set<std::string> names_;
};

constexpr float kFirstSeconds = 1.0f;

class EachAssetRemoved : public GameTest, public ::testing::WithParamInterface<int> {
protected:
    // Runs the screen (-1 title, 0 level screen, 1 to 7 a level) for its first seconds and
    // returns what it read.
    std::set<std::string> runScreen(int screen, const std::string& hidden) {
        start(1024, 768, SK_RESOURCES);
        My_ScreenSize = {1024, 768};
        auto source = std::make_shared<WatchingSource>(sk::files::folderSource(SK_RESOURCES), hidden);
        sk::files::setAssetSource(source);
        if (screen < 0) {
            launch();
        } else if (screen == 0) {
            sk::Director::get().runWithScene(Level_screen::scene());
        } else {
            WhichLevel = screen;
            sk::Director::get().runWithScene(game::levelScene(screen));
        }
        h->advance(kFirstSeconds);
        // A tap in the middle and the back key: the screen's first answers run without it too.
        h->tap({512, 384});
        h->advance(0.3f);
        EXPECT_NE(sk::Director::get().getRunningScene(), nullptr);
        return source->names();
    }
};

TEST_P(EachAssetRemoved, TheScreenRunsItsFirstSecondsWithoutIt) {
    const int screen = GetParam();
    const std::set<std::string> used = runScreen(screen, "");
    ASSERT_GT(used.size(), 3u);
    RecordProperty("assets", (int)used.size());
    for (const std::string& name : used) {
        SCOPED_TRACE("without " + name);
        runScreen(screen, name);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, EachAssetRemoved, ::testing::Range(-1, 8), [](const ::testing::TestParamInfo<int>& i) {
    return i.param < 0 ? std::string("Title") : i.param == 0 ? std::string("LevelScreen") : "Level" + std::to_string(i.param);
});

}  // namespace
}  // namespace gametest
