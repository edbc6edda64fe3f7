// The F3 stats overlay: frame time (and the engine's share of it), the worst frame of the engine's work
// in the last second of wall clock, draw calls, node count, the megabytes of live textures and the
// renderer's name in the top left corner of the window, drawn after the scene with the renderer itself. Text uses a small
// built-in 5 x 7 pixel font (digits, capitals and a few signs; lower case shows as capitals), so
// the overlay needs no font file. The numbers are averaged and refreshed four times a second so
// they can be read.
#pragma once
#include "engine/core/ref.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"

#include <deque>
#include <string>

namespace sk { class Renderer; }

namespace runner {

/// Renders text (lines split at '\n') into a picture: premultiplied white on a dark translucent box.
sk::Image renderText(const std::string& text, int scale);

class StatsOverlay {
public:
    void toggle() { visible_ = !visible_; }
    bool visible() const { return visible_; }
    /// Accounts one frame: its length from the previous frame's start, how long the engine's
    /// work in it took, the draw calls and nodes it had, the bytes of live textures after it, and
    /// the wall clock now (the text is refreshed every quarter of a second of it; the worst frame
    /// covers the second before it).
    void frame(double frameSeconds, double workSeconds, int drawCalls, int nodes, size_t textureBytes, double wallClock);
    /// Draws the text into the current frame of a view of the given pixel size.
    void draw(sk::Renderer& r, int viewWidth, int viewHeight, const char* rendererName);
    const std::string& text() const { return text_; }

private:
    bool visible_ = false;
    double frameAcc_ = 0, workAcc_ = 0, shownAt_ = -1;
    int frames_ = 0, drawCalls_ = 0, nodes_ = 0;
    size_t textureBytes_ = 0;
    std::deque<std::pair<double, double>> recent_;  // (wall clock, work) of the frames of the last second
    std::string text_, textureText_;
    sk::RefPtr<sk::Texture> texture_;
};

/// The desktop's native message box: notices shown in the middle of the window for a few
/// seconds each, one after another, over the game. It never blocks the frame loop and takes no
/// input; the runner's clock times it, so a replay's screenshots show it at the same moments.
class MessageOverlay {
public:
    static constexpr double kShowSeconds = 3.0;
    struct Message {
        std::string title, text;
    };
    /// Queues a notice; it shows at once when nothing else is showing.
    void show(const std::string& title, const std::string& text, double now);
    /// Retires the notices whose time is up.
    void update(double now);
    const Message* current() const;
    size_t pending() const { return queue_.size(); }
    void draw(sk::Renderer& r, int viewWidth, int viewHeight);

private:
    std::deque<Message> queue_;
    double shownSince_ = 0;
    sk::RefPtr<sk::Texture> texture_;
};

}  // namespace runner
