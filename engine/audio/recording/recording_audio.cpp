#include "engine/audio/recording/recording_audio.h"
#include "engine/audio/trace_audio.h"
#include "engine/core/files.h"

#include <algorithm>
#include <map>

namespace sk {

namespace {
// MPEG audio frame header tables (MPEG-1/2/2.5, layer III), enough to count frames.
int bitrateKbps(int version, int index) {
    static const int v1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int v2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    return version == 3 ? v1[index] : v2[index];
}
int sampleRate(int version, int index) {
    static const int base[3] = {44100, 48000, 32000};
    if (index > 2) return 0;
    int r = base[index];
    if (version == 2) r /= 2;       // MPEG-2
    else if (version == 0) r /= 4;  // MPEG-2.5
    return r;
}
}  // namespace

double mp3Duration(const std::string& assetName) {
    static std::map<std::string, double> cache;
    auto it = cache.find(assetName);
    if (it != cache.end()) return it->second;
    auto data = files::readAssetQuietly(assetName);
    double seconds = 0;
    if (data) {
        const auto& d = *data;
        size_t pos = 0;
        if (d.size() > 10 && d[0] == 'I' && d[1] == 'D' && d[2] == '3') {
            size_t len = ((d[6] & 0x7f) << 21) | ((d[7] & 0x7f) << 14) | ((d[8] & 0x7f) << 7) | (d[9] & 0x7f);
            pos = 10 + len;
        }
        while (pos + 4 <= d.size()) {
            if (d[pos] != 0xff || (d[pos + 1] & 0xe0) != 0xe0) { ++pos; continue; }
            int version = (d[pos + 1] >> 3) & 3, layer = (d[pos + 1] >> 1) & 3;
            int br = bitrateKbps(version, d[pos + 2] >> 4), sr = sampleRate(version, (d[pos + 2] >> 2) & 3);
            int padding = (d[pos + 2] >> 1) & 1;
            if (version == 1 || layer != 1 || br == 0 || sr == 0) { ++pos; continue; }
            int samples = version == 3 ? 1152 : 576;
            size_t frameLen = (size_t)(samples / 8 * br * 1000 / sr) + padding;
            if (frameLen < 4) { ++pos; continue; }
            seconds += (double)samples / sr;
            pos += frameLen;
        }
    }
    cache[assetName] = seconds;
    return seconds;
}

void RecordingAudio::record(AudioEvent e) {
    e.time = clock_;
    events_.push_back(std::move(e));
}

SoundId RecordingAudio::playEffect(const std::string& file, bool loop) {
    files::expectAsset(file);
    SoundId id = nextId_++;
    double len = mp3Duration(file);
    voices_[id] = Voice{file, loop, len > 0 ? len : 0.5, false};
    record({AudioEvent::Play, file, id, loop, effectsVolume_, 0});
    audio_trace::play(id, file, loop);
    return id;
}

void RecordingAudio::stopEffect(SoundId id) {
    record({AudioEvent::Stop, fileOf(id), id, false, 0, 0});
    audio_trace::stop(id);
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
    for (auto& [id, v] : voices_) v.paused = false;
    record({AudioEvent::ResumeAll, "", 0, false, 0, 0});
    audio_trace::resumeAll();
}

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
    return it == voices_.end() ? -1.0f : effectsVolume_ * it->second.gain;
}

void RecordingAudio::playBackgroundMusic(const std::string& file, bool loop) {
    files::expectAsset(file);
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
    for (auto e = events_.rbegin(); e != events_.rend(); ++e)
        if (e->kind == AudioEvent::Play && e->id == id) return e->file;
    return none;
}

}  // namespace sk
