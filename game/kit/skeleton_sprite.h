// A sprite that rides on one bone of a skeleton node: every frame it copies the bone's world
// position and world scale (each plus an offset) and its rotation, and it can hide itself while
// the skeleton plays certain animations. The sprite is a child of the skeleton node, so positions
// are in the node's own coordinates. It does not follow the bone's world rotation (only the
// bone's local rotation), nor does it touch visibility when its excluded list is empty.
#pragma once
#include "engine/scene/sprite.h"

#include <string>
#include <vector>

namespace sk {
class SkeletonNode;
class Bone;
}  // namespace sk

class SkeletonSprite : public sk::Sprite {
public:
    /// Loads the picture, becomes a child of the skeleton node and follows it every frame; null
    /// when the picture cannot be loaded (or there is no skeleton node).
    static sk::RefPtr<SkeletonSprite> create(const char* file, sk::SkeletonNode* skeleton);
    /// The same with a rectangle (pixels) of the picture.
    static sk::RefPtr<SkeletonSprite> create(const char* file, const sk::Rect& rect, sk::SkeletonNode* skeleton);
    /// An empty sprite with no skeleton node and no per-frame update.
    static sk::RefPtr<SkeletonSprite> create();

    virtual bool initWithFile(const char* file, sk::SkeletonNode* skeleton);
    virtual bool initWithFile(const char* file, const sk::Rect& rect, sk::SkeletonNode* skeleton);

    /// The node followed; null once the sprite has been moved off it.
    sk::SkeletonNode* getSkeletonNode() const { return liveSkeleton(); }
    sk::Bone* GetBone() const { return bone_; }
    const std::string& getBoneName() const { return boneName_; }

    /// Looks the bone up by name; an unknown name logs an error and leaves the sprite unattached.
    void AttachBone(const char* bone);
    void AttachBone(const char* bone, float offsetX, float offsetY);
    void AttachBone(const char* bone, float offsetX, float offsetY, float offsetScaleX, float offsetScaleY,
                    float offsetRotation);

    void SetOffsetPosition(float x, float y) { offsetX_ = x; offsetY_ = y; }
    void SetOffsetRotation(float r) { offsetRotation_ = r; }
    void SetOffsetScaleX(float s) { offsetScaleX_ = s; }
    void SetOffsetScaleY(float s) { offsetScaleY_ = s; }
    float GetOffsetX() const { return offsetX_; }
    float GetOffsetY() const { return offsetY_; }
    float GetOffsetRotation() const { return offsetRotation_; }
    float GetOffsetScaleX() const { return offsetScaleX_; }
    float GetOffsetScaleY() const { return offsetScaleY_; }

    void CanUpdateScaling(bool on) { updateScaling_ = on; }
    void CanUpdateRotation(bool on) { updateRotation_ = on; }
    void CanUpdatePosition(bool on) { updatePosition_ = on; }
    bool GetAttachedScaling() const { return updateScaling_; }
    bool GetAttachedRotation() const { return updateRotation_; }
    bool GetAttachedPosition() const { return updatePosition_; }

    void SetForcedVisibility(bool on) { forcedVisibility_ = on; }
    bool GetForcedVisibility() const { return forcedVisibility_; }
    /// Hides the sprite while the skeleton's track-0 animation is this one; an unknown name logs
    /// an error and is added all the same.
    void ExcludedAnimationInList(const char* animation);
    const std::vector<std::string>& excludedAnimations() const { return excluded_; }

    /// Copies the bone's pose (see the header comment), then applies the excluded list.
    void update(float dt) override;
    const char* className() const override { return "SkeletonSprite"; }

protected:
    SkeletonSprite() = default;

private:
    void follow(sk::SkeletonNode* skeleton);
    sk::SkeletonNode* liveSkeleton() const;

    sk::SkeletonNode* skeleton_ = nullptr;  // the parent: it owns this sprite
    std::string boneName_;
    float offsetX_ = 0, offsetY_ = 0, offsetScaleX_ = 0, offsetScaleY_ = 0, offsetRotation_ = 0;
    bool updateScaling_ = true, updateRotation_ = true, updatePosition_ = true;
    bool forcedVisibility_ = false;
    std::vector<std::string> excluded_;
    sk::Bone* bone_ = nullptr;  // owned by the skeleton node's pose
};
