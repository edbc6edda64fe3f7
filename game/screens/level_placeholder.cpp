/*
 * Shows a level's picture from the level screen and offers only the way back. init rejects a level
 * outside 1 to 7, create then returns null and so does scene, so callers must be ready for a null
 * scene. The back key starts disabled, is enabled by a timer, and leads to a fade to the level
 * screen.
 */
#include "game/screens/level_placeholder.h"

#include "engine/core/log.h"
#include "engine/runtime/director.h"
#include "engine/scene/sprite.h"
#include "game/base/screen_conventions.h"
#include "game/screens/level_screen.h"

namespace {
// The picture each level has on the level screen, so the stand-in shows which one was asked for.
constexpr const char* kSitePictures[8] = {"", "phase1.png", "Flower3.png", "Dust1.png", "p4_tree1.png",
                                          "level_building.png", "phase6tree.png", "Levelphase7.png"};
constexpr float kKeyBackDelay = 3.0f;
constexpr float kBackFade = 1.0f;
}  // namespace

sk::RefPtr<Level_placeholder> Level_placeholder::create(int level) {
    sk::RefPtr<Level_placeholder> s(new Level_placeholder());
    return s->init(level) ? s : nullptr;
}

sk::RefPtr<sk::Scene> Level_placeholder::scene(int level) {
    auto layer = create(level);
    if (!layer) return nullptr;
    auto scene = sk::Scene::create();
    scene->addChild(layer.get());
    return scene;
}

bool Level_placeholder::init(int level) {
    // Must come before the picture lookup, since the level is used directly as an index into the
    // eight entries; entry 0 only fills the gap.
    if (level < 1 || level > 7) return false;
    level_ = level;
    sk::log("[app] level %d is not built yet; showing its stand-in", level);
    // A picture that fails to load leaves the screen empty but usable, as the back key does not
    // depend on it.
    if (auto site = sk::Sprite::create(kSitePictures[level])) {
        site->setPosition(game::atDesign(512, 384));
        game::setDesignScale(site.get(), 2.0f);
        addChild(site.get());
    }
    setKeypadEnabled(false);
    scheduleOnce(&Level_placeholder::start_keyback, kKeyBackDelay);
    return true;
}

void Level_placeholder::start_keyback(float) { setKeypadEnabled(true); }

void Level_placeholder::onKeyBackClicked() {
    sk::Director::get().audio().stopAllEffects();
    // Switched off before the fade begins, so a second press during it cannot start another scene
    // change.
    setKeypadEnabled(false);
    game::replaceWithFade(Level_screen::scene(), kBackFade);
}
