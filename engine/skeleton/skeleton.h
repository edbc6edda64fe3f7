// One posable instance of shared skeleton data: bones with their current local transform and
// computed world transform, slots with their current colour and attachment, and the draw order.
// Animations change the local values (see Skeleton::apply); updateWorldTransform() turns them
// into world transforms, parents first. "World" here is the skeleton's own space (y up,
// degrees counter-clockwise); a SkeletonNode maps it into the scene.
#pragma once
#include "engine/core/color.h"
#include "engine/core/math.h"
#include "engine/skeleton/skeleton_data.h"

#include <string>
#include <vector>

namespace sk {

class Bone {
public:
    const BoneData& data() const { return *data_; }
    const std::string& name() const { return data_->name; }
    Bone* parent() const { return parent_; }

    // Local transform (setup pose plus animation).
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    Inherit inherit = Inherit::Normal;
    // World transform: x' = a*x + b*y + worldX, y' = c*x + d*y + worldY.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;

    float getWorldX() const { return worldX; }
    float getWorldY() const { return worldY; }
    /// Length of the bone's world x axis.
    float getWorldScaleX() const;
    float getWorldScaleY() const;
    /// Angle of the world x axis, degrees counter-clockwise.
    float getWorldRotationX() const;
    /// Local rotation (setup plus animation), degrees counter-clockwise.
    float getRotation() const { return rotation; }
    /// A point in this bone's space -> skeleton space.
    Vec2 localToWorld(Vec2 p) const { return {a * p.x + b * p.y + worldX, c * p.x + d * p.y + worldY}; }

    void setToSetupPose();

private:
    friend class Skeleton;
    const BoneData* data_ = nullptr;
    Bone* parent_ = nullptr;
};

class Slot {
public:
    const SlotData& data() const { return *data_; }
    const std::string& name() const { return data_->name; }
    Bone& bone() const { return *bone_; }
    Color4F color;
    int attachment = -1;  ///< index into SkeletonData::attachments, -1 none
    void setToSetupPose() { color = data_->color; attachment = data_->attachment; }

private:
    friend class Skeleton;
    const SlotData* data_ = nullptr;
    Bone* bone_ = nullptr;
};

/// How an applied timeline combines with the current pose.
enum class MixBlend : uint8_t {
    Setup,    ///< setup + (value - setup) * alpha
    First,    ///< current + (value - current) * alpha; before the first key, back toward setup
    Replace,  ///< as First, but before the first key nothing changes
};

class Skeleton {
public:
    explicit Skeleton(RefPtr<SkeletonData> data);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    const SkeletonData& data() const { return *data_; }
    const RefPtr<SkeletonData>& dataRef() const { return data_; }
    std::vector<Bone>& bones() { return bones_; }
    const std::vector<Bone>& bones() const { return bones_; }
    std::vector<Slot>& slots() { return slots_; }
    const std::vector<Slot>& slots() const { return slots_; }
    /// Slot indexes, back to front.
    const std::vector<int>& drawOrder() const { return drawOrder_; }
    std::vector<int>& drawOrder() { return drawOrder_; }

    Bone* findBone(const std::string& name);
    Slot* findSlot(const std::string& name);

    void setToSetupPose() { setBonesToSetupPose(); setSlotsToSetupPose(); }
    void setBonesToSetupPose();
    /// Colours, setup attachments and the setup draw order.
    void setSlotsToSetupPose();
    /// World transforms of every bone, parents first.
    void updateWorldTransform();

    /// Poses the skeleton with an animation at `time` (already wrapped or clamped). Timelines
    /// flagged in `layered` (one flag per timeline) blend with Replace instead of `blend`: an
    /// animation fading out on a higher track returns those properties to the lower tracks' pose.
    void apply(const Animation& anim, float time, float alpha, MixBlend blend,
               const std::vector<char>* layered = nullptr);
    /// Puts what an animation keys back to the setup values (an animation being mixed out),
    /// leaving the timelines flagged in `layered` to the lower tracks.
    void resetKeyed(const Animation& anim, const std::vector<char>* layered = nullptr);

    // Root placement and tint; the node leaves these at identity and applies its own.
    float x = 0, y = 0, scaleX = 1, scaleY = 1;
    Color4F color;

private:
    RefPtr<SkeletonData> data_;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
    std::vector<int> drawOrder_;
};

}  // namespace sk
