#include "game/base/screen_conventions.h"

#include "engine/actions/vocabulary.h"
#include "engine/runtime/director.h"
#include "engine/scene/transition.h"
#include "engine/scene/transition_mask.h"
#include "engine/skeleton/skeleton_node.h"
#include "game/base/globals.h"
#include "game/base/picture_preload.h"

using namespace sk::act;

namespace game {

inline namespace design {

float POSX() {
    const float w = My_ScreenSize.width, h = My_ScreenSize.height;
    return w / (w >= h ? 1024.0f : 768.0f);
}

float POSY() {
    const float w = My_ScreenSize.width, h = My_ScreenSize.height;
    return h / (w > h ? 768.0f : 1024.0f);
}

void setDesignScale(sk::Node* node, float f) { node->setScale(POSX() * f, POSY() * f); }

void setMeanScale(sk::Node* node, float f) { node->setScale(meanScale() * f); }

sk::RefPtr<sk::Sprite> scaledSpriteAt(const std::string& picture, sk::Vec2 position, float f) {
    auto s = sk::Sprite::create(picture);
    if (!s) return nullptr;
    s->setPosition(position);
    setDesignScale(s.get(), f);
    return s;
}

}  // namespace design

namespace {
// The sign of ScalePixels picks the edge that stays put: negative keeps the bottom edge.
float anchorForScalePixels(sk::Layer* screen) {
    float s = ScalePixels;
    if (s < 0) {
        screen->setAnchorPoint({0.5f, 0.0f});
        s = -s;
    } else {
        screen->setAnchorPoint({0.5f, 1.0f});
    }
    return s;
}

// True for a screen in the scene a running fade is taking away. It must leave a pending host
// scale to the incoming screen, which was made (and scaled) before the host asked and would
// otherwise keep the old height under the banner for its whole life.
bool isLeaving(const sk::Node* screen) {
    auto* fade = dynamic_cast<sk::TransitionScene*>(sk::Director::get().getRunningScene());
    if (!fade || !fade->getOutScene()) return false;
    for (const sk::Node* n = screen; n; n = n->getParent())
        if (n == fade->getOutScene()) return true;
    return false;
}
}  // namespace

void applyViewScaleNow(sk::Layer* screen) {
    const float s = anchorForScalePixels(screen);
    screen->setScaleY(s / 100.0f);
    IsScaleWithAnimation = false;
}

void applyPendingViewScale(sk::Layer* screen) {
    if (!IsScaleWithAnimation || isLeaving(screen)) return;
    const float s = anchorForScalePixels(screen);
    screen->runAction(scaleTo(kViewScaleAnimation, kViewSqueezeX, s / 100.0f));
    IsScaleWithAnimation = false;
}

sk::Vec2 touchInLayer(const sk::Layer* layer, const std::vector<sk::Touch>& touches) {
    if (touches.empty()) return {};
    const sk::Vec2 gl = sk::Director::get().convertToGL(touches.front().getLocationInView());
    return layer->convertToNodeSpace(gl);
}

sk::Rect boundingBoxOf(const sk::Node* node) { return node->getBoundingBox(); }  // virtual: skeletons box what they draw

void queueIdleAnimations(sk::SkeletonNode* skeleton, int track, std::initializer_list<const char*> names) {
    if (!skeleton) return;
    if (const sk::TrackEntry* current = skeleton->getCurrent(track); current && current->getNext()) return;
    for (const char* name : names) skeleton->addAnimation(track, name, false, 0);
}

void replaceWithFade(sk::RefPtr<sk::Scene> scene, float duration) {
    if (!scene) return;
    sk::Director::get().replaceScene(sk::TransitionMaskFade::create(duration, scene));
}

void replaceNow(sk::RefPtr<sk::Scene> scene) {
    if (scene) sk::Director::get().replaceScene(scene);
}

void whenPicturesReady(sk::Node* owner, std::function<void()> change) {
    static const std::string kWait = "screen change waits for its pictures";
    if (!owner || !sk::Director::get().framesPacedByDisplay() || !PicturePreload::shared().running()) {
        change();
        return;
    }
    owner->schedule(kWait, [owner, change = std::move(change)](float) {
        if (PicturePreload::shared().running()) return;
        auto run = change;  // unscheduling drops this callback, and with it `change`
        owner->unschedule(kWait);
        run();
    });
}

}  // namespace game
