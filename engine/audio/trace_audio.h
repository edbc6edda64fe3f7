// Emits the trace lines of an audio request; every backend calls these so the trace reads the
// same whichever backend is in use.
#pragma once
#include "engine/audio/audio.h"
#include <string>

namespace sk::audio_trace {

void play(SoundId id, const std::string& file, bool loop);
void stop(SoundId id);
void stopAll();
void effectsVolume(float v);
void effectVolume(SoundId id, float v);
void musicPlay(const std::string& file, bool loop);
void musicStop();
void musicVolume(float v);
void pauseAll();
void resumeAll();

}  // namespace sk::audio_trace
