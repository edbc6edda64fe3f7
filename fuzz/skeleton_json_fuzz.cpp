// libFuzzer target: any bytes as skeleton JSON against a small fixed atlas. Whatever parses is
// then posed: every animation applied at a few times, queued on tracks and stepped, so the
// timeline and pose code sees every shape the reader lets through: constraints solve, every
// vertex attachment's world vertices are computed (and clipped against each clipping polygon),
// skins switch, and events fire to a listener.
// fuzz-sources: engine/skeleton/atlas.cpp engine/skeleton/json_tree.cpp engine/skeleton/skeleton_data.cpp engine/skeleton/curve.cpp engine/skeleton/skeleton.cpp engine/skeleton/animation_state.cpp engine/skeleton/constraints.cpp engine/skeleton/path_constraint.cpp engine/skeleton/triangle_clipper.cpp engine/core/log.cpp
#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/atlas.h"
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/triangle_clipper.h"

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
    if (d->skins.size() > 1) skeleton.setSkin(d->skins[1].name);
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
    size_t events = 0;
    state.setEventListener([&](sk::TrackEntry&, const sk::Event& e) {
        if (!e.data) std::abort();
        ++events;
    });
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
    // Every vertex attachment's world vertices, and meshes clipped by every clipping polygon.
    std::vector<float> world;
    std::vector<sk::Vertex> verts, outV;
    std::vector<uint16_t> outI;
    sk::TriangleClipper clipper;
    for (const sk::Slot& s : skeleton.slots()) {
        for (size_t ai = 0; ai < d->attachments.size(); ++ai) {
            const sk::Attachment& a = d->attachments[ai];
            if (!a.isVertexAttachment() || a.vertexCount == 0) continue;
            if (a.weighted() ? false : a.vertices.size() != (size_t)a.vertexCount * 2) continue;
            world.assign((size_t)a.vertexCount * 2, 0);
            skeleton.computeWorldVertices(s, a, world.data());
            if (a.type == sk::AttachmentType::Clipping) clipper.begin(world.data(), a.vertexCount);
            if (a.type == sk::AttachmentType::Mesh && a.region && clipper.active()) {
                verts.assign((size_t)a.vertexCount, sk::Vertex{});
                for (int i = 0; i < a.vertexCount; ++i) verts[i].x = world[i * 2], verts[i].y = world[i * 2 + 1];
                clipper.clip(verts.data(), a.vertexCount, a.triangles.data(), (int)a.triangles.size(), outV, outI);
                for (uint16_t i : outI)
                    if (i >= outV.size()) std::abort();
            }
        }
        break;  // one slot is enough to reach every attachment's maths
    }
    state.clearTracks();
    skeleton.setToSetupPose();
    return 0;
}
