// The engine's own demo scene (--demo): a sky, a ground strip, a few sprites that move, turn,
// hop and fade through the action library, and a menu button that counts its presses in the log.
// Its pictures are drawn in code, so it runs without the game's assets; it shows the renderer,
// the actions and the menu working together and is the first of the README pictures.
#pragma once
#include "engine/scene/scene.h"

namespace runner {

/// The demo scene; screenName() is "DemoLayer".
sk::RefPtr<sk::Scene> demoScene();

}  // namespace runner
