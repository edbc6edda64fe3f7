/*
 * Plays effects on SDL_mixer channels and one music track on its music stream. playEffect() gets
 * the decoded chunk from a per-file cache, picks a channel with freeChannel() and returns an id
 * made of channel and generation; later calls turn that id back into a channel through
 * channelOf(), which rejects stale ones. The channels_ table mirrors the mixer's state, and
 * because a sound can end without notice, the code asks Mix_Playing() as well as its own active
 * flag. Objects come only from create(), which opens the device that the destructor closes.
 */
#include "engine/audio/sdl/sdl_mixer_audio.h"
#include "engine/audio/trace_audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace sk {

namespace {
// The generation wraps from 0xffffff to 0 so that it still fits when shifted up by 8 bits in a
// 32-bit id.
constexpr uint32_t kGenerationMask = 0xffffff;  // 24 bits above the 8-bit channel number

// The mixer counts volume in whole steps from 0 to 128, so 0.3 becomes 38.4 and is rounded to 38;
// unitVolume() then reads it back as about 0.297.
int mixVolume(float v) { return (int)std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME); }
float unitVolume(int v) { return (float)v / MIX_MAX_VOLUME; }
}  // namespace

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::create(const Options& options) {
    // An id stores the channel number plus one in 8 bits, so channel 254, stored as 255, is the
    // last that fits.
    int channels = std::clamp(options.channels, 1, 255);
    // SDL counts subsystem users, so this pairs with the quit in the destructor even when the
    // window code has started audio too.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("[audio] no audio device: %s", SDL_GetError());
        return nullptr;
    }
    // Not fatal: without the MP3 decoder the device still opens, and formats such as WAV can still
    // play.
    if ((Mix_Init(MIX_INIT_MP3) & MIX_INIT_MP3) == 0) log("[audio] no MP3 decoder: %s", Mix_GetError());
    if (Mix_OpenAudio(options.frequency, MIX_DEFAULT_FORMAT, 2, options.bufferSamples) != 0) {
        log("[audio] cannot open the audio device: %s", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(channels);
    Mix_Volume(-1, MIX_MAX_VOLUME);
    Mix_VolumeMusic(MIX_MAX_VOLUME);
    return std::unique_ptr<SdlMixerAudio>(new SdlMixerAudio(channels));
}

SdlMixerAudio::SdlMixerAudio(int channels) : channels_((size_t)channels) {}

SdlMixerAudio::~SdlMixerAudio() {
    // Playback is halted before the chunks and music are freed, and both are freed before the
    // mixer that handles them is closed.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    for (auto& [file, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlMixerAudio::chunk(const std::string& file) {
    auto it = chunks_.find(file);
    // This can be null for a file that failed before. The cache owns the chunk, so callers must
    // not free it.
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = nullptr;
    if (auto bytes = files::readAsset(file)) {
        // A chunk is decoded whole here, so the bytes may go once it is loaded.
        c = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes->data(), (int)bytes->size()), 1);
        if (!c) log("[audio] cannot decode \"%s\": %s", file.c_str(), Mix_GetError());
    }
    // A file that fails is remembered too, so a missing sound is reported once, not every play.
    chunks_[file] = c;
    return c;
}

void SdlMixerAudio::preloadEffect(const std::string& file) { chunk(file); }

// Id 1283 is 5 * 256 + 3: the low byte 3 means channel 2, and the id is live only while that
// channel is active with generation 5. Id 0, a failed play, gives channel -1 and is rejected too.
int SdlMixerAudio::channelOf(SoundId id) const {
    int ch = (int)(id & 0xff) - 1;
    if (ch < 0 || ch >= (int)channels_.size()) return -1;
    const Channel& c = channels_[(size_t)ch];
    if (!c.active || c.generation != (id >> 8)) return -1;
    return ch;
}

int SdlMixerAudio::freeChannel() {
    int oldest = -1;
    for (size_t i = 0; i < channels_.size(); ++i) {
        Channel& c = channels_[i];
        // The mixer decides whether a channel is free, since a sound may have ended after the last
        // update(). A paused channel still counts as playing and is not taken here.
        if (!Mix_Playing((int)i)) {
            c.active = false;
            return (int)i;
        }
        // Looping sounds are never cut, as nothing would start them again; among the others the
        // smallest startedAt is the oldest. If all loop, oldest stays -1.
        if (!c.loop && (oldest < 0 || c.startedAt < channels_[(size_t)oldest].startedAt)) oldest = (int)i;
    }
    if (oldest >= 0) {
        Mix_HaltChannel(oldest);
        channels_[(size_t)oldest].active = false;
    }
    return oldest;
}

SoundId SdlMixerAudio::playEffect(const std::string& file, bool loop) {
    SoundId id = 0;
    Mix_Chunk* c = chunk(file);
    int ch = c ? freeChannel() : -1;
    if (c && ch < 0) log("[audio] every channel holds a looping sound; \"%s\" not played", file.c_str());
    if (ch >= 0) {
        // The channel may still carry the gain of its previous effect. Both gain and volume are
        // reset before the play call so that the sound starts at the right level.
        channels_[(size_t)ch].gain = 1;
        Mix_Volume(ch, mixVolume(effectsVolume_));
        if (Mix_PlayChannel(ch, c, loop ? -1 : 0) < 0) {
            log("[audio] cannot play \"%s\": %s", file.c_str(), Mix_GetError());
        } else {
            Channel& slot = channels_[(size_t)ch];
            // Raised only after a successful start, which makes ids from earlier plays on this
            // channel stale.
            slot.generation = (slot.generation + 1) & kGenerationMask;
            slot.loop = loop;
            slot.active = true;
            slot.startedAt = ++plays_;
            id = (slot.generation << 8) | (uint32_t)(ch + 1);
        }
    }
    audio_trace::play(id, file, loop);
    return id;
}

void SdlMixerAudio::stopEffect(SoundId id) {
    // Traced before the id is checked, so a stop for a stale id shows in the trace as it does with
    // the recording backend.
    audio_trace::stop(id);
    int ch = channelOf(id);
    if (ch < 0) return;
    Mix_HaltChannel(ch);
    channels_[(size_t)ch].active = false;
}

void SdlMixerAudio::pauseEffect(SoundId id) {
    int ch = channelOf(id);
    if (ch >= 0) Mix_Pause(ch);
}

void SdlMixerAudio::resumeEffect(SoundId id) {
    int ch = channelOf(id);
    if (ch >= 0) Mix_Resume(ch);
}

void SdlMixerAudio::stopAllEffects() {
    Mix_HaltChannel(-1);
    for (auto& c : channels_) c.active = false;
    audio_trace::stopAll();
}

void SdlMixerAudio::pauseAllEffects() {
    Mix_Pause(-1);
    audio_trace::pauseAll();
}

void SdlMixerAudio::resumeAllEffects() {
    Mix_Resume(-1);
    audio_trace::resumeAll();
}

bool SdlMixerAudio::isEffectPlaying(SoundId id) const {
    int ch = channelOf(id);
    return ch >= 0 && Mix_Playing(ch);
}

void SdlMixerAudio::setEffectsVolume(float v) {
    // With effects at 0.5, a channel whose own gain is 0.5 is set to 0.25, or 32 of 128 steps.
    effectsVolume_ = std::clamp(v, 0.0f, 1.0f);
    // Every channel, playing or not, keeping each effect's own volume.
    for (size_t i = 0; i < channels_.size(); ++i) Mix_Volume((int)i, mixVolume(effectsVolume_ * channels_[i].gain));
    audio_trace::effectsVolume(effectsVolume_);
}

void SdlMixerAudio::setEffectVolume(SoundId id, float v) {
    audio_trace::effectVolume(id, std::clamp(v, 0.0f, 1.0f));
    int ch = channelOf(id);
    if (ch < 0) return;
    channels_[(size_t)ch].gain = std::clamp(v, 0.0f, 1.0f);
    Mix_Volume(ch, mixVolume(effectsVolume_ * channels_[(size_t)ch].gain));
}

float SdlMixerAudio::mixerVolume(SoundId id) const {
    int ch = channelOf(id);
    // Passing -1 asks the mixer for its volume without changing it.
    return ch < 0 ? -1.0f : unitVolume(Mix_Volume(ch, -1));
}

float SdlMixerAudio::mixerMusicVolume() const { return unitVolume(Mix_VolumeMusic(-1)); }

int SdlMixerAudio::activeEffects() const {
    int n = 0;
    for (size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].active && Mix_Playing((int)i)) ++n;
    return n;
}

void SdlMixerAudio::playBackgroundMusic(const std::string& file, bool loop) {
    audio_trace::musicPlay(file, loop);
    // The old track must be freed before musicBytes_ is replaced below, because it streams from
    // that buffer.
    if (music_) {
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
        music_ = nullptr;
    }
    musicPaused_ = false;
    auto bytes = files::readAsset(file);
    if (!bytes) return;
    // Music is decoded while it plays, straight from these bytes: they live as long as music_.
    musicBytes_ = std::move(*bytes);
    music_ = Mix_LoadMUS_RW(SDL_RWFromConstMem(musicBytes_.data(), (int)musicBytes_.size()), 1);
    if (!music_) {
        log("[audio] cannot decode music \"%s\": %s", file.c_str(), Mix_GetError());
        return;
    }
    Mix_VolumeMusic(mixVolume(musicVolume_));
    // Music takes a number of plays, so 1 means once, whereas Mix_PlayChannel() takes a number of
    // repeats, where 0 means once.
    if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) log("[audio] cannot play music \"%s\": %s", file.c_str(), Mix_GetError());
}

void SdlMixerAudio::stopBackgroundMusic() {
    audio_trace::musicStop();
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    music_ = nullptr;
    musicPaused_ = false;
}

void SdlMixerAudio::pauseBackgroundMusic() {
    if (!music_) return;
    Mix_PauseMusic();
    musicPaused_ = true;
}

void SdlMixerAudio::resumeBackgroundMusic() {
    if (!music_) return;
    Mix_ResumeMusic();
    musicPaused_ = false;
}

bool SdlMixerAudio::isBackgroundMusicPlaying() const { return music_ && Mix_PlayingMusic() && !Mix_PausedMusic(); }

void SdlMixerAudio::setBackgroundMusicVolume(float v) {
    musicVolume_ = std::clamp(v, 0.0f, 1.0f);
    Mix_VolumeMusic(mixVolume(musicVolume_));
    audio_trace::musicVolume(musicVolume_);
}

// The time step goes unused because the mixer plays in real time by itself.
void SdlMixerAudio::update(float) {
    // Channels whose sound ended on its own become free; their ids go stale.
    for (size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].active && !Mix_Playing((int)i)) channels_[i].active = false;
}

}  // namespace sk
