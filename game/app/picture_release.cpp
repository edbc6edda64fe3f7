/*
 * Frees cached skeletons and textures when the scene changes, using the picture list of the screen
 * now shown or fading in. The director's hook passes the running scene, and its screen name
 * selects the list.
 */
#include "game/app/picture_release.h"

#include "engine/runtime/director.h"
#include "engine/scene/transition.h"
#include "engine/skeleton/skeleton_cache.h"
#include "game/base/screen_pictures.h"
#include "game/screens/main_screen.h"

#include <array>
#include <set>

namespace game {

std::vector<std::string> screenPictures(const std::string& screenName) {
    // The levels' scene classes, level n at n.
    static const std::array<const char*, 8> kLevelScreens = {
        "", "phase_1", "phase_2", "View_3", "New_Plant_View", "phase_5", "phase_6", "Level7_Dirtcleaning"};
    // Names must match exactly; an unlisted screen gets an empty list.
    if (screenName == "Main_Screen") return Main_Screen::pictures();
    if (screenName == "Level_screen") return levelScreenPictures();
    for (int n = 1; n < static_cast<int>(kLevelScreens.size()); ++n)
        if (screenName == kLevelScreens[static_cast<size_t>(n)]) return levelPictures(n);
    return {};
}

void releaseGonePictures(const sk::Scene* running) {
    const sk::Scene* screen = running;
    // During a fade the running scene is the transition itself, so the incoming screen is asked
    // instead. A null scene stays null here and gives an empty list.
    if (auto* fade = dynamic_cast<const sk::TransitionScene*>(running)) screen = fade->getInScene();
    const std::vector<std::string> list = screen ? screenPictures(screen->screenName()) : std::vector<std::string>{};
    // Skeletons first: a cached pair holds its atlas pages.
    sk::removeUnusedSkeletons();
    // The list goes along because the screen's pictures may be cached before anything uses them.
    sk::Director::get().textureCache().removeUnused(std::set<std::string>(list.begin(), list.end()));
}

void releasePicturesAtSceneChanges() {
    sk::Director::get().setSceneChangeHook([](sk::Scene* running) { releaseGonePictures(running); });
}

}  // namespace game
