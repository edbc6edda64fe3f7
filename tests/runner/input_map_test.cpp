// The desktop input mapping: mouse to a single touch, keys to the back key, window state to
// background and foreground. Driven with synthetic SDL events; no window needed.
#include "engine/platform/desktop/input_map.h"

#include <gtest/gtest.h>

using sk::desktop::HostEvent;
using sk::desktop::InputMapper;

namespace {

// SDL_Event is a union: the type tells the mapper which member to read, and the braces zero the
// rest so that no stray bytes are taken for input.
SDL_Event button(Uint32 type, Uint8 which, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
// Builds key presses, never releases. The repeat flag marks what SDL sends while a key is held
// down.
SDL_Event key(SDL_Keycode k, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    return e;
}
// The two data values carry the new width and height for a size change; the other window events
// here leave them at 0.
SDL_Event window(Uint8 what, int a = 0, int b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
}

// Sends the events through one mapper in order and joins the kinds of whatever each yields. An
// event may yield none, one or several, and the mapper keeps its state between them.
std::vector<HostEvent::Kind> feed(InputMapper& m, std::initializer_list<SDL_Event> events) {
    std::vector<HostEvent::Kind> out;
    for (const auto& e : events)
        for (const auto& h : m.map(e)) out.push_back(h.kind);
    return out;
}

using K = HostEvent;

TEST(InputMap, LeftButtonIsOneTouch) {
    InputMapper m;
    EXPECT_TRUE(feed(m, {motion(5, 5)}).empty());  // hovering is not touching
    auto down = m.map(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].kind, K::TouchBegan);
    EXPECT_FLOAT_EQ(down[0].x, 10);
    EXPECT_FLOAT_EQ(down[0].y, 20);
    // Six events, two results: the right button neither starts nor ends a touch, the motion counts
    // because the left button is held, and its release ends the touch. The later motion and the
    // second release find no touch and yield nothing.
    EXPECT_EQ(feed(m, {button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1), motion(30, 40),
                       button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 1), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 31, 41),
                       motion(50, 50), button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 50, 50)}),
              (std::vector<K::Kind>{K::TouchMoved, K::TouchEnded}));
    EXPECT_FALSE(m.touching());
}

TEST(InputMap, HighDpiScalesMouseToPixels) {
    InputMapper m;
    // Mouse positions arrive in window units and leave in pixels, so (10, 20) becomes (20, 40).
    m.setPixelScale(2, 2);
    auto down = m.map(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
    ASSERT_EQ(down.size(), 1u);
    EXPECT_FLOAT_EQ(down[0].x, 20);
    EXPECT_FLOAT_EQ(down[0].y, 40);
}

TEST(InputMap, Keys) {
    InputMapper m;
    // Six keys give four events: three different keys mean back, the held-down repeat of escape
    // and the letter are dropped, and F3 toggles the overlay.
    EXPECT_EQ(feed(m, {key(SDLK_ESCAPE), key(SDLK_BACKSPACE), key(SDLK_AC_BACK), key(SDLK_ESCAPE, true), key(SDLK_a),
                       key(SDLK_F3)}),
              (std::vector<K::Kind>{K::Back, K::Back, K::Back, K::ToggleOverlay}));
}

TEST(InputMap, WindowStateSendsBackgroundAndForegroundOncePerChange) {
    InputMapper m;
    // Losing focus and being minimised are two signs of one change, as are being restored and
    // gaining focus, so five window events collapse into one pair.
    EXPECT_EQ(feed(m, {window(SDL_WINDOWEVENT_FOCUS_LOST), window(SDL_WINDOWEVENT_MINIMIZED),
                       window(SDL_WINDOWEVENT_RESTORED), window(SDL_WINDOWEVENT_FOCUS_GAINED),
                       window(SDL_WINDOWEVENT_FOCUS_GAINED)}),
              (std::vector<K::Kind>{K::Background, K::Foreground}));
    EXPECT_FALSE(m.inBackground());
}

TEST(InputMap, MinimisingWhilePressedEndsTheTouchFirst) {
    InputMapper m;
    m.map(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10));
    // A window event has no position, so the touch must end where this motion left it, at (12, 14)
    // and not at the press point.
    m.map(motion(12, 14));
    auto out = m.map(window(SDL_WINDOWEVENT_MINIMIZED));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, K::TouchEnded);
    EXPECT_FLOAT_EQ(out[0].x, 12);
    EXPECT_FLOAT_EQ(out[0].y, 14);
    EXPECT_EQ(out[1].kind, K::Background);
    // The release that follows later belongs to no touch.
    EXPECT_TRUE(m.map(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 12, 14)).empty());
}

TEST(InputMap, ResizeAndQuit) {
    InputMapper m;
    // Even a size of 0 x 0 is passed on as a resize; the mapper does not filter it.
    auto r = m.map(window(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].kind, K::Resized);
    SDL_Event q{};
    q.type = SDL_QUIT;
    EXPECT_EQ(feed(m, {q}), (std::vector<K::Kind>{K::Quit}));
}

}  // namespace
