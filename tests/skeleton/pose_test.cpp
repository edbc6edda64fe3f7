// Reading skeleton JSON (both editor generations) and posing it: setup world transforms worked
// out by hand, timelines and curves at known times.
#include "engine/skeleton/skeleton.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sk;

namespace {

// Reads a fixture pair and moves the atlas into the skeleton data. A failure is recorded with the
// parser's message and a null pointer comes back, so a caller has to assert the result before
// dereferencing it. Notes on parts that were left out go to skipped when the caller passes a
// string.
RefPtr<SkeletonData> load(const char* json, const char* atlas, float scale = 1, std::string* skipped = nullptr) {
    std::string err;
    auto a = Atlas::parse(skeltest::fixture(atlas), err);
    EXPECT_TRUE(a) << err;
    // EXPECT_TRUE records a failure but does not leave the function, so this return is what keeps
    // the dereference below from touching an atlas that was never parsed.
    if (!a) return nullptr;
    auto d = SkeletonData::parse(skeltest::fixture(json), std::move(*a), scale, err, skipped);
    EXPECT_TRUE(d) << err;
    return d;
}

// Parsed once, on the first call, and shared by the inline tests afterwards. Its single region is
// "r", 8 x 8 on an 8 x 8 page, so an inline attachment that should find a region has to resolve to
// that name; any other name takes the missing-region path.
const Atlas& tinyAtlas() {
    static Atlas a = [] {
        std::string err;
        return *Atlas::parse("p.png\nsize: 8,8\nr\nbounds: 0,0,8,8\n", err);
    }();
    return a;
}

// Makes no expectation about the outcome, which lets the rejection table and the tests of good
// input share it. The caller checks the pointer, and the string behind error is overwritten
// whether or not parsing worked.
RefPtr<SkeletonData> parseInline(const std::string& json, std::string* error = nullptr) {
    std::string err;
    auto d = SkeletonData::parse(json, tinyAtlas(), 1, err);
    if (error) *error = err;
    return d;
}

// The two pairs have to describe the same skeleton and the same "wave" animation, because the
// tests that loop over them compare both against one set of numbers. A change to one fixture needs
// the matching change in the other.
struct Variant { const char* json; const char* atlas; };
const Variant kVariants[] = {{"skel38.json", "skel38.atlas"}, {"skel4.json", "skel4.atlas"}};

}  // namespace

// arm: at (100, 50), rotated 90, scaled (2, 0.5): its world matrix is [0 -0.5; 2 0].
// hand: at (10, 0) in arm -> (100 + 0*10, 50 + 2*10) = (100, 70), inheriting the scale.
// badge: at (0, 10) in arm, noScale -> (100 - 0.5*10, 50) = (95, 50), rotation 90 but scale 1.
TEST(SkeletonPose, SetupWorldTransformsInBothFileGenerations) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.json);
        auto data = load(v.json, v.atlas);
        ASSERT_TRUE(data);
        Skeleton sk(data);
        Bone* arm = sk.findBone("arm");
        Bone* hand = sk.findBone("hand");
        Bone* badge = sk.findBone("badge");
        ASSERT_TRUE(arm && hand && badge);
        EXPECT_EQ(hand->parent(), arm);
        // The x axis of the matrix is the column (a, c) and the y axis is (b, d). With cos 90 = 0
        // and sin 90 = 1, the scale (2, 0.5) gives a = 2*0, b = -0.5*1, c = 2*1 and d = 0.5*0.
        EXPECT_NEAR(arm->a, 0, 1e-5);
        EXPECT_NEAR(arm->b, -0.5, 1e-5);
        EXPECT_NEAR(arm->c, 2, 1e-5);
        EXPECT_NEAR(arm->d, 0, 1e-5);
        EXPECT_NEAR(hand->worldX, 100, 1e-4);
        EXPECT_NEAR(hand->worldY, 70, 1e-4);
        // The world scale is the length of an axis column. The hand inherits (0, 2) and (-0.5, 0)
        // from the arm, hence 2 and 0.5, while its rotation is the direction of the first column,
        // 90 degrees.
        EXPECT_NEAR(hand->getWorldScaleX(), 2, 1e-5);
        EXPECT_NEAR(hand->getWorldScaleY(), 0.5, 1e-5);
        EXPECT_NEAR(hand->getWorldRotationX(), 90, 1e-4);
        EXPECT_NEAR(badge->worldX, 95, 1e-4);
        EXPECT_NEAR(badge->worldY, 50, 1e-4);
        // Position and axes are checked apart: the badge's origin still goes through the arm's
        // scaled matrix, which puts it 5 units away instead of 10, yet its own axes come out with
        // length 1.
        EXPECT_NEAR(badge->getWorldScaleX(), 1, 1e-5);
        EXPECT_NEAR(badge->getWorldScaleY(), 1, 1e-5);
        EXPECT_NEAR(badge->getWorldRotationX(), 90, 1e-4);
        EXPECT_EQ(sk.findBone("nope"), nullptr);
    }
}

// With a loader scale of 0.5 the arm sits at (50, 25) and the hand's local x becomes 5. The arm's
// own scale of 2 is a ratio and stays, so the hand lands at y = 25 + 2*5 = 35. Scaling the ratio
// as well would give 30. The body's width drops from 20 to 10.
TEST(SkeletonPose, LoaderScaleMultipliesPositionsAndSizesOnly) {
    auto data = load("skel38.json", "skel38.atlas", 0.5f);
    ASSERT_TRUE(data);
    Skeleton sk(data);
    EXPECT_NEAR(sk.findBone("hand")->worldX, 50, 1e-4);
    EXPECT_NEAR(sk.findBone("hand")->worldY, 35, 1e-4);
    EXPECT_NEAR(sk.findBone("arm")->getWorldScaleX(), 2, 1e-5);
    EXPECT_NEAR(data->attachments[data->findAttachment(0, "body")].width, 10, 1e-5);
}

// One bone names its mode under "inherit" and the other under "transform", so both spellings of
// the key have to be read.
TEST(SkeletonPose, OtherInheritModes) {
    // Parent rotated 90 and scaled 2 at (10, 0). onlyTranslation keeps the child's own axes;
    // noRotationOrReflection keeps the parent's scale but not its rotation.
    auto d = parseInline(R"({"bones":[{"name":"root","x":10,"rotation":90,"scaleX":2,"scaleY":2},
        {"name":"t","parent":"root","x":5,"inherit":"onlyTranslation"},
        {"name":"n","parent":"root","x":5,"transform":"noRotationOrReflection"}]})");
    ASSERT_TRUE(d);
    Skeleton sk(d);
    // The mode changes the axes, not the origin: local (5, 0) still passes through the parent's
    // rotation and scale, giving (10, 0 + 2*5) = (10, 10). The axes stay those of an unrotated,
    // unscaled bone.
    const Bone& t = *sk.findBone("t");
    EXPECT_NEAR(t.worldX, 10, 1e-4);
    EXPECT_NEAR(t.worldY, 10, 1e-4);
    EXPECT_NEAR(t.a, 1, 1e-5);
    EXPECT_NEAR(t.d, 1, 1e-5);
    const Bone& n = *sk.findBone("n");
    EXPECT_NEAR(n.getWorldRotationX(), 0, 1e-4);
    EXPECT_NEAR(n.getWorldScaleX(), 2, 1e-5);
    EXPECT_NEAR(n.getWorldScaleY(), 2, 1e-5);
}

// At t = 0.5 of "wave": rotate is linear 0 -> 90 (45), scale x eases 1 -> 3 on a bezier whose
// x handles sit at thirds, so y = 3(1-s)^2 s + 3(1-s) s^2 + s^3 = 0.875 at s = 0.5 (value 2.75),
// the stepped translate has not moved, the colour is halfway red -> blue, the hand attachment
// was switched off at 0.5 and the draw order put body in front.
TEST(SkeletonPose, TimelinesAndCurvesAtKnownTimes) {
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.json);
        auto data = load(v.json, v.atlas);
        ASSERT_TRUE(data);
        Skeleton sk(data);
        const Animation* wave = data->findAnimation("wave");
        ASSERT_TRUE(wave);
        EXPECT_FLOAT_EQ(wave->duration, 1);

        // apply writes local values on bones and slots; the world fields follow when
        // updateWorldTransform runs. Without that second call the worldX and worldY checks below
        // would still see the setup pose.
        sk.apply(*wave, 0.5f, 1, MixBlend::First);
        sk.updateWorldTransform();
        Bone& arm = *sk.findBone("arm");
        Bone& hand = *sk.findBone("hand");
        // Rotation keys add to the setup value, 90 + 45 = 135, while scale keys multiply it, 2 *
        // 2.75 = 5.5. Scale y is untouched by the eased channel and keeps its 0.5.
        EXPECT_NEAR(arm.getRotation(), 135, 1e-4);
        EXPECT_NEAR(arm.scaleX, 2 * 2.75, 1e-3);
        EXPECT_NEAR(arm.scaleY, 0.5, 1e-5);
        EXPECT_FLOAT_EQ(hand.x, 10);
        EXPECT_FLOAT_EQ(hand.y, 0);
        const float c = std::cos(135 * kPi / 180), s = std::sin(135 * kPi / 180);
        // The hand is 10 units along the arm's x axis, whose length is now 5.5. That gives about
        // (100 - 38.89, 50 + 38.89) = (61.11, 88.89). An error of 1e-3 in the arm's scale grows to
        // 1e-2 over those 10 units, which is the tolerance used.
        EXPECT_NEAR(hand.worldX, 100 + 10 * 5.5f * c, 1e-2);
        EXPECT_NEAR(hand.worldY, 50 + 10 * 5.5f * s, 1e-2);

        Slot& body = *sk.findSlot("body");
        Slot& handSlot = *sk.findSlot("hand");
        EXPECT_NEAR(body.color.r, 0.5, 1e-5);
        EXPECT_NEAR(body.color.b, 0.5, 1e-5);
        // An attachment is an index into the data's attachment list and -1 stands for none, so it
        // must be checked before it is used as an index.
        EXPECT_EQ(handSlot.attachment, -1);
        // The list runs from back to front and holds slot indices: the hand, slot 1, is drawn
        // first and the body, slot 0, covers it.
        EXPECT_EQ(sk.drawOrder(), (std::vector<int>{1, 0}));

        // Just before the stepped key the translate is still at its first value; at the end
        // it jumps; the mesh attachment resolves (it just draws nothing).
        sk.apply(*wave, 0.999f, 1, MixBlend::First);
        EXPECT_FLOAT_EQ(hand.x, 10);
        sk.apply(*wave, 1.0f, 1, MixBlend::First);
        // Translate keys are offsets from the setup position as well: the hand's setup x of 10
        // plus a keyed 10 gives 20, and y goes from 0 to 20. These are local fields, so no world
        // update is needed before reading them.
        EXPECT_FLOAT_EQ(hand.x, 20);
        EXPECT_FLOAT_EQ(hand.y, 20);
        // Asserted, not just expected, because the next lines index the attachment list with this
        // value and -1 would read outside it.
        ASSERT_GE(handSlot.attachment, 0);
        EXPECT_EQ(data->attachments[handSlot.attachment].name, "fist");
        EXPECT_FALSE(data->attachments[handSlot.attachment].region);

        // Setup pose restores bones, colours, attachments and the draw order.
        sk.setToSetupPose();
        EXPECT_FLOAT_EQ(arm.getRotation(), 90);
        EXPECT_FLOAT_EQ(body.color.r, 1);
        EXPECT_EQ(data->attachments[handSlot.attachment].name, "hand");
        EXPECT_EQ(sk.drawOrder(), (std::vector<int>{0, 1}));
    }
}

TEST(SkeletonPose, RegionAttachmentCornersAndRotatedUVs) {
    // The atlas trims empty borders, so the quad covers the packed part, not the original
    // rectangle. Centred on the origin, the 10 x 8 original starts at (-5, -4); adding the offset
    // (1, 2) gives (-4, -2), and adding the packed 8 x 6 gives the opposite corner (4, 4). Corners
    // are listed as BL, UL, UR, BR, the order the UVs below must share.
    auto data = load("skel38.json", "skel38.atlas");
    ASSERT_TRUE(data);
    const Attachment& hand = data->attachments[data->findAttachment(1, "hand")];
    // Original 10 x 8, packed 8 x 6 at offset (1, 2) from the bottom left.
    const float corners[8] = {-4, -2, -4, 4, 4, 4, 4, -2};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(hand.offsets[i], corners[i], 1e-5) << i;
    // Turned region: BL takes (u2, v2), UL (u, v2), UR (u, v), BR (u2, v).
    const float u = 30 / 64.f, v = 4 / 32.f, u2 = 36 / 64.f, v2 = 12 / 32.f;
    const float uvs[8] = {u2, v2, u, v2, u, v, u2, v};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(hand.uvs[i], uvs[i]) << i;
}

// The keys go from 170 to -170 degrees. An old file takes the 20 degree way through 180, while a
// newer one interpolates the plain numbers and is at 0 halfway. Every key carries its number under
// both "angle" and "value", so one template serves both versions.
TEST(SkeletonPose, OldRotationsTakeTheShortWayNewOnesDoNot) {
    const char* tmpl = R"({"skeleton":{"spine":"%s"},"bones":[{"name":"root"}],
        "animations":{"a":{"bones":{"root":{"rotate":[{"angle":170,"value":170},{"time":1,"angle":-170,"value":-170}]}}}}})";
    struct Case { const char* version; float expected; };
    for (Case c : {Case{"3.8.99", 180}, Case{"4.1.0", 0}}) {
        SCOPED_TRACE(c.version);
        char json[512];
        // The version is the template's single conversion, so a literal percent sign added to the
        // JSON would have to be doubled. The buffer must also hold the whole text, since snprintf
        // would cut it short and leave broken JSON.
        std::snprintf(json, sizeof json, tmpl, c.version);
        auto d = parseInline(json);
        ASSERT_TRUE(d);
        Skeleton sk(d);
        sk.apply(d->animations[0], 0.5f, 1, MixBlend::First);
        // Angles are compared modulo 360: a rotation of -180 against an expected 180 differs by
        // -360, and remainder turns that into 0.
        EXPECT_NEAR(std::remainder(sk.findBone("root")->getRotation() - c.expected, 360.0f), 0, 1e-3);
    }
}

TEST(SkeletonPose, BeforeTheFirstKeyTrackZeroReturnsToSetupOthersKeepThePose) {
    auto d = parseInline(R"({"bones":[{"name":"root","x":5}],
        "animations":{"late":{"bones":{"root":{"translate":[{"time":1,"x":10},{"time":2,"x":20}]}}}}})");
    ASSERT_TRUE(d);
    Skeleton sk(d);
    Bone& root = *sk.findBone("root");
    // Moved to a value that is neither the setup x of 5 nor a keyed one, so that leaving the pose
    // alone and returning it to setup give different results.
    root.x = 100;
    sk.apply(d->animations[0], 0.5f, 1, MixBlend::Replace);
    EXPECT_FLOAT_EQ(root.x, 100);
    sk.apply(d->animations[0], 0.5f, 1, MixBlend::First);
    EXPECT_FLOAT_EQ(root.x, 5);
    sk.apply(d->animations[0], 5, 1, MixBlend::First);  // after the last key: held
    // The held value is the last key plus the setup position, 20 + 5, not the result of running
    // the line on to time 5.
    EXPECT_FLOAT_EQ(root.x, 25);
}

TEST(SkeletonPose, AnimationsKeepFileOrderAndUnsupportedPartsAreNoted) {
    std::string skipped;
    auto data = load("skel38.json", "skel38.atlas", 1, &skipped);
    ASSERT_TRUE(data);
    // Asserted because the names are then read by index. Sorting by name would give idle, jump,
    // wave, so the expected order can come from the file alone.
    ASSERT_EQ(data->animations.size(), 3u);
    EXPECT_EQ(data->animations[0].name, "wave");
    EXPECT_EQ(data->animations[1].name, "idle");
    EXPECT_EQ(data->animations[2].name, "jump");
    EXPECT_FLOAT_EQ(data->animations[1].duration, 2);
    // A mesh without its region does not fail the load; it leaves a note. The text searched for
    // stops before the closing bracket, so more wording may follow the region name.
    EXPECT_NE(skipped.find("mesh 'fist' (atlas has no region 'fist'"), std::string::npos) << skipped;

    auto d = parseInline(R"({"bones":[{"name":"root"}],
        "animations":{"a":{"physics":{"p":{"inertia":[{"time":3},{"time":4}]}}}}})", &skipped);
    ASSERT_TRUE(d);
    EXPECT_FLOAT_EQ(d->animations[0].duration, 4);  // skipped keys still count toward the length
}

// Each entry must give a null result and a message containing its reason, which is a fragment and
// not the whole text. The loop uses EXPECT, so one failing entry does not hide the ones after it.
TEST(SkeletonPose, BadSkeletonJsonIsRejectedWithAReason) {
    struct Case { const char* name; std::string json; const char* reason; };
    std::string full = skeltest::fixture("skel4.json");
    // An entry should reach the check it is named after. "region without size" uses "r", which the
    // tiny atlas has, since another name would stop at the region lookup. The unsorted draw order
    // lists t, slot 1, ahead of s, slot 0. In "huge numbers" the expected complaint is the slots
    // object, so 1e300, which no float can hold, must not be what gets reported.
    const Case cases[] = {
        {"empty", "", "empty file"},
        {"truncated", full.substr(0, full.size() / 2), "not valid JSON"},
        {"not an object", "[1, 2]", "not an object"},
        {"no bones", R"({"slots":[]})", "no bones"},
        {"duplicate bone", R"({"bones":[{"name":"root"},{"name":"root","parent":"root"}]})", "duplicate bone 'root'"},
        {"missing parent", R"({"bones":[{"name":"root"},{"name":"a","parent":"ghost"}]})", "parent bone 'ghost' not found"},
        {"slot on a missing bone", R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"ghost"}]})", "bone 'ghost' not found"},
        {"skin on a missing slot", R"({"bones":[{"name":"root"}],"skins":[{"name":"default","attachments":{"ghost":{}}}]})", "slot 'ghost'"},
        {"missing atlas region", R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],
            "skins":[{"name":"default","attachments":{"s":{"x":{"width":1,"height":1}}}}]})", "no region 'x'"},
        {"region without size", R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],
            "skins":[{"name":"default","attachments":{"s":{"r":{}}}}]})", "no width and height"},
        {"animation on a missing bone", R"({"bones":[{"name":"root"}],"animations":{"a":{"bones":{"ghost":{}}}}})", "bone 'ghost'"},
        {"animation on a missing slot", R"({"bones":[{"name":"root"}],"animations":{"a":{"slots":{"ghost":{}}}}})", "slot 'ghost'"},
        {"keys out of order", R"({"bones":[{"name":"root"}],"animations":{"a":{"bones":{"root":{"rotate":[{"time":1},{"time":0}]}}}}})", "out of time order"},
        {"bad colour", R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","color":"zz"}]})", "bad colour"},
        {"draw order offset out of range", R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],
            "animations":{"a":{"drawOrder":[{"offsets":[{"slot":"s","offset":5}]}]}}})", "out of range"},
        {"draw order offsets unsorted", R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"},{"name":"t","bone":"root"}],
            "animations":{"a":{"drawOrder":[{"offsets":[{"slot":"t","offset":-1},{"slot":"s","offset":1}]}]}}})", "not in slot order"},
        {"huge numbers", R"({"bones":[{"name":"root","x":1e300}],"animations":{"a":{"bones":{"root":{"rotate":[{"time":1e300}]}}}},"slots":{}})", "slots are not a list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        EXPECT_FALSE(parseInline(c.json, &err));
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
}

TEST(SkeletonPose, SingleChannelColourTimelinesLeaveTheOtherChannels) {
    auto d = parseInline(R"({"skeleton":{"spine":"4.1.0"},"bones":[{"name":"root"}],
        "slots":[{"name":"s","bone":"root","color":"336699cc"}],
        "animations":{
          "alpha":{"slots":{"s":{"alpha":[{"value":0},{"time":1,"value":1}]}}},
          "rgb":{"slots":{"s":{"rgb":[{"color":"000000"},{"time":1,"color":"ffffff"}]}}},
          "two":{"slots":{"s":{"rgba2":[{"light":"ff000080","dark":"00ff00"}]}}}}})");
    ASSERT_TRUE(d);
    Skeleton sk(d);
    Slot& s = sk.slots()[0];
    // A quarter of the way from 0 to 1 gives alpha 0.25, while red keeps the slot's setup 0x33. A
    // timeline for one channel must not write the others.
    sk.apply(*d->findAnimation("alpha"), 0.25f, 1, MixBlend::First);
    EXPECT_NEAR(s.color.a, 0.25, 1e-5);
    EXPECT_NEAR(s.color.r, 0x33 / 255.0, 1e-5);
    // The rgb timeline leaves alpha alone, so without this reset the 0.25 from the previous
    // animation would remain and the 0xcc check below would fail.
    sk.setToSetupPose();
    sk.apply(*d->findAnimation("rgb"), 0.5f, 1, MixBlend::First);
    EXPECT_NEAR(s.color.g, 0.5, 1e-5);
    EXPECT_NEAR(s.color.a, 0xcc / 255.0, 1e-5);
    sk.apply(*d->findAnimation("two"), 0, 1, MixBlend::First);  // the light colour tints
    EXPECT_NEAR(s.color.r, 1, 1e-5);
    EXPECT_NEAR(s.color.a, 0x80 / 255.0, 1e-5);
}

// Here "skins" is an object keyed by skin name instead of a list. The sequence has no region
// called "run": its setup frame is start 1 + setup 2 = 3, padded to two digits, which gives
// "run03". That is the sole frame in this atlas, so the load must not depend on the other four.
TEST(SkeletonPose, LegacySkinObjectsAndSequenceFrames) {
    std::string err;
    auto atlas = Atlas::parse("p.png\nsize: 8,8\nold\nbounds: 0,0,8,8\nrun03\nbounds: 0,0,4,4\n", err);
    ASSERT_TRUE(atlas) << err;
    auto d = SkeletonData::parse(R"({"bones":[{"name":"root"}],"slots":[{"name":"a","bone":"root","attachment":"old"},
        {"name":"b","bone":"root","attachment":"run"}],
        "skins":{"default":{"a":{"old":{"width":8,"height":8}},
                            "b":{"run":{"width":4,"height":4,"sequence":{"count":5,"start":1,"digits":2,"setup":2}}}}}})",
                                 *atlas, 1, err);
    ASSERT_TRUE(d) << err;
    // Slots refer to their setup attachment by index, so comparing with findAttachment shows that
    // the name "old" was resolved in the default skin.
    EXPECT_EQ(d->slots[0].attachment, d->findAttachment(0, "old"));
    const Attachment& run = d->attachments[d->findAttachment(1, "run")];
    EXPECT_EQ(run.path, "run03");
    EXPECT_EQ(d->atlas.regions[run.atlasRegion].name, "run03");
}
