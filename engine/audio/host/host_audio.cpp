#include "engine/audio/host/host_audio.h"

#include "engine/audio/recording/recording_audio.h"
#include "engine/audio/trace_audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/platform/host/host_bridge.h"

#include <algorithm>

namespace sk {
namespace {

// One request of the sound class; found == false when there is no host or it lacks the method.
host::CallResult request(const char* method, const char* sig, std::vector<host::Value> args = {}) {
    host::Host* h = host::currentHost();
    if (!h) return {};
    return h->call(HostAudio::kClass, method, sig, args);
}

}  // namespace

SoundId HostAudio::playEffect(const std::string& file, bool loop) {
    files::expectAsset(file);  // a missing one is reported; the host is asked all the same
    auto r = request("playEffect", "(Ljava/lang/String;Z)I", {file, loop});
    auto* hostId = std::get_if<int32_t>(&r.value);
    if (!r.found || r.threw || !hostId) return 0;  // the bridge logged a missing method or a throw
    if (*hostId <= 0) {
        // Not an id the host could ever be asked about again: refused, the effect never started.
        log("[audio] %s.playEffect answered %d for \"%s\", which is not a host id: the effect is not played", kClass,
            *hostId, file.c_str());
        return 0;
    }
    if (effects_.size() >= kMaxMapped) {
        // Let go of the oldest ended effect; failing that, the oldest one-shot. A loop is never
        // let go: without its host id nothing could stop it.
        auto victim = std::find_if(effects_.begin(), effects_.end(),
                                   [](const auto& e) { return !e.second.loop && e.second.remaining <= 0; });
        if (victim == effects_.end())
            victim = std::find_if(effects_.begin(), effects_.end(), [](const auto& e) { return !e.second.loop; });
        if (victim != effects_.end()) effects_.erase(victim);
    }
    SoundId id = nextId_++;
    double len = mp3Duration(file);
    effects_[id] = Effect{*hostId, loop, len > 0 ? len : 0.5, false};
    audio_trace::play(id, file, loop);
    return id;
}

void HostAudio::forget(SoundId id) { effects_.erase(id); }

void HostAudio::stopEffect(SoundId id) {
    // Traced before the lookup, so a stop with a stale id shows up in the trace too.
    audio_trace::stop(id);
    auto it = effects_.find(id);
    if (it == effects_.end()) return;
    request("stopEffect", "(I)V", {it->second.hostId});
    forget(id);
}

void HostAudio::pauseEffect(SoundId id) {
    auto it = effects_.find(id);
    // A second pause sends nothing to the host. The flag also halts the countdown in update(), so
    // a paused effect still counts as playing.
    if (it == effects_.end() || it->second.paused) return;
    it->second.paused = true;
    request("pauseEffect", "(I)V", {it->second.hostId});
}

void HostAudio::resumeEffect(SoundId id) {
    auto it = effects_.find(id);
    if (it == effects_.end() || !it->second.paused) return;
    it->second.paused = false;
    request("resumeEffect", "(I)V", {it->second.hostId});
}

void HostAudio::stopAllEffects() {
    effects_.clear();
    audio_trace::stopAll();
    request("stopAllEffects", "()V");
}

void HostAudio::pauseAllEffects() {
    for (auto& [id, e] : effects_) e.paused = true;
    audio_trace::pauseAll();
    request("pauseAllEffects", "()V");
}

void HostAudio::resumeAllEffects() {
    // Also clears the flag of effects that were paused one by one, so their countdown goes on too.
    for (auto& [id, e] : effects_) e.paused = false;
    audio_trace::resumeAll();
    request("resumeAllEffects", "()V");
}

bool HostAudio::isEffectPlaying(SoundId id) const {
    auto it = effects_.find(id);
    return it != effects_.end() && (it->second.loop || it->second.remaining > 0);
}

void HostAudio::preloadEffect(const std::string& file) {
    request("preloadEffect", "(Ljava/lang/String;)V", {file});
}

void HostAudio::setEffectsVolume(float v) {
    effectsVolume_ = std::clamp(v, 0.0f, 1.0f);
    audio_trace::effectsVolume(effectsVolume_);
    request("setEffectsVolume", "(F)V", {effectsVolume_});
}

void HostAudio::setEffectVolume(SoundId id, float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    audio_trace::effectVolume(id, v);
    auto it = effects_.find(id);
    if (it != effects_.end()) request("setEffectVolume", "(IF)V", {it->second.hostId, v});
}

void HostAudio::playBackgroundMusic(const std::string& file, bool loop) {
    files::expectAsset(file);  // a missing one is reported; the host is asked all the same
    musicPlaying_ = true;
    musicPaused_ = false;
    audio_trace::musicPlay(file, loop);
    if (!request("playMusic", "(Ljava/lang/String;Z)V", {file, loop}).found) musicPlaying_ = false;
}

void HostAudio::stopBackgroundMusic() {
    musicPlaying_ = false;
    musicPaused_ = false;
    audio_trace::musicStop();
    request("stopMusic", "()V");
}

void HostAudio::pauseBackgroundMusic() {
    if (musicPlaying_) musicPaused_ = true;
    request("pauseMusic", "()V");
}

void HostAudio::resumeBackgroundMusic() {
    musicPaused_ = false;
    request("resumeMusic", "()V");
}

void HostAudio::setBackgroundMusicVolume(float v) {
    musicVolume_ = std::clamp(v, 0.0f, 1.0f);
    audio_trace::musicVolume(musicVolume_);
    request("setMusicVolume", "(F)V", {musicVolume_});
}

void HostAudio::update(float dt) {
    // Ended effects stay in the map with 0 or less left. With 0.5 seconds remaining and steps of
    // 0.25, the second update ends the effect.
    for (auto& [id, e] : effects_)
        if (!e.paused && !e.loop && e.remaining > 0) e.remaining -= dt;
}

}  // namespace sk
