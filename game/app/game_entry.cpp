#include "game/app/game_entry.h"

#include "engine/core/log.h"
#include "engine/platform/host/host_bridge.h"
#include "engine/runtime/director.h"
#include "engine/services/http_client.h"
#include "game/app/game_application.h"
#include "game/app/level_registry.h"
#include "game/base/picture_preload.h"
#include "game/platform/demo_class.h"

#include <memory>

namespace {
// Created by the first renderer initialisation and kept for the process.
std::unique_ptr<GameApplication> g_app;
}  // namespace

namespace game {

void libraryLoaded() { demoClass::registerCallbacks(); }

void rendererInit(int width, int height) {
    auto& director = sk::Director::get();
    if (!g_app) {
        sk::host::bindEngineThread();
        director.setFrameSize(static_cast<float>(width), static_cast<float>(height));
        g_app = std::make_unique<GameApplication>();
        g_app->applicationDidFinishLaunching();
        return;
    }
    // The GL context was re-created after a pause: every GL object is brought back, then the
    // engine tells whoever listens.
    director.graphicsContextRecreated();
    director.notifications().post(sk::kEventComeToForeground);
}

void surfaceChanged(int width, int height) {
    if (width > 0 && height > 0) sk::Director::get().setFrameSize(static_cast<float>(width), static_cast<float>(height));
}

void frame(float dt) {
    sk::host::pumpCallbacks();
    // Analytics replies (and any other HTTP reply) run between frames, on this thread.
    sk::HttpClient::get().dispatchReplies();
    // The preload's share of the frame (where there are no worker threads, a few decodes).
    PicturePreload::shared().frame();
    sk::Director::get().mainLoop(dt);
}

void enteredBackground() {
    if (g_app) g_app->applicationDidEnterBackground();
}

void willEnterForeground() {
    if (g_app) g_app->applicationWillEnterForeground();
}

bool launched() { return g_app != nullptr; }

void shutDown() { PicturePreload::shared().stop(); }

void forgetApplication() {
    PicturePreload::shared().cancel();
    g_app.reset();
}

}  // namespace game

sk::host::AppEntry sk::host::applicationEntry() {
    AppEntry e;
    e.libraryLoaded = &game::libraryLoaded;
    e.rendererInit = &game::rendererInit;
    e.surfaceChanged = &game::surfaceChanged;
    e.frame = &game::frame;
    e.enteredBackground = &game::enteredBackground;
    e.willEnterForeground = &game::willEnterForeground;
    e.launched = &game::launched;
    e.startLevel = &game::startLevel;
    return e;
}
