// The level's celebration layer: a small burst of sparkles with a sound where a step was done,
// or a full-screen burst with its own sound when the whole level is done. A burst is asked for
// with a delay; what it shows is decided when its timer fires, from the flag and point stored
// by the latest request. Asking again while a burst is pending neither adds a second burst nor
// postpones the pending one. Each burst adds a new particle system; finished ones stay (drawing
// nothing) until the level goes.
#pragma once
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"

class ParticleSetup : public sk::Layer {
public:
    static sk::RefPtr<ParticleSetup> create();
    static sk::RefPtr<sk::Scene> scene();
    const char* className() const override { return "ParticleSetup"; }

    /// Stores the kind and place of the next burst; ResetTimer runs `delay` seconds later.
    void ResetParticle(bool fullScreen, sk::Vec2 p, float delay);
    /// As ResetParticle, with the quieter ResetTimer1.
    void ResetParticle1(bool fullScreen, sk::Vec2 p, float delay);
    /// Full screen: "SFX_fullScreen_Sparcle.mp3" and the phase burst at the centre; otherwise
    /// "particle 1.mp3" and the tool burst at the stored point.
    void ResetTimer(float dt);
    /// As ResetTimer, but a full-screen burst stops every sound and plays none, a small one is
    /// silent, and both sit lower in the layer.
    void ResetTimer1(float dt);

    bool storedFullScreen() const { return fullScreen_; }
    sk::Vec2 storedPoint() const { return point_; }

private:
    void burst(bool loud, int fullZ, int smallZ);
    bool fullScreen_ = false;
    sk::Vec2 point_;
};
