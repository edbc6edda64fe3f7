// Ducking over the recording backend: long.mp3 (1 s) is the voice line, short.mp3 (0.15 s) an
// effect; what a device would hear is the backend's effects volume x each effect's own volume.
#include "engine/audio/ducking_audio.h"
#include "engine/audio/recording/recording_audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using sk::DuckingAudio;
using sk::RecordingAudio;
using sk::SoundId;

namespace {

constexpr float kDuck = DuckingAudio::kDuck;

class DuckingTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedRoot_ = sk::files::assetSource();
        sk::files::setAssetRoot(std::string(SK_TEST_FIXTURES) + "/audio");
        sk::setLogToStderr(false);
        sk::setLogSink([this](const std::string& l) { logs_.push_back(l); });
        auto rec = std::make_unique<RecordingAudio>();
        rec_ = rec.get();
        duck_ = std::make_unique<DuckingAudio>(std::move(rec));
        duck_->setVoiceFiles({"long.mp3"});
    }
    void TearDown() override {
        duck_.reset();
        sk::setLogSink(nullptr);
        sk::setLogToStderr(true);
        sk::files::setAssetSource(savedRoot_);
    }
    void seconds(double s) {
        for (int i = 0; i < (int)(s * 60 + 0.5); ++i) duck_->update(1.0f / 60);
    }
    float music() const { return rec_->backgroundMusicVolume(); }
    std::unique_ptr<DuckingAudio> duck_;
    RecordingAudio* rec_ = nullptr;
    std::shared_ptr<const sk::files::AssetSource> savedRoot_;
    std::vector<std::string> logs_;
};

TEST_F(DuckingTest, AVoiceLineLowersOtherEffectsAndMusicUntilItEnds) {
    duck_->playBackgroundMusic("short.mp3", true);
    SoundId loop = duck_->playEffect("short.mp3", true);
    SoundId voice = duck_->playEffect("long.mp3", false);
    EXPECT_TRUE(duck_->ducking());
    EXPECT_FLOAT_EQ(rec_->heardVolume(voice), 1.0f);
    EXPECT_FLOAT_EQ(rec_->heardVolume(loop), kDuck);
    EXPECT_FLOAT_EQ(music(), kDuck);
    SoundId during = duck_->playEffect("short.mp3", true);
    EXPECT_FLOAT_EQ(rec_->heardVolume(during), kDuck);
    // The game still sees its own volumes.
    EXPECT_FLOAT_EQ(duck_->backgroundMusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(duck_->effectsVolume(), 1.0f);

    seconds(1.1);  // the voice line ends on its own
    EXPECT_FALSE(rec_->isEffectPlaying(voice));
    EXPECT_FALSE(duck_->ducking());
    EXPECT_FLOAT_EQ(rec_->heardVolume(loop), 1.0f);
    EXPECT_FLOAT_EQ(rec_->heardVolume(during), 1.0f);
    EXPECT_FLOAT_EQ(music(), 1.0f);
}

TEST_F(DuckingTest, WithoutAVoiceLineNothingIsLowered) {
    SoundId a = duck_->playEffect("short.mp3", true);
    duck_->playBackgroundMusic("short.mp3", true);
    SoundId b = duck_->playEffect("short.mp3", false);
    seconds(0.5);
    EXPECT_FALSE(duck_->ducking());
    EXPECT_FLOAT_EQ(rec_->heardVolume(a), 1.0f);
    EXPECT_FALSE(rec_->isEffectPlaying(b));
    EXPECT_FLOAT_EQ(music(), 1.0f);
    for (const auto& e : rec_->events()) EXPECT_NE(e.kind, sk::AudioEvent::EffectVolume);
}

TEST_F(DuckingTest, NestedVoiceLinesStayLoudAndTheDuckLastsUntilTheLastOneEnds) {
    SoundId loop = duck_->playEffect("short.mp3", true);
    SoundId first = duck_->playEffect("long.mp3", false);
    seconds(0.5);
    SoundId second = duck_->playEffect("long.mp3", false);
    EXPECT_FLOAT_EQ(rec_->heardVolume(first), 1.0f);
    EXPECT_FLOAT_EQ(rec_->heardVolume(second), 1.0f);
    seconds(0.6);  // the first is over, the second still speaks
    EXPECT_FALSE(rec_->isEffectPlaying(first));
    EXPECT_FLOAT_EQ(rec_->heardVolume(loop), kDuck);
    seconds(0.5);
    EXPECT_FLOAT_EQ(rec_->heardVolume(loop), 1.0f);
}

TEST_F(DuckingTest, AVoiceLineStoppedEarlyOrCutByStopAllEndsTheDuckAtOnce) {
    duck_->playBackgroundMusic("short.mp3", true);
    SoundId loop = duck_->playEffect("short.mp3", true);
    SoundId voice = duck_->playEffect("long.mp3", false);
    duck_->stopEffect(voice);
    EXPECT_FLOAT_EQ(rec_->heardVolume(loop), 1.0f);
    EXPECT_FLOAT_EQ(music(), 1.0f);
    // Stopping an effect that is not a voice line leaves the duck on.
    duck_->playEffect("long.mp3", false);
    duck_->stopEffect(loop);
    EXPECT_TRUE(duck_->ducking());
    EXPECT_FLOAT_EQ(music(), kDuck);
    duck_->stopAllEffects();
    EXPECT_FALSE(duck_->ducking());
    EXPECT_FLOAT_EQ(music(), 1.0f);
}

// The game's volumes and toggles keep their meaning while a voice line plays: ducking only
// multiplies what the game set, and the game's last word holds once the voice line is over.
TEST_F(DuckingTest, TheGamesVolumeChangesDuringADuckHoldAfterIt) {
    duck_->playBackgroundMusic("short.mp3", true);
    SoundId loop = duck_->playEffect("short.mp3", true);
    SoundId voice = duck_->playEffect("long.mp3", false);
    duck_->setBackgroundMusicVolume(0.0f);  // music switched off mid-line
    EXPECT_FLOAT_EQ(music(), 0.0f);
    EXPECT_FLOAT_EQ(duck_->backgroundMusicVolume(), 0.0f);
    duck_->setEffectsVolume(0.0f);  // voice switched off: the voice line goes silent too
    EXPECT_FLOAT_EQ(rec_->heardVolume(voice), 0.0f);
    duck_->setEffectsVolume(1.0f);
    duck_->setEffectVolume(loop, 0.5f);  // an effect's own volume, set by the game
    EXPECT_FLOAT_EQ(rec_->heardVolume(loop), 0.5f * kDuck);
    duck_->setBackgroundMusicVolume(1.0f);
    EXPECT_FLOAT_EQ(music(), kDuck);
    seconds(1.1);
    EXPECT_FLOAT_EQ(rec_->heardVolume(loop), 0.5f);
    EXPECT_FLOAT_EQ(music(), 1.0f);
    EXPECT_FLOAT_EQ(duck_->backgroundMusicVolume(), 1.0f);
}

TEST_F(DuckingTest, TheVoiceListComesFromTheAssetsAndItsAbsenceIsLoggedOnce) {
    auto rec = std::make_unique<RecordingAudio>();
    RecordingAudio* r = rec.get();
    DuckingAudio d(std::move(rec));
    SoundId loop = d.playEffect("short.mp3", true);
    d.playEffect("long.mp3", false);
    d.playEffect("long.mp3", false);
    EXPECT_FLOAT_EQ(r->heardVolume(loop), 1.0f);  // the fixtures hold no voice_lines.txt
    EXPECT_EQ(logs_, std::vector<std::string>{"[audio] no voice_lines.txt: effects and music are not lowered under voice lines"});

    sk::files::setAssetRoot(SK_RESOURCES);  // the game's own list
    DuckingAudio game(std::make_unique<RecordingAudio>());
    EXPECT_TRUE(game.isVoice("GOOD JOB .mp3"));
    EXPECT_TRUE(game.isVoice("bramblewick.mp3"));
    EXPECT_FALSE(game.isVoice("thunderstorm.mp3"));
    EXPECT_FALSE(game.isVoice("main screen.mp3"));
}

}  // namespace
