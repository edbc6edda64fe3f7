// Bunnymark: N sprites of one 32 x 32 picture, each moving a few pixels and turning a little
// every frame and bouncing off the edges, alpha blended, 1024 x 768, headless (EGL surfaceless,
// llvmpipe here), every frame finished with glFinish. Two programs draw the same frames:
//   engine: sprites in a scene, moved through the node API, drawn by Director::mainLoop with the
//           GLES2 renderer;
//   raw:    plain structs, quads written straight into one vertex buffer, one draw call per
//           frame: the practical limit of this machine.
// Also the CPU side alone: the engine's scene visit and batching with the null renderer against
// the raw program's vertex generation and upload; and both GL paths with a 0 x 0 viewport
// (motion, vertex work, upload and the driver, but no rasterising).
#include "bench/support/support.h"
#include "engine/core/log.h"
#include "engine/platform/egl/headless_gl.h"
#include "engine/render/gles2/gles2_renderer.h"
#include "engine/render/null/null_renderer.h"
#include "engine/runtime/director.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

using namespace sk;

namespace {

constexpr int kW = 1024, kH = 768, kSize = 32;

HeadlessGL* context() {
    static std::unique_ptr<HeadlessGL> gl = [] {
        setLogToStderr(true);
        return HeadlessGL::create(kW, kH);
    }();
    return gl.get();
}

// A soft-edged disc: alpha blending has real work on every pixel of the quad's edge.
Image bunnyImage() {
    Image img;
    img.width = img.height = kSize;
    img.rgba.resize(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float dx = x + 0.5f - 16, dy = y + 0.5f - 16;
            float a = std::clamp(16 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            uint8_t* p = img.pixel(x, y);
            p[0] = (uint8_t)(230 * a); p[1] = (uint8_t)(200 * a); p[2] = (uint8_t)(180 * a); p[3] = (uint8_t)(255 * a);
        }
    return img;
}

// The same deterministic motion for both programs.
struct Bunny {
    float x, y, vx, vy, rot;
};
std::vector<Bunny> makeBunnies(int n) {
    std::vector<Bunny> b((size_t)n);
    uint32_t s = 12345;
    auto rnd = [&] { s = s * 1664525u + 1013904223u; return (float)(s >> 8) / 16777216.0f; };
    for (auto& q : b) q = {rnd() * kW, rnd() * kH, 1 + rnd() * 4, 1 + rnd() * 4, rnd() * 360};
    return b;
}
inline void step(Bunny& b) {
    b.x += b.vx;
    b.y += b.vy;
    if (b.x < 0) { b.x = 0; b.vx = -b.vx; }
    if (b.x > kW) { b.x = kW; b.vx = -b.vx; }
    if (b.y < 0) { b.y = 0; b.vy = -b.vy; }
    if (b.y > kH) { b.y = kH; b.vy = -b.vy; }
    b.rot += 1.5f;
    if (b.rot >= 360) b.rot -= 360;
}

// --- engine --------------------------------------------------------------------------------

struct EngineScene {
    RefPtr<Scene> scene;
    std::vector<Sprite*> sprites;
    std::vector<Bunny> bunnies;
};

EngineScene buildEngine(int n, std::unique_ptr<Renderer> renderer) {
    auto& d = Director::get();
    d.reset();
    d.setRenderer(std::move(renderer));
    d.setFrameSize(kW, kH);
    d.setDesignResolutionSize(kW, kH, ResolutionPolicy::ExactFit);
    EngineScene e;
    e.scene = Scene::create();
    auto tex = Texture::fromImage(bunnyImage(), "bunny");
    e.bunnies = makeBunnies(n);
    for (auto& b : e.bunnies) {
        auto s = Sprite::createWithTexture(tex);
        s->setPosition(b.x, b.y);
        e.scene->addChild(s);
        e.sprites.push_back(s.get());
    }
    d.runWithScene(e.scene);
    return e;
}

void moveSprites(EngineScene& e) {
    for (size_t i = 0; i < e.sprites.size(); ++i) {
        Bunny& b = e.bunnies[i];
        step(b);
        e.sprites[i]->setPosition(b.x, b.y);
        e.sprites[i]->setRotation(b.rot);
    }
}

void engineFrame(EngineScene& e) {
    moveSprites(e);
    Director::get().mainLoop(1.0f / 60);
}

// The GL path without the rasteriser: a 0 x 0 viewport keeps vertex processing, drops pixels.
void BM_EngineGlNoRaster(benchmark::State& state) {
    if (!context()) { state.SkipWithError("no EGL surfaceless context"); return; }
    auto renderer = Gles2Renderer::create();
    Gles2Renderer* gl = renderer.get();
    EngineScene e = buildEngine((int)state.range(0), std::move(renderer));
    auto& d = Director::get();
    d.setDrawingEnabled(false);
    auto frame = [&] {
        engineFrame(e);  // logic only: drawing is off
        gl->beginFrame(0, 0);
        d.drawScene();
        gl->endFrame();
        glFinish();
    };
    frame();
    for (auto _ : state) frame();
    d.setDrawingEnabled(true);
    d.reset();
    d.setRenderer(nullptr);
}

// --- raw GLES2 -----------------------------------------------------------------------------

struct RawVertex {
    float x, y, u, v;
    uint8_t r, g, b, a;
};

const char* kRawVs = R"(attribute vec2 p; attribute vec2 t; attribute vec4 c; varying vec2 vt; varying vec4 vc;
void main() { gl_Position = vec4(p.x / 512.0 - 1.0, p.y / 384.0 - 1.0, 0.0, 1.0); vt = t; vc = c; })";
const char* kRawFs = R"(precision mediump float; varying vec2 vt; varying vec4 vc; uniform sampler2D s;
void main() { gl_FragColor = texture2D(s, vt) * vc; })";

struct Raw {
    GLuint prog = 0, vbo = 0, ibo = 0, tex = 0;
    std::vector<RawVertex> verts;
    std::vector<Bunny> bunnies;

    explicit Raw(int n) {
        auto sh = [](GLenum type, const char* src) {
            GLuint s = glCreateShader(type);
            glShaderSource(s, 1, &src, nullptr);
            glCompileShader(s);
            return s;
        };
        prog = glCreateProgram();
        glAttachShader(prog, sh(GL_VERTEX_SHADER, kRawVs));
        glAttachShader(prog, sh(GL_FRAGMENT_SHADER, kRawFs));
        glBindAttribLocation(prog, 0, "p");
        glBindAttribLocation(prog, 1, "t");
        glBindAttribLocation(prog, 2, "c");
        glLinkProgram(prog);
        glUseProgram(prog);
        Image img = bunnyImage();
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
        bunnies = makeBunnies(n);
        verts.resize((size_t)n * 4);
        std::vector<uint32_t> idx((size_t)n * 6);
        for (uint32_t q = 0; q < (uint32_t)n; ++q) {
            uint32_t b = q * 4, *d = &idx[(size_t)q * 6];
            d[0] = b; d[1] = b + 1; d[2] = b + 2; d[3] = b + 2; d[4] = b + 1; d[5] = b + 3;
        }
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(RawVertex), (void*)0);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(RawVertex), (void*)8);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(RawVertex), (void*)16);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glViewport(0, 0, kW, kH);
    }
    ~Raw() {
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
        glDeleteTextures(1, &tex);
        glDeleteProgram(prog);
    }
    void move() {
        for (auto& b : bunnies) step(b);
    }
    // Writes every bunny's turned quad (centre anchor), then uploads the stream.
    void generateAndUpload() {
        RawVertex* v = verts.data();
        for (auto& b : bunnies) {
            float rad = -b.rot * 3.14159265f / 180;
            float c = std::cos(rad) * 16, s = std::sin(rad) * 16;
            // corners (-16,-16), (16,-16), (-16,16), (16,16) turned
            v[0] = {b.x - c + s, b.y - s - c, 0, 1, 255, 255, 255, 255};
            v[1] = {b.x + c + s, b.y + s - c, 1, 1, 255, 255, 255, 255};
            v[2] = {b.x - c - s, b.y - s + c, 0, 0, 255, 255, 255, 255};
            v[3] = {b.x + c - s, b.y + s + c, 1, 0, 255, 255, 255, 255};
            v += 4;
        }
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(verts.size() * sizeof(RawVertex)), verts.data(), GL_STREAM_DRAW);
    }
    // Everything this program needs bound (the engine's frames run in between).
    void bind() {
        glUseProgram(prog);
        glBindTexture(GL_TEXTURE_2D, tex);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(RawVertex), (void*)0);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(RawVertex), (void*)8);
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(RawVertex), (void*)16);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glViewport(0, 0, kW, kH);
    }
    void frame() {
        bind();
        move();
        generateAndUpload();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, (GLsizei)(bunnies.size() * 6), GL_UNSIGNED_INT, nullptr);
    }
};

void BM_RawGlNoRaster(benchmark::State& state) {
    if (!context()) { state.SkipWithError("no EGL surfaceless context"); return; }
    context()->makeCurrent();
    Raw raw((int)state.range(0));
    glViewport(0, 0, 0, 0);
    for (auto _ : state) {
        raw.move();
        raw.generateAndUpload();
        glDrawElements(GL_TRIANGLES, (GLsizei)(raw.bunnies.size() * 6), GL_UNSIGNED_INT, nullptr);
        glFinish();
    }
    glViewport(0, 0, kW, kH);
}

// Engine and raw frames alternate in one loop, so both see the same machine load (a software
// rasteriser shares the cores with whatever else runs).
void BM_Frames(benchmark::State& state) {
    if (!context()) { state.SkipWithError("no EGL surfaceless context"); return; }
    int n = (int)state.range(0);
    auto renderer = Gles2Renderer::create();
    Gles2Renderer* gl = renderer.get();
    EngineScene e = buildEngine(n, std::move(renderer));
    Raw raw(n);
    using Clock = std::chrono::steady_clock;
    double engineSum = 0, rawSum = 0;
    engineFrame(e);  // first uploads outside the timing
    raw.frame();
    glFinish();
    auto timed = [](auto&& frame) {
        auto t0 = Clock::now();
        frame();
        glFinish();
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    bool rawFirst = true;  // take turns going first, so neither always follows the other
    for (auto _ : state) {
        if (rawFirst) {
            rawSum += timed([&] { raw.frame(); });
            engineSum += timed([&] { engineFrame(e); });
        } else {
            engineSum += timed([&] { engineFrame(e); });
            rawSum += timed([&] { raw.frame(); });
        }
        rawFirst = !rawFirst;
    }
    double frames = (double)state.iterations();
    state.counters["engine_ms"] = engineSum / frames;
    state.counters["raw_ms"] = rawSum / frames;
    state.counters["draw_calls"] = gl->drawCalls();
    Director::get().reset();
    Director::get().setRenderer(nullptr);
}

// CPU side alone, taking turns as above, motion untimed on both sides: the engine's scene visit
// and batching (Director::drawScene with the null renderer, transforms recomputed because every
// sprite moved) against the raw program's vertex generation and upload.
void BM_Cpu(benchmark::State& state) {
    if (!context()) { state.SkipWithError("no EGL surfaceless context"); return; }
    int n = (int)state.range(0);
    EngineScene e = buildEngine(n, std::make_unique<NullRenderer>());
    context()->makeCurrent();
    Raw raw(n);
    using Clock = std::chrono::steady_clock;
    auto timed = [](auto&& work) {
        auto t0 = Clock::now();
        work();
        return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    };
    auto& d = Director::get();
    double engineSum = 0, rawSum = 0;
    bool rawFirst = true;
    auto engineSide = [&] {
        moveSprites(e);
        engineSum += timed([&] { d.drawScene(); });
    };
    auto rawSide = [&] {
        raw.move();
        rawSum += timed([&] { raw.generateAndUpload(); });
    };
    for (auto _ : state) {
        if (rawFirst) { rawSide(); engineSide(); } else { engineSide(); rawSide(); }
        rawFirst = !rawFirst;
    }
    glFinish();
    state.counters["engine_ns"] = engineSum / (double)state.iterations();
    state.counters["raw_ns"] = rawSum / (double)state.iterations();
    d.reset();
}

// Three runs of each, not the usual seven: every run builds its 50,000 sprites again.
constexpr int kRuns = 3;
void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRuns);
}
// Frames are long on a software rasteriser: a few of them a run, the best of the runs.
constexpr double kFrameRunSeconds = 0.3;
void frames(benchmark::internal::Benchmark* b) { sizes(b); b->MinTime(kFrameRunSeconds); }
BENCHMARK(BM_Frames)->Apply(frames);
BENCHMARK(BM_Cpu)->Apply(sizes);
BENCHMARK(BM_RawGlNoRaster)->Apply(sizes);
BENCHMARK(BM_EngineGlNoRaster)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
    auto r = skbench::runAll(argc, argv);
    if (context()) std::fprintf(stderr, "GL renderer: %s\n", context()->rendererName());
    for (int n : {1000, 10000, 50000}) {
        // Google Benchmark names a case by its arguments and settings.
        const std::string runs = "/repeats:" + std::to_string(kRuns);
        std::string a = "/" + std::to_string(n) + runs + "/real_time";
        char minTime[32];
        std::snprintf(minTime, sizeof minTime, "/min_time:%.3f", kFrameRunSeconds);
        std::string f = "BM_Frames/" + std::to_string(n) + minTime + runs + "/real_time";
        double engine = r[f + "/engine_ms"], raw = r[f + "/raw_ms"];
        double ecpu = r["BM_Cpu" + a + "/engine_ns"], rcpu = r["BM_Cpu" + a + "/raw_ns"];
        if (engine <= 0 || raw <= 0) continue;
        std::string tag = std::to_string(n);
        skbench::figure("bunnymark_engine_ms_per_frame_" + tag, engine, "ms");
        skbench::figure("bunnymark_raw_gles2_ms_per_frame_" + tag, raw, "ms");
        skbench::figure("bunnymark_engine_vs_raw_" + tag, engine / raw, "x");
        skbench::figure("bunnymark_engine_draw_calls_" + tag, r[f + "/draw_calls"], "calls");
        skbench::figure("bunnymark_engine_visit_ns_per_sprite_" + tag, ecpu / n, "ns");
        skbench::figure("bunnymark_raw_vertices_upload_ns_per_sprite_" + tag, rcpu / n, "ns");
        skbench::figure("bunnymark_engine_visit_vs_raw_vertices_" + tag, ecpu / rcpu, "x");
        double eg = r["BM_EngineGlNoRaster" + a], rg = r["BM_RawGlNoRaster" + a];
        if (eg > 0 && rg > 0) {
            skbench::figure("bunnymark_engine_gl_no_raster_ns_per_sprite_" + tag, eg / n, "ns");
            skbench::figure("bunnymark_raw_gl_no_raster_ns_per_sprite_" + tag, rg / n, "ns");
            skbench::figure("bunnymark_engine_vs_raw_gl_no_raster_" + tag, eg / rg, "x");
        }
    }
    return 0;
}
