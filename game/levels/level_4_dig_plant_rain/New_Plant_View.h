// Level 4, dig, plant and rain. In a park the child taps the shovel three times (each stroke
// throws a heap of sand aside and widens the hole), drags one of three saplings into the hole,
// pulls it upright with the finger, drags the three heaps back into the hole and taps the five
// clouds of the storm that follows until all of them rain; the tree grows, a rainbow shows and
// the end screen opens. There is no way to fail: whatever is let go away from its spot goes back.
//
// Opacities mark state, as everywhere in the game: a sapling at 255 is on the ground or carried,
// 254 lies in the hole, 253 has been stood up (the planted tree takes its place); a cloud at 255
// is dry and 254 rains; the cloud arrow at 255 means no cloud has been tapped yet.
// The level registry finds this scene by its header.
#pragma once
#include "engine/audio/audio.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/progress_bar.h"
#include "engine/scene/sprite.h"
#include "engine/skeleton/skeleton_node.h"
#include "game/level_kit/level_layer.h"

#include <array>

class HintAnimation;

class New_Plant_View : public game::LevelLayer<New_Plant_View> {
public:
    const char* className() const override { return "New_Plant_View"; }

    /// Restarts the digging dust (twice per stroke).
    void Deggingreset(float dt);
    /// A random compliment: "WEL DONE .mp3" or "GOOD JOB .mp3", after stopping every effect.
    void Appricition(float dt);
    /// The ending, when the growth animation is over: rain stops, rainbow, last line, end screen.
    void StopRain();
    /// Creates the end screen, keeps it in pandacl and adds it at z 10000.
    void pandacall();
    /// A bearing in degrees brought into [0, 360); the two points are not used.
    float changingAngleAccordingToCoordinateSystem(sk::Vec2 from, sk::Vec2 to, float angle) const;

    void onTouchesBegan(const std::vector<sk::Touch>& touches) override;
    void onTouchesMoved(const std::vector<sk::Touch>& touches) override;
    void onTouchesEnded(const std::vector<sk::Touch>& touches) override;
    void onTouchesCancelled(const std::vector<sk::Touch>& touches) override;

    // What tests look at (indices from 0).
    sk::Sprite* soil() const { return soil_.get(); }
    sk::Sprite* hole() const { return hole_.get(); }
    sk::Sprite* shovel() const { return shovel_.get(); }
    sk::ParticleSystem* digDust() const { return digDust_.get(); }
    sk::Sprite* sandHeap(int i) const { return heaps_[(size_t)i].get(); }
    sk::Sprite* sandFill(int i) const { return fills_[(size_t)i].get(); }
    sk::Sprite* sapling(int i) const { return saplings_[(size_t)i].get(); }
    sk::Sprite* plantedTree() const { return plantedTree_.get(); }
    sk::SkeletonNode* cloud(int i) const { return clouds_[(size_t)i].get(); }
    sk::ParticleSystem* rain(int i) const { return rains_[(size_t)i].get(); }
    sk::Sprite* rainSky() const { return rainSky_.get(); }
    sk::ProgressBar* rainbow() const { return rainbow_.get(); }
    sk::Sprite* shovelArrow() const { return shovelArrow_.get(); }
    sk::Sprite* treeArrow(int i) const { return treeArrows_[(size_t)i].get(); }
    sk::Sprite* standupArrow() const { return standupArrow_.get(); }
    sk::Sprite* sandArrow() const { return sandArrow_.get(); }
    sk::Sprite* cloudArrow() const { return cloudArrow_.get(); }
    sk::Sprite* bush(int i) const { return bushes_[(size_t)i].get(); }
    sk::ParticleSystem* leafShower(int i) const { return leaves_[(size_t)i].get(); }
    HintAnimation* hints() const { return hints_.get(); }
    sk::Vec2 touchPoint() const { return touch_point; }
    sk::Vec2 homePoint() const { return home_point; }
    int digCount() const { return dig_count; }
    int selectedTree() const { return selected_tree; }
    int selectedHeap() const { return selected_heap; }
    int fillCount() const { return fill_count; }
    int rainCount() const { return rain_count; }
    int treeType() const { return tree_type; }
    sk::SoundId rainSoundId() const { return rain_sound_id; }

private:
    bool init() override;
    void buildBackdrop();
    void buildDecorations();
    void buildObjects();
    void speakOpening();

    void wiggleBushes(sk::Vec2 at);
    bool tapShovel(sk::Vec2 at);
    void stroke(int n);
    void strokeThreeExtras();
    void takeSomething(sk::Vec2 at);
    void pickUpSapling(int k);
    void takeLyingSapling(int k);
    void takeHeap(int h);
    void tapClouds(sk::Vec2 at);

    void carrySapling(int k, sk::Vec2 at);
    void putSaplingInHole(int k);
    void turnSapling(int k, sk::Vec2 at);
    void standSapling(int k);
    void carryHeap(int h, sk::Vec2 at);
    void putHeapInHole(int h);
    void storm();
    void grow();
    void touchEnded(sk::Vec2 at);

    sk::RefPtr<sk::Sprite> soil_, hole_, shovel_, plantedTree_, rainSky_;
    sk::RefPtr<sk::ParticleSystem> digDust_;
    std::array<sk::RefPtr<sk::Sprite>, 3> heaps_, fills_, saplings_, treeArrows_, bushes_;
    std::array<sk::RefPtr<sk::ParticleSystem>, 3> leaves_;
    std::array<sk::RefPtr<sk::SkeletonNode>, 5> clouds_;
    std::array<sk::RefPtr<sk::ParticleSystem>, 5> rains_;
    sk::RefPtr<sk::ProgressBar> rainbow_;
    sk::RefPtr<sk::Sprite> shovelArrow_, standupArrow_, sandArrow_, cloudArrow_;
    // The sky, the storm sky, the building and the front picture: stretched back to full width.
    std::array<sk::Node*, 4> backdrop_{};
    sk::RefPtr<HintAnimation> hints_;

    sk::Vec2 touch_point, home_point;
    int dig_count = 0;
    int selected_tree = 0;
    int selected_heap = 0;
    int fill_count = 0;
    int rain_count = 0;
    int tree_type = 0;
    sk::SoundId pull_sound_id = 0, rain_sound_id = 0;
    // A heap once dropped into the hole fades out there for 0.5 s; it must not be taken again.
    std::array<bool, 3> heapFilled_{};
    // The clouds wait above and beside the stage; the two low ones peek into its margins.
    bool stormCame_ = false;
};

// Built in its own file (see screen_layer.h).
extern template class game::ScreenLayer<New_Plant_View>;
