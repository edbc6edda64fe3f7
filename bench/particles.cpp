// Particle cost per frame with 5,000 live particles: the update step in gravity mode (radial and
// tangential acceleration, colour, size and spin all changing) and in radius mode, and drawing
// them as quads into the null renderer. Figures are per particle and per frame, and the update's
// share of a 60 Hz frame (16.7 ms) for the whole 5,000.
#include "bench/support/support.h"
#include "engine/core/random.h"
#include "engine/particles/particle_system.h"
#include "engine/render/null/null_renderer.h"

#include <benchmark/benchmark.h>

using namespace sk;

namespace {
constexpr int kLive = 5000;
constexpr double kFrameNs = 1e9 / 60;

RefPtr<ParticleSystem> fullSystem(EmitterMode mode) {
    ParticleConfig c;
    c.mode = mode;
    c.maxParticles = kLive;
    c.life = 1e6f;  // nobody dies during the run, so every frame steps exactly kLive particles
    c.angleVar = 180;
    c.speed = 80;
    c.speedVar = 20;
    c.gravity = {0, -50};
    c.radialAccel = 10;
    c.tangentialAccel = 5;
    c.startSize = 8;
    c.endSize = 2;
    c.startColor = {1, 0.8f, 0.2f, 1};
    c.endColor = {0.2f, 0.2f, 1, 0};
    c.endSpin = 720;
    c.startRadius = 200;
    c.endRadius = 10;
    c.rotatePerSecond = 90;
    auto tex = Texture::fromImage(Image{2, 2, true, std::vector<uint8_t>(16, 255)}, "white");
    auto ps = ParticleSystem::createWithConfig(c, tex);
    ps->setEmissionRate(1e9f);
    ps->update(1.0f / 60);  // fills the pool
    return ps;
}

void run(benchmark::State& state, EmitterMode mode) {
    seedRandom(5);
    auto ps = fullSystem(mode);
    if (ps->getParticleCount() != kLive) state.SkipWithError("pool not full");
    for (auto _ : state) ps->update(1.0f / 60);
    state.counters["live"] = ps->getParticleCount();
}
void BM_ParticleUpdateGravity(benchmark::State& s) { run(s, EmitterMode::Gravity); }
void BM_ParticleUpdateRadius(benchmark::State& s) { run(s, EmitterMode::Radius); }
BENCHMARK(BM_ParticleUpdateGravity)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticleUpdateRadius)->Unit(benchmark::kMicrosecond);

void BM_ParticleDraw(benchmark::State& state) {
    seedRandom(5);
    auto ps = fullSystem(EmitterMode::Gravity);
    NullRenderer r;
    Affine world;
    for (auto _ : state) {
        r.beginFrame(1024, 768);
        ps->draw(r, world, 255);
        r.endFrame();
    }
}
BENCHMARK(BM_ParticleDraw)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
    auto res = skbench::runAll(argc, argv);
    double grav = res["BM_ParticleUpdateGravity"], rad = res["BM_ParticleUpdateRadius"], draw = res["BM_ParticleDraw"];
    skbench::figure("particle_update_gravity_5000_live_ns_per_particle", grav / kLive, "ns");
    skbench::figure("particle_update_radius_5000_live_ns_per_particle", rad / kLive, "ns");
    skbench::figure("particle_update_5000_live_frame_share", grav / kFrameNs, "x");
    skbench::figure("particle_update_5000_live_frame_percent", 100 * grav / kFrameNs, "%");
    skbench::figure("particle_draw_null_5000_live_ns_per_particle", draw / kLive, "ns");
    skbench::figure("particle_update_and_draw_5000_live_frame_share", (grav + draw) / kFrameNs, "x");
    return 0;
}
