// The end screen a finished level lays over itself: a dimmer, the robot celebrating with a heart
// and then idling for good, and an invisible tap target on the robot that throws sparkles (one
// burst per 1.5 s at most). It sets is_last_screen so the level ignores further touches. It has
// no buttons and never removes itself: the player leaves through the level's setting panel or
// back key, and it goes away with the level's scene.
#pragma once
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"

namespace sk {
class ParticleSystem;
class SkeletonNode;
}  // namespace sk

class last_screen : public sk::Layer {
public:
    static sk::RefPtr<last_screen> create();
    const char* className() const override { return "last_screen"; }

    void start_touch(float dt);
    void start_keyback(float dt);
    /// 2 s after creation: the heart animation and "Robot_Heart_1.mp3", then the idle pick.
    void actionfinished(float dt);
    /// The one random idle the robot keeps.
    void idel_effect(float dt);
    /// The view-scaling pair every screen has; the end screen does not schedule it (its level
    /// is already scaled).
    void ScaleMyView_Init();
    void ScaleMyView(float dt);

    void onTouchesBegan(const std::vector<sk::Touch>& touches) override;
    void onKeyBackClicked() override;

    sk::Sprite* dimmer() const { return dimmer_.get(); }
    sk::SkeletonNode* robot() const { return robot_.get(); }
    sk::Sprite* tapTarget() const { return target_.get(); }
    sk::ParticleSystem* sparkles() const { return sparkles_.get(); }

private:
    bool init();
    sk::RefPtr<sk::Sprite> dimmer_, target_;
    sk::RefPtr<sk::SkeletonNode> robot_;
    sk::RefPtr<sk::ParticleSystem> sparkles_;
};
