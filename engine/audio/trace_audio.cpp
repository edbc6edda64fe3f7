/*
 * Turns audio requests into trace lines, each an event name with its values as text, and hands
 * them to trace::emit(). It keeps no state, so the order of lines is simply the order in which a
 * backend calls it.
 */
#include "engine/audio/trace_audio.h"
#include "engine/core/trace.h"

#include <cstdio>

namespace sk::audio_trace {

void play(SoundId id, const std::string& file, bool loop) {
    // Returns before the line is built, so plays cost no string work while tracing is off.
    if (!trace::active()) return;
    trace::emit("sound.play", "id=" + std::to_string(id) + " loop=" + (loop ? "1" : "0") + " file=" + trace::quote(file));
}
void stop(SoundId id) { trace::emit("sound.stop", "id=" + std::to_string(id)); }
void stopAll() { trace::emit("sound.stopall", ""); }
void pauseAll() { trace::emit("sound.pauseall", ""); }
void resumeAll() { trace::emit("sound.resumeall", ""); }

// Two fixed decimals keep lines comparable between runs: 0.5 is written as 0.50.
static std::string vol(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}
void effectsVolume(float v) { trace::emit("volume.effects", vol(v)); }
void effectVolume(SoundId id, float v) { trace::emit("volume.effect", "id=" + std::to_string(id) + " volume=" + vol(v)); }
void musicVolume(float v) { trace::emit("volume.music", vol(v)); }
void musicPlay(const std::string& file, bool loop) {
    trace::emit("music.play", std::string("loop=") + (loop ? "1" : "0") + " file=" + trace::quote(file));
}
void musicStop() { trace::emit("music.stop", ""); }

}  // namespace sk::audio_trace
