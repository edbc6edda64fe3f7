// Level 1, the garbage boat. Garbage floats down the river towards the viewer; the child switches
// the boat's power on with the green button, starts the engine with the red handle and turns the
// steering wheel so that the collecting arm leans to the side where the garbage passes. A piece
// whose box meets the collector's box (an invisible strip behind the scenery) is caught; eight
// catches finish the level, and the end screen follows. There is no way to fail.
//
// Opacities mark state, as everywhere in the game: 255 ready, 254 used or locked (the green
// button for good, the red handle for 2 s, the horn for 3 s, a caught piece for good). Garbage
// pieces carry their creation number as their tag; no other child of the level has a tag >= 0.
// The level registry finds this scene by its header.
#pragma once
#include "engine/particles/particle_system.h"
#include "engine/scene/sprite.h"
#include "game/level_kit/level_layer.h"

#include <array>

class phase_1 : public game::LevelLayer<phase_1> {
public:
    const char* className() const override { return "phase_1"; }

    /// Every 4 s while the engine runs: a new piece of garbage down one of the two paths.
    void creategarbage(float dt);
    /// Per frame: catches the pieces that meet the collector, then checks for completion.
    void update(float dt) override;
    /// Creates the end screen, keeps it in phase1_last and adds it at z 1000.
    void last_screen_open();

    void onTouchesBegan(const std::vector<sk::Touch>& touches) override;
    void onTouchesMoved(const std::vector<sk::Touch>& touches) override;
    void onTouchesEnded(const std::vector<sk::Touch>& touches) override;
    void onTouchesCancelled(const std::vector<sk::Touch>& touches) override;

    // What tests look at.
    sk::Sprite* greenButton() const { return green_.get(); }
    sk::Sprite* greenGlow() const { return greenGlow_.get(); }
    sk::Sprite* greenRing() const { return greenRing_.get(); }
    sk::Sprite* redHandle() const { return red_.get(); }
    sk::Sprite* redRing() const { return redRing_.get(); }
    sk::Sprite* horn() const { return horn_.get(); }
    sk::Sprite* wheel() const { return wheel_.get(); }
    sk::Sprite* arm() const { return arm_.get(); }
    sk::Sprite* belt() const { return belt_.get(); }
    sk::Sprite* collector() const { return collector_.get(); }
    sk::Sprite* boatFront() const { return boatFront_.get(); }
    sk::ParticleSystem* smoke() const { return smoke_.get(); }
    sk::Sprite* tree(int i) const { return trees_[(size_t)i].get(); }
    bool powerOn() const { return powerOn_; }
    bool engineOn() const { return engineOn_; }
    bool wheelHeld() const { return wheelHeld_; }
    int garbageMade() const { return garbageMade_; }
    int garbageCollected() const { return garbageCollected_; }
    float previousAngle() const { return previousAngle_; }

private:
    bool init() override;
    void buildBackdrop();
    void buildObjects();
    void speakOpening();

    void pressGreen();
    void handleOn();
    void handleOff();
    void pullHorn();
    void startWobble();
    void startEngine();
    void stopEngine();
    void startTreePaths();
    void turnWheel(sk::Vec2 at);
    void lean(bool left);
    void releaseWheel();
    void swingWheel();
    void unlockWheelSound(float dt);

    void collect(sk::Sprite* piece, int nthThisFrame);
    void cheer();
    void levelComplete();

    sk::RefPtr<sk::Sprite> green_, greenGlow_, greenRing_, red_, redRing_, horn_, wheel_;
    sk::RefPtr<sk::Sprite> arm_, belt_, collector_, boatFront_;
    sk::RefPtr<sk::ParticleSystem> smoke_;
    std::array<sk::RefPtr<sk::Sprite>, 2> trees_;

    bool powerOn_ = false;
    bool engineOn_ = false;
    bool wheelHeld_ = false;
    int garbageMade_ = 0;
    int garbageCollected_ = 0;
    float previousAngle_ = 0;
    bool firstTurnDone_ = false;
    bool turnArmed_ = false;
    bool wheelSoundLock_ = false;
    bool treesStarted_ = false;
    bool steeringPromptGiven_ = false;
};

// Built in its own file (see screen_layer.h).
extern template class game::ScreenLayer<phase_1>;
