// Process-wide state shared by the screens and levels: the level number, the sound settings, the
// host's view scale, the end-screen flag and a few references levels keep across their own
// objects. Nothing here is persisted; nothing resets these values except their writers. Also the
// names of the keys the game keeps in the key-value store, so every writer spells them alike.
#pragma once
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/scene/layer.h"

// Level to play, 1..7: written by the level screen and the setting panel's previous/next.
extern int WhichLevel;
// Background music on (1) or off (0); applied as music volume 1.0 / 0.0.
extern int music;
// Sound effects and voice lines on (1) or off (0); applied as effects volume 1.0 / 0.0.
extern int effects;
// Design-space size; fixed at 1024 x 768 by the launch.
extern sk::Size My_ScreenSize;
// Small-screen device (see classifyDevice).
extern bool isIphone;
// Extra horizontal margin of tall phones in landscape (44), else 0.
extern int I5_Width;
// Height of the game view in percent of the screen; the sign picks the edge that stays fixed.
extern float ScalePixels;
// A new ScalePixels waits to be applied with animation by the running screen.
extern bool IsScaleWithAnimation;
// The end screen of a level is showing; the levels ignore touches while it is set.
extern bool is_last_screen;
// Horizontal offset of the next piece level 7 drops into its bin; level 7 starts it again at
// each creation (kept across plays, a third play would drop pieces past the bowl's rim).
extern int p;
// Level 3's setting panel and level 6's celebration layer.
extern sk::RefPtr<sk::Layer> setting;
extern sk::RefPtr<sk::Layer> phase_partiObj;
// The end screen each level created last (levels 1..7); held, never read.
extern sk::RefPtr<sk::Layer> phase1_last, phase_2_last, phase3_last, pandacl, phase5_last, phase6lst, lstscr;

namespace game {

/// Puts every global back to its process-start value (tests start each case from a fresh process state).
void resetGlobals();

/// Keys of the key-value store.
namespace keys {
constexpr const char* kSpineResetData = "SpineResetData";
constexpr const char* kSpineDataFlagPrefix = "SpineDataFlag_";
constexpr const char* kSpineIndex = "SpineIndex";
constexpr const char* kIsAppOpenFirstTime = "IsAppOpenFirsTime_Spine";
constexpr const char* kAdScaleRatio = "AdScaleRatio";
constexpr const char* kScaleRatio = "Scale_Ratio";
constexpr const char* kAdGravityBottom = "Ad_Gravity_Bottom";
constexpr const char* kIsAdColonyAdAvailable = "isAdColonyAdAvailable";
}  // namespace keys

}  // namespace game
