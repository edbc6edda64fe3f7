// The audio engine on a host program's sound class: every request becomes a static call of
// org/stagekit/lib/StagekitSound through the current host bridge (on a phone, SoundPool for
// effects and MediaPlayer for music). The engine's ids stay here: the game gets a SoundId, the
// host hands back its own id for each effect it starts, and only this class ever sees that one.
// Ids are never reused, so a stale SoundId cannot reach a later sound.
//
// Whether an effect is still playing is kept here, from the MP3's length on the engine's clock
// (update), since a phone's sound pool does not report the end of a sound.
//
// A missing class or method, or a method that throws, costs that one request: the host bridge
// writes its log line, an effect that could not start gets id 0, and nothing else changes. A
// playEffect that answers 0 or a negative id is refused the same way, with one "[audio]" line.
// Volume calls are forwarded as they come, so a wrapper that ducks through them works here too.
//
// The host class's methods (JNI signatures):
//   preloadEffect(String)V      playEffect(String, boolean)I -> host id, > 0
//   stopEffect(I)V  pauseEffect(I)V  resumeEffect(I)V
//   stopAllEffects()V  pauseAllEffects()V  resumeAllEffects()V  setEffectsVolume(F)V
//   setEffectVolume(IF)V        one effect's own volume; the host plays it at that times the
//                               effects volume (on a SoundPool, the stream's volume)
//   playMusic(String, boolean)V  stopMusic()V  pauseMusic()V  resumeMusic()V  setMusicVolume(F)V
#pragma once
#include "engine/audio/audio.h"

#include <cstdint>
#include <map>
#include <string>

namespace sk {

class HostAudio : public AudioEngine {
public:
    static constexpr const char* kClass = "org/stagekit/lib/StagekitSound";

    const char* name() const override { return "host"; }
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
    bool isBackgroundMusicPlaying() const override { return musicPlaying_ && !musicPaused_; }
    void setBackgroundMusicVolume(float v) override;
    float backgroundMusicVolume() const override { return musicVolume_; }

    void update(float dt) override;

    /// Effects this engine still maps to a host id (playing, paused or just ended).
    size_t mappedEffects() const { return effects_.size(); }

private:
    struct Effect {
        int32_t hostId;
        bool loop;
        double remaining;  ///< seconds left on the engine's clock; <= 0: ended
        bool paused;
    };
    // An ended effect keeps its host id a while, so a stop the game sends after the end still
    // reaches the host (which ignores a stop of an ended sound); the oldest go past this many.
    static constexpr size_t kMaxMapped = 512;
    void forget(SoundId id);
    std::map<SoundId, Effect> effects_;
    SoundId nextId_ = 1;
    float effectsVolume_ = 1, musicVolume_ = 1;
    bool musicPlaying_ = false, musicPaused_ = false;
};

}  // namespace sk
