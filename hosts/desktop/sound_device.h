// Whether opening a sound device is worth trying. Without a sound card or a sound server, SDL's
// ALSA backend prints a screenful of raw "ALSA lib ..." lines before it fails; the runner asks
// here first and says in one line why there is no sound instead.
#pragma once

#include <string>

namespace runner {

/// Empty when a device may be there (a /dev/snd PCM, a PulseAudio or PipeWire socket, or
/// SDL_AUDIODRIVER / PULSE_SERVER naming one); otherwise why there is none.
std::string whyNoSoundDevice();

}  // namespace runner
