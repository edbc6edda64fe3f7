// The audio engine on SDL2_mixer: effects on mixer channels, background music on the mixer's
// music stream, MP3 (and WAV, OGG) decoding by SDL_mixer. Effects are decoded once per file and
// kept (files found through sk::files). Volumes apply at once to every channel, playing or not,
// and to the music.
//
// An effect id packs the channel (low 8 bits, 1-based) and that channel's generation (the rest);
// a channel's generation grows on every play, so an id whose sound finished or was stopped never
// touches a later sound on the same channel. When every channel is busy, the oldest effect that
// does not loop is cut to make room; if all of them loop, the play fails (id 0, one log line).
//
// Every request emits the same trace lines as the recording backend.
//
// A channel's mixer volume is the effects volume times its effect's own volume.
//
// Not done here: positional audio, per-effect pitch or pan, streaming effects.
#pragma once
#include "engine/audio/audio.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace sk {

class SdlMixerAudio : public AudioEngine {
public:
    struct Options {
        int channels = 32;  ///< at most 255
        int frequency = 44100;
        int bufferSamples = 1024;
    };
    /// Opens the audio device; null (and one log line) when there is none.
    static std::unique_ptr<SdlMixerAudio> create(const Options& options);
    static std::unique_ptr<SdlMixerAudio> create() { return create(Options{}); }
    ~SdlMixerAudio() override;

    const char* name() const override { return "sdl_mixer"; }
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

    void update(float dt) override;

    /// The volume (0..1) the mixer applies to this effect's channel now; -1 for a stale id.
    float mixerVolume(SoundId id) const;
    /// The volume (0..1) the mixer applies to the music now.
    float mixerMusicVolume() const;
    int channelCount() const { return (int)channels_.size(); }
    /// Effects currently playing or paused.
    int activeEffects() const;

private:
    struct Channel {
        uint32_t generation = 0;
        bool loop = false;
        bool active = false;  // a sound of ours was started and has not been seen to end
        uint64_t startedAt = 0;
        float gain = 1;  // the effect's own volume
    };
    explicit SdlMixerAudio(int channels);
    Mix_Chunk* chunk(const std::string& file);
    int channelOf(SoundId id) const;  // -1 when stale
    int freeChannel();

    std::vector<Channel> channels_;
    std::map<std::string, Mix_Chunk*> chunks_;
    Mix_Music* music_ = nullptr;
    std::vector<uint8_t> musicBytes_;  // what music_ streams from
    bool musicPaused_ = false;
    float effectsVolume_ = 1, musicVolume_ = 1;
    uint64_t plays_ = 0;
};

}  // namespace sk
