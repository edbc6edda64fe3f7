// Lowers effects and music while a voice line plays, over any backend: the wrapped engine does
// the playing, this only drives its volume calls. While at least one voice line plays, every
// other effect gets its own volume times kDuck (through setEffectVolume) and the music gets the
// game's music volume times kDuck (through setBackgroundMusicVolume); when the last voice line
// ends, is stopped or is cut by a stop-all, both go back. Voice lines themselves are never lowered,
// so two voice lines at once both stay at full volume.
//
// The game's own volumes keep their meaning: effectsVolume() and backgroundMusicVolume() return
// what the game set, and ducking only multiplies. The effects volume (the voice toggle) is passed
// through untouched, since it applies to voice lines too.
//
// Which files are voice lines comes from the asset "voice_lines.txt" (one file name per line,
// written by the asset generator from its manifest), read on the first play; setVoiceFiles()
// replaces it. Without the list nothing is lowered (one log line).
#pragma once
#include "engine/audio/audio.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace sk {

class DuckingAudio : public AudioEngine {
public:
    /// How far effects and music go down under a voice line (about -8 dB).
    static constexpr float kDuck = 0.4f;
    static constexpr const char* kVoiceList = "voice_lines.txt";

    explicit DuckingAudio(std::unique_ptr<AudioEngine> inner);
    AudioEngine& inner() { return *inner_; }
    void setVoiceFiles(std::set<std::string> files) { voiceFiles_ = std::move(files); }
    bool isVoice(const std::string& file);
    /// True while a voice line plays (or is paused).
    bool ducking() const { return !voices_.empty(); }

    const char* name() const override { return inner_->name(); }
    SoundId playEffect(const std::string& file, bool loop) override;
    void stopEffect(SoundId id) override;
    void pauseEffect(SoundId id) override { inner_->pauseEffect(id); }
    void resumeEffect(SoundId id) override { inner_->resumeEffect(id); }
    void stopAllEffects() override;
    void pauseAllEffects() override { inner_->pauseAllEffects(); }
    void resumeAllEffects() override { inner_->resumeAllEffects(); }
    bool isEffectPlaying(SoundId id) const override { return inner_->isEffectPlaying(id); }
    void preloadEffect(const std::string& file) override { inner_->preloadEffect(file); }
    void setEffectsVolume(float v) override { inner_->setEffectsVolume(v); }
    float effectsVolume() const override { return inner_->effectsVolume(); }
    void setEffectVolume(SoundId id, float v) override;

    void playBackgroundMusic(const std::string& file, bool loop) override { inner_->playBackgroundMusic(file, loop); }
    void stopBackgroundMusic() override { inner_->stopBackgroundMusic(); }
    void pauseBackgroundMusic() override { inner_->pauseBackgroundMusic(); }
    void resumeBackgroundMusic() override { inner_->resumeBackgroundMusic(); }
    bool isBackgroundMusicPlaying() const override { return inner_->isBackgroundMusicPlaying(); }
    void setBackgroundMusicVolume(float v) override;
    float backgroundMusicVolume() const override { return musicVolume_; }

    void update(float dt) override;

private:
    float duck() const { return ducking() ? kDuck : 1.0f; }
    void apply(bool wasDucking);
    void loadVoiceList();

    std::unique_ptr<AudioEngine> inner_;
    std::optional<std::set<std::string>> voiceFiles_;
    std::set<SoundId> voices_;
    std::map<SoundId, float> others_;  // effects that are not voice lines, with the game's own volume
    float musicVolume_;
};

}  // namespace sk
