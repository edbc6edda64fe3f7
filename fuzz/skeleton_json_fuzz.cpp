// libFuzzer target: any bytes as skeleton JSON against a small fixed atlas. Whatever parses is
// then posed: every animation applied at a few times, queued on tracks and stepped, so the
// timeline and pose code sees every shape the reader lets through.
// fuzz-sources: engine/skeleton/atlas.cpp engine/skeleton/skeleton_data.cpp engine/skeleton/curve.cpp engine/skeleton/skeleton.cpp engine/skeleton/animation_state.cpp engine/core/log.cpp
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
const char kAtlas[] = "page.png\nsize: 64,64\nfilter: Linear,Linear\na\n  rotate: true\n  xy: 0, 0\n  size: 8, 4\n"
                      "b\n  bounds: 8, 8, 16, 16\n  offsets: 1, 1, 18, 18\nhand\n  bounds: 0, 32, 4, 4\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const sk::Atlas atlas = [] {
        std::string err;
        return *sk::Atlas::parse(kAtlas, err);
    }();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error, skipped;
    sk::RefPtr<sk::SkeletonData> d = sk::SkeletonData::parse(text, atlas, 0.5f, error, &skipped);
    if (!d) {
        if (error.empty()) std::abort();
        return 0;
    }
    sk::Skeleton skeleton(d);
    for (const sk::Animation& a : d->animations) {
        for (float t : {-1.0f, 0.0f, 0.3f, a.duration * 0.5f, a.duration, a.duration + 1}) {
            skeleton.apply(a, t, 1, sk::MixBlend::First);
            skeleton.apply(a, t, 0.5f, sk::MixBlend::Replace);
            skeleton.updateWorldTransform();
        }
        skeleton.resetKeyed(a);
    }
    sk::AnimationState state(d);
    state.setDefaultMix(0.1f);
    for (size_t i = 0; i < d->animations.size() && i < 8; ++i) {
        const std::string& name = d->animations[i].name;
        if (i % 2) state.addAnimation((int)i % 3, name, i % 4 == 1, 0);
        else state.setAnimation((int)i % 3, name, true);
        state.update(0.07f * (float)i);
        state.apply(skeleton);
    }
    for (int f = 0; f < 10; ++f) {
        state.update(0.25f);
        state.apply(skeleton);
        skeleton.updateWorldTransform();
    }
    for (int index : skeleton.drawOrder())
        if (index < 0 || index >= (int)skeleton.slots().size()) std::abort();
    for (const sk::Slot& s : skeleton.slots())
        if (s.attachment >= (int)d->attachments.size()) std::abort();
    state.clearTracks();
    skeleton.setToSetupPose();
    return 0;
}
