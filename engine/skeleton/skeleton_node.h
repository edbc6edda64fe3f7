// A scene node that plays a skeleton: it owns a Skeleton posed from shared data and an
// AnimationState, advances them in its per-frame update while it is in the running scene
// (scaled by its time scale), and draws the region and mesh attachments of its slots in draw
// order through the renderer (regions as quads, meshes as triangle lists), each with skeleton
// tint x slot colour x attachment colour, the node's colour and displayed opacity, premultiplied,
// and the slot's dark colour where it has two-colour tint. A clipping attachment clips the slots
// after it through its end slot, on the CPU, so everything stays in the one batched stream. Bones are in the node's own space: a bone's world
// position is a point in this node (convert with boneWorldToScene for scene coordinates).
#pragma once
#include "engine/scene/node.h"
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/skeleton.h"
#include "engine/render/renderer.h"
#include "engine/skeleton/skeleton_cache.h"
#include "engine/skeleton/triangle_clipper.h"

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
    /// Called for every event key the animations pass, after the frame's animation step (the
    /// listener may change animations or remove the node).
    void setEventListener(AnimationState::EventListener l) { state_.setEventListener(std::move(l)); }

    // --- skins and queryable attachments -----------------------------------------------------
    /// Switches the skin (see Skeleton::setSkin); false for an unknown name.
    bool setSkin(const std::string& name);
    /// World polygon (x, y pairs, this node's space) of a slot's bounding-box attachment; empty
    /// when the slot shows none.
    std::vector<float> boundingBox(const std::string& slot) const;
    /// Slot names whose bounding box contains a point of this node's space.
    std::vector<std::string> boundingBoxesContaining(Vec2 p) const;
    /// A point attachment's position and world rotation (degrees) in this node's space; false
    /// when the slot does not show that point.
    bool pointAttachment(const std::string& slot, const std::string& name, Vec2& pos, float& rotation) const;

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
    void drawSlot(Renderer& r, const Affine& world, const Slot& slot, float nodeR, float nodeG, float nodeB,
                  float nodeA, int& clipEnd);
    // Per-draw scratch, kept to spare allocations.
    std::vector<float> worldVerts_, uvScratch_;
    std::vector<Vertex> meshVerts_, clippedVerts_;
    std::vector<uint16_t> clippedIndices_;
    TriangleClipper clipper_;
};

}  // namespace sk
