// A full rig per frame: one skeleton of 100 bones with 20 weighted meshes (1,500 vertices, two
// bones each), 4 two-bone IK constraints chasing moving targets, and an animation keying the
// spine on bezier curves. One frame = the node's update (animation state, pose, world
// transforms, constraints) plus its draw (mesh vertices from their bones) into the null
// renderer, as a share of a 60 fps frame on one core.
#include "bench/support/support.h"
#include "engine/render/null/null_renderer.h"
#include "engine/skeleton/skeleton_node.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace sk;

namespace {
// Of the 100 bones one is the root and 4 * 3 = 12 belong to the limbs, which leaves 87 for the
// spine.
constexpr int kLimbs = 4, kSpine = 100 - 1 - kLimbs * 3, kMeshes = 20, kMeshVertices = 75;

// The order of the bone list matters, because mesh vertices name bones by index: the root is 0,
// the limbs take 1 to 12 and the spine 13 to 99.
std::string makeJson() {
    std::string j = R"({"skeleton":{"spine":"4.2.0"},"bones":[{"name":"root"})";
    for (int k = 0; k < kLimbs; ++k) {
        std::string n = std::to_string(k);
        // The lower bone starts at x 20, the tip of the upper one, so a limb reaches 40 units from
        // the root. The targets rest between 25 and 30 units away, within that reach.
        j += ",{\"name\":\"upper" + n + "\",\"parent\":\"root\",\"length\":20,\"rotation\":" + std::to_string(k * 90) + "}";
        j += ",{\"name\":\"lower" + n + "\",\"parent\":\"upper" + n + "\",\"x\":20,\"length\":20}";
        j += ",{\"name\":\"target" + n + "\",\"parent\":\"root\",\"x\":" + std::to_string(k * 10 - 15) + ",\"y\":25}";
    }
    // s0 hangs on the root and the others form a binary tree below it, for example s86 under s42.
    for (int i = 0; i < kSpine; ++i)
        j += ",{\"name\":\"s" + std::to_string(i) + "\",\"parent\":\"" + (i ? "s" + std::to_string((i - 1) / 2) : std::string("root")) +
             "\",\"x\":10,\"rotation\":" + std::to_string(i * 7 % 360) + "}";
    j += "],\"slots\":[";
    for (int m = 0; m < kMeshes; ++m)
        j += std::string(m ? "," : "") + "{\"name\":\"m" + std::to_string(m) + "\",\"bone\":\"root\",\"attachment\":\"skin\"}";
    j += "],\"ik\":[";
    for (int k = 0; k < kLimbs; ++k) {
        std::string n = std::to_string(k);
        j += std::string(k ? "," : "") + "{\"name\":\"ik" + n + "\",\"order\":" + n + ",\"bones\":[\"upper" + n + "\",\"lower" + n +
             "\"],\"target\":\"target" + n + "\",\"softness\":2}";
    }
    j += "],\"skins\":[{\"name\":\"default\",\"attachments\":{";
    const int firstSpine = 1 + kLimbs * 3;
    for (int m = 0; m < kMeshes; ++m) {
        std::string uvs, tris, verts;
        for (int v = 0; v < kMeshVertices; ++v) {
            // The vertices form a grid of 15 columns and 5 rows with uvs from 0 to 1: vertex 74 is
            // column 14, row 4, at (1, 1).
            uvs += std::string(v ? "," : "") + std::to_string((v % 15) / 14.0) + "," + std::to_string((v / 15) / 4.0);
            // Picks two neighbouring spine bones, shifted by 4 per mesh and wrapped to stay in 13
            // to 99. Mesh 3, vertex 74 gives (12 + 74) % 87 = 86, so bone 99, and its partner
            // wraps round to bone 13.
            int b1 = firstSpine + (m * 4 + v) % kSpine, b2 = firstSpine + (m * 4 + v + 1) % kSpine;
            // A weighted vertex is a bone count, then index, x, y and weight for each bone. The
            // weights 0.6 and 0.4 must add up to 1.
            verts += std::string(v ? "," : "") + "2," + std::to_string(b1) + "," + std::to_string(v % 15) + ",1,0.6," +
                     std::to_string(b2) + ",-3," + std::to_string(v / 15) + ",0.4";
        }
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 14; ++col) {
                // The corners of one grid cell, split into two triangles along b to c: the first
                // cell gives 0, 1, 15 and 15, 1, 16. The 4 by 14 cells make 112 triangles per
                // mesh.
                int a = row * 15 + col, b = a + 1, c = a + 15, d = c + 1;
                tris += std::string(tris.empty() ? "" : ",") + std::to_string(a) + "," + std::to_string(b) + "," +
                        std::to_string(c) + "," + std::to_string(c) + "," + std::to_string(b) + "," + std::to_string(d);
            }
        j += std::string(m ? "," : "") + "\"m" + std::to_string(m) + "\":{\"skin\":{\"type\":\"mesh\",\"path\":\"r\",\"uvs\":[" +
             uvs + "],\"triangles\":[" + tris + "],\"vertices\":[" + verts + "]}}";
    }
    j += "}}],\"animations\":{\"run\":{\"bones\":{";
    for (int i = 0; i < kSpine; ++i) {
        j += std::string(i ? "," : "") + "\"s" + std::to_string(i) + "\":{";
        j += R"("rotate":[{"value":0,"curve":[0.25,10,0.75,20]},{"time":0.5,"value":30,"curve":[0.75,20,0.9,5]},{"time":1,"value":0}]})";
    }
    // Moving the targets gives the IK constraints a changing goal to solve for. The leading comma
    // needs no test because the spine entries come first.
    for (int k = 0; k < kLimbs; ++k)
        j += ",\"target" + std::to_string(k) + R"(":{"translate":[{"curve":[0.2,1,0.4,2,0.2,0,0.4,1]},{"time":0.5,"x":8,"y":-12},{"time":1}]})";
    j += "}}}}";
    return j;
}

RefPtr<SkeletonNode> makeNode() {
    std::string err;
    auto atlas = Atlas::parse("page.png\nsize: 64,64\nr\nbounds: 0,0,32,32\n", err);
    auto asset = make<SkeletonAsset>();
    asset->data = SkeletonData::parse(makeJson(), std::move(*atlas), 1, err);
    if (!asset->data || !asset->data->skipped.empty()) {  // every mesh must be in the measure
        std::fprintf(stderr, "rig: %s\n", asset->data ? asset->data->skipped.front().c_str() : err.c_str());
        std::abort();
    }
    Image img;
    img.width = img.height = 64;
    img.rgba.assign(64 * 64 * 4, 255);
    asset->pages.push_back(Texture::fromImage(std::move(img), "page.png"));
    auto n = SkeletonNode::createWithAsset(asset);
    n->setAnimation(0, "run", true);
    return n;
}

// The node keeps its state between iterations, so successive updates walk through the 1 s loop in
// 60 steps.
void BM_RigUpdate(benchmark::State& state) {
    auto node = makeNode();
    for (auto _ : state) {
        node->update(1.0f / 60);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RigUpdate)->Unit(benchmark::kMicrosecond);

void BM_RigDraw(benchmark::State& state) {
    auto node = makeNode();
    // Poses the rig between the first two keys; that pose then stays fixed while the draw is
    // timed.
    node->update(0.3f);
    NullRenderer r;
    for (auto _ : state) {
        r.beginFrame(1024, 768);
        node->draw(r, Affine::identity(), 255);
        r.endFrame();
    }
}
BENCHMARK(BM_RigDraw)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
    auto r = skbench::runAll(argc, argv);
    const double update = r["BM_RigUpdate"], draw = r["BM_RigDraw"];
    const double budget = 1e9 / 60;
    skbench::figure("skeleton_rig_100_bones_20_meshes_4_ik_update_us", update / 1000, "us");
    skbench::figure("skeleton_rig_100_bones_20_meshes_4_ik_draw_us", draw / 1000, "us");
    // The factor 100 turns the share into a percentage: 1,000,000 ns of update and draw together
    // print as 6 %.
    skbench::figure("skeleton_rig_update_and_draw_frame_share", (update + draw) / budget * 100, "%");
    return 0;
}
