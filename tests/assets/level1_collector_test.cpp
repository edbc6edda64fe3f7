// The garbage boat's collector probe and garbage pieces are sized so that a piece is caught only
// when the arm leans to the side the piece floats past. Checked with the engine's own bounding
// boxes (anchor, scale, skew) on nodes the size of the committed pictures, along both river paths
// at 60 frames a second, including where an uncaught piece comes to rest.
#include "engine/core/files.h"
#include "engine/render/image.h"
#include "engine/scene/node.h"

#include <gtest/gtest.h>

#include <string>

namespace {

sk::Size pictureSize(const std::string& name) {
    auto data = sk::files::readFile(std::string(SK_RESOURCES) + "/" + name);
    if (!data) return {0, 0};
    auto wh = sk::readPngSize(data->data(), data->size());
    return wh ? sk::Size{float(wh->first), float(wh->second)} : sk::Size{0, 0};
}

struct Path {
    const char* name;
    sk::Vec2 from, to;
};
const Path kLeft{"left", {491, 593}, {140, 180}};
const Path kRight{"right", {556, 588}, {900, 180}};

// True when a piece on this path touches the collector at any frame of its float and rest.
bool caught(const Path& path, sk::Vec2 collectorAt, float skew) {
    auto collector = sk::Node::create();
    collector->setContentSize(pictureSize("phase1_dummy_color-part.png"));
    collector->setAnchorPoint({0.5f, 0.2f});
    collector->setScale(0.57f, 0.05f);
    collector->setSkewX(skew);
    collector->setPosition(collectorAt);
    auto piece = sk::Node::create();
    piece->setContentSize(pictureSize("phase_1_Dust-1.png"));
    piece->setAnchorPoint({0.5f, 0.5f});
    for (int frame = 0; frame <= 6 * 60; ++frame) {
        float t = frame / 60.0f;
        float k = t < 3 ? t / 3 : 1;        // move to the end point in 3 s
        float s = 0.1f + 0.9f * (t < 4 ? t / 4 : 1);  // and grow to full size in 4 s
        piece->setPosition(path.from + (path.to - path.from) * k);
        piece->setScale(s);
        if (piece->getBoundingBox().intersectsRect(collector->getBoundingBox())) return true;
    }
    return false;
}

TEST(Level1Collector, CatchesOnlyOnTheSideTheArmLeansTo) {
    ASSERT_GT(pictureSize("phase1_dummy_color-part.png").width, 0);
    ASSERT_GT(pictureSize("phase_1_Dust-1.png").width, 0);
    struct Lean {
        const char* name;
        sk::Vec2 at;
        float skew;
        bool left, right;
    };
    for (const Lean& l : {Lean{"upright", {525, 415}, 0, false, false}, Lean{"left", {445, 415}, -33, true, false},
                          Lean{"right", {599, 415}, 33, false, true}}) {
        EXPECT_EQ(caught(kLeft, l.at, l.skew), l.left) << "arm " << l.name << ", piece passing " << kLeft.name;
        EXPECT_EQ(caught(kRight, l.at, l.skew), l.right) << "arm " << l.name << ", piece passing " << kRight.name;
    }
}

TEST(Level1Collector, AllFourGarbagePiecesShareOneSize) {
    sk::Size first = pictureSize("phase_1_Dust-1.png");
    for (int i = 2; i <= 4; ++i) {
        sk::Size s = pictureSize("phase_1_Dust-" + std::to_string(i) + ".png");
        EXPECT_EQ(s.width, first.width) << i;
        EXPECT_EQ(s.height, first.height) << i;
    }
}

}  // namespace
