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
    // Applied transform: the local one after constraints (what the world transform is made of).
    float ax = 0, ay = 0, arotation = 0, ascaleX = 1, ascaleY = 1, ashearX = 0, ashearY = 0;
    /// False while a skin-only bone's skin is not the current one (it is not updated).
    bool active = true;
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
    /// A point in skeleton space -> this bone's space.
    Vec2 worldToLocal(Vec2 p) const;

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
    Color4F dark{0, 0, 0, 1};  ///< two-colour tint's dark colour (alpha unused)
    int attachment = -1;  ///< index into SkeletonData::attachments, -1 none
    /// Vertex offsets of the current mesh (empty: none), as deform keys set them.
    std::vector<float> deform;
    int sequenceIndex = -1;  ///< frame of a sequence attachment, -1 its setup frame
    void setToSetupPose();
    /// Changes the attachment (back to its setup frame); deform offsets are dropped unless kept.
    void setAttachment(int index, bool keepDeform = false);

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

/// Current values of a constraint (setup values plus its timelines).
struct Constraint {
    const ConstraintData* data = nullptr;
    bool active = true;
    float mix = 1, softness = 0;  // IK
    int bendDirection = 1;
    bool compress = false, stretch = false;
    float mixRotate = 1, mixX = 1, mixY = 1, mixScaleX = 1, mixScaleY = 1, mixShearY = 1;  // transform, path
    float position = 0, spacing = 0;  // path
    void setToSetupPose();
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
    std::vector<Constraint>& constraints() { return constraints_; }
    /// A constraint by kind and name, or null.
    Constraint* findConstraint(ConstraintType type, const std::string& name);

    /// Switches skins: slots showing an attachment of the old skin (or, with no skin before,
    /// their setup attachment) take the new skin's entry of the same name. Skin-only bones and
    /// constraints follow. False (nothing changes) for an unknown name; "" returns to the
    /// default skin alone.
    bool setSkin(const std::string& name);
    /// Index into SkeletonData::skins of the current skin, -1 for the default alone.
    int skin() const { return skin_; }
    /// A slot's attachment by key: the current skin's, else the default skin's; -1 none.
    int findAttachment(int slot, const std::string& name) const;
    /// World positions (x, y pairs) of a vertex attachment on a slot, deform included.
    void computeWorldVertices(const Slot& slot, const Attachment& a, float* out) const;

    void setToSetupPose() { setBonesToSetupPose(); setSlotsToSetupPose(); }
    void setBonesToSetupPose();
    /// Colours, setup attachments and the setup draw order.
    void setSlotsToSetupPose();
    /// World transforms of every bone, parents first, then each constraint in its order (a
    /// constraint's bones' descendants follow it again).
    void updateWorldTransform();
    /// One bone's world transform from its applied values and its parent's world transform.
    void updateBone(Bone& bone) const;
    /// Applied values back from a bone's world transform (after a constraint moved it there).
    void updateAppliedTransform(Bone& bone) const;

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
    std::vector<Constraint> constraints_;
    /// Per constraint: the bones below its bones, updated again after it (array order).
    std::vector<std::vector<int>> below_;
    int skin_ = -1;
    void applyConstraint(Constraint& c);
    void applyPathConstraint(Constraint& c);
    int setupAttachment(const Slot& s) const;
    /// Shows an attachment on a slot, keeping deform offsets the new one follows too.
    void showAttachment(Slot& slot, int index);
    void applyDeform(const Timeline& t, int k, float time, float alpha, MixBlend blend);
    void applyConstraintTimeline(const Timeline& t, int k, float time, float alpha, MixBlend blend);
    static int sequenceFrame(const Timeline& t, int k, float time, int count);
    void updateActive();
};

}  // namespace sk
