/*
 * Animates a mask over a scene change through one action sequence on the mask node, which also
 * triggers the swap and the end of the transition.
 */
#include "engine/scene/transition_mask.h"
#include "engine/actions/vocabulary.h"
#include "engine/core/log.h"
#include "engine/runtime/director.h"
#include "engine/scene/sprite.h"

namespace sk {

RefPtr<TransitionMaskFade> TransitionMaskFade::create(float duration, RefPtr<Scene> inScene, const std::string& maskPicture) {
    RefPtr<TransitionMaskFade> t(new TransitionMaskFade());
    if (!t->initWithDuration(duration, std::move(inScene))) return nullptr;
    t->mask_ = maskPicture;
    return t;
}

void TransitionMaskFade::onEnter() {
    TransitionScene::onEnter();
    // The base call has already entered the incoming scene; it stays hidden until hideOutShowIn()
    // runs at half-time.
    if (in_) in_->setVisible(false);
    RefPtr<Node> mask = Sprite::create(mask_);
    if (!mask) {
        log("[transition] mask picture \"%s\" is missing; the scenes swap without it", mask_.c_str());
        // An empty node runs the same sequence, so the swap and finish() keep their timing.
        mask = Node::create();
    }
    Size win = Director::get().getWinSize();
    mask->setPosition(win.width / 2, win.height / 2);
    mask->setScale(kOpenScale);
    addChild(mask, 2, kMaskTag);
    float half = duration_ / 2;
    // With a duration of 2, scale goes from 17 to 1 in one second, the scenes swap, and it returns
    // to 17 in the next.
    mask->runAction(act::seq(act::scaleTo(half, 1.0f), act::call([this] { hideOutShowIn(); }),
                             act::scaleTo(half, kOpenScale), act::call([this] { finish(); })));
}

void TransitionMaskFade::onExit() {
    removeChildByTag(kMaskTag);
    TransitionScene::onExit();
}

}  // namespace sk
