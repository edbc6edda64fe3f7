// Frame animation: shows a list of pictures on a sprite, one per `delay` seconds. With
// `restoreOriginal` the sprite gets its picture back when the animation ends or is stopped;
// without it the last frame stays.
#pragma once
#include "engine/actions/action.h"
#include "engine/render/texture.h"

#include <string>
#include <vector>

namespace sk {

class Animate : public ActionInterval {
public:
    /// Null when the list is empty or a picture cannot be loaded.
    static RefPtr<Animate> create(const std::vector<std::string>& pictures, float delay, bool restoreOriginal = false);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    size_t frameCount() const { return frames_.size(); }

private:
    explicit Animate(float d) : ActionInterval(d) {}
    std::vector<std::string> names_;
    std::vector<RefPtr<Texture>> frames_;
    float delay_ = 0;
    bool restore_ = false;
    int shown_ = -1;
    RefPtr<Texture> original_;
    std::string originalName_;
};

}  // namespace sk
