/*
 * Makes a sprite the child of a skeleton node and copies a bone's pose onto it in each update.
 * Loading ends in follow, which stores the node, starts the updates and adds the child. AttachBone
 * has to come after that, because it looks the bone up through liveSkeleton; on a sprite without a
 * node it just logs.
 */
#include "game/kit/skeleton_sprite.h"

#include "engine/core/log.h"
#include "engine/runtime/director.h"
#include "engine/skeleton/skeleton_node.h"

#include <algorithm>

sk::RefPtr<SkeletonSprite> SkeletonSprite::create(const char* file, sk::SkeletonNode* skeleton) {
    sk::RefPtr<SkeletonSprite> s(new SkeletonSprite());
    return s->initWithFile(file, skeleton) ? s : nullptr;
}

sk::RefPtr<SkeletonSprite> SkeletonSprite::create(const char* file, const sk::Rect& rect, sk::SkeletonNode* skeleton) {
    sk::RefPtr<SkeletonSprite> s(new SkeletonSprite());
    return s->initWithFile(file, rect, skeleton) ? s : nullptr;
}

sk::RefPtr<SkeletonSprite> SkeletonSprite::create() { return sk::RefPtr<SkeletonSprite>(new SkeletonSprite()); }

bool SkeletonSprite::initWithFile(const char* file, sk::SkeletonNode* skeleton) {
    // The texture is tried last, before follow, so a failed load leaves the sprite with no parent
    // and no scheduled update.
    if (!file || !skeleton || !setTexture(file)) return false;
    follow(skeleton);
    return true;
}

bool SkeletonSprite::initWithFile(const char* file, const sk::Rect& rect, sk::SkeletonNode* skeleton) {
    if (!file || !skeleton) return false;
    auto tex = sk::Director::get().textureCache().getOrPlaceholder(file);
    if (!tex) return false;
    setTexture(tex, rect);
    follow(skeleton);
    return true;
}

void SkeletonSprite::follow(sk::SkeletonNode* skeleton) {
    skeleton_ = skeleton;
    scheduleUpdate();
    skeleton->addChild(this);
}

sk::SkeletonNode* SkeletonSprite::liveSkeleton() const {
    // The node owns this sprite while it is its child; once moved elsewhere the node may be gone.
    return skeleton_ && getParent() == skeleton_ ? skeleton_ : nullptr;
}

void SkeletonSprite::AttachBone(const char* bone) {
    sk::SkeletonNode* skeleton = liveSkeleton();
    sk::Bone* found = skeleton && bone ? skeleton->findBone(bone) : nullptr;
    // Returning before either field is written means a sprite already riding a bone stays on it
    // after a failed lookup.
    if (!found) {
        sk::log("Argument must be non-NULL, Can not find Bone");
        return;
    }
    boneName_ = bone;
    bone_ = found;
}

void SkeletonSprite::AttachBone(const char* bone, float offsetX, float offsetY) {
    AttachBone(bone);
    // Offsets are stored even when the bone was not found, and would apply to a bone attached
    // later.
    SetOffsetPosition(offsetX, offsetY);
}

void SkeletonSprite::AttachBone(const char* bone, float offsetX, float offsetY, float offsetScaleX, float offsetScaleY,
                                float offsetRotation) {
    AttachBone(bone, offsetX, offsetY);
    offsetScaleX_ = offsetScaleX;
    offsetScaleY_ = offsetScaleY;
    offsetRotation_ = offsetRotation;
}

void SkeletonSprite::ExcludedAnimationInList(const char* animation) {
    if (!animation) return;
    bool known = false;
    if (sk::SkeletonNode* skeleton = liveSkeleton()) {
        const auto names = skeleton->animationNames();
        known = std::find(names.begin(), names.end(), animation) != names.end();
    }
    if (!known) sk::log("Invalid Animation Name");
    excluded_.emplace_back(animation);
}

void SkeletonSprite::update(float) {
    sk::SkeletonNode* skeleton = liveSkeleton();
    // Stop before touching bone_: it belongs to the skeleton's pose and may have gone with the
    // node.
    if (!skeleton) return;
    if (bone_) {
        // Scale offsets are added, not multiplied: a bone scale of 1 with an offset of 0.2 gives
        // 1.2, and 0 means no change.
        if (updateScaling_) setScale(bone_->getWorldScaleX() + offsetScaleX_, bone_->getWorldScaleY() + offsetScaleY_);
        // Bones turn counter-clockwise, nodes clockwise.
        if (updateRotation_) setRotation(offsetRotation_ - bone_->getRotation());
        if (updatePosition_) setPosition(bone_->getWorldX() + offsetX_, bone_->getWorldY() + offsetY_);
    }
    // Forcing does not show the sprite; it just leaves visibility as it was last set.
    if (!forcedVisibility_ && !excluded_.empty()) {
        const std::string current = skeleton->currentAnimationName(0);
        // With nothing playing on track 0 the name is empty, and the last visibility is kept.
        if (!current.empty())
            setVisible(std::find(excluded_.begin(), excluded_.end(), current) == excluded_.end());
    }
}
