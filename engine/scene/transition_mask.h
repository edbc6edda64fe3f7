// The game's scene-change fade: a mask picture (opaque everywhere but a transparent hole in the
// middle) sits over both scenes at the window's centre, starts 17 times its size so the hole
// uncovers the whole window, shrinks to its own size over the first half of the duration so the
// hole closes on the centre, then the scenes swap and it grows back over the second half. The
// mask is removed when the transition ends. Without the mask picture the scenes still swap at
// half-time and the transition still ends on time.
#pragma once
#include "engine/scene/transition.h"

#include <string>

namespace sk {

class TransitionMaskFade : public TransitionScene {
public:
    /// The mask picture unless another is given (so a preload can decode it ahead).
    static constexpr const char* kMaskPicture = "transition_mask.png";
    static constexpr int kMaskTag = 0x6d61736b;  // tag of the mask sprite while it is up
    static constexpr float kOpenScale = 17.0f;

    /// A fade of `duration` seconds to `inScene`; null for a null scene.
    static RefPtr<TransitionMaskFade> create(float duration, RefPtr<Scene> inScene,
                                             const std::string& maskPicture = kMaskPicture);

    void onEnter() override;
    void onExit() override;
    const char* className() const override { return "TransitionMaskFade"; }

protected:
    TransitionMaskFade() = default;
    std::string mask_;
};

}  // namespace sk
