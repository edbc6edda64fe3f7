/*
 * Looks for signs of an audio device without opening one, from cheapest to most specific:
 * environment variables, then kernel devices, then server sockets. The first sign found ends the
 * search with an empty string.
 */
#include "hosts/desktop/sound_device.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace runner {

namespace {
// A variable set to an empty string counts as unset.
bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}
bool present(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}
bool hasPcm() {
    std::error_code ec;
    // If /dev/snd is missing, ec is set and the loop never runs, giving false.
    for (std::filesystem::directory_iterator it("/dev/snd", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("pcm", 0) == 0) return true;
    return false;
}
}  // namespace

std::string whyNoSoundDevice() {
    // The user chose a driver or a server: let SDL try it and report its own error.
    if (set("SDL_AUDIODRIVER") || set("PULSE_SERVER")) return "";
    if (hasPcm()) return "";
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        std::filesystem::path dir(run);
        if (present(dir / "pulse" / "native") || present(dir / "pipewire-0")) return "";
    }
    if (present("/run/pulse/native")) return "";
    return "no sound card in /dev/snd and no PulseAudio or PipeWire server";
}

}  // namespace runner
