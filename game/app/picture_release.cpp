#include "game/app/picture_release.h"

#include "engine/runtime/director.h"
#include "engine/scene/transition.h"
#include "engine/skeleton/skeleton_cache.h"
#include "game/app/screen_pictures.h"

#include <set>

namespace game {

void releaseGonePictures(const sk::Scene* running) {
    const sk::Scene* screen = running;
    if (auto* fade = dynamic_cast<const sk::TransitionScene*>(running)) screen = fade->getInScene();
    const std::vector<std::string> list = screen ? screenPictures(screen->screenName()) : std::vector<std::string>{};
    // Skeletons first: a cached pair holds its atlas pages.
    sk::removeUnusedSkeletons();
    sk::Director::get().textureCache().removeUnused(std::set<std::string>(list.begin(), list.end()));
}

void releasePicturesAtSceneChanges() {
    sk::Director::get().setSceneChangeHook([](sk::Scene* running) { releaseGonePictures(running); });
}

}  // namespace game
