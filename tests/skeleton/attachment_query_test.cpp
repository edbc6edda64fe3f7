// Bounding boxes and points: read with the skeleton and asked for in the node's space as the
// bones move; a switch of skins changes what a slot shows.
#include "engine/skeleton/skeleton_node.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace sk;

namespace {

// Both skins name their shape "box" for the slot "hit", so a skin change swaps four corners for
// three without touching the slot.
const char kJson[] = R"({"skeleton":{"spine":"4.2.11"},
  "bones":[{"name":"root"},{"name":"arm","parent":"root","x":10,"rotation":90}],
  "slots":[{"name":"hit","bone":"arm","attachment":"box"},{"name":"muzzle","bone":"arm","attachment":"tip"}],
  "skins":[{"name":"default","attachments":{
     "hit":{"box":{"type":"boundingbox","vertexCount":4,"vertices":[0,-2, 6,-2, 6,2, 0,2]}},
     "muzzle":{"tip":{"type":"point","x":6,"rotation":45}}}},
   {"name":"big","attachments":{"hit":{"box":{"type":"boundingbox","vertexCount":3,"vertices":[0,-8, 20,0, 0,8]}}}}]})";

// The asset gets no page textures, since these tests ask only for geometry.
RefPtr<SkeletonNode> makeNode() {
    std::string err;
    auto atlas = Atlas::parse("p.png\nsize: 8,8\nr\nbounds: 0,0,8,8\n", err);
    auto asset = make<SkeletonAsset>();
    asset->data = SkeletonData::parse(kJson, std::move(*atlas), 1, err);
    EXPECT_TRUE(asset->data) << err;
    return SkeletonNode::createWithAsset(asset);
}

}  // namespace

TEST(AttachmentQueries, BoundingBoxesAndPointsFollowTheirBones) {
    auto node = makeNode();
    ASSERT_TRUE(node);
    node->updateWorldTransform();
    // The arm points up from (10, 0): the box spans x 8..12, y 0..6.
    std::vector<float> box = node->boundingBox("hit");
    // A corner (x, y) on the arm lands at (10 - y, x): (0, -2) goes to (12, 0) and (6, 2) to (8,
    // 6).
    const float want[8] = {12, 0, 12, 6, 8, 6, 8, 0};
    ASSERT_EQ(box.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(box[i], want[i], 1e-4) << i;
    EXPECT_EQ(node->boundingBoxesContaining({10, 3}), std::vector<std::string>{"hit"});
    EXPECT_TRUE(node->boundingBoxesContaining({14, 3}).empty());
    // A slot that shows something other than a box gives an empty list.
    EXPECT_TRUE(node->boundingBox("muzzle").empty());

    Vec2 pos;
    float rotation = 0;
    ASSERT_TRUE(node->pointAttachment("muzzle", "tip", pos, rotation));
    EXPECT_NEAR(pos.x, 10, 1e-4);
    EXPECT_NEAR(pos.y, 6, 1e-4);
    // The arm's 90 degrees plus the point's own 45.
    EXPECT_NEAR(rotation, 135, 1e-3);
    EXPECT_FALSE(node->pointAttachment("muzzle", "other", pos, rotation));

    ASSERT_TRUE(node->setSkin("big"));
    // Three corners, two floats each. Turned with the arm, the triangle peaks at (10, 20), so (10,
    // 15) is inside it though the first box ended at y 6.
    EXPECT_EQ(node->boundingBox("hit").size(), 6u);
    EXPECT_EQ(node->boundingBoxesContaining({10, 15}), std::vector<std::string>{"hit"});
    skeltest::LogCatcher logs;
    EXPECT_FALSE(node->setSkin("ghost"));
    EXPECT_TRUE(logs.has("no skin named 'ghost'"));
}
