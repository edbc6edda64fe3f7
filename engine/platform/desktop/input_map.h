// Turns SDL window events into what a phone host would deliver to the engine: the left mouse
// button is a single touch (began on press, moved while held, ended on release or when the
// window loses the pointer), Escape, Backspace and the Android back key (AC Back) are the back
// key, minimising or losing focus sends the game to the background and restoring or regaining
// focus brings it back. It also reports resizes, F3 (the stats overlay) and the request to quit.
// Background and foreground are reported once per change, never twice in a row.
#pragma once
#include "engine/platform/desktop/host_event.h"

#include <SDL2/SDL_events.h>

#include <optional>
#include <vector>

namespace sk::desktop {

class InputMapper {
public:
    /// The events one SDL event stands for (often none).
    std::vector<HostEvent> map(const SDL_Event& e);
    bool touching() const { return down_; }
    bool inBackground() const { return background_; }
    /// Pixel scale between window coordinates (mouse) and drawable pixels (high-DPI screens).
    void setPixelScale(float sx, float sy) { sx_ = sx; sy_ = sy; }

private:
    void background(bool on, std::vector<HostEvent>& out);
    bool down_ = false, background_ = false;
    float sx_ = 1, sy_ = 1, lastX_ = 0, lastY_ = 0;
};

}  // namespace sk::desktop
