/*
 * Sets up one run of the game on a headless harness and takes it down again. Construct first, then
 * call launch(), which reads the frame size the harness provides.
 */
#include "tests/support/headless_game.h"

#include "engine/runtime/director.h"
#include "engine/services/key_value_store.h"
#include "game/app/game_application.h"
#include "game/app/game_entry.h"
#include "game/base/globals.h"

sk::HarnessOptions HeadlessGame::asTheHostRunsIt() {
    sk::HarnessOptions o;
    o.assetRoot = SK_RESOURCES;
    o.frame = [](float dt) { game::frame(dt); };
    return o;
}

HeadlessGame::HeadlessGame(sk::HarnessOptions options) {
    game::forgetApplication();
    game::resetGlobals();
    harness_ = std::make_unique<sk::Harness>(std::move(options));
    // Needs the harness built first, since the folder comes from it.
    sk::KeyValueStore::get().setPath(harness_->writableDir() + "/store.txt");
    harness_->setLifecycleHooks([] { game::enteredBackground(); }, [] { game::willEnterForeground(); });
}

// The application goes while its harness still exists; the globals are reset last.
HeadlessGame::~HeadlessGame() {
    game::forgetApplication();
    harness_.reset();
    game::resetGlobals();
}

void HeadlessGame::launch() {
    const sk::Size f = sk::Director::get().getFrameSize();
    game::rendererInit(static_cast<int>(f.width), static_cast<int>(f.height));
}

std::string HeadlessGame::runningScreen() const {
    const sk::Scene* s = sk::Director::get().getRunningScene();
    return s ? s->screenName() : "";
}
