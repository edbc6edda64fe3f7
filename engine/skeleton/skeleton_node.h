// A scene node that plays a skeleton: it owns a Skeleton posed from shared data and an
// AnimationState, advances them in its per-frame update while it is in the running scene
// (scaled by its time scale), and draws the region attachments of its slots in draw order
// through the renderer, each with skeleton tint x slot colour x attachment colour, the node's
// colour and displayed opacity, premultiplied. Bones are in the node's own space: a bone's world
// position is a point in this node (convert with boneWorldToScene for scene coordinates).
#pragma once
#include "engine/scene/node.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/skeleton.h"
#include "engine/render/renderer.h"
#include "engine/skeleton/skeleton_cache.h"

#include <memory>
#include <string>
#include <vector>

namespace sk {

class SkeletonNode : public Node {
public:
    /// A node for a ".json" + ".atlas" pair at a loader scale; null (one log line) on any fault.
    static RefPtr<SkeletonNode> create(const std::string& json, const std::string& atlas, float scale = 1);
    /// A node for already loaded data.
    static RefPtr<SkeletonNode> createWithAsset(RefPtr<SkeletonAsset> asset);

    // --- animation --------------------------------------------------------------------------
    RefPtr<TrackEntry> setAnimation(int track, const std::string& name, bool loop);
    RefPtr<TrackEntry> addAnimation(int track, const std::string& name, bool loop, float delay = 0);
    /// The current entry of a track, or null.
    TrackEntry* getCurrent(int track = 0) const { return state_.getCurrent(track); }
    /// Name of the current animation on a track, "" when the track is empty.
    std::string currentAnimationName(int track = 0) const;
    void clearTracks() { state_.clearTracks(); }
    void clearTrack(int track = 0) { state_.clearTrack(track); }
    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    /// Speed of this node's animation (multiplies the state's and each entry's).
    void setTimeScale(float s) { timeScale_ = s; }
    float getTimeScale() const { return timeScale_; }
    void setMix(const std::string& from, const std::string& to, float seconds) { state_.setMix(from, to, seconds); }
    void setDefaultMix(float seconds) { state_.setDefaultMix(seconds); }
    /// Animation names in the order of the skeleton file.
    std::vector<std::string> animationNames() const;
    bool hasAnimation(const std::string& name) const { return data().findAnimation(name) != nullptr; }

    // --- bones and slots --------------------------------------------------------------------
    /// A bone by name, or null. Its world values are in this node's space.
    Bone* findBone(const std::string& name) { return skeleton_->findBone(name); }
    Slot* findSlot(const std::string& name) { return skeleton_->findSlot(name); }
    /// A bone's position in scene (world) coordinates.
    Vec2 boneWorldToScene(const Bone& bone) const { return convertToWorldSpace({bone.worldX, bone.worldY}); }
    /// Box around the drawn attachments in the current pose, in this node's space.
    Rect getSkeletonBounds() const;
    /// Box around the drawn attachments in the parent's space (what hit tests compare against;
    /// the node itself has no content size).
    Rect getBoundingBox() const override { return nodeToParentTransform().applyRect(getSkeletonBounds()); }

    /// Advances the animation by dt (scaled) and poses the skeleton; the node's per-frame update.
    void update(float dt) override;
    /// Re-poses from the current entries without advancing time.
    void updateWorldTransform();
    void onEnter() override;
    void draw(Renderer& r, const Affine& world, uint8_t opacity) override;
    const char* className() const override { return "SkeletonNode"; }

    Skeleton& skeleton() { return *skeleton_; }
    AnimationState& state() { return state_; }
    const SkeletonData& data() const { return skeleton_->data(); }

protected:
    explicit SkeletonNode(RefPtr<SkeletonAsset> asset);

private:
    RefPtr<SkeletonAsset> asset_;
    std::unique_ptr<Skeleton> skeleton_;
    AnimationState state_;
    float timeScale_ = 1;
    // Per-draw scratch, kept to spare allocations.
    std::vector<float> worldVerts_, uvScratch_;
    std::vector<Vertex> meshVerts_;
};

}  // namespace sk
