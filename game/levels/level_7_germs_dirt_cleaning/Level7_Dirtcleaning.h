// Level 7, germs and dirt in the water pipes. Dirty water runs from the pipe at the top right,
// under a trash net, along the middle pipe and down into a tub at the bottom left. Items float
// along that one path, one every 4 s: first dirt, which the lowered net catches and the child
// drags into the bin; then germs, which the germ stopper's spray hits; then germs that the power
// line kills while the shock button is held. Five of each finish a step; when the last germ has
// left the pipe the level ends with a celebration and the end screen. There is no way to fail.
//
// State markers, as everywhere in the game. The net's opacity is the phase: 255 net up, 254 net
// down (dirt is caught), 253 germs for the spray, 252 germs for the power line. An item's
// z-order marks where it is: 2 on the stretch under the net, 3 a caught piece, 20 a piece being
// dragged, 1 a piece in the bin. A germ's opacity 254 means hit (or killed); the stopper's
// opacity 254 means it stays on for good. Items carry consecutive tags from 11 on; no other
// child of the level has a positive tag.
// The level registry finds this scene by its header.
#pragma once
#include "engine/audio/audio.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/sprite.h"
#include "game/level_kit/level_layer.h"

class Level7_Dirtcleaning : public game::LevelLayer<Level7_Dirtcleaning> {
public:
    const char* className() const override { return "Level7_Dirtcleaning"; }

    /// Every 4 s (first after 6 s): a piece of dirt, a germ for the spray, a germ for the power
    /// line, each by its own test.
    void creategerms(float dt);
    /// Per frame, by the net's opacity: catches dirt, lets the spray hit germs, lets the power
    /// line kill them.
    void update(float dt) override;
    /// End of every item's path: removes the items that have shrunk to nothing.
    void grems_remove();
    /// Per frame after the fifth kill: once the last germ has gone, the level ends.
    void check_levelcomplete(float dt);
    /// End of one spray.
    void actionfinished();
    /// Creates the end screen, keeps it in lstscr and adds it at z 1000.
    void Lasescreenopen(float dt);

    void onTouchesBegan(const std::vector<sk::Touch>& touches) override;
    void onTouchesMoved(const std::vector<sk::Touch>& touches) override;
    void onTouchesEnded(const std::vector<sk::Touch>& touches) override;
    void onTouchesCancelled(const std::vector<sk::Touch>& touches) override;

    // What tests look at.
    sk::Sprite* net() const { return net_.get(); }
    sk::Sprite* netArea() const { return netArea_.get(); }
    sk::Sprite* pipeFlow() const { return pipeFlow_.get(); }
    sk::Sprite* spray() const { return spray_.get(); }
    sk::Sprite* stopperButton() const { return stopperButton_.get(); }
    sk::ParticleSystem* powder() const { return powder_.get(); }
    sk::Sprite* shockButton() const { return shockButton_.get(); }
    sk::Sprite* powerCurrent() const { return powerCurrent_.get(); }
    sk::Sprite* tubWater() const { return tubWater_.get(); }
    sk::Sprite* tubFalldown() const { return tubFalldown_.get(); }
    sk::Sprite* arrowHint() const { return arrow_.get(); }
    int tagCounter() const { return tag_counter; }
    int caughtCount() const { return caught_count; }
    int heldTag() const { return held_tag; }
    int binnedCount() const { return binned_count; }
    int stunnedCount() const { return stunned_count; }
    int killedCount() const { return killed_count; }
    bool dirtPhase() const { return dirt_phase; }
    bool shockOn() const { return shock_on; }
    bool sprayRunning() const { return spray_running; }
    int lastGermTag() const { return last_germ_tag; }

private:
    bool init() override;
    void speakOpening();
    void buildBackdrop();
    void buildObjects();
    void buildWaterEffects();
    void startArrowOverNet();

    void startOnPath(sk::Node* item, bool germ);
    sk::Node* makeGerm(int number, int tag);

    void catchDirt(sk::Node* piece);
    void hitGerm(sk::Node* germ);
    void stopperStaysOn();
    void killGerm(sk::Node* germ);

    void lowerNet();
    void pickDirt(sk::Node* piece, int tag);
    void startSpray();
    void shockDown();
    void dropHeldPiece();
    void shockUp();
    void hideArrow();

    sk::RefPtr<sk::Sprite> net_, netArea_, netFront_, pipeFlow_, spray_, stopperBody_, stopperButton_;
    sk::RefPtr<sk::Sprite> shockBoard_, shockButton_, powerCurrent_, tubWater_, tubFalldown_, arrow_;
    sk::RefPtr<sk::ParticleSystem> powder_;

    sk::Vec2 touch_point;
    int tag_counter = 0;
    int caught_count = 0;
    int held_tag = 0;
    int binned_count = 0;
    int stunned_count = 0;
    int killed_count = 0;
    bool dirt_phase = false;
    bool shock_on = false;
    bool spray_running = false;
    bool drag_hint_shown = false;
    int last_germ_tag = 0;
    sk::SoundId spark_sound_id = 0, germ_sound_id = 0, drops_sound_id = 0;
};

// Built in its own file (see screen_layer.h).
extern template class game::ScreenLayer<Level7_Dirtcleaning>;
