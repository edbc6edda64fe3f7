// What every screen layer of the game shares: the create()/scene() pattern, the members that
// switch touch and the back key on after a screen's opening delays, and the view scaling that
// follows the host's banner (ScaleMyView_Init once, ScaleMyView every frame). A screen derives
// from ScreenLayer<itself>, implements init() and keeps the rest of its set-up in its own order.
// The horizontal squeeze every viewed screen ends its creation with is applied by create(), after
// init() has built the screen. create() and scene() are defined in screen_layer_create.h, which
// only the screen's own .cpp includes, instantiating ScreenLayer<Screen> there, where the
// screen's members are complete: other files can name a screen's scene() from its header alone.
#pragma once
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "game/base/screen_conventions.h"

#include <optional>

namespace game {

/// A screen's opening delays, in seconds: touch and the back key stay off until they have passed
/// (no touch delay: touch is on from the start); after a press, the back key is off again for
/// keyBackAgain.
struct InputDelays {
    std::optional<float> touch;
    float keyBack = 0;
    float keyBackAgain = 0;
};

template <class Screen>
class ScreenLayer : public sk::Layer {
public:
    /// The screen, built; null when its set-up fails.
    static sk::RefPtr<Screen> create();
    /// A new scene holding a freshly created screen; null when its set-up fails.
    static sk::RefPtr<sk::Scene> scene();

    void start_touch(float) { setTouchEnabled(true); }
    void start_keyback(float) { setKeypadEnabled(true); }
    void ScaleMyView_Init() { applyViewScaleNow(this); }
    void ScaleMyView(float) { applyPendingViewScale(this); }

protected:
    /// Builds the screen; false when it cannot be used.
    virtual bool init() = 0;

    /// Touch off now, on after `delay` seconds.
    void gateTouch(float delay) {
        setTouchEnabled(false);
        scheduleOnce(&ScreenLayer::start_touch, delay);
    }
    /// The back key off now, on after `delay` seconds.
    void gateKeyBack(float delay) {
        setKeypadEnabled(false);
        scheduleOnce(&ScreenLayer::start_keyback, delay);
    }
    /// Both, with the screen's delays.
    void gateInput(const InputDelays& delays) {
        gateKeyBack(delays.keyBack);
        if (delays.touch) gateTouch(*delays.touch);
        else setTouchEnabled(true);
    }
    /// The view scale the host asked for, now and whenever it changes.
    void followViewScale() {
        ScaleMyView_Init();
        schedule(&ScreenLayer::ScaleMyView);
    }
};

}  // namespace game
