/*
 * Lays a delayed, mirrored picture over a screen and hands the caller a reference to it, or null
 * if the picture cannot be created.
 */
#include "game/screens/loading_picture.h"

#include "engine/actions/vocabulary.h"
#include "game/base/globals.h"
#include "game/base/screen_conventions.h"

using namespace sk::act;

namespace {
constexpr int kLoadingZ = 100000;
constexpr float kLoadingShowDelay = 0.3f;
constexpr float kLoadingSmallScreenScaleX = 1.2f;
}  // namespace

namespace game {

sk::RefPtr<sk::Sprite> showLoadingPicture(sk::Layer* screen) {
    auto picture = sk::Sprite::create(kLoadingPicture);
    if (!picture) return nullptr;
    picture->setPosition(atDesign(512, 384));
    setDesignScale(picture.get());
    screen->addChild(picture.get(), kLoadingZ);
    picture->setVisible(false);
    picture->setFlippedX(true);
    picture->runAction(seq(delay(kLoadingShowDelay), show()));
    // Has to follow setDesignScale, since it replaces the horizontal scale alone: a POSX() of 0.5
    // gives 0.5 * 1.2 = 0.6.
    if (isIphone) picture->setScaleX(POSX() * kLoadingSmallScreenScaleX);
    return picture;
}

}  // namespace game
