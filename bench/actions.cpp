// Action update throughput: 10,000 nodes, each running a forever-repeated sequence of move,
// scale and rotate steps, against two baselines doing the same interpolation: a flat loop over
// plain structs, and the same loop writing its values into 10,000 nodes' fields. Each is timed
// a frame at a time and its figure is its fastest frame (bench/support.h).
// Scheduler: cost per frame of 1,000 and 10,000 timers on 1,000 nodes, and the cost of
// scheduling + unscheduling one timer at both sizes.
#include "bench/support/support.h"
#include "engine/actions/vocabulary.h"
#include "engine/platform/headless/harness.h"
#include "engine/runtime/director.h"
#include "engine/scene/scene.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace sk;
using namespace sk::act;

namespace {
constexpr int kNodes = 10000;

// The same work without the engine: each struct steps a three-phase cycle and interpolates.
struct Flat {
    float x = 0, y = 0, scale = 1, rot = 0;
    float elapsed = 0;
    int phase = 0;
    float startX = 0, startScale = 1, startRot = 0;
};

// One frame of the flat loop; with nodes, each item also writes its values into its node, the
// way the actions do (the second baseline: the engine's actions against the cheapest code that
// changes the same node fields).
void flatFrame(std::vector<Flat>& items, const std::vector<RefPtr<Node>>* nodes) {
    const float dt = 1.0f / 60, d = 0.5f;
    for (size_t i = 0; i < items.size(); ++i) {
        Flat& f = items[i];
        f.elapsed += dt;
        float t = std::min(1.0f, f.elapsed / d);
        switch (f.phase) {
            case 0: f.x = f.startX + 10 * t; break;
            case 1: f.scale = f.startScale + (1.5f - f.startScale) * t; break;
            case 2: f.rot = f.startRot + 30 * t; break;
        }
        if (nodes) {
            Node* n = (*nodes)[i].get();
            switch (f.phase) {
                case 0: n->setPosition(f.x, f.y); break;
                case 1: n->setScale(f.scale); break;
                case 2: n->setRotation(f.rot); break;
            }
        }
        if (f.elapsed >= d) {
            f.elapsed -= d;
            f.phase = (f.phase + 1) % 3;
            f.startX = f.x;
            f.startScale = f.scale;
            f.startRot = f.rot;
        }
    }
    benchmark::DoNotOptimize(items.data());
    benchmark::ClobberMemory();
}

void BM_ActionUpdate(benchmark::State& state) {
    HarnessOptions o;
    o.drawing = false;
    Harness h(std::move(o));
    auto scene = Scene::create();
    Director::get().runWithScene(scene);
    for (int i = 0; i < kNodes; ++i) {
        auto n = Node::create();
        scene->addChild(n);
        n->runAction(forever(seq(moveBy(0.5f, {10, 0}), scaleTo(0.5f, 1.5f), rotateBy(0.5f, 30))));
    }
    skbench::timeEachFrame(state, [] { Director::get().actionManager().update(1.0f / 60); });
}
BENCHMARK(BM_ActionUpdate)->Unit(benchmark::kMicrosecond);

void BM_FlatLoop(benchmark::State& state) {
    std::vector<Flat> items(kNodes);
    skbench::timeEachFrame(state, [&] { flatFrame(items, nullptr); });
}
BENCHMARK(BM_FlatLoop)->Unit(benchmark::kMicrosecond);

void BM_FlatLoopWritingNodes(benchmark::State& state) {
    std::vector<Flat> items(kNodes);
    std::vector<RefPtr<Node>> nodes;
    for (int i = 0; i < kNodes; ++i) nodes.push_back(Node::create());
    skbench::timeEachFrame(state, [&] { flatFrame(items, &nodes); });
}
BENCHMARK(BM_FlatLoopWritingNodes)->Unit(benchmark::kMicrosecond);

void BM_SchedulerFrame(benchmark::State& state) {
    HarnessOptions o;
    o.drawing = false;
    Harness h(std::move(o));
    auto scene = Scene::create();
    Director::get().runWithScene(scene);
    int timers = (int)state.range(0);
    std::vector<RefPtr<Node>> nodes;
    for (int i = 0; i < 1000; ++i) {
        nodes.push_back(Node::create());
        scene->addChild(nodes.back());
    }
    long fired = 0;
    for (int i = 0; i < timers; ++i)
        nodes[(size_t)i % 1000]->schedule("t" + std::to_string(i), [&fired](float) { ++fired; }, 0.5f + (float)(i % 7) * 0.1f);
    for (auto _ : state) Director::get().scheduler().tickTimers(1.0f / 60);
    benchmark::DoNotOptimize(fired);
}
BENCHMARK(BM_SchedulerFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ScheduleUnscheduleOne(benchmark::State& state) {
    HarnessOptions o;
    o.drawing = false;
    Harness h(std::move(o));
    auto scene = Scene::create();
    Director::get().runWithScene(scene);
    int timers = (int)state.range(0);
    std::vector<RefPtr<Node>> nodes;
    for (int i = 0; i < 1000; ++i) {
        nodes.push_back(Node::create());
        scene->addChild(nodes.back());
    }
    for (int i = 0; i < timers; ++i) nodes[(size_t)i % 1000]->schedule("t" + std::to_string(i), [](float) {}, 1.0f);
    Node* target = nodes[500].get();
    const std::string key = "probe";
    for (auto _ : state) {
        target->schedule(key, [](float) {}, 1.0f);
        target->unschedule(key);
    }
}
BENCHMARK(BM_ScheduleUnscheduleOne)->Arg(1000)->Arg(10000);
}  // namespace

int main(int argc, char** argv) {
    auto r = skbench::runAll(argc, argv);
    // Frames of 10,000 items each, the fastest of every run (bench/support.h).
    const double engine = r["BM_ActionUpdate/best_ns"] / kNodes, flat = r["BM_FlatLoop/best_ns"] / kNodes,
                 writing = r["BM_FlatLoopWritingNodes/best_ns"] / kNodes;
    skbench::figure("action_update_ns_per_action", engine, "ns");
    skbench::figure("flat_loop_ns_per_item", flat, "ns");
    skbench::figure("flat_loop_writing_nodes_ns_per_item", writing, "ns");
    skbench::figure("action_update_vs_flat_loop", engine / flat, "x");
    skbench::figure("action_update_vs_flat_loop_writing_nodes", engine / writing, "x");
    skbench::figure("scheduler_frame_1000_timers", r["BM_SchedulerFrame/1000"] / 1000, "us");
    skbench::figure("scheduler_frame_10000_timers", r["BM_SchedulerFrame/10000"] / 1000, "us");
    skbench::figure("schedule_unschedule_one_at_1000", r["BM_ScheduleUnscheduleOne/1000"], "ns");
    skbench::figure("schedule_unschedule_one_at_10000", r["BM_ScheduleUnscheduleOne/10000"], "ns");
    skbench::figure("schedule_unschedule_growth_1000_to_10000",
                    r["BM_ScheduleUnscheduleOne/10000"] / r["BM_ScheduleUnscheduleOne/1000"], "x");
    return 0;
}
