// The splash: the maker's picture for half a second while the title screen is built, then the
// title screen with no transition. No touch handling, no back key, no analytics, no view scaling.
#pragma once
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"

class SplashScreen : public sk::Layer {
public:
    static sk::RefPtr<SplashScreen> create();
    static sk::RefPtr<sk::Scene> scene();
    /// Replaces the running scene by a new title screen, no transition.
    void RunMyScene(float dt);
    const char* className() const override { return "SplashScreen"; }

private:
    bool init();
};

namespace game {

/// Seconds the splash stays before handing over.
constexpr float kSplashTime = 0.5f;


}  // namespace game
