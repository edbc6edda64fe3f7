// What a desktop window reports, in the terms a phone host delivers to the engine (touches, the
// back key, background and foreground), plus what only a window has (resizes, the overlay key,
// the request to quit). No SDL here: a runner built without a window system names these too.
#pragma once

namespace sk::desktop {

struct HostEvent {
    enum Kind { TouchBegan, TouchMoved, TouchEnded, Back, Background, Foreground, Resized, ToggleOverlay, Quit };
    Kind kind;
    float x = 0, y = 0;        ///< touch: window pixels, origin top left
    int width = 0, height = 0; ///< resized: the new window size in pixels
};

/// True when a display server looks reachable (X11 or Wayland); the runner goes headless otherwise.
bool displayAvailable();

}  // namespace sk::desktop
