// A screen that is gone gives its pictures back. After every scene change the skeleton cache
// drops the pairs no node uses (their atlas pages with them) and the texture cache the textures
// no node holds, so a level's pictures leave with the level (on the GPU too: a texture that goes
// frees its GL texture). The running screen's own list (screen_pictures.h) is kept even where no
// node holds a picture yet: the launch and `--level N` put a screen's pictures into the cache
// before its build takes them, and a screen takes some later than its build.
#pragma once
#include "engine/scene/scene.h"

#include <string>
#include <vector>

namespace game {

/// The list of a running screen by its name: the title's, the level screen's, a level's (by its
/// class name, `phase_1` ...); empty for any other screen.
std::vector<std::string> screenPictures(const std::string& screenName);
/// Drops the pictures and skeletons that only scenes now gone used; `running` is the scene now
/// running (during a fade, the screen it brings in counts).
void releaseGonePictures(const sk::Scene* running);
/// Makes the director do it after every scene change (the launch calls this).
void releasePicturesAtSceneChanges();

}  // namespace game
