// The desktop window: an SDL2 window with an OpenGL ES 2 context current on the calling
// thread, its input mapped as a phone host would deliver it (see input_map.h). It does not
// draw: the GLES2 renderer draws into the context and the runner swaps. Creation fails with a
// readable reason (no display, no ES 2 context) so the caller can fall back to headless.
#pragma once
#include "engine/platform/desktop/input_map.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace sk::desktop {

class DesktopWindow {
public:
    /// Opens a resizable window of the given size; null with `error` set when there is no
    /// display or no OpenGL ES 2 context can be made.
    static std::unique_ptr<DesktopWindow> create(const std::string& title, int width, int height, std::string& error);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    /// Everything that happened since the last call.
    std::vector<HostEvent> poll();
    /// Shows what was drawn.
    void swap();
    /// Size of the framebuffer in pixels (never below 1 x 1, even when minimised).
    int pixelWidth() const;
    int pixelHeight() const;
    void setTitle(const std::string& title);
    /// Asks for a new window size (scripts; a person drags the frame instead).
    void resize(int width, int height);
    /// Queues the same quit request the window's close button makes.
    void requestClose();
    /// The GL strings of the context, for the start-up log line.
    std::string glDescription() const;

private:
    DesktopWindow() = default;
    void updatePixelScale();
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    InputMapper input_;
};

}  // namespace sk::desktop
