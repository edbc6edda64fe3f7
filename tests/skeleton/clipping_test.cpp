// Clipping on the CPU: a quad cut into a known polygon with interpolated texture coordinates,
// a concave clip polygon, and a clipping attachment limiting the slots up to its end slot.
#include "engine/skeleton/skeleton_node.h"
#include "engine/skeleton/triangle_clipper.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sk;

namespace {

// Adds half the absolute cross product of each triangle's edges, so winding does not matter.
// Triangles that overlap count twice, which makes a wrong split show up as too large an area.
float area(const std::vector<Vertex>& v, const std::vector<uint16_t>& idx) {
    float sum = 0;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        const Vertex &a = v[idx[i]], &b = v[idx[i + 1]], &c = v[idx[i + 2]];
        sum += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
    }
    return sum;
}

// A 10 x 10 quad at the origin with u = x / 10, v = y / 10.
void unitQuad(Vertex q[4]) {
    // The corners run along y = 0 first and then y = 10, and kQuad relies on that order: its two
    // triangles share the edge from corner 1 to corner 2.
    const float xy[8] = {0, 0, 10, 0, 0, 10, 10, 10};
    for (int i = 0; i < 4; ++i) q[i] = {xy[i * 2], xy[i * 2 + 1], xy[i * 2] / 10, xy[i * 2 + 1] / 10, {255, 255, 255, 255}};
}

const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};

}  // namespace

TEST(TriangleClipper, CutsAQuadIntoTheOverlap) {
    struct Case { const char* what; std::vector<float> poly; float area, minX, maxX, minY, maxY; };
    const Case cases[] = {
        {"overlapping square", {5, 5, 15, 5, 15, 15, 5, 15}, 25, 5, 10, 5, 10},
        {"same square clockwise", {5, 5, 5, 15, 15, 15, 15, 5}, 25, 5, 10, 5, 10},
        {"diamond inside", {5, 0, 10, 5, 5, 10, 0, 5}, 50, 0, 10, 0, 10},
        // An L: the square less its top-right quarter.
        {"concave L", {0, 0, 10, 0, 10, 5, 5, 5, 5, 10, 0, 10}, 75, 0, 10, 0, 10},
        {"outside", {20, 20, 30, 20, 30, 30}, 0, 0, 0, 0, 0},
        {"degenerate", {0, 0, 10, 10, 20, 20}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Vertex q[4];
        unitQuad(q);
        TriangleClipper clip;
        // Two floats make one polygon point, so the count is half the vector's size.
        clip.begin(c.poly.data(), (int)c.poly.size() / 2);
        std::vector<Vertex> v;
        std::vector<uint16_t> idx;
        clip.clip(q, 4, kQuad, 6, v, idx);
        // The squares share 5 x 5 = 25, the diamond covers 10 * 10 / 2 = 50, and the L is 100 - 25
        // = 75. The outside and degenerate polygons must leave an area of zero.
        EXPECT_NEAR(area(v, idx), c.area, 1e-3) << c.what;
        for (const Vertex& p : v) {
            EXPECT_GE(p.x, c.minX - 1e-4) << c.what;
            EXPECT_LE(p.x, c.maxX + 1e-4) << c.what;
            EXPECT_GE(p.y, c.minY - 1e-4) << c.what;
            EXPECT_LE(p.y, c.maxY + 1e-4) << c.what;
            EXPECT_NEAR(p.u, p.x / 10, 1e-4) << c.what;  // texture coordinates follow the cut
            EXPECT_NEAR(p.v, p.y / 10, 1e-4) << c.what;
        }
    }
}

TEST(TriangleClipper, ClippingAttachmentLimitsSlotsThroughItsEndSlot) {
    std::string err;
    auto atlas = Atlas::parse("p.png\nsize: 16,16\nr\nbounds: 0,0,16,16\n", err);
    auto asset = make<SkeletonAsset>();
    asset->data = SkeletonData::parse(R"({"bones":[{"name":"root"}],
        "slots":[{"name":"mask","bone":"root","attachment":"clip"},{"name":"a","bone":"root","attachment":"r"},
                 {"name":"b","bone":"root","attachment":"r"},{"name":"c","bone":"root","attachment":"r"}],
        "skins":[{"name":"default","attachments":{
          "mask":{"clip":{"type":"clipping","end":"b","vertexCount":4,"vertices":[0,0, 8,0, 8,8, 0,8]}},
          "a":{"r":{"width":16,"height":16}},"b":{"r":{"width":16,"height":16}},"c":{"r":{"width":16,"height":16}}}}]})",
                                      std::move(*atlas), 1, err);
    ASSERT_TRUE(asset->data) << err;
    asset->pages.push_back(Texture::fromImage(Image{16, 16, true, std::vector<uint8_t>(16 * 16 * 4, 255)}, "p.png"));
    auto node = SkeletonNode::createWithAsset(asset);
    // Clipped slots arrive as triangle lists and are measured here, while an unclipped slot is
    // recorded as a quad by the base class. That tells the two kinds apart in the checks below.
    struct Lists : skeltest::RecordingRenderer {
        std::vector<float> areas;
        void drawTriangles(Texture* t, BlendFunc b, const Vertex* v, int n, const uint16_t* idx, int ni) override {
            areas.push_back(area(std::vector<Vertex>(v, v + n), std::vector<uint16_t>(idx, idx + ni)));
            // Passes the list on directly to NullRenderer, past RecordingRenderer.
            NullRenderer::drawTriangles(t, b, v, n, idx, ni);
        }
    } r;
    r.beginFrame(64, 64);
    node->draw(r, Affine{}, 255);
    r.endFrame();
    // a and b: the quarter of the 16 x 16 region inside the mask; c after the end slot: whole.
    ASSERT_EQ(r.areas.size(), 2u);
    // The region is centred on the root and spans -8 to 8, so the mask from 0 to 8 keeps 8 x 8 =
    // 64 of its 256.
    EXPECT_NEAR(r.areas[0], 64, 1e-3);
    EXPECT_NEAR(r.areas[1], 64, 1e-3);
    ASSERT_EQ(r.quads.size(), 1u);
    // The two lists and the quad share one texture and blend, so they count as a single draw call.
    EXPECT_EQ(r.drawCalls(), 1);
}
