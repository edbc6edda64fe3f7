// Two-colour tint reaching the vertices (light and dark, premultiplied, keyed), and sequence
// keys flipping a region through its numbered frames in each playback mode.
#include "engine/skeleton/skeleton_node.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace sk;

namespace {

// Three 8x8 frames lie side by side on a 32 pixel wide page at x = 0, 8 and 16, so their left
// edges sit at u = 0, 0.25 and 0.5.
const char kAtlas[] = "p.png\nsize: 32,8\nf01\nbounds: 0,0,8,8\nf02\nbounds: 8,0,8,8\nf03\nbounds: 16,0,8,8\n";
// Both sequence animations step every 0.1 s and change to hold at 1 s, so sample times below 1 s
// exercise the named mode. The slot's light colour has alpha 0x80, which "fade" replaces with full
// alpha.
const char kJson[] = R"({"skeleton":{"spine":"4.2.11"},"bones":[{"name":"root"}],
  "slots":[{"name":"s","bone":"root","attachment":"f","color":"ffffff80","dark":"ff0000"}],
  "skins":[{"name":"default","attachments":{"s":{"f":{"width":8,"height":8,"sequence":{"count":3,"digits":2}}}}}],
  "animations":{
    "flip":{"attachments":{"default":{"s":{"f":{"sequence":[{"mode":"loop","delay":0.1},{"time":1,"mode":"hold"}]}}}}},
    "bounce":{"attachments":{"default":{"s":{"f":{"sequence":[{"mode":"pingpong","delay":0.1},{"time":1,"mode":"hold"}]}}}}},
    "fade":{"slots":{"s":{"rgba2":[{"light":"ffffffff","dark":"000000"},{"time":1,"light":"ffffffff","dark":"00ff00"}]}}}}})";

struct Fixture {
    RefPtr<SkeletonNode> node;
    skeltest::RecordingRenderer r;
    Fixture() {
        std::string err;
        auto atlas = Atlas::parse(kAtlas, err);
        auto asset = make<SkeletonAsset>();
        asset->data = SkeletonData::parse(kJson, std::move(*atlas), 1, err);
        EXPECT_TRUE(asset->data) << err;
        asset->pages.push_back(Texture::fromImage(Image{32, 8, true, std::vector<uint8_t>(32 * 8 * 4, 255)}, "p.png"));
        node = SkeletonNode::createWithAsset(asset);
    }
    // The result refers into r.quads, which the next call clears, so finish with one quad before
    // drawing again. If nothing was drawn, at(0) throws instead of reading an empty vector.
    const skeltest::Quad& draw() {
        r.quads.clear();
        r.beginFrame(64, 64);
        node->draw(r, Affine{}, 255);
        r.endFrame();
        return r.quads.at(0);
    }
};

}  // namespace

TEST(TwoColourTint, DarkColourReachesTheVerticesPremultipliedAndKeys) {
    Fixture f;
    f.node->updateWorldTransform();
    const skeltest::Quad& q = f.draw();
    // Light: white at alpha 0x80, premultiplied; dark: red times the same alpha.
    EXPECT_EQ(q.v[0].color, (Color4B{128, 128, 128, 128}));
    EXPECT_EQ(q.v[0].dark, (Color4B{128, 0, 0, 255}));
    f.node->setAnimation(0, "fade", false);
    // Halfway between the keys at 0 s and 1 s, dark green is 255 * 0.5 = 127.5, expected as 128.
    // The keyed light alpha is 255, so it no longer halves the dark colour.
    f.node->update(0.5f);
    const skeltest::Quad& k = f.draw();
    EXPECT_EQ(k.v[0].color, (Color4B{255, 255, 255, 255}));
    EXPECT_EQ(k.v[0].dark, (Color4B{0, 128, 0, 255}));
}

TEST(SequenceTimeline, FlipsFramesInEachMode) {
    struct Case { const char* anim; float time; float u; };
    // Frame i sits at u = i / 4 on the page.
    const Case cases[] = {
        {nullptr, 0, 0},  // setup frame 0
        {"flip", 0.05f, 0}, {"flip", 0.15f, 0.25f}, {"flip", 0.25f, 0.5f}, {"flip", 0.35f, 0},
        {"bounce", 0.25f, 0.5f}, {"bounce", 0.35f, 0.25f}, {"bounce", 0.45f, 0},
    };
    for (const Case& c : cases) {
        // A new node for each case makes c.time an absolute time, not one added to the previous
        // case.
        Fixture f;
        if (c.anim) {
            f.node->setAnimation(0, c.anim, true);
            f.node->update(c.time);
        } else {
            f.node->updateWorldTransform();
        }
        const skeltest::Quad& q = f.draw();
        // Taking the smallest u finds the frame's left edge without depending on the order of the
        // corners. For "bounce" at 0.35 s, step 3 of 0, 1, 2, 1, 0 is frame 1, hence 0.25; "flip"
        // has wrapped to frame 0 by then.
        float minU = std::min({q.v[0].u, q.v[1].u, q.v[2].u, q.v[3].u});
        EXPECT_FLOAT_EQ(minU, c.u) << (c.anim ? c.anim : "setup") << " at " << c.time;
    }
}
