// Sound in the browser on Web Audio: effects with ids (looping or not), background music, the two
// volumes and each effect's own volume, each a gain node. MP3 bytes come from the asset source and
// are decoded once per file by the browser's decodeAudioData; a sound asked for before its file is
// decoded starts as soon as it is (it counts as playing meanwhile). Web Audio sources cannot
// pause, so a pause remembers where the sound was and a resume starts a new source from there.
//
// The page must have created the AudioContext inside a user gesture (the start button), as the
// browsers' autoplay rule asks; create() returns null where there is none. Ids are never reused,
// so a stale id stops nothing. Trace lines are the same as every other backend's. Ducking under
// voice lines comes from the director's wrapper, through the volume calls.
#pragma once
#include "engine/audio/audio.h"

#include <memory>
#include <set>
#include <string>

namespace sk {

class WebAudio : public AudioEngine {
public:
    /// Null (with a log line) when the page has no AudioContext.
    static std::unique_ptr<WebAudio> create();
    const char* name() const override { return "web_audio"; }

    SoundId playEffect(const std::string& file, bool loop) override;
    void stopEffect(SoundId id) override;
    void pauseEffect(SoundId id) override;
    void resumeEffect(SoundId id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    bool isEffectPlaying(SoundId id) const override;
    void preloadEffect(const std::string& file) override;
    void setEffectsVolume(float v) override;
    float effectsVolume() const override { return effectsVolume_; }
    void setEffectVolume(SoundId id, float v) override;

    void playBackgroundMusic(const std::string& file, bool loop) override;
    void stopBackgroundMusic() override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    bool isBackgroundMusicPlaying() const override;
    void setBackgroundMusicVolume(float v) override;
    float backgroundMusicVolume() const override { return musicVolume_; }

private:
    WebAudio() = default;
    /// Hands the file's bytes to the page for decoding (once per file); false when unreadable.
    bool ensureDecoded(const std::string& file);

    std::set<std::string> sent_;
    SoundId nextId_ = 1;
    float effectsVolume_ = 1, musicVolume_ = 1;
};

}  // namespace sk
