/*
 * Guesses from two environment variables whether a window can open; empty counts as unset.
 */
#include "engine/platform/desktop/host_event.h"

#include <cstdlib>

namespace sk::desktop {

bool displayAvailable() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

}  // namespace sk::desktop
