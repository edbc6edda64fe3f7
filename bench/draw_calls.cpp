// Draw calls per frame of every screen, on the real GLES2 backend (headless EGL), against the
// goal "at most 10 plus one per texture change the draw order forces". The forced changes are
// counted by replaying the same frame into the null renderer, which batches exactly when the
// texture or blend changes; their number of batches minus one is the forced changes.
#include "bench/support/support.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/platform/egl/headless_gl.h"
#include "engine/platform/headless/harness.h"
#include "engine/render/gles2/gles2_renderer.h"
#include "engine/render/null/null_renderer.h"
#include "engine/runtime/director.h"
#include "game/base/globals.h"
#include "game/app/splash_screen.h"
#include "game/app/level_registry.h"
#include "game/screens/level_screen.h"
#include "game/screens/main_screen.h"

#include <cstdio>
#include <functional>

namespace {
struct Screen {
    const char* name;
    std::function<sk::RefPtr<sk::Scene>()> make;
    float settle;  // seconds until the screen stands still (the splash hands over at 0.5 s)
};
}  // namespace

int main() {
    sk::setLogToStderr(false);
    auto gl = sk::HeadlessGL::create(1024, 768);
    if (!gl) {
        std::fprintf(stderr, "draw_calls: no headless GL here\n");
        return 1;
    }
    const Screen screens[] = {
        {"splash", [] { return SplashScreen::scene(); }, 0.3f},
        {"title", [] { return Main_Screen::scene(); }, 4.0f},
        {"level_screen", [] { return Level_screen::scene(); }, 4.0f},
        {"level_1", [] { WhichLevel = 1; return game::levelScene(1); }, 4.0f},
        {"level_2", [] { WhichLevel = 2; return game::levelScene(2); }, 4.0f},
        {"level_3", [] { WhichLevel = 3; return game::levelScene(3); }, 4.0f},
        {"level_4", [] { WhichLevel = 4; return game::levelScene(4); }, 4.0f},
        {"level_5", [] { WhichLevel = 5; return game::levelScene(5); }, 4.0f},
        {"level_6", [] { WhichLevel = 6; return game::levelScene(6); }, 4.0f},
        {"level_7", [] { WhichLevel = 7; return game::levelScene(7); }, 4.0f},
    };
    for (const auto& s : screens) {
        sk::HarnessOptions o;
        o.renderer = sk::Gles2Renderer::create();
        o.assetRoot = SK_RESOURCES;
        sk::Harness h(std::move(o));
        auto& d = sk::Director::get();
        d.runWithScene(s.make());
        h.advance(s.settle);
        int calls = d.renderer().drawCalls();
        // The same frame into the null renderer: its batches are the texture/blend runs.
        sk::NullRenderer counter;
        counter.beginFrame(1024, 768);
        if (d.getRunningScene()) d.getRunningScene()->visit(counter, sk::Affine::identity(), 255);
        counter.endFrame();
        int forced = counter.drawCalls() > 0 ? counter.drawCalls() - 1 : 0;
        skbench::figure(std::string("draw_calls_") + s.name, calls, "calls");
        skbench::figure(std::string("forced_texture_changes_") + s.name, forced, "changes");
        skbench::figure(std::string("draw_calls_goal_") + s.name, 10 + forced, "calls");
    }
    return 0;
}
