/*
 * Turns interval progress into a frame index and shows that picture on a Sprite target; other
 * nodes are left alone. create() looks up every texture first and returns null if one lookup
 * yields nothing. startWithTarget() saves the sprite's current picture, which stop() puts back
 * when restore_ is set.
 */
#include "engine/actions/animate.h"
#include "engine/core/log.h"
#include "engine/runtime/director.h"
#include "engine/scene/sprite.h"

#include <algorithm>

namespace sk {

RefPtr<Animate> Animate::create(const std::vector<std::string>& pictures, float delay, bool restore) {
    if (pictures.empty()) return nullptr;
    std::vector<RefPtr<Texture>> frames;
    for (auto& p : pictures) {
        auto tex = Director::get().textureCache().getOrPlaceholder(p);
        if (!tex) {
            log("[animate] missing frame \"%s\"", p.c_str());
            return nullptr;
        }
        frames.push_back(tex);
    }
    RefPtr<Animate> a(new Animate(delay * (float)pictures.size()));
    a->names_ = pictures;
    a->frames_ = std::move(frames);
    a->delay_ = delay;
    a->restore_ = restore;
    return a;
}

void Animate::startWithTarget(Node* t) {
    ActionInterval::startWithTarget(t);
    // -1 matches no frame, so a restarted animation sets frame 0 again.
    shown_ = -1;
    if (auto* s = dynamic_cast<Sprite*>(t)) {
        original_ = s->getTexture();
        originalName_ = s->getPictureName();
    }
}

void Animate::update(float t) {
    auto* s = dynamic_cast<Sprite*>(target_);
    if (!s) return;
    int n = (int)frames_.size();
    // With 4 frames, t = 0.5 gives index 2; t = 1 would give 4, so it is held at 3.
    int i = std::min(n - 1, (int)(t * (float)n));
    if (i == shown_) return;
    shown_ = i;
    s->setTexture(names_[(size_t)i]);
}

void Animate::stop() {
    // Restoring comes before the base stop because it still needs target_.
    if (restore_ && original_) {
        if (auto* s = dynamic_cast<Sprite*>(target_)) {
            if (!originalName_.empty()) s->setTexture(originalName_);
            else s->setTexture(original_);
        }
    }
    ActionInterval::stop();
}

RefPtr<Action> Animate::clone() const { return create(names_, delay_, restore_); }

RefPtr<Action> Animate::reverse() const {
    std::vector<std::string> rev(names_.rbegin(), names_.rend());
    return create(rev, delay_, restore_);
}

}  // namespace sk
