// Level 3, robot dust cleaning. The robot stands, seen from the front, in a garden strewn with
// seven pieces of junk ("dusts"). A tap on a piece sends the nearer arm out: it turns, stretches,
// the claw closes on the piece and carries it back. A tap on the robot's belly then opens its
// door, the arm reaches in and the piece shows in a compartment of the robot's body. Seven
// puts start the robot's cleaning animation, the celebration, the last voice line and the end
// screen. There is no way to fail.
//
// Hit areas are hidden copies of the dusts at a third of their size (dust 6: a fifth) and a
// belly picture drawn behind the backdrop. Per-dust state: 0 on the ground, 1 picked, 2 inside,
// 3 cleaning, 5 done. A piece once inside does not answer taps again, so the completion check
// cannot be undone by a tap on its old place. The level registry finds this scene by its header.
#pragma once
#include "engine/scene/sprite.h"
#include "game/level_kit/level_layer.h"

#include <array>

namespace sk {
class SkeletonNode;
}
class HintAnimation;
class SkeletonSprite;

class View_3 : public game::LevelLayer<View_3> {
public:
    static constexpr int kDusts = 7;

    const char* className() const override { return "View_3"; }

    void TouchOn(float dt);
    void TouchOff();
    void EnabledKeyBack(float dt) { start_keyback(dt); }

    // The arms: reach for dust i, bring it back, put it into the robot, return to rest.
    void Hand_action(sk::Vec2 touch, int i);
    void Hand_action1(sk::Vec2 touch, int i);
    void move_back_hand(int i);
    void move_back_hand1(int i);
    void move_to_robot_lest_work_left(sk::Vec2 touch, int i);
    void move_to_robot_lest_work_right(sk::Vec2 touch, int i);
    void left_hand_set_proper_set(float dt);
    void right_hand_set_proper_set(float dt);
    /// Adds 360 to an angle in [-180, 0); the points are not used.
    static float changingAngleAccordingToCoordinateSystem(sk::Vec2 from, sk::Vec2 to, float angle);

    // The robot and the level's timers.
    void Robot_DoorOpen(int i);
    void Robot_Eyeblink(float dt);
    void Randomeeffct(float dt);
    void Appricition(float dt);
    void Dust_cleanProcess(float dt);
    void view_complete();
    void last_screen_open();
    void durt_remoe_hint(float dt);
    void remove_durt_menage(float dt);
    void mange_durt_touch(float dt);

    void onTouchesBegan(const std::vector<sk::Touch>& touches) override;
    void onTouchesMoved(const std::vector<sk::Touch>& touches) override;
    void onTouchesEnded(const std::vector<sk::Touch>& touches) override;

    // What tests look at (dust indices 1..7).
    sk::SkeletonNode* robot() const { return robot_.get(); }
    sk::Sprite* dust(int i) const { return dusts_[(size_t)i - 1].get(); }
    sk::Sprite* dustArea(int i) const { return dustAreas_[(size_t)i - 1].get(); }
    SkeletonSprite* innerDust(int i) const { return innerDusts_[(size_t)i - 1].get(); }
    SkeletonSprite* door() const { return door_.get(); }
    sk::Sprite* doorArea() const { return doorArea_.get(); }
    sk::Sprite* handHint() const { return handHint_.get(); }
    sk::Sprite* arm(bool left) const { return (left ? leftArm_ : rightArm_).get(); }
    sk::Sprite* claw(bool left) const { return (left ? leftClaw_ : rightClaw_).get(); }
    sk::Sprite* fingerBack(bool left) const { return (left ? leftFingerBack_ : rightFingerBack_).get(); }
    sk::Sprite* carried(bool left, int i) const { return (left ? leftCarried_ : rightCarried_)[(size_t)i - 1].get(); }
    HintAnimation* hints() const { return hints_.get(); }
    int dustState(int i) const { return dust_state[(size_t)i - 1]; }
    int selectedDust() const { return selected_dust; }
    bool dustBusy() const { return dust_busy; }
    bool doorBusy() const { return door_busy; }
    sk::Vec2 touchPoint() const { return touch_point; }

private:
    bool init() override;
    void buildHandHint();
    void buildBackdrop();
    void buildSkyLife();
    void buildDusts();
    void buildRobot();
    void buildArm(bool left);
    void buildInnerDustsAndDoor();
    void buildAreas();

    void pick(int i, sk::Vec2 at);
    void put(int i, sk::Vec2 at);
    void restartEyeblink();
    /// Angle and reach of an arm for a target point: the arm's rotation (-theta) and d / w.
    void aim(sk::Sprite* arm, sk::Vec2 target, float c, float& rotation, float& reach, float& theta) const;

    sk::RefPtr<sk::SkeletonNode> robot_;
    std::array<sk::RefPtr<sk::Sprite>, kDusts> dusts_, dustAreas_;
    std::array<sk::RefPtr<SkeletonSprite>, kDusts> innerDusts_;
    sk::RefPtr<SkeletonSprite> door_, leftShoulder_, rightShoulder_;
    sk::RefPtr<sk::Sprite> doorArea_, handHint_;
    sk::RefPtr<sk::Sprite> leftArm_, rightArm_, leftClaw_, rightClaw_, leftFingerBack_, rightFingerBack_;
    std::array<sk::RefPtr<sk::Sprite>, kDusts> leftCarried_, rightCarried_;
    std::array<sk::RefPtr<sk::Sprite>, 3> stretched_;  // sky, building, front picture
    sk::RefPtr<HintAnimation> hints_;

    sk::Vec2 touch_point;
    sk::Vec2 pickPoint_;  // where the child tapped the dust being fetched
    std::array<int, kDusts> dust_state{};
    int selected_dust = 0;
    bool dust_busy = false;
    bool door_busy = true;
};

// Built in its own file (see screen_layer.h).
extern template class game::ScreenLayer<View_3>;
