// The level's pointer to where the child should act: a hand that blinks on a spot or drags along
// a path, and a ring that pulses around a spot. A level adds one layer on top of its scene and
// calls the operations as its steps change; positions are screen positions (the caller has
// already applied the design factors). Both sprites start fully transparent and far outside the
// screen, so a fresh layer shows nothing. Touches do not change it.
#pragma once
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"

class HintAnimation : public sk::Layer {
public:
    static sk::RefPtr<HintAnimation> create();
    static sk::RefPtr<sk::Scene> scene();
    const char* className() const override { return "HintAnimation"; }

    /// Blinks the hand at p: fade in 0.5 s, stay 0.5 s, fade out 0.3 s, wait 0.2 s, for ever.
    void BlinkHint(sk::Vec2 p);
    /// As BlinkHint(p), but the hand shows (at the design scale) only after `delay` seconds.
    void BlinkHint(sk::Vec2 p, float delay);
    /// Stops the hand, moves it out of sight and makes it transparent.
    void HideHint();
    /// Pulses the ring at p, drawn above everything else in the layer, from `delay` seconds on.
    void RoundHint(sk::Vec2 p, float delay);
    void HideRoundHint();
    /// The hand drags from (x1, y1) to (x2, y2) `repeats` times, each drag taking `seconds`.
    void OneWayHintAnimation(float delay, float x1, float y1, float x2, float y2, int repeats, int seconds);
    /// The hand goes from (x1, y1) to (x2, y2) and back, `repeats` times.
    void TwoWayHintAnimation(float delay, float x1, float y1, float x2, float y2, int repeats, int seconds);

    /// Angle in degrees the hand and the ring are turned to whenever they are shown.
    void setHintRotation(int degrees) { rotation_ = degrees; }
    int getHintRotation() const { return rotation_; }
    sk::Sprite* hand() const { return hand_.get(); }
    sk::Sprite* ring() const { return ring_.get(); }

private:
    bool init();
    void startBlink();
    void restoreHandIfShrunk();

    sk::RefPtr<sk::Sprite> hand_, ring_;
    int rotation_ = 0;
};
