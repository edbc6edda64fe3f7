// Audio backend that plays nothing and records every request with its id and the volumes in
// force. Sound lengths come from the MP3 files' headers (frame count), so an effect "finishes"
// on the virtual clock as it would on a device. Each file is read once, the first time it is
// asked for, and checked as a real backend would check it: a file that cannot be read gets the
// engine's line, and one without an MP3 frame gets an "[audio] cannot decode ..." line. Used by
// the test harness and by --mute.
#pragma once
#include "engine/audio/audio.h"

#include <map>
#include <string>
#include <vector>

namespace sk {

struct AudioEvent {
    enum Kind { Play, Stop, StopAll, PauseAll, ResumeAll, Pause, Resume, EffectsVolume, EffectVolume,
                MusicPlay, MusicStop, MusicPause, MusicResume, MusicVolume };
    Kind kind;
    std::string file;
    SoundId id = 0;
    bool loop = false;
    float volume = 0;  ///< the volume set, or the effects volume in force when played
    double time = 0;   ///< the backend's clock when it happened
};

class RecordingAudio : public AudioEngine {
public:
    const char* name() const override { return "recording"; }
    SoundId playEffect(const std::string& file, bool loop) override;
    void stopEffect(SoundId id) override;
    void pauseEffect(SoundId id) override;
    void resumeEffect(SoundId id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    bool isEffectPlaying(SoundId id) const override;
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

    const std::vector<AudioEvent>& events() const { return events_; }
    void clearEvents() { events_.clear(); }
    /// Ids currently playing (or paused), in start order.
    std::vector<SoundId> activeIds() const;
    const std::string& fileOf(SoundId id) const;
    /// What a device would play this effect at (effects volume x its own volume); -1 when stale.
    float heardVolume(SoundId id) const;
    double now() const { return clock_; }
    const std::string& musicFile() const { return musicFile_; }

private:
    struct Voice { std::string file; bool loop; double remaining; bool paused; float gain = 1; };
    void record(AudioEvent e);
    /// The file's length in seconds (0: unreadable or no frames), read and checked on first use.
    /// `kind` is "" for an effect and "music " for music, as the log line names it.
    double length(const std::string& file, const char* kind);
    std::map<std::string, double> lengths_;
    std::map<SoundId, Voice> voices_;
    std::vector<AudioEvent> events_;
    SoundId nextId_ = 1;
    float effectsVolume_ = 1, musicVolume_ = 1;
    bool musicPlaying_ = false, musicPaused_ = false;
    std::string musicFile_;
    double clock_ = 0;
};

/// Duration in seconds of an MP3 asset from its frame headers; 0 when unreadable.
double mp3Duration(const std::string& assetName);

}  // namespace sk
