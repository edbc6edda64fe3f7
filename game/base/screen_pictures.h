// The pictures each screen's build reads, so that they can be decoded ahead (PicturePreload)
// once the screen is known to be coming: the level screen after the title's play tap, a level
// after the level screen's tap on its site, the end screen when a level's end-screen timer
// starts. Lists of names, kept next to each other as one table; tests/game build each screen
// and check that its list holds exactly what the build read, and tests/runner plays every
// replay and checks that no picture is decoded anywhere but ahead. The title keeps its own list
// (Main_Screen::pictures()), which the launch decodes during the splash.
#pragma once
#include <string>
#include <vector>

namespace game {

/// The loading picture the level screen lays over itself while a level starts.
constexpr const char* kLoadingPicture = "loading-screen.png";

/// The level screen, the loading picture its site taps show, and the fade's mask.
std::vector<std::string> levelScreenPictures();
/// Level n (1 to 7), what it reads later included, and the fade's mask; just the mask for a
/// level that has no list.
std::vector<std::string> levelPictures(int level);
/// The part of levelPictures(n) that level n reads after it is built (animation frames,
/// buttons that light up, every variation a choice leads to).
std::vector<std::string> levelPicturesReadLater(int level);
/// The end screen a level opens when it is done.
std::vector<std::string> endScreenPictures();
/// Starts decoding the end screen's pictures (a level calls it when its end-screen timer starts),
/// keeping the level's.
void preloadEndScreen();

}  // namespace game
