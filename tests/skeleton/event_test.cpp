// Event keys reaching the node's listener: in time order, with the key's values over the
// definition's, once per loop, none from an entry fading out, and a bounded burst for a huge step.
#include "engine/skeleton/skeleton_node.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace sk;

namespace {

const char kJson[] = R"({"skeleton":{"spine":"4.2.11"},"bones":[{"name":"root"}],
  "events":{"step":{"int":1,"string":"left"},"shout":{"float":0.5,"audio":"hey.mp3","volume":0.8}},
  "animations":{
    "walk":{"events":[{"name":"step"},{"time":0.5,"name":"step","int":2,"string":"right"},{"time":1,"name":"shout"}]},
    "idle":{"bones":{"root":{"rotate":[{"time":2,"value":10}]}}}}})";

RefPtr<SkeletonNode> makeNode() {
    std::string err;
    auto atlas = Atlas::parse("p.png\nsize: 8,8\nr\nbounds: 0,0,8,8\n", err);
    auto asset = make<SkeletonAsset>();
    asset->data = SkeletonData::parse(kJson, std::move(*atlas), 1, err);
    EXPECT_TRUE(asset->data) << err;
    return SkeletonNode::createWithAsset(asset);
}

struct Heard {
    std::string name, string;
    int i;
    float time;
};

}  // namespace

TEST(SkeletonEvents, FireInOrderOncePerLoopWithTheKeysValues) {
    auto node = makeNode();
    ASSERT_TRUE(node);
    std::vector<Heard> heard;
    node->setEventListener([&](TrackEntry&, const Event& e) { heard.push_back({e.data->name, e.string, e.intValue, e.time}); });
    node->setAnimation(0, "walk", true);
    for (int i = 0; i < 6; ++i) node->update(0.25f);  // track time 1.5
    const std::vector<std::string> names = {"step", "step", "shout", "step", "step"};
    ASSERT_EQ(heard.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(heard[i].name, names[i]) << i;
    EXPECT_EQ(heard[0].i, 1);
    EXPECT_EQ(heard[0].string, "left");
    EXPECT_EQ(heard[1].i, 2);
    EXPECT_EQ(heard[1].string, "right");
    EXPECT_FLOAT_EQ(heard[1].time, 0.5f);
    EXPECT_EQ(heard[4].string, "right");

    // A huge step fires a bounded number of loops, not billions.
    heard.clear();
    node->update(1e9f);
    EXPECT_GT(heard.size(), 3u);
    EXPECT_LT(heard.size(), 400u);
}

TEST(SkeletonEvents, DefinitionValuesFillMissingOnesAndFadingEntriesStaySilent) {
    auto node = makeNode();
    ASSERT_TRUE(node);
    std::vector<const Event*> heard;
    node->setEventListener([&](TrackEntry&, const Event& e) { heard.push_back(&e); });
    node->setAnimation(0, "walk", false);
    node->update(1.0f);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_FLOAT_EQ(heard[2]->floatValue, 0.5f);
    EXPECT_FLOAT_EQ(heard[2]->volume, 0.8f);
    EXPECT_EQ(heard[2]->data->audio, "hey.mp3");
    // Played out, then replaced: the old entry fades without firing again; the listener may
    // change animations from inside the callback.
    heard.clear();
    node->setDefaultMix(0.5f);
    node->setAnimation(0, "walk", false);
    node->setEventListener([&](TrackEntry&, const Event& e) {
        heard.push_back(&e);
        if (e.data->name == "shout") node->setAnimation(0, "idle", true);
    });
    node->update(1.25f);
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(node->currentAnimationName(), "idle");
    node->update(0.25f);
    EXPECT_EQ(heard.size(), 3u);
}
