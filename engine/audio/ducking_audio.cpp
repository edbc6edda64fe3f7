/*
 * Passes playback on to the wrapped engine and files each id it returns either as a voice line or
 * as another effect with the volume the game chose. Whether volumes are lowered follows from the
 * voice set alone. Methods that change these records note the state first, update them and then
 * call apply(), which acts only if the state has flipped, so that order must be kept.
 */
#include "engine/audio/ducking_audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

#include <algorithm>
#include <sstream>

namespace sk {

DuckingAudio::DuckingAudio(std::unique_ptr<AudioEngine> inner)
    : inner_(std::move(inner)), musicVolume_(inner_->backgroundMusicVolume()) {}

void DuckingAudio::loadVoiceList() {
    // Filled with an empty set before reading, so a game without the list is not searched for it
    // again on each play.
    voiceFiles_.emplace();
    // Asked for by name only when present, so a game without voice lines reports no missing asset.
    auto text = files::assetExists(kVoiceList) ? files::readAssetText(kVoiceList) : std::nullopt;
    if (!text) {
        log("[audio] no %s: effects and music are not lowered under voice lines", kVoiceList);
        return;
    }
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        // Strips the carriage return of Windows line endings, which would keep a name from
        // matching.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) voiceFiles_->insert(line);
    }
}

bool DuckingAudio::isVoice(const std::string& file) {
    if (!voiceFiles_) loadVoiceList();
    return voiceFiles_->count(file) != 0;
}

SoundId DuckingAudio::playEffect(const std::string& file, bool loop) {
    const bool voice = isVoice(file);
    SoundId id = inner_->playEffect(file, loop);
    if (id == 0) return 0;
    const bool was = ducking();
    if (voice) {
        voices_.insert(id);
        others_.erase(id);  // a backend may hand out an id again once its sound is over
    } else {
        voices_.erase(id);
        others_[id] = 1.0f;
        // An effect that starts during a voice line must be lowered here, as apply() does nothing
        // while the state stays the same.
        if (was) inner_->setEffectVolume(id, kDuck);
    }
    apply(was);
    return id;
}

void DuckingAudio::stopEffect(SoundId id) {
    inner_->stopEffect(id);
    const bool was = ducking();
    voices_.erase(id);
    others_.erase(id);
    apply(was);
}

void DuckingAudio::stopAllEffects() {
    inner_->stopAllEffects();
    const bool was = ducking();
    voices_.clear();
    others_.clear();
    apply(was);
}

void DuckingAudio::setEffectVolume(SoundId id, float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    auto it = others_.find(id);
    if (it == others_.end()) {
        inner_->setEffectVolume(id, v);
        return;
    }
    // Stores the unlowered value: 0.5 set during a voice line is sent as 0.2, and apply() can
    // later restore 0.5.
    it->second = v;
    inner_->setEffectVolume(id, v * duck());
}

void DuckingAudio::setBackgroundMusicVolume(float v) {
    musicVolume_ = std::clamp(v, 0.0f, 1.0f);
    inner_->setBackgroundMusicVolume(musicVolume_ * duck());
}

void DuckingAudio::update(float dt) {
    inner_->update(dt);
    const bool was = ducking();
    // Sounds that ended on their own: a voice line that is over lets the others up again.
    for (auto it = voices_.begin(); it != voices_.end();)
        it = inner_->isEffectPlaying(*it) ? std::next(it) : voices_.erase(it);
    for (auto it = others_.begin(); it != others_.end();)
        it = inner_->isEffectPlaying(it->first) ? std::next(it) : others_.erase(it);
    apply(was);
}

void DuckingAudio::apply(bool wasDucking) {
    if (wasDucking == ducking()) return;
    const float d = duck();
    for (const auto& [id, own] : others_) inner_->setEffectVolume(id, own * d);
    inner_->setBackgroundMusicVolume(musicVolume_ * d);
}

}  // namespace sk
