/*
 * Stands in for a sound device: each request changes a small model of what would be heard and adds
 * an event to a log. Starting an effect creates a voice under a fresh id, with its time left taken
 * from the MP3's frames, and later calls find that voice by id. Time moves only in update, which
 * ends voices and sets the clock that events are stamped with. Requests with a stale id change no
 * voice but are still logged.
 */
#include "engine/audio/recording/recording_audio.h"
#include "engine/audio/mp3_frames.h"
#include "engine/audio/trace_audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

#include <algorithm>
#include <map>

namespace sk {

double mp3Duration(const std::string& assetName) {
    // Failures are kept as 0 too, so a name is read once per process, even if the asset source
    // changes later.
    static std::map<std::string, double> cache;
    auto it = cache.find(assetName);
    if (it != cache.end()) return it->second;
    auto data = files::readAssetQuietly(assetName);
    double seconds = data ? mp3Seconds(data->data(), data->size()) : 0;
    cache[assetName] = seconds;
    return seconds;
}

void RecordingAudio::record(AudioEvent e) {
    // Callers pass 0 as the time; the stamp is set here.
    e.time = clock_;
    events_.push_back(std::move(e));
}

double RecordingAudio::length(const std::string& file, const char* kind) {
    auto it = lengths_.find(file);
    if (it != lengths_.end()) return it->second;
    double seconds = 0;
    // Read loudly, as a real backend does: a file that cannot be read says so, once.
    if (files::assetExists(file)) {
        // The callers' expectAsset has already logged a missing or refused name, so testing
        // existence first avoids a second line for it.
        if (auto data = files::readAsset(file)) {
            seconds = mp3Seconds(data->data(), data->size());
            if (seconds <= 0)
                log("[audio] cannot decode %s\"%s\": no MP3 audio frames in its %zu bytes", kind, file.c_str(), data->size());
        }
    }
    // A 0 is stored as well, which keeps the decode line to one per file.
    lengths_[file] = seconds;
    return seconds;
}

SoundId RecordingAudio::playEffect(const std::string& file, bool loop) {
    files::expectAsset(file);
    SoundId id = nextId_++;
    double len = length(file, "");
    // A file of unknown length still gets a voice, which lasts half a second of clock time.
    voices_[id] = Voice{file, loop, len > 0 ? len : 0.5, false};
    record({AudioEvent::Play, file, id, loop, effectsVolume_, 0});
    audio_trace::play(id, file, loop);
    return id;
}

void RecordingAudio::stopEffect(SoundId id) {
    record({AudioEvent::Stop, fileOf(id), id, false, 0, 0});
    audio_trace::stop(id);
    // Erased last: once clearEvents has dropped the Play event, only the voice can still give
    // fileOf the name.
    voices_.erase(id);
}

void RecordingAudio::pauseEffect(SoundId id) {
    auto it = voices_.find(id);
    if (it != voices_.end()) it->second.paused = true;
    record({AudioEvent::Pause, fileOf(id), id, false, 0, 0});
}

void RecordingAudio::resumeEffect(SoundId id) {
    auto it = voices_.find(id);
    if (it != voices_.end()) it->second.paused = false;
    record({AudioEvent::Resume, fileOf(id), id, false, 0, 0});
}

void RecordingAudio::stopAllEffects() {
    voices_.clear();
    record({AudioEvent::StopAll, "", 0, false, 0, 0});
    audio_trace::stopAll();
}

void RecordingAudio::pauseAllEffects() {
    for (auto& [id, v] : voices_) v.paused = true;
    record({AudioEvent::PauseAll, "", 0, false, 0, 0});
    audio_trace::pauseAll();
}

void RecordingAudio::resumeAllEffects() {
    // Also resumes voices that were paused one by one.
    for (auto& [id, v] : voices_) v.paused = false;
    record({AudioEvent::ResumeAll, "", 0, false, 0, 0});
    audio_trace::resumeAll();
}

// A paused voice counts as playing, since it stays in the map.
bool RecordingAudio::isEffectPlaying(SoundId id) const { return voices_.count(id) != 0; }

void RecordingAudio::setEffectsVolume(float v) {
    effectsVolume_ = std::clamp(v, 0.0f, 1.0f);
    record({AudioEvent::EffectsVolume, "", 0, false, effectsVolume_, 0});
    audio_trace::effectsVolume(effectsVolume_);
}

void RecordingAudio::setEffectVolume(SoundId id, float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    auto it = voices_.find(id);
    if (it != voices_.end()) it->second.gain = v;
    record({AudioEvent::EffectVolume, fileOf(id), id, false, v, 0});
    audio_trace::effectVolume(id, v);
}

float RecordingAudio::heardVolume(SoundId id) const {
    auto it = voices_.find(id);
    // Both factors lie in 0..1, so -1 cannot be a real volume; 0.5 times a gain of 0.4 gives 0.2.
    return it == voices_.end() ? -1.0f : effectsVolume_ * it->second.gain;
}

void RecordingAudio::playBackgroundMusic(const std::string& file, bool loop) {
    files::expectAsset(file);
    // Called only for its check and log line; the length is not used, so music never ends by
    // itself.
    length(file, "music ");
    musicFile_ = file;
    musicPlaying_ = true;
    musicPaused_ = false;
    record({AudioEvent::MusicPlay, file, 0, loop, musicVolume_, 0});
    audio_trace::musicPlay(file, loop);
}

void RecordingAudio::stopBackgroundMusic() {
    musicPlaying_ = false;
    record({AudioEvent::MusicStop, "", 0, false, 0, 0});
    audio_trace::musicStop();
}

void RecordingAudio::pauseBackgroundMusic() {
    musicPaused_ = true;
    record({AudioEvent::MusicPause, "", 0, false, 0, 0});
}

void RecordingAudio::resumeBackgroundMusic() {
    musicPaused_ = false;
    record({AudioEvent::MusicResume, "", 0, false, 0, 0});
}

void RecordingAudio::setBackgroundMusicVolume(float v) {
    musicVolume_ = std::clamp(v, 0.0f, 1.0f);
    record({AudioEvent::MusicVolume, "", 0, false, musicVolume_, 0});
    audio_trace::musicVolume(musicVolume_);
}

void RecordingAudio::update(float dt) {
    clock_ += dt;
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        // Paused voices keep their time left and loops never run out. With 0.5 s left and steps of
        // 0.2, a voice is erased on the third update.
        if (!v.paused && !v.loop) {
            v.remaining -= dt;
            if (v.remaining <= 0) { it = voices_.erase(it); continue; }
        }
        ++it;
    }
}

std::vector<SoundId> RecordingAudio::activeIds() const {
    std::vector<SoundId> ids;
    for (auto& [id, v] : voices_) ids.push_back(id);
    return ids;
}

const std::string& RecordingAudio::fileOf(SoundId id) const {
    static const std::string none;
    auto it = voices_.find(id);
    if (it != voices_.end()) return it->second.file;
    // Finds the name of an ended effect; after clearEvents the result is empty. The returned
    // reference may dangle once the voice is erased or the log changes.
    for (auto e = events_.rbegin(); e != events_.rend(); ++e)
        if (e->kind == AudioEvent::Play && e->id == id) return e->file;
    return none;
}

}  // namespace sk
