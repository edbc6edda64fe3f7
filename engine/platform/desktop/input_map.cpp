/*
 * Translates one SDL event at a time into zero or more host events, using a little state kept
 * between calls. The held flag pairs each touch start with one end, the background flag filters
 * out repeated changes, and the last touch position supplies coordinates when a touch has to end
 * without a mouse event. Positions and sizes are multiplied by the pixel scale, so the scale must
 * be set before the events that depend on it are mapped.
 */
#include "engine/platform/desktop/input_map.h"

namespace sk::desktop {

// Minimising can bring both a minimised and a focus-lost event; the second finds the flag already
// set and adds nothing.
void InputMapper::background(bool on, std::vector<HostEvent>& out) {
    if (on == background_) return;
    background_ = on;
    out.push_back({on ? HostEvent::Background : HostEvent::Foreground});
}

std::vector<HostEvent> InputMapper::map(const SDL_Event& e) {
    std::vector<HostEvent> out;
    // Stores the position already scaled: with a scale of 2, a click at (100, 50) is kept and
    // reported as (200, 100).
    auto touch = [&](HostEvent::Kind k, float x, float y) {
        lastX_ = x * sx_;
        lastY_ = y * sy_;
        HostEvent h{k};
        h.x = lastX_;
        h.y = lastY_;
        out.push_back(h);
    };
    switch (e.type) {
    case SDL_QUIT:
        out.push_back({HostEvent::Quit});
        break;
    case SDL_MOUSEBUTTONDOWN:
        // Touch input arrives as both real touch events and synthesised mouse events; take the mouse side only.
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID && !down_) {
            down_ = true;
            touch(HostEvent::TouchBegan, (float)e.button.x, (float)e.button.y);
        }
        break;
    case SDL_MOUSEMOTION:
        if (down_ && e.motion.which != SDL_TOUCH_MOUSEID) touch(HostEvent::TouchMoved, (float)e.motion.x, (float)e.motion.y);
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID && down_) {
            down_ = false;
            touch(HostEvent::TouchEnded, (float)e.button.x, (float)e.button.y);
        }
        break;
    case SDL_KEYDOWN:
        // Holding a key down therefore gives one Back or one overlay toggle, not a stream of them.
        if (e.key.repeat) break;
        switch (e.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK:
            out.push_back({HostEvent::Back});
            break;
        case SDLK_F3:
            out.push_back({HostEvent::ToggleOverlay});
            break;
        default:
            break;
        }
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            HostEvent h{HostEvent::Resized};
            h.width = (int)(e.window.data1 * sx_);
            h.height = (int)(e.window.data2 * sy_);
            out.push_back(h);
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // A finger does not stay on a screen the game cannot see: end the touch where it was.
            if (down_) {
                down_ = false;
                // Built by hand because the stored position is already scaled and touch() would
                // scale it again. The end goes out before the background event, and the later
                // button release is ignored since down_ is now false.
                HostEvent h{HostEvent::TouchEnded};
                h.x = lastX_;
                h.y = lastY_;
                out.push_back(h);
            }
            background(true, out);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            background(false, out);
            break;
        // Leaving the window does not end a held touch.
        case SDL_WINDOWEVENT_LEAVE:
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return out;
}

}  // namespace sk::desktop
