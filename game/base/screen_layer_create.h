// The definitions of ScreenLayer's create() and scene(). A screen's own .cpp includes this and
// instantiates its base with `template class game::ScreenLayer<Screen>;`.
#pragma once
#include "game/base/screen_layer.h"

namespace game {

template <class Screen>
sk::RefPtr<Screen> ScreenLayer<Screen>::create() {
    sk::RefPtr<Screen> screen(new Screen());
    ScreenLayer& base = *screen;
    if (!base.init()) return nullptr;
    base.setScaleX(kViewSqueezeX);
    return screen;
}

template <class Screen>
sk::RefPtr<sk::Scene> ScreenLayer<Screen>::scene() {
    return sceneWith<Screen>();
}

}  // namespace game
