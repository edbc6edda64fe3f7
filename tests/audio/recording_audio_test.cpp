// The recording backend checks each sound it is asked for as a real backend would, so a run with
// --mute or headless reports the same damaged files: one line per file, the first time it is
// played, and nothing for a good one.
#include "engine/audio/recording/recording_audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class RecordingAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/sk-recording-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        const fs::path fixtures = fs::path(SK_TEST_FIXTURES) / "audio";
        fs::copy_file(fixtures / "short.mp3", dir_ / "good.mp3");
        fs::copy_file(fixtures / "not_audio.mp3", dir_ / "not_audio.mp3");
        std::ofstream(dir_ / "empty.mp3").flush();
        // The first frame header, and less than the frame it announces.
        std::ifstream in(fixtures / "short.mp3", std::ios::binary);
        std::string head(60, '\0');
        in.read(head.data(), (std::streamsize)head.size());
        std::ofstream(dir_ / "cut.mp3", std::ios::binary) << head.substr(0, (size_t)in.gcount());
        fs::create_directories(dir_ / "folder.mp3");
        saved_ = sk::files::assetSource();
        sk::files::setAssetRoot(dir_.string());
        sk::setLogToStderr(false);
        sk::setLogSink([this](const std::string& l) { logs_.push_back(l); });
    }
    void TearDown() override {
        sk::setLogSink(nullptr);
        sk::setLogToStderr(true);
        sk::files::setAssetSource(saved_);
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::shared_ptr<const sk::files::AssetSource> saved_;
    std::vector<std::string> logs_;
};

TEST_F(RecordingAudioTest, EachFileThatCannotBePlayedGetsOneLineTheFirstTime) {
    const std::string folder = dir_.string();
    struct Case {
        std::string file;
        std::vector<std::string> lines;
    } cases[] = {
        {"good.mp3", {}},
        {"not_audio.mp3", {"[audio] cannot decode \"not_audio.mp3\": no MP3 audio frames in its 56 bytes"}},
        {"empty.mp3", {"[audio] cannot decode \"empty.mp3\": no MP3 audio frames in its 0 bytes"}},
        {"cut.mp3", {"[audio] cannot decode \"cut.mp3\": no MP3 audio frames in its 60 bytes"}},
        {"folder.mp3", {"[files] asset \"folder.mp3\" in the folder " + folder + " cannot be read: it is a directory"}},
        {"nothing.mp3", {"[files] missing asset \"nothing.mp3\""}},
    };
    sk::RecordingAudio audio;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        logs_.clear();
        audio.playEffect(c.file, false);
        EXPECT_EQ(logs_, c.lines);
        // A second play reads nothing again: only a missing file is reported at every play, as before.
        logs_.clear();
        audio.playEffect(c.file, false);
        EXPECT_EQ(logs_.size(), c.file == "nothing.mp3" ? 1u : 0u);
    }
    // Music is checked the same way, in a backend that has not seen the file yet.
    sk::RecordingAudio fresh;
    logs_.clear();
    fresh.playBackgroundMusic("not_audio.mp3", true);
    fresh.playBackgroundMusic("good.mp3", true);
    EXPECT_EQ(logs_, std::vector<std::string>{"[audio] cannot decode music \"not_audio.mp3\": no MP3 audio frames in its 56 bytes"});
    EXPECT_TRUE(fresh.isBackgroundMusicPlaying());
}

}  // namespace
