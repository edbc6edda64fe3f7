// Level 6, tree cutting. An overgrown tree stands in front of a building; the robot, seen from the
// side at the bottom left, holds a pole trimmer (a turning arm, a pole whose visible length grows
// and shrinks, a cutter head with a spinning blade). The child presses the red button on the
// remote: the first press unfolds the trimmer, each later press makes one cut, and after twelve
// cuts the trimmer folds back, rain falls, the last tree pictures fade in and the end screen
// follows. The two small trees and the whole tree drop leaves or shake when tapped. There is no
// way to fail.
//
// Opacities mark state, as everywhere in the game: 255 ready, 254 just used (the red button until
// it is armed again, a tapped tree for 3 s). The trimmer's frame (`stick`) is never drawn
// (opacity 0, which does not cascade); the pole is a progress bar of the same picture beside it.
// The level registry finds this scene by its header.
#pragma once
#include "engine/audio/audio.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/progress_bar.h"
#include "engine/scene/sprite.h"
#include "game/level_kit/level_layer.h"

#include <array>

class SkeletonSprite;
namespace sk {
class SkeletonNode;
}

class phase_6 : public game::LevelLayer<phase_6> {
public:
    static constexpr int kCuts = 12;

    const char* className() const override { return "phase_6"; }

    void TouchEnable(float dt) { start_touch(dt); }
    void KeyPadEnable(float dt) { start_keyback(dt); }

    /// 0.5 s after creation: the opening line, then CutAgain 4 s later.
    void EntrySound(float dt);
    /// Arms the red button (glow and ring pulse); the first time it also asks for the button.
    void CutAgain(float dt);
    /// Cut number cut_index: the row of the cutting table, then CuttingAction 1.1 s later.
    void DoCutting();
    /// The cut shows: leaves fall, the tree picture and its shadow change; arms the next cut.
    void CuttingAction(float dt);
    /// After the last cut: the trimmer folds back and the rain starts.
    void Donecutting(float dt);
    /// Four seconds of rain later: the level is done (celebration, last line, tree pieces).
    void phaseComplete(float dt);
    /// Per frame until the level is done: refills the robot's queue of expressions.
    void RandomEXpresstion(float dt);
    /// Creates the end screen, keeps it in phase6lst and adds it at z 1000.
    void last_screen_open(float dt);

    void onTouchesBegan(const std::vector<sk::Touch>& touches) override;
    void onTouchesMoved(const std::vector<sk::Touch>& touches) override;
    void onTouchesEnded(const std::vector<sk::Touch>& touches) override;

    // What tests look at.
    sk::Sprite* redButton() const { return redButton_.get(); }
    sk::Sprite* buttonGlow() const { return buttonGlow_.get(); }
    sk::Sprite* buttonRing() const { return buttonRing_.get(); }
    sk::SkeletonNode* robot() const { return robot_.get(); }
    SkeletonSprite* hand() const { return hand_.get(); }
    sk::Sprite* stick() const { return stick_.get(); }
    sk::ProgressBar* pole() const { return pole_.get(); }
    sk::Sprite* cutterHead() const { return cutterHead_.get(); }
    sk::Sprite* blade() const { return blade_.get(); }
    sk::Sprite* fullTree() const { return fullTree_.get(); }
    /// Tree parts by their number 1..7 (part 3 is the whole tree).
    sk::Sprite* treePart(int n) const { return treeParts_[(size_t)n - 1].get(); }
    /// Cut stages by their number 1..12.
    sk::Sprite* cutStage(int n) const { return cutStages_[(size_t)n - 1].get(); }
    sk::Sprite* shadow() const { return shadow_.get(); }
    sk::Sprite* smallTree(int i) const { return smallTrees_[(size_t)i].get(); }
    sk::ParticleSystem* tapLeaves() const { return tapLeaves_.get(); }
    sk::ParticleSystem* cutLeaves() const { return cutLeaves_.get(); }
    sk::ParticleSystem* rain() const { return rain_.get(); }
    int cutIndex() const { return cut_index; }
    bool trimmerReady() const { return trimmer_ready; }
    bool introDone() const { return intro_done; }
    sk::Vec2 touchPoint() const { return touch_point; }

private:
    bool init() override;
    void buildBackdrop();
    void buildObjects();
    void buildRobot();

    void pressRedButton();
    void unfoldTrimmer();
    void startRingLoop();
    void tapSmallTree(size_t i);
    void tapWholeTree();

    sk::RefPtr<sk::Sprite> redButton_, buttonGlow_, buttonRing_;
    sk::RefPtr<sk::SkeletonNode> robot_;
    sk::RefPtr<SkeletonSprite> hand_;
    sk::RefPtr<sk::Sprite> stick_, cutterHead_, blade_;
    sk::RefPtr<sk::ProgressBar> pole_;
    sk::RefPtr<sk::Sprite> fullTree_, shadow_;
    std::array<sk::RefPtr<sk::Sprite>, 7> treeParts_;
    std::array<sk::RefPtr<sk::Sprite>, kCuts> cutStages_;
    std::array<sk::RefPtr<sk::Sprite>, 2> smallTrees_;
    sk::RefPtr<sk::ParticleSystem> tapLeaves_, cutLeaves_, rain_;

    sk::Vec2 touch_point;
    int cut_index = 0;
    bool trimmer_ready = false;
    bool intro_done = false;
    sk::SoundId water_sound_id = 0;
};

// Built in its own file (see screen_layer.h).
extern template class game::ScreenLayer<phase_6>;
