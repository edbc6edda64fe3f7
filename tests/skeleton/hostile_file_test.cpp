// Skeleton files made to hurt: each bound on what a file may ask for refuses it with the reason,
// a file at the bounds still loads (a million bones through the node: skeleton_node_test.cpp) (names are looked up through indexes, so a long
// chain of bones loads in linear time), numbers far outside int's range are skipped rather than
// converted, and a skin-only bone needs no skin to be set.
#include "engine/skeleton/skeleton.h"
#include "support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sk;

namespace {

// The regions that the test attachments refer to by path. The atlas is parsed on first use and
// shared by all later calls.
const Atlas& quadAtlas() {
    static Atlas a = [] {
        std::string err;
        auto atlas = Atlas::parse("p.png\nsize: 64,64\nr\nbounds: 0,0,8,8\nquad\nbounds: 0,0,16,16\nq1\nbounds: 0,0,4,4\n", err);
        return *atlas;
    }();
    return a;
}

// Callers name only the outputs they need: the error goes through a local string, so it may be
// left out, and the skipped report is passed straight on. Without a limits argument the real
// bounds apply.
RefPtr<SkeletonData> parse(const std::string& json, std::string* error = nullptr, std::string* skipped = nullptr,
                           const SkeletonLimits& limits = kSkeletonLimits) {
    std::string err;
    auto d = SkeletonData::parse(json, quadAtlas(), 1, err, skipped, limits);
    if (error) *error = err;
    return d;
}

// "[first, ..., last]" of n items made by `item(i)`.
std::string list(size_t n, const std::function<std::string(size_t)>& item) {
    // The comma goes before each item but the first, so n = 0 gives "[]" and there is never a
    // trailing comma.
    std::string s = "[";
    for (size_t i = 0; i < n; ++i) s += (i ? "," : "") + item(i);
    return s + "]";
}
// Builds a list and swaps its outer brackets for braces, so each member must supply its own key as
// well as its value. The string always has at least the two brackets, so front and back are valid.
std::string object(size_t n, const std::function<std::string(size_t)>& member) {
    std::string s = list(n, member);
    s.front() = '{';
    s.back() = '}';
    return s;
}
std::string num(size_t i) { return std::to_string(i); }

// `n` bones, each the child of the one before (the worst case for a lookup by scanning).
std::string chain(size_t n) {
    // For n = 2 this gives b0 without a parent and b1 with the parent b0. Every bone, the first
    // included, has x = 1, which the world position check further down relies on.
    return list(n, [](size_t i) {
        return "{\"name\":\"b" + num(i) + "\"" + (i ? ",\"parent\":\"b" + num(i - 1) + "\"" : "") + ",\"x\":1}";
    });
}

const char kRoot[] = R"("bones":[{"name":"root"}])";

}  // namespace

// Each refused case passes one bound and stays within the others, so the reason names the right
// one. The cases "at the bound" show that the limits are inclusive: 10 bones load and 11 do not.
TEST(HostileSkeleton, EachBoundRefusesTheFileWithItsReason) {
    // Small bounds, so each case is a small file; the real ones are tried below.
    SkeletonLimits L;
    // 1 << 20 is the 1,048,576 that the expected message spells out.
    L.bytes = 1 << 20;
    L.jsonValues = 20000;
    L.depth = 16;
    L.bones = L.slots = 10;
    L.constraints = L.skins = L.animations = L.events = 4;
    L.attachments = 20;
    L.timelines = 30;
    L.keys = L.drawOrderEntries = 100;
    L.vertices = 200;
    L.sequenceFrames = 50;
    const std::string root = R"("bones":[{"name":"root"}])", slot = R"("slots":[{"name":"s","bone":"root"}])";
    auto zeros = [](size_t n) { return list(n, [](size_t) { return "0"; }); };
    auto keysOf = [](size_t n) { return list(n, [](size_t i) { return "{\"time\":" + num(i) + "}"; }); };
    auto slots = [](size_t n) { return list(n, [](size_t i) { return "{\"name\":\"s" + num(i) + "\",\"bone\":\"root\"}"; }); };
    auto inSlot = [&](const std::string& attachments) {
        return "{" + root + "," + slot + ",\"skins\":[{\"name\":\"default\",\"attachments\":{\"s\":" + attachments + "}}]}";
    };
    // Each key costs one place per slot even with an empty offset list: 10 keys over 10 slots are
    // exactly 100 places, and 11 keys make 110.
    auto drawOrder = [&](size_t keys) {
        return "{" + root + ",\"slots\":" + slots(10) + ",\"animations\":{\"a\":{\"drawOrder\":" +
               list(keys, [](size_t i) { return "{\"time\":" + num(i) + ",\"offsets\":[]}"; }) + "}}}";
    };
    // Both kinds count towards one bound: 2 + 2 reaches the limit of 4, and 2 + 3 passes it.
    auto constraints = [](size_t ik, size_t transform) {
        auto one = [](const char* prefix) {
            return [prefix](size_t i) { return "{\"name\":\"" + (prefix + num(i)) + "\",\"bones\":[\"root\"],\"target\":\"t\"}"; };
        };
        return "{\"bones\":[{\"name\":\"root\"},{\"name\":\"t\"}],\"ik\":" + list(ik, one("i")) + ",\"transform\":" + list(transform, one("t")) + "}";
    };
    // Makes n times bones timelines, and a timeline without keys counts too. 3 × 10 is exactly 30;
    // 4 × 8 is 32, which passes that bound while the 4 animations are still allowed.
    auto animations = [&](size_t n, size_t bones) {
        return "{\"bones\":" + chain(bones) + ",\"animations\":" + object(n, [&](size_t i) {
            return "\"a" + num(i) + "\":{\"bones\":" + object(bones, [](size_t b) { return "\"b" + num(b) + "\":{\"rotate\":[]}"; }) + "}";
        }) + "}";
    };
    // The vertex lists are empty, so it is the declared count that is charged: three boxes ask for
    // 180 vertices, four for 240, and the bound is 200.
    auto boxes = [](size_t n) {
        return object(n, [](size_t i) { return "\"b" + num(i) + "\":{\"type\":\"boundingbox\",\"vertexCount\":60,\"vertices\":[]}"; });
    };
    // The mesh has 120 uv numbers, which are 60 vertices. Each linked copy is charged the same
    // again, so one mesh with three copies asks for 240 although the file lists the vertices once.
    auto linked = [&](size_t copies) {
        return object(copies + 1, [&](size_t i) {
            if (i == 0)
                return R"("m":{"type":"mesh","path":"quad","uvs":)" + zeros(120) + R"(,"triangles":[0,1,2],"vertices":)" + zeros(120) + "}";
            return "\"l" + num(i) + R"(":{"type":"linkedmesh","path":"quad","parent":"m"})";
        });
    };
    // Every attachment declares 20 frames in a few characters; three of them ask for 60, over the
    // bound of 50.
    auto sequences = [](size_t n) {
        return object(n, [](size_t i) { return "\"q" + num(i) + R"(":{"path":"q","width":1,"height":1,"sequence":{"count":20}})"; });
    };
    struct Case { const char* name; std::string json; const char* reason; };  // reason "": loads
    // The counts are totals for the file and not per list: the two timelines with 50 and 51 keys
    // are each small, but together they pass the 100 allowed.
    const Case cases[] = {
        {"bytes", "{" + root + ",\"pad\":\"" + std::string(L.bytes, 'x') + "\"}", "bytes is far more than a skeleton export (at most 1,048,576)"},
        {"values", "{" + root + ",\"pad\":" + zeros(L.jsonValues) + "}", "asks for more than 20,000 values (far beyond any real export)"},
        {"depth", "{" + root + ",\"pad\":" + std::string(20, '[') + std::string(20, ']') + "}", "lists and objects nest more than 16 deep"},
        {"bones at the bound", "{\"bones\":" + chain(10) + "}", ""},
        {"bones", "{\"bones\":" + chain(11) + "}", "asks for more than 10 bones"},
        {"slots at the bound", "{" + root + ",\"slots\":" + slots(10) + "}", ""},
        {"slots", "{" + root + ",\"slots\":" + slots(11) + "}", "asks for more than 10 slots"},
        {"constraints at the bound", constraints(2, 2), ""},
        {"constraints", constraints(2, 3), "asks for more than 4 constraints"},
        {"skins", "{" + root + ",\"skins\":" + list(5, [](size_t i) { return "{\"name\":\"k" + num(i) + "\"}"; }) + "}", "asks for more than 4 skins"},
        {"skins, old form", "{" + root + ",\"skins\":" + object(5, [](size_t i) { return "\"k" + num(i) + "\":{}"; }) + "}", "asks for more than 4 skins"},
        {"animations", animations(5, 1), "asks for more than 4 animations"},
        {"events", "{" + root + ",\"events\":" + object(5, [](size_t i) { return "\"e" + num(i) + "\":{}"; }) + "}", "asks for more than 4 events"},
        {"timelines at the bound", animations(3, 10), ""},
        {"timelines", animations(4, 8), "asks for more than 30 timelines"},
        {"keys at the bound", "{" + root + R"(,"animations":{"a":{"bones":{"root":{"rotate":)" + keysOf(50) + ",\"translate\":" + keysOf(50) + "}}}}}", ""},
        {"keys", "{" + root + R"(,"animations":{"a":{"bones":{"root":{"rotate":)" + keysOf(50) + ",\"translate\":" + keysOf(51) + "}}}}}", "asks for more than 100 keys"},
        {"attachments", inSlot(object(21, [](size_t i) { return "\"p" + num(i) + "\":{\"type\":\"point\"}"; })), "asks for more than 20 attachments"},
        {"vertices at the bound", inSlot(boxes(3)), ""},
        {"vertices", inSlot(boxes(4)), "asks for more than 200 vertices"},
        {"linked copies count as vertices", inSlot(linked(3)), "asks for more than 200 vertices"},
        {"sequence frames", inSlot(sequences(3)), "asks for more than 50 sequence frames"},
        {"draw order places at the bound", drawOrder(10), ""},
        {"draw order places", drawOrder(11), "asks for more than 100 draw order places"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        auto d = parse(c.json, &err, nullptr, L);
        if (!*c.reason) {
            EXPECT_TRUE(d) << err;
            continue;
        }
        EXPECT_FALSE(d);
        // Looks for the reason anywhere in the message, so other text may stand around it.
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
}

// Runs under the real bounds. Every slot and every timeline names its bone, and every bone its
// parent, so a lookup that scanned the list would cost about n × n steps.
TEST(HostileSkeleton, LongChainsWithConstraintsAndSlotsLoadAndPose) {
    for (size_t n : {size_t{5000}, size_t{10000}}) {
        SCOPED_TRACE(n);
        // All mixes of the transform constraint are 0 and the rotation keys are 0 too, so they are
        // there to be loaded and looked up, not to move a bone.
        std::string json = "{\"bones\":" + chain(n) + ",\"slots\":" +
                           list(n, [](size_t i) { return "{\"name\":\"s" + num(i) + "\",\"bone\":\"b" + num(i) + "\"}"; }) +
                           R"(,"transform":[{"name":"t","bones":["b1"],"target":"b0","mixRotate":0,"mixX":0,"mixY":0,"mixScaleX":0,"mixScaleY":0,"mixShearY":0}])" +
                           ",\"animations\":{\"a\":{\"bones\":" +
                           object(n, [](size_t i) { return "\"b" + num(i) + "\":{\"rotate\":[{\"value\":0}]}"; }) + "}}}";
        std::string err;
        auto d = parse(json, &err);
        ASSERT_TRUE(d) << err;
        EXPECT_EQ(d->bones.size(), n);
        // Bones keep the order of the file, so the number in a bone's name is also its index.
        EXPECT_EQ(d->findBone("b" + num(n - 1)), (int)n - 1);
        EXPECT_EQ(d->findSlot("s" + num(n / 2)), (int)n / 2);
        Skeleton sk(d);
        // Each bone sits one unit along its parent: the last is n - 1 units from the root.
        EXPECT_FLOAT_EQ(sk.findBone("b" + num(n - 1))->getWorldX(), (float)n);
    }
}

TEST(HostileSkeleton, NumbersBeyondIntAreSkippedNotConverted) {
    // A deform offset, a triangle index, a weighted bone count and a bone index of 1e30: each
    // would be an overflowing float-to-int conversion; each is skipped with its reason.
    const std::string mesh = R"("uvs":[0,0,1,0,1,1],"triangles":[0,1,2],"vertices":[0,0,1,0,1,1])";
    struct Case { std::string mesh, deform; const char* reason; };
    // The third case needs no huge number: offset 5 with two values would write at 5 and 6, one
    // past the end. The last two meshes have a vertex list whose length differs from the uvs, so
    // it is read as weighted: a bone count, then index, x, y and weight for each bone.
    const Case cases[] = {
        {mesh, R"({"offset":1e30,"vertices":[1]})", "vertices beyond the attachment's"},
        {mesh, R"({"offset":-1e30,"vertices":[1]})", "vertices beyond the attachment's"},
        {mesh, R"({"offset":5,"vertices":[1,2]})", "vertices beyond the attachment's"},
        {R"("uvs":[0,0,1,0,1,1],"triangles":[0,1,1e30],"vertices":[0,0,1,0,1,1])", "", "triangle index is out of range"},
        {R"("uvs":[0,0,1,0,1,1],"triangles":[0,1,2],"vertices":[1e30,0,0,0,1])", "", "bad bone count"},
        {R"("uvs":[0,0,1,0,1,1],"triangles":[0,1,2],"vertices":[1,1e30,0,0,1, 1,0,1,0,1, 1,0,1,1,1])", "", "bone that does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string json = std::string("{") + kRoot + R"(,"slots":[{"name":"s","bone":"root","attachment":"m"}],
            "skins":[{"name":"default","attachments":{"s":{"m":{"type":"mesh","path":"quad",)" + c.mesh + "}}}}]";
        // Only the deform cases need an animation. The path in it, default then s then m, has to
        // match the skin, slot and attachment named above.
        if (!c.deform.empty())
            json += R"(,"animations":{"a":{"deform":{"default":{"s":{"m":[)" + c.deform + "]}}}}}";
        json += "}";
        std::string err, skipped;
        auto d = parse(json, &err, &skipped);
        // A bad part does not refuse the file: the skeleton still loads, and the reason arrives in
        // the skipped report instead of the error.
        ASSERT_TRUE(d) << err;
        EXPECT_NE(skipped.find(c.reason), std::string::npos) << skipped;
    }
}

// Being listed by the skin "hero" is what ties cape to that skin. No skin lists tip, but it is a
// child of cape and must follow its parent.
TEST(HostileSkeleton, SkinOnlyBonesWaitForTheirSkinWhenNoSkinIsSet) {
    auto d = parse(R"({"bones":[{"name":"root"},{"name":"cape","parent":"root"},{"name":"tip","parent":"cape"}],
        "skins":[{"name":"default"},{"name":"hero","bones":["cape"]}]})");
    ASSERT_TRUE(d);
    Skeleton sk(d);  // no skin set: the other skin's bone list is read without a current skin
    EXPECT_TRUE(sk.findBone("root")->active);
    EXPECT_FALSE(sk.findBone("cape")->active);
    EXPECT_FALSE(sk.findBone("tip")->active);
    ASSERT_TRUE(sk.setSkin("hero"));
    // Read straight after setSkin with no update between, so the change of skin itself must
    // refresh which bones are active.
    EXPECT_TRUE(sk.findBone("cape")->active);
    EXPECT_TRUE(sk.findBone("tip")->active);
    ASSERT_TRUE(sk.setSkin(""));
    // Leaving the skin has to switch the child off again, not only the bone that the skin lists.
    EXPECT_FALSE(sk.findBone("tip")->active);
}
