// The loading picture that the level screen lays over itself while a level starts.
#pragma once
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "game/base/screen_pictures.h"

namespace game {

/// Shows the loading picture on a screen: hidden for 0.3 s, then shown mirrored, above everything
/// else on that screen. Returns the picture (null when it cannot be loaded).
sk::RefPtr<sk::Sprite> showLoadingPicture(sk::Layer* screen);

}  // namespace game
