// The runner's window and sound device. Where the build has SDL2 (the desktop platform) they are
// an SDL window with an OpenGL ES 2 context and SDL_mixer (window_sdl.cpp); a build without it
// (the phone's CPUs, run under an emulator) has neither (window_none.cpp), and the runner goes
// headless with the recording audio backend, as it does on a desktop without a display.
#pragma once
#include "engine/audio/audio.h"
#include "engine/platform/desktop/host_event.h"

#include <memory>
#include <string>
#include <vector>

namespace runner {

class RunnerWindow {
public:
    virtual ~RunnerWindow() = default;
    /// Everything that happened since the last call.
    virtual std::vector<sk::desktop::HostEvent> poll() = 0;
    /// Shows what was drawn.
    virtual void swap() = 0;
    /// Size of the framebuffer in pixels (never below 1 x 1).
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    /// Asks for a new window size; the window reports it as a resize event.
    virtual void resize(int width, int height) = 0;
    /// Queues the same quit request the window's close button makes.
    virtual void requestClose() = 0;
    /// The GL strings of the context, for the start-up log line.
    virtual std::string glDescription() const = 0;
};

/// A window with an OpenGL ES 2 context current; null with `error` set when none can be had.
std::unique_ptr<RunnerWindow> openWindow(const std::string& title, int width, int height, std::string& error);
/// The sound device; null when there is none.
std::unique_ptr<sk::AudioEngine> openSoundDevice();
/// Lets go of the window system once the window and the sound device are gone.
void closeWindowSystem();

}  // namespace runner
