/*
 * Stands in for the window system with stubs that report failure, so callers need no
 * build-specific branches.
 */
#include "hosts/desktop/window_system.h"

namespace runner {

std::unique_ptr<RunnerWindow> openWindow(const std::string&, int, int, std::string& error) {
    error = "this build has no window system (it is built without SDL2)";
    return nullptr;
}

std::unique_ptr<sk::AudioEngine> openSoundDevice() { return nullptr; }

void closeWindowSystem() {}

}  // namespace runner
