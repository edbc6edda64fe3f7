// The splash: the maker's picture for half a second while the title screen is built, then the
// title screen with no transition. No touch handling, no back key, no analytics, no view scaling.
// Also the loading picture that the level screen lays over itself while a level starts.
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

/// Shows the loading picture on a screen: hidden for 0.3 s, then shown mirrored, above everything
/// else on that screen. Returns the picture (null when it cannot be loaded).
/// The loading picture showLoadingPicture() puts up.
constexpr const char* kLoadingPicture = "loading-screen.png";
sk::RefPtr<sk::Sprite> showLoadingPicture(sk::Layer* screen);

}  // namespace game
