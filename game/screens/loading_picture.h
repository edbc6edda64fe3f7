// The loading picture that the level screen lays over itself while a level starts.
#pragma once
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"

namespace game {

/// The loading picture showLoadingPicture() puts up.
constexpr const char* kLoadingPicture = "loading-screen.png";

/// Shows the loading picture on a screen: hidden for 0.3 s, then shown mirrored, above everything
/// else on that screen. Returns the picture (null when it cannot be loaded).
sk::RefPtr<sk::Sprite> showLoadingPicture(sk::Layer* screen);

}  // namespace game
