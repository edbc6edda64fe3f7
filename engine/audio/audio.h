// The audio engine the game talks to: sound effects with ids (looping or not), background music,
// and the two volumes. Volumes apply to sounds already playing. An id carries a generation, so a
// stale id (finished or stopped) never stops a later sound that reused its channel.
// Every effect also has a volume of its own (1 when it starts), multiplied with the effects volume:
// that is what lets effects be lowered under a voice line while the voice line stays loud.
// Backends: SDL_mixer (audio/sdl, MP3 decoding) and recording (audio/recording, tests and --mute).
// The director wraps whichever backend it is given in DuckingAudio (audio/ducking_audio.h).
#pragma once
#include <string>

namespace sk {

using SoundId = unsigned;  ///< 0 is never a valid id

class AudioEngine {
public:
    virtual ~AudioEngine() = default;
    virtual const char* name() const = 0;

    /// Starts an effect; returns its id (0 when it cannot be played).
    virtual SoundId playEffect(const std::string& file, bool loop = false) = 0;
    virtual void stopEffect(SoundId id) = 0;
    virtual void pauseEffect(SoundId id) = 0;
    virtual void resumeEffect(SoundId id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual bool isEffectPlaying(SoundId id) const = 0;
    virtual void preloadEffect(const std::string& file) { (void)file; }
    virtual void setEffectsVolume(float v) = 0;  ///< 0..1, clamped
    virtual float effectsVolume() const = 0;
    /// Volume of one effect, 0..1 (clamped), multiplied with the effects volume and applied at
    /// once while it plays; a stale id is ignored. Each effect starts at 1.
    virtual void setEffectVolume(SoundId id, float v) = 0;

    virtual void playBackgroundMusic(const std::string& file, bool loop = true) = 0;
    virtual void stopBackgroundMusic() = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    virtual bool isBackgroundMusicPlaying() const = 0;
    virtual void setBackgroundMusicVolume(float v) = 0;  ///< 0..1, clamped
    virtual float backgroundMusicVolume() const = 0;

    /// Called once per frame on the engine thread (finished-sound bookkeeping).
    virtual void update(float dt) { (void)dt; }
};

}  // namespace sk
