// Skeleton cost per frame: 20 skeletons of 30 bones, each looping an animation that keys
// rotate, translate and scale of every bone on bezier curves; one frame = animation state
// update + apply + world transforms of all 20 (the nodes' per-frame update). Also the draw of
// the same 20 (one region per bone) into the null renderer, and the cost of reading the file.
#include "bench/support/support.h"
#include "engine/render/null/null_renderer.h"
#include "engine/skeleton/skeleton_node.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace sk;

namespace {
constexpr int kSkeletons = 20, kBones = 30;

// Builds the rig as Spine JSON text. Slot i sits on bone i and shows attachment r, which the
// default skin defines for each slot and the atlas in makeAsset() holds as a region, so these
// names must stay in step.
std::string makeJson() {
    std::string j = R"({"skeleton":{"spine":"4.2.0"},"bones":[{"name":"b0"})";
    // Bone 0 is already in the list as the root. Halving the index makes a binary tree: b5 hangs
    // on b2 and b29 on b14, so a parent always precedes its children.
    for (int i = 1; i < kBones; ++i)
        j += ",{\"name\":\"b" + std::to_string(i) + "\",\"parent\":\"b" + std::to_string((i - 1) / 2) +
             "\",\"x\":12,\"rotation\":" + std::to_string(i * 7) + "}";
    j += "],\"slots\":[";
    for (int i = 0; i < kBones; ++i)
        j += std::string(i ? "," : "") + "{\"name\":\"s" + std::to_string(i) + "\",\"bone\":\"b" + std::to_string(i) + "\",\"attachment\":\"r\"}";
    j += "],\"skins\":[{\"name\":\"default\",\"attachments\":{";
    for (int i = 0; i < kBones; ++i)
        j += std::string(i ? "," : "") + "\"s" + std::to_string(i) + "\":{\"r\":{\"width\":16,\"height\":16}}";
    j += "}}],\"animations\":{\"run\":{\"bones\":{";
    for (int i = 0; i < kBones; ++i) {
        j += std::string(i ? "," : "") + "\"b" + std::to_string(i) + "\":{";
        // Keys sit at 0, 0.5 and 1 s; the last has no curve because nothing follows it. Its value
        // equals the first key's, so the loop closes without a jump.
        j += R"("rotate":[{"value":0,"curve":[0.25,10,0.75,20]},{"time":0.5,"value":30,"curve":[0.75,20,0.9,5]},{"time":1,"value":0}],)";
        // Two properties need eight curve numbers, four for x and then four for y. Keys that leave
        // out x and y take the format's defaults, 0 here and 1 for scale.
        j += R"("translate":[{"curve":[0.2,1,0.4,2,0.2,0,0.4,1]},{"time":0.5,"x":4,"y":2},{"time":1}],)";
        j += R"("scale":[{"curve":[0.3,1.1,0.6,1.2,0.3,1,0.6,1]},{"time":0.5,"x":1.3,"y":0.9},{"time":1}])";
        j += "}";
    }
    j += "}}}}";
    return j;
}

RefPtr<SkeletonAsset> makeAsset() {
    std::string err;
    auto atlas = Atlas::parse("page.png\nsize: 64,64\nr\nbounds: 0,0,16,16\n", err);
    auto asset = make<SkeletonAsset>();
    asset->data = SkeletonData::parse(makeJson(), std::move(*atlas), 1, err);
    if (!asset->data) std::abort();
    Image img;
    img.width = img.height = 64;
    img.rgba.assign(64 * 64 * 4, 255);
    asset->pages.push_back(Texture::fromImage(std::move(img), "page.png"));
    return asset;
}

// The nodes share one parsed asset and differ only in phase, from 0 to 0.247 s into the 1 s loop.
std::vector<RefPtr<SkeletonNode>> makeNodes() {
    auto asset = makeAsset();
    std::vector<RefPtr<SkeletonNode>> nodes;
    for (int i = 0; i < kSkeletons; ++i) {
        auto n = SkeletonNode::createWithAsset(asset);
        n->setAnimation(0, "run", true);
        n->update(0.013f * i);  // spread the phases
        nodes.push_back(n);
    }
    return nodes;
}

void BM_SkeletonFrame(benchmark::State& state) {
    auto nodes = makeNodes();
    for (auto _ : state) {
        for (auto& n : nodes) n->update(1.0f / 60);
        // Makes the compiler treat the written poses as read, so it cannot drop the work.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SkeletonFrame)->Unit(benchmark::kMicrosecond);

// No update runs inside the loop, so the same poses are drawn each time: 600 regions a frame.
void BM_SkeletonDraw(benchmark::State& state) {
    auto nodes = makeNodes();
    NullRenderer r;
    for (auto _ : state) {
        r.beginFrame(1024, 768);
        for (auto& n : nodes) n->draw(r, Affine::identity(), 255);
        r.endFrame();
    }
}
BENCHMARK(BM_SkeletonDraw)->Unit(benchmark::kMicrosecond);

void BM_SkeletonParse(benchmark::State& state) {
    const std::string json = makeJson();
    std::string err;
    auto atlas = Atlas::parse("page.png\nsize: 64,64\nr\nbounds: 0,0,16,16\n", err);
    // The atlas is not moved from, because the next iteration needs it again.
    for (auto _ : state) benchmark::DoNotOptimize(SkeletonData::parse(json, *atlas, 1, err));
}
BENCHMARK(BM_SkeletonParse)->Unit(benchmark::kMicrosecond);
}  // namespace

// runAll() gives nanoseconds whatever unit the cases display. A case left out by a filter reads as
// 0 from the map, so its figures print as 0.000.
int main(int argc, char** argv) {
    auto r = skbench::runAll(argc, argv);
    const double frame = r["BM_SkeletonFrame"], draw = r["BM_SkeletonDraw"];
    const double budget = 1e9 / 60;
    skbench::figure("skeleton_update_ns_per_bone", frame / (kSkeletons * kBones), "ns");
    skbench::figure("skeleton_20x30_frame_share", frame / budget, "x");
    skbench::figure("skeleton_draw_ns_per_slot", draw / (kSkeletons * kBones), "ns");
    skbench::figure("skeleton_20x30_update_and_draw_frame_share", (frame + draw) / budget, "x");
    skbench::figure("skeleton_parse_30_bones", r["BM_SkeletonParse"] / 1000, "us");
    return 0;
}
