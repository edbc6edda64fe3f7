// Mesh attachments: weighted vertices under two bones, plain ones on their slot's bone, their
// page texture coordinates, deform keys on both kinds, linked meshes sharing their parent's
// geometry and keys, and meshes the reader has to refuse.
#include "engine/skeleton/skeleton.h"
#include "engine/skeleton/skeleton_node.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace sk;

namespace {

RefPtr<SkeletonData> loadMesh(std::string* skipped = nullptr) {
    std::string err;
    auto atlas = Atlas::parse(skeltest::fixture("mesh.atlas"), err);
    EXPECT_TRUE(atlas) << err;
    atlas->setPageSize(0, 64, 64);
    auto d = SkeletonData::parse(skeltest::fixture("mesh.json"), std::move(*atlas), 1, err, skipped);
    EXPECT_TRUE(d) << err;
    return d;
}

std::vector<float> worldVertices(Skeleton& sk, const char* slot) {
    Slot& s = *sk.findSlot(slot);
    const Attachment& a = sk.data().attachments[s.attachment];
    std::vector<float> out((size_t)a.vertexCount * 2);
    sk.computeWorldVertices(s, a, out.data());
    return out;
}

void expectVertices(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << what << " value " << i;
}

}  // namespace

TEST(Mesh, WeightedQuadFollowsTwoBones) {
    auto d = loadMesh();
    ASSERT_TRUE(d);
    Skeleton sk(d);
    sk.updateWorldTransform();
    // Setup: every influence agrees, so the quad is the rectangle (0,0)-(20,10).
    expectVertices(worldVertices(sk, "weighted"), {0, 0, 20, 0, 20, 10, 0, 10}, "setup");
    // The right bone turns 90 degrees about (20, 0): its vertices swing, the shared one moves
    // half way (its left half stays at (0, 5), its right half lands at (10, -20)).
    sk.apply(*d->findAnimation("bend"), 0, 1, MixBlend::First);
    sk.updateWorldTransform();
    expectVertices(worldVertices(sk, "weighted"), {0, 0, 20, 0, 10, 0, 5, -5}, "bent");
}

TEST(Mesh, DeformKeysOffsetWeightedAndPlainVertices) {
    auto d = loadMesh();
    ASSERT_TRUE(d);
    Skeleton sk(d);
    const Animation& stretch = *d->findAnimation("stretch");
    struct Case { float time; std::vector<float> weighted, plain; };
    const Case cases[] = {
        {0, {0, 0, 20, 0, 20, 10, 0, 10}, {0, 0, 10, 0, 10, 10, 0, 10}},
        // Linear on the weighted mesh (influence 1 moves 2 of its 4); stepped on the plain one.
        {0.5f, {0, 0, 22, 0, 20, 10, 0, 10}, {0, 0, 10, 0, 10, 10, 0, 10}},
        {1, {0, 0, 24, 0, 20, 10, 0, 10}, {0, 0, 10, 0, 15, 15, 0, 10}},
    };
    for (const Case& c : cases) {
        sk.apply(stretch, c.time, 1, MixBlend::First);
        sk.updateWorldTransform();
        expectVertices(worldVertices(sk, "weighted"), c.weighted, "weighted");
        expectVertices(worldVertices(sk, "plain"), c.plain, "plain");
    }
    // Mixing out returns the offsets toward none.
    sk.apply(stretch, 1, 0.5f, MixBlend::Setup);
    sk.updateWorldTransform();
    expectVertices(worldVertices(sk, "plain"), {0, 0, 10, 0, 12.5f, 12.5f, 0, 10}, "half mixed");
}

TEST(Mesh, PageCoordinatesFollowTheRegionAndItsTurn) {
    auto d = loadMesh();
    ASSERT_TRUE(d);
    const Attachment& quad = d->attachments[d->findAttachment(0, "quad")];
    const float quadUV[8] = {0, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(quad.meshUVs[i], quadUV[i]) << i;
    // "turned" is stored turned on the page at (32, 0), 16 x 8 there: image up is page left.
    const Attachment& turned = d->attachments[d->findAttachment(1, "turned")];
    const float turnedUV[8] = {0.75f, 0.125f, 0.75f, 0, 0.5f, 0, 0.5f, 0.125f};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(turned.meshUVs[i], turnedUV[i]) << i;
}

TEST(Mesh, LinkedMeshInAnotherSkinSharesGeometryAndDeformKeys) {
    auto d = loadMesh();
    ASSERT_TRUE(d);
    Skeleton sk(d);
    ASSERT_TRUE(sk.setSkin("alt"));
    Slot& slot = *sk.findSlot("weighted");
    const Attachment& linked = d->attachments[slot.attachment];
    EXPECT_EQ(linked.type, AttachmentType::Mesh);
    EXPECT_EQ(d->atlas.regions[linked.atlasRegion].name, "turned");
    EXPECT_EQ(linked.timelineAttachment, d->findAttachment(0, "quad"));
    sk.apply(*d->findAnimation("stretch"), 1, 1, MixBlend::First);
    sk.updateWorldTransform();
    expectVertices(worldVertices(sk, "weighted"), {0, 0, 24, 0, 20, 10, 0, 10}, "linked, deformed");
    // Back to the parent: it follows the same keys, so the offsets stay.
    ASSERT_TRUE(sk.setSkin(""));
    EXPECT_EQ(slot.attachment, d->findAttachment(0, "quad"));
    expectVertices(worldVertices(sk, "weighted"), {0, 0, 24, 0, 20, 10, 0, 10}, "parent, still deformed");
    EXPECT_FALSE(sk.setSkin("ghost"));
}

TEST(Mesh, NodeDrawsAMeshAsOneTriangleList) {
    auto d = loadMesh();
    ASSERT_TRUE(d);
    auto asset = make<SkeletonAsset>();
    asset->data = d;
    asset->pages.push_back(Texture::fromImage(Image{64, 64, true, std::vector<uint8_t>(64 * 64 * 4, 255)}, "mesh.png"));
    auto node = SkeletonNode::createWithAsset(asset);
    struct Triangles : skeltest::RecordingRenderer {
        std::vector<std::vector<Vertex>> lists;
        void drawTriangles(Texture* t, BlendFunc b, const Vertex* v, int n, const uint16_t* idx, int ni) override {
            lists.emplace_back(v, v + n);
            EXPECT_EQ(ni, 6);
            NullRenderer::drawTriangles(t, b, v, n, idx, ni);
        }
    } r;
    r.beginFrame(100, 100);
    node->draw(r, Affine{}, 255);
    r.endFrame();
    ASSERT_EQ(r.lists.size(), 2u);
    EXPECT_TRUE(r.quads.empty());
    EXPECT_FLOAT_EQ(r.lists[0][2].x, 20);
    EXPECT_FLOAT_EQ(r.lists[0][2].y, 10);
    EXPECT_FLOAT_EQ(r.lists[0][2].u, 0.5f);
    EXPECT_EQ(r.drawCalls(), 1);  // one page, one blend: one batch
}

TEST(Mesh, BadMeshesAreSkippedWithTheReason) {
    struct Case { const char* mesh; const char* reason; };
    const Case cases[] = {
        {R"("uvs":[0,0,1,0,1,1],"triangles":[0,1,3],"vertices":[0,0,1,0,1,1])", "triangle index is out of range"},
        {R"("uvs":[0,0,1,0,1,1],"triangles":[0,1,2],"vertices":[1,7,0,0,1, 1,0,1,0,1, 1,0,1,1,1])", "bone that does not exist"},
        {R"("uvs":[0,0,1,0,1,1],"triangles":[0,1,2],"vertices":[1000000,0,0,0,1])", "bad bone count"},
        {R"("uvs":[0,0,1,0,1,1],"triangles":[0,1,2],"vertices":[1,0,0,0,1e9, 1,0,1,0,1, 1,0,1,1,1])", "weight is out of range"},
        {R"("uvs":[0,0,1,0,1,1],"triangles":[0,1,2],"vertices":[1,0,0,0,1])", "end early"},
        {R"("uvs":[0,0,1,0,1,1],"triangles":[0,1],"vertices":[0,0,1,0,1,1])", "no triangle list"},
        {R"("uvs":[0,0,1,0,1,1],"triangles":[0,1,1e30],"vertices":[0,0,1,0,1,1])", "triangle index is out of range"},
        {R"("uvs":[0,0,1,0,1,1],"triangles":[0,1,2],"vertices":[1e30,0,0,0,1])", "bad bone count"},
    };
    for (const Case& c : cases) {
        std::string json = std::string(R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","attachment":"m"}],
            "skins":[{"name":"default","attachments":{"s":{"m":{"type":"mesh","path":"quad",)") + c.mesh + "}}}}]}";
        std::string err, skipped;
        auto atlas = Atlas::parse(skeltest::fixture("mesh.atlas"), err);
        auto d = SkeletonData::parse(json, std::move(*atlas), 1, err, &skipped);
        ASSERT_TRUE(d) << c.reason << ": " << err;
        EXPECT_NE(skipped.find(c.reason), std::string::npos) << skipped;
        Skeleton sk(d);  // the skipped mesh stays addressable and draws nothing
        EXPECT_FALSE(d->attachments[sk.slots()[0].attachment].region);
    }
}
