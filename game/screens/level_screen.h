// The level chooser: a town map whose seven sites start the levels, a robot carrying its hands on
// two bones, a pointer glow hopping between the sites, and a home button back to the title
// screen. A site tap shows the loading picture and starts the level 1.0 s later, or once its
// assets are in where they come late (the browser); the screen holds no progress (every level is
// open).
#pragma once
#include "engine/scene/sprite.h"
#include "game/base/screen_layer.h"

#include <array>
#include <vector>

namespace sk {
class SkeletonNode;
class ParticleSystem;
}  // namespace sk
class SkeletonSprite;

class Level_screen : public game::ScreenLayer<Level_screen> {
public:
    const char* className() const override { return "Level_screen"; }

    void Set_touch(float dt) { start_touch(dt); }
    void keyPadTouch(float dt) { start_keyback(dt); }
    /// Starts level WhichLevel (1..7) with a 0.5 s fade; other values do nothing.
    void Redirect_Level(float dt);
    /// Polls until the level's assets are in (only the browser can be without them), then redirects.
    void waitForLevelAssets(float dt);
    void loading_screen();
    void move_indi_parti(float dt);
    void random_animation(float dt);
    void More_App(float dt);
    void Load_Full_Ads(float dt);
    void Left_hand();
    void Right_hand();

    void onTouchesBegan(const std::vector<sk::Touch>& touches) override;
    void onKeyBackClicked() override;

    // What tests look at.
    sk::Sprite* level1Site() const { return level1_.get(); }
    sk::Sprite* homeButton() const { return home_.get(); }
    sk::Sprite* building() const { return building_.get(); }
    sk::Sprite* bigTree() const { return bigTree_.get(); }
    sk::Sprite* pipeSite() const { return pipe_.get(); }
    sk::Sprite* tree(int i) const { return trees_[i].get(); }
    sk::Sprite* dust(int i) const { return dusts_[i].get(); }
    sk::Sprite* sand(int i) const { return sands_[i].get(); }
    sk::Sprite* flower(int i) const { return flowers_[i].get(); }
    sk::SkeletonNode* robot() const { return robot_.get(); }
    sk::ParticleSystem* pointer() const { return pointer_.get(); }
    float pointerInterval() const { return pointerInterval_; }
    SkeletonSprite* leftHand() const { return leftHand_.get(); }
    SkeletonSprite* rightHand() const { return rightHand_.get(); }

private:
    bool init() override;
    void buildBackdrop();
    void buildSites();
    void buildRobot();
    void buildControls();
    void leave();
    /// Home and the back key: the title, with the fade, once its pictures are decoded.
    void backToTitle();
    void go(const char* plist, sk::Vec2 at, float scale);
    void pickSite(int level, sk::Node* site, float pulseTime, sk::Vec2 burstAt, float burstScale);

    sk::RefPtr<sk::Sprite> level1_, home_, building_, bigTree_, pipe_;
    std::array<sk::RefPtr<sk::Sprite>, 5> sands_, flowers_, dusts_, trees_;
    sk::RefPtr<sk::SkeletonNode> robot_, backdrop_;
    sk::RefPtr<SkeletonSprite> leftHand_, rightHand_;
    sk::RefPtr<sk::ParticleSystem> pointer_;
    float pointerInterval_ = 3;
};

// Built in its own file (see screen_layer.h).
extern template class game::ScreenLayer<Level_screen>;
