// Level 2, the water tank and the shower. The child pushes the pump's lever down to fill the tank
// level by level (five pushes fill it), then drags the shower head over the nine plant beds. While
// water is left, the shower sprays and every half second of spraying takes one unit of water; a
// check every couple of seconds grows each plant under the watering probe (an invisible square
// beside the spray, behind the backdrop) one picture further. Five checks grow a plant; when all
// nine are grown, butterflies fly through, the celebration plays, the last voice line is spoken
// and the end screen opens. There is no way to fail: a dry tank only brings the lever hint back.
//
// The tank shows `water_level` (0..5) with frames "water_anim_1.png" (empty) to 32 (full);
// `water_units` counts the water left in watering ticks. The level registry finds this scene by
// its header.
#pragma once
#include "engine/audio/audio.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/sprite.h"
#include "engine/skeleton/skeleton_node.h"
#include "game/level_kit/level_layer.h"

#include <array>

class phase_2 : public game::LevelLayer<phase_2> {
public:
    static constexpr int kPlants = 9;
    static constexpr int kButterflies = 4;

    const char* className() const override { return "phase_2"; }

    /// Every 0.5 s while the held shower sprays: takes one unit of water, lowers the tank.
    void ShowerProcess(float dt);
    /// 2 s after the tick that scheduled it: asks for the growth check.
    void ShowerMove(float dt);
    /// The growth check: every plant under the watering probe grows one picture.
    void GrowPlants(float dt);
    /// 0.5 s after a plant became grown: completes the level once all nine are.
    void ViewCompleted(float dt);
    /// The tank fills to `water_level`.
    void call_animation();
    /// The tank drains to `water_level`.
    void call_animation_emepty();
    /// Creates the end screen, keeps it in phase_2_last and adds it at z 10000.
    void last_screen_open();

    void onTouchesBegan(const std::vector<sk::Touch>& touches) override;
    void onTouchesMoved(const std::vector<sk::Touch>& touches) override;
    void onTouchesEnded(const std::vector<sk::Touch>& touches) override;
    void onTouchesCancelled(const std::vector<sk::Touch>& touches) override;

    // What tests look at.
    sk::Sprite* tankWater() const { return tank_water_.get(); }
    sk::Sprite* tank() const { return tank_.get(); }
    sk::Sprite* lever() const { return lever_.get(); }
    sk::Sprite* shower() const { return shower_.get(); }
    sk::Sprite* hose() const { return hose_.get(); }
    sk::ParticleSystem* spray() const { return spray_.get(); }
    sk::Sprite* waterProbe() const { return water_probe_.get(); }
    sk::Sprite* leverArrow() const { return lever_arrow_.get(); }
    sk::Sprite* showerArrow() const { return shower_arrow_.get(); }
    sk::Sprite* plant(int i) const { return plants_[(size_t)i].get(); }
    sk::Sprite* bed(int i) const { return beds_[(size_t)i].get(); }
    sk::SkeletonNode* butterfly(int i) const { return butterflies_[(size_t)i].get(); }
    int waterLevel() const { return water_level; }
    int waterUnits() const { return water_units; }
    int growthOf(int i) const { return growth[(size_t)i]; }
    bool leverHeld() const { return lever_held; }
    bool showerHeld() const { return shower_held; }
    bool tickRunning() const { return tick_running; }
    bool leverHintOn() const { return lever_hint_on; }
    bool isCompleted() const { return completed; }
    sk::SoundId pourSoundId() const { return pour_sound_id; }

private:
    bool init() override;
    void buildBackdrop();
    void buildGarden();
    void buildTank();
    void buildButterflies();
    void speakOpening();

    void grabShower();
    void dragShower(sk::Vec2 at);
    void pushLever();
    void releaseShower();
    void sendShowerHome(float seconds);
    void endTouch(bool mayPush);
    void stopWatering();
    void stopPour();
    void runTankFrames(int from, int to);
    void leverHint();

    sk::RefPtr<sk::Sprite> tank_water_, tank_, lever_, shower_, hose_, water_probe_;
    sk::RefPtr<sk::Sprite> lever_arrow_, shower_arrow_;
    sk::RefPtr<sk::ParticleSystem> spray_;
    std::array<sk::RefPtr<sk::Sprite>, 3> backdrop_;  // sky, buildings, ground
    std::array<sk::RefPtr<sk::Sprite>, kPlants> beds_, plants_;
    std::array<sk::RefPtr<sk::SkeletonNode>, kButterflies> butterflies_;

    sk::Vec2 touch_point;
    sk::Vec2 touch_start;
    int water_level = 0;
    int water_units = 0;
    bool lever_held = false;
    bool shower_held = false;
    bool tick_running = false;
    bool check_pending = false;
    bool lever_hint_on = false;
    bool water_voice_done = false;
    std::array<int, kPlants> growth{};
    bool completed = false;
    sk::SoundId pour_sound_id = 0;
};

// Built in its own file (see screen_layer.h).
extern template class game::ScreenLayer<phase_2>;
