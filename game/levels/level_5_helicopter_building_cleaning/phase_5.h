// Level 5, the helicopter building cleaning. A building with dirty glass stands in the middle;
// the child taps the remote's red button and a helicopter washes the glass twice (water streaks
// appear where its jet passes), then drags the robot up to the glass so that its towel hand wipes
// the dirt off (soap bubbles stay under the finger), and taps the button once more: the rest of
// the dirt vanishes, the helicopter flies again and its spray pops the bubbles. Sparkles, the
// celebration, the last voice line and the end screen follow. There is no way to fail.
//
// The dirt on screen is an off-screen canvas the dirt picture was drawn into once; wiping draws a
// clearing brush into it. What counts as wiped is a grid of 72 invisible markers behind the
// backdrop: the glass is done at 60. Opacities mark state: the red button 255 armed, 254 pressed;
// a marker 255 dirty, 254 wiped. Bubbles carry even tags 0, 2, 4, ... in their batch.
// The level registry finds this scene by its header.
#pragma once
#include "engine/audio/audio.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/render_canvas.h"
#include "engine/scene/sprite.h"
#include "engine/scene/sprite_batch.h"
#include "game/level_kit/level_layer.h"

#include <array>

namespace sk {
class SkeletonNode;
}
class SkeletonSprite;

class phase_5 : public game::LevelLayer<phase_5> {
public:
    static constexpr int kDrops = 75;
    static constexpr int kMarkers = 72;

    const char* className() const override { return "phase_5"; }

    /// Starts a flight (13 s) with its spray and sounds, unless the helicopter is still moving.
    void action_heli();
    /// Per frame from the first press: starts the streak of every drop the jet reaches.
    void check_touch_heli(float dt);
    /// 12 s after the first press: the robot's turn.
    void change_value(float dt);
    /// 12 s after a flight starts: the end of that wash.
    void partical_heli(float dt);
    /// 2 s after the second press: the dirt left vanishes and the last flight starts.
    void start_action_bubble(float dt);
    /// Per frame from the last flight on: the jet pops the bubbles it reaches.
    void check_bubble_opacity(float dt);
    void shine_part(float dt);
    void sound_helicoper(float dt);
    void sound_water(float dt);
    void stop_water_sound(float dt);
    void stop_soundd(float dt);
    void var_on_robot_sound(float dt);
    void true_partical(float dt);
    /// Creates the end screen, keeps it in phase5_last and adds it at z 1000.
    void last_screen_open();

    void onTouchesBegan(const std::vector<sk::Touch>& touches) override;
    void onTouchesMoved(const std::vector<sk::Touch>& touches) override;
    void onTouchesEnded(const std::vector<sk::Touch>& touches) override;
    void onTouchesCancelled(const std::vector<sk::Touch>& touches) override;
    void onExit() override;

    // What tests look at.
    sk::Sprite* building() const { return building_.get(); }
    sk::Sprite* dirtSource() const { return dirtSource_.get(); }
    sk::Sprite* dirtArea() const { return dirtArea_.get(); }
    sk::RenderCanvas* dirtCanvas() const { return dirtCanvas_.get(); }
    sk::Sprite* brush() const { return brush_.get(); }
    sk::Sprite* redButton() const { return red_.get(); }
    sk::Sprite* buttonGlow() const { return glow_.get(); }
    sk::Sprite* buttonRing() const { return ring_.get(); }
    sk::Sprite* towelProbe() const { return towelProbe_.get(); }
    sk::Sprite* wipeProbe() const { return wipeProbe_.get(); }
    sk::SkeletonNode* robot() const { return robot_.get(); }
    sk::SkeletonNode* helicopter() const { return heli_.get(); }
    SkeletonSprite* waterJet() const { return waterJet_.get(); }
    sk::Sprite* jetProbe() const { return jetProbe_.get(); }
    sk::Sprite* drop(int i) const { return drops_[(size_t)i].get(); }
    sk::Sprite* marker(int i) const { return markers_[(size_t)i].get(); }
    sk::SpriteBatch* bubbles() const { return bubbles_.get(); }
    sk::Sprite* arrowHint() const { return arrow_.get(); }
    sk::ParticleSystem* shine() const { return shine_.get(); }
    sk::ParticleSystem* splash() const { return splash_.get(); }
    int stage() const { return stage_; }
    int robotState() const { return robotState_; }
    int rubCount() const { return rubCount_; }
    /// Wiped markers that finish the glass.
    int toFinish() const { return toFinish_; }
    int reachableMarkers() const { return canReach_; }
    int bubbleTag() const { return bubbleTag_; }
    bool rubSoundOn() const { return rubSoundOn_; }
    bool splashOn() const { return splashOn_; }
    sk::Vec2 touchPoint() const { return touchPoint_; }

private:
    bool init() override;
    void buildObjects();
    void buildBackdrop();
    void robotEntry();
    void speakOpening();

    void pressRedButton();
    void takeRobot();
    void wipe();
    void glassDone();
    void releaseRobot();
    void armButton();
    void makeBubble(sk::Vec2 at);

    sk::RefPtr<sk::Sprite> building_, dirtSource_, dirtArea_, brush_, remote_, red_, glow_, ring_;
    sk::RefPtr<sk::Sprite> towelProbe_, wipeProbe_, jetProbe_, arrow_;
    sk::RefPtr<sk::RenderCanvas> dirtCanvas_;
    sk::RefPtr<sk::SkeletonNode> robot_, heli_;
    sk::RefPtr<SkeletonSprite> waterJet_;
    std::array<sk::RefPtr<sk::Sprite>, kDrops> drops_;
    std::array<sk::RefPtr<sk::Sprite>, kMarkers> markers_;
    sk::RefPtr<sk::SpriteBatch> bubbles_;
    sk::RefPtr<sk::ParticleSystem> shine_, splash_;

    sk::Vec2 touchPoint_;
    int stage_ = 0;
    int robotState_ = 0;
    int rubCount_ = 0;
    int toFinish_ = 60;
    int canReach_ = kMarkers;
    int bubbleTag_ = 0;
    bool rubSoundOn_ = false;
    bool splashOn_ = false;
    sk::SoundId heliSoundId_ = 0, waterSoundId_ = 0, rubSoundId_ = 0;
};

// Built in its own file (see screen_layer.h).
extern template class game::ScreenLayer<phase_5>;
